/*
 * Draws the marker chips pixel by pixel and packs them with BuildChips. MarkerSheetChips walks the
 * chip numbers in order and picks a bracket, arrow, star or solid chip for each. A chip's number
 * is its position in the list, so every number must yield exactly one chip. The outline shapes
 * start from MarkerBlank and uncover pixels through MarkerPlot.
 */
#include "tools/battle_writers/marker_sheet.h"

#include <cstdlib>

#include "tools/battle_writers/battle_sheets.h"
#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {
namespace {

// RGB555 with red in the high bits: 0x7E00 is red 31, green 16, blue 0.
constexpr std::uint16_t kCursorYellow = 0x7FE0;
constexpr std::uint16_t kArrowWhite = 0x7FFF;
constexpr std::uint16_t kFlashOrange = 0x7E00;
constexpr int kMarkerSheetChips = kSharedSheetChips;

// A chip with every pixel hidden, to draw on.
ChipFields MarkerBlank() {
  ChipFields chip;
  chip.masks.fill(0xFFFF);
  return chip;
}

// Shows one pixel by setting its colour, full alpha and mask together; points off the chip are
// dropped. A set mask bit hides a pixel and bit 15 is the leftmost, so x = 3 clears 0x1000 and
// turns 0xFFFF into 0xEFFF.
void MarkerPlot(ChipFields& chip, int x, int y, std::uint16_t colour) {
  if (x < 0 || x > 15 || y < 0 || y > 15) return;
  const auto row = static_cast<std::size_t>(y);
  chip.pixels[row][static_cast<std::size_t>(x)] = colour;
  chip.alphas[row][static_cast<std::size_t>(x)] = 255;
  chip.masks[row] = static_cast<std::uint16_t>(chip.masks[row] & ~(0x8000u >> x));
}

// Four corner brackets `inset` pixels in from the chip's edge, each arm 4 pixels long.
ChipFields MarkerBracket(int inset) {
  ChipFields chip = MarkerBlank();
  const int lo = inset;
  const int hi = 15 - inset;
  for (int i = 0; i < 4; ++i) {
    for (const int y : {lo, hi}) {
      MarkerPlot(chip, lo + i, y, kCursorYellow);
      MarkerPlot(chip, hi - i, y, kCursorYellow);
    }
    for (const int x : {lo, hi}) {
      MarkerPlot(chip, x, lo + i, kCursorYellow);
      MarkerPlot(chip, x, hi - i, kCursorYellow);
    }
  }
  return chip;
}

// A downward arrow whose tip is `drop` pixels lower than in the first frame.
ChipFields MarkerArrow(int drop) {
  ChipFields chip = MarkerBlank();
  // The head narrows from 14 pixels (x 1 to 14) to a tip of 2 (x 7 and 8), at y = 10 + drop. With
  // the largest drop used, 3, the tip is at y = 13 and still on the chip.
  for (int row = 0; row < 7; ++row) {
    const int half = 6 - row;
    for (int x = 7 - half; x <= 8 + half; ++x) MarkerPlot(chip, x, 4 + drop + row, kArrowWhite);
  }
  for (int y = drop; y < 4 + drop; ++y) {
    MarkerPlot(chip, 7, y, kArrowWhite);
    MarkerPlot(chip, 8, y, kArrowWhite);
  }
  return chip;
}

// Eight rays from the middle, `length` pixels long.
ChipFields MarkerStar(int length) {
  ChipFields chip = MarkerBlank();
  // Step 0 is the middle itself, so length 1 gives a 3 x 3 block. Length 7 reaches from 1 to 15,
  // the last pixel that fits.
  for (int i = 0; i <= length; ++i) {
    for (const int dx : {-1, 0, 1}) {
      for (const int dy : {-1, 0, 1}) {
        if (dx != 0 || dy != 0) MarkerPlot(chip, 8 + dx * i, 8 + dy * i, kFlashOrange);
      }
    }
  }
  return chip;
}

// Leaves the masks as ChipFields starts them, unlike the drawn shapes.
ChipFields MarkerSolid(int n) {
  ChipFields chip;
  for (auto& row : chip.pixels) row.fill(FixtureChipColour(n));
  for (auto& row : chip.alphas) row.fill(255);
  return chip;
}

}  // namespace

std::vector<std::uint8_t> MarkerSheetChips() {
  // Indexed by the frame within each cursor: chip 26 is small cursor frame 2, with drop 2. If
  // kCursorFrameCount grows, the entries not listed become 0.
  static constexpr int kInsets[kCursorFrameCount] = {0, 1, 2, 1, 0};
  static constexpr int kDrops[kCursorFrameCount] = {0, 1, 2, 3, 2};
  std::vector<ChipFields> chips;
  chips.reserve(kMarkerSheetChips);
  for (int n = 0; n < kMarkerSheetChips; ++n) {
    if (n >= kLargeCursorChip && n < kLargeCursorChip + kCursorFrameCount) {
      chips.push_back(MarkerBracket(kInsets[n - kLargeCursorChip]));
    } else if (n >= kSmallCursorChip && n < kSmallCursorChip + kCursorFrameCount) {
      chips.push_back(MarkerArrow(kDrops[n - kSmallCursorChip]));
    } else if (n >= kFlashChip && n < kFlashChip + kFlashFrameCount) {
      chips.push_back(MarkerStar(1 + n - kFlashChip));
    } else {
      chips.push_back(MarkerSolid(n));
    }
  }
  return BuildChips(chips);
}

}  // namespace qrvtools
