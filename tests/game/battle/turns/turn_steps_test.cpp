/*
 * Exercises the turn logic of a battle: waits that count down, the readiness bits they lead to,
 * commands, the AI's choice of action, and what a fall does to units aiming at the fallen one.
 * Tests place units by slot through the fixture, set a few fields by hand, call one battle routine
 * and read the unit back. Time is a counter of 256 units to the frame, which tests advance
 * themselves before calling the countdown or the AI check. AI tests also script the random draws,
 * so the order and number of draws are part of what they pin down.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/turns/battle_turns.h"
#include "host/random.h"
#include "tests/game/battle/turns/turn_fixture.h"
#include "tests/support/quiet_map.h"

namespace {

using turntest::TurnTest;
using namespace turntest;

// ---- AT countdown and readiness ---------------------------------------------------------------

TEST_F(TurnTest, AtRunsOutAfterSixtyWholeFramesAtEveryDivisor) {
  // One frame is 256 time units, so at divisor 4 each call adds 64 and a wait of 60 needs 240
  // calls. The wait may only drop when a whole frame has passed, not once per call.
  Start();
  for (const int divisor : {1, 2, 4}) {
    SCOPED_TRACE(divisor);
    TestUnit& unit = AddUnit(0, kUnitPlayerSide);
    unit.atWait = 60;
    State().Time = 0x100;
    int calls = 0;
    // The limit of 1000 ends the loop if the wait never reaches zero; the longest proper run takes
    // 240 calls.
    while (unit.atWait > 0 && calls < 1000) {
      State().Time += 256 / divisor;
      battle_->CountDownAT();
      ++calls;
    }
    EXPECT_EQ(calls, 60 * divisor);
    EXPECT_EQ(unit.readiness, kMayMove | kMayExecute | kMayDecide);
  }
}

TEST_F(TurnTest, NegativeAtNeverReadiesAndAtStopClearsOnlyWhenBothWaitsAreDone) {
  Start();
  // A wait of -1 is no countdown: 200 frames later it is still -1 and readiness is still 0.
  TestUnit& never = AddUnit(0, kUnitPlayerSide);
  never.atWait = -1;
  TestUnit& stopped = AddUnit(1, kUnitPlayerSide | kUnitAtStopped);
  stopped.atWait = 0;
  // The saved wait of 5 alone keeps the stopped flag up, although the running wait is already 0.
  // The flag goes only when neither wait has anything left.
  stopped.atSaved = 5;
  TestUnit& resumed = AddUnit(2, kUnitPlayerSide | kUnitAtStopped);
  for (int frame = 0; frame < 200; ++frame) {
    State().Time += 256;
    battle_->CountDownAT();
  }
  EXPECT_EQ(never.readiness, 0);
  EXPECT_EQ(never.atWait, -1);
  EXPECT_NE(stopped.flags & kUnitAtStopped, 0u);
  EXPECT_EQ(resumed.flags & kUnitAtStopped, 0u);
}

TEST_F(TurnTest, ReadinessFollowsTheUnitsState) {
  Start();
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int32_t interval;
    std::int32_t readiness;
  };
  // A free unit gets all three bits, 7. Holding takes off bit 1 and leaves 6, chanting takes off
  // bit 2 and leaves 5, and the remaining states give 0. The last row sets no flag at all: an
  // unfinished step interval is enough to block the unit.
  const Case cases[] = {
      {"free", 0, 0, 7},
      {"holding", kUnitHolding, 0, 6},
      {"chanting", kUnitChanting, 0, 5},
      {"fallen", kUnitFallen, 0, 0},
      {"stepping", kUnitStepping, 0, 0},
      {"spirit out", kUnitSpiritOut, 0, 0},
      {"held", kUnitHeld, 0, 0},
      {"stopped", kUnitStopped, 0, 0},
      {"mid-step", 0, 1024, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 3 is filled again in each round, and the idle count expected below is 0 or 1, so it
    // must start from zero each time.
    TestUnit& unit = AddUnit(3, kUnitPlayerSide | c.flags);
    unit.actor.actor.Interval = c.interval;
    battle_->UpdateReadiness(3);
    EXPECT_EQ(unit.readiness, c.readiness);
    // The idle motion is put back whenever the unit may move and its idle thread has ended.
    EXPECT_EQ(unit.idles, c.readiness != 0 ? 1 : 0);
  }
}

// ---- Commands ---------------------------------------------------------------------------------

TEST_F(TurnTest, TargetModesSetHoldingAndReadiness) {
  Start();
  struct Case {
    std::int32_t mode;
    bool holding;
    std::int32_t readiness;
  };
  // Every row starts from readiness 7. A mode that holds removes bit 1, and every mode here except
  // kModeCellHold removes bit 4, so kModeCell gives 3, kModeCellHold 6 and kModeIdle, which does
  // both, 2.
  const Case cases[] = {
      {kModeApproach, false, 3}, {kModeCellHold, true, 6}, {kModeCell, false, 3},
      {kModeStay, false, 3},     {kModeIdle, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TestUnit& unit = AddUnit(4, kUnitPlayerSide);
    unit.readiness = 7;
    // The approach row starts with the holding flag up, so the expected false shows that the
    // command clears it rather than merely not setting it.
    unit.flags |= c.mode == kModeApproach ? kUnitHolding : 0;
    battle_->SetCommand(4, kCommandDefault, kAttack, -1, 8, c.mode, 1, 2, 3);
    EXPECT_EQ((unit.flags & kUnitHolding) != 0, c.holding);
    EXPECT_EQ(unit.readiness, c.readiness);
    EXPECT_EQ(unit.command.kind, kCommandDefault);
    EXPECT_EQ(unit.command.targetMode, c.mode);
    EXPECT_EQ(unit.command.targetSlot, 8);
    EXPECT_EQ(unit.command.actionId, kAttack);
    EXPECT_EQ(unit.command.targetX, 1);
    EXPECT_EQ(unit.command.targetZ, 3);
  }
}

TEST_F(TurnTest, ReturningHomeHoldsAUnitThatIsOutsideItsHomeArea) {
  Start();
  qrvtest::QuietMap map;
  // The map is local to this test while the game belongs to the fixture, so the pointer is taken
  // back at the end, before the map is destroyed.
  game_->scene = &map;
  // Far beyond the view, whatever the side's facing.
  TestUnit& unit = AddUnit(4, kUnitPlayerSide, 200, 200);
  unit.readiness = 7;
  // Outside the home area the result is holding, which turns readiness 7 into 6.
  battle_->SetCommand(4, kCommandMove, -1, -1, -1, kModeReturnHome, 0, 0, 0);
  EXPECT_NE(unit.flags & kUnitHolding, 0u);
  EXPECT_EQ(unit.readiness, 6);
  game_->scene = nullptr;
}

TEST_F(TurnTest, TheSameCommandChangesNothingAndANewOneCancelsTheChant) {
  Start();
  TestUnit& unit = AddUnit(4, kUnitPlayerSide);
  battle_->SetCommand(4, kCommandMagic, kAreaFire, -1, -1, kModeCell, 5, 6, 2);
  // The chant, the wait of 25 and the readiness of 7 are put in by hand between two identical
  // commands. If the second were handled as new, all three would be disturbed.
  unit.flags |= kUnitChanting;
  unit.atWait = 25;
  unit.readiness = 7;
  battle_->SetCommand(4, kCommandMagic, kAreaFire, -1, -1, kModeCell, 5, 6, 2);
  EXPECT_NE(unit.flags & kUnitChanting, 0u);
  EXPECT_EQ(unit.atWait, 25);
  EXPECT_EQ(unit.readiness, 7);

  // A different command drops the chant together with its remaining wait, 25 to 0, so the unit
  // does not sit out a wait for magic it no longer casts.
  battle_->SetCommand(4, kCommandStandBy, -1, -1, -1, kModeStay, 0, 0, 0);
  EXPECT_EQ(unit.flags & kUnitChanting, 0u);
  EXPECT_EQ(unit.atWait, 0);
  EXPECT_NE(unit.flags & kUnitStandingBy, 0u);
}

TEST_F(TurnTest, AMagicCommandShowsTheUnitsMagicMark) {
  Start();
  // The unit in slot n is actor number actorBase + n, so the mark for slot 5 must follow actor 25.
  battle_->actorBase = 20;
  AddUnit(5, kUnitPlayerSide);
  // The magic marks are indexed by unit slot from marker 45 on. Status bit 0x80 hides an actor; it
  // is set beforehand so that the command has to clear it.
  Actor& mark = battle_->markers[45 + 5].actor;
  mark.Status = 0x80;
  battle_->SetCommand(5, kCommandMagic, kAreaFire, -1, -1, kModeCell, 5, 6, 2);
  EXPECT_EQ(mark.Status & 0x80, 0);
  EXPECT_EQ(mark.Priority, 130);
  EXPECT_EQ(mark.SyncActor, 20 + 5);
  // Replacing the magic with an ordinary attack must hide the mark again.
  battle_->SetCommand(5, kCommandDefault, kAttack, -1, 8, kModeApproach, 0, 0, 0);
  EXPECT_NE(mark.Status & 0x80, 0);
}

TEST_F(TurnTest, ResetCommandGivesManualUnitsNoneAndAutoUnitsAuto) {
  Start();
  TestUnit& manual = AddUnit(4, kUnitPlayerSide);
  TestUnit& automatic = AddUnit(5, kUnitPlayerSide);
  // This skill value is the only difference between the two player units, and it decides whether a
  // reset ends in kCommandAuto or kCommandNone.
  automatic.commandSkill = 1;
  TestUnit& enemy = AddUnit(8, kUnitEnemySide);
  for (const int slot : {4, 5, 8}) {
    battle_->SetCommand(slot, kCommandDefault, kAttack, -1, 0, kModeApproach, 0, 0, 0);
  }
  // 7680 is 30 frames of 256. With aiTime that far ahead, the unsigned difference Time - aiTime
  // wraps to a huge number, which passes the AI's interval check at once.
  State().Time = 0x10000;
  for (const int slot : {4, 5, 8}) battle_->ResetCommand(slot);
  EXPECT_EQ(manual.command.kind, kCommandNone);
  EXPECT_EQ(manual.command.actionId, -1);
  EXPECT_EQ(manual.command.targetMode, kModeIdle);
  EXPECT_EQ(automatic.command.kind, kCommandAuto);
  // An enemy keeps its command and only decides again.
  EXPECT_EQ(enemy.command.actionId, kAttack);
  // Due at the next check: a time in the future reads as long past.
  for (const int slot : {4, 5, 8}) EXPECT_EQ(Unit(slot).aiTime, 0x10000u + 7680u) << slot;
}

TEST_F(TurnTest, SetAtWaitIsRefusedForUnitsThatCannotActUnlessForced) {
  Start();
  struct Case {
    std::uint32_t flags;
    std::int32_t frames;
    bool force;
    bool result;
    std::int32_t wait;
    std::int32_t saved;
  };
  // A positive wait replaces the old 7 and clears the saved 9. A negative one is cut to 0 and,
  // like a plain 0, leaves the saved wait alone. A refused call changes neither value, and force
  // gets past the stopped and absent states.
  const Case cases[] = {
      {0, 30, false, true, 30, 0},           {0, -5, false, true, 0, 9},
      {kUnitFallen, 30, false, false, 7, 9}, {kUnitHeld, 30, false, false, 7, 9},
      {kUnitStopped, 30, true, true, 30, 0}, {kUnitAbsent, 0, true, true, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    TestUnit& unit = AddUnit(2, kUnitPlayerSide | c.flags);
    unit.atWait = 7;
    unit.atSaved = 9;
    EXPECT_EQ(battle_->SetATWait(2, c.frames, c.force), c.result);
    EXPECT_EQ(unit.atWait, c.wait);
    EXPECT_EQ(unit.atSaved, c.saved);
  }
}

TEST_F(TurnTest, WaitAfterAnActionByCommandKind) {
  Start();
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int32_t action;
    std::int32_t wait;
    bool keepsCommand;
  };
  const Case cases[] = {
      // An item waits its chant AT, 40 when it has none.
      {"item without chant", kCommandItem, kPotion, 40, false},
      {"item with chant", kCommandItem, kChanted, 30, false},
      {"magic", kCommandMagic, kChanted, 50, false},
      {"default action", kCommandDefault, kAttack, 0, true},
      {"no effect", kCommandMagic, kNoEffect, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestUnit& unit = AddUnit(4, kUnitPlayerSide);
    SetAction(unit, 0, kAttack, 1);
    // The starting wait of 3 tells two outcomes apart: the default action writes 0, while the
    // action without effect leaves the 3 as it was.
    unit.atWait = 3;
    battle_->SetCommand(4, c.kind, c.action, -1, 8, kModeApproach, 0, 0, 0);
    battle_->SetWaitAfterAction(4, c.action);
    EXPECT_EQ(unit.atWait, c.wait);
    EXPECT_EQ(unit.command.actionId == c.action, c.keepsCommand);
  }
}

// ---- AI timing and decisions ------------------------------------------------------------------

class AIDecideTest : public TurnTest {
 protected:
  // Sets up one foe in slot 0 and the deciding enemy in slot 8. Its five actions give category 1
  // two entries, so a decision first draws within each category and then among the winners. The
  // stay command at cell 3, 4, 2 is what a decision without result must leave in place.
  void SetUp() override {
    Start();
    TestUnit& foe = AddUnit(0, kUnitPlayerSide);
    foe.flags = kUnitPlayerSide;
    TestUnit& self = AddUnit(8, kUnitEnemySide);
    ai_.Init(8);
    self.ai = &ai_;
    battle_->SetCommand(8, kCommandAuto, -1, -1, -1, kModeStay, 3, 4, 2);
    SetAction(self, 0, kAttack, 10);
    SetAction(self, 1, kFarShot, 30);  // category 1
    SetAction(self, 2, kAllFoes, 10);  // category 1
    SetAction(self, 3, kHeal, 5);      // category 2
    SetAction(self, 4, kSleep, 5);     // category 6
    // 0x1F sets the five lowest bits, one for each action row filled above.
    SetUseFlags(self, 0x1F);
    ai_.targetSlot = 0;
  }
  ScriptedAI ai_;
};

TEST_F(AIDecideTest, OneActionPerCategoryThenAWeightedPickAmongThem) {
  // A draw in each of categories 0, 1, 2 and 6; category 1 draws 35 of 40: past the first
  // entry's 30, so the storm. The pick over {attack 10, storm 10, heal 5, sleep 5} draws 12:
  // the storm.
  host::ScopedRandomScript draws({0, 35, 0, 0, 12});
  ai_.answers = {true};
  battle_->AIDecide(8);
  EXPECT_EQ(ai_.decisions, 1);
  const BattleCommand& command = Unit(8).command;
  EXPECT_EQ(command.kind, kCommandAuto);
  EXPECT_EQ(command.actionId, kAllFoes);
  EXPECT_EQ(command.targetSlot, 0);
  EXPECT_EQ(command.targetMode, 1);
  // The command from SetUp had X 3, so a 7 shows that the accepted target was written into the
  // command.
  EXPECT_EQ(command.targetX, 7);
  EXPECT_EQ(ai_.lastAction, kAllFoes);
}

TEST_F(AIDecideTest, AFailedTargetDropsTheCandidateAndTheDrawRepeats) {
  // Category 1: the far shot (draw 0). Picks: 45 of 50 → sleep (fails); 0 of 45 → attack.
  host::ScopedRandomScript draws({0, 0, 0, 0, 45, 0});
  // The winners share the range 0 to 49: attack 0-9, far shot 10-39, heal 40-44, sleep 45-49. Once
  // sleep is refused its 5 leave the total, and the next draw is out of 45.
  ai_.answers = {false, true};
  battle_->AIDecide(8);
  EXPECT_EQ(ai_.asked.size(), 2u);
  EXPECT_EQ(ai_.asked[0] / 1000, 14);
  EXPECT_EQ(Unit(8).command.actionId, kAttack);
}

TEST_F(AIDecideTest, DisallowedCategoriesUsedStatusesAndCostsStayOut) {
  // Category n is allowed by bit n, so this mask admits 0, 2 and 6 and shuts out both category 1
  // actions.
  ai_.allowed = 0x1 | 0x4 | 0x40;  // attack, recovery, debuff
  Unit(8).flags |= 1u << 17;       // already asleep: the sleep would change nothing
  Unit(8).mp = 4;                  // the heal costs 5
  // Only the attack, weight 10, is left, so one category draw and one final pick are made, each
  // with 9, the highest value in range. Nothing may remain in the script, since a category without
  // candidates must not draw.
  host::ScopedRandomScript draws({9, 9});
  ai_.answers = {true};
  battle_->AIDecide(8);
  EXPECT_EQ(Unit(8).command.actionId, kAttack);
  EXPECT_EQ(draws.Remaining(), 0u);
}

TEST_F(AIDecideTest, TheMagicListJoinsWhenAllowed) {
  // With no category allowed, candidates can come only from the spell list.
  ai_.allowed = 0;
  ai_.magicList = true;
  std::uint8_t* spell = Unit(8).stats.Bytes() + CharacterStats::kSpellOffset;
  const std::uint16_t entries[2][5] = {{kAreaFire, 4, 1, 0, 1}, {kCentre, 6, 1, 0, 1}};
  // The list has ten entries of five 16-bit words, stored low byte first. Unused entries need
  // 0xFFFF as their magic number to count as empty.
  for (int i = 0; i < 10; ++i) {
    for (int w = 0; w < 5; ++w) {
      const std::uint16_t value = i < 2 ? entries[i][w] : (w == 0 ? 0xFFFF : 0);
      spell[i * 10 + w * 2] = static_cast<std::uint8_t>(value);
      spell[i * 10 + w * 2 + 1] = static_cast<std::uint8_t>(value >> 8);
    }
  }
  // The weights are 4 and 6, so draws 0-3 pick the first spell and 4-9 the second; 4 tests the
  // boundary.
  host::ScopedRandomScript draws({4});
  ai_.answers = {true};
  battle_->AIDecide(8);
  EXPECT_EQ(Unit(8).command.actionId, kCentre);
}

TEST_F(AIDecideTest, NothingLeftKeepsTheKindModeAndCell) {
  // Eight draws are the full cost here: one for each of the four categories, then four picks that
  // are each refused.
  host::ScopedRandomScript draws(std::vector<int>(8, 0));
  ai_.answers = {false, false, false, false};
  battle_->AIDecide(8);
  const BattleCommand& command = Unit(8).command;
  EXPECT_EQ(ai_.asked.size(), 4u);
  EXPECT_EQ(command.kind, kCommandAuto);
  EXPECT_EQ(command.actionId, -1);
  EXPECT_EQ(command.targetSlot, -1);
  EXPECT_EQ(command.targetMode, kModeStay);
  EXPECT_EQ(command.targetX, 3);
  EXPECT_EQ(command.targetY, 4);
}

TEST_F(AIDecideTest, AiTimingDecidesEveryThirtyFramesAndSkipsUnitsWithoutAnAi) {
  TestUnit& self = Unit(8);
  TestUnit& plain = AddUnit(9, kUnitEnemySide);
  battle_->SetCommand(9, kCommandAuto, -1, -1, -1, kModeStay, 0, 0, 0);
  self.readiness = plain.readiness = kMayDecide;
  State().Time = 100 * 256;
  // 29 frames since the last decision is one short of the interval; the frame added below makes it
  // exactly 30.
  self.aiTime = State().Time - 29 * 256;
  battle_->AITiming();
  EXPECT_EQ(ai_.decisions, 0);
  State().Time += 256;
  // Two decisions follow, and each can use up to eight draws.
  host::ScopedRandomScript draws(std::vector<int>(16, 0));
  battle_->AITiming();
  EXPECT_EQ(ai_.decisions, 1);
  EXPECT_EQ(self.aiTime, State().Time);
  EXPECT_EQ(plain.command.kind, kCommandAuto);
  EXPECT_EQ(plain.command.actionId, -1);
  // A unit made due decides at the next check.
  battle_->ResetCommand(8);
  battle_->AITiming();
  EXPECT_EQ(ai_.decisions, 2);
}

// ---- Falling and lost targets -----------------------------------------------------------------

TEST_F(TurnTest, AFallingUnitKeepsOnlyItsLastingBits) {
  Start();
  // Starts with every flag up except absent, fallen and player side, so whatever is missing
  // afterwards was cleared by the fall.
  TestUnit& unit = AddUnit(8, 0xFFFFFFFFu & ~(kUnitAbsent | kUnitFallen | kUnitPlayerSide));
  AddUnit(0, kUnitPlayerSide);
  AddUnit(9, kUnitEnemySide);
  unit.atWait = 12;
  unit.atSaved = 40;
  unit.actor.actor.Vec = 3;
  battle_->MarkFallen(8);
  // The bits in 0xEE0807FF outlast a fall. kUnitFallen is not taken out of the expected value,
  // unlike in the starting flags, because MarkFallen sets it.
  EXPECT_EQ(unit.flags, (0xFFFFFFFFu & ~(kUnitAbsent | kUnitPlayerSide) & 0xEE0807FFu));
  EXPECT_EQ(unit.atWait, 0);
  EXPECT_EQ(unit.atSaved, 0);
  EXPECT_EQ(unit.actor.actor.Vec, 0);
  EXPECT_EQ(unit.actor.actor.Priority, 126);
  EXPECT_EQ(effects_.calls.back(), "interrupt 8 " + std::to_string(0x11040000));
}

TEST_F(TurnTest, ACommandOnAFallenTargetResetsOrStopsTheChant) {
  Start();
  TestUnit& player = AddUnit(4, kUnitPlayerSide);
  TestUnit& chanter = AddUnit(9, kUnitEnemySide);
  TestUnit& target = AddUnit(8, kUnitEnemySide);
  // Keeps a player unit standing when slot 4 falls later in the test.
  AddUnit(5, kUnitPlayerSide);
  battle_->SetCommand(4, kCommandDefault, kAttack, -1, 8, kModeApproach, 0, 0, 0);
  // The chanter aims at slot 4, not at the first unit to fall, so the first fall must leave it
  // alone and only the second may stop its chant.
  battle_->SetCommand(9, kCommandAuto, kFarShot, -1, 4, kModeApproach, 0, 0, 0);
  chanter.flags |= kUnitChanting;
  chanter.atWait = 20;
  player.readiness = chanter.readiness = 7;
  battle_->MarkFallen(8);
  EXPECT_NE(target.flags & kUnitFallen, 0u);
  EXPECT_EQ(player.command.kind, kCommandNone);
  EXPECT_EQ(player.readiness, 0);
  // Its own target still stands.
  EXPECT_EQ(chanter.command.actionId, kFarShot);
  EXPECT_NE(chanter.flags & kUnitChanting, 0u);

  battle_->MarkFallen(4);
  EXPECT_EQ(chanter.flags & kUnitChanting, 0u);
  EXPECT_EQ(chanter.atWait, 0);
  // Unlike the player unit, whose command was reset, the enemy keeps its action and loses only the
  // chant, the wait and its readiness.
  EXPECT_EQ(chanter.command.actionId, kFarShot);
  EXPECT_EQ(chanter.readiness, 0);
}

TEST_F(TurnTest, TargetLostOnlyForSingleTargetActions) {
  Start();
  AddUnit(4, kUnitPlayerSide);
  TestUnit& target = AddUnit(8, kUnitEnemySide | kUnitHidden);
  struct Case {
    std::int32_t action;
    std::int32_t targetSlot;
    bool lost;
  };
  // Only single-target actions look at the target unit. The area action names slot 13, where no
  // unit was added, and still counts as having its target.
  const Case cases[] = {
      {kAttack, 8, true},      // hidden from others
      {kAllFoes, 8, false},    // not a single target
      {kAttack, -1, true},     // no target unit
      {kRevive, 8, true},      // wants a fallen ally
      {kAreaFire, 13, false},  // an area
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    battle_->SetCommand(4, kCommandDefault, c.action, -1, c.targetSlot, kModeApproach, 0, 0, 0);
    EXPECT_EQ(battle_->TargetLost(4), c.lost);
  }
  // With the hidden flag gone the same attack on the same slot is no longer lost, so that flag
  // alone caused the first row's result.
  target.flags &= ~kUnitHidden;
  battle_->SetCommand(4, kCommandDefault, kAttack, -1, 8, kModeApproach, 0, 0, 0);
  EXPECT_FALSE(battle_->TargetLost(4));
}

}  // namespace
