/*
 * Checks how a battle AI filters candidates, picks a target and turns the choice into a command,
 * first through its small helpers, then through whole strategies and decisions. Tests place units,
 * set hit points and flags, run a helper, ChooseTarget, Decide or a battle-level call, and read
 * back the command or the AI's fields. Random draws are usually scripted so that a choice has a
 * known result, and several tests also count the draws, since one draw more or less would shift
 * later choices. The last tests cover state that outlives a decision: a boss's last cell, the
 * shared prey, and the AI put back after a confused decision.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/ai/confused_ai.h"
#include "game/battle/rules/effect_random.h"
#include "game/core/base/arena.h"
#include "game/core/world/magic_rules.h"
#include "tests/game/battle/ai/ai_fixture.h"

namespace {

using namespace aitest;

// Copies just the first count entries, since whatever the array holds past count is not part of
// the list. The order is kept, so a comparison also checks that a filter did not reorder its
// candidates.
std::vector<std::int32_t> AiSlotsOf(const CandidateList& list) {
  return std::vector<std::int32_t>(list.slots, list.slots + list.count);
}

// Appends in the given order and relies on a new CandidateList starting with count 0. The caller
// must pass no more slots than the list's array can hold.
CandidateList AiListOf(std::initializer_list<std::int32_t> slots) {
  CandidateList list;
  for (std::int32_t s : slots) list.slots[list.count++] = s;
  return list;
}

using AiStrategiesTest = AiTest;

TEST_F(AiStrategiesTest, InitBindsTheUnitAndDrawsTheFirstDelay) {
  // The script has to be in place before the AI is created, because creation draws the delay. The
  // draw is reduced before it is stored: 95 ends up as a delay of 5.
  host::ScopedRandomScript draws({95});
  CreateBattleAI(8, 2);
  const BattleAI& ai = *battle_->units[8]->ai;
  EXPECT_EQ(ai.slot, 8);
  EXPECT_EQ(ai.unit, battle_->units[8]);
  EXPECT_EQ(ai.delay, 5);
  EXPECT_EQ(ai.posture, -1);
  EXPECT_EQ(ai.lastAction, -1);
  EXPECT_EQ(ai.noDelay, 0);
}

TEST_F(AiStrategiesTest, WhileTheDelayRunsOnlyPhysicalAttacksAreAllowedUnlessNoDelay) {
  struct Case {
    std::int32_t delay;
    std::uint8_t noDelay;
    std::int32_t mask;
    std::int32_t allowed;
  };
  // With a delay of 10 running, 0xEF keeps just bit 0x1, and 0x42, which lacks that bit, becomes
  // 0. A delay of 0 or below counts as run out, and noDelay lifts the limit whatever the delay.
  // Bit 0x10 is taken out even then, so 0xFF becomes 0xEF.
  const Case cases[] = {
      {10, 0, 0xEF, 0x1},  {10, 0, 0x42, 0x0},  {0, 0, 0xFF, 0xEF},
      {-3, 0, 0x42, 0x42}, {10, 1, 0x42, 0x42}, {10, 1, 0xFF, 0xEF},
  };
  BattleAI& ai = MakeAI(8, 2);
  for (const Case& c : cases) {
    // SetAllowedKinds filters with the values these fields hold when it is called. Set after it,
    // they would leave the mask filtered by the previous case.
    ai.delay = c.delay;
    ai.noDelay = c.noDelay;
    ai.SetAllowedKinds(c.mask);
    EXPECT_EQ(ai.allowedKinds, c.allowed) << c.delay << " " << int{c.noDelay} << " " << c.mask;
  }
  // Through a whole decision: the plain AI's magic is left out while the delay runs.
  SetAction(Unit(8), 0, kAiHit, 1);
  // At a weight of 100 against 1 the bolt would win almost any draw it took part in, so a plain
  // hit as the result points to the mask and not to luck.
  SetAction(Unit(8), 1, kAiBolt, 100);
  SetUseFlags(Unit(8), 0x3);
  // The magic list is drawn from whatever the kinds allow.
  for (int i = 0; i < 3; ++i) Unit(8).stats.SetWord(CharacterStats::kMagicListWord + i * 5 + 1, 0);
  Unit(8).command.kind = kCommandAuto;
  // The last case left noDelay at 1, which would let the bolt through, so both fields are put back
  // to a delay that is running.
  ai.delay = 40;
  ai.noDelay = 0;
  battle_->AIDecide(8);
  EXPECT_EQ(Unit(8).command.actionId, kAiHit);
}

TEST_F(AiStrategiesTest, OnActionRestartsTheDelayForAnythingButAPlainAttack) {
  BattleAI& plain = MakeAI(8, 2);
  BattleAI& tactics = MakeAI(0, 1);
  const MagicCopy bolt = Action(kAiBolt);
  {
    bool drew = false;
    // The script is empty and the callback notes a draw, so this checks two things: the delay
    // keeps its 7, and no random number is used up.
    host::ScopedRandomScript none({}, [&drew] { drew = true; });
    plain.delay = 7;
    plain.OnAction(8, Action(kAiHit));
    EXPECT_EQ(plain.delay, 7);
    EXPECT_FALSE(drew);
  }
  // One draw for each of the two OnAction calls below. A draw of 75 adds 15 to both delays, while
  // the fixed part differs: 30 for the type 2 AI and 10 for the type 1 AI, so 45 or 25 on top of
  // the wait of the action.
  host::ScopedRandomScript draws({75, 75});
  plain.OnAction(8, bolt);
  EXPECT_EQ(plain.delay, GetWaitAT(bolt, Unit(8).stats, true) + 15 + 30);
  tactics.OnAction(0, bolt);
  EXPECT_EQ(tactics.delay, GetWaitAT(bolt, Unit(0).stats, false) + 15 + 10);
}

TEST_F(AiStrategiesTest, PickNearestTakesATieByDrawAndNothingAt512OrMore) {
  BattleAI& ai = MakeAI(8, 2);
  // Slots 0 and 1 both 3 away; slot 9 5 away.
  Move(1, 18, 10);
  // Slot 9 is listed first although it is farther, so the result must come from distance. The two
  // tied slots keep their list order, 0 before 1, and the draw indexes them in that order.
  const CandidateList list = AiListOf({9, 0, 1});
  struct Case {
    int draw;
    std::int32_t chosen;
  };
  // The draw is taken modulo the number of tied slots: 0 and 4 leave 0 and give slot 0, while 1
  // and 3 leave 1 and give slot 1.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 1}, Case{4, 0}}) {
    host::ScopedRandomScript draws({c.draw});
    std::int32_t chosen = -1;
    EXPECT_TRUE(ai.PickNearest(list, chosen));
    EXPECT_EQ(chosen, c.chosen) << c.draw;
  }
  // From x 14, a unit at x 525 is 510 away and one at x 527 is 512.
  Move(9, 525, 10);
  Move(11, 527, 10);
  std::int32_t chosen = -1;
  {
    host::ScopedRandomScript draws({0});
    // Slot 11 comes first in the list but is exactly 512 away, so the limit itself is already too
    // far. At 510, slot 9 is still accepted.
    EXPECT_TRUE(ai.PickNearest(AiListOf({11, 9}), chosen));
    EXPECT_EQ(chosen, 9);
  }
  bool drew = false;
  host::ScopedRandomScript none({}, [&drew] { drew = true; });
  EXPECT_FALSE(ai.PickNearest(AiListOf({11}), chosen));
  // A unit out of play is never near.
  Unit(0).actor.actor.Status |= 0x80;
  EXPECT_FALSE(ai.PickNearest(AiListOf({0}), chosen));
  EXPECT_FALSE(drew);
}

TEST_F(AiStrategiesTest, FiltersKeepTheOrderAndSayWhetherAnyIsLeft) {
  BattleAI& ai = MakeAI(8, 2);
  Hp(0, 30);
  Hp(9, 49);
  Unit(1).flags |= 0x20000;
  Unit(9).flags |= 0x1000;
  // Slot 0's weakest element is 2 (the affinities run from element 3 down); slot 1 has none.
  for (int k = 0; k < 4; ++k) Unit(0).stats.SetWord(CharacterStats::kAffinityWord + k, 5);
  // Word k holds element 3 - k, so word 1 is element 2. With 1 there and 5 in the other three,
  // element 2 is the lowest.
  Unit(0).stats.SetWord(CharacterStats::kAffinityWord + 1, 1);
  // Filters shrink the list in place, so each check below starts from a fresh copy of this one.
  // The slots are deliberately out of numeric order: a filter that rebuilt the list by slot number
  // would fail.
  const CandidateList all = AiListOf({9, 0, 1, 10});
  CandidateList list = all;
  EXPECT_TRUE(ai.KeepHpBelow(list, 50));
  EXPECT_EQ(AiSlotsOf(list), (std::vector<std::int32_t>{9, 0}));
  list = all;
  // The limit is inclusive: slot 9 is exactly 5 away from slot 8 and stays, while slot 1 at 6 is
  // dropped.
  EXPECT_TRUE(ai.KeepInRange(list, 8, 5));
  EXPECT_EQ(AiSlotsOf(list), (std::vector<std::int32_t>{9, 0}));
  list = all;
  // The mask joins two bits. Slot 9 carries only 0x1000 and slot 1 only 0x20000, so one matching
  // bit is enough to be kept here, or to be dropped by DropWithFlags below.
  EXPECT_TRUE(ai.KeepWithFlags(list, 0x21000));
  EXPECT_EQ(AiSlotsOf(list), (std::vector<std::int32_t>{9, 1}));
  list = all;
  EXPECT_TRUE(ai.DropWithFlags(list, 0x21000));
  EXPECT_EQ(AiSlotsOf(list), (std::vector<std::int32_t>{0, 10}));
  list = all;
  EXPECT_TRUE(ai.DropSlot(list, 0));
  EXPECT_EQ(AiSlotsOf(list), (std::vector<std::int32_t>{9, 1, 10}));
  list = all;
  EXPECT_TRUE(ai.DropWeakTo(list, 2));
  EXPECT_EQ(AiSlotsOf(list), (std::vector<std::int32_t>{9, 1, 10}));
  list = all;
  EXPECT_TRUE(ai.DropWeakTo(list, 9));
  EXPECT_EQ(list.count, 4);
  list = AiListOf({0});
  // Slot 0 has exactly 30, and the bound is strict, so nothing is left. An emptied list is
  // reported as false with count 0, which callers can use to give up on a target.
  EXPECT_FALSE(ai.KeepHpBelow(list, 30));
  EXPECT_EQ(list.count, 0);
}

TEST_F(AiStrategiesTest, PickRandomAndPickLowestDefenceOnEmptyAndFullLists) {
  BattleAI& ai = MakeAI(8, 2);
  std::int32_t chosen = -1;
  {
    // Nothing to choose among takes no draw.
    bool drew = false;
    host::ScopedRandomScript none({}, [&drew] { drew = true; });
    EXPECT_FALSE(ai.PickRandom(CandidateList{}, chosen));
    EXPECT_FALSE(ai.PickLowestDefence(CandidateList{}, chosen));
    EXPECT_FALSE(drew);
  }
  // With three candidates the draw gives index 7 % 3 = 1, the second slot in the list.
  host::ScopedRandomScript draws({7});
  EXPECT_TRUE(ai.PickRandom(AiListOf({0, 1, 9}), chosen));
  EXPECT_EQ(chosen, 1);
  Unit(0).stats.SetWord(CharacterStats::kDefenceWord, 30);
  Unit(1).stats.SetWord(CharacterStats::kDefenceWord, 20);
  Unit(9).stats.SetWord(CharacterStats::kDefenceWord, 20);
  // Slots 1 and 9 tie at 20. The earlier one in the list wins, unlike PickNearest, which settles a
  // tie by a draw.
  EXPECT_TRUE(ai.PickLowestDefence(AiListOf({0, 1, 9}), chosen));
  EXPECT_EQ(chosen, 1);
}

// Bosses set weights to 0; a decision among nothing weighted draws nothing.
class AiZeroWeights : public BattleAI {
 public:
  // Opens the kinds and the magic list but leaves the weights alone, so the zeros set by the test
  // are still there when AIDecide comes to its weighted draw.
  void Decide() override {
    allowedKinds = 0xEF;
    useMagic = 1;
  }
};

TEST_F(AiStrategiesTest, AWeightedDrawWithNothingWeightedDrawsNothing) {
  SetUseFlags(Unit(8), 0xFFFFFFFFu);
  // The use flags above enable all 32 entries, so a decision without an action has to come from
  // the weights and not from entries being switched off.
  for (int i = 0; i < 32; ++i) SetAction(Unit(8), i, kAiHit, 0);
  for (int i = 0; i < 3; ++i) Unit(8).stats.SetWord(CharacterStats::kMagicListWord + i * 5 + 1, 0);
  AiZeroWeights zero;
  // Init runs before the empty script is installed, so a delay drawn here is not mistaken for a
  // draw made by the decision.
  zero.Init(8);
  Unit(8).ai = &zero;
  bool drew = false;
  host::ScopedRandomScript none({}, [&drew] { drew = true; });
  battle_->AIDecide(8);
  EXPECT_FALSE(drew);
  EXPECT_EQ(Unit(8).command.actionId, -1);
}

// One row per strategy: the action asked for, the state, the draws, and the command it leaves.
struct AiStrategyRow {
  const char* what;
  std::uint16_t action;
  // Runs after the AI is made, so it can change the units as well as AI fields such as
  // fixedTargets.
  void (*arrange)(AiTest&, BattleAI&) = nullptr;
  // Only the draws ChooseTarget itself takes. The loop puts a 0 in front for the draw made while
  // the AI is created.
  std::vector<int> draws = {};
  bool found = false;
  // A slot when the command aims at a unit, or -1 when it aims at a cell, as the area actions do.
  std::int32_t targetSlot = -1;
  BattleCell cell = {};
  std::int32_t type = 2;
  std::int32_t slot = 8;
};

TEST_F(AiStrategiesTest, EachCategoryHasItsStrategy) {
  // The cells follow from where the units stand: slot 8 at (14, 10), 0 at (10, 10), 1 at (10, 14),
  // 9 at (20, 10) and 10 at (14, 16). A row that leaves out found expects no target. The first row
  // lists a draw although slot 0 alone is nearest, so PickNearest draws even without a tie. In the
  // bolt row, draw 5 would give index 5 % 2 = 1 if slot 1 were in reach as well; the expected slot
  // 0 shows that it is not.
  const AiStrategyRow rows[] = {
      {.what = "attack: the nearest opponent",
       .action = kAiHit,
       .draws = {0},
       .found = true,
       .targetSlot = 0,
       .cell = {10, 10, 2}},
      {.what = "area attack: itself when an opponent is within the area",
       .action = kAiSweep,
       .arrange = [](AiTest& t, BattleAI&) { t.Move(0, 12, 10); },
       .found = true,
       .targetSlot = -1,
       .cell = {14, 10, 2}},
      {.what = "area attack: nobody within the area", .action = kAiSweep},
      {.what = "attack magic: a random opponent in reach",
       .action = kAiBolt,
       .draws = {5},
       .found = true,
       .targetSlot = 0,
       .cell = {10, 10, 2}},
      {.what = "attack magic: nobody in reach",
       .action = kAiBolt,
       .arrange = [](AiTest& t, BattleAI&) { t.Move(0, 0, 10); }},
      {.what = "area attack magic: itself",
       .action = kAiNova,
       .arrange = [](AiTest& t, BattleAI&) { t.Move(0, 12, 10); },
       .found = true,
       .targetSlot = -1,
       .cell = {14, 10, 2}},
      {.what = "recovery: the nearest ally below 50",
       .action = kAiMend,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Slot 10 is the most hurt, but distance decides once a unit is below the limit, and
             // slot 9 is nearer. Slot 11 sits on the limit of 50 and does not count.
             t.Hp(10, 40);
             t.Hp(9, 49);
             t.Hp(11, 50);
           },
       .draws = {0},
       .found = true,
       .targetSlot = 9,
       .cell = {20, 10, 2}},
      {.what = "recovery: nobody below 50", .action = kAiMend},
      {.what = "cure poison: the poisoned",
       .action = kAiAntidote,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(10).flags |= 0x20000; },
       .draws = {0},
       .found = true,
       .targetSlot = 10,
       .cell = {14, 16, 2}},
      {.what = "cure: the held",
       .action = kAiRemedy,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(9).flags |= 0x1000; },
       .draws = {0},
       .found = true,
       .targetSlot = 9,
       .cell = {20, 10, 2}},
      {.what = "revive: fallen units are never candidates",
       .action = kAiRaise,
       .arrange = [](AiTest& t, BattleAI&) { t.Fall(9); }},
      {.what = "revive: a fallen fixed target",
       .action = kAiRaise,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // The fixed list is the way a fallen unit can become a candidate. Slot 10 comes first
             // in it but still stands, so the revive passes over it and takes slot 9.
             t.Fall(9);
             ai.fixedTargets.count = 2;
             ai.fixedTargets.slots[0] = 10;
             ai.fixedTargets.slots[1] = 9;
           },
       .draws = {0},
       .found = true,
       .targetSlot = 9,
       .cell = {20, 10, 2}},
      {.what = "kind 4: never", .action = kAiOdd},
      {.what = "buff: itself when not yet buffed",
       .action = kAiHaste,
       .found = true,
       .targetSlot = 8,
       .cell = {14, 10, 2}},
      {.what = "buff: already buffed",
       .action = kAiHaste,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(8).flags |= 0x100000; }},
      {.what = "debuff: not the already confused",
       .action = kAiMuddle,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(0).flags |= kUnitConfused; }},
      {.what = "debuff: a random opponent in reach",
       .action = kAiMuddle,
       .draws = {3},
       .found = true,
       .targetSlot = 0,
       .cell = {10, 10, 2}},
      {.what = "special: only kind 22", .action = kAiWarp},
      // Type overrides.
      {.what = "weak point: the lowest defence",
       .action = kAiHit,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Slot 0 is nearer, so slot 1 can be chosen only for its lower defence. The row lists
             // no draw, because PickLowestDefence takes none.
             t.Unit(0).stats.SetWord(CharacterStats::kDefenceWord, 9);
             t.Unit(1).stats.SetWord(CharacterStats::kDefenceWord, 3);
           },
       .found = true,
       .targetSlot = 1,
       .cell = {10, 14, 2},
       .type = 12},
      {.what = "tactics: magic drops the weak, then the nearest when none is in reach",
       .action = kAiBolt,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Makes slot 0 weakest in element 2, so the bolt drops it although it is in reach.
             // Slot 1, left alone and out of reach, is then taken as the nearest.
             for (int k = 0; k < 4; ++k) {
               t.Unit(0).stats.SetWord(CharacterStats::kAffinityWord + k, k == 1 ? 1 : 5);
             }
           },
       .draws = {0},
       .found = true,
       .targetSlot = 1,
       .cell = {10, 14, 2},
       .type = 1},
      {.what = "tactics: magic finds nobody once the weak are dropped",
       .action = kAiBolt,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // With both opponents dropped, the fallback to the nearest has nothing to work on: it
             // does not bring back those the filter removed.
             for (int k = 0; k < 4; ++k) {
               t.Unit(0).stats.SetWord(CharacterStats::kAffinityWord + k, k == 1 ? 1 : 5);
               t.Unit(1).stats.SetWord(CharacterStats::kAffinityWord + k, k == 1 ? 1 : 5);
             }
           },
       .type = 1},
      {.what = "tactics: heals below 45, never a spirit",
       .action = kAiMend,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // The spirit in slot 4 is more hurt than slot 1 and stands closer to slot 0, so if it
             // were a candidate it would be chosen.
             t.Unit(0).commandSkill = 0;
             t.Hp(1, 44);
             t.Place(4, kUnitPlayerSide | kUnitSpirit, 10, 12);
             t.Hp(4, 10);
           },
       .draws = {0},
       .found = true,
       .targetSlot = 1,
       .cell = {10, 14, 2},
       .type = 1,
       .slot = 0},
      {.what = "tactics: no heal at 45 outside tactic 4",
       .action = kAiMend,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(1, 45); },
       .type = 1,
       .slot = 0},
      {.what = "tactics: heals below 65 under tactic 4",
       .action = kAiMend,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // The skill row counts from 0, so row 3 is tactic 4. That tactic raises the limit
             // from 45 to 65, and 64 is just under it.
             t.Unit(0).commandSkill = 3;
             t.Hp(1, 64);
           },
       .draws = {0},
       .found = true,
       .targetSlot = 1,
       .cell = {10, 14, 2},
       .type = 1,
       .slot = 0},
      {.what = "tactics: an area heal centres on itself",
       .action = kAiBigMend,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Slot 1 is hurt and moved to two rows from slot 0, inside the area. The command then
             // carries the healer's own cell and no slot.
             t.Hp(1, 10);
             t.Move(1, 10, 12);
           },
       .found = true,
       .targetSlot = -1,
       .cell = {10, 10, 2},
       .type = 1,
       .slot = 0},
      {.what = "threshold boss: recovery on itself",
       .action = kAiMend,
       .found = true,
       .targetSlot = 8,
       .cell = {14, 10, 2},
       .type = 13},
      {.what = "rally boss: a random ally not yet buffed",
       .action = kAiHaste,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(8).flags |= 0x100000; },
       .draws = {1},
       .found = true,
       .targetSlot = 10,
       .cell = {14, 16, 2},
       .type = 17},
      {.what = "support: the nearest ally below 70",
       .action = kAiMend,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // One point on either side of the strict limit of 70: slot 9 is nearer but sits on
             // it, so the farther slot 10 is healed.
             t.Hp(10, 69);
             t.Hp(9, 70);
           },
       .draws = {0},
       .found = true,
       .targetSlot = 10,
       .cell = {14, 16, 2},
       .type = 18},
      {.what = "support: buffs others only",
       .action = kAiHaste,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Slot 9 is already buffed and slots 11 and 12 are down, which leaves slot 10. Slot 8
             // is not buffed either, so passing it over shows that this type leaves itself out.
             t.Unit(9).flags |= 0x100000;
             t.Fall(11);
             t.Fall(12);
           },
       .draws = {0},
       .found = true,
       .targetSlot = 10,
       .cell = {14, 16, 2},
       .type = 18},
      {.what = "boss part: a special on itself",
       .action = kAiWarp,
       .found = true,
       .targetSlot = 8,
       .cell = {14, 10, 2},
       .type = 23},
      {.what = "boss core: no cure while its side parts stand",
       .action = kAiRemedy,
       .type = 25,
       .slot = 10},
      {.what = "boss core: a cure on itself once a side part fell",
       .action = kAiRemedy,
       .arrange = [](AiTest& t, BattleAI&) { t.Fall(12); },
       .found = true,
       .targetSlot = 10,
       .cell = {14, 16, 2},
       .type = 25,
       .slot = 10},
  };
  for (const AiStrategyRow& row : rows) {
    SCOPED_TRACE(row.what);
    // The test framework has already run SetUp once and will run TearDown once more at the end, so
    // calling them in this order for each row keeps the pairs balanced and gives the row untouched
    // units.
    TearDown();
    SetUp();
    std::vector<int> draws = {0};
    draws.insert(draws.end(), row.draws.begin(), row.draws.end());
    // Installed after SetUp and before MakeAI, so the leading 0 goes to the AI's creation and the
    // row's own draws are left for ChooseTarget.
    host::ScopedRandomScript script(draws);
    BattleAI& ai = MakeAI(row.slot, row.type);
    ai.targetMode = 1;
    if (row.arrange != nullptr) row.arrange(*this, ai);
    BattleCommand command;
    // A slot no row expects, so a successful ChooseTarget that failed to write the field would be
    // noticed.
    command.targetSlot = 77;
    EXPECT_EQ(ai.ChooseTarget(command, row.action), row.found);
    EXPECT_EQ(script.Remaining(), 0u);
    // Without a target the command's fields are left out of the check, so a row that expects none
    // need not state a cell.
    if (!row.found) continue;
    EXPECT_EQ(command.targetSlot, row.targetSlot);
    EXPECT_EQ(command.targetX, row.cell.x);
    EXPECT_EQ(command.targetY, row.cell.y);
    EXPECT_EQ(command.targetZ, row.cell.z);
    EXPECT_EQ(command.targetMode, 1);
  }
}

TEST_F(AiStrategiesTest, FillCommandSetsTheSlotByRangeKind) {
  BattleAI& ai = MakeAI(8, 2);
  ai.targetMode = 5;
  struct Case {
    std::uint16_t range;
    std::int32_t slot;
  };
  // Kinds 1 to 3 store the target's slot, kinds 4, 6 and 8 store -1, and kinds 0 and 9 leave the
  // 77 that was there. The cell of slot 1 and the AI's target mode are written in all eight cases.
  for (const Case& c : {Case{0, 77}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, -1}, Case{6, -1},
                        Case{8, -1}, Case{9, 77}}) {
    MagicCopy action;
    action.words[8] = c.range;
    BattleCommand command;
    command.targetSlot = 77;
    ai.FillCommand(command, 1, action);
    EXPECT_EQ(command.targetSlot, c.slot) << c.range;
    EXPECT_EQ(command.targetX, 10);
    EXPECT_EQ(command.targetY, 14);
    EXPECT_EQ(command.targetZ, 2);
    EXPECT_EQ(command.targetMode, 5);
  }
}

class AiApproachTest : public AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    // A flat grid of height 2, the same as the z of the units. The grid keeps a raw pointer into
    // cells_, so the vector must not be resized after data() is taken; tests change single cells
    // instead.
    cells_.assign(kGridColumns * 40, GridCell{2, 0, 0});
    battle_->grid.rows = 40;
    battle_->grid.cells = cells_.data();
  }
  GridCell& CellAt(std::int32_t column, std::int32_t row) {
    return cells_[row * kGridColumns + column];
  }
  // Asks the plain AI of slot 8 for a dash at the candidates, the search starting at `start`.
  bool Dash(std::initializer_list<std::int32_t> candidates, int start, BattleCommand& command) {
    BattleAI& ai = *battle_->units[8]->ai;
    // The fixed list replaces the AI's own search for candidates, so a test decides which slots
    // are considered and in what order.
    ai.fixedTargets = AiListOf(candidates);
    host::ScopedRandomScript draws({start});
    return ai.ChooseTarget(command, kAiDash);
  }
  std::vector<GridCell> cells_;
};

TEST_F(AiApproachTest, ASpecialDashGoesBesideTheFirstFarCandidateFromARandomStart) {
  MakeAI(8, 2);
  BattleCommand command;
  // Slot 0 is 3 away and slot 9 5: both too near. Slot 11 stands at column 30, row 12.
  ASSERT_TRUE(Dash({0, 9, 11}, 4, command));
  // A target's y is two less than the grid row here: slot 11's right-hand cell is column 32, row
  // 12, which the command gives as y 10. The same shift applies to the cells changed below.
  EXPECT_EQ(command.targetX, 32);
  EXPECT_EQ(command.targetY, 10);
  EXPECT_EQ(command.targetZ, 2);
  // The target slot is set as for slot 0.
  EXPECT_EQ(command.targetSlot, 0);

  // The cell to the right: too high, then taken; the row below is next, then the row above.
  CellAt(32, 12).height = 5;
  ASSERT_TRUE(Dash({11}, 0, command));
  EXPECT_EQ(command.targetX, 30);
  EXPECT_EQ(command.targetY, 11);
  // The height is put back so that the unit placed next is the only thing blocking this cell.
  CellAt(32, 12).height = 2;
  Place(13, kUnitEnemySide, 32, 10);
  CellAt(30, 13).height = 0;
  ASSERT_TRUE(Dash({11}, 0, command));
  EXPECT_EQ(command.targetX, 30);
  EXPECT_EQ(command.targetY, 9);
  CellAt(30, 11).height = 0;
  // The right, lower and upper cells of slot 11 are now all blocked, and slot 0 is too near to
  // dash at, so no candidate remains.
  EXPECT_FALSE(Dash({11, 0}, 0, command));
}

TEST_F(AiStrategiesTest, BlinkBossNeverBlinksToItsLastCell) {
  BlinkBossAI& ai = static_cast<BlinkBossAI&>(MakeAI(8, 14));
  const BattleCell cells[5] = {{15, 11, 7}, {15, 16, 6}, {9, 8, 7}, {21, 8, 7}, {15, 7, 8}};
  host::SeedRandom(77);
  std::int32_t last = ai.lastCell;
  for (int i = 0; i < 50; ++i) {
    BattleCommand command;
    ASSERT_TRUE(ai.ChooseTarget(command, kAiWarp));
    // Compared with the previous cell on each pass, including the value the AI started with. The
    // range checks that follow must stay ahead of the lookups, as lastCell indexes the table.
    EXPECT_NE(ai.lastCell, last);
    ASSERT_GE(ai.lastCell, 0);
    ASSERT_LT(ai.lastCell, 5);
    EXPECT_EQ(command.targetX, cells[ai.lastCell].x);
    EXPECT_EQ(command.targetY, cells[ai.lastCell].y);
    EXPECT_EQ(command.targetZ, cells[ai.lastCell].z);
    EXPECT_EQ(command.targetSlot, 8);
    last = ai.lastCell;
  }
}

TEST_F(AiStrategiesTest, WarpBossShufflesItsCellsWithTheEffectGenerator) {
  WarpBossAI& ai = static_cast<WarpBossAI&>(MakeAI(8, 22));
  BattleCell cells[6] = {{88, 21, 6}, {90, 25, 6},  {94, 17, 6},
                         {94, 20, 6}, {100, 18, 6}, {102, 22, 6}};
  // The expected order, from the generator's own rule: seed * 22695477 + 1, bits 16..30.
  std::uint32_t seed = 5963;
  // Each cell is swapped with one of all six, not just with those after it, and the order of swaps
  // matters. From 5963 the first step gives the value 635, and 635 % 6 = 5, so cells 0 and 5
  // change places first.
  for (int i = 0; i < 6; ++i) {
    seed = seed * 22695477u + 1u;
    const int value = static_cast<int>((seed >> 16) & 0x7FFF);
    std::swap(cells[i], cells[(value & 0xFFFF) % 6]);
  }
  bool drew = false;
  host::ScopedRandomScript none({}, [&drew] { drew = true; });
  // The shuffle reads this seed and not the battle's generator, which is why the script above
  // expects no draw at all.
  EffectRandomSeed = 5963;
  BattleCommand command;
  ASSERT_TRUE(ai.ChooseTarget(command, kAiWarp));
  EXPECT_EQ(command.targetX, cells[0].x);
  EXPECT_EQ(command.targetY, cells[0].y);
  EXPECT_EQ(command.targetSlot, 8);
  // Standing on the first cell, the boss takes the next one farther than 5.
  Move(8, cells[0].x, cells[0].y);
  Unit(8).actor.actor.Z = cells[0].z;
  EffectRandomSeed = 5963;
  ASSERT_TRUE(ai.ChooseTarget(command, kAiWarp));
  // Two of the cells share x 94, so x alone could match by chance. Both coordinates are folded
  // into one number, which is unambiguous because y stays below 100.
  EXPECT_NE(command.targetX * 100 + command.targetY, cells[0].x * 100 + cells[0].y);
  EXPECT_FALSE(drew);
}

TEST_F(AiStrategiesTest, PackHuntersShareOneTargetForNineHundredFramesOrUntilItFalls) {
  BattleAI& first = MakeAI(8, 11);
  BattleAI& second = MakeAI(9, 11);
  // Both hunters exist before the first decision, because creating one resets the shared hunt. The
  // clock then moves off its starting frame.
  Frames(1);
  {
    // A single draw serves two decisions: the first hunter picks slot 1 and the second takes the
    // pick over without drawing.
    host::ScopedRandomScript draws({1});
    first.Decide();
    second.Decide();
    EXPECT_EQ(draws.Remaining(), 0u);
  }
  EXPECT_EQ(AiSlotsOf(first.fixedTargets), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(AiSlotsOf(second.fixedTargets), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(first.posture, 268);
  // Character 3's posture started once, by the hunter that chose.
  EXPECT_EQ(second.posture, -1);
  // Exactly 900 frames after the choice the hunt still holds; the one frame added further down
  // ends it.
  Frames(900);
  {
    bool drew = false;
    host::ScopedRandomScript none({}, [&drew] { drew = true; });
    second.ClearFixedTargets();
    second.Decide();
    EXPECT_FALSE(drew);
  }
  Frames(1);
  {
    host::ScopedRandomScript draws({0});
    second.ClearFixedTargets();
    second.Decide();
  }
  EXPECT_EQ(AiSlotsOf(second.fixedTargets), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(second.posture, 265);
  // The target falls: the next decision draws a new one at once.
  Fall(0);
  {
    host::ScopedRandomScript draws({0});
    first.ClearFixedTargets();
    first.Decide();
  }
  EXPECT_EQ(AiSlotsOf(first.fixedTargets), (std::vector<std::int32_t>{1}));
  // A new hunter starts a new hunt.
  MakeAI(10, 11);
  // The target and the interval are static, shared by all hunters, so they would carry over from
  // an earlier battle if creation did not reset them.
  EXPECT_EQ(PackHunterAI::sharedTarget, 0);
  EXPECT_EQ(PackHunterAI::sharedInterval, 0u);
}

TEST_F(AiStrategiesTest, APackHunterChasingASpiritTakesItsOwnersPosture) {
  Place(5, kUnitPlayerSide | kUnitSpirit, 10, 18);
  BattleAI& ai = MakeAI(8, 11);
  Frames(1);
  // Standing: 0, 1 and 5; draw 2 takes slot 5, whose owner is member 1, character 3.
  host::ScopedRandomScript draws({2});
  ai.Decide();
  EXPECT_EQ(AiSlotsOf(ai.fixedTargets), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(ai.posture, 265 + 3);
}

TEST_F(AiStrategiesTest, AConfusedUnitStrikesAnyoneStandingButItself) {
  Fall(12);
  SetUseFlags(Unit(8), 0x1);
  BattleAI& own = MakeAI(8, 20);
  const std::vector<std::int32_t> others = {0, 1, 9, 10, 11};
  for (int pick = 0; pick < 5; ++pick) {
    // The confused AI is temporary. The arena mark must be the same after the decision, and the
    // unit must have its own AI back, or memory and behaviour would drift with each confused turn.
    void* before = ArenaBottom();
    // The confused AI's delay, the draw in the category, the draw among candidates, the
    // random target.
    host::ScopedRandomScript draws({0, 0, 0, pick});
    battle_->ConfusedDecide(8);
    EXPECT_EQ(draws.Remaining(), 0u);
    EXPECT_EQ(Unit(8).command.actionId, kAiHit);
    // Candidates come in slot order from both sides, without slot 8 itself and the fallen slot 12,
    // so the fourth draw indexes them directly.
    EXPECT_EQ(Unit(8).command.targetSlot, others[pick]);
    EXPECT_EQ(Unit(8).command.targetMode, kModeApproach);
    EXPECT_EQ(Unit(8).ai, &own);
    EXPECT_EQ(ArenaBottom(), before);
  }
}

TEST_F(AiStrategiesTest, TheTurnLoopLetsAConfusedUnitDecideThroughTheConfusedAI) {
  SetUseFlags(Unit(8), 0x1);
  BattleAI& own = MakeAI(8, 20);
  Unit(8).flags |= kUnitConfused;
  Unit(8).readiness = kMayDecide;
  Frames(100);
  host::SeedRandom(3);
  for (int decision = 0; decision < 20; ++decision) {
    // Moves the last decision 30 * 256 time units back so that AITiming finds a new one due. The
    // time is stamped again on deciding, so this is needed on each pass.
    Unit(8).aiTime = State().Time - 30 * 256;
    battle_->AITiming();
    EXPECT_EQ(Unit(8).command.actionId, kAiHit);
    EXPECT_NE(Unit(8).command.targetSlot, 8);
    EXPECT_EQ(Unit(8).aiTime, State().Time);
    EXPECT_EQ(Unit(8).ai, &own);
  }
}

TEST_F(AiStrategiesTest, AConfusedUnitIsNotGivenMagicFromItsList) {
  SetUseFlags(Unit(8), 0x0);
  MakeAI(8, 20);
  // The one draw is the confused AI's delay. With no action enabled, the decision ends at -1
  // rather than falling back on the magic list.
  host::ScopedRandomScript draws({0});
  battle_->ConfusedDecide(8);
  EXPECT_EQ(Unit(8).command.actionId, -1);
}

}  // namespace
