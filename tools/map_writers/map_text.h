#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/netpbm.h"

namespace qrvtools {

// A map set described in text, one statement a line ('#' at a line's start: a comment):
//   sheet <file.pam>               chips from an RGBA sheet of 16-pixel cells (chip 0 first)
//   chip <kind> <colour> [<alpha>] the next chip, one RGB555 colour, by the layered presets:
//                                  opaque, wall, light (alpha, default 160), fading or hole
//   speckle <chip> <colour> <step> every step-th pixel of a chip in a second colour
//   flags <chip> <flags>           a chip's flag word (decimal or 0x hex)
//   composite <c0> .. <c13> <mask> the next composite: 14 chips from the bottom and its mask
//   cells <x> <y>                  rows of cell tokens from (x, y) down, until "end"
//   rect <x> <y> <w> <h> <token>   every cell of the rectangle
//   animated <first> <columns> <rows> <frames> <period> <hold>
//   effect <kind> <p0> .. <p15>
// A cell token is lower[/upper@level][+extra][#flags][^height], numbers decimal or 0x hex.
// Errors throw std::invalid_argument naming the line.
struct MapText {
  MapFileSpec spec;
  std::vector<MapChipFields> chips;
  std::vector<CompositeFields> composites;
};

// `folder` resolves the sheet's path.
MapText ParseMapText(const std::string& text, const std::filesystem::path& folder);

// The chips of an RGBA sheet (depth 4, sides multiples of 16), left to right, top to bottom.
std::vector<MapChipFields> MapChipsFromSheet(const NetpbmImage& sheet);

}  // namespace qrvtools
