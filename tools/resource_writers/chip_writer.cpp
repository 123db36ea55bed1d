/*
 * Turns RGBA sheets and text into the chip and pattern bytes of the archives. A sheet is cut into
 * 16 by 16 tiles, each tile becomes a ChipFields with its masks and flags derived from alpha, and
 * the fields are then serialized. Patterns take a similar path: text is parsed into cells in
 * visual order, and the reordering happens only when they are written.
 */
#include "tools/resource_writers/chip_writer.h"

#include <cctype>
#include <stdexcept>
#include <string>

#include "tools/archive/byte_append.h"

namespace qrvtools {

namespace {

ChipFields ChipAt(const NetpbmImage& sheet, std::int32_t left, std::int32_t top) {
  ChipFields chip;
  for (int r = 0; r < 16; ++r) {
    bool translucent = false;
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t alpha = sheet.Sample(left + i, top + r, 3);
      chip.pixels[r][i] =
          ToRgb555(sheet.Sample(left + i, top + r, 0), sheet.Sample(left + i, top + r, 1),
                   sheet.Sample(left + i, top + r, 2));
      chip.alphas[r][i] = alpha;
      // A hidden pixel sets its mask bit but does not make the row translucent, so a row of alphas
      // 0 and 255 alone has flag 0.
      if (alpha == 0) {
        chip.masks[r] |= static_cast<std::uint16_t>(0x8000 >> i);
      } else if (alpha < 255) {
        translucent = true;
      }
    }
    chip.flags[r] = translucent ? 0x8000 : 0;
  }
  return chip;
}

// The token must not be empty, which ParsePatternText ensures. The whole token has to be consumed,
// so "12x" fails. A leading minus is refused separately because stoul accepts it and wraps the
// value.
std::uint16_t ParseCell(const std::string& token) {
  if (token == "-") return kNoChip;
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(token, &used, 0);
  } catch (const std::exception&) {
    // No characters used can never match the length of a non-empty token, so a failed conversion
    // ends in the same error as a partly read one.
    used = 0;
  }
  if (used != token.size() || token.front() == '-' || value > 0xFFFF) {
    throw std::invalid_argument("bad chip number '" + token + "'");
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::uint16_t ToRgb555(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Red lands in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; (255, 128, 8) gives 0x7E01.
  return static_cast<std::uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | blue >> 3);
}

std::vector<std::uint8_t> BuildChips(std::span<const ChipFields> chips) {
  std::vector<std::uint8_t> out;
  out.reserve(chips.size() * kChipBytes);
  for (const ChipFields& chip : chips) {
    // Each row is its mask, its flag and 16 pixels, 36 bytes in all; 16 rows make 576, and the 256
    // alphas after them bring the chip to 832.
    for (int r = 0; r < 16; ++r) {
      PutU16(out, chip.masks[r]);
      PutU16(out, chip.flags[r]);
      for (const std::uint16_t pixel : chip.pixels[r]) PutU16(out, pixel);
    }
    for (const auto& row : chip.alphas) out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<ChipFields> ChipsFromSheet(const NetpbmImage& sheet) {
  if (sheet.depth != 4) throw std::invalid_argument("a chip sheet needs RGB and alpha");
  if (sheet.width <= 0 || sheet.height <= 0 || sheet.width % 16 != 0 || sheet.height % 16 != 0) {
    throw std::invalid_argument("a chip sheet's sides are multiples of 16");
  }
  std::vector<ChipFields> chips;
  for (std::int32_t top = 0; top < sheet.height; top += 16) {
    for (std::int32_t left = 0; left < sheet.width; left += 16) {
      chips.push_back(ChipAt(sheet, left, top));
    }
  }
  return chips;
}

std::vector<std::uint8_t> BuildChipSheet(const NetpbmImage& sheet) {
  return BuildChips(ChipsFromSheet(sheet));
}

std::vector<std::uint8_t> BuildPatterns(std::span<const PatternCells> patterns) {
  std::vector<std::uint8_t> out;
  out.reserve(patterns.size() * kPatternBytes);
  for (const PatternCells& cells : patterns) {
    for (int column = 0; column < 4; ++column) {
      // Column 0 is written as cells 12, 8, 4, 0, then column 1 as 13, 9, 5, 1.
      for (int row = 3; row >= 0; --row) PutU16(out, cells[row * 4 + column]);
    }
  }
  return out;
}

std::vector<PatternCells> ParsePatternText(std::string_view text) {
  std::vector<PatternCells> patterns;
  PatternCells current{};
  int filled = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '#') {
      while (pos < text.size() && text[pos] != '\n') ++pos;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++pos;
    } else {
      std::string token;
      // A '#' also ends a token, so a comment may follow a number without a space.
      while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])) &&
             text[pos] != '#') {
        token.push_back(text[pos++]);
      }
      current[filled++] = ParseCell(token);
      if (filled == 16) {
        // Reusing the array is harmless, as the next pattern is pushed only after all 16 cells
        // have been overwritten.
        patterns.push_back(current);
        filled = 0;
      }
    }
  }
  if (filled != 0) {
    throw std::invalid_argument("the last pattern has " + std::to_string(filled) +
                                " of its 16 cells");
  }
  return patterns;
}

}  // namespace qrvtools
