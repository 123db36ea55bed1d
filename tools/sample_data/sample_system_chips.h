#pragma once

#include <cstdint>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {

// A framed chip with a diagonal, in colours that follow its number; every fourth chip has
// hidden corners.
ChipFields ShapeChip(int n);

// The system chips (4103): 96 chips of our own shapes, the text colours at 64.., plain colours
// after them up to 79, and the symbols the menus draw.
std::vector<std::uint8_t> SampleSystemChips();

// The menus' symbols among the system chips: 14 / 15 a group collapsed / expanded, 16 a
// diamond, 18 / 19 the magic pages' list and star, 25 / 26 up / down, 27 / 28 / 29 the
// comparison's equal, better and worse arrows, 78 / 79 an empty and a full use pip (three
// pixels wide at the left, so pips 4 pixels apart stay apart), 80..94 rings. Each is one ink
// colour; the rest of the chip is hidden.
bool IsMenuSymbolChip(int chip);
bool MenuSymbolInk(int chip, int x, int y);
std::uint16_t MenuSymbolColour(int chip);

// The portrait chip files of characters 0..13 (archive 0); character 0's is the chip file
// every scene shares.
inline constexpr FileId kSamplePortraitFiles[14] = {52, 53, 54, 55, 56, 57, 58,
                                                    59, 60, 61, 62, 63, 64, 113};
// Sixteen chips for character `character` (1..13): the shapes of the shared chips framed in
// the character's own colour (that of its face among the menu chips).
std::vector<std::uint8_t> SamplePortraitChips(int character);
// The colour of the frame of character `character`'s portrait chips.
std::uint16_t SamplePortraitFrameColour(int character);

}  // namespace qrvtools
