/*
 * Computes, one pixel at a time, what drawing operations do to a tile of 16 by 16 pixels stored
 * row by row. Source colours come from chips, images, tables or textures and are mixed into the
 * tile through Blend or ConstantBlend, which work on fields of 6, 5 and 5 bits. Tiles are changed
 * in place, so the order of operations matters. TriangleRows stands apart: it touches no tile and
 * returns the horizontal range of each row of a triangle.
 */
#include "tests/support/tile_op_model.h"

#include <algorithm>

namespace tile_model {
namespace {

// The high field is 6 bits wide and includes bit 15. Quarter and SaturatingAdd mask it to 5 bits,
// so their results have bit 15 clear.
int High(std::uint16_t p) { return p >> 10; }
int Middle(std::uint16_t p) { return (p >> 5) & 31; }
int Low(std::uint16_t p) { return p & 31; }
std::uint16_t Pack(int high, int middle, int low) {
  return static_cast<std::uint16_t>((high & 63) << 10 | (middle & 31) << 5 | (low & 31));
}
// Floor of a / b for b > 0.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int Shift8(long long v) { return static_cast<int>(FloorDiv(v, 256)); }

// Span run of a row byte: whole row for 16, none for 0, else start b / 16 for b % 16 pixels,
// ending at the row's last pixel.
bool InRun(int b, int x) {
  if (b == 0) return false;
  // 16 would otherwise read as a run from pixel 1 with length 0.
  if (b == 16) return true;
  // Byte 53 starts at 3 and covers 5 pixels, 3 to 7; byte 250 asks for 10 pixels from 15 and gets
  // one.
  const int start = b / 16;
  return x >= start && x < start + b % 16 && x < 16;
}

std::uint16_t EntryBlend(std::uint32_t entry, std::uint16_t d) {
  return Blend(static_cast<std::uint16_t>(entry & 0xFFFF), d,
               static_cast<int>(std::min<std::uint32_t>(255, entry >> 16)));
}

}  // namespace

std::uint16_t Blend(std::uint16_t s, std::uint16_t d, int a) {
  if (a == 0) return d;
  // Full alpha copies, because a weight of 255 out of 256 would fall short: 31 over 0 would give
  // 30.
  if (a == 255) return s;
  return ConstantBlend(s, d, a);
}

// Moves each field of d towards s by w / 256, where w runs from 0 (d alone) to 256 (s alone). The
// change is rounded down: from 10 to 7 at 128 it is -2, giving 8.
std::uint16_t ConstantBlend(std::uint16_t s, std::uint16_t d, int w) {
  return Pack(High(d) + Shift8(static_cast<long long>(High(s) - High(d)) * w),
              Middle(d) + Shift8(static_cast<long long>(Middle(s) - Middle(d)) * w),
              Low(d) + Shift8(static_cast<long long>(Low(s) - Low(d)) * w));
}

std::uint16_t Fade(std::uint16_t colour, std::uint16_t p, int level) {
  // Level 255 counts as 256, so keep is 0 and only the colour is left.
  const int keep = 256 - (level == 255 ? 256 : level);
  return ConstantBlend(p, colour, keep);
}

std::uint16_t Quarter(std::uint16_t p) {
  return Pack((High(p) & 31) / 4, Middle(p) / 4, Low(p) / 4);
}

std::uint16_t SaturatingAdd(std::uint16_t p, std::uint16_t c) {
  return Pack(std::min(31, (High(p) & 31) + (High(c) & 31)), std::min(31, Middle(p) + Middle(c)),
              std::min(31, Low(p) + Low(c)));
}

void ChipOver(Tile& t, const Chip& chip, bool quarter) {
  for (int i = 0; i < 256; ++i) {
    t[i] = Blend(quarter ? Quarter(chip.pixels[i]) : chip.pixels[i], t[i], chip.alpha[i]);
  }
}

void ChipWithExtra(Tile& t, const Chip& chip, const Chip& extra, bool quarter) {
  for (int i = 0; i < 256; ++i) {
    // Bit 15 of a chip pixel lets the extra chip replace the tile there, whatever the extra's
    // alpha. This must happen before the chip itself is blended on top.
    if (chip.pixels[i] & 0x8000) t[i] = quarter ? Quarter(extra.pixels[i]) : extra.pixels[i];
  }
  ChipOver(t, chip, quarter);
}

void ChipAt(Tile& t, const Chip& chip, int dx, int dy) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int sx = x - dx;
      const int sy = y - dy;
      if (sx < 0 || sx > 15 || sy < 0 || sy > 15) continue;
      t[y * 16 + x] = Blend(chip.pixels[sy * 16 + sx], t[y * 16 + x], chip.alpha[sy * 16 + sx]);
    }
  }
}

void PixelsAtLevel(Tile& t, const std::uint16_t* pixels, int level) {
  for (int i = 0; i < 256; ++i) {
    if (level == 255) {
      t[i] = pixels[i];
    } else if (level != 0) {
      t[i] = ConstantBlend(pixels[i], t[i], level);
    }
  }
}

void CornerWeights(Tile& t, const std::uint16_t* pixels, const int w[4]) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The four factors add up to 256, so equal corners give that same weight everywhere. In row
      // 0, with 0 on the left and 255 on the right, column 8 gets 127.
      const long long sum = static_cast<long long>(w[0]) * (16 - y) * (16 - x) +
                            static_cast<long long>(w[1]) * (16 - y) * x +
                            static_cast<long long>(w[2]) * y * (16 - x) +
                            static_cast<long long>(w[3]) * y * x;
      t[y * 16 + x] = Blend(pixels[y * 16 + x], t[y * 16 + x], static_cast<int>(sum / 256));
    }
  }
}

void CornerLevels(Tile& t, const int levels[4]) {
  int l[4];
  for (int k = 0; k < 4; ++k) l[k] = levels[k] == 255 ? 256 : levels[k];
  for (int y = 0; y < 16; ++y) {
    // Down each edge exactly, across in steps of 1/16 of the row with 7 fractional bits.
    const long long left = 128LL * l[0] + FloorDiv(128LL * (l[2] - l[0]) * y, 16);
    const long long right = 128LL * l[1] + FloorDiv(128LL * (l[3] - l[1]) * y, 16);
    const long long step = FloorDiv(right - left, 16);
    for (int x = 0; x < 16; ++x) {
      // Rounding the step down can take the last columns below zero: levels 1, 0, 0, 0 give row 3
      // a left of 104 and a step of -7, hence -1 at column 15.
      const int w = static_cast<int>(std::max(0LL, FloorDiv(left + x * step, 128)));
      const std::uint16_t p = t[y * 16 + x];
      t[y * 16 + x] = Pack(High(p) * w / 256, Middle(p) * w / 256, Low(p) * w / 256);
    }
  }
}

void ImagePart(Tile& t, const Image& image, int x0, int y0, bool opaque) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int sx = x0 + x;
      const int sy = y0 + y;
      if (sx < 0 || sx >= image.width || sy < 0 || sy >= image.height) continue;
      const int at = sy * image.width + sx;
      // Image alpha is rescaled from 32 to 255 for Blend: 16 becomes 127, and 32 becomes 255, a
      // plain copy.
      t[y * 16 + x] =
          opaque || image.alpha == nullptr
              ? image.pixels[at]
              : Blend(image.pixels[at], t[y * 16 + x], std::min(255, image.alpha[at] * 255 / 32));
    }
  }
}

void IndexedPart(Tile& t, const Indexed& image, int x0, int y0) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int sx = x0 + x;
      const int sy = y0 + y;
      if (sx < 0 || sx >= image.width || sy < 0 || sy >= image.height) continue;
      t[y * 16 + x] = EntryBlend(image.table[image.pixels[sy * image.width + sx]], t[y * 16 + x]);
    }
  }
}

void IndexedWindows(Tile& t, const Indexed& image, int x0, int y0, int x1, int y1, bool sum) {
  const auto at = [&](int x, int y) {
    // Walk the image's pixels in order from the window's corner, back to the first after the
    // last.
    long long i = static_cast<long long>(y) * image.width + x;
    // In an image of 4 by 2, position (5, 0) is pixel 5, which is column 1 of row 1. The index
    // must not start negative, since the remainder would be negative too.
    i %= static_cast<long long>(image.width) * image.height;
    return static_cast<std::uint32_t>(image.pixels[i]);
  };
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t first = at(x0 + x, y0 + y);
      const std::uint32_t second = at(x1 + x, y1 + y);
      // Pixels 3 and 2 pick entry 5 when summed, else entry 2 * 256 + 3 = 515, so the table size
      // needed depends on the mode.
      const std::uint32_t index = sum ? first + second : second * 256 + first;
      t[y * 16 + x] = EntryBlend(image.table[index], t[y * 16 + x]);
    }
  }
}

namespace {

// Positions outside the picture read its nearest edge pixel; the picture needs at least one pixel.
std::uint16_t EdgePixel(const Image& picture, long long x, long long y) {
  x = std::clamp<long long>(x, 0, picture.width - 1);
  y = std::clamp<long long>(y, 0, picture.height - 1);
  return picture.pixels[y * picture.width + x];
}

}  // namespace

void PicturePart(Tile& t, const Image& picture, int x, int y, std::uint16_t colour, int level) {
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c)
      t[r * 16 + c] = Fade(colour, EdgePixel(picture, x + c, y + r), level);
  }
}

void ScaledPicture(Tile& t, const Image& picture, int x128, int y128, int stepX, int stepY,
                   int level) {
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      // Positions in 1/256 pixel.
      const long long sx = (2LL * x128 + c * stepX) / 256;
      // The start is in 1/128 pixel and the step in 1/256: start 64 with step 128 puts pixel 3 at
      // (128 + 384) / 256 = 2.
      const long long sy = (2LL * y128 + r * stepY) / 256;
      t[r * 16 + c] = Fade(0, EdgePixel(picture, sx, sy), level);
    }
  }
}

void FadeAll(Tile& t, std::uint16_t colour, int level) {
  for (auto& p : t) p = Fade(colour, p, level);
}

void AddAll(Tile& t, std::uint16_t colour) {
  for (auto& p : t) p = SaturatingAdd(p, colour);
}

void Copy(Tile& t, const std::uint16_t* pixels, bool quarter) {
  for (int i = 0; i < 256; ++i) t[i] = quarter ? Quarter(pixels[i]) : pixels[i];
}

void SolidSpans(Tile& t, const std::uint8_t* spans, std::uint16_t colour) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (InRun(spans[y], x)) t[y * 16 + x] = colour;
    }
  }
}

void GradientSpans(Tile& t, const std::uint8_t* spans, const std::uint16_t* rowSteps,
                   std::uint16_t value, std::uint16_t stepX, std::uint16_t stepY,
                   const std::uint32_t* table) {
  for (int y = 0; y < 16; ++y) {
    const int step = rowSteps != nullptr ? rowSteps[y] : stepX;
    for (int x = 0; x < 16; ++x) {
      if (!InRun(spans[y], x)) continue;
      // The sum wraps at 16 bits, so a large step acts as a negative one: from 512, a step of
      // 65280 leads to 256, and the table index goes from 2 to 1.
      const unsigned v =
          (value + static_cast<unsigned>(y) * stepY + static_cast<unsigned>(x) * step) & 0xFFFF;
      t[y * 16 + x] = EntryBlend(table[v >> 8], t[y * 16 + x]);
    }
  }
}

void Textured(Tile& t, const std::uint16_t* texels, const std::uint8_t* weights, const int u[4],
              const int v[4], int level, const std::uint8_t* plane) {
  const auto bilinear = [](const int c[4], int x, int y) {
    const long long sum = static_cast<long long>(c[0]) * (16 - y) * (16 - x) +
                          static_cast<long long>(c[1]) * (16 - y) * x +
                          static_cast<long long>(c[2]) * y * (16 - x) +
                          static_cast<long long>(c[3]) * y * x;
    // The texture repeats every 256 texels; adding 256 before the second remainder turns -1 into
    // 255.
    return static_cast<int>(((FloorDiv(sum, 256) % 256) + 256) % 256);
  };
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int at = bilinear(v, x, y) * 256 + bilinear(u, x, y);
      const int by = plane != nullptr ? plane[y * 16 + x] : level;
      const int w = std::clamp(weights[at] * by / 32, 0, 256);
      t[y * 16 + x] = ConstantBlend(texels[at], t[y * 16 + x], w);
    }
  }
}

std::map<long long, std::pair<long long, long long>> TriangleRows(const long long x[3],
                                                                  const long long y[3]) {
  std::map<long long, std::pair<long long, long long>> rows;
  // This is twice the signed area. Corners (0, 0), (4, 0), (0, 4) give 16; the opposite winding or
  // a flat triangle returns no rows.
  if ((y[2] - y[1]) * (x[1] - x[0]) - (x[2] - x[1]) * (y[1] - y[0]) < 1) return rows;
  // Each edge, top end first, adds its crossing of every row it spans.
  for (int e = 0; e < 3; ++e) {
    long long x0 = x[e];
    long long y0 = y[e];
    long long x1 = x[(e + 1) % 3];
    long long y1 = y[(e + 1) % 3];
    if (y0 == y1) continue;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const long long step = (x1 - x0) * 65536 / (y1 - y0);
    // Starts at the middle of the first row, with half a pixel added for rounding. The edge from
    // (4, 0) to (0, 4) crosses rows 0 to 3 at 4, 3, 2 and 1.
    long long walk = x0 * 65536 + step / 2 + 32768;
    // The end row is left out, so where two edges meet one above the other, no row is counted for
    // both.
    for (long long row = y0; row < y1; ++row, walk += step) {
      const long long at = FloorDiv(walk, 65536);
      auto found = rows.find(row);
      if (found == rows.end()) {
        rows[row] = {at, at};
      } else {
        found->second.first = std::min(found->second.first, at);
        found->second.second = std::max(found->second.second, at);
      }
    }
  }
  return rows;
}

}  // namespace tile_model
