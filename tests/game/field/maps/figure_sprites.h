#pragma once

// Standing figures for the map frames with actors: pattern p is a figure one chip wide and three
// high (head, shirt in colour p, legs) over the actor's own cell and the two cells above it.

#include <cstdint>
#include <vector>

#include "game/core/graphics/chip_set.h"

namespace maptest {

struct FigureSprites {
  explicit FigureSprites(std::vector<std::uint16_t> shirts)
      : chips(3 * shirts.size()), patterns(shirts.size()) {
    for (std::size_t p = 0; p < shirts.size(); ++p) {
      for (std::uint16_t& cell : patterns[p].cells) cell = kEmptyCell;
      for (int k = 0; k < 3; ++k) {
        // Column 1 of the pattern, its places counted from the bottom chip up.
        patterns[p].cells[6 - k] = static_cast<std::uint16_t>(3 * p + k);
        Paint(chips[3 * p + k], k, shirts[p]);
      }
    }
    set.Attach(chips.data(), patterns.data(), static_cast<std::int32_t>(chips.size()),
               static_cast<std::int32_t>(patterns.size()));
  }

  // Chip k of a figure: 0 a round head, 1 the shirt, 2 two legs.
  static void Paint(SpriteChip& chip, int k, std::uint16_t shirt) {
    for (int y = 0; y < 16; ++y) {
      chip.rows[y].mask = 0;
      chip.rows[y].flag = 0;
      for (int x = 0; x < 16; ++x) {
        std::uint16_t colour = 0;
        bool solid = false;
        if (k == 0) {
          const int dx = 2 * x - 15;
          const int dy = 2 * y - 19;
          solid = dx * dx + dy * dy < 120;
          colour = y == 8 && (x == 6 || x == 9) ? 0x0421 : 0x7E8C;
        } else if (k == 1) {
          solid = x >= 3 && x <= 12;
          colour = static_cast<std::uint16_t>(y < 2 || x == 3 || x == 12 ? shirt & 0x3DEF : shirt);
        } else {
          solid = y < 13 ? ((x >= 4 && x <= 6) || (x >= 9 && x <= 11)) : (x >= 3 && x <= 12);
          colour = static_cast<std::uint16_t>(y < 13 ? 0x1CE7 : 0x0842);
        }
        chip.rows[y].pixels[x] = solid ? colour : 0;
        if (!solid) chip.rows[y].mask |= static_cast<std::uint16_t>(0x8000 >> x);
        chip.alpha[y][x] = static_cast<std::uint8_t>(solid ? 255 : 0);
      }
    }
  }

  std::vector<SpriteChip> chips;
  std::vector<ChipPattern> patterns;
  ChipSet set;
};

}  // namespace maptest
