/*
 * Computes the expected pixels of bitmap copies, colour composing, cross-fades, blurs and a warped
 * 16 x 16 chip in plain loops. Pixels are reached through At, split into channels or scaled by the
 * pixel model's helpers, and written straight back to the destination. Nothing is clipped here, so
 * the caller keeps rectangles and positions inside the images' memory. Alignment, pairing and
 * rounding are part of the result: a simpler formula would give different pixels.
 */
#include "tests/support/bitmap_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixel_model {
namespace {

// The pitch counts 16-bit pixels, not bytes. The coordinates are not checked, so x and y may also
// reach memory around the drawable part.
std::uint16_t& At(const LockInfo* image, int x, int y) {
  return image->bits[static_cast<std::ptrdiff_t>(y) * image->pitch + x];
}

// Writes perPixel(source pixel) for every pixel of srcRect at (x, y).
template <class PerPixel>
void MapRect(const LockInfo* dst, int x, int y, const LockInfo* src, const RECT& srcRect,
             PerPixel perPixel) {
  // An empty or inverted rectangle runs no pass and leaves the destination alone.
  for (int j = 0; j < srcRect.bottom - srcRect.top; ++j) {
    for (int i = 0; i < srcRect.right - srcRect.left; ++i) {
      At(dst, x + i, y + j) = perPixel(At(src, srcRect.left + i, srcRect.top + j));
    }
  }
}

}  // namespace

void DrawBitmap(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                const std::uint8_t* alpha, const RECT& srcRect) {
  const int width = srcRect.right - srcRect.left;
  for (int j = 0; j < srcRect.bottom - srcRect.top; ++j) {
    const int sy = srcRect.top + j;
    const auto source = [&](int i) { return At(src, srcRect.left + i, sy); };
    const auto alphaOf = [&](int i) {
      return static_cast<int>(
          alpha[static_cast<std::ptrdiff_t>(sy) * src->pitch + srcRect.left + i]);
    };
    // Only the target is scaled; the source is added as it is, so it must already be weighted by
    // its alpha. At alpha 8 the target keeps 24/32 and the stored source supplies the rest.
    const auto blend = [&](int i) {
      std::uint16_t& target = At(dst, x + i, y + j);
      target = static_cast<std::uint16_t>(ScalePixel(layout, target, 32 - alphaOf(i)) + source(i));
    };
    const auto single = [&](int i) {
      if (alpha == nullptr || alphaOf(i) == 32) {
        At(dst, x + i, y + j) = source(i);
      } else if (alphaOf(i) != 0) {
        blend(i);
      }
    };
    int i = 0;
    // A row starting off a 4-byte boundary draws one pixel alone so that the pairs after it are
    // aligned. With width 5 that gives 0, 1-2, 3-4; an aligned row gives 0-1, 2-3, 4. The split
    // matters because a pair is decided as a whole.
    if (alpha != nullptr && width > 0 &&
        reinterpret_cast<std::uintptr_t>(&At(dst, x, y + j)) % 4 != 0) {
      single(0);
      i = 1;
    }
    for (; i + 1 < width; i += 2) {
      if (alpha == nullptr || (alphaOf(i) == 32 && alphaOf(i + 1) == 32)) {
        At(dst, x + i, y + j) = source(i);
        // Both pixels of a pair are copied only when both are opaque.
        At(dst, x + i + 1, y + j) = source(i + 1);
      } else if (alphaOf(i) != 0 || alphaOf(i + 1) != 0) {
        // One visible pixel makes the pair blend both. With alphas 0 and 10 the first pixel is
        // blended too, so a non-zero source colour under alpha 0 still reaches the target, which
        // it would not do as a single pixel.
        blend(i);
        blend(i + 1);
      }
    }
    if (i < width) single(i);
  }
}

void DarkenBitmap(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                  const RECT& srcRect, int shift) {
  // The count wraps at 32: a shift of 33 darkens by one bit and a shift of 32 not at all.
  const int s = shift & 31;
  MapRect(dst, x, y, src, srcRect, [&](std::uint16_t p) {
    const Rgb c = Split(layout, p);
    return Join(layout, {c.red >> s, c.green >> s, c.blue >> s});
  });
}

void AddCompose(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                const RECT& srcRect, std::uint32_t colour) {
  // Only the low 16 bits of the colour count. Channels are added apart and stop at 31, so 20 + 15
  // gives 31 and nothing carries into the next channel.
  const Rgb k = Split(layout, static_cast<std::uint16_t>(colour));
  MapRect(dst, x, y, src, srcRect, [&](std::uint16_t p) {
    const Rgb c = Split(layout, p);
    return Join(layout, {std::min(31, c.red + k.red), std::min(31, c.green + k.green),
                         std::min(31, c.blue + k.blue)});
  });
}

void SubCompose(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                const RECT& srcRect, std::uint16_t colour) {
  // Channels stop at 0, so 5 - 9 gives 0 and borrows nothing from its neighbour.
  const Rgb k = Split(layout, colour);
  MapRect(dst, x, y, src, srcRect, [&](std::uint16_t p) {
    const Rgb c = Split(layout, p);
    return Join(layout, {std::max(0, c.red - k.red), std::max(0, c.green - k.green),
                         std::max(0, c.blue - k.blue)});
  });
}

void BltAlpha(Layout layout, const LockInfo* dst, const LockInfo* a, const LockInfo* b, int x,
              int y, const RECT& rect, int level) {
  // Pixels go in pairs, so an odd last column is left undrawn: width 7 draws 6.
  const int drawn = (rect.right - rect.left) / 2 * 2;
  for (int j = 0; j < rect.bottom - rect.top; ++j) {
    for (int i = 0; i < drawn; ++i) {
      const std::uint16_t pa = At(a, rect.left + i, rect.top + j);
      const std::uint16_t pb = At(b, rect.left + i, rect.top + j);
      // Level is b's share out of 32: at 8, a is scaled by 24 and b by 8. Each is scaled before
      // the sum, so their rounding losses add up.
      At(dst, x + i, y + j) = static_cast<std::uint16_t>(ScalePixel(layout, pa, 32 - level) +
                                                         ScalePixel(layout, pb, level));
    }
  }
}

void BltAlpha2(Layout layout, const LockInfo* dst, const LockInfo* a, const LockInfo* b, int x,
               int y, const RECT& rect, const std::int32_t levels[4]) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  // Levels are top left, top right, bottom left, bottom right, in 16.16 fixed point. Dividing by
  // the height means the last row stops short of the bottom level: 0 to 256 over 4 rows gives 0,
  // 64, 128, 192.
  const long long leftStep = (levels[2] - levels[0]) * 65536LL / height;
  const long long rightStep = (levels[3] - levels[1]) * 65536LL / height;
  for (int j = 0; j < height; ++j) {
    const long long left = levels[0] * 65536LL + j * leftStep;
    const long long right = levels[1] * 65536LL + j * rightStep;
    const long long step = (right - left) / width;
    // Only whole groups of four are drawn, while the step still spans the full width: width 10
    // draws 8 pixels of a ten-pixel ramp.
    for (int i = 0; i < width / 4 * 4; ++i) {
      const int level = static_cast<int>((left + i * step) >> 16);
      At(dst, x + i, y + j) = Blend256(layout, At(b, rect.left + i, rect.top + j),
                                       At(a, rect.left + i, rect.top + j), level);
    }
  }
}

void Blur(Layout layout, const LockInfo* image, const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  // The width is rounded down to even but is at least 2, so a one-pixel rectangle also changes the
  // pixel to its right.
  const int count = std::max(1, width / 2) * 2;
  // The left, right and lower neighbours come from this copy. The upper one is read from the live
  // image, so a row already blurred feeds the next and the blur runs downwards.
  const std::vector<std::uint16_t> before(
      image->bits, image->bits + static_cast<std::size_t>(image->pitch) * image->height);
  const auto old = [&](int px, int py) {
    return before[static_cast<std::size_t>(py) * image->pitch + px];
  };
  const auto quarter = [](int c) { return c >> 2; };
  // Three quarters round up and the lower one rounds down, which keeps the sum in range: four
  // neighbours at 31 give 7 + 8 + 8 + 8 = 31.
  const auto quarterUp = [](int c) { return (c + 2) >> 2; };
  for (int j = 0; j < height; ++j) {
    const int py = rect.top + j;
    for (int i = 0; i < count; ++i) {
      const int px = rect.left + i;
      const std::uint16_t self = old(px, py);
      const std::uint16_t above = rect.top <= 0 ? self : At(image, px, py - 1);
      // The pixel stands in for a missing neighbour only at the image's edge. Inside the image the
      // blur reads past the rectangle, and the copy has no row below the last one.
      const std::uint16_t below = j == height - 1 && rect.bottom >= static_cast<int>(image->height)
                                      ? self
                                      : old(px, py + 1);
      const std::uint16_t left = i == 0 && rect.left <= 0 ? self : old(px - 1, py);
      const std::uint16_t right =
          i == count - 1 && rect.right >= static_cast<int>(image->width) ? self : old(px + 1, py);
      const Rgb a = Split(layout, above);
      const Rgb b = Split(layout, below);
      const Rgb l = Split(layout, left);
      const Rgb r = Split(layout, right);
      At(image, px, py) = Join(
          layout, {quarter(b.red) + quarterUp(a.red) + quarterUp(l.red) + quarterUp(r.red),
                   quarter(b.green) + quarterUp(a.green) + quarterUp(l.green) + quarterUp(r.green),
                   quarter(b.blue) + quarterUp(a.blue) + quarterUp(l.blue) + quarterUp(r.blue)});
    }
  }
}

void HorizontalFocus(Layout layout, std::uint16_t* dstRow, int count, const std::uint16_t* srcRow,
                     int window) {
  // The window becomes even and at least 2. Away from the ends 2w pixels are summed, so 128 / w
  // over 256 is their average: with w = 4, eight pixels at 31 give 248 * 32 >> 8 = 31.
  int w = window & ~1;
  if (w == 0) w = 2;
  const int n = count & ~1;
  const int weight = 128 / w;
  for (int o = 0; o < n; ++o) {
    int first = o - w + 1;
    int last = o + w;
    // The span is cut at the row's ends but the weight stays, so the ends darken: with w = 4,
    // pixel 0 sums five pixels and 31 becomes 19.
    if (o < w) first = 0;
    if (o >= n - w) last = n - 1;
    Rgb sum{0, 0, 0};
    for (int i = first; i <= last; ++i) {
      const Rgb c = Split(layout, srcRow[i]);
      sum.red += c.red;
      sum.green += c.green;
      sum.blue += c.blue;
    }
    dstRow[o] =
        Join(layout, {sum.red * weight >> 8, sum.green * weight >> 8, sum.blue * weight >> 8});
  }
}

void DrawUVChip(Layout layout, const LockInfo* dst, int x, int y, const std::uint16_t* source,
                const std::int32_t corners[8], int level) {
  // Corners are u, v pairs for top left, top right, bottom left and bottom right, hence the bottom
  // entry four places after the top one. The result is the change per row in 16.16.
  const auto edgeStep = [&](int top, int bottom) {
    return static_cast<int>((corners[bottom] - corners[top]) * 65536LL / 16);
  };
  const int luStep = edgeStep(0, 4);
  const int lvStep = edgeStep(1, 5);
  const int ruStep = edgeStep(2, 6);
  const int rvStep = edgeStep(3, 7);
  for (int r = 0; r < 16; ++r) {
    // Half a step is added so that a row samples at its centre: u from 0 to 32 steps by 2 and
    // starts at 1.
    const int lu = corners[0] * 65536 + luStep / 2 + r * luStep;
    const int lv = corners[1] * 65536 + lvStep / 2 + r * lvStep;
    const int ru = corners[2] * 65536 + ruStep / 2 + r * ruStep;
    const int rv = corners[3] * 65536 + rvStep / 2 + r * rvStep;
    const int du = (ru - lu) / 16;
    const int dv = (rv - lv) / 16;
    for (int i = 0; i < 16; ++i) {
      const int u = lu + du / 2 + i * du;
      const int v = lv + dv / 2 + i * dv;
      // The source is 512 pixels wide. The second texel lies 0x28000 pixels on, 320 rows lower at
      // the same column, so the source must reach that far.
      const std::ptrdiff_t at = (u >> 16) + static_cast<std::ptrdiff_t>(v >> 16) * 512;
      At(dst, x + i, y + r) = Blend256(layout, source[at + 0x28000], source[at], level);
    }
  }
}

}  // namespace pixel_model
