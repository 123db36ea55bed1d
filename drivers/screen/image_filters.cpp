// Filters over images already drawn: an in-place blur of a rectangle and a horizontal box
// filter of one row.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>

#include "drivers/screen/build_config.h"
#include "drivers/screen/image_rows.h"
#include "drivers/screen/pixel_blend.h"
#include "drivers/screen/screen_core.h"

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
  for (std::int32_t j = 0; j < height; ++j) {
    std::uint16_t* row = PixelAt(image, rect->left, rect->top + j);
    // The row above is already blurred; the row below and this row's neighbours are read
    // before they change.
    const std::uint16_t* above = topEdge ? nullptr : row - pitch;
    const std::uint16_t* below = bottomEdge && j == height - 1 ? nullptr : row + pitch;
    std::uint16_t left = leftEdge ? row[0] : row[-1];
    std::uint16_t here = row[0];
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint16_t right = rightEdge && i == count - 1 ? here : row[i + 1];
      const std::uint16_t up = above != nullptr ? above[i] : here;
      const std::uint16_t down = below != nullptr ? below[i] : here;
      row[i] = static_cast<std::uint16_t>(QuarterDown<Layout>(down) + QuarterUp<Layout>(up) +
                                          QuarterUp<Layout>(left) + QuarterUp<Layout>(right));
      left = here;
      here = right;
    }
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
