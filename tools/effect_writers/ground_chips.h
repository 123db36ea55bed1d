#pragma once

#include <cstdint>
#include <vector>

#include "tools/resource_writers/chip_writer.h"

// The ground contact effect's data: the chip file (index 0x11 of EFFECT.dat) holds 16 water
// ring chips and, from kGroundPrintBase on, 8 footprint chips, one a walking direction; the
// pattern file (0x12) holds 16 ring patterns, two sets of 8 directions. Every chip has a colour
// of its own that no sample map chip shows, so a test can tell ring and print pixels apart.

namespace qrvtools {

inline constexpr std::uint32_t kGroundChipIndex = 0x11;
inline constexpr std::uint32_t kGroundPatternIndex = 0x12;
inline constexpr int kGroundRingChips = 16;
inline constexpr int kGroundPrintChips = 8;
inline constexpr int kGroundPrintBase = kGroundRingChips;
inline constexpr int kGroundRingPatterns = 16;

// Red with a green of its own.
inline std::uint16_t GroundRingColour(int chip) {
  return static_cast<std::uint16_t>(0x7C00 | (2 * (chip & 15) + 1) << 5 | 4);
}
// Green with a blue of its own.
inline std::uint16_t GroundPrintColour(int direction) {
  return static_cast<std::uint16_t>(4 << 10 | 31 << 5 | (2 * (direction & 7) + 1));
}

// Odd ring chips have a translucent top row, so that preparation changes them.
inline ChipFields GroundChip(std::uint16_t colour, bool translucentTop) {
  ChipFields chip;
  for (auto& row : chip.pixels) row.fill(colour);
  for (auto& row : chip.alphas) row.fill(255);
  if (translucentTop) {
    chip.flags[0] = 0x8000;
    chip.alphas[0].fill(128);
  }
  return chip;
}

inline std::vector<ChipFields> GroundChipFields() {
  std::vector<ChipFields> chips;
  for (int k = 0; k < kGroundRingChips; ++k)
    chips.push_back(GroundChip(GroundRingColour(k), k % 2));
  for (int d = 0; d < kGroundPrintChips; ++d)
    chips.push_back(GroundChip(GroundPrintColour(d), false));
  return chips;
}

inline std::vector<std::uint8_t> BuildGroundChips() {
  const std::vector<ChipFields> chips = GroundChipFields();
  return BuildChips(chips);
}

// Pattern p fills all 16 cells: row r, column c shows ring chip (p + 4 r + c) mod 16.
inline std::uint16_t GroundPatternChip(int pattern, int row, int column) {
  return static_cast<std::uint16_t>((pattern + 4 * row + column) % kGroundRingChips);
}

inline std::vector<std::uint8_t> BuildGroundPatterns() {
  std::vector<PatternCells> patterns(kGroundRingPatterns);
  for (int p = 0; p < kGroundRingPatterns; ++p) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) patterns[p][4 * r + c] = GroundPatternChip(p, r, c);
    }
  }
  return BuildPatterns(patterns);
}

}  // namespace qrvtools
