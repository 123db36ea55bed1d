#pragma once

#include <cstdint>

#include "drivers/contracts/sound_driver.h"

namespace host {
class SoftwareBuffer;
}

// The sound device: one use of the host's audio output, which mixes every buffer.
struct SoundDevice {
  WindowHandle window;
};

struct SoundBuffer {
  host::SoftwareBuffer* buffer;
};

namespace sonnel {

// Every entry point accepts null objects and then does nothing (constructors return null).
SoundDevice* InitSound(WindowHandle window);
void FreeSound(SoundDevice* device);
// Null unless bytes is a positive multiple of 4 up to 0x0FFFFFFF and the rate 22050.
SoundBuffer* CreateBuffer(SoundDevice* device, std::uint32_t bytes, std::uint32_t samplesPerSecond);
void FreeBuffer(SoundBuffer* buffer);
bool Lock(SoundBuffer* buffer, SoundLock* out, std::uint32_t offset, std::uint32_t bytes);
void Unlock(SoundLock* lock);
void Play(SoundBuffer* buffer, bool loop);
void Stop(SoundBuffer* buffer);
void SetNotify(SoundBuffer* buffer, std::uint32_t count, const SoundNotifyPosition* positions);
void GetCurrentPosition(SoundBuffer* buffer, std::uint32_t* play, std::uint32_t* write);
void SetCurrentPosition(SoundBuffer* buffer, std::uint32_t position);
void SetVolume(SoundBuffer* buffer, std::int32_t volume);

}  // namespace sonnel
