// The sprite-chip family: DrawChip and its fifteen variants, all one template whose options
// A (overall translucency), F (fade toward a fill colour), C (overlay image) and M (mask chip)
// are compile-time flags.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "drivers/screen/build_config.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/blend_path.h"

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

#if defined(__SSE2__)
// The portable constant-alpha row (kA alone) in SSE2, eight pixels a step. A channel moved to
// the top five bits of a lane (zero below) and multiplied high by a level gives the scaled
// channel, c * level / 32 truncated, in the low bits: one multiply and no mask after it.
// Exact for levels 0..32.
template <int kShift>
__m128i ChannelAtTop(__m128i pixels) {
  const __m128i top = _mm_set1_epi16(static_cast<short>(0xF800));
  if constexpr (kShift == 11) {
    return _mm_and_si128(pixels, top);
  } else if constexpr (kShift == 0) {
    return _mm_slli_epi16(pixels, 11);
  } else {
    return _mm_and_si128(_mm_slli_epi16(pixels, 11 - kShift), top);
  }
}

struct ScaledChannels {
  __m128i red;
  __m128i green;
  __m128i blue;
};

template <class Layout>
ScaledChannels ScaleChannels(__m128i pixels, __m128i level) {
  return {_mm_mulhi_epu16(ChannelAtTop<kRedShift<Layout>>(pixels), level),
          _mm_mulhi_epu16(ChannelAtTop<kGreenShift<Layout>>(pixels), level),
          _mm_mulhi_epu16(ChannelAtTop<0>(pixels), level)};
}

// An opaque or translucent row of 16 shown pixels under overall translucency `alpha` (0..32);
// a translucent row's alphas must be 0..32 as well. Reads and writes the target in place. The
// two scaled pixels are added channel by channel and packed by adding too, which is what
// adding the packed pixels gives, carries included.
template <class Layout, bool kTranslucent>
inline void DrawChipAlphaRowSse2(std::uint16_t* target, const SpriteChip& chip, int r,
                                 __m128i sourceLevel, __m128i opaqueKeep) {
  for (int half = 0; half < 16; half += 8) {
    const __m128i source =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&chip.rows[r].pixels[half]));
    __m128i* const place = reinterpret_cast<__m128i*>(target + half);
    __m128i keep = opaqueKeep;
    if constexpr (kTranslucent) {
      const __m128i a =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&chip.alpha[r][half])),
                            _mm_setzero_si128());
      keep = _mm_sub_epi16(_mm_set1_epi16(32), _mm_srli_epi16(_mm_mullo_epi16(a, sourceLevel), 5));
    }
    const ScaledChannels s = ScaleChannels<Layout>(source, sourceLevel);
    const ScaledChannels d = ScaleChannels<Layout>(_mm_loadu_si128(place), keep);
    const __m128i red = _mm_slli_epi16(_mm_add_epi16(s.red, d.red), kRedShift<Layout>);
    const __m128i green = _mm_slli_epi16(_mm_add_epi16(s.green, d.green), kGreenShift<Layout>);
    const __m128i blue = _mm_add_epi16(s.blue, d.blue);
    _mm_storeu_si128(place, _mm_add_epi16(_mm_add_epi16(red, green), blue));
  }
}

// The opaque row at translucency 16, where both levels are 16: scaling a channel by 16 / 32
// halves it, and halving every channel of a pixel is a shift and a mask.
template <class Layout>
inline void DrawChipHalfRowSse2(std::uint16_t* target, const SpriteChip& chip, int r) {
  const __m128i halves = _mm_set1_epi16(static_cast<short>(Layout::kShadeMask));
  for (int half = 0; half < 16; half += 8) {
    const __m128i source =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&chip.rows[r].pixels[half]));
    __m128i* const place = reinterpret_cast<__m128i*>(target + half);
    const __m128i s = _mm_and_si128(_mm_srli_epi16(source, 1), halves);
    const __m128i d = _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(place), 1), halves);
    _mm_storeu_si128(place, _mm_add_epi16(s, d));
  }
}

// The levels of one call: the source's, and the target's for opaque pixels; `half` when both
// are 16.
struct AlphaLevels {
  __m128i source;
  __m128i keep;
  bool half;
};

AlphaLevels AlphaLevelsFor(std::uint32_t alpha) {
  return {_mm_set1_epi16(static_cast<short>(32 - alpha)), _mm_set1_epi16(static_cast<short>(alpha)),
          alpha == 16};
}

// Alphas of a translucent row above 32 (from damaged data) leave the SSE2 loop's range.
bool RowAlphasInRange(const SpriteChip& chip, int r) {
  const __m128i alphas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chip.alpha[r]));
  const __m128i over = _mm_cmpeq_epi8(_mm_min_epu8(alphas, _mm_set1_epi8(32)), alphas);
  return _mm_movemask_epi8(over) == 0xFFFF;
}
#endif

#if !defined(__SSE2__)
struct AlphaLevels {};
#endif

// The full row, by the SSE2 loop where it applies and is allowed, else the portable one.
template <class Layout, bool kA, bool kF, bool kC, bool kTranslucent>
inline void DrawFullRow(std::uint16_t* target, const SpriteChip& chip, int r,
                        const ChipOptions& options, std::ptrdiff_t overlayIndex,
                        [[maybe_unused]] const AlphaLevels* sse2) {
  if constexpr (!kA && !kF && !kC && !kTranslucent) {
    // An opaque row is its pixels: copied in two steps, which a checked build checks inline,
    // rather than through the library's copy.
#if defined(__SSE2__)
    const auto* from = reinterpret_cast<const __m128i*>(chip.rows[r].pixels);
    auto* to = reinterpret_cast<__m128i*>(target);
    _mm_storeu_si128(to, _mm_loadu_si128(from));
    _mm_storeu_si128(to + 1, _mm_loadu_si128(from + 1));
#else
    std::memcpy(target, chip.rows[r].pixels, sizeof chip.rows[r].pixels);
#endif
    return;
  }
#if defined(__SSE2__)
  if constexpr (kA && !kF && !kC) {
    if (!kTranslucent && sse2 != nullptr && sse2->half) {
      DrawChipHalfRowSse2<Layout>(target, chip, r);
      return;
    }
    if (sse2 != nullptr && (!kTranslucent || RowAlphasInRange(chip, r))) {
      DrawChipAlphaRowSse2<Layout, kTranslucent>(target, chip, r, sse2->source, sse2->keep);
      return;
    }
  }
#endif
  DrawChipFullRow<Layout, kA, kF, kC, kTranslucent>(target, chip, r, options, overlayIndex);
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
  // Where the SSE2 loop applies, its levels; null leaves every row to the portable loop.
  const AlphaLevels* sse2 = nullptr;
#if defined(__SSE2__)
  AlphaLevels levels;
  if (kA && !kF && !kC && options.alpha <= 32 && UseSse2ChipBlend()) {
    levels = AlphaLevelsFor(options.alpha);
    sse2 = &levels;
  }
#endif
  for (int r = 0; r < 16; ++r, rowOffset += pitch) {
    const SpriteChipRow& row = chip->rows[r];
    std::uint32_t hidden = row.mask | CoverBits(cover + r * kCoverRowWords, coverShift);
    if constexpr (kM) hidden |= maskChip->rows[r].mask;
    const bool translucent = row.flag != 0;
    const std::ptrdiff_t overlayRow = r * kOverlayRow;
    if ((hidden & 0xFFFF) == 0) {
      std::uint16_t* target = dst->bits + rowOffset;
      if (translucent) {
        DrawFullRow<Layout, kA, kF, kC, true>(target, *chip, r, options, overlayRow, sse2);
      } else {
        DrawFullRow<Layout, kA, kF, kC, false>(target, *chip, r, options, overlayRow, sse2);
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
