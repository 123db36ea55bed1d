#pragma once

#include <cstdint>

class Battle;

// Where the command input's field cursor stands and which grid height a cell has.
namespace input_field {

// The grid height of the cell at screen cell (x, y), searched down from `top`; -1 none.
std::int32_t CellHeight(const Battle& battle, std::int32_t x, std::int32_t y, std::int32_t top);
// Puts marker `marker` on the unit of `slot`.
void PlaceMarker(Battle& battle, std::int32_t marker, std::int32_t slot);
// Puts marker `marker` on the floor at map pixels (x, y).
void PlacePreview(Battle& battle, std::int32_t marker, std::int32_t x, std::int32_t y);

}  // namespace input_field
