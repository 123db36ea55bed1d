// The map-chip family: opaque 16x16 blocks copied, faded, summed, composed from run-length
// coded layers, covered, built from a wrapping raster source, or converted from RGB555.
// Sums are plain additions of whole pixel pairs; callers keep them inside each channel.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "drivers/screen/build_config.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"

namespace screen {
namespace {

// Most routines here walk a 16x16 block two pixels at a time: ForEachPair loads a chip pair, a
// small lambda combines it with a colour, a second block or a cover, and the result is stored
// through TargetRow. DrawLayered does the same walk under a byte code that chooses a source per
// run, and ConvertRows handles four pixels at once. DrawMapChipRaster differs in writing to a
// block in memory, not to a locked target. Nothing is clipped, so the whole block must lie inside
// the target.
constexpr int kBlockSize = 16;
constexpr int kPairsPerRow = kBlockSize / 2;
constexpr std::size_t kRowBytes = kBlockSize * sizeof(std::uint16_t);

// The pitch counts pixels, not bytes, because bits is a 16-bit pointer. Widening y first keeps the
// product out of 32-bit arithmetic.
std::uint16_t* TargetRow(const LockInfo* dst, std::int32_t x, std::int32_t y, int r) {
  return dst->bits + (static_cast<std::ptrdiff_t>(y) + r) * dst->pitch + x;
}

// Applies pairOf(chipPair, k) to the 8 pairs of each block row.
template <class PairOf>
void ForEachPair(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                 PairOf pairOf) {
  for (int r = 0; r < kBlockSize; ++r) {
    std::uint16_t* target = TargetRow(dst, x, y, r);
    for (int k = 0; k < kPairsPerRow; ++k) {
      // pairOf also receives the row and the column of the pair's left pixel (0, 2 .. 14), so a
      // lambda can find the matching pixels in another source.
      StorePair(target + 2 * k, pairOf(LoadPair(&chip->pixels[r][2 * k]), r, 2 * k));
    }
  }
}

// Masking first keeps stray upper bits of colour out of the right pixel: 0x1234 becomes
// 0x12341234.
std::uint32_t BothHalves(std::uint32_t colour) {
  const std::uint32_t pixel = colour & 0xFFFF;
  return pixel | pixel << 16;
}

// Operation of a layer-code run: the top two bits of its first unit's b0.
enum LayerOperation { kWeighedLayer0 = 0, kLayerPerPixel = 1, kUniformLayer = 2, kBackground = 3 };

// Draws the block by its layer code; kKeepOnE0 leaves the target under 0xE0 runs.
template <class Layout, bool kKeepOnE0>
void DrawLayered(LockInfo* dst, std::uint16_t* const* layers, std::uint32_t layerOffset,
                 std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                 const std::uint8_t* code) {
  const std::uint16_t* chipPixel = &chip->pixels[0][0];
  // The offset is never reset at a row end, so the layers hold the block as 16-pixel rows without
  // gaps, just as the chip does.
  std::size_t offset = layerOffset;
  const auto layerPair = [&](int n, int pair) { return LoadPair(layers[n] + offset + 2 * pair); };
  for (int r = 0; r < kBlockSize; ++r) {
    std::uint16_t* target = TargetRow(dst, x, y, r);
    // Counted in pairs. A run must end within its row, because only the target pointer is
    // recomputed for the next one.
    int budget = kPairsPerRow;
    while (budget > 0) {
      const std::uint32_t b0 = code[0];
      const std::uint32_t b1 = code[1];
      const int operation = static_cast<int>(b0 >> 6);
      // In the first two operations the low six bits of b1 belong to the right pixel, which leaves
      // two bits for a length of 1 to 4. The others use the whole byte, so b1 = 7 covers a full
      // row of 8 pairs.
      const int length = static_cast<int>(operation <= kLayerPerPixel ? (b1 >> 6) + 1 : b1 + 1);
      assert(length <= budget);
      budget -= length;
      // Background runs add this one pair along their whole length instead of stepping through the
      // chip.
      const std::uint32_t firstChip = LoadPair(chipPixel);
      for (int k = 0; k < length; ++k) {
        const std::uint32_t chipPair = LoadPair(chipPixel + 2 * k);
        const std::uint8_t* unit = code + 2 * k;
        std::uint16_t* out = target + 2 * k;
        switch (operation) {
          case kWeighedLayer0:
            // The six bits say how much of layer 0 is taken away, 0 to 32, separately for each
            // pixel. A value of 8 scales by 24/32, so a channel of 31 becomes 23.
            StorePair(out, chipPair + ScalePixelPair<Layout>(layerPair(0, k), 32 - (unit[0] & 0x3F),
                                                             32 - (unit[1] & 0x3F)));
            break;
          case kLayerPerPixel: {
            const std::uint32_t left = unit[0] & 0x3F;
            const std::uint32_t right = unit[1] & 0x3F;
            // A number of 32 or more names no layer: the chip pixel alone.
            const std::size_t at = offset + 2 * k;
            // Each pixel may come from a different layer: left = 3 and right = 32 give layer 3 in
            // the low half and zero in the high half. Layers are indexed only after the check.
            const std::uint32_t added =
                (left < 32 ? std::uint32_t{layers[left][at]} : 0) |
                (right < 32 ? std::uint32_t{layers[right][at + 1]} << 16 : 0);
            StorePair(out, chipPair + added);
            break;
          }
          case kUniformLayer:
            // Up to 0xA0 the low bits pick a layer that is added unscaled, so 0x83 is layer 3.
            // Above it they fade layer 0: 0xA8 scales it by 24/32.
            if (b0 <= 0xA0) {
              StorePair(out, layerPair(b0 & 0x3F, k) + chipPair);
            } else {
              StorePair(out, chipPair + ScalePixelPair<Layout>(layerPair(0, k), 32 - (b0 & 0x1F)));
            }
            break;
          default:
            // 0xC0 shows layer 0 without the chip, 0xC5 adds layer 5 to the run's first chip pair,
            // and 0xE8 adds layer 0 at 24/32 to that pair.
            if (b0 == 0xC0) {
              StorePair(out, layerPair(0, k));
            } else if (b0 < 0xE0) {
              StorePair(out, layerPair(b0 & 0x3F, k) + firstChip);
            } else if (b0 == 0xE0) {
              if constexpr (!kKeepOnE0) StorePair(out, chipPair);
            } else {
              StorePair(out, ScalePixelPair<Layout>(layerPair(0, k), 32 - (b0 & 0x1F)) + firstChip);
            }
            break;
        }
      }
      // All positions advance together, even after a run that wrote nothing. The code holds one
      // two-byte unit per pair whatever the run length, 256 bytes for a block.
      chipPixel += 2 * length;
      offset += 2 * static_cast<std::size_t>(length);
      target += 2 * length;
      code += 2 * length;
    }
  }
}

// Four RGB555 pixels in 16-bit lanes into the build's layout; bit 15 is no channel and is
// dropped. Each channel shifted into place stays inside its lane.
template <class Layout>
std::uint64_t FromRgb555Four(std::uint64_t four) {
  // Shifting the whole word drags bits of the neighbouring lane in, and the mask removes them.
  // White, 0x7FFF, becomes 0xFFDF in RGB565, whose lowest green bit stays 0.
  constexpr std::uint64_t kChannel = 0x001F001F001F001Full;
  return ((four >> 10) & kChannel) << kRedShift<Layout> |
         ((four >> 5) & kChannel) << kGreenShift<Layout> | (four & kChannel);
}

template <class Layout>
void ConvertRows(LockInfo* dst, std::int32_t x, std::int32_t y, const std::uint16_t* source,
                 std::size_t sourcePitch) {
  static_assert(kRedShift<Layout> + 5 <= 16 && kGreenShift<Layout> + 5 <= kRedShift<Layout>);
  for (int r = 0; r < kBlockSize; ++r, source += sourcePitch) {
    std::uint16_t* target = TargetRow(dst, x, y, r);
    for (int i = 0; i < kBlockSize; i += 4) {
      std::uint64_t four;
      std::memcpy(&four, source + i, sizeof four);
      four = FromRgb555Four<Layout>(four);
      std::memcpy(target + i, &four, sizeof four);
    }
  }
}

}  // namespace

template <class Layout>
void DrawMapChip(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip) {
  for (int r = 0; r < kBlockSize; ++r)
    std::memcpy(TargetRow(dst, x, y, r), chip->pixels[r], kRowBytes);
}

// The chip is scaled by (32 - level) / 32 but the colour is added as given, so it must already fit
// the room left: at level 8 a channel of 31 drops to 23 and leaves 8. A level above 32 would wrap
// the unsigned subtraction.
template <class Layout>
void DrawMapChipFlt(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                    std::uint32_t colour, std::uint32_t level) {
  const std::uint32_t colourPair = BothHalves(colour);
  ForEachPair(dst, x, y, chip, [&](std::uint32_t pair, int, int) {
    return ScalePixelPair<Layout>(pair, 32 - level) + colourPair;
  });
}

// With no scaling, a channel that overflows carries into its neighbour; in RGB565 the left pixel's
// red would spill into the right pixel's blue.
template <class Layout>
void DrawMapChipFlt2(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                     std::uint32_t colour) {
  const std::uint32_t colourPair = BothHalves(colour);
  ForEachPair(dst, x, y, chip, [&](std::uint32_t pair, int, int) { return pair + colourPair; });
}

// Here the chip stays at full strength and base is faded; level 32 leaves the chip alone.
template <class Layout>
void DrawMapChipTex(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                    const MapChipPixels* base, std::uint32_t level) {
  ForEachPair(dst, x, y, chip, [&](std::uint32_t pair, int r, int i) {
    return pair + ScalePixelPair<Layout>(LoadPair(&base->pixels[r][i]), 32 - level);
  });
}

template <class Layout>
void DrawMapChipTex2(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                     const MapChipPixels* base) {
  ForEachPair(dst, x, y, chip, [&](std::uint32_t pair, int r, int i) {
    return pair + LoadPair(&base->pixels[r][i]);
  });
}

template <class Layout>
void DrawMapChipBack(LockInfo* dst, std::uint16_t* const* layers, std::uint32_t layerOffset,
                     std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                     const std::uint8_t* code) {
  DrawLayered<Layout, false>(dst, layers, layerOffset, x, y, chip, code);
}

// What the target already holds shows through 0xE0 runs, so it must be drawn before this call.
template <class Layout>
void DrawMapChipBack2(LockInfo* dst, std::uint16_t* const* layers, std::uint32_t layerOffset,
                      std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                      const std::uint8_t* code) {
  DrawLayered<Layout, true>(dst, layers, layerOffset, x, y, chip, code);
}

template <class Layout>
void DrawMapChipRaster(MapChipPixels* dstBlock, const std::uint16_t* source, std::uint32_t column,
                       std::uint32_t firstRow, const RasterRow* rowTable) {
  constexpr std::uint32_t kSourceWidth = 64;
  for (int r = 0; r < kBlockSize; ++r) {
    // The table needs 16 entries from firstRow on, one for each row of the block.
    const RasterRow& entry = rowTable[firstRow + r];
    const std::uint16_t* sourceRow =
        source + static_cast<std::ptrdiff_t>(entry.sourceRow) * kSourceWidth;
    // The unsigned sum masked with 63 is a remainder modulo 64, so an offset of -4 with column 0
    // would start at 60.
    const std::uint32_t start = (static_cast<std::uint32_t>(entry.columnOffset) + column) & 63;
    // Rows wrap at the source's 64 pixels.
    const std::uint32_t first =
        start <= kSourceWidth - kBlockSize ? kBlockSize : kSourceWidth - start;
    // A start of 60 copies 4 pixels here and the other 12 from column 0. Up to a start of 48 the
    // second copy has length zero.
    std::memcpy(dstBlock->pixels[r], sourceRow + start, first * sizeof(std::uint16_t));
    std::memcpy(dstBlock->pixels[r] + first, sourceRow,
                (kBlockSize - first) * sizeof(std::uint16_t));
  }
}

template <class Layout>
void DrawMapChipCover(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip,
                      const LockInfo* cover, const std::uint8_t* coverAlpha, std::uint32_t cx,
                      std::uint32_t cy) {
  ForEachPair(dst, x, y, chip, [&](std::uint32_t pair, int r, int i) {
    // One index serves both arrays, so coverAlpha has one byte per pixel in the cover's own pitch.
    // Values run from 0 to 32, where 32 hides the chip and leaves just the cover pixel.
    const std::size_t at = (static_cast<std::size_t>(cy) + r) * cover->pitch + cx + i;
    return ScalePixelPair<Layout>(pair, 32 - coverAlpha[at], 32 - coverAlpha[at + 1]) +
           LoadPair(cover->bits + at);
  });
}

template <class Layout>
void DrawMapChipCv(LockInfo* dst, std::int32_t x, std::int32_t y, const MapChipPixels* chip) {
  ConvertRows<Layout>(dst, x, y, &chip->pixels[0][0], kBlockSize);
}

// sourcePitch counts pixels, so the block can be cut straight from a wider RGB555 picture.
template <class Layout>
void DrawMapChipCv2(LockInfo* dst, std::int32_t x, std::int32_t y, const std::uint16_t* source,
                    std::uint32_t sourcePitch) {
  ConvertRows<Layout>(dst, x, y, source, sourcePitch);
}

QRV_SCREEN_INSTANTIATE(DrawMapChip)
QRV_SCREEN_INSTANTIATE(DrawMapChipFlt)
QRV_SCREEN_INSTANTIATE(DrawMapChipFlt2)
QRV_SCREEN_INSTANTIATE(DrawMapChipTex)
QRV_SCREEN_INSTANTIATE(DrawMapChipTex2)
QRV_SCREEN_INSTANTIATE(DrawMapChipBack)
QRV_SCREEN_INSTANTIATE(DrawMapChipBack2)
QRV_SCREEN_INSTANTIATE(DrawMapChipRaster)
QRV_SCREEN_INSTANTIATE(DrawMapChipCover)
QRV_SCREEN_INSTANTIATE(DrawMapChipCv)
QRV_SCREEN_INSTANTIATE(DrawMapChipCv2)

}  // namespace screen
