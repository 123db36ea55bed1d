#include "drivers/music/midi_music.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include "drivers/music/music_texts.h"
#include "host/clock.h"
#include "host/midi/midi_sequencer.h"
#include "host/paths.h"

namespace canzo {
namespace {

// The library lock: Repeat comes on the window thread while every other call comes from the
// game thread. Static, so it outlives any object a Repeat may be waiting for.
std::mutex gLock;

// Lock held.
void CloseSequencer(MidiMusic* music) {
  if (music->deviceId < 0) return;
  const auto id = static_cast<std::uint32_t>(music->deviceId);
  host::MidiSequencer::Stop(id);
  host::MidiSequencer::Close(id);
  music->deviceId = -1;
}

// Lock held.
void StartMidiTrack(MidiMusic* music) {
  CloseSequencer(music);
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  const std::string path = folder + "\\MIDI\\" + music->track + ".mid";
  const std::uint32_t id = host::MidiSequencer::Open(host::GamePathToNative(path));
  if (id != 0) {
    if (host::MidiSequencer::Play(id, music->window)) {
      music->deviceId = static_cast<std::int32_t>(id);
    } else {
      host::MidiSequencer::Close(id);
    }
  }
  host::SleepMs(1500);
}

}  // namespace

MidiMusic* InitMusic(WindowHandle window, SoundDevice*, const SoundApi*, const char*,
                     char* errText) {
  // Written before anything is tried, so it also stands after a success.
  if (errText != nullptr) std::strcpy(errText, music_text::kNoObjectMemory);
  auto* music = new (std::nothrow) MidiMusic;
  if (music == nullptr) return nullptr;
  music->window = window;
  music->deviceId = -1;
  host::MidiSequencer::Acquire();
  return music;
}

void FreeMusic(MidiMusic* music) {
  if (music == nullptr) return;
  host::SleepMs(1000);
  Stop(music);
  host::MidiSequencer::Release();
  delete music;
}

void Play(MidiMusic* music, const char* track, std::int32_t loop) {
  if (music == nullptr || track == nullptr) return;
  const std::lock_guard guard(gLock);
  music->track = track;
  music->loop = loop >= 0;
  StartMidiTrack(music);
}

void Stop(MidiMusic* music) {
  if (music == nullptr) return;
  const std::lock_guard guard(gLock);
  CloseSequencer(music);
}

void FadeIn(MidiMusic* music) {
  if (music == nullptr) return;
  const std::lock_guard guard(gLock);
  // Nothing was played yet: there is no last track to start again.
  if (music->track.empty()) return;
  StartMidiTrack(music);
}

void Repeat(MidiMusic* music, WindowHandle window, std::uint32_t deviceId) {
  if (music == nullptr) return;
  {
    const std::lock_guard guard(gLock);
    if (music->loop) {
      if (host::MidiSequencer::SeekToStart(deviceId)) host::MidiSequencer::Play(deviceId, window);
      return;
    }
  }
  Stop(music);
}

void Nothing(MidiMusic*) {}

bool IsPlaying(MidiMusic* music) {
  if (music == nullptr) return false;
  const std::lock_guard guard(gLock);
  return music->deviceId >= 0;
}

}  // namespace canzo
