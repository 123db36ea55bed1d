/*
 * Maps item categories to display groups and each group to its saved flag. The table stores only
 * the last category of a group, so a group begins right after the previous one and the entries
 * must stay in ascending order.
 */
#include "game/menus/camp/item_category_table.h"

#include "game/core/state/game_state.h"
#include "game/menus/camp/item_texts.h"

const ItemCategoryEntry ItemCategoryTable[kItemGroups] = {
    {4, kItemGroupDrugLabel},    {6, kItemGroupBookLabel},       {7, kItemGroupItemLabel},
    {13, kItemGroupWeaponLabel}, {15, kItemGroupProtectorLabel}, {16, kItemGroupAccessoryLabel},
};

std::int32_t FirstCategoryOf(int group) {
  if (group <= 0 || group >= kItemGroups) return 0;
  // Group 3 starts at 7 + 1 = 8.
  return ItemCategoryTable[group - 1].lastCategory + 1;
}

int ItemGroupOf(int category) {
  if (category < 0) return -1;
  for (int group = 0; group < kItemGroups; ++group) {
    // Category 5 fails 5 <= 4 and passes 5 <= 6, giving group 1.
    if (category <= ItemCategoryTable[group].lastCategory) return group;
  }
  return -1;
}

std::uint8_t& GroupExpandedFlag(GameState& state, int group) {
  switch (group) {
    case 0:
      return state.CollapseDrug;
    case 1:
      return state.CollapseBook;
    case 2:
      return state.CollapseItem;
    case 3:
      return state.CollapseWeapon;
    case 4:
      return state.CollapseProtector;
    default:
      return state.CollapseAccessory;
  }
}
