// Filters over images already drawn: an in-place blur of a rectangle and a horizontal box
// filter of one row.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "drivers/screen/build_config.h"
#include "drivers/screen/image_rows.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/blend_path.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace screen {
namespace {

// A quarter of every channel, truncated and rounded half up.
template <class Layout>
std::uint16_t QuarterDown(std::uint16_t p) {
  return static_cast<std::uint16_t>(p >> 2 & Layout::kBlurQuarterMask);
}

template <class Layout>
std::uint16_t QuarterUp(std::uint16_t p) {
  return static_cast<std::uint16_t>(QuarterDown<Layout>(p) + (p >> 1 & Layout::kBlurRoundMask));
}

#if defined(__SSE2__)
// The blur's row in SSE2, eight pixels a step; returns how many it drew. Masking each input to
// its quarter left in place (every channel's bits 2..4), the four quarters' sum is exact and fits
// each channel, so averaging twice gives it, shifted into place; the rounding bits (every
// channel's bit 1) of the three inputs that round up are added and halved the same way.
template <class Layout>
std::int32_t BlurRowSse2(std::uint16_t* row, const std::uint16_t* here, const std::uint16_t* above,
                         const std::uint16_t* below, std::int32_t count) {
  const __m128i quarter = _mm_set1_epi16(static_cast<short>(Layout::kBlurQuarterMask << 2));
  const __m128i round = _mm_set1_epi16(static_cast<short>(Layout::kBlurRoundMask << 1));
  const auto load = [](const std::uint16_t* pixels) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  };
  std::int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i down = load(below + i);
    const __m128i up = load(above + i);
    const __m128i left = load(here + i - 1);
    const __m128i right = load(here + i + 1);
    const __m128i quarters =
        _mm_avg_epu16(_mm_avg_epu16(_mm_and_si128(down, quarter), _mm_and_si128(up, quarter)),
                      _mm_avg_epu16(_mm_and_si128(left, quarter), _mm_and_si128(right, quarter)));
    const __m128i rounds =
        _mm_avg_epu16(_mm_add_epi16(_mm_and_si128(up, round), _mm_and_si128(left, round)),
                      _mm_and_si128(right, round));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi16(quarters, rounds));
  }
  return i;
}
#endif

}  // namespace

template <class Layout>
void Blur(LockInfo* image, const RECT* rect) {
  if (IsEmpty(rect)) return;
  const std::int32_t height = RectHeight(rect);
  // Whole pairs from rect.left, at least one; a last odd column stays.
  const std::int32_t count = std::max(1, RectWidth(rect) / 2) * 2;
  assert(rect->left >= 0 && rect->left + count <= static_cast<std::int32_t>(image->width));
  // At an image edge a pixel stands in for its missing neighbour.
  const bool topEdge = rect->top <= 0;
  const bool bottomEdge = rect->bottom >= static_cast<std::int32_t>(image->height);
  const bool leftEdge = rect->left <= 0;
  const bool rightEdge = rect->right >= static_cast<std::int32_t>(image->width);
  const std::ptrdiff_t pitch = image->pitch;
  // This row as it was, between its left and right neighbours: the blur reads only these, the
  // row above (already blurred) and the row below (not yet).
  std::vector<std::uint16_t> line(static_cast<std::size_t>(count) + 2);
  const bool sse2 = UseSse2TransitionRows();
  for (std::int32_t j = 0; j < height; ++j) {
    std::uint16_t* row = PixelAt(image, rect->left, rect->top + j);
    line[0] = leftEdge ? row[0] : row[-1];
    std::memcpy(line.data() + 1, row, sizeof(std::uint16_t) * count);
    line[count + 1] = rightEdge ? row[count - 1] : row[count];
    const std::uint16_t* here = line.data() + 1;
    const std::uint16_t* above = topEdge ? here : row - pitch;
    const std::uint16_t* below = bottomEdge && j == height - 1 ? here : row + pitch;
    const auto blur = [&](std::int32_t i) {
      return static_cast<std::uint16_t>(
          QuarterDown<Layout>(below[i]) + QuarterUp<Layout>(above[i]) +
          QuarterUp<Layout>(here[i - 1]) + QuarterUp<Layout>(here[i + 1]));
    };
    std::int32_t i = 0;
#if defined(__SSE2__)
    if (sse2) i = BlurRowSse2<Layout>(row, here, above, below, count);
#endif
    for (; i + 16 <= count; i += 16) {
      std::uint16_t out[16];
      for (int k = 0; k < 16; ++k) out[k] = blur(i + k);
      std::memcpy(row + i, out, sizeof out);
    }
    for (; i < count; ++i) row[i] = blur(i);
  }
}

template <class Layout>
void HorizontalFocus(std::uint16_t* dstRow, std::int32_t count, const std::uint16_t* srcRow,
                     std::int32_t window) {
  const std::int32_t half = (window & ~1) == 0 ? 2 : window & ~1;
  const std::int32_t n = count & ~1;
  const std::int32_t weight = 128 / half;
  assert(n >= 2 * half);
  assert(std::less<>{}(dstRow + n - 1, srcRow) || std::less<>{}(srcRow + n - 1, dstRow));
  // Channel sums of the box source[o - half + 1 .. o + half], clipped to the row.
  Channels sum{0, 0, 0};
  const auto add = [&](std::int32_t i, std::int32_t sign) {
    const Channels c = SplitChannels<Layout>(srcRow[i]);
    sum.red += sign * c.red;
    sum.green += sign * c.green;
    sum.blue += sign * c.blue;
  };
  for (std::int32_t i = 0; i < std::min(half, n); ++i) add(i, 1);
  for (std::int32_t o = 0; o < n; ++o) {
    if (o + half < n) add(o + half, 1);
    if (o - half >= 0) add(o - half, -1);
    dstRow[o] = JoinChannels<Layout>(sum.red * weight >> 8, sum.green * weight >> 8,
                                     sum.blue * weight >> 8);
  }
}

QRV_SCREEN_INSTANTIATE(Blur)
QRV_SCREEN_INSTANTIATE(HorizontalFocus)

}  // namespace screen
