/*
 * Wraps the host's audio core in the small heap objects that callers hold. InitSound opens the
 * shared output and FreeSound closes it, so successful opens and frees must pair up. In between,
 * the buffer functions unwrap the handle and pass its inner pointer to the core. A device keeps no
 * list of its buffers, so each one needs its own FreeBuffer.
 */
#include "drivers/sound/sound_device.h"

#include <new>
#include <vector>

#include "host/audio_output.h"
#include "host/volume_law.h"

namespace sonnel {
namespace {

host::AudioCore& Core() { return host::AudioOutput::Core(); }

}  // namespace

SoundDevice* InitSound(WindowHandle window) {
  // Allocated before the output is opened, so a failed allocation leaves no open output to close.
  auto* device = new (std::nothrow) SoundDevice{window};
  if (device == nullptr) return nullptr;
  if (!host::AudioOutput::Open()) {
    delete device;
    return nullptr;
  }
  return device;
}

void FreeSound(SoundDevice* device) {
  if (device == nullptr) return;
  host::AudioOutput::Close();
  delete device;
}

SoundBuffer* CreateBuffer(SoundDevice* device, std::uint32_t bytes,
                          std::uint32_t samplesPerSecond) {
  if (device == nullptr) return nullptr;
  auto* buffer = new (std::nothrow) SoundBuffer{nullptr};
  if (buffer == nullptr) return nullptr;
  buffer->buffer = Core().CreateBuffer(bytes, samplesPerSecond);
  if (buffer->buffer == nullptr) {
    FreeBuffer(buffer);
    return nullptr;
  }
  return buffer;
}

void FreeBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  Core().FreeBuffer(buffer->buffer);
  delete buffer;
}

bool Lock(SoundBuffer* buffer, SoundLock* out, std::uint32_t offset, std::uint32_t bytes) {
  if (out == nullptr) return false;
  if (buffer == nullptr) {
    out->buffer = nullptr;
    return false;
  }
  void* data = nullptr;
  std::uint32_t locked = 0;
  if (!Core().Lock(buffer->buffer, offset, bytes, &data, &locked)) return false;
  out->buffer = buffer;
  out->offset = offset;
  // Keeps the count the core reports, not the one requested, since Unlock hands this value back.
  out->bytes = locked;
  out->data = data;
  return true;
}

void Unlock(SoundLock* lock) {
  if (lock == nullptr || lock->buffer == nullptr) return;
  Core().Unlock(lock->buffer->buffer, lock->data, lock->bytes);
}

void Play(SoundBuffer* buffer, bool loop) {
  if (buffer != nullptr) Core().Play(buffer->buffer, loop);
}

void Stop(SoundBuffer* buffer) {
  if (buffer != nullptr) Core().Stop(buffer->buffer);
}

// Null positions give an empty list whatever the count: a count of 3 with null still passes size 0
// to the core.
void SetNotify(SoundBuffer* buffer, std::uint32_t count, const SoundNotifyPosition* positions) {
  if (buffer == nullptr) return;
  std::vector<host::NotifyPosition> list;
  if (positions != nullptr) {
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
      list.push_back({positions[i].offset, positions[i].event});
  }
  Core().SetNotify(buffer->buffer, list.data(), list.size());
}

void GetCurrentPosition(SoundBuffer* buffer, std::uint32_t* play, std::uint32_t* write) {
  // Null is passed on here instead of returning early, leaving the core to deal with `play` and
  // `write`.
  Core().GetCurrentPosition(buffer == nullptr ? nullptr : buffer->buffer, play, write);
}

void SetCurrentPosition(SoundBuffer* buffer, std::uint32_t position) {
  if (buffer != nullptr) Core().SetCurrentPosition(buffer->buffer, position);
}

void SetVolume(SoundBuffer* buffer, std::int32_t volume) {
  // The core takes a level, so the caller's volume is converted first.
  if (buffer != nullptr) Core().SetLevel(buffer->buffer, host::LevelFromVolume(volume));
}

}  // namespace sonnel
