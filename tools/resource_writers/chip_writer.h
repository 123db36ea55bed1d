#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/resource_writers/netpbm.h"

// Chip-sheet and chip-pattern entries, written as the archives hold them (before the game
// prepares them): chips of 832 bytes with RGB555 pixels and alphas 0..255, patterns of 16
// chip numbers.

namespace qrvtools {

inline constexpr std::size_t kChipBytes = 832;
inline constexpr std::size_t kPatternBytes = 32;
inline constexpr std::uint16_t kNoChip = 0xFFFF;

// One chip field by field, so that a test can set any bit. Rows top first; in a mask bit 15 is
// the leftmost pixel and a set bit hides it; a flag with bit 15 set marks a translucent row.
struct ChipFields {
  std::array<std::uint16_t, 16> masks{};
  std::array<std::uint16_t, 16> flags{};
  std::array<std::array<std::uint16_t, 16>, 16> pixels{};  // [row][column], RGB555
  std::array<std::array<std::uint8_t, 16>, 16> alphas{};   // [row][column], 0..255
};

std::vector<std::uint8_t> BuildChips(std::span<const ChipFields> chips);

// RGB888 to RGB555, each channel c >> 3.
std::uint16_t ToRgb555(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The chips of an RGBA sheet (depth 4) whose sides are multiples of 16, left to right and top
// to bottom. A pixel of alpha 0 is hidden; a row is translucent when one of its shown pixels
// has alpha below 255. Throws std::invalid_argument for another depth or size.
std::vector<ChipFields> ChipsFromSheet(const NetpbmImage& sheet);
std::vector<std::uint8_t> BuildChipSheet(const NetpbmImage& sheet);

// A pattern's 16 chip numbers in visual order: four rows top to bottom, each four columns left
// to right; kNoChip for an empty cell.
using PatternCells = std::array<std::uint16_t, 16>;

// Written in the archives' order: column by column from the left, each bottom chip first.
std::vector<std::uint8_t> BuildPatterns(std::span<const PatternCells> patterns);

// Patterns as text: 16 tokens per pattern, each a number (decimal or 0x hex, at most 0xFFFF)
// or "-" for an empty cell; any layout of whitespace, '#' comments to the end of the line.
// Throws std::invalid_argument naming the bad token or an incomplete last pattern.
std::vector<PatternCells> ParsePatternText(std::string_view text);

}  // namespace qrvtools
