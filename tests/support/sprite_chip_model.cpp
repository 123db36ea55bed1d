/*
 * Draws a chip of 16 by 16 pixels one by one, skipping hidden pixels and running the others
 * through the optional steps. Chip colours count as already multiplied by their alpha, so blending
 * adds them to a dimmed target.
 */
#include "tests/support/sprite_chip_model.h"

#include <cstddef>

namespace pixel_model {

// A cover row is five 16-bit words, of which the first two are joined. With coverShift 4 the
// result is the first word's low 12 bits followed by the second word's top 4.
std::uint16_t CoverRowBits(const std::uint16_t* cover, int coverShift, int row) {
  const std::uint32_t high = cover[10 * row / 2];
  const std::uint32_t low = cover[10 * row / 2 + 1];
  return static_cast<std::uint16_t>((high << 16 | low) >> (16 - coverShift));
}

void DrawChip(Layout layout, const LockInfo* dst, int x, int y, const SpriteChip& chip,
              const std::uint16_t* cover, int coverShift, const ChipOptions& options) {
  const int t = static_cast<int>(options.alpha);
  const int f = static_cast<std::int32_t>(options.fill) >> 16;
  const std::uint16_t fadedFill =
      ScalePixel(layout, static_cast<std::uint16_t>(options.fill & 0xFFFF), f);
  for (int r = 0; r < 16; ++r) {
    const SpriteChipRow& row = chip.rows[r];
    unsigned hidden = row.mask | CoverRowBits(cover, coverShift, r);
    if (options.useMask) hidden |= options.maskChip->rows[r].mask;
    for (int i = 0; i < 16; ++i) {
      if (hidden >> (15 - i) & 1) continue;
      // Nothing is clipped here: the visible pixels must lie inside the target.
      std::uint16_t& target = dst->bits[static_cast<std::ptrdiff_t>(y + r) * dst->pitch + x + i];
      std::uint16_t s = row.pixels[i];
      const int a = row.flag == 0 ? 32 : chip.alpha[r][i];
      if (options.useFill) {
        s = static_cast<std::uint16_t>(ScalePixel(layout, s, 32 - f) +
                                       (a == 32 ? fadedFill : ScalePixel(layout, fadedFill, a)));
      }
      int e = a;
      if (options.useAlpha) {
        // With a = 16 and t = 8, e is 12, so the target is scaled by 20.
        e = a * (32 - t) >> 5;
        s = ScalePixel(layout, s, 32 - t);
      }
      std::uint16_t p = s;
      if (row.flag != 0 || options.useAlpha) {
        p = static_cast<std::uint16_t>(s + ScalePixel(layout, target, 32 - e));
      }
      if (options.useOverlay) {
        // Overlay rows are 80 entries apart.
        const int at = 80 * r + i;
        p = static_cast<std::uint16_t>(ScalePixel(layout, p, 32 - options.overlayWeight[at]) +
                                       options.overlayColour[at]);
      }
      target = p;
    }
  }
}

}  // namespace pixel_model
