/*
 * Keeps a looping or one-shot sound in two copies and mixes it into a running sum. Callers write
 * into the caller's copy between Lock and Unlock, and Unlock copies the region to the published
 * samples that MixInto reads. MixInto advances the cursors and gathers the events whose positions
 * it passed; it sets none itself, leaving that to whoever owns the list.
 */
#include "host/software_buffer.h"

#include <algorithm>
#include <cstring>

namespace host {

SoftwareBuffer::SoftwareBuffer(std::uint32_t bytes)
    : size_(bytes), callerCopy_(bytes), published_(bytes / 2) {}

bool SoftwareBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** data,
                          std::uint32_t* lockedBytes) {
  // Zero bytes asks for the whole buffer, whatever the offset.
  if (bytes == 0) {
    *data = callerCopy_.data();
    *lockedBytes = size_;
    return true;
  }
  // A region is cut at the end and does not wrap: of 1000 bytes, offset 900 with 200 asked gives
  // 100.
  if (offset >= size_ || bytes > size_) return false;
  *data = callerCopy_.data() + offset;
  *lockedBytes = std::min(bytes, size_ - offset);
  return true;
}

void SoftwareBuffer::Unlock(const void* data, std::uint32_t bytes) {
  // Compared as addresses: the region may come from anywhere.
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const auto copy = reinterpret_cast<std::uintptr_t>(callerCopy_.data());
  // Tested before the narrowing to 32 bits, which could turn a far address into a valid offset.
  if (begin < copy || begin - copy > size_) return;
  const auto offset = static_cast<std::uint32_t>(begin - copy);
  if (bytes > size_ - offset) return;
  std::lock_guard lock(copyMutex_);
  std::memcpy(reinterpret_cast<std::uint8_t*>(published_.data()) + offset,
              callerCopy_.data() + offset, bytes);
}

void SoftwareBuffer::Play(bool loop) {
  playing_ = true;
  looping_ = loop;
}

void SoftwareBuffer::Stop(std::vector<Event*>& toSignal) {
  playing_ = false;
  // Nothing is in flight after a stop, so both cursors show where the next Play resumes.
  playCursor_ = writeCursor_;
  CollectStopEvents(toSignal);
}

void SoftwareBuffer::SetNotify(const NotifyPosition* positions, std::size_t count) {
  notify_.assign(positions, positions + count);
  // CollectNotifications relies on this order to stop early; equal offsets keep the caller's
  // order.
  std::stable_sort(
      notify_.begin(), notify_.end(),
      [](const NotifyPosition& a, const NotifyPosition& b) { return a.offset < b.offset; });
}

void SoftwareBuffer::SetCurrentPosition(std::uint32_t position) {
  // Rounds down to a frame start, then wraps: with 4-byte frames and 1000 bytes, 1003 becomes
  // 1000, then 0.
  const std::uint32_t cursor = (position & ~(kAudioFrameBytes - 1)) % size_;
  playCursor_ = cursor;
  writeCursor_ = cursor;
}

void SoftwareBuffer::SetLevel(std::int32_t level) { gain_ = GainFromLevel(std::min(level, 0)); }

void SoftwareBuffer::MixInto(std::int32_t* sums, int frames, std::vector<Event*>& toSignal) {
  const std::uint32_t start = writeCursor_;
  std::uint32_t position = start;
  int remaining = frames;
  bool ended = false;
  std::lock_guard lock(copyMutex_);
  while (remaining > 0) {
    // Each pass ends at the buffer's end or the chunk's, whichever is nearer. With 400 bytes,
    // position 392 and 10 frames of 4 bytes, a looping buffer mixes 2 frames, wraps and mixes 8,
    // leaving position 32.
    const std::uint32_t framesToEnd = (size_ - position) / kAudioFrameBytes;
    const int count = static_cast<int>(
        std::min<std::uint32_t>(framesToEnd, static_cast<std::uint32_t>(remaining)));
    const std::uint32_t end = position + static_cast<std::uint32_t>(count) * kAudioFrameBytes;
    CollectNotifications(position, end, toSignal);
    if (gain_ != 0) {
      // The gain is 16.16 fixed point: 65536 leaves a sample as it is, 32768 turns 1000 into 500.
      const std::int16_t* samples = published_.data() + position / 2;
      for (int i = 0; i < 2 * count; ++i) {
        *sums++ += static_cast<std::int32_t>((std::int64_t{samples[i]} * gain_) >> 16);
      }
    } else {
      sums += 2 * count;
    }
    position = end;
    remaining -= count;
    if (position == size_) {
      if (!looping_) {
        ended = true;
        break;
      }
      position = 0;
    }
  }
  if (ended) {
    // The rest of the chunk stays silent; the buffer starts over at its beginning.
    playing_ = false;
    playCursor_ = 0;
    writeCursor_ = 0;
    CollectStopEvents(toSignal);
    return;
  }
  // The play cursor trails by one chunk: it marks the start of the one just mixed.
  playCursor_ = start;
  writeCursor_ = position;
}

void SoftwareBuffer::CollectNotifications(std::uint32_t begin, std::uint32_t end,
                                          std::vector<Event*>& toSignal) const {
  for (const NotifyPosition& position : notify_) {
    if (position.offset == kNotifyStop) continue;
    // The end is exclusive, so a position on a pass boundary fires in the next pass alone.
    if (position.offset >= end) break;
    if (position.offset >= begin && position.event != nullptr) toSignal.push_back(position.event);
  }
}

void SoftwareBuffer::CollectStopEvents(std::vector<Event*>& toSignal) const {
  for (const NotifyPosition& position : notify_) {
    if (position.offset == kNotifyStop && position.event != nullptr) {
      toSignal.push_back(position.event);
    }
  }
}

}  // namespace host
