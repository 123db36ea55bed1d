#pragma once

// The cover masks and cover images of a layered chip map, one block pixel row at a time, as the
// rules state them: the reference the map's tile-by-tile fills are checked against. Header only:
// it reads the map's cells and driver chips.

#include <cstdint>
#include <vector>

#include "game/field/maps/layered_chip_map.h"

namespace cover_model {

inline std::int64_t FloorDiv(std::int64_t v, std::int64_t m) {
  return v >= 0 ? v / m : -((-v + m - 1) / m);
}
inline std::int64_t Rem(std::int64_t v, std::int64_t m) { return v - FloorDiv(v, m) * m; }

// Where block row m (0..63) of a sprite at pixel row y lies: cell row, chip row, tile row.
struct BlockRow {
  int cellRow;
  int chipRow;
  int tile;
};
inline BlockRow RowOf(std::int32_t y, int m) {
  const std::int64_t pixel = (FloorDiv(y, 16) - 3) * 16 + Rem(y, 16) + m;
  return BlockRow{static_cast<int>(Rem(FloorDiv(pixel, 16), 100)), static_cast<int>(Rem(pixel, 16)),
                  static_cast<int>((Rem(y, 16) + m) / 16)};
}

inline int ColumnOf(std::int32_t cellX, int k) {
  return static_cast<int>(Rem(std::int64_t{cellX} - 1 + k, 128));
}

// The 64 x 5 words of DrawCover (no animated chips).
inline std::vector<std::uint16_t> CoverMask(const LayeredChipMap& map, std::int32_t cellX,
                                            std::int32_t y, std::int32_t z) {
  std::vector<std::uint16_t> words(64 * 5);
  const std::int64_t ym = Rem(y, 16);
  for (int m = 0; m < 64; ++m) {
    const BlockRow row = RowOf(y, m);
    for (int k = 0; k < 5; ++k) {
      const MapCell& cell = map.Cell(ColumnOf(cellX, k), row.cellRow);
      const std::int64_t ground = 16 * std::int64_t{cell.height};
      const std::int64_t b = z + ym + 63 - 16 * row.tile - ground;
      std::uint16_t word = 0;
      if (b < 0) {
        word = 0xFFFF;
      } else if (b < 240) {
        // Sprite row m stands z + 63 - m pixels above the cell's ground.
        const std::int64_t e = z + 63 - m - ground;
        const std::uint8_t* levels = map.driverChips[cell.lower].levels + row.chipRow * 16;
        for (int i = 0; i < 16; ++i) {
          if (e < levels[i]) word |= static_cast<std::uint16_t>(1u << (15 - i));
        }
      }
      words[m * 5 + k] = word;
    }
  }
  return words;
}

// The 80 x 64 colours and weights of BuildCoverMask without an overlay.
inline void CoverImage(const LayeredChipMap& map, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::vector<std::uint16_t>& colours, std::vector<std::uint8_t>& weights) {
  colours.assign(80 * 64, 0);
  weights.assign(80 * 64, 0);
  const std::int64_t ym = Rem(y, 16);
  const std::int32_t cellX = static_cast<std::int32_t>(FloorDiv(x, 16));
  for (int m = 0; m < 64; ++m) {
    const BlockRow row = RowOf(y, m);
    const std::int64_t zRel = z + ym + 63 - 16 * row.tile;
    for (int k = 0; k < 5; ++k) {
      const MapCell& cell = map.Cell(ColumnOf(cellX, k), row.cellRow);
      const std::uint16_t* pixels = nullptr;
      const std::uint8_t* alpha = nullptr;
      const std::uint8_t* levels = nullptr;
      int uniform = 0;
      std::int64_t h = 0;
      const DriverMapChip& lower = map.driverChips[cell.lower];
      if (cell.upper != kNoUpperChip) {
        pixels = map.driverChips[cell.upper].pixels;
        alpha = map.alphaPlanes + cell.upper * 256;
        levels = map.driverChips[cell.upper].levels;
        h = 16 * std::int64_t{cell.upperLevel};
      } else if (lower.coverChip != kNoCoverChip) {
        pixels = map.driverChips[lower.coverChip].pixels;
        alpha = map.alphaPlanes + lower.coverChip * 256;
        levels = map.driverChips[lower.coverChip].levels;
        h = 16 * (std::int64_t{lower.coverLayer} + cell.height);
      } else {
        const int level = map.lightLevels[0];
        if (std::int64_t{map.lightHeight} + 16 < zRel || level >= 32) continue;
        pixels = map.lights[level];
        levels = map.zeroLevels;
        uniform = level;
        h = map.lightHeight;
      }
      const std::int64_t r = zRel - h;
      const bool copy = r <= 0 || (r < 32 && r - row.chipRow < levels[row.chipRow * 16]);
      if (!copy) continue;
      for (int i = 0; i < 16; ++i) {
        colours[m * 80 + k * 16 + i] = pixels[row.chipRow * 16 + i];
        weights[m * 80 + k * 16 + i] =
            alpha != nullptr ? alpha[row.chipRow * 16 + i] : static_cast<std::uint8_t>(uniform);
      }
    }
  }
}

}  // namespace cover_model
