/*
 * Draws lines pixel by pixel: DrawLine clips both ends to the rectangle, then steps along the
 * longer axis with a 16.16 fraction for the other one. The lower end of a steep line, or the right
 * end of a flat one, is not plotted, so n steps give n pixels. DrawLineList turns vertices into
 * integer ends, a 5-bit colour and an alpha of 0 to 32 for it.
 */
#include "tests/support/line_model.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace pixel_model {
namespace {

// Each side has its own bit and 0 means inside. Right and bottom are exclusive: with right = 100,
// x = 100 is outside.
int Code(long long x, long long y, const RECT& clip) {
  int code = 0;
  if (x < clip.left) {
    code |= 0x1;
  } else if (x >= clip.right) {
    code |= 0x10;
  }
  if (y < clip.top) {
    code |= 0x100;
  } else if (y >= clip.bottom) {
    code |= 0x1000;
  }
  return code;
}

// Moves one end along the slope of the ends passed in: first onto the left or right column,
// then onto the top or bottom row.
void Pull(long long& x, long long& y, long long dx, long long dy, const RECT& clip) {
  if (x < clip.left) {
    // dx is not 0 here, since DrawLine drops lines with both ends past the same side. From (-10,
    // 0) to (30, 20) with left = 0, y grows by 10 * 20 / 40 = 5.
    y += (clip.left - x) * dy / dx;
    x = clip.left;
  } else if (x >= clip.right) {
    y += (clip.right - 1 - x) * dy / dx;
    x = clip.right - 1;
  }
  if (y < clip.top) {
    x += (clip.top - y) * dx / dy;
    y = clip.top;
  } else if (y >= clip.bottom) {
    x += (clip.bottom - 1 - y) * dx / dy;
    y = clip.bottom - 1;
  }
}

void Plot(Layout layout, const LockInfo& target, long long x, long long y, std::uint16_t source,
          int alpha) {
  std::uint16_t& pixel = target.bits[y * target.pitch + x];
  // The source arrives already scaled by alpha, so only the old pixel is scaled here, by the rest
  // of 32.
  pixel = alpha == 32 ? source
                      : static_cast<std::uint16_t>(ScalePixel(layout, pixel, 32 - alpha) + source);
}

std::optional<int> Truncated(float f) {
  if (!std::isfinite(f)) return std::nullopt;
  const double t = std::trunc(static_cast<double>(f));
  // Checked before the cast, because converting a double that does not fit an int is undefined.
  // Truncation goes toward zero: -0.5 becomes 0.
  if (t < -16384 || t > 16383) return std::nullopt;
  return static_cast<int>(t);
}

}  // namespace

void DrawLine(Layout layout, const LockInfo& target, int x1, int y1, int x2, int y2,
              std::uint16_t colour, int alpha, const RECT& clip) {
  for (int c : {x1, y1, x2, y2}) {
    if (c < -16384 || c > 16383) return;
  }
  const std::uint16_t source = ScalePixel(layout, colour, alpha);
  long long ax = x1, ay = y1, bx = x2, by = y2;
  const int c1 = Code(ax, ay, clip);
  const int c2 = Code(bx, by, clip);
  if ((c1 & c2) != 0) return;
  // Taken before either end moves, so both pulls follow the slope of the whole line.
  const long long dx = bx - ax;
  const long long dy = by - ay;
  if (c1 != 0) Pull(ax, ay, dx, dy, clip);
  if (c2 != 0) Pull(bx, by, dx, dy, clip);
  // A line can pass a corner without touching the clip. With left and top at 0, (-10, 5) to (5,
  // -10) pulls its first end to (0, -5), then to (-5, 0), still outside.
  if (Code(ax, ay, clip) != 0 || Code(bx, by, clip) != 0) return;
  long long ex = bx - ax;
  long long ey = by - ay;
  if (std::llabs(ex) <= std::llabs(ey)) {
    // One pixel a row, from the upper end; the column follows a 16.16 fraction from a half.
    if (ey < 0) {
      std::swap(ax, bx);
      std::swap(ay, by);
      ex = -ex;
      ey = -ey;
    }
    // ex is 0 as well here, so the line is a single point: it draws nothing, and the division
    // below is avoided.
    if (ey == 0) return;
    // For ex = 3 and ey = 4 the step is 0xC000, and the four rows get column offsets 0, 1, 2 and
    // 2.
    const long long step = ex * 65536 / ey;
    for (long long k = 0; k < ey; ++k) {
      const long long offset = (0x8000 + k * step) >> 16;
      Plot(layout, target, ax + offset, ay + k, source, alpha);
    }
  } else {
    // One pixel a column, from the left end; the row moves when the fraction leaves 0..0xFFFF.
    if (ex < 0) {
      std::swap(ax, bx);
      std::swap(ay, by);
      ex = -ex;
      ey = -ey;
    }
    const long long step = ey * 65536 / ex;  // ex > 0 here
    long long frac = 0x8000;
    long long y = ay;
    for (long long k = 0; k < ex; ++k) {
      Plot(layout, target, ax + k, y, source, alpha);
      frac += step;
      // The step is smaller than a whole row, so one move is enough. For ex = 4 and ey = 1 it is
      // 0x4000 and the rows are 0, 0, 1, 1.
      if (frac < 0 || frac > 0xFFFF) y += step >= 0 ? 1 : -1;
      frac &= 0xFFFF;
    }
  }
}

void DrawLineList(Layout layout, const LockInfo& target, const PrimitiveList& list, bool strip,
                  const RECT& clip) {
  // Five vertices make four lines as a strip, or two as a list with the last vertex unused.
  const int lines = strip ? list.vertexCount - 1 : list.vertexCount / 2;
  for (int k = 0; k < lines; ++k) {
    const D3DTLVERTEX& a = list.vertices[strip ? k : 2 * k];
    const D3DTLVERTEX& b = list.vertices[strip ? k + 1 : 2 * k + 1];
    const auto x1 = Truncated(a.sx);
    const auto y1 = Truncated(a.sy);
    const auto x2 = Truncated(b.sx);
    const auto y2 = Truncated(b.sy);
    // Only this line is skipped; in a strip, a bad vertex costs both lines that meet at it.
    if (!x1 || !y1 || !x2 || !y2) continue;
    // The first vertex alone gives colour and alpha. Alpha 255 becomes 32, 128 becomes 16, and 7
    // or less becomes 0.
    const int red = static_cast<int>(a.color >> 16 & 0xFF) >> 3;
    const int green = static_cast<int>(a.color >> 8 & 0xFF) >> 3;
    const int blue = static_cast<int>(a.color & 0xFF) >> 3;
    const int alpha = static_cast<int>(a.color >> 24) * 32 / 255;
    DrawLine(layout, target, *x1, *y1, *x2, *y2, Join(layout, {red, green, blue}), alpha, clip);
  }
}

}  // namespace pixel_model
