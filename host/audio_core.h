#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/export.h"

namespace host {

class AudioSource;
class Event;
class SoftwareBuffer;

// Every software sound buffer: 16-bit stereo at the output's rate, with a play cursor, a write
// cursor ahead of it, looping, a level in hundredths of a decibel and position notifications.
// Render mixes the playing buffers into the output; the audio device's callback calls it in
// the program, tests call it themselves and read exact samples.
//
// Thread safety: every call may come from any thread. The core's mutex guards the buffer list
// and the buffers' play state; each buffer's own mutex guards only the copy Render reads, so
// a caller that keeps a region locked (Lock..Unlock) never holds up the audio thread.

// A notification: `event` is set when the buffer hands out the byte at `offset` to the
// device, or, for kNotifyStop, whenever the buffer stops.
struct NotifyPosition {
  std::uint32_t offset = 0;
  Event* event = nullptr;
};
inline constexpr std::uint32_t kNotifyStop = 0xFFFFFFFF;

inline constexpr std::uint32_t kAudioRate = 22050;
inline constexpr std::uint32_t kAudioFrameBytes = 4;
inline constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFF;
// Levels in hundredths of a decibel: kLevelSilent and below is silence, 0 leaves samples as
// they are.
inline constexpr std::int32_t kLevelSilent = -10000;

// The 16.16 gain of a level: 0 for silence, else round(65536 x 10^(level / 2000)).
QRV_HOST_API std::int32_t GainFromLevel(std::int32_t level);

class QRV_HOST_API AudioCore {
 public:
  AudioCore();
  ~AudioCore();
  AudioCore(const AudioCore&) = delete;
  AudioCore& operator=(const AudioCore&) = delete;

  // A silent, stopped buffer with both cursors at 0 and level 0. Null unless `bytes` is a
  // positive multiple of 4 up to kMaxBufferBytes and `rate` is kAudioRate.
  SoftwareBuffer* CreateBuffer(std::uint32_t bytes, std::uint32_t rate);
  // Takes the buffer out of the mix and frees it. Null is ignored.
  void FreeBuffer(SoftwareBuffer* buffer);
  std::size_t BufferCount() const;

  // Hands out a region of the caller's copy: bytes 0 means the whole buffer from its start,
  // otherwise offset .. offset + min(bytes, size - offset). False (outputs untouched) when
  // offset >= size or bytes > size.
  bool Lock(SoftwareBuffer* buffer, std::uint32_t offset, std::uint32_t bytes, void** data,
            std::uint32_t* lockedBytes);
  // Publishes a region handed out by Lock to the copy Render reads; a region that does not
  // lie inside the buffer's copy is ignored.
  void Unlock(SoftwareBuffer* buffer, const void* data, std::uint32_t bytes);

  // Plays from the write cursor; a playing buffer only takes the new loop flag.
  void Play(SoftwareBuffer* buffer, bool loop);
  // Stops where the device stands (both cursors at the write cursor) and sets every stop
  // notification, also when the buffer was stopped already.
  void Stop(SoftwareBuffer* buffer);
  bool IsPlaying(SoftwareBuffer* buffer) const;
  // Replaces the notification list; an empty list clears it.
  void SetNotify(SoftwareBuffer* buffer, const NotifyPosition* positions, std::size_t count);
  // Either pointer may be null.
  void GetCurrentPosition(SoftwareBuffer* buffer, std::uint32_t* play, std::uint32_t* write) const;
  // Both cursors to `position` rounded down to a whole frame, modulo the size.
  void SetCurrentPosition(SoftwareBuffer* buffer, std::uint32_t position);
  // Levels above 0 count as 0.
  void SetLevel(SoftwareBuffer* buffer, std::int32_t level);

  // Pull sources are mixed after the buffers, in the order added. The core does not own them.
  // RemoveSource returns only when no Render uses the source any more, also not its
  // AfterRender. Neither may be called while holding a source's own mutex.
  void AddSource(AudioSource* source);
  void RemoveSource(AudioSource* source);
  std::size_t SourceCount() const;

  // Mixes `frames` stereo frames of every playing buffer, in creation order, and then of every
  // source into `out`, clamped to 16 bits. Each buffer's chunk starts at its write cursor;
  // afterwards its play cursor is that start and its write cursor the first byte not handed
  // out yet. The sources' AfterRender runs last, outside the core's mutex.
  void Render(std::int16_t* out, int frames);

 private:
  mutable std::mutex mutex_;
  // Held from the end of a Render's mix through its sources' AfterRender, so RemoveSource can
  // wait for them. Taken only while holding mutex_.
  std::mutex afterMutex_;
  std::vector<SoftwareBuffer*> buffers_;  // creation order
  std::vector<AudioSource*> sources_;     // order added
  std::vector<AudioSource*> afterRender_;
  std::vector<std::int32_t> sums_;
  std::vector<Event*> toSignal_;
};

}  // namespace host
