// The sprite-chip family: DrawChip and its fifteen variants, all one template whose options
// A (overall translucency), F (fade toward a fill colour), C (overlay image) and M (mask chip)
// are compile-time flags.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "drivers/screen/build_config.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"

namespace screen {
namespace {

// Cover rows are 10 bytes; the chip's leftmost pixel is bit `shift` of the word `cover`
// points at, counted from the top.
constexpr std::ptrdiff_t kCoverRowWords = 5;
// Overlay colour and weight planes are 80 elements a row.
constexpr std::ptrdiff_t kOverlayRow = 80;

std::uint32_t CoverBits(const std::uint16_t* row, std::int32_t shift) {
  const std::uint32_t both = std::uint32_t{row[0]} << 16 | row[1];
  return both >> (16 - shift) & 0xFFFF;
}

// What stays fixed over one call.
struct ChipOptions {
  std::uint32_t alpha = 0;      // A: translucency t
  std::uint32_t fillKeep = 32;  // F: 32 - f
  std::uint32_t fadedFill = 0;  // F: ScalePixel(K, f) in both halves
  const std::uint16_t* overlayColour = nullptr;
  const std::uint8_t* overlayWeight = nullptr;
};

template <int kCount>
std::uint32_t Load(const std::uint16_t* pixels) {
  if constexpr (kCount == 2) {
    return LoadPair(pixels);
  } else {
    return *pixels;
  }
}

template <int kCount>
void Store(std::uint16_t* pixels, std::uint32_t value) {
  if constexpr (kCount == 2) {
    StorePair(pixels, value);
  } else {
    *pixels = static_cast<std::uint16_t>(value);
  }
}

// Draws kCount (1 or 2) shown pixels from chip column i of row r; in a pair each pixel keeps
// its own alpha and overlay weight.
template <class Layout, bool kA, bool kF, bool kC, int kCount>
void DrawChipPixels(std::uint16_t* target, const SpriteChip& chip, int r, int i, bool translucent,
                    const ChipOptions& options, std::ptrdiff_t overlayIndex) {
  std::uint32_t source = Load<kCount>(&chip.rows[r].pixels[i]);
  std::uint32_t alphaLow = 32;
  std::uint32_t alphaHigh = 32;
  if (translucent) {
    alphaLow = chip.alpha[r][i];
    if constexpr (kCount == 2) alphaHigh = chip.alpha[r][i + 1];
  }
  if constexpr (kF) {
    // The fill keeps the coverage of translucent pixels.
    const std::uint32_t fill = translucent
                                   ? ScalePixelPair<Layout>(options.fadedFill, alphaLow, alphaHigh)
                                   : options.fadedFill;
    source = ScalePixelPair<Layout>(source, options.fillKeep) + fill;
  }
  std::uint32_t keepLow = 32 - alphaLow;
  std::uint32_t keepHigh = 32 - alphaHigh;
  if constexpr (kA) {
    keepLow = 32 - (alphaLow * (32 - options.alpha) >> 5);
    keepHigh = 32 - (alphaHigh * (32 - options.alpha) >> 5);
    source = ScalePixelPair<Layout>(source, 32 - options.alpha);
  }
  std::uint32_t result = source;
  if (kA || translucent) {
    result += ScalePixelPair<Layout>(Load<kCount>(target), keepLow, keepHigh);
  }
  if constexpr (kC) {
    const std::uint8_t* weight = options.overlayWeight + overlayIndex;
    const std::uint32_t weightHigh = kCount == 2 ? weight[1] : weight[0];
    result = ScalePixelPair<Layout>(result, 32 - weight[0], 32 - weightHigh) +
             Load<kCount>(options.overlayColour + overlayIndex);
  }
  Store<kCount>(target, result);
}

// A row whose 16 pixels are all shown, one pixel at a time in 16-bit arithmetic and without
// branches, so that the compiler draws it in vector steps. The target is read into a local row
// first (only when the steps need it) so that nothing aliases the result.
template <class Layout, bool kA, bool kF, bool kC, bool kTranslucent>
void DrawChipFullRow(std::uint16_t* target, const SpriteChip& chip, int r,
                     const ChipOptions& options, std::ptrdiff_t overlayIndex) {
  constexpr bool kReadsTarget = kA || kTranslucent;
  const std::uint16_t* pixels = chip.rows[r].pixels;
  const std::uint8_t* alphas = chip.alpha[r];
  const auto fadedFill = static_cast<std::uint16_t>(options.fadedFill);
  const auto fillKeep = static_cast<std::uint16_t>(options.fillKeep);
  const auto alpha = static_cast<std::uint16_t>(options.alpha);
  std::uint16_t under[16];
  if constexpr (kReadsTarget) std::memcpy(under, target, sizeof under);
  std::uint16_t out[16];
  for (int i = 0; i < 16; ++i) {
    std::uint16_t source = pixels[i];
    const std::uint16_t a = kTranslucent ? alphas[i] : 32;
    if constexpr (kF) {
      source = static_cast<std::uint16_t>(ScaleLane<Layout>(source, fillKeep) +
                                          ScaleLane<Layout>(fadedFill, a));
    }
    auto keep = static_cast<std::uint16_t>(32 - a);
    if constexpr (kA) {
      keep = static_cast<std::uint16_t>(32 - (a * (32 - alpha) >> 5));
      source = ScaleLane<Layout>(source, static_cast<std::uint16_t>(32 - alpha));
    }
    std::uint16_t result = source;
    if constexpr (kReadsTarget) {
      result = static_cast<std::uint16_t>(result + ScaleLane<Layout>(under[i], keep));
    }
    if constexpr (kC) {
      result = static_cast<std::uint16_t>(
          ScaleLane<Layout>(
              result, static_cast<std::uint16_t>(32 - options.overlayWeight[overlayIndex + i])) +
          options.overlayColour[overlayIndex + i]);
    }
    out[i] = result;
  }
  std::memcpy(target, out, sizeof out);
}

template <class Layout, bool kA, bool kF, bool kC, bool kM>
void DrawChipWith(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                  const std::uint16_t* cover, std::int32_t coverShift, ChipOptions options,
                  const SpriteChip* maskChip) {
  assert(coverShift >= 0 && coverShift <= 16);
  // Rows of a chip partly outside the target are addressed by offset, never by a pointer
  // outside it; only shown pixels are touched.
  const std::ptrdiff_t pitch = dst->pitch;
  std::ptrdiff_t rowOffset = static_cast<std::ptrdiff_t>(y) * pitch + x;
  for (int r = 0; r < 16; ++r, rowOffset += pitch) {
    const SpriteChipRow& row = chip->rows[r];
    std::uint32_t hidden = row.mask | CoverBits(cover + r * kCoverRowWords, coverShift);
    if constexpr (kM) hidden |= maskChip->rows[r].mask;
    const bool translucent = row.flag != 0;
    const std::ptrdiff_t overlayRow = r * kOverlayRow;
    if ((hidden & 0xFFFF) == 0) {
      std::uint16_t* target = dst->bits + rowOffset;
      if (translucent) {
        DrawChipFullRow<Layout, kA, kF, kC, true>(target, *chip, r, options, overlayRow);
      } else {
        DrawChipFullRow<Layout, kA, kF, kC, false>(target, *chip, r, options, overlayRow);
      }
      continue;
    }
    // Pixel 0 at bit 31: each turn skips a run of hidden pixels and draws the run of shown
    // ones after it.
    std::uint32_t shown = ~hidden << 16;
    int i = 0;
    while (shown != 0) {
      const int skip = std::countl_zero(shown);
      i += skip;
      shown <<= skip;
      const int run = std::countl_one(shown);
      shown <<= run;
      const int end = i + run;
      std::uint16_t* target = dst->bits + rowOffset + i;
      if constexpr (!kA && !kF && !kC) {
        if (!translucent) {
          std::memcpy(target, &row.pixels[i], sizeof(std::uint16_t) * run);
          i = end;
          continue;
        }
      }
      if (!IsPairAligned(target)) {
        DrawChipPixels<Layout, kA, kF, kC, 1>(target, *chip, r, i, translucent, options,
                                              overlayRow + i);
        ++i;
        ++target;
      }
      for (; i + 1 < end; i += 2, target += 2) {
        DrawChipPixels<Layout, kA, kF, kC, 2>(target, *chip, r, i, translucent, options,
                                              overlayRow + i);
      }
      if (i < end) {
        DrawChipPixels<Layout, kA, kF, kC, 1>(target, *chip, r, i, translucent, options,
                                              overlayRow + i);
        ++i;
      }
    }
  }
}

ChipOptions Translucency(std::uint32_t alpha) {
  ChipOptions options;
  options.alpha = alpha;
  return options;
}

template <class Layout>
ChipOptions Fill(ChipOptions options, std::uint32_t fill) {
  const std::int32_t level = static_cast<std::int32_t>(fill) >> 16;
  const std::uint32_t faded = ScalePixel<Layout>(static_cast<std::uint16_t>(fill), level);
  options.fillKeep = 32 - level;
  options.fadedFill = faded | faded << 16;
  return options;
}

ChipOptions Overlay(ChipOptions options, const std::uint16_t* colour, const std::uint8_t* weight) {
  options.overlayColour = colour;
  options.overlayWeight = weight;
  return options;
}

}  // namespace

template <class Layout>
void DrawChip(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
              const std::uint16_t* cover, std::int32_t coverShift) {
  DrawChipWith<Layout, false, false, false, false>(dst, x, y, chip, cover, coverShift, {}, nullptr);
}

template <class Layout>
void DrawChipA(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
               const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha) {
  DrawChipWith<Layout, true, false, false, false>(dst, x, y, chip, cover, coverShift,
                                                  Translucency(alpha), nullptr);
}

template <class Layout>
void DrawChipF(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
               const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t fill) {
  DrawChipWith<Layout, false, true, false, false>(dst, x, y, chip, cover, coverShift,
                                                  Fill<Layout>({}, fill), nullptr);
}

template <class Layout>
void DrawChipAF(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                std::uint32_t fill) {
  DrawChipWith<Layout, true, true, false, false>(dst, x, y, chip, cover, coverShift,
                                                 Fill<Layout>(Translucency(alpha), fill), nullptr);
}

template <class Layout>
void DrawChipC(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
               const std::uint16_t* cover, std::int32_t coverShift,
               const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight) {
  DrawChipWith<Layout, false, false, true, false>(
      dst, x, y, chip, cover, coverShift, Overlay({}, overlayColour, overlayWeight), nullptr);
}

template <class Layout>
void DrawChipAC(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight) {
  DrawChipWith<Layout, true, false, true, false>(
      dst, x, y, chip, cover, coverShift,
      Overlay(Translucency(alpha), overlayColour, overlayWeight), nullptr);
}

template <class Layout>
void DrawChipFC(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t fill,
                const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight) {
  DrawChipWith<Layout, false, true, true, false>(
      dst, x, y, chip, cover, coverShift,
      Overlay(Fill<Layout>({}, fill), overlayColour, overlayWeight), nullptr);
}

template <class Layout>
void DrawChipAFC(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                 const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                 std::uint32_t fill, const std::uint16_t* overlayColour,
                 const std::uint8_t* overlayWeight) {
  DrawChipWith<Layout, true, true, true, false>(
      dst, x, y, chip, cover, coverShift,
      Overlay(Fill<Layout>(Translucency(alpha), fill), overlayColour, overlayWeight), nullptr);
}

template <class Layout>
void DrawChipM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
               const std::uint16_t* cover, std::int32_t coverShift, const SpriteChip* maskChip) {
  DrawChipWith<Layout, false, false, false, true>(dst, x, y, chip, cover, coverShift, {}, maskChip);
}

template <class Layout>
void DrawChipAM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                const SpriteChip* maskChip) {
  DrawChipWith<Layout, true, false, false, true>(dst, x, y, chip, cover, coverShift,
                                                 Translucency(alpha), maskChip);
}

template <class Layout>
void DrawChipFM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t fill,
                const SpriteChip* maskChip) {
  DrawChipWith<Layout, false, true, false, true>(dst, x, y, chip, cover, coverShift,
                                                 Fill<Layout>({}, fill), maskChip);
}

template <class Layout>
void DrawChipAFM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                 const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                 std::uint32_t fill, const SpriteChip* maskChip) {
  DrawChipWith<Layout, true, true, false, true>(dst, x, y, chip, cover, coverShift,
                                                Fill<Layout>(Translucency(alpha), fill), maskChip);
}

template <class Layout>
void DrawChipCM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                const std::uint16_t* cover, std::int32_t coverShift,
                const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight,
                const SpriteChip* maskChip) {
  DrawChipWith<Layout, false, false, true, true>(
      dst, x, y, chip, cover, coverShift, Overlay({}, overlayColour, overlayWeight), maskChip);
}

template <class Layout>
void DrawChipACM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                 const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                 const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight,
                 const SpriteChip* maskChip) {
  DrawChipWith<Layout, true, false, true, true>(
      dst, x, y, chip, cover, coverShift,
      Overlay(Translucency(alpha), overlayColour, overlayWeight), maskChip);
}

template <class Layout>
void DrawChipFCM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                 const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t fill,
                 const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight,
                 const SpriteChip* maskChip) {
  DrawChipWith<Layout, false, true, true, true>(
      dst, x, y, chip, cover, coverShift,
      Overlay(Fill<Layout>({}, fill), overlayColour, overlayWeight), maskChip);
}

template <class Layout>
void DrawChipAFCM(LockInfo* dst, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                  const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                  std::uint32_t fill, const std::uint16_t* overlayColour,
                  const std::uint8_t* overlayWeight, const SpriteChip* maskChip) {
  DrawChipWith<Layout, true, true, true, true>(
      dst, x, y, chip, cover, coverShift,
      Overlay(Fill<Layout>(Translucency(alpha), fill), overlayColour, overlayWeight), maskChip);
}

QRV_SCREEN_INSTANTIATE(DrawChip)
QRV_SCREEN_INSTANTIATE(DrawChipA)
QRV_SCREEN_INSTANTIATE(DrawChipF)
QRV_SCREEN_INSTANTIATE(DrawChipAF)
QRV_SCREEN_INSTANTIATE(DrawChipC)
QRV_SCREEN_INSTANTIATE(DrawChipAC)
QRV_SCREEN_INSTANTIATE(DrawChipFC)
QRV_SCREEN_INSTANTIATE(DrawChipAFC)
QRV_SCREEN_INSTANTIATE(DrawChipM)
QRV_SCREEN_INSTANTIATE(DrawChipAM)
QRV_SCREEN_INSTANTIATE(DrawChipFM)
QRV_SCREEN_INSTANTIATE(DrawChipAFM)
QRV_SCREEN_INSTANTIATE(DrawChipCM)
QRV_SCREEN_INSTANTIATE(DrawChipACM)
QRV_SCREEN_INSTANTIATE(DrawChipFCM)
QRV_SCREEN_INSTANTIATE(DrawChipAFCM)

}  // namespace screen
