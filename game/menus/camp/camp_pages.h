#pragma once

#include <cstdint>

class ChipSet;
class Window;

// The six pages of the camp menu, in row order, each built in a window slot. Each returns
// null when the window pool is full. `portraits` holds one chip set per party slot (null
// for an empty slot); `menuChips` is the camp menus' chip set, whose pattern n is the small
// face of character n.
Window* NewMagicPage(ChipSet* const* portraits, ChipSet* menuChips);
Window* NewItemPage(ChipSet* const* portraits);
Window* NewEquipPage(ChipSet* menuChips);
Window* NewTacticsPage(ChipSet* const* portraits, ChipSet* menuChips);
Window* NewSaveLoadPage();
Window* NewOptionsPage(std::int32_t parent);
