/*
 * Keeps a drawing target and its border in one block of random pixels, so that a write outside the
 * drawable part shows up as a difference. A test copies the image, draws on both copies and passes
 * them to SamePixels, which compares the whole block and reports positions relative to the
 * drawable origin.
 */
#include "tests/support/canary_image.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace pixel_model {

CanaryImage::CanaryImage(std::uint32_t pitch, std::uint32_t height, Layout layout,
                         PixelRandom& random)
    : storage_(static_cast<std::size_t>(pitch) * (height + 2 * kBorder)) {
  for (std::uint16_t& pixel : storage_) pixel = random.Pixel(layout);
  // The pitch includes both borders: 672 leaves 640 drawable. It must be more than 32, as the
  // unsigned subtraction would wrap below that.
  info_.width = pitch - 2 * kBorder;
  info_.height = height;
  info_.pitch = pitch;
  Point();
}

// The copied info_ still points into the other image's storage until Point aims it at this one's.
CanaryImage::CanaryImage(const CanaryImage& other) : storage_(other.storage_), info_(other.info_) {
  Point();
}

CanaryImage& CanaryImage::operator=(const CanaryImage& other) {
  storage_ = other.storage_;
  info_ = other.info_;
  // Assigning the vector may move the pixels, so the pointer is worked out again.
  Point();
  return *this;
}

void CanaryImage::Point() {
  info_.bits = storage_.data() + static_cast<std::size_t>(kBorder) * info_.pitch + kBorder;
}

std::uint16_t& CanaryImage::at(int x, int y) {
  return info_.bits[static_cast<std::ptrdiff_t>(y) * info_.pitch + x];
}

std::uint16_t CanaryImage::at(int x, int y) const {
  return info_.bits[static_cast<std::ptrdiff_t>(y) * info_.pitch + x];
}

::testing::AssertionResult SamePixels(const CanaryImage& actual, const CanaryImage& expected) {
  if (actual.storage().size() != expected.storage().size()) {
    return ::testing::AssertionFailure() << "images of different sizes";
  }
  int differences = 0;
  std::string report;
  const std::ptrdiff_t origin =
      static_cast<std::ptrdiff_t>(CanaryImage::kBorder) * actual.pitch() + CanaryImage::kBorder;
  for (std::size_t k = 0; k < actual.storage().size(); ++k) {
    if (actual.storage()[k] == expected.storage()[k]) continue;
    // Differences are counted to the end but only the first eight are listed.
    if (++differences <= 8) {
      const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(k) - origin;
      const std::ptrdiff_t pitch = actual.pitch();
      std::ptrdiff_t y = offset / pitch;
      std::ptrdiff_t x = offset % pitch;
      // Folds the index into the row whose left border it belongs to, because division rounds
      // towards zero and rows start at -kBorder. With pitch 64, offset 63 turns from (63, 0) into
      // (-1, 1), and offset -20 from (-20, 0) into (44, -1).
      if (x < -CanaryImage::kBorder) {
        x += pitch;
        --y;
      } else if (x >= pitch - CanaryImage::kBorder) {
        x -= pitch;
        ++y;
      }
      char line[96];
      std::snprintf(line, sizeof line, "\n  (%td, %td): 0x%04X, expected 0x%04X", x, y,
                    actual.storage()[k], expected.storage()[k]);
      report += line;
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels differ" << report;
}

}  // namespace pixel_model
