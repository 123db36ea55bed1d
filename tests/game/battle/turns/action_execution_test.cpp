/*
 * Checks how a battle carries out actions: what a unit pays, which effects start, how the clock
 * moves and who gets a turn. A test gives a unit its command with SetCommand, calls ExecuteAction,
 * ExecuteReady or RunStartActions, and then checks the unit, the inventory, the clock and the
 * calls kept by the recording effect engine. That list and the battle live through the whole test,
 * so what one step leaves behind carries into the next unless the test resets it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/turns/battle_turns.h"
#include "game/core/state/game_state.h"
#include "tests/game/battle/turns/turn_fixture.h"

namespace {

using namespace turntest;

// Sets up a player-side unit in slot 4 at (10, 10) and an enemy in slot 8 on the next cell, with
// three potions in the inventory.
class ExecutionTest : public TurnTest {
 protected:
  void SetUp() override {
    // Start must come first: it builds the game and the battle that State and AddUnit reach into.
    Start();
    State().Inventory.Add(kPotionItem, 3, false);
    AddUnit(4, kUnitPlayerSide, 10, 10);
    AddUnit(8, kUnitEnemySide, 11, 10);
  }
  // Keeps the recorded calls that begin with the prefix, in their recorded order, so "end" picks
  // "end 0" but not "spotlight end".
  std::vector<std::string> Calls(const char* prefix) const {
    std::vector<std::string> kept;
    for (const std::string& call : effects_.calls) {
      if (call.starts_with(prefix)) kept.push_back(call);
    }
    return kept;
  }
};

// The costs of an action are paid only once its effect has an actor.
TEST_F(ExecutionTest, NothingIsPaidWhenNoEffectActorIsFree) {
  // AllocActor still records its "alloc" line before it returns null, which is why the check after
  // the loop looks at "start" calls.
  effects_.freeActors = 0;
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int32_t action;
    std::int32_t item;
    std::int32_t target;
  };
  const Case cases[] = {
      {"item", kCommandItem, kPotion, kPotionItem, 4},
      {"mp", kCommandCraft1, kAreaFire, -1, -1},
      {"magic", kCommandMagic, kAreaFire, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The command is set anew in each pass because the failed action before it has reset it to
    // kCommandNone.
    battle_->SetCommand(4, c.kind, c.action, c.item, c.target, kModeCell, 11, 10, 2);
    battle_->ExecuteAction(4, c.action, c.kind, false, true);
    EXPECT_EQ(State().Inventory.Count(kPotionItem), 3);
    EXPECT_EQ(Unit(4).mp, 100);
    EXPECT_EQ(Unit(4).uses, 0);
    EXPECT_EQ(Unit(4).command.kind, kCommandNone);
  }
  EXPECT_EQ(Calls("start").size(), 0u);
}

TEST_F(ExecutionTest, WithAnActorEachCostIsPaidOnce) {
  battle_->SetCommand(4, kCommandItem, kPotion, kPotionItem, 4, kModeApproach, 0, 0, 0);
  battle_->ExecuteAction(4, kPotion, kCommandItem, false, true);
  EXPECT_EQ(State().Inventory.Count(kPotionItem), 2);
  EXPECT_EQ(Unit(4).command.itemKey, -1);

  battle_->SetCommand(4, kCommandCraft1, kAreaFire, -1, -1, kModeCell, 11, 10, 2);
  battle_->ExecuteAction(4, kAreaFire, kCommandCraft1, false, true);
  EXPECT_EQ(Unit(4).mp, 90);
  // Counts calls of SpendMp, not points: the 10 MP go in a single call, leaving 100 - 10 = 90.
  EXPECT_EQ(Unit(4).payments, 1);

  battle_->SetCommand(4, kCommandMagic, kAreaFire, -1, -1, kModeCell, 11, 10, 2);
  battle_->ExecuteAction(4, kAreaFire, kCommandMagic, false, true);
  EXPECT_EQ(Unit(4).uses, 1);
  EXPECT_EQ(Unit(4).lastUse, kAreaFire);
  // Magic is paid with a counted use instead of MP, so this is still the one payment of the craft
  // before it.
  EXPECT_EQ(Unit(4).payments, 1);

  // A line reads owner, action, mode, target slots, then paramA after "a". The potion is action 4,
  // used by slot 4 on itself; the fire is action 1 aimed at cell (11, 10), where slot 8 stands.
  EXPECT_EQ(Calls("start"), (std::vector<std::string>{"start 4 4 mode 1 targets 4 a 4",
                                                      "start 4 1 mode 0 targets 8 a 1",
                                                      "start 4 1 mode 0 targets 8 a 1"}));
}

TEST_F(ExecutionTest, AnItemThatCannotBeTakenGivesItsActorBack) {
  // With the stock emptied, taking the potion fails after an actor was handed out. The first actor
  // handed out has index 0, so "free 0" below is that one going back.
  State().Inventory.Remove(kPotionItem, 3);
  battle_->SetCommand(4, kCommandItem, kPotion, kPotionItem, 4, kModeApproach, 0, 0, 0);
  battle_->ExecuteAction(4, kPotion, kCommandItem, false, true);
  EXPECT_EQ(Calls("free"), std::vector<std::string>{"free 0"});
  EXPECT_EQ(Calls("start").size(), 0u);
  EXPECT_EQ(Unit(4).command.kind, kCommandNone);
}

TEST_F(ExecutionTest, ASingleTargetCommandWithoutTargetResetsAndTouchesNothing) {
  battle_->SetCommand(4, kCommandCraft1, kHeal, -1, -1, kModeApproach, 0, 0, 0);
  battle_->ExecuteAction(4, kHeal, kCommandCraft1, true, true);
  // Not even an "alloc" is recorded, so the missing target is noticed before an actor is asked
  // for.
  EXPECT_TRUE(effects_.calls.empty());
  EXPECT_EQ(Unit(4).mp, 100);
  EXPECT_EQ(Unit(4).command.kind, kCommandNone);
}

TEST_F(ExecutionTest, TheEffectRunsFramesWithTheClockFrozenUntilItEnds) {
  // An actor stays in use for five ticks after it is handed out, so the action has to run five
  // frames before it can return.
  effects_.busyFrames = 5;
  battle_->SetCommand(4, kCommandDefault, kAttack, -1, 8, kModeApproach, 0, 0, 0);
  State().Time = 0x12300;
  game_->frameCounterA = 0x4500;
  const std::uint32_t time = State().Time;
  const std::uint32_t counter = game_->frameCounterA;
  // A zero-byte allocation serves to read the arena's position; the same address afterwards shows
  // that the action gave back what it took there.
  void* before = ArenaAlloc(0);
  battle_->ExecuteAction(4, kAttack, kCommandDefault, true, true);
  EXPECT_EQ(effects_.ticks, 5);
  // The base is clock minus frame counter at the start: 0x12300 - 0x4500 = 0xDE00. The counter
  // then gains 256 a frame, 5 * 256 = 0x500, while State().Time stands still.
  EXPECT_EQ(static_cast<std::uint32_t>(battle_->actionClockBase), time - counter);
  EXPECT_EQ(game_->frameCounterA - counter, 5u * 256u);
  EXPECT_EQ(State().Time, time);
  EXPECT_EQ(ArenaAlloc(0), before);
  EXPECT_EQ(effects_.calls.back(), "spotlight end");
  EXPECT_EQ(battle_->dimDuringAction, 1);
}

TEST_F(ExecutionTest, AnAnnouncedActionShowsItsNameBetweenTwoPauses) {
  // Actors are out of use at once, so the frames counted below come from the pauses alone.
  effects_.busyFrames = 0;
  battle_->SetCommand(4, kCommandDefault, kAnnounced, -1, 8, kModeApproach, 0, 0, 0);
  const std::uint32_t time = State().Time;
  battle_->ExecuteAction(4, kAnnounced, kCommandDefault, true, true);
  EXPECT_EQ(Calls("start"), (std::vector<std::string>{"start 4 104 mode 0 targets text big hit",
                                                      "start 4 9 mode 0 targets 8 a 9"}));
  // Unlike the frames of a running effect, the pauses let the clock move: 70 * 256 = 17920.
  EXPECT_EQ(State().Time - time, 70u * 256u);
  EXPECT_EQ(effects_.ticks, 25);
  EXPECT_EQ(effects_.deferredTicks, 70);
  // Without announce the name is not shown.
  effects_.calls.clear();
  battle_->ExecuteAction(4, kAnnounced, kCommandDefault, false, true);
  EXPECT_EQ(Calls("start").size(), 1u);
}

TEST_F(ExecutionTest, ADeferredEffectKeepsItsArenaAndLingerFramesRunOn) {
  // The 100 busy frames are not waited for: the clock moves by the 12 linger frames alone, 12 *
  // 256 = 3072, and the linger count is used up.
  effects_.busyFrames = 100;
  effects_.lingerFrames = 12;
  battle_->SetCommand(4, kCommandDefault, kDeferred, -1, -1, kModeStay, 0, 0, 0);
  const std::uint32_t time = State().Time;
  void* before = ArenaAlloc(0);
  battle_->ExecuteAction(4, kDeferred, kCommandDefault, false, true);
  EXPECT_EQ(State().Time - time, 12u * 256u);
  EXPECT_EQ(effects_.lingerFrames, 0);
  // The arena mark stays taken for the deferred effect.
  EXPECT_EQ(ArenaAlloc(0), before);
}

TEST_F(ExecutionTest, ReadyUnitsActInSlotOrderWhenTheirTargetIsInReach) {
  AddUnit(0, kUnitPlayerSide, 12, 10);
  AddUnit(9, kUnitEnemySide, 30, 10);
  for (const int slot : {0, 4, 8, 9}) Unit(slot).readiness = 7;
  battle_->SetCommand(8, kCommandAuto, kAttack, -1, 4, kModeApproach, 0, 0, 0);
  battle_->SetCommand(4, kCommandDefault, kAttack, -1, 8, kModeApproach, 0, 0, 0);
  // Out of reach: the attack reaches 1 + 1 cells.
  battle_->SetCommand(0, kCommandDefault, kAttack, -1, 9, kModeApproach, 0, 0, 0);
  // Every opponent, whatever the distance.
  battle_->SetCommand(9, kCommandAuto, kAllFoes, -1, -1, kModeStay, 0, 0, 0);
  for (const int slot : {0, 4, 8, 9}) Unit(slot).readiness = 7;
  battle_->ExecuteReady();
  // Slot 0 stands 18 cells from its target and is passed over. The others ask for an actor in
  // rising slot order, with actions 0, 0 and 3.
  EXPECT_EQ(Calls("alloc"), (std::vector<std::string>{"alloc 4 0", "alloc 8 0", "alloc 9 3"}));
  // (11, 10) lies toward greater x from (10, 10), which is direction 4.
  EXPECT_EQ(Unit(4).facing, 4);
  EXPECT_EQ(Unit(0).readiness, 7);
}

// Ready units act one after the other in the same frame: one felled by an earlier unit's action
// stays on the floor, whether it kept its command (an enemy, a member on auto) or not.
TEST_F(ExecutionTest, AUnitFelledByAnEarlierActionInTheSameFrameDoesNotAct) {
  AddUnit(9, kUnitEnemySide, 11, 11);
  AddUnit(5, kUnitPlayerSide, 10, 11);
  struct Case {
    std::int32_t victim;
    std::int32_t kind;
    std::int32_t target;
  };
  const Case cases[] = {
      {8, kCommandAuto, 4},     // an enemy
      {5, kCommandAuto, 9},     // a member on auto
      {5, kCommandDefault, 9},  // a member on the player's orders
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.victim);
    effects_.calls.clear();
    // Slot 5 is the victim twice, and a fallen flag left from the case before would keep it from
    // acting for the wrong reason.
    for (const int slot : {5, 8}) Unit(slot).flags &= ~kUnitFallen;
    battle_->SetCommand(4, kCommandDefault, kAttack, -1, 8, kModeApproach, 0, 0, 0);
    battle_->SetCommand(c.victim, c.kind, kAttack, -1, c.target, kModeApproach, 0, 0, 0);
    Unit(4).readiness = Unit(c.victim).readiness = 7;
    // The victim falls while slot 4's action is starting. Both victims sit in higher slots, so
    // their turn in ExecuteReady is still to come.
    effects_.onStart = [&](const EffectStart& start) {
      if (start.owner == 4) battle_->MarkFallen(c.victim);
    };
    battle_->ExecuteReady();
    EXPECT_EQ(Calls("alloc"), std::vector<std::string>{"alloc 4 0"});
    // The lost turn is used up, while a unit that is merely out of reach keeps its readiness.
    EXPECT_EQ(Unit(c.victim).readiness, 0);
  }
}

TEST_F(ExecutionTest, AChantTakesAnIndicatorAndTheActionRunsWhenItsWaitHasRunOut) {
  TestUnit& unit = Unit(8);
  // The variant becomes the effect number of the indicator, seen as 95 in the calls below.
  unit.chantVariant = 95;
  battle_->SetCommand(8, kCommandAuto, kChanted, -1, -1, kModeStay, 0, 0, 0);
  unit.readiness = 7;
  battle_->ExecuteReady();
  // Enemies chant longer: 30 + 20.
  EXPECT_EQ(Calls("start"), std::vector<std::string>{"start 8 95 mode 0 targets 8 a 50"});
  EXPECT_EQ(unit.atWait, 50);
  EXPECT_NE(unit.flags & kUnitChanting, 0u);

  // No frames are run here: the test puts the unit by hand into the state in which the chanted
  // action is due.
  unit.atWait = 0;
  unit.readiness = 5;
  battle_->ExecuteReady();
  EXPECT_EQ(Calls("find"), std::vector<std::string>{"find 8 95"});
  EXPECT_EQ(Calls("end"), std::vector<std::string>{"end 0"});
  EXPECT_EQ(Calls("start").back(), "start 8 11 mode 0 targets 4 a 11");
}

TEST_F(ExecutionTest, WithoutAFreeActorTheChantDoesNotStart) {
  effects_.freeActors = 0;
  battle_->SetCommand(8, kCommandAuto, kChanted, -1, -1, kModeStay, 0, 0, 0);
  Unit(8).readiness = 7;
  battle_->ExecuteReady();
  // The turn is dropped, not held for a retry: no chanting flag, no wait, and the readiness is
  // gone.
  EXPECT_EQ(Unit(8).flags & kUnitChanting, 0u);
  EXPECT_EQ(Unit(8).atWait, 0);
  EXPECT_EQ(Unit(8).readiness, 0);
}

TEST_F(ExecutionTest, StartActionsRunTheEquippedItemsActionsUnpaid) {
  CharacterStatus status = Unit(4).stats.Status();
  status.Equipment[0] = kRingItem;  // the weapon slot carries no start action
  status.Equipment[2] = kRingItem;
  status.Equipment[3] = kLongSword;
  // The status was taken as a copy, so the changed equipment takes hold only once it is written
  // back.
  Unit(4).stats.SetStatus(status);
  Unit(8).flags |= kUnitAbsent;
  battle_->RunStartActions();
  // Two rings give one start, from equipment slot 2. It is action 2, kHeal, with the wearer as its
  // own target, and its cost of 5 MP is not charged.
  EXPECT_EQ(Calls("start"), std::vector<std::string>{"start 4 2 mode 0 targets 4 a 2"});
  EXPECT_EQ(Unit(4).mp, 100);
  EXPECT_EQ(Unit(4).command.targetSlot, 4);
  EXPECT_EQ(battle_->dimDuringAction, 1);
}

}  // namespace
