#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

// A drawing target in memory with a canary border of random pixels on every side: rows of
// `pitch` pixels of which the first and last kBorder are border, and kBorder border rows above
// and below `height` drawable rows. Copies are independent images with the same pixels.

namespace pixel_model {

class CanaryImage {
 public:
  static constexpr int kBorder = 16;

  CanaryImage(std::uint32_t pitch, std::uint32_t height, Layout layout, PixelRandom& random);
  CanaryImage(const CanaryImage& other);
  CanaryImage& operator=(const CanaryImage& other);

  // The drawable part as a memory image (no surface handle).
  LockInfo* info() { return &info_; }
  const LockInfo* info() const { return &info_; }
  std::uint32_t width() const { return info_.width; }
  std::uint32_t height() const { return info_.height; }
  std::uint32_t pitch() const { return info_.pitch; }

  // A pixel of the drawable part; x and y may reach into the border.
  std::uint16_t& at(int x, int y);
  std::uint16_t at(int x, int y) const;

  const std::vector<std::uint16_t>& storage() const { return storage_; }

 private:
  void Point();

  std::vector<std::uint16_t> storage_;
  LockInfo info_{};
};

// Whether two images hold the same pixels, border included; names the first differences.
::testing::AssertionResult SamePixels(const CanaryImage& actual, const CanaryImage& expected);

}  // namespace pixel_model
