#pragma once

#include <cstdint>
#include <vector>

// The battle's marker chips (entry 8832, patterns from the shared pattern file, pattern k the
// single chip k mod 32): the cursor frames and the flash drawn as outlines one can read on a
// golden image, every other chip the fixture's solid colour of its number.
namespace qrvtools {

// Chips 0..4: the large cursor, a corner bracket closing in and opening again. Chips 8..14: the
// AT-stop flash, a growing star. Chips 24..28: the small cursor, an arrow bobbing down and up.
inline constexpr int kLargeCursorChip = 0;
inline constexpr int kFlashChip = 8;
inline constexpr int kSmallCursorChip = 24;
inline constexpr int kCursorFrameCount = 5;
inline constexpr int kFlashFrameCount = 7;

std::vector<std::uint8_t> MarkerSheetChips();

}  // namespace qrvtools
