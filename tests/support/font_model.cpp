/*
 * Draws a one-bit glyph with a darkened edge and a black shadow, deciding each pixel from its
 * neighbours up to two rows away. DrawFont makes a Classifier for each row: ink takes the
 * pattern's colour, an edge pixel that colour halved, a shadow pixel 0, and the target is left
 * alone elsewhere. RandomGlyph builds its input with the same column and byte counts that DrawFont
 * uses.
 */
#include "tests/support/font_model.h"

#include <cstddef>

namespace pixel_model {
namespace {

struct Glyph {
  int rows;
  int columns;
  int width;  // whole bytes
  const std::uint8_t* bits;

  // A glyph pixel; nothing outside the stored rows and the drawn width.
  bool G(int r, int i) const {
    // Blank answers out here let the classifier ask for row r - 2 or column i - 2 at the border
    // without checks of its own.
    if (r < 0 || r >= rows || i < 0 || i >= width) return false;
    const std::uint8_t byte = bits[r * (width / 8) + i / 8];
    return (byte >> (7 - i % 8) & 1) != 0;
  }
};

// The classification of pixel (r, i), in the order the row rules are written: "K<" at i is K
// at i + 1 (the mask moved one column left), "K>" at i is K at i - 1.
struct Classifier {
  const Glyph& glyph;
  int r;

  // A2 and A1 are the ink two rows and one row above, B1 and B2 one and two rows below.
  bool A2(int i) const { return glyph.G(r - 2, i); }
  bool A1(int i) const { return glyph.G(r - 1, i); }
  bool G(int i) const { return glyph.G(r, i); }
  bool B1(int i) const { return glyph.G(r + 1, i); }
  bool B2(int i) const { return glyph.G(r + 2, i); }

  // Ink above on both sides of i, where the right side also has ink below and runs on to the right
  // or upward. E1 then no longer counts the ink above i; X2 is the same upside down.
  bool X1(int i) const {
    const int j = i + 1;
    return ((A1(j + 1) || A2(j)) && B1(j) && A1(j)) && A1(i - 1);
  }
  bool X2(int i) const {
    const int j = i + 1;
    return ((B1(j + 1) || B2(j)) && B1(j) && A1(j)) && B1(i - 1);
  }
  bool E1(int i) const { return ((A1(i) && !X1(i)) || (B1(i) && !X2(i))) && G(i + 1); }
  // Y1 and Y2 are X1 and X2 mirrored left to right, and serve E2 in the same way.
  bool Y1(int i) const {
    const int j = i - 1;
    return (A1(j - 1) || A2(j)) && A1(i + 1) && A1(i - 1) && B1(i - 1);
  }
  bool Y2(int i) const {
    const int j = i - 1;
    return (B1(j - 1) || B2(j)) && A1(i - 1) && B1(i + 1) && B1(i - 1);
  }
  bool E2(int i) const { return ((A1(i) && !Y1(i)) || (B1(i) && !Y2(i))) && G(i - 1); }
  // Edge compares raw values, so of a run at columns 4, 5 and 6 it keeps 4 alone.
  bool RawEdge(int i) const { return (E1(i) || E2(i)) && !G(i); }
  // A raw edge pixel whose left neighbour is also one is dropped.
  bool Edge(int i) const { return RawEdge(i) && !RawEdge(i - 1); }
  bool Shown(int i) const { return A1(i - 1) || Edge(i) || G(i); }
};

std::uint16_t Shade(Layout layout, std::uint16_t pixel) {
  const Rgb c = Split(layout, pixel);
  return Join(layout, Rgb{c.red / 2, c.green / 2, c.blue / 2});
}

}  // namespace

// Size 24 gives 24 columns in 3 bytes; size -24 gives 12 columns in 2 bytes.
int GlyphColumns(int size) { return size > 0 ? size : -size / 2; }

int GlyphRowBytes(int size) { return (GlyphColumns(size) + 7) / 8; }

void DrawFont(Layout layout, const LockInfo* dst, int x, int y, int size, const SpriteChip& pattern,
              const std::uint8_t* glyph) {
  const int s = size < 0 ? -size : size;
  const Glyph g{s, GlyphColumns(size), 8 * GlyphRowBytes(size), glyph};
  // A 16.16 step that spreads 16 pattern rows over s glyph rows, so s must not be 0. For s = 24 it
  // is 0xAAAA, and row 23 reads pattern row 15.
  const int step = 0x100000 / s;
  for (int r = 0; r < s; ++r) {
    const Classifier k{g, r};
    for (int i = 0; i < g.width; ++i) {
      if (!k.Shown(i)) continue;
      // The width is rounded up to whole bytes and can pass s, so the column wraps: at size 20,
      // column 21 comes to 16 and reads pixel 0.
      const std::uint16_t p = pattern.rows[(r * step) >> 16].pixels[(i * step) >> 16 & 15];
      std::uint16_t& target = dst->bits[static_cast<std::ptrdiff_t>(y + r) * dst->pitch + x + i];
      // A pixel below and right of ink may also be ink or edge, so the shadow comes last.
      if (k.G(i)) {
        target = p;
      } else if (k.Edge(i)) {
        target = Shade(layout, p);
      } else {
        target = 0;
      }
    }
  }
}

std::vector<std::uint8_t> RandomGlyph(PixelRandom& random, int size) {
  const int s = size < 0 ? -size : size;
  const int columns = GlyphColumns(size);
  const int bytes = GlyphRowBytes(size);
  std::vector<std::uint8_t> glyph(static_cast<std::size_t>(s * bytes), 0);
  const auto set = [&](int r, int i) {
    // Strokes may run out of the cell; dropping those pixels also keeps the padding bits clear.
    if (r < 0 || r >= s || i < 0 || i >= columns) return;
    glyph[static_cast<std::size_t>(r * bytes + i / 8)] |= static_cast<std::uint8_t>(0x80 >> i % 8);
  };
  const int density = random.Between(0, 3);
  for (int r = 0; r < s; ++r) {
    for (int i = 0; i < columns; ++i) {
      const bool ink = density == 0   ? random.OneIn(8)
                       : density == 1 ? random.OneIn(2)
                       : density == 2 ? !random.OneIn(6)
                                      : false;
      if (ink) set(r, i);
    }
  }
  if (density == 3) {
    // Strokes: lines in every direction, as glyphs are made of.
    for (int n = random.Between(1, 6); n > 0; --n) {
      int r = random.Between(0, s - 1);
      int i = random.Between(0, columns > 0 ? columns - 1 : 0);
      const int dr = random.Between(-1, 1);
      const int di = random.Between(-1, 1);
      // With dr and di both 0 the stroke stays on one pixel and makes a dot.
      for (int len = random.Between(1, s); len > 0; --len, r += dr, i += di) set(r, i);
    }
  }
  return glyph;
}

}  // namespace pixel_model
