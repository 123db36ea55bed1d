/*
 * Tests how a battle decides whom an action reaches: the kind's category and status, the side
 * masks, the gathering and filtering of targets, and the checks for use, reach and area. Most
 * battle tests start from the same four units and go through Collect, which stores a command and
 * then has the battle build a target list from it. That call's result and the list's count are
 * separate answers, since an action may succeed with nobody in its list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/turns/battle_turns.h"
#include "host/random.h"
#include "tests/game/battle/turns/turn_fixture.h"

namespace {

using namespace turntest;

MagicCopy ActionOfKind(std::uint16_t kind) {
  MagicCopy action;
  action.words[1] = kind;
  return action;
}

// Copies just the first count entries, so whatever lies beyond them in the fixed array cannot
// affect a comparison.
std::vector<std::int32_t> Slots(const TargetList& list) {
  return {list.slots, list.slots + list.count};
}

TEST(TargetRuleTables, CategoryAndStatusOfEveryEffectKind) {
  struct Row {
    std::uint16_t kind;
    std::int32_t category;
    std::uint32_t status;
  };
  // Status is a mask here: kind 17 gives 1u << 11, the one row of category 2 that has a status.
  // The last three kinds, 32, 254 and 0xFFFF, have no entry of their own and fall back to category
  // 0 without a status.
  const Row rows[] = {
      {0, 0, 0},         {1, 1, 0},         {20, 1, 0},        {21, 1, 0},        {2, 2, 0},
      {3, 2, 0},         {25, 2, 0},        {26, 2, 0},        {31, 2, 0},        {17, 2, 1u << 11},
      {4, 3, 0},         {5, 3, 0},         {6, 3, 0},         {7, 4, 0},         {8, 5, 1u << 20},
      {10, 5, 1u << 13}, {12, 5, 1u << 21}, {15, 5, 1u << 22}, {28, 5, 1u << 22}, {16, 5, 1u << 23},
      {24, 5, 1u << 18}, {9, 6, 1u << 16},  {11, 6, 1u << 15}, {13, 6, 1u << 12}, {14, 6, 1u << 17},
      {18, 6, 1u << 24}, {19, 6, 1u << 14}, {22, 7, 0},        {23, 7, 0},        {27, 7, 0},
      {29, 7, 0},        {30, 7, 0},        {255, 7, 0},       {32, 0, 0},        {254, 0, 0},
      {0xFFFF, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(ActionCategory(ActionOfKind(row.kind)), row.category);
    EXPECT_EQ(Battle::ActionStatus(ActionOfKind(row.kind)), row.status);
  }
}

// Slots 0 and 1 are players and slots 8 and 9 enemies, all in row 10. Slots 8 and 9 stand on
// neighbouring columns, 20 and 21, so one area can catch both.
class TargetRulesTest : public TurnTest {
 protected:
  void SetUp() override {
    Start();
    AddUnit(0, kUnitPlayerSide, 10, 10);
    AddUnit(1, kUnitPlayerSide, 12, 10);
    AddUnit(8, kUnitEnemySide, 20, 10);
    AddUnit(9, kUnitEnemySide, 21, 10);
  }
  bool Collect(TargetList& list, std::int32_t slot, std::int32_t action, std::int32_t target,
               std::int32_t x = 0, std::int32_t y = 0) {
    // CollectTargets is given neither the target nor the cell, so the command has to hold them
    // before the call.
    battle_->SetCommand(slot, kCommandDefault, action, -1, target, kModeCell, x, y, 2);
    return battle_->CollectTargets(list, slot, action, -1);
  }
};

TEST_F(TargetRulesTest, SideMasksOfTheTargetFlags) {
  struct Case {
    std::uint16_t flags;
    std::uint32_t required;
    std::uint32_t forbidden;
  };
  // Seen from player slot 0, 0x04 asks for the player side and 0x10 for the enemy side. Adding
  // 0x08 moves kUnitFallen from forbidden to required: 0x05 forbids it, 0x0D demands it. 0x15
  // requires both side flags at once, which none of the fixture's units has.
  const Case cases[] = {
      {0x01, 0, kUnitAbsent | kUnitFallen},
      {0x05, kUnitPlayerSide, kUnitAbsent | kUnitFallen},
      {0x11, kUnitEnemySide, kUnitAbsent | kUnitFallen},
      {0x0D, kUnitPlayerSide | kUnitFallen, kUnitAbsent},
      {0x15, kUnitPlayerSide | kUnitEnemySide, kUnitAbsent | kUnitFallen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const TargetSideMasks masks = battle_->TargetSides(0, c.flags);
    EXPECT_EQ(masks.required, c.required);
    EXPECT_EQ(masks.forbidden, c.forbidden);
  }
  // Seen from an enemy the sides swap.
  EXPECT_EQ(battle_->TargetSides(8, 0x11).required, kUnitPlayerSide);
}

TEST_F(TargetRulesTest, BothSideBitsFindNobodyAndFallenOnlyFindsTheFallen) {
  EXPECT_FALSE(battle_->CanUse(0, kBothSides, true, true));
  TargetList list;
  // Collecting succeeds with an empty list, although CanUse has just refused the same action for
  // want of a target.
  EXPECT_TRUE(Collect(list, 0, kBothSides, -1));
  EXPECT_EQ(list.count, 0);

  EXPECT_FALSE(battle_->CanUse(0, kRevive, true, true));
  Unit(1).flags |= kUnitFallen;
  EXPECT_TRUE(battle_->CanUse(0, kRevive, true, true));
  EXPECT_TRUE(Collect(list, 0, kRevive, 1));
  EXPECT_EQ(Slots(list), std::vector<std::int32_t>{1});
  // Slot 0 is on the right side but has not fallen, so as a single target it makes the collection
  // fail.
  EXPECT_FALSE(Collect(list, 0, kRevive, 0));
}

TEST_F(TargetRulesTest, AConfusedUnitDrawsItsSideForEveryUse) {
  Unit(0).flags |= kUnitConfused;
  TargetList list;
  // One value is used up per collection. 1 and 3 are odd and turn the action on the user's own
  // side, the user included; 0 leaves it on the enemies.
  host::ScopedRandomScript draws({1, 0, 3});
  EXPECT_TRUE(Collect(list, 0, kAllFoes, -1));
  EXPECT_EQ(Slots(list), (std::vector<std::int32_t>{0, 1}));
  EXPECT_TRUE(Collect(list, 0, kAllFoes, -1));
  EXPECT_EQ(Slots(list), (std::vector<std::int32_t>{8, 9}));
  // Only the low bit of the draw counts.
  EXPECT_TRUE(Collect(list, 0, kAllFoes, -1));
  EXPECT_EQ(Slots(list), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(draws.Remaining(), 0u);
}

TEST_F(TargetRulesTest, AreasCountEvenWhenEmptyAndTheCentreIsTheUsersOldCell) {
  TargetList list;
  EXPECT_TRUE(Collect(list, 0, kAreaFire, -1, 40, 40));
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(Collect(list, 0, kAreaFire, -1, 21, 10));
  EXPECT_EQ(Slots(list), (std::vector<std::int32_t>{8, 9}));

  Unit(8).actor.actor.OldX = 22;
  Unit(8).actor.actor.OldY = 10;
  Unit(8).actor.actor.OldZ = 2;
  // The cell (1, 1) passed here is replaced: collecting writes the unit's old position into the
  // command, and the area is then centred there.
  EXPECT_TRUE(Collect(list, 8, kCentre, -1, 1, 1));
  EXPECT_EQ(Unit(8).command.targetX, 22);
  EXPECT_EQ(Unit(8).command.targetY, 10);
  EXPECT_EQ(Unit(8).command.targetZ, 2);
  EXPECT_EQ(Slots(list), std::vector<std::int32_t>{});
  // Row 10 is unchanged, so this puts unit 1 exactly on the centre (22, 10), where the enemy's
  // action finds it.
  Unit(1).actor.actor.X = 22;
  EXPECT_TRUE(Collect(list, 8, kCentre, -1, 1, 1));
  EXPECT_EQ(Slots(list), std::vector<std::int32_t>{1});
}

TEST_F(TargetRulesTest, HiddenUnitsAreNoTargetButTheirOwnUser) {
  Unit(8).flags |= kUnitHidden;
  Unit(0).flags |= kUnitHidden;
  TargetList list;
  EXPECT_FALSE(Collect(list, 0, kAttack, 8));
  // Being hidden does not stop a unit from choosing itself, while unit 1 below cannot heal the
  // same hidden unit.
  EXPECT_TRUE(Collect(list, 0, kHeal, 0));
  EXPECT_EQ(Slots(list), std::vector<std::int32_t>{0});
  EXPECT_FALSE(Collect(list, 1, kHeal, 0));
}

TEST_F(TargetRulesTest, ASingleTargetWithoutTargetSlotFindsNobody) {
  TargetList list;
  // No target, the first number after slots 0 to 13, and one far beyond them.
  for (const std::int32_t target : {-1, 14, 1000}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(Collect(list, 0, kAttack, target));
    EXPECT_EQ(list.count, 0);
  }
  // An empty slot is no target either.
  EXPECT_FALSE(Collect(list, 0, kAttack, 12));
}

// The list is filled by hand, so the side and hidden rules play no part. Bit 17 on unit 0 is the
// status of kind 14, and bit 24 on unit 1 that of kind 18. Kind 4 keeps the first, kind 5 keeps
// both, kind 6 keeps the fallen unit, and kind 1 drops nobody. The kept slots stay in their order.
TEST_F(TargetRulesTest, KindFiltersKeepTheUnitsTheActionCanWorkOn) {
  Unit(0).flags |= 1u << 17;
  Unit(1).flags |= 1u << 24;
  Unit(8).flags |= kUnitFallen;
  struct Case {
    std::uint16_t kind;
    std::vector<std::int32_t> kept;
  };
  const Case cases[] = {
      {4, {0}},
      {5, {0, 1}},
      {6, {8}},
      {1, {0, 1, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TargetList list;
    list.count = 4;
    list.slots[0] = 0;
    list.slots[1] = 1;
    list.slots[2] = 8;
    list.slots[3] = 9;
    battle_->FilterByKind(list, ActionOfKind(c.kind));
    EXPECT_EQ(Slots(list), c.kept);
  }
}

// The third argument of CanUse turns on the MP check and the fourth the silence check. An invalid
// id is refused even with both off.
TEST_F(TargetRulesTest, CanUseChecksIdFlagsCostAndSilence) {
  EXPECT_TRUE(battle_->CanUse(0, kAreaFire, true, true));
  EXPECT_FALSE(battle_->CanUse(0, 0xFFFF, false, false));
  EXPECT_FALSE(battle_->CanUse(0, -1, false, false));
  EXPECT_FALSE(battle_->CanUse(0, kUnusable, false, false));
  // A number beyond the table reads as an empty record, which is never usable.
  EXPECT_FALSE(battle_->CanUse(0, 500, false, false));
  // One MP check is enough to refuse the spell, as 9 does not cover its cost; the next call skips
  // that check and passes.
  Unit(0).mp = 9;
  EXPECT_FALSE(battle_->CanUse(0, kAreaFire, true, true));
  EXPECT_TRUE(battle_->CanUse(0, kAreaFire, false, true));
  // Bit 14 is the silence status, the one that effect kind 19 carries.
  Unit(0).flags |= 1u << 14;
  EXPECT_FALSE(battle_->CanUse(0, kAreaFire, false, true));
  EXPECT_TRUE(battle_->CanUse(0, kAreaFire, false, false));
  // Silence leaves the plain attack.
  EXPECT_TRUE(battle_->CanUse(0, kAttack, true, true));
}

TEST_F(TargetRulesTest, ReachAndAreaByUnitAndAction) {
  const auto withWords = [](std::uint16_t kind, std::uint16_t area, std::uint16_t reach) {
    MagicCopy action = ActionOfKind(kind);
    action.words[9] = area;
    action.words[10] = reach;
    return action;
  };
  // The status is edited in a local copy, so it must be stored back to count. Running this for
  // each case also clears the previous case's equipment.
  const auto equip = [this](std::int32_t slot, std::int16_t weapon, std::int16_t other) {
    CharacterStatus status = Unit(slot).stats.Status();
    status.Equipment[0] = weapon;
    status.Equipment[3] = other;
    Unit(slot).stats.SetStatus(status);
  };
  struct Case {
    const char* name;
    std::int32_t slot;
    std::int16_t weapon;
    std::int16_t other;
    std::uint32_t extraFlags;
    MagicCopy action;
    std::int32_t reach;
    std::int32_t area;
  };
  // The same words, area 8 and reach 10, stay 8 and 10 for player slot 0 but become 6 and 9 for
  // enemy slot 8. Flag bit 10 lifts that enemy reach to 13. For kind 0, a reach word of 1 gives 2
  // bare-handed and 3 with the long sword, and adding the short knife brings it back to 2.
  const Case cases[] = {
      {"bare attack", 0, -1, -1, 0, withWords(0, 0, 1), 2, 0},
      {"long sword", 0, kLongSword, -1, 0, withWords(0, 0, 1), 3, 0},
      {"bonus sum below 1", 0, kLongSword, kShortKnife, 0, withWords(0, 0, 1), 2, 0},
      {"player magic", 0, -1, -1, 0, withWords(1, 8, 10), 10, 8},
      {"enemy 5", 8, -1, -1, 0, withWords(1, 4, 5), 4, 4},
      {"enemy 10, area 8", 8, -1, -1, 0, withWords(1, 8, 10), 9, 6},
      {"enemy 4 unscaled", 8, -1, -1, 0, withWords(1, 5, 4), 4, 4},
      {"long reach flag", 8, -1, -1, 1u << 10, withWords(1, 0, 10), 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    equip(c.slot, c.weapon, c.other);
    // Saved so that a case's extra flag does not carry over into the next one.
    const std::uint32_t flags = Unit(c.slot).flags;
    Unit(c.slot).flags |= c.extraFlags;
    EXPECT_EQ(battle_->Reach(c.slot, c.action), c.reach);
    EXPECT_EQ(battle_->AreaSize(c.slot, c.action), c.area);
    Unit(c.slot).flags = flags;
  }
}

TEST_F(TargetRulesTest, SidesOfAUnit) {
  // Sides are relative to the unit asked: the enemy side is opposite for unit 1 and own for unit
  // 9.
  EXPECT_EQ(battle_->OwnSide(1), kPlayerSide);
  EXPECT_EQ(battle_->OppositeSide(1), kEnemySide);
  EXPECT_EQ(battle_->OwnSide(9), kEnemySide);
  EXPECT_EQ(battle_->OppositeSide(9), kPlayerSide);
}

}  // namespace
