#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"

// Seeded generators of valid inputs for the screen library's drawing routines: pixels that are
// premultiplied by their alpha, sums that stay inside each channel, and well-formed layer codes.
// Tests print the seed (SCOPED_TRACE) so that a failure can be replayed.

namespace pixel_model {

class PixelRandom {
 public:
  explicit PixelRandom(std::uint32_t seed) : seed_(seed), engine_(seed) {}

  std::uint32_t seed() const { return seed_; }

  // Uniform in lo..hi (inclusive).
  int Between(int lo, int hi);
  bool OneIn(int n) { return Between(1, n) == 1; }

  // Any pixel of the layout (bit 15 clear in RGB555).
  std::uint16_t Pixel(Layout layout);
  // A pixel whose every channel is at most its largest value times alpha / 32.
  std::uint16_t Premultiplied(Layout layout, int alpha);
  // A weight 0..32 that is often 0 or 32.
  int Weight();
  // A row of hiding bits: clear, full, runs or scattered.
  std::uint16_t Mask();
  // Chip rows that are opaque (flag 0), translucent (0x8000 or another non-zero flag) with
  // premultiplied pixels, with masks of every kind.
  SpriteChip Chip(Layout layout);
  // `rows` rows of 10-byte cover masks.
  std::vector<std::uint16_t> CoverMask(int rows);
  // Map-chip pixels whose channels stay within half their range, so that any two of them
  // (scaled or not) add up without a carry.
  MapChipPixels HalfBlock(Layout layout);
  std::uint16_t HalfPixel(Layout layout);
  // A layer code of 16 rows whose runs cover 8 pairs a row and name only the given layers
  // (layer 0 among them).
  std::array<std::uint8_t, 256> LayerCode(const std::vector<int>& layers);

 private:
  int Channel(int largest);

  std::uint32_t seed_;
  std::mt19937 engine_;
};

}  // namespace pixel_model
