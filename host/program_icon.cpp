/*
 * Computes the icon's pixels from a distance formula instead of loading an image.
 */
#include "host/program_icon.h"

#include <cstdlib>

namespace host {

std::array<std::uint32_t, kProgramIconSize * kProgramIconSize> ProgramIconPixels() {
  std::array<std::uint32_t, kProgramIconSize * kProgramIconSize> pixels{};
  for (int y = 0; y < kProgramIconSize; ++y) {
    for (int x = 0; x < kProgramIconSize; ++x) {
      // Doubling puts the centre, 15.5, on a whole number: x = 15 and x = 16 both give 1.
      const int distance = std::abs(2 * x - 31) + std::abs(2 * y - 31);  // twice the L1 radius
      std::uint32_t colour = 0;
      if (distance <= 24) {
        // Darkens downwards: inside the gem from 204 at row 4 to 112 at row 27, so it fits in a
        // byte.
        const std::uint32_t shade = static_cast<std::uint32_t>(96 + (31 - y) * 4);
        colour = 0xFF000000u | (shade / 3) << 16 | (shade / 2) << 8 | shade;
      } else if (distance <= 30) {
        colour = 0xFFE8F0FFu;
      }
      pixels[y * kProgramIconSize + x] = colour;
    }
  }
  return pixels;
}

}  // namespace host
