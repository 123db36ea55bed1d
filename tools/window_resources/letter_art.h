#pragma once

// The project's own 5-column alphabet, shared by the sample's glyph tables and the words painted
// into the menu pictures.

#include <array>
#include <cstdint>

namespace qrvtools {

// Rows of a code's art: seven above the baseline, two below it for descenders.
inline constexpr int kArtRows = 9;

// The art's rows of `code` (32..127) as 5-bit values, bit 4 the leftmost column; blank for
// another code.
std::array<std::uint8_t, kArtRows> ArtRows(int code);

}  // namespace qrvtools
