#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Reads u8 and little-endian i32 operands from the operation bytes of an input; past the end it
// gives 0.
class Operands {
 public:
  explicit Operands(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Done() const { return at_ >= bytes_.size(); }
  std::uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
    return static_cast<std::int32_t>(v);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Exact-size copies of an input's parts, so that reads past the records are seen by the address
// sanitizer.
inline std::vector<std::uint8_t> CopyBytes(std::span<const std::uint8_t> bytes) {
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// `bytes` itself where its storage already ends at its last byte (a whole file costs a copy
// per input otherwise), else an exact-size copy.
inline std::vector<std::uint8_t> ExactBytes(std::vector<std::uint8_t>&& bytes) {
  if (bytes.capacity() == bytes.size()) return std::move(bytes);
  return CopyBytes(bytes);
}
