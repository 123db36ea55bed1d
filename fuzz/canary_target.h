#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "fuzz/require.h"

// A 640x480 drawing target of known pixels inside a border of more: a draw that reaches outside
// the part it may change shows in them (the address sanitizer sees writes past the block).
class CanaryTarget {
 public:
  static constexpr std::uint32_t kWidth = 640;
  static constexpr std::uint32_t kHeight = 480;
  static constexpr std::uint32_t kBorder = 64;
  static constexpr std::uint32_t kPitch = kWidth + 2 * kBorder;

  CanaryTarget() : pixels_(static_cast<std::size_t>(kPitch) * (kHeight + 2 * kBorder)) {
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      pixels_[i] = static_cast<std::uint16_t>(i * 0x9E37u ^ (i >> 7) * 0x2545u);
    }
    original_ = pixels_;
    info_ = LockInfo{nullptr, kWidth, kHeight, kPitch, pixels_.data() + kBorder * kPitch + kBorder};
  }

  LockInfo* Info() { return &info_; }

  // Puts back the known pixels inside `allowed`, so that the next input starts from them.
  void RestoreInside(const RECT& allowed) {
    for (std::int64_t y = allowed.top; y < allowed.bottom; ++y) {
      const std::size_t at =
          static_cast<std::size_t>(y + kBorder) * kPitch + kBorder + allowed.left;
      std::memcpy(pixels_.data() + at, original_.data() + at,
                  static_cast<std::size_t>(allowed.right - allowed.left) * sizeof(std::uint16_t));
    }
  }

  // Leaves only `allowed` (target pixels, right and bottom exclusive) addressable until the next
  // fence: the address sanitizer then reports any access outside it, read or write, where it
  // happens, and no comparison is needed afterwards. `allowed` lies inside the target and
  // starts on a 4-pixel column, the sanitizer's 8-byte granule, so that no pixel left of it
  // stays addressable.
  void Fence(const RECT& allowed) {
    Require(allowed.left % 4 == 0);
    ASAN_POISON_MEMORY_REGION(pixels_.data(), pixels_.size() * sizeof(std::uint16_t));
    for (std::int64_t y = allowed.top; y < allowed.bottom; ++y) {
      const std::size_t at =
          static_cast<std::size_t>(y + kBorder) * kPitch + kBorder + allowed.left;
      ASAN_UNPOISON_MEMORY_REGION(
          pixels_.data() + at,
          static_cast<std::size_t>(allowed.right - allowed.left) * sizeof(std::uint16_t));
    }
  }

  // Aborts when a pixel outside `allowed` (target pixels, right and bottom exclusive) changed.
  // `allowed` lies inside the target.
  void RequireUnchangedOutside(const RECT& allowed) const {
    const std::size_t rows = kHeight + 2 * kBorder;
    for (std::size_t row = 0; row < rows; ++row) {
      const std::uint16_t* now = pixels_.data() + row * kPitch;
      const std::uint16_t* before = original_.data() + row * kPitch;
      const auto y = static_cast<std::int64_t>(row) - kBorder;
      if (y < allowed.top || y >= allowed.bottom) {
        Require(Same(now, before, kPitch));
        continue;
      }
      const std::size_t left = kBorder + allowed.left;
      const std::size_t right = kBorder + allowed.right;
      Require(Same(now, before, left));
      Require(Same(now + right, before + right, kPitch - right));
    }
  }

 private:
  static bool Same(const std::uint16_t* a, const std::uint16_t* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(std::uint16_t)) == 0;
  }

  std::vector<std::uint16_t> pixels_;
  std::vector<std::uint16_t> original_;
  LockInfo info_{};
};
