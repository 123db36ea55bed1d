// Standing counts and colour requests on hand-made units.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/graphics_hooks.h"

namespace {

// A frame counter the tests set by hand, so that colour requests can be stepped by whole or half
// frames. The other hooks do nothing.
class ColourClock final : public GraphicsHooks {
 public:
  std::uint32_t FrameCounterA() const override { return frameA; }
  std::int32_t ActorCount() const override { return 0; }
  bool MapToScreen(std::int32_t, std::int32_t, POINT*) const override { return false; }
  void DrawActor(LockInfo*, Actor*) override {}

  std::uint32_t frameA = 0x4000;
};

class BattleOutcomeTest : public ::testing::Test {
 protected:
  BattleOutcomeTest() {
    ArenaInit();
    // The clock is a member of the fixture, so the previous hooks must be put back before it is
    // destroyed.
    previousHooks_ = SetGraphicsHooks(&clock_);
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
  }
  ~BattleOutcomeTest() override {
    SetGraphicsHooks(previousHooks_);
    CurrentBattle = nullptr;
  }

  // A unit of the slot's side with no colour request.
  BattleUnit& Unit(std::int32_t slot, std::uint32_t flags) {
    // Slots below 8 get the party kind and side flag, the others the enemy ones, so a test passes
    // just the state flags it is about.
    BattleUnit* unit = CreateBattleUnit(slot, slot < 8 ? kPartyUnitKind : kEnemyUnitKind);
    unit->flags = flags | (slot < 8 ? kUnitPlayerSide : kUnitEnemySide);
    unit->actor.tail[BattleActor::kColourFrames] = 0;
    unit->actor.tail[BattleActor::kColourPriority] = -1;
    unit->actor.actor.Color = 0;
    battle_->units[slot] = unit;
    return *unit;
  }

  ColourClock clock_;
  GraphicsHooks* previousHooks_ = nullptr;
  Battle* battle_ = nullptr;
};

// Slots 0 and 5 make the player side's 2: a spirit still counts as standing, while the fallen slot
// 1 and the absent slot 4 do not. On the enemy side slot 8 stands and slot 13 has fallen, which
// leaves 1.
TEST_F(BattleOutcomeTest, OnlyUnitsNeitherAbsentNorFallenStand) {
  Unit(0, 0);
  Unit(1, kUnitFallen);
  Unit(4, kUnitAbsent);
  Unit(5, kUnitSpirit);
  Unit(8, 0);
  Unit(13, kUnitFallen);
  EXPECT_EQ(battle_->CountStanding(kPlayerSide), 2);
  EXPECT_EQ(battle_->CountStanding(kEnemySide), 1);
  // Both sides standing: the battle goes on without running a frame.
  EXPECT_EQ(battle_->CheckOutcome(), 0);
}

TEST_F(BattleOutcomeTest, AColourRequestCountsDownOnWholeFramesThenEnds) {
  BattleUnit& unit = Unit(0, 0);
  // The arguments are colour, priority and frames.
  unit.RequestColour(0x1234, 5, 2);
  struct Step {
    std::uint32_t frameA;
    std::int32_t colour;
    std::int32_t framesLeft;
    std::int32_t priority;
  };
  // Half frames (a divisor of 2) show the colour without counting.
  const Step steps[] = {
      {0x4000, 0x1234, 1, 5}, {0x4080, 0x1234, 1, 5}, {0x4100, 0x1234, 0, 5}, {0x4200, 0, 0, -1}};
  // From 2 frames, the tick at 0x4000 leaves 1, 0x4080 is a half frame and leaves it at 1, and
  // 0x4100 leaves 0 with the colour still shown. The tick at 0x4200 then finds no frames left,
  // clears the colour and sets the priority back to -1.
  for (const Step& step : steps) {
    clock_.frameA = step.frameA;
    battle_->TickColourRequests();
    EXPECT_EQ(unit.actor.actor.Color, step.colour) << step.frameA;
    EXPECT_EQ(unit.actor.tail[BattleActor::kColourFrames], step.framesLeft) << step.frameA;
    EXPECT_EQ(unit.actor.tail[BattleActor::kColourPriority], step.priority) << step.frameA;
  }
}

TEST_F(BattleOutcomeTest, AColourWithoutTimeLimitStaysAndAbsentUnitsAreLeftAlone) {
  BattleUnit& fallen = Unit(0, kUnitFallen);
  // A frame count of -1 means no limit, and it must stay -1 rather than count down. Being fallen
  // does not stop a unit's request from being served.
  fallen.RequestColour(16 * 65536, 1, -1);
  BattleUnit& absent = Unit(1, kUnitAbsent);
  absent.RequestColour(0x7FFF, 1, 3);
  for (int frame = 0; frame < 100; ++frame) {
    // A step of 256 is one whole frame, so a limited request would count down on each pass. The
    // absent unit still has its 3 frames after 100 of them, and its colour was not applied.
    clock_.frameA += 256;
    battle_->TickColourRequests();
  }
  EXPECT_EQ(fallen.actor.actor.Color, 16 * 65536);
  EXPECT_EQ(fallen.actor.tail[BattleActor::kColourFrames], -1);
  EXPECT_EQ(absent.actor.actor.Color, 0);
  EXPECT_EQ(absent.actor.tail[BattleActor::kColourFrames], 3);
}

}  // namespace
