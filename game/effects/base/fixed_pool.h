#pragma once

#include <cstddef>
#include <cstdint>

// N records of T with a free list, kept inside the effect that owns it: a full pool drops the
// new element (Take answers null) instead of growing. Live records are visited in index order.
template <typename T, std::size_t N>
class FixedPool {
  static_assert(N > 0 && N < 32768);

 public:
  FixedPool() { Clear(); }

  // A fresh record (value-initialised), or null when all N are live.
  T* Take() {
    if (freeHead_ < 0) return nullptr;
    const std::int16_t index = freeHead_;
    freeHead_ = next_[index];
    live_[index] = true;
    ++liveCount_;
    records_[index] = T{};
    return &records_[index];
  }

  // Gives a live record back; anything else (null, a freed record, a foreign pointer) is
  // ignored.
  void Free(const T* record) {
    const std::int32_t index = IndexOf(record);
    if (index < 0 || !live_[index]) return;
    live_[index] = false;
    next_[index] = freeHead_;
    freeHead_ = static_cast<std::int16_t>(index);
    --liveCount_;
  }

  // Frees every record; the next Takes hand out indices 0, 1, 2, ...
  void Clear() {
    for (std::size_t i = 0; i < N; ++i) {
      live_[i] = false;
      next_[i] = static_cast<std::int16_t>(i + 1 < N ? i + 1 : -1);
    }
    freeHead_ = 0;
    liveCount_ = 0;
  }

  std::int32_t LiveCount() const { return liveCount_; }
  static constexpr std::int32_t Capacity() { return static_cast<std::int32_t>(N); }
  bool IsLive(std::int32_t index) const { return index >= 0 && index < Capacity() && live_[index]; }
  // The record at `index`, live or not (drivers may want the whole array).
  T& At(std::int32_t index) { return records_[index]; }
  const T& At(std::int32_t index) const { return records_[index]; }
  T* Data() { return records_; }
  // The index of a record of this pool, or -1.
  std::int32_t IndexOf(const T* record) const {
    if (record < records_ || record >= records_ + N) return -1;
    return static_cast<std::int32_t>(record - records_);
  }

  template <typename Pool, typename Value>
  class Iterator {
   public:
    Iterator(Pool* pool, std::int32_t index) : pool_(pool), index_(index) { Skip(); }
    Value& operator*() const { return pool_->At(index_); }
    Value* operator->() const { return &pool_->At(index_); }
    Iterator& operator++() {
      ++index_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    // Puts the iterator on `index` as it is, live or not (a caller resuming a walk); anything
    // outside the pool is the end. Advancing goes on to the next live record after it.
    void MoveTo(std::int32_t index) {
      index_ = index >= 0 && index < Capacity() ? index : Capacity();
    }
    // The record's index; Capacity () at the end.
    std::int32_t Index() const { return index_; }

   private:
    void Skip() {
      while (index_ < Capacity() && !pool_->IsLive(index_)) ++index_;
    }
    Pool* pool_;
    std::int32_t index_;
  };

  Iterator<FixedPool, T> begin() { return {this, 0}; }
  Iterator<FixedPool, T> end() { return {this, Capacity()}; }
  Iterator<const FixedPool, const T> begin() const { return {this, 0}; }
  Iterator<const FixedPool, const T> end() const { return {this, Capacity()}; }

 private:
  T records_[N] = {};
  bool live_[N] = {};
  std::int16_t next_[N] = {};
  std::int16_t freeHead_ = -1;
  std::int32_t liveCount_ = 0;
};
