/*
 * Queues interleaved stereo 16-bit frames in a ring between a producer that calls Push and a mixer
 * that calls MixInto. One mutex guards head_, count_, the gain and the running flag, so the
 * methods may be called from different threads. Queued frames start at head_ and wrap at
 * capacity_.
 */
#include <algorithm>

#include "host/audio_core.h"
#include "host/audio_source.h"

namespace host {

// At least one frame, so the modulo by capacity_ never divides by zero.
PcmQueueSource::PcmQueueSource(std::size_t capacityFrames)
    : capacity_(std::max<std::size_t>(capacityFrames, 1)), ring_(capacity_ * 2) {}

std::size_t PcmQueueSource::Push(const std::int16_t* frames, std::size_t count) {
  if (frames == nullptr) return 0;
  std::lock_guard lock(mutex_);
  const std::size_t taken = std::min(count, capacity_ - count_);
  std::size_t tail = (head_ + count_) % capacity_;
  for (std::size_t i = 0; i < taken;) {
    // Copies up to the ring's end, then from its start: with capacity 8 and tail 6, four frames go
    // to 6..7 and 0..1.
    const std::size_t run = std::min(taken - i, capacity_ - tail);
    std::copy_n(frames + 2 * i, 2 * run, ring_.begin() + static_cast<std::ptrdiff_t>(2 * tail));
    i += run;
    tail = (tail + run) % capacity_;
  }
  count_ += taken;
  return taken;
}

std::size_t PcmQueueSource::QueuedFrames() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::size_t PcmQueueSource::FreeFrames() const {
  std::lock_guard lock(mutex_);
  return capacity_ - count_;
}

void PcmQueueSource::Clear() {
  std::lock_guard lock(mutex_);
  // consumed_ is kept, so ConsumedFrames never runs backwards.
  head_ = 0;
  count_ = 0;
}

void PcmQueueSource::SetLevel(std::int32_t level) {
  std::lock_guard lock(mutex_);
  level_ = std::min(level, 0);
  gain_ = GainFromLevel(level_);
}

std::int32_t PcmQueueSource::Level() const {
  std::lock_guard lock(mutex_);
  return level_;
}

void PcmQueueSource::SetRunning(bool running) {
  std::lock_guard lock(mutex_);
  running_ = running;
}

bool PcmQueueSource::IsRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::uint64_t PcmQueueSource::ConsumedFrames() const {
  std::lock_guard lock(mutex_);
  return consumed_;
}

void PcmQueueSource::MixInto(std::int32_t* sums, int frames) {
  std::lock_guard lock(mutex_);
  // A stopped source adds nothing and keeps its queue.
  if (!running_ || frames <= 0) return;
  const std::size_t wanted = std::min(static_cast<std::size_t>(frames), count_);
  for (std::size_t i = 0; i < wanted;) {
    const std::size_t run = std::min(wanted - i, capacity_ - head_);
    const std::int16_t* samples = ring_.data() + 2 * head_;
    // gain_ has 16 fraction bits: at 32768 a sample of 1000 adds 500. The 64-bit product cannot
    // overflow.
    for (std::size_t s = 0; s < 2 * run; ++s) {
      *sums++ += static_cast<std::int32_t>((std::int64_t{samples[s]} * gain_) >> 16);
    }
    i += run;
    head_ = (head_ + run) % capacity_;
  }
  count_ -= wanted;
  // Counts only frames really taken, not the shortfall when the queue runs dry.
  consumed_ += wanted;
}

}  // namespace host
