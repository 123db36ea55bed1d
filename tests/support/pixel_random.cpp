/*
 * Builds pixels, masks, chips and layer codes from one random engine, leaning toward extremes such
 * as full channels, weights 0 and 32, and clear masks. Each draw goes through Between and advances
 * the shared engine, so the order and number of draws decide what a seed yields. Adding or
 * reordering a draw changes everything generated after it. Chip, HalfBlock and LayerCode are put
 * together from the smaller generators.
 */
#include "tests/support/pixel_random.h"

#include <algorithm>

namespace pixel_model {

int PixelRandom::Between(int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(engine_);
}

std::uint16_t PixelRandom::Pixel(Layout layout) {
  // Both layouts take the same 16-bit draw and RGB555 only clears the top bit afterwards, so the
  // engine advances alike for either layout.
  const int bits = Between(0, 0xFFFF);
  return static_cast<std::uint16_t>(layout == Layout::kRgb555 ? bits & 0x7FFF : bits);
}

// Channel values at the top of their range are the ones that catch carries.
int PixelRandom::Channel(int largest) { return OneIn(4) ? largest : Between(0, largest); }

std::uint16_t PixelRandom::Premultiplied(Layout layout, int alpha) {
  // The limits are truncated: alpha 16 allows red up to 31 * 16 / 32 = 15 and RGB565 green up to
  // 63 * 16 / 32 = 31. Green is drawn over its whole field, lowest bit included, so it is shifted
  // by 5 here where Join shifts by 6.
  const int red = Channel(31 * alpha / 32);
  const int green = Channel(GreenFieldMax(layout) * alpha / 32);
  const int blue = Channel(31 * alpha / 32);
  if (layout == Layout::kRgb565) return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

int PixelRandom::Weight() {
  switch (Between(0, 5)) {
    case 0:
      return 0;
    case 1:
      return 32;
    default:
      return Between(0, 32);
  }
}

std::uint16_t PixelRandom::Mask() {
  switch (Between(0, 9)) {
    case 0:
    case 1:
    case 2:
      return 0;
    case 3:
      return 0xFFFF;
    case 4:
    case 5:
      return static_cast<std::uint16_t>(Between(0, 0xFFFF));
    default: {
      unsigned mask = 0;
      bool hidden = OneIn(2);
      for (int bit = 15; bit >= 0;) {
        // Capping the run at bit + 1 stops the last one at bit 0.
        const int run = std::min(bit + 1, Between(1, 6));
        // The run's highest bit is `bit`: at bit 15 a run of 4 gives 0xF << 12 = 0xF000.
        if (hidden) mask |= ((1u << run) - 1) << (bit + 1 - run);
        bit -= run;
        hidden = !hidden;
      }
      return static_cast<std::uint16_t>(mask);
    }
  }
}

SpriteChip PixelRandom::Chip(Layout layout) {
  SpriteChip chip{};
  for (int r = 0; r < 16; ++r) {
    SpriteChipRow& row = chip.rows[r];
    row.mask = Mask();
    const int kind = Between(0, 9);
    // The last choice starts at 1 because flag 0 marks an opaque row, whose pixels are drawn below
    // without regard to alpha.
    row.flag = kind < 4 ? 0 : kind < 7 ? 0x8000 : static_cast<std::uint16_t>(Between(1, 0xFFFF));
    for (int i = 0; i < 16; ++i) {
      const int alpha = Weight();
      chip.alpha[r][i] = static_cast<std::uint8_t>(alpha);
      row.pixels[i] = row.flag == 0 ? Pixel(layout) : Premultiplied(layout, alpha);
    }
  }
  return chip;
}

std::vector<std::uint16_t> PixelRandom::CoverMask(int rows) {
  std::vector<std::uint16_t> cover(static_cast<std::size_t>(rows) * 5);
  for (std::uint16_t& word : cover) word = Mask();
  return cover;
}

std::uint16_t PixelRandom::HalfPixel(Layout layout) {
  const int red = Channel(15);
  // Two pixels at these limits add up to 30 in red and blue, and to 62 of 63 in RGB565 green or 30
  // of 31 in RGB555.
  const int green = Channel(GreenFieldMax(layout) / 2);
  const int blue = Channel(15);
  if (layout == Layout::kRgb565) return static_cast<std::uint16_t>(red << 11 | green << 5 | blue);
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

MapChipPixels PixelRandom::HalfBlock(Layout layout) {
  MapChipPixels block{};
  for (auto& row : block.pixels) {
    for (std::uint16_t& pixel : row) pixel = HalfPixel(layout);
  }
  return block;
}

std::array<std::uint8_t, 256> PixelRandom::LayerCode(const std::vector<int>& layers) {
  std::array<std::uint8_t, 256> code{};
  // Picks evenly among the layers under `below`. At least one must qualify, as Between(0, -1) is
  // not a valid range; layer 0 in `layers` ensures that.
  const auto anyLayer = [&](int below) {
    std::vector<int> usable;
    for (int n : layers) {
      if (n < below) usable.push_back(n);
    }
    return usable[Between(0, static_cast<int>(usable.size()) - 1)];
  };
  std::vector<int> middle;  // layers a 0xC1-0xDF run may name
  for (int n : layers) {
    if (n >= 1 && n <= 31) middle.push_back(n);
  }
  int unit = 0;
  for (int r = 0; r < 16; ++r) {
    // `budget` is the number of two-byte units left in the row. No run is longer than it, so runs
    // never cross a row, and 16 rows of 8 units fill the 256 bytes exactly.
    for (int budget = 8; budget > 0;) {
      std::uint8_t* first = &code[2 * unit];
      const int operation = Between(0, 3);
      if (operation <= 1) {
        // Length - 1 is stored in the two top bits of the second byte, which limits these runs to
        // 4 units.
        const int length = Between(1, std::min(4, budget));
        for (int k = 0; k < length; ++k) {
          std::uint8_t* u = first + 2 * k;
          for (int half = 0; half < 2; ++half) {
            // Operation 0 takes weights 0..32; operation 1 layer numbers, 32 and up for none.
            const int field = operation == 0 ? Weight() : OneIn(4) ? Between(32, 63) : anyLayer(32);
            u[half] = static_cast<std::uint8_t>(field);
          }
          // Only a run's first unit uses its top bits.
          if (k > 0 && OneIn(2)) {
            u[0] = static_cast<std::uint8_t>(u[0] | Between(0, 3) << 6);
            u[1] = static_cast<std::uint8_t>(u[1] | Between(0, 3) << 6);
          }
        }
        first[0] = static_cast<std::uint8_t>(first[0] | operation << 6);
        // With operation 1, length 3 and fields 5 and 7, the first unit becomes 0x45, 0x87.
        first[1] = static_cast<std::uint8_t>((first[1] & 0x3F) | (length - 1) << 6);
        unit += length;
        budget -= length;
      } else {
        const int length = Between(1, budget);
        int b0;
        if (operation == 2) {
          // Layers 0..32 give 0x80..0xA0 and the other choice covers the rest up to 0xBF, so the
          // top two bits always read as operation 2.
          b0 = OneIn(2) ? 0x80 + anyLayer(33) : Between(0xA1, 0xBF);
        } else {
          switch (Between(0, 3)) {
            case 0:
              b0 = 0xC0;
              break;
            case 1:
              b0 = middle.empty() ? 0xC0
                                  : 0xC0 + middle[Between(0, static_cast<int>(middle.size()) - 1)];
              break;
            case 2:
              b0 = 0xE0;
              break;
            default:
              b0 = Between(0xE1, 0xFF);
              break;
          }
        }
        first[0] = static_cast<std::uint8_t>(b0);
        // Here the length has the whole second byte, so one run may span all 8 units.
        first[1] = static_cast<std::uint8_t>(length - 1);
        // The units a run steps over hold anything.
        for (int k = 1; k < length; ++k) {
          first[2 * k] = static_cast<std::uint8_t>(Between(0, 255));
          first[2 * k + 1] = static_cast<std::uint8_t>(Between(0, 255));
        }
        unit += length;
        budget -= length;
      }
    }
  }
  return code;
}

}  // namespace pixel_model
