#include "host/audio_output.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "host/video.h"

namespace host {
namespace {

// Guards the use count and the device. Never the core's mutex: closing the device waits for
// a running callback, which takes the core's mutex.
std::mutex gOutputMutex;
int gUses = 0;
SDL_AudioDeviceID gDevice = 0;
bool gManual = false;

void SDLCALL RenderCallback(void* core, Uint8* stream, int length) {
  static_cast<AudioCore*>(core)->Render(reinterpret_cast<std::int16_t*>(stream),
                                        length / static_cast<int>(kAudioFrameBytes));
}

}  // namespace

bool AudioOutput::Open() {
  std::lock_guard lock(gOutputMutex);
  if (gUses > 0 || gManual) {
    ++gUses;
    return true;
  }
  // The early start may be starting the subsystem still.
  detail::WaitForEarlyStart();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "host: cannot start audio: %s\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kAudioRate);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = RenderCallback;
  wanted.userdata = &Core();
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    std::fprintf(stderr, "host: cannot open the audio device: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  gDevice = device;
  gUses = 1;
  return true;
}

void AudioOutput::Close() {
  std::lock_guard lock(gOutputMutex);
  if (gUses == 0 || --gUses > 0) return;
  if (gDevice == 0) return;
  SDL_CloseAudioDevice(gDevice);
  gDevice = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::SetManualMode(bool on) {
  std::lock_guard lock(gOutputMutex);
  gManual = on;
}

bool AudioOutput::IsDeviceOpen() {
  std::lock_guard lock(gOutputMutex);
  return gDevice != 0;
}

AudioCore& AudioOutput::Core() {
  // Never destroyed: an audio callback may still run while the process exits.
  static AudioCore* core = new AudioCore;
  return *core;
}

}  // namespace host
