/*
 * Drives the movement steps of effect actors by hand and checks positions, headings and return
 * values: timed interpolation, homing, the lunge, straight moves and the trail of images behind an
 * actor. Except for the first test, each takes a recorded actor from the engine, fills its move
 * and sets its clock itself, since no frame is run. A step function returns false while the move
 * goes on and true once it is over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "game/battle/effects/effect_trails.h"
#include "tests/game/battle/effects/effects_fixture.h"

namespace {

using namespace effecttest;

using EffectMoveTest = EffectsTest;

TEST_F(EffectMoveTest, InterpolationEndsOnTheEndPointThenReportsDone) {
  Actor actor{};
  EffectMove move;
  move.fromX = 16;
  move.fromY = 32;
  move.fromZ = 0;
  move.toX = 116;
  move.toY = -68;
  move.toZ = 48;
  // The last three arguments are the starting clock, the length and the present clock. A length of
  // 0 is over at once.
  EXPECT_TRUE(InterpolateMove(actor, move, 1000, 0, 1000));
  // 256 of 1024 ticks is a quarter of the way: 16 + 100 / 4 = 41, 32 - 100 / 4 = 7 and 48 / 4 =
  // 12.
  EXPECT_FALSE(InterpolateMove(actor, move, 1000, 1024, 1256));
  EXPECT_EQ(actor.DispPosX, 41);
  EXPECT_EQ(actor.DispPosY, 7);
  EXPECT_EQ(actor.DispPosZ, 12);
  // At exactly the full length the actor is put on the end point and the call still returns false;
  // done is reported a tick later.
  EXPECT_FALSE(InterpolateMove(actor, move, 1000, 1024, 2024));
  EXPECT_EQ(actor.DispPosX, 116);
  EXPECT_EQ(actor.DispPosY, -68);
  EXPECT_EQ(actor.DispPosZ, 48);
  // The cell is the position divided by 16 and cut towards zero, so -68 gives -4 and not -5.
  EXPECT_EQ(actor.X, 7);
  EXPECT_EQ(actor.Y, -4);
  EXPECT_TRUE(InterpolateMove(actor, move, 1000, 1024, 2025));
  // The clock wraps.
  EXPECT_FALSE(InterpolateMove(actor, move, 0xFFFFFF00u, 1024, 0x100));
  EXPECT_EQ(actor.DispPosX, 66);
}

TEST_F(EffectMoveTest, AHomingMoveTurnsAtMost48StepsACall) {
  EffectActor& actor = StartRecorded();
  actor.move.fromX = 0;
  actor.move.fromY = 0;
  actor.move.toX = 1000;
  actor.move.toY = 0;
  actor.actor.DispPosX = 0;
  actor.actor.DispPosY = 0;
  // Facing left (direction 0) is half a turn from the target on the right.
  Engine().BeginMove(actor, -1, 0, 0, 0);
  EXPECT_NE(actor.actor.Status & kEffectMoving, 0);
  // A homing move keeps its heading in timerLength, 256 steps to a full turn.
  EXPECT_EQ(actor.timerLength, 128);
  actor.clock += 256 * 100;
  EXPECT_FALSE(Engine().StepHoming(actor, 256, 256));
  // The heading goes from 128 to 80 to 32. The third call has only 32 left, less than the limit of
  // 48.
  EXPECT_EQ(actor.timerLength, 128 - kMaxHomingTurn);
  EXPECT_FALSE(Engine().StepHoming(actor, 256, 256));
  EXPECT_EQ(actor.timerLength, 128 - 2 * kMaxHomingTurn);
  // Within reach of the target's heading it turns straight to it (a hair below 0 by now).
  EXPECT_FALSE(Engine().StepHoming(actor, 256, 256));
  EXPECT_TRUE(actor.timerLength == 0 || actor.timerLength == 255);
  // Close enough: arrived.
  actor.actor.DispPosX = 990;
  actor.actor.DispPosY = 10;
  EXPECT_TRUE(Engine().StepHoming(actor, 256, 256));
  EXPECT_EQ(actor.actor.Status & kEffectMoving, 0);
}

TEST_F(EffectMoveTest, TheLungeGoesOutAndComesBackAFifthOfTheWay) {
  EffectActor& actor = StartRecorded();
  actor.move.fromX = 0;
  actor.move.fromY = 0;
  actor.move.toX = 160;
  actor.move.toY = 0;
  Engine().SetMoveTime(actor, 10);
  EXPECT_FALSE(Engine().StepLunge(actor));
  // The first step already stands about a fifth of the way out, near 160 x 0.195 = 31, not at the
  // start.
  const std::int32_t first = actor.actor.DispPosX;
  EXPECT_NEAR(first, 31, 1);
  // Half of the 10 frames, each 256 clock ticks, is the peak of the lunge at the full distance.
  actor.clock = 5 * 256;
  EXPECT_FALSE(Engine().StepLunge(actor));
  EXPECT_EQ(actor.actor.DispPosX, 160);
  // The last step stands about a fifth of the way out (sine index 119 of the 120 it aims at).
  actor.clock = 10 * 256 - 1;
  EXPECT_FALSE(Engine().StepLunge(actor));
  EXPECT_EQ(actor.actor.DispPosX, 35);
  // Unlike InterpolateMove, the lunge is over as soon as the clock reaches its length.
  actor.clock = 10 * 256;
  EXPECT_TRUE(Engine().StepLunge(actor));
}

TEST_F(EffectMoveTest, AStraightMoveAtNoSpeedIsOverAtOnce) {
  EffectActor& actor = StartRecorded();
  actor.move.toX = 300;
  Engine().BeginMove(actor, -1, 2, 0, 0);
  EXPECT_TRUE(Engine().StepLinear(actor));
  Engine().BeginMove(actor, -1, 2, 30, 0);
  // The fourth argument of BeginMove is the speed: 300 units at 30 a frame take 10 frames of 256
  // ticks.
  EXPECT_EQ(actor.actor.Interval, 10 * 256);
}

TEST_F(EffectMoveTest, TrailsRefillTheirRingAndPlaceTheNewestFirst) {
  EffectActor& actor = StartRecorded();
  actor.actor.Priority = 130;
  ASSERT_TRUE(Engine().CreateTrail(actor, 3));
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(actor.children[i], nullptr);
    EXPECT_TRUE(actor.children[i]->handler == nullptr);
  }
  Engine().ResetTrail(actor, 3);
  EXPECT_EQ(actor.children[0]->actor.Blend, 9);
  EXPECT_EQ(actor.children[1]->actor.Blend, 14);
  EXPECT_EQ(actor.children[2]->actor.Blend, 20);
  EXPECT_EQ(actor.children[0]->actor.Priority, 129);

  const EffectTrail& trail = Engine().trails[actor.trail];
  std::set<std::int32_t> pushed;
  for (int i = 0; i < kTrailPositions; ++i) {
    actor.actor.DispPosX = -i * 3;
    actor.actor.DispPosY = i * 5 - 40;
    Engine().PushTrail(actor);
    pushed.insert(PackTrailPosition(actor.actor.DispPosX, actor.actor.DispPosY));
  }
  // Compared as sets, so it does not matter where in the ring the pushes began; equality means no
  // old entry is left.
  EXPECT_EQ(std::set<std::int32_t>(std::begin(trail.positions), std::end(trail.positions)), pushed);
  actor.actor.DispPosZ = 7;
  Engine().PlaceTrailImage(actor, 0, 1);
  // This is the push of i = 30: -30 x 3 = -90 and 30 x 5 - 40 = 110. The ring packs only x and y,
  // so the height is the actor's present one. Image 1 below gets the push before, i = 29.
  EXPECT_EQ(actor.children[0]->actor.DispPosX, -90);
  EXPECT_EQ(actor.children[0]->actor.DispPosY, 110);
  EXPECT_EQ(actor.children[0]->actor.DispPosZ, 7);
  EXPECT_EQ(actor.children[0]->actor.Status & kEffectHidden, 0);
  Engine().PlaceTrailImage(actor, 1, 2);
  EXPECT_EQ(actor.children[1]->actor.DispPosX, -87);

  const std::int32_t free = Engine().CountFree();
  Engine().FreeTrailImages(actor, 3);
  EXPECT_EQ(Engine().CountFree(), free + 3);
  EXPECT_EQ(actor.trail, -1);
  EXPECT_EQ(actor.children[0], nullptr);
}

TEST_F(EffectMoveTest, TrailsRunOutAndComeBack) {
  EffectActor& actor = StartRecorded();
  // One actor takes all trails in turn, its index being overwritten each time; the failed call
  // after them sets it to -1.
  for (int i = 0; i < kEffectTrails; ++i) ASSERT_TRUE(Engine().AllocTrail(actor));
  EXPECT_FALSE(Engine().AllocTrail(actor));
  EXPECT_EQ(actor.trail, -1);
  // Trail 40 is named by hand to give it back. As the only free one it must be the next to be
  // handed out.
  actor.trail = 40;
  Engine().FreeTrail(actor);
  EXPECT_EQ(Engine().freeHead, 40);
  EXPECT_TRUE(Engine().AllocTrail(actor));
  EXPECT_EQ(actor.trail, 40);
  EXPECT_EQ(Engine().usedTail, 40);
}

}  // namespace
