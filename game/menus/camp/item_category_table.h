#pragma once

#include <cstdint>

struct GameState;

// The six groups the item lists show, each covering the item categories after the previous
// group's last one. Category 17 belongs to none.
struct ItemCategoryEntry {
  std::int32_t lastCategory;
  const char* label;  // GBK
};

inline constexpr int kItemGroups = 6;
extern const ItemCategoryEntry ItemCategoryTable[kItemGroups];

// The group's first item category; 0 outside 0..5 as well.
std::int32_t FirstCategoryOf(int group);
// The group showing an item category, -1 when none does.
int ItemGroupOf(int category);
// The saved flag of the group (CollapseDrug .. CollapseAccessory); non-zero shows it expanded.
std::uint8_t& GroupExpandedFlag(GameState& state, int group);
