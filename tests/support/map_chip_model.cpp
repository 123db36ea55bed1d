/*
 * Works out 16 by 16 blocks of 16-bit pixels one pixel at a time, as expected results for tests.
 * Four of the five functions hand DrawBlock a lambda that gives the value at row r and column i;
 * DrawMapChipRaster fills a block in memory instead. The blends share one pattern: one pixel
 * scaled by 32 minus a level, plus another added in full.
 */
#include "tests/support/map_chip_model.h"

#include <cstddef>

namespace pixel_model {
namespace {

// Adds whole packed pixels, so a channel that overflows carries into the next and the total wraps
// at 16 bits: 0xFFFF + 1 gives 0.
std::uint16_t Sum(int a, int b) { return static_cast<std::uint16_t>(a + b); }

}  // namespace

void DrawMapChipFlt(Layout layout, const LockInfo* dst, int x, int y, const MapChipPixels& chip,
                    std::uint32_t colour, int level) {
  DrawBlock(dst, x, y, [&](int r, int i) {
    return Sum(ScalePixel(layout, chip.pixels[r][i], 32 - level), colour & 0xFFFF);
  });
}

void DrawMapChipTex(Layout layout, const LockInfo* dst, int x, int y, const MapChipPixels& chip,
                    const MapChipPixels& base, int level) {
  DrawBlock(dst, x, y, [&](int r, int i) {
    return Sum(chip.pixels[r][i], ScalePixel(layout, base.pixels[r][i], 32 - level));
  });
}

// Decodes the whole block before DrawBlock writes any of it, so a layer that shares memory with
// dst is still read unchanged.
void DrawMapChipBack(Layout layout, bool keepOnE0, const LockInfo* dst,
                     std::uint16_t* const* layers, std::uint32_t layerOffset, int x, int y,
                     const MapChipPixels& chip, const std::uint8_t* code) {
  // The value of every block pixel, -1 where the target stays.
  long result[16][16];
  // Counts two-byte units and runs on from row to row. Each pair of pixels uses up one unit, even
  // in runs that read just the first, so a row takes 16 bytes. Its run lengths must add up to
  // exactly 8, as the inner loop does not stop at the row's end.
  int unit = 0;
  for (int r = 0; r < 16; ++r) {
    int pair = 0;
    while (pair < 8) {
      const int b0 = code[2 * unit];
      const int b1 = code[2 * unit + 1];
      // Below 0x80 the length shares b1 with a six-bit field: 0xC5 means 3 + 1 = 4 pairs and a
      // field of 5 for the right pixel.
      const int length = b0 < 0x80 ? (b1 >> 6) + 1 : b1 + 1;
      const int firstPair = pair;
      for (int k = 0; k < length; ++k, ++pair) {
        const int u0 = code[2 * (unit + k)];
        const int u1 = code[2 * (unit + k) + 1];
        for (int half = 0; half < 2; ++half) {
          const int i = 2 * pair + half;
          const int chipPixel = chip.pixels[r][i];
          const int first = chip.pixels[r][2 * firstPair + half];
          const auto layer = [&](int n) {
            return static_cast<int>(layers[n][layerOffset + 16 * r + i]);
          };
          const int field = (half == 0 ? u0 : u1) & 0x3F;
          long value;
          if (b0 < 0x40) {
            value = Sum(chipPixel, ScalePixel(layout, layer(0), 32 - field));
          } else if (b0 < 0x80) {
            value = field < 32 ? Sum(chipPixel, layer(field)) : chipPixel;
          } else if (b0 <= 0xA0) {
            value = Sum(layer(b0 & 0x3F), chipPixel);
          } else if (b0 < 0xC0) {
            value = Sum(chipPixel, ScalePixel(layout, layer(0), 32 - (b0 & 0x1F)));
          } else if (b0 == 0xC0) {
            value = layer(0);
          } else if (b0 < 0xE0) {
            value = Sum(layer(b0 & 0x3F), first);
          } else if (b0 == 0xE0) {
            value = keepOnE0 ? -1 : chipPixel;
          } else {
            value = Sum(ScalePixel(layout, layer(0), 32 - (b0 & 0x1F)), first);
          }
          result[r][i] = value;
        }
      }
      unit += length;
    }
  }
  DrawBlock(dst, x, y, [&](int r, int i) { return result[r][i]; });
}

void DrawMapChipRaster(MapChipPixels& block, const std::uint16_t* source, std::uint32_t column,
                       std::uint32_t firstRow, const RasterRow* rowTable) {
  for (int r = 0; r < 16; ++r) {
    const RasterRow& entry = rowTable[firstRow + r];
    const std::uint16_t* row = source + static_cast<std::ptrdiff_t>(entry.sourceRow) * 64;
    // The unsigned sum wraps into 0..63 even for a negative offset: -3 with column 1 gives 62, and
    // the third pixel then comes from column 0.
    const std::uint32_t s = (static_cast<std::uint32_t>(entry.columnOffset) + column) & 63;
    for (int i = 0; i < 16; ++i) block.pixels[r][i] = row[(s + i) % 64];
  }
}

void DrawMapChipCover(Layout layout, const LockInfo* dst, int x, int y, const MapChipPixels& chip,
                      const LockInfo* cover, const std::uint8_t* coverAlpha, int cx, int cy) {
  DrawBlock(dst, x, y, [&](int r, int i) {
    // One index serves both arrays, so coverAlpha must have the cover's pitch.
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(cy + r) * cover->pitch + cx + i;
    return Sum(cover->bits[at], ScalePixel(layout, chip.pixels[r][i], 32 - coverAlpha[at]));
  });
}

}  // namespace pixel_model
