#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/export.h"

namespace host {

// Sound the audio core pulls while it renders, mixed after its buffers (MIDI synthesis, a
// movie's sound). Lock order: the core's mutex before a source's own; no code calls into the
// core while holding a source's mutex.
class QRV_HOST_API AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Adds `frames` stereo frames into `sums` (two per frame). Runs under the core's mutex, so
  // it must not call back into the core.
  virtual void MixInto(std::int32_t* sums, int frames) = 0;
  // Once per Render after the core's mutex was released: where a source posts its messages.
  virtual void AfterRender() {}
};

// A FIFO of signed 16-bit stereo frames at the output's rate that a producer thread pushes and
// the mix drains, at a level in hundredths of a decibel. While paused or empty it gives
// silence and stands still; only frames really handed to the mix are counted, so the count is
// a clock of what was heard.
class QRV_HOST_API PcmQueueSource : public AudioSource {
 public:
  explicit PcmQueueSource(std::size_t capacityFrames);

  // Appends as many of the `count` frames (interleaved left, right) as fit; returns how many.
  std::size_t Push(const std::int16_t* frames, std::size_t count);
  std::size_t QueuedFrames() const;
  std::size_t FreeFrames() const;
  std::size_t Capacity() const { return capacity_; }
  void Clear();

  // Levels above 0 count as 0.
  void SetLevel(std::int32_t level);
  std::int32_t Level() const;
  void SetRunning(bool running);
  bool IsRunning() const;
  std::uint64_t ConsumedFrames() const;

  void MixInto(std::int32_t* sums, int frames) override;

 private:
  mutable std::mutex mutex_;
  const std::size_t capacity_;
  std::vector<std::int16_t> ring_;  // 2 x capacity_ samples
  std::size_t head_ = 0;            // next frame to mix
  std::size_t count_ = 0;
  std::int32_t level_ = 0;
  std::int32_t gain_ = 65536;
  bool running_ = false;
  std::uint64_t consumed_ = 0;
};

}  // namespace host
