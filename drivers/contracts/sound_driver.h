#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "host/window_messages.h"

// The sound library's contract: one device and any number of looping, notifying,
// volume-controlled buffers of 16-bit stereo PCM. The music library calls it through the
// SoundApi table the game hands over.

namespace host {
class Event;
}

// The library's objects; opaque to their users.
struct SoundDevice;
struct SoundBuffer;

// The caller's record of a locked region, filled by Lock and read by Unlock.
struct SoundLock {
  SoundBuffer* buffer;  // null: nothing locked
  std::uint32_t offset;
  std::uint32_t bytes;
  std::uint32_t unused;
  void* data;
};

// A position notification: the auto-reset event is set when the buffer's playing passes
// `offset`, or, for kSoundNotifyStop, when the buffer stops.
struct SoundNotifyPosition {
  std::uint32_t offset;
  host::Event* event;
};
inline constexpr std::uint32_t kSoundNotifyStop = 0xFFFFFFFF;

// Volume on the callers' scale: 0 silent .. kSoundVolumeUnity unchanged.
inline constexpr std::int32_t kSoundVolumeUnity = 65536;

// One function-pointer type per entry point, named after it.
namespace sound_fn {
using InitSound = SoundDevice* (*)(WindowHandle window);
using FreeSound = void (*)(SoundDevice* device);
using CreateBuffer = SoundBuffer* (*)(SoundDevice* device, std::uint32_t bytes,
                                      std::uint32_t samplesPerSecond);
using FreeBuffer = void (*)(SoundBuffer* buffer);
using Lock = bool (*)(SoundBuffer* buffer, SoundLock* out, std::uint32_t offset,
                      std::uint32_t bytes);
using Unlock = void (*)(SoundLock* lock);
using Play = void (*)(SoundBuffer* buffer, bool loop);
using Stop = void (*)(SoundBuffer* buffer);
// Reserved slots: no sound library exports them and nothing calls them.
using SetState = void (*)();
using Restore = void (*)();
using GetCurrentPosition = void (*)(SoundBuffer* buffer, std::uint32_t* play, std::uint32_t* write);
using SetCurrentPosition = void (*)(SoundBuffer* buffer, std::uint32_t position);
using SetNotify = void (*)(SoundBuffer* buffer, std::uint32_t count,
                           const SoundNotifyPosition* positions);
using SetVolume = void (*)(SoundBuffer* buffer, std::int32_t volume);
}  // namespace sound_fn

// The game's table of the sound library. Its layout is fixed: the game hands its address to
// the music library, which calls the sound library through it.
struct SoundApi {
  sound_fn::InitSound InitSound = nullptr;
  sound_fn::FreeSound FreeSound = nullptr;
  sound_fn::CreateBuffer CreateBuffer = nullptr;
  sound_fn::FreeBuffer FreeBuffer = nullptr;
  sound_fn::Lock Lock = nullptr;
  sound_fn::Unlock Unlock = nullptr;
  sound_fn::Play Play = nullptr;
  sound_fn::Stop Stop = nullptr;
  sound_fn::SetState SetState = nullptr;  // stays null
  sound_fn::Restore Restore = nullptr;    // stays null
  sound_fn::GetCurrentPosition GetCurrentPosition = nullptr;
  sound_fn::SetCurrentPosition SetCurrentPosition = nullptr;
  sound_fn::SetNotify SetNotify = nullptr;
  sound_fn::SetVolume SetVolume = nullptr;
};
static_assert(sizeof(SoundApi) == 14 * sizeof(void*));

// The names of the table's slots, in table order; null for the two reserved slots.
inline constexpr const char* kSoundApiNames[] = {
    "InitSound",
    "FreeSound",
    "CreateBuffer",
    "FreeBuffer",
    "Lock",
    "Unlock",
    "Play",
    "Stop",
    nullptr,
    nullptr,
    "GetCurrentPosition",
    "SetCurrentPosition",
    "SetNotify",
    "SetVolume",
};
static_assert(std::size(kSoundApiNames) == 14);

// The names a sound library exports.
inline constexpr const char* kSoundEntryNames[] = {
    "InitSound",
    "FreeSound",
    "CreateBuffer",
    "FreeBuffer",
    "Lock",
    "Unlock",
    "Play",
    "Stop",
    "SetNotify",
    "GetCurrentPosition",
    "SetCurrentPosition",
    "SetVolume",
};
static_assert(std::size(kSoundEntryNames) == 12);
