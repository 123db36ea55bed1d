/*
 * Draws the chain links and the falling link's splash into 16x16 chips. Both start from a fully
 * hidden chip and uncover pixels one at a time through the same helper; the sheet builders then
 * collect the finished chips and hand them to the chip and pattern serializers.
 */
#include "tools/effect_writers/chain_sheets.h"

#include <algorithm>
#include <cmath>

namespace qrvtools {

namespace {

ChipFields HiddenChip() {
  ChipFields chip;
  chip.masks.fill(0xFFFF);
  return chip;
}

void Show(ChipFields& chip, int x, int y, std::uint16_t colour) {
  if (x < 0 || x > 15 || y < 0 || y > 15) return;
  // A set mask bit hides its pixel, bit 15 being column 0, so showing one clears its bit.
  chip.masks[y] = static_cast<std::uint16_t>(chip.masks[y] & ~(0x8000 >> x));
  chip.pixels[y][x] = colour;
  chip.alphas[y][x] = 255;
}

}  // namespace

ChipFields ChainLinkChip(int code, std::uint16_t colour) {
  ChipFields chip = HiddenChip();
  const int drop = 16 - std::clamp(code, 0, 16);
  // Pythagoras with the link as a hypotenuse of 16: code 8 drops 8 rows and spans sqrt(192),
  // rounded to 14 columns, from column 1. Code 0 would come out 0 wide, so the width is held to at
  // least 1.
  const int width =
      std::max(1, std::min(16, static_cast<int>(std::lround(std::sqrt(256.0 - drop * drop)))));
  const int left = (16 - width) / 2;
  const int top = drop > 0 ? 0 : 7;
  const int bottom = drop > 0 ? drop - 1 : 7;
  // 33 steps over at most 16 columns and rows leave no gap in the line.
  for (int s = 0; s <= 32; ++s) {
    const int x = left + (width - 1) * s / 32;
    const int y = top + (bottom - top) * s / 32;
    Show(chip, x, y, colour);
    // The second pixel thickens the link; for the flat code 16 it reaches column 16, which Show
    // drops.
    Show(chip, x + 1, y, colour);
  }
  return chip;
}

std::vector<ChipFields> ChainLinkSheetChips(std::uint16_t lightColour, std::uint16_t heavyColour) {
  std::vector<ChipFields> chips(kChainLinkSheetChips, HiddenChip());
  for (int code = 0; code < kChainLinkSlants; ++code) {
    chips[kLightLinkBase + code] = ChainLinkChip(code, lightColour);
    chips[kHeavyLinkBase + code] = ChainLinkChip(code, heavyColour);
  }
  return chips;
}

std::vector<std::uint8_t> BuildChainLinkSheet(std::uint16_t lightColour,
                                              std::uint16_t heavyColour) {
  return BuildChips(ChainLinkSheetChips(lightColour, heavyColour));
}

ChipFields SplashChip(int frame, std::uint16_t colour) {
  ChipFields chip = HiddenChip();
  // Radii run from 1.5 to 6.5, so even the widest ring stays inside the chip.
  const double radius = 1.5 + 1.25 * std::clamp(frame, 0, kSplashFrames - 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const double d = std::hypot(x - 7.5, y - 7.5);
      if (std::fabs(d - radius) < 0.75) Show(chip, x, y, colour);
    }
  }
  return chip;
}

std::vector<std::uint8_t> BuildSplashChips(std::uint16_t colour) {
  std::vector<ChipFields> chips;
  for (int f = 0; f < kSplashFrames; ++f) chips.push_back(SplashChip(f, colour));
  return BuildChips(chips);
}

std::vector<PatternCells> SplashPatternCells() {
  std::vector<PatternCells> patterns;
  for (int f = 0; f < kSplashFrames; ++f) {
    PatternCells cells;
    cells.fill(kNoChip);
    cells[12] = static_cast<std::uint16_t>(f);  // bottom row, left column
    patterns.push_back(cells);
  }
  return patterns;
}

std::vector<std::uint8_t> BuildSplashPatterns() { return BuildPatterns(SplashPatternCells()); }

}  // namespace qrvtools
