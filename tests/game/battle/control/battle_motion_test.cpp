/*
 * Starts script motions on one actor through a battle and reads back what reached the actor's
 * script threads. The fixture wires a bare script engine to a one-entry actor table and hands it
 * to a battle built in the arena. PlayMotion then drives thread 0 and PlayMotion1 thread 1, each
 * in its own code library. The tests compare each thread's base, status bit and stacked arguments,
 * then stop the threads or take the engine away.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/state/game_state.h"
#include "game/field/script/script_engine.h"

namespace {

// Two different offsets, so a thread's Base alone tells which of the two libraries it was started
// in.
constexpr std::int32_t kPostureCode = 0x2A08;
constexpr std::int32_t kMotionCode = 0x2B10;

class MotionEngine final : public ScriptEngine {};

class BattleMotionTest : public ::testing::Test {
 protected:
  // The order matters: the arena comes first because the battle is placed in it, and the engine
  // has its world, stack and library offsets before a motion is requested.
  BattleMotionTest() {
    ArenaInit();
    state_ = AllocState();
    actors_[0] = &actor();
    engine_.AttachWorld(ScriptEngine::World{state_, actors_, &frameA_});
    engine_.ResetStack();
    engine_.SetCompanionOffsets(kPostureCode, kMotionCode);
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->scripts = &engine_;
  }
  // Constructing a Battle sets the global CurrentBattle, so it is cleared here for the next test.
  ~BattleMotionTest() override { CurrentBattle = nullptr; }

  Actor& actor() { return state_->Actor[0]; }

  GameState* state_ = nullptr;
  Actor* actors_[128] = {};
  std::uint32_t frameA_ = 0;
  MotionEngine engine_;
  Battle* battle_ = nullptr;
};

TEST_F(BattleMotionTest, AMotionStartsThreadZeroInTheMotionLibraryWithItsNineArguments) {
  battle_->PlayMotion(actor(), 267, false, 1, 2, 3, 4, 5, 6, 7, 8);
  ScriptThread& thread = actor().Script[0];
  EXPECT_EQ(thread.Base, kMotionCode);
  EXPECT_EQ(thread.Offset, kMotionCode);
  // Timed on the frame counter, so it runs while the battle's clock stands.
  EXPECT_EQ(thread.Status & 8, 8);
  EXPECT_EQ(engine_.GetStackValue(thread, 0), 267);
  for (int depth = 1; depth < 9; ++depth) EXPECT_EQ(engine_.GetStackValue(thread, depth), depth);

  // A second motion on the same thread replaces the first. Passing true clears status bit 8, and
  // the arguments left out read as 0, as depth 4 shows.
  battle_->PlayMotion(actor(), 4, true, 6, 16, 23);
  EXPECT_EQ(thread.Status & 8, 0);
  EXPECT_EQ(engine_.GetStackValue(thread, 0), 4);
  EXPECT_EQ(engine_.GetStackValue(thread, 1), 6);
  EXPECT_EQ(engine_.GetStackValue(thread, 3), 23);
  EXPECT_EQ(engine_.GetStackValue(thread, 4), 0);
}

TEST_F(BattleMotionTest, APostureStartsThreadOneInThePostureLibrary) {
  battle_->PlayMotion(actor(), 1, false);
  battle_->PlayMotion1(actor(), 8);
  const ScriptThread& posture = actor().Script[1];
  EXPECT_EQ(posture.Base, kPostureCode);
  EXPECT_EQ(engine_.GetStackValue(actor().Script[1], 0), 8);
  // Thread 0 keeps running.
  EXPECT_EQ(actor().Script[0].Base, kMotionCode);
  EXPECT_TRUE(engine_.IsActorThreadRunning(actor(), 0));
}

TEST_F(BattleMotionTest, StoppingEndsOneThreadOrAllOfThem) {
  battle_->PlayMotion(actor(), 1, false);
  battle_->PlayMotion1(actor(), 264);
  battle_->StopMotion(actor(), 1);
  EXPECT_FALSE(engine_.IsActorThreadRunning(actor(), 1));
  EXPECT_TRUE(engine_.IsActorThreadRunning(actor(), 0));

  battle_->PlayMotion1(actor(), 264);
  battle_->StopAllMotions(actor());
  // The loop covers slots 0 to 3, including two that were not started here.
  for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(engine_.IsActorThreadRunning(actor(), slot));
}

TEST_F(BattleMotionTest, WithoutAnEngineNothingStarts) {
  battle_->scripts = nullptr;
  battle_->PlayMotion(actor(), 267, false);
  battle_->PlayMotion1(actor(), 8);
  EXPECT_FALSE(engine_.IsActorThreadRunning(actor(), 0));
  EXPECT_FALSE(engine_.IsActorThreadRunning(actor(), 1));
}

}  // namespace
