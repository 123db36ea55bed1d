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

// Where a row's SIMD part stops: its blurred groups go from the row's start while the pixel
// right of the group lies inside the row. The rows read the row's own pixels before they
// overwrite them: the left neighbours of the next group are loaded before a group is stored.
struct BlurRowEnd {
  std::int32_t drawn = 0;
  std::uint16_t left = 0;  // the value pixel `drawn - 1` had before
};

#if defined(__SSE2__)
// The blur's row in SSE2, eight pixels a step. `above` or `below` null stands for the row
// itself; `left` is the left neighbour of the row's first pixel. Masking each input to its
// quarter left in place (every channel's bits 2..4), the four quarters' sum is exact and fits
// each channel, so averaging twice gives it, shifted into place; the rounding bits (every
// channel's bit 1) of the three inputs that round up are added and halved the same way.
template <class Layout>
BlurRowEnd BlurRowSse2(std::uint16_t* row, const std::uint16_t* above, const std::uint16_t* below,
                       std::uint16_t left, std::int32_t count) {
  constexpr int kStep = 8;
  BlurRowEnd end{0, left};
  if (count <= kStep) return end;
  const auto load = [](const std::uint16_t* pixels) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  };
  const __m128i quarter = _mm_set1_epi16(static_cast<short>(Layout::kBlurQuarterMask << 2));
  const __m128i round = _mm_set1_epi16(static_cast<short>(Layout::kBlurRoundMask << 1));
  std::uint16_t first[kStep];
  first[0] = left;
  std::memcpy(first + 1, row, sizeof(std::uint16_t) * (kStep - 1));
  __m128i lefts = load(first);
  std::int32_t i = 0;
  for (; i + kStep < count; i += kStep) {
    const __m128i here = load(row + i);
    const __m128i rights = load(row + i + 1);
    const __m128i up = above != nullptr ? load(above + i) : here;
    const __m128i down = below != nullptr ? load(below + i) : here;
    const __m128i quarters =
        _mm_avg_epu16(_mm_avg_epu16(_mm_and_si128(down, quarter), _mm_and_si128(up, quarter)),
                      _mm_avg_epu16(_mm_and_si128(lefts, quarter), _mm_and_si128(rights, quarter)));
    const __m128i rounds =
        _mm_avg_epu16(_mm_add_epi16(_mm_and_si128(up, round), _mm_and_si128(lefts, round)),
                      _mm_and_si128(rights, round));
    end.left = static_cast<std::uint16_t>(_mm_extract_epi16(here, kStep - 1));
    if (i + 2 * kStep < count) lefts = load(row + i + kStep - 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi16(quarters, rounds));
  }
  end.drawn = i;
  return end;
}
#endif

#if defined(QRV_SCREEN_AVX2_BLUR)
// BlurRowSse2 sixteen pixels a step, where the processor has AVX2.
template <class Layout>
[[gnu::target("avx2")]] BlurRowEnd BlurRowAvx2(std::uint16_t* row, const std::uint16_t* above,
                                               const std::uint16_t* below, std::uint16_t left,
                                               std::int32_t count) {
  constexpr int kStep = 16;
  BlurRowEnd end{0, left};
  if (count <= kStep) return end;
  const __m256i quarter = _mm256_set1_epi16(static_cast<short>(Layout::kBlurQuarterMask << 2));
  const __m256i round = _mm256_set1_epi16(static_cast<short>(Layout::kBlurRoundMask << 1));
  std::uint16_t first[kStep];
  first[0] = left;
  std::memcpy(first + 1, row, sizeof(std::uint16_t) * (kStep - 1));
  __m256i lefts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  std::int32_t i = 0;
  for (; i + kStep < count; i += kStep) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i rights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 1));
    const __m256i up =
        above != nullptr ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i)) : here;
    const __m256i down =
        below != nullptr ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i)) : here;
    const __m256i quarters = _mm256_avg_epu16(
        _mm256_avg_epu16(_mm256_and_si256(down, quarter), _mm256_and_si256(up, quarter)),
        _mm256_avg_epu16(_mm256_and_si256(lefts, quarter), _mm256_and_si256(rights, quarter)));
    const __m256i rounds = _mm256_avg_epu16(
        _mm256_add_epi16(_mm256_and_si256(up, round), _mm256_and_si256(lefts, round)),
        _mm256_and_si256(rights, round));
    end.left = static_cast<std::uint16_t>(_mm256_extract_epi16(here, kStep - 1));
    if (i + 2 * kStep < count) {
      lefts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + kStep - 1));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_add_epi16(quarters, rounds));
  }
  end.drawn = i;
  return end;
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
    // Null: the row itself.
    const std::uint16_t* rowAbove = topEdge ? nullptr : row - pitch;
    const std::uint16_t* rowBelow = bottomEdge && j == height - 1 ? nullptr : row + pitch;
    const std::uint16_t right = rightEdge ? row[count - 1] : row[count];
    BlurRowEnd end{0, leftEdge ? row[0] : row[-1]};
#if defined(QRV_SCREEN_AVX2_BLUR)
    if (loops == RowLoops::kAvx2)
      end = BlurRowAvx2<Layout>(row, rowAbove, rowBelow, end.left, count);
#endif
#if defined(__SSE2__)
    if (loops != RowLoops::kPortable) {
      const BlurRowEnd more = BlurRowSse2<Layout>(
          row + end.drawn, rowAbove == nullptr ? nullptr : rowAbove + end.drawn,
          rowBelow == nullptr ? nullptr : rowBelow + end.drawn, end.left, count - end.drawn);
      end = {end.drawn + more.drawn, more.left};
    }
#endif
    const std::int32_t rest = count - end.drawn;
    row += end.drawn;
    line[0] = end.left;
    std::memcpy(line.data() + 1, row, sizeof(std::uint16_t) * rest);
    line[rest + 1] = right;
    const std::uint16_t* here = line.data() + 1;
    const std::uint16_t* above = rowAbove == nullptr ? here : rowAbove + end.drawn;
    const std::uint16_t* below = rowBelow == nullptr ? here : rowBelow + end.drawn;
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
