#pragma once

#include <cstdint>
#include <string>

#include "drivers/contracts/music_driver.h"

// The music object of the MIDI library: the window the end-of-song notices go to, the open
// sequencer device (-1 none), whether the track repeats, and the last track's name (a copy).
struct MidiMusic {
  WindowHandle window = nullptr;
  std::int32_t deviceId = -1;
  bool loop = false;
  std::string track;
};

namespace canzo {

// The exports. Every one but IsPlaying does nothing for a null object. Play and FadeIn sleep
// 1500 ms, FreeMusic 1000 ms, on the calling thread.
MidiMusic* InitMusic(WindowHandle window, SoundDevice* device, const SoundApi* api,
                     const char* discRoot, char* errText);
void FreeMusic(MidiMusic* music);
void Play(MidiMusic* music, const char* track, std::int32_t loop);
// Stop and FadeOut: the music stops at once.
void Stop(MidiMusic* music);
// Starts the last track again from its start.
void FadeIn(MidiMusic* music);
// The window procedure's end-of-song notice for `deviceId`.
void Repeat(MidiMusic* music, WindowHandle window, std::uint32_t deviceId);
// UpdateStream and SetVolume: nothing to do here.
void Nothing(MidiMusic* music);
bool IsPlaying(MidiMusic* music);

}  // namespace canzo
