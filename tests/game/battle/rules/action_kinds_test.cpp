/*
 * Checks ActionKindOf against a hand-written table, then against every remaining 16-bit kind. Both
 * tests read the same table, so a kind that gains a category or status in the lookup fails the
 * sweep until it has a row here.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/battle/rules/target_rules.h"

namespace {

struct ActionKindCase {
  int effectKind;
  int category;
  // A bit number, not a mask, with -1 for no status.
  int statusBit;
};

constexpr ActionKindCase kActionKindCases[] = {
    {0, 0, -1},  {1, 1, -1},  {20, 1, -1}, {21, 1, -1}, {2, 2, -1},   {3, 2, -1},  {25, 2, -1},
    {26, 2, -1}, {31, 2, -1}, {17, 2, 11}, {4, 3, -1},  {5, 3, -1},   {6, 3, -1},  {7, 4, -1},
    {8, 5, 20},  {10, 5, 13}, {12, 5, 21}, {15, 5, 22}, {28, 5, 22},  {16, 5, 23}, {24, 5, 18},
    {9, 6, 16},  {11, 6, 15}, {13, 6, 12}, {14, 6, 17}, {18, 6, 24},  {19, 6, 14}, {22, 7, -1},
    {23, 7, -1}, {27, 7, -1}, {29, 7, -1}, {30, 7, -1}, {255, 7, -1},
};

TEST(ActionKindTable, EveryListedKindHasItsCategoryAndStatus) {
  for (const auto& c : kActionKindCases) {
    const ActionKindRow row = ActionKindOf(static_cast<std::uint16_t>(c.effectKind));
    EXPECT_EQ(row.category, c.category) << "effect kind " << c.effectKind;
    EXPECT_EQ(row.statusBit, c.statusBit) << "effect kind " << c.effectKind;
  }
}

TEST(ActionKindTable, EveryOtherKindIsCategoryZeroWithoutStatus) {
  std::set<int> listed;
  for (const auto& c : kActionKindCases) listed.insert(c.effectKind);
  // The counter is an int because a 16-bit one would wrap to 0 after 0xFFFF and never end the
  // loop.
  for (int kind = 0; kind <= 0xFFFF; ++kind) {
    if (listed.count(kind) != 0) continue;
    const ActionKindRow row = ActionKindOf(static_cast<std::uint16_t>(kind));
    ASSERT_EQ(row.category, 0) << "effect kind " << kind;
    ASSERT_EQ(row.statusBit, -1) << "effect kind " << kind;
  }
}

}  // namespace
