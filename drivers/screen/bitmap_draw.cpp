// Pictures into a target: plain or through an alpha plane, darkened, or brightened and
// darkened by a colour.

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "drivers/screen/build_config.h"
#include "drivers/screen/image_rows.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"

namespace screen {
namespace {

// One pixel through its alpha: 32 copies, 0 leaves the target.
template <class Layout>
void BlendOne(std::uint16_t* target, std::uint16_t source, std::uint32_t alpha) {
  if (alpha == 32) {
    *target = source;
  } else if (alpha != 0) {
    *target = static_cast<std::uint16_t>(ScalePixel<Layout>(*target, 32 - alpha) + source);
  }
}

// Eight whole pairs in 16-bit arithmetic the compiler draws in vector steps: a pixel stays only
// when both alphas of its pair are 0; otherwise ScalePixel(D, 32 - a) + S (for a = 32: S).
template <class Layout>
void BlendPairs16(std::uint16_t* target, const std::uint16_t* source, const std::uint8_t* alpha) {
  std::uint16_t under[16];
  std::uint16_t pairAlpha[16];
  std::uint16_t out[16];
  std::memcpy(under, target, sizeof under);
  for (int k = 0; k < 16; k += 2) {
    const auto both = static_cast<std::uint16_t>(alpha[k] | alpha[k + 1]);
    pairAlpha[k] = both;
    pairAlpha[k + 1] = both;
  }
  for (int k = 0; k < 16; ++k) {
    const auto blended = static_cast<std::uint16_t>(
        ScaleLane<Layout>(under[k], static_cast<std::uint16_t>(32 - alpha[k])) + source[k]);
    out[k] = pairAlpha[k] != 0 ? blended : under[k];
  }
  std::memcpy(target, out, sizeof out);
}

// A row through the alpha plane in the target's 4-byte pairs. A pair that is blended blends
// both its pixels, so one of alpha 0 there becomes ScalePixel(D, 32) + S.
template <class Layout>
void BlendRow(std::uint16_t* target, const std::uint16_t* source, const std::uint8_t* alpha,
              std::int32_t width) {
  std::int32_t i = 0;
  if (!IsPairAligned(target)) {
    BlendOne<Layout>(target, source[0], alpha[0]);
    i = 1;
  }
  for (; i + 16 <= width; i += 16) BlendPairs16<Layout>(target + i, source + i, alpha + i);
  for (; i + 1 < width; i += 2) {
    const std::uint32_t low = alpha[i];
    const std::uint32_t high = alpha[i + 1];
    if ((low & high) == 32) {
      StorePair(target + i, LoadPair(source + i));
    } else if ((low | high) != 0) {
      StorePair(target + i, ScalePixelPair<Layout>(LoadPair(target + i), 32 - low, 32 - high) +
                                LoadPair(source + i));
    }
  }
  if (i < width) BlendOne<Layout>(target + i, source[i], alpha[i]);
}

// Writes perPixel(source pixel) for every pixel of srcRect at (x, y).
template <class PerPixel>
void MapRect(LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
             const RECT* srcRect, PerPixel perPixel) {
  if (IsEmpty(srcRect)) return;
  const std::int32_t width = RectWidth(srcRect);
  for (std::int32_t j = 0; j < RectHeight(srcRect); ++j) {
    std::uint16_t* target = PixelAt(dst, x, y + j);
    const std::uint16_t* source = PixelAt(src, srcRect->left, srcRect->top + j);
    for (std::int32_t i = 0; i < width; ++i) target[i] = perPixel(source[i]);
  }
}

// MapRect for a perPixel in 16-bit arithmetic: sixteen pixels at a time through local rows in
// and out, which compilers draw in vector steps (and which cost a checked build one bounds
// check a block rather than one a pixel).
template <class PerPixel>
void MapRect16(LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
               const RECT* srcRect, PerPixel perPixel) {
  if (IsEmpty(srcRect)) return;
  const std::int32_t width = RectWidth(srcRect);
  for (std::int32_t j = 0; j < RectHeight(srcRect); ++j) {
    std::uint16_t* target = PixelAt(dst, x, y + j);
    const std::uint16_t* source = PixelAt(src, srcRect->left, srcRect->top + j);
    std::int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
      std::uint16_t in[16];
      std::uint16_t out[16];
      std::memcpy(in, source + i, sizeof in);
      for (int k = 0; k < 16; ++k) out[k] = perPixel(in[k]);
      std::memcpy(target + i, out, sizeof out);
    }
    for (; i < width; ++i) target[i] = perPixel(source[i]);
  }
}

}  // namespace

template <class Layout>
void DrawBitmap(LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
                const std::uint8_t* alpha, const RECT* srcRect) {
  if (IsEmpty(srcRect)) return;
  const std::int32_t width = RectWidth(srcRect);
  for (std::int32_t j = 0; j < RectHeight(srcRect); ++j) {
    const std::int32_t sy = srcRect->top + j;
    std::uint16_t* target = PixelAt(dst, x, y + j);
    const std::uint16_t* source = PixelAt(src, srcRect->left, sy);
    if (alpha == nullptr) {
      CopyPixels(target, source, width);
    } else {
      // The alpha plane has the source's pitch.
      BlendRow<Layout>(target, source, alpha + (source - src->bits), width);
    }
  }
}

template <class Layout>
void DarkenBitmap(LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
                  const RECT* srcRect, std::int32_t shift) {
  const std::uint32_t s = static_cast<std::uint32_t>(shift) & 31;
  const std::uint32_t m = 31 >> s;
  const std::uint32_t mask = m << kRedShift<Layout> | m << kGreenShift<Layout> | m;
  const auto darken = [&](std::uint16_t p) { return static_cast<std::uint16_t>(p >> s & mask); };
#if defined(__SSE2__)
  if (IsEmpty(srcRect)) return;
  const std::int32_t width = RectWidth(srcRect);
  const __m128i by = _mm_cvtsi32_si128(static_cast<int>(s));
  const __m128i keep = _mm_set1_epi16(static_cast<short>(mask));
  for (std::int32_t j = 0; j < RectHeight(srcRect); ++j) {
    std::uint16_t* target = PixelAt(dst, x, y + j);
    const std::uint16_t* source = PixelAt(src, srcRect->left, srcRect->top + j);
    std::int32_t i = 0;
    // Eight pixels a step read before any of them is written: the same pixels as one at a time
    // unless the target starts less than a step after the source in the same row, where a
    // pixel written is read again as a later one's source.
    const auto ahead =
        reinterpret_cast<std::uintptr_t>(target) - reinterpret_cast<std::uintptr_t>(source);
    if (ahead == 0 || ahead >= 8 * sizeof(std::uint16_t)) {
      for (; i + 8 <= width; i += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_and_si128(_mm_srl_epi16(p, by), keep));
      }
    }
    for (; i < width; ++i) target[i] = darken(source[i]);
  }
#else
  MapRect(dst, x, y, src, srcRect, darken);
#endif
}

template <class Layout>
void AddCompose(LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
                const RECT* srcRect, std::uint32_t colour) {
  // Only the low 16 bits carry the colour. Each channel saturates in place:
  // min(m, c + a) = m - (max(m - c, a) - a), with no carry into the next channel.
  const auto add = static_cast<std::uint16_t>(colour);
  MapRect16(dst, x, y, src, srcRect, [add](std::uint16_t p) {
    const auto channel = [p, add](std::uint16_t mask) {
      const auto room = static_cast<std::uint16_t>(mask - (p & mask));
      const auto a = static_cast<std::uint16_t>(add & mask);
      // By value, not std::max's references: a checked build keeps a referenced local on the
      // stack, poisoned and unpoisoned for every pixel.
      return static_cast<std::uint16_t>(mask - ((room > a ? room : a) - a));
    };
    return static_cast<std::uint16_t>(channel(Layout::kRedMask) | channel(Layout::kGreenMask) |
                                      channel(Layout::kBlueMask));
  });
}

template <class Layout>
void SubCompose(LockInfo* dst, std::int32_t x, std::int32_t y, const LockInfo* src,
                const RECT* srcRect, std::uint16_t colour) {
  // Each channel floors at 0 in place: max(c, s) - s.
  MapRect16(dst, x, y, src, srcRect, [colour](std::uint16_t p) {
    const auto channel = [p, colour](std::uint16_t mask) {
      const auto c = static_cast<std::uint16_t>(p & mask);
      const auto s = static_cast<std::uint16_t>(colour & mask);
      return static_cast<std::uint16_t>((c > s ? c : s) - s);
    };
    return static_cast<std::uint16_t>(channel(Layout::kRedMask) | channel(Layout::kGreenMask) |
                                      channel(Layout::kBlueMask));
  });
}

QRV_SCREEN_INSTANTIATE(DrawBitmap)
QRV_SCREEN_INSTANTIATE(DarkenBitmap)
QRV_SCREEN_INSTANTIATE(AddCompose)
QRV_SCREEN_INSTANTIATE(SubCompose)

}  // namespace screen
