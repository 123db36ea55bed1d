/*
 * Trims blits to a bounding rectangle before they reach the screen library, and draws frames from
 * four lines. Both blit functions share ClipBlt, which moves the target corner and shrinks the
 * source by the same amounts. A blit with nothing left is dropped without a driver call.
 */
#include "game/core/graphics/surface_blits.h"

#include <optional>

#include "game/core/devices/plugin_host.h"

namespace {

struct ClippedBlt {
  std::int32_t x;
  std::int32_t y;
  RECT source;
};

// Cuts the source rectangle so that its copy at (x, y) stays inside bound; nothing when the
// result is empty. 64-bit sums, so no extreme rectangle wraps around.
std::optional<ClippedBlt> ClipBlt(std::int32_t x, std::int32_t y, const RECT& source,
                                  const RECT& bound) {
  std::int64_t left = source.left;
  std::int64_t top = source.top;
  std::int64_t right = source.right;
  std::int64_t bottom = source.bottom;
  std::int64_t dx = x;
  std::int64_t dy = y;
  // Columns cut from the left also move the target: source 100 to 150 at x -10 with bound 0
  // becomes 110 to 150 at x 0.
  if (dx < bound.left) {
    left += bound.left - dx;
    dx = bound.left;
  }
  if (dy < bound.top) {
    top += bound.top - dy;
    dy = bound.top;
  }
  // Works from the untouched x and source.left, so a cut on the left does not shift the right
  // edge. A source 0 to 50 at x 620 with bound 640 ends at 20.
  if (std::int64_t{x} + (source.right - std::int64_t{source.left}) > bound.right) {
    right = std::int64_t{bound.right} - x + source.left;
  }
  if (std::int64_t{y} + (source.bottom - std::int64_t{source.top}) > bound.bottom) {
    bottom = std::int64_t{bound.bottom} - y + source.top;
  }
  if (left >= right || top >= bottom) return std::nullopt;
  return ClippedBlt{static_cast<std::int32_t>(dx),
                    static_cast<std::int32_t>(dy),
                    {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                     static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)}};
}

}  // namespace

void BltClipped(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                const RECT* srcRect, const RECT* bound) {
  const std::optional<ClippedBlt> blt = ClipBlt(x, y, *srcRect, *bound);
  if (blt) ScreenTable.Blt(dst, blt->x, blt->y, src, &blt->source);
}

void BltThruClipped(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                    const RECT* srcRect, const RECT* bound, std::uint16_t colourKey) {
  const std::optional<ClippedBlt> blt = ClipBlt(x, y, *srcRect, *bound);
  if (blt) ScreenTable.BltThru(dst, blt->x, blt->y, src, &blt->source, colourKey);
}

void DrawFrameRect(LockInfo* surface, const RECT* rect, std::uint16_t colourA,
                   std::uint16_t colourB, const RECT* clip) {
  constexpr std::uint32_t kOpaque = 32;
  const RECT& r = *rect;
  // The order decides the corners: the top line covers the start of the left one, and the bottom
  // line crosses the end of the right one. Right and bottom are exclusive, hence the - 1.
  ScreenTable.DrawLine(surface, r.left, r.top, r.left, r.bottom, colourB, kOpaque, clip);
  ScreenTable.DrawLine(surface, r.left, r.top, r.right, r.top, colourA, kOpaque, clip);
  ScreenTable.DrawLine(surface, r.right - 1, r.top, r.right - 1, r.bottom, colourA, kOpaque, clip);
  ScreenTable.DrawLine(surface, r.left, r.bottom - 1, r.right, r.bottom - 1, colourB, kOpaque,
                       clip);
}
