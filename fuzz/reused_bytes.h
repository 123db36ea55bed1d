#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A buffer a harness fills anew for every input, keeping its storage: a whole file grown and
// freed per input costs fresh pages each time. While a guard lives, the bytes between the
// buffer's end and its capacity are poisoned, so that a read past the file is reported as it is
// with an exact-size copy.
class PoisonedTail {
 public:
  explicit PoisonedTail(const std::vector<std::uint8_t>& bytes)
      : at_(bytes.data() + bytes.size()), size_(bytes.capacity() - bytes.size()) {
    if (size_ != 0) ASAN_POISON_MEMORY_REGION(at_, size_);
  }
  ~PoisonedTail() {
    if (size_ != 0) ASAN_UNPOISON_MEMORY_REGION(at_, size_);
  }
  PoisonedTail(const PoisonedTail&) = delete;
  PoisonedTail& operator=(const PoisonedTail&) = delete;

 private:
  const std::uint8_t* at_;
  std::size_t size_;
};
