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
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QRV_SCREEN_AVX2_BLUR 1
#include <immintrin.h>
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

// Where a row's SIMD part stops: it blurs whole groups from the row's start, reading the row's
// own pixels before it overwrites them (the left neighbours of the next group are loaded before
// a group is stored).
struct BlurRowEnd {
  std::int32_t drawn = 0;
  std::uint16_t left = 0;  // the value pixel `drawn - 1` had before
};

#if defined(__SSE2__)
// Eight blurred pixels from their neighbours. Masking each input to its quarter left in place
// (every channel's bits 2..4), the four quarters' sum is exact and fits each channel, so
// averaging twice gives it, shifted into place; the rounding bits (every channel's bit 1) of the
// three inputs that round up are added and halved the same way.
template <class Layout>
[[gnu::always_inline]] inline __m128i BlurGroupSse2(__m128i lefts, __m128i rights, __m128i up,
                                                    __m128i down) {
  const __m128i quarter = _mm_set1_epi16(static_cast<short>(Layout::kBlurQuarterMask << 2));
  const __m128i round = _mm_set1_epi16(static_cast<short>(Layout::kBlurRoundMask << 1));
  const __m128i quarters =
      _mm_avg_epu16(_mm_avg_epu16(_mm_and_si128(down, quarter), _mm_and_si128(up, quarter)),
                    _mm_avg_epu16(_mm_and_si128(lefts, quarter), _mm_and_si128(rights, quarter)));
  const __m128i rounds =
      _mm_avg_epu16(_mm_add_epi16(_mm_and_si128(up, round), _mm_and_si128(lefts, round)),
                    _mm_and_si128(rights, round));
  return _mm_add_epi16(quarters, rounds);
}

[[gnu::always_inline]] inline __m128i BlurLoad(const std::uint16_t* pixels) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

// The blur's row in SSE2, eight pixels a step. `above` or `below` may be the row itself; `left`
// and `right` are the neighbours of the row's first and last pixels.
template <class Layout>
BlurRowEnd BlurRowSse2(std::uint16_t* row, const std::uint16_t* above, const std::uint16_t* below,
                       std::uint16_t left, std::uint16_t right, std::int32_t count) {
  constexpr int kStep = 8;
  if (count < kStep) return {0, left};
  std::uint16_t edge[kStep];
  edge[0] = left;
  std::memcpy(edge + 1, row, sizeof(std::uint16_t) * (kStep - 1));
  __m128i lefts = BlurLoad(edge);
  std::int32_t i = 0;
  std::uint16_t last = left;
  // Groups whose right neighbours lie in the row, then the last group if it ends the row.
  for (; i + kStep < count; i += kStep) {
    const __m128i blurred = BlurGroupSse2<Layout>(lefts, BlurLoad(row + i + 1), BlurLoad(above + i),
                                                  BlurLoad(below + i));
    if (i + 2 * kStep <= count) lefts = BlurLoad(row + i + kStep - 1);
    last = row[i + kStep - 1];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), blurred);
  }
  if (i + kStep == count) {
    std::memcpy(edge, row + i + 1, sizeof(std::uint16_t) * (kStep - 1));
    edge[kStep - 1] = right;
    last = row[count - 1];
    const __m128i blurred =
        BlurGroupSse2<Layout>(lefts, BlurLoad(edge), BlurLoad(above + i), BlurLoad(below + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), blurred);
    i = count;
  }
  return {i, last};
}
#endif

#if defined(QRV_SCREEN_AVX2_BLUR)
template <class Layout>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BlurGroupAvx2(__m256i lefts,
                                                                         __m256i rights, __m256i up,
                                                                         __m256i down) {
  const __m256i quarter = _mm256_set1_epi16(static_cast<short>(Layout::kBlurQuarterMask << 2));
  const __m256i round = _mm256_set1_epi16(static_cast<short>(Layout::kBlurRoundMask << 1));
  const __m256i quarters = _mm256_avg_epu16(
      _mm256_avg_epu16(_mm256_and_si256(down, quarter), _mm256_and_si256(up, quarter)),
      _mm256_avg_epu16(_mm256_and_si256(lefts, quarter), _mm256_and_si256(rights, quarter)));
  const __m256i rounds = _mm256_avg_epu16(
      _mm256_add_epi16(_mm256_and_si256(up, round), _mm256_and_si256(lefts, round)),
      _mm256_and_si256(rights, round));
  return _mm256_add_epi16(quarters, rounds);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BlurLoad16(const std::uint16_t* pixels) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
}

// BlurRowSse2 sixteen pixels a step, where the processor has AVX2.
template <class Layout>
[[gnu::target("avx2")]] BlurRowEnd BlurRowAvx2(std::uint16_t* row, const std::uint16_t* above,
                                               const std::uint16_t* below, std::uint16_t left,
                                               std::uint16_t right, std::int32_t count) {
  constexpr int kStep = 16;
  if (count < kStep) return {0, left};
  std::uint16_t edge[kStep];
  edge[0] = left;
  std::memcpy(edge + 1, row, sizeof(std::uint16_t) * (kStep - 1));
  __m256i lefts = BlurLoad16(edge);
  std::int32_t i = 0;
  std::uint16_t last = left;
  for (; i + kStep < count; i += kStep) {
    const __m256i blurred = BlurGroupAvx2<Layout>(lefts, BlurLoad16(row + i + 1),
                                                  BlurLoad16(above + i), BlurLoad16(below + i));
    if (i + 2 * kStep <= count) lefts = BlurLoad16(row + i + kStep - 1);
    last = row[i + kStep - 1];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), blurred);
  }
  if (i + kStep == count) {
    std::memcpy(edge, row + i + 1, sizeof(std::uint16_t) * (kStep - 1));
    edge[kStep - 1] = right;
    last = row[count - 1];
    const __m256i blurred = BlurGroupAvx2<Layout>(lefts, BlurLoad16(edge), BlurLoad16(above + i),
                                                  BlurLoad16(below + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), blurred);
    i = count;
  }
  return {i, last};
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
  const RowLoops loops = TransitionRowLoops();
  // The part of a row the SIMD rows leave as it was, between its left and right neighbours: the
  // blur reads only these, the row above (already blurred) and the row below (not yet).
  std::vector<std::uint16_t> line(static_cast<std::size_t>(count) + 2);
  for (std::int32_t j = 0; j < height; ++j) {
    std::uint16_t* row = PixelAt(image, rect->left, rect->top + j);
    // At the edges the row itself, whose pixels the SIMD rows read before they change them.
    const bool ownBelow = bottomEdge && j == height - 1;
    const std::uint16_t* rowAbove = topEdge ? row : row - pitch;
    const std::uint16_t* rowBelow = ownBelow ? row : row + pitch;
    const std::uint16_t right = rightEdge ? row[count - 1] : row[count];
    BlurRowEnd end{0, leftEdge ? row[0] : row[-1]};
#if defined(QRV_SCREEN_AVX2_BLUR)
    if (loops == RowLoops::kAvx2) {
      end = BlurRowAvx2<Layout>(row, rowAbove, rowBelow, end.left, right, count);
    }
#endif
#if defined(__SSE2__)
    if (loops != RowLoops::kPortable) {
      const BlurRowEnd more =
          BlurRowSse2<Layout>(row + end.drawn, rowAbove + end.drawn, rowBelow + end.drawn, end.left,
                              right, count - end.drawn);
      end = {end.drawn + more.drawn, more.left};
    }
#endif
    const std::int32_t rest = count - end.drawn;
    row += end.drawn;
    line[0] = end.left;
    std::memcpy(line.data() + 1, row, sizeof(std::uint16_t) * rest);
    line[rest + 1] = right;
    const std::uint16_t* here = line.data() + 1;
    const std::uint16_t* above = topEdge ? here : rowAbove + end.drawn;
    const std::uint16_t* below = ownBelow ? here : rowBelow + end.drawn;
    const auto blur = [&](std::int32_t i) {
      return static_cast<std::uint16_t>(
          QuarterDown<Layout>(below[i]) + QuarterUp<Layout>(above[i]) +
          QuarterUp<Layout>(here[i - 1]) + QuarterUp<Layout>(here[i + 1]));
    };
    std::int32_t i = 0;
    for (; i + 16 <= rest; i += 16) {
      std::uint16_t out[16];
      for (int k = 0; k < 16; ++k) out[k] = blur(i + k);
      std::memcpy(row + i, out, sizeof out);
    }
    for (; i < rest; ++i) row[i] = blur(i);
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
