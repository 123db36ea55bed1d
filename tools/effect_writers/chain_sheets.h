#pragma once

#include <cstdint>
#include <vector>

#include "tools/resource_writers/chip_writer.h"

// The hanging chains' pictures: a link sheet with one link in 17 slants from each of the two
// link bases, and the splash a falling link leaves, as chips and patterns.

namespace qrvtools {

// Slant codes 0..16: code c is a link of length 16 that drops 16 - c pixels, so code 0 hangs
// straight down and code 16 lies flat.
inline constexpr int kChainLinkSlants = 17;
inline constexpr std::uint16_t kLightLinkBase = 16;
inline constexpr std::uint16_t kHeavyLinkBase = 192;
// Chips 0 .. 208: the heavy links end the sheet.
inline constexpr int kChainLinkSheetChips = kHeavyLinkBase + kChainLinkSlants;
inline constexpr int kSplashFrames = 5;

// The link of slant `code` (clamped to 0..16) in `colour` (RGB555): opaque where the link is,
// hidden elsewhere.
ChipFields ChainLinkChip(int code, std::uint16_t colour);
// Every chip of the sheet: the light links from base 16 and the heavy ones from base 192, all
// other chips hidden.
std::vector<ChipFields> ChainLinkSheetChips(std::uint16_t lightColour, std::uint16_t heavyColour);
std::vector<std::uint8_t> BuildChainLinkSheet(std::uint16_t lightColour, std::uint16_t heavyColour);

// Frame f of the splash: a ring around the chip's centre that widens from frame to frame.
ChipFields SplashChip(int frame, std::uint16_t colour);
std::vector<std::uint8_t> BuildSplashChips(std::uint16_t colour);
// Pattern f shows chip f in its first cell (the bottom chip of the left column); its other
// cells are empty.
std::vector<PatternCells> SplashPatternCells();
std::vector<std::uint8_t> BuildSplashPatterns();

}  // namespace qrvtools
