// DrawFont: a 1-bit glyph in the colours of a pattern chip, its diagonal steps smoothed with
// half-intensity pixels and a black shadow one pixel down and to the right. Each row is
// classified with whole-row operations on 32-bit masks (bit W - 1 - i is column i), so the
// column loop only visits the pixels it writes.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"

namespace screen {

template <class Layout>
void DrawFont(LockInfo* dst, std::int32_t x, std::int32_t y, std::int32_t size,
              const SpriteChip* pattern, const std::uint8_t* glyph) {
  const int s = size < 0 ? -size : size;
  assert(s >= 1 && s <= 32);
  const int columns = size > 0 ? s : s / 2;
  const int rowBytes = (columns + 7) / 8;
  const int width = 8 * rowBytes;
  const std::uint32_t widthMask = width == 32 ? ~0u : (1u << width) - 1;

  // Two empty rows above and below the glyph.
  std::uint32_t rows[32 + 4] = {};
  for (int r = 0; r < s; ++r) {
    std::uint32_t mask = 0;
    for (int k = 0; k < rowBytes; ++k) mask = mask << 8 | glyph[r * rowBytes + k];
    rows[r + 2] = mask;
  }

  // The pattern column of each glyph column, and the pattern row of each glyph row.
  const std::uint32_t step = 0x100000u / static_cast<std::uint32_t>(s);
  std::uint8_t columnOf[32];
  for (int i = 0; i < width; ++i) {
    columnOf[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(i) * step) >> 16 & 15);
  }

  std::uint16_t* line = dst->bits + static_cast<std::ptrdiff_t>(y) * dst->pitch + x;
  for (int r = 0; r < s; ++r, line += dst->pitch) {
    const std::uint32_t a2 = rows[r];
    const std::uint32_t a1 = rows[r + 1];
    const std::uint32_t g = rows[r + 2];
    const std::uint32_t b1 = rows[r + 3];
    const std::uint32_t b2 = rows[r + 4];
    const std::uint32_t shadow = (a1 >> 1) & widthMask;
    if ((g | shadow | a1 | b1) == 0) continue;
    const std::uint32_t x1 = (((a1 << 1) | a2) & b1 & a1) << 1 & (a1 >> 1);
    const std::uint32_t x2 = (((b1 << 1) | b2) & b1 & a1) << 1 & (b1 >> 1);
    const std::uint32_t e1 = ((a1 & ~x1) | (b1 & ~x2)) & (g << 1);
    const std::uint32_t y1 = ((a1 >> 1) | a2) >> 1 & (a1 << 1) & (a1 >> 1) & (b1 >> 1);
    const std::uint32_t y2 = ((b1 >> 1) | b2) >> 1 & (a1 >> 1) & (b1 << 1) & (b1 >> 1);
    const std::uint32_t e2 = ((a1 & ~y1) | (b1 & ~y2)) & (g >> 1);
    std::uint32_t edge = (e1 | e2) & ~g;
    // Of two horizontally adjacent edge pixels only the left one stays.
    edge &= ~((edge >> 1) & edge) & widthMask;

    const std::uint16_t* source =
        pattern->rows[(static_cast<std::uint32_t>(r) * step) >> 16].pixels;
    // Bit k is column width - 1 - k; each class is walked from its lowest set bit.
    for (std::uint32_t bits = shadow & ~(g | edge); bits != 0; bits &= bits - 1) {
      line[width - 1 - std::countr_zero(bits)] = 0;
    }
    for (std::uint32_t bits = edge; bits != 0; bits &= bits - 1) {
      const int i = width - 1 - std::countr_zero(bits);
      line[i] = static_cast<std::uint16_t>((source[columnOf[i]] >> 1) & Layout::kShadeMask);
    }
    for (std::uint32_t bits = g; bits != 0; bits &= bits - 1) {
      const int i = width - 1 - std::countr_zero(bits);
      line[i] = source[columnOf[i]];
    }
  }
}

QRV_SCREEN_INSTANTIATE(DrawFont)

}  // namespace screen
