// The entry points of DLL/Sonnel.so.
#include <type_traits>

#include "drivers/contracts/plugin_export.h"
#include "drivers/sound/sound_device.h"

// The sonnel:: qualifier matters in all these forwarders: the exported function has the same name,
// so an unqualified call would find itself and recurse.
QRV_PLUGIN_EXPORT SoundDevice* InitSound(WindowHandle window) { return sonnel::InitSound(window); }

QRV_PLUGIN_EXPORT void FreeSound(SoundDevice* device) { sonnel::FreeSound(device); }

// Null comes back for a null device, a failed allocation or a size or rate the audio core refuses,
// so callers test this one result.
QRV_PLUGIN_EXPORT SoundBuffer* CreateBuffer(SoundDevice* device, std::uint32_t bytes,
                                            std::uint32_t samplesPerSecond) {
  return sonnel::CreateBuffer(device, bytes, samplesPerSecond);
}

QRV_PLUGIN_EXPORT void FreeBuffer(SoundBuffer* buffer) { sonnel::FreeBuffer(buffer); }

// Fills `out` only on success. A null buffer clears out->buffer, which turns a later Unlock of
// that record into a no-op.
QRV_PLUGIN_EXPORT bool Lock(SoundBuffer* buffer, SoundLock* out, std::uint32_t offset,
                            std::uint32_t bytes) {
  return sonnel::Lock(buffer, out, offset, bytes);
}

// Takes the record Lock filled, not the buffer, because the record carries the buffer, the data
// pointer and the byte count.
QRV_PLUGIN_EXPORT void Unlock(SoundLock* lock) { sonnel::Unlock(lock); }

QRV_PLUGIN_EXPORT void Play(SoundBuffer* buffer, bool loop) { sonnel::Play(buffer, loop); }

QRV_PLUGIN_EXPORT void Stop(SoundBuffer* buffer) { sonnel::Stop(buffer); }

QRV_PLUGIN_EXPORT void SetNotify(SoundBuffer* buffer, std::uint32_t count,
                                 const SoundNotifyPosition* positions) {
  sonnel::SetNotify(buffer, count, positions);
}

QRV_PLUGIN_EXPORT void GetCurrentPosition(SoundBuffer* buffer, std::uint32_t* play,
                                          std::uint32_t* write) {
  sonnel::GetCurrentPosition(buffer, play, write);
}

QRV_PLUGIN_EXPORT void SetCurrentPosition(SoundBuffer* buffer, std::uint32_t position) {
  sonnel::SetCurrentPosition(buffer, position);
}

QRV_PLUGIN_EXPORT void SetVolume(SoundBuffer* buffer, std::int32_t volume) {
  sonnel::SetVolume(buffer, volume);
}

// These compare whole function pointer types, so a changed parameter or return type stops the
// build here. Taking the address also needs one unambiguous global function for each name, so
// adding an overload breaks the check.
static_assert(std::is_same_v<decltype(&InitSound), sound_fn::InitSound>);
static_assert(std::is_same_v<decltype(&FreeSound), sound_fn::FreeSound>);
static_assert(std::is_same_v<decltype(&CreateBuffer), sound_fn::CreateBuffer>);
static_assert(std::is_same_v<decltype(&FreeBuffer), sound_fn::FreeBuffer>);
static_assert(std::is_same_v<decltype(&Lock), sound_fn::Lock>);
static_assert(std::is_same_v<decltype(&Unlock), sound_fn::Unlock>);
static_assert(std::is_same_v<decltype(&Play), sound_fn::Play>);
static_assert(std::is_same_v<decltype(&Stop), sound_fn::Stop>);
static_assert(std::is_same_v<decltype(&SetNotify), sound_fn::SetNotify>);
static_assert(std::is_same_v<decltype(&GetCurrentPosition), sound_fn::GetCurrentPosition>);
static_assert(std::is_same_v<decltype(&SetCurrentPosition), sound_fn::SetCurrentPosition>);
static_assert(std::is_same_v<decltype(&SetVolume), sound_fn::SetVolume>);
