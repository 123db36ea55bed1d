#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/audio_core.h"

namespace host {

// One buffer of the audio core. The caller's copy belongs to whoever locked it (callers keep
// their own locks); the published copy is what Render reads, guarded by copyMutex_. The play
// state is guarded by the core's mutex.
class SoftwareBuffer {
 public:
  explicit SoftwareBuffer(std::uint32_t bytes);

  std::uint32_t Size() const { return size_; }

  bool Lock(std::uint32_t offset, std::uint32_t bytes, void** data, std::uint32_t* lockedBytes);
  void Unlock(const void* data, std::uint32_t bytes);

  // The core's mutex held for all of these.
  void Play(bool loop);
  void Stop(std::vector<Event*>& toSignal);
  bool IsPlaying() const { return playing_; }
  void SetNotify(const NotifyPosition* positions, std::size_t count);
  std::uint32_t PlayCursor() const { return playCursor_; }
  std::uint32_t WriteCursor() const { return writeCursor_; }
  void SetCurrentPosition(std::uint32_t position);
  void SetLevel(std::int32_t level);
  // Adds the next `frames` frames into `sums` (two per frame) and moves the cursors; the
  // events to set go to `toSignal`.
  void MixInto(std::int32_t* sums, int frames, std::vector<Event*>& toSignal);

 private:
  void CollectNotifications(std::uint32_t begin, std::uint32_t end,
                            std::vector<Event*>& toSignal) const;
  void CollectStopEvents(std::vector<Event*>& toSignal) const;

  const std::uint32_t size_;
  std::vector<std::uint8_t> callerCopy_;
  std::vector<std::int16_t> published_;  // guarded by copyMutex_
  std::mutex copyMutex_;

  bool playing_ = false;
  bool looping_ = false;
  std::uint32_t playCursor_ = 0;
  std::uint32_t writeCursor_ = 0;
  std::int32_t gain_ = 65536;
  std::vector<NotifyPosition> notify_;  // sorted by offset
};

}  // namespace host
