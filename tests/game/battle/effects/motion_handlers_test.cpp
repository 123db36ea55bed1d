#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/effects/effect_motion_file.h"
#include "tests/game/battle/effects/motion_fixture.h"
#include "tools/battle_writers/effect_motion_builder.h"

namespace {

using motiontest::kScrollX;
using motiontest::kScrollY;
using qrvtools::EffectMotionBuilder;
using qrvtools::MotionWordPair;

using MotionHandlersTest = motiontest::MotionTest;

// Straight along x over 8 frames: x = 100 + 32 e at elapsed frame e, y stays 60.
const std::vector<MotionWordPair> kStraightPath = {{100, 60}, {356, 60}};
const std::vector<MotionWordPair> kEightFrames = {{0, 0}, {8, 100}};

TEST_F(MotionHandlersTest, PathsWriteTheScrollPlusTheSplinePointOneFrameAtATime) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"walk"});
  builder.Script("walk").Path(kStraightPath).Time(kEightFrames).End();
  Start(builder.Build());
  EffectActor& root = StartMotion(0);

  // Frame 1 starts and parses the script; frames 2..9 walk it; frame 10 passes the curve's end,
  // frame 11 ends the script and frame 12 the motion.
  std::vector<std::int32_t> xs;
  std::vector<std::int32_t> ys;
  for (int frame = 1; frame <= 12; ++frame) {
    Frame();
    xs.push_back(UnitActor(8).DispPosX);
    ys.push_back(UnitActor(8).DispPosY);
  }
  std::vector<std::int32_t> expected = {308};
  for (int e = 1; e <= 8; ++e) expected.push_back(kScrollX + 100 + 32 * e);
  for (int i = 0; i < 3; ++i) expected.push_back(expected.back());
  EXPECT_EQ(xs, expected);
  EXPECT_EQ(ys, (std::vector<std::int32_t>{108, 76, 76, 76, 76, 76, 76, 76, 76, 76, 76, 76}));
  EXPECT_EQ(ys[1], kScrollY + 60);
  EXPECT_TRUE((root.flags & kEffectFree) != 0);
}

TEST_F(MotionHandlersTest, ACurveEndingBeforeTheFirstFrameIsSkippedInOneStep) {
  const std::vector<std::vector<MotionWordPair>> shortCurves = {{{0, 100}}, {{-5, 0}, {0, 100}}};
  for (const std::vector<MotionWordPair>& curve : shortCurves) {
    SCOPED_TRACE(curve.size());
    EffectMotionBuilder builder;
    builder.Group(0, 8, {"hop"});
    builder.Script("hop").Path(kStraightPath).Time(curve).Path(kStraightPath).Time(kEightFrames);
    builder.End();
    Start(builder.Build());
    StartMotion(0);
    Frame();
    EffectActor* script = ScriptsOn(8).at(0);
    // The next frame passes the short path and its curve without moving the unit ...
    Frame();
    EXPECT_EQ(script->phase, 2);
    EXPECT_EQ(UnitActor(8).DispPosX, 308);
    // ... and the one after runs the second path from its start.
    Frame();
    EXPECT_EQ(UnitActor(8).DispPosX, kScrollX + 100 + 32);
    TearDown();
    started_ = false;
  }
}

TEST_F(MotionHandlersTest, WaitsHoldUntilMoreThanTheirFramesHavePassed) {
  struct Case {
    std::int32_t frames;
    int soundFrame;
  };
  // Frame 1 parses; the wait starts on frame 2, the sound plays one frame after it ends.
  for (const Case& c : {Case{0, 3}, Case{-4, 3}, Case{1, 4}, Case{5, 8}}) {
    SCOPED_TRACE(c.frames);
    EffectMotionBuilder builder;
    builder.Group(0, 8, {"pause"});
    builder.Script("pause").Wait(c.frames).Sound(0x7040).End();
    Start(builder.Build());
    StartMotion(0);
    int heard = -1;
    for (int frame = 1; frame <= 12 && heard < 0; ++frame) {
      Frame();
      if (SoundCount(0x7040) == 1) heard = frame;
    }
    EXPECT_EQ(heard, c.soundFrame);
    TearDown();
    started_ = false;
  }
}

TEST_F(MotionHandlersTest, ALoopRestartsWithoutResettingTheTimingBase) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"sway"});
  builder.Script("sway").Path(kStraightPath).Time(kEightFrames).Loop();
  Start(builder.Build());
  EffectActor& root = StartMotion(0);
  std::vector<std::int32_t> xs;
  for (int frame = 1; frame <= 22; ++frame) {
    Frame();
    xs.push_back(UnitActor(8).DispPosX);
  }
  const auto at = [](int e) { return kScrollX + 100 + 32 * e; };
  // Frame 10 passes the curve's end (its start moves to frame 10), frame 11 loops back, and
  // frame 12 finds two frames elapsed: the path goes on from e = 2, not from its start.
  std::vector<std::int32_t> expected = {308};
  for (int e = 1; e <= 8; ++e) expected.push_back(at(e));
  expected.push_back(at(8));
  expected.push_back(at(8));
  for (int e = 2; e <= 8; ++e) expected.push_back(at(e));
  expected.push_back(at(8));
  expected.push_back(at(8));
  expected.push_back(at(2));
  expected.push_back(at(3));
  EXPECT_EQ(xs, expected);
  // It loops for as long as the motion is kept.
  for (int frame = 0; frame < 300; ++frame) Frame();
  EXPECT_TRUE((root.flags & kEffectFree) == 0);
}

TEST_F(MotionHandlersTest, ACallNestsAScriptOnTheSameUnitAndTheMotionWaitsForIt) {
  EffectMotionBuilder builder;
  builder.Group(0, 9, {"main"});
  builder.Script("main").Sound(0x7041).Call("sub").End();
  builder.Script("sub").Path(kStraightPath).Time(kEightFrames).Sound(0x7042).End();
  Start(builder.Build());
  EffectActor& root = StartMotion(0);
  Frame();
  EffectActor* main = ScriptsOn(9).at(0);
  Frame();
  EXPECT_EQ(SoundCount(0x7041), 1);
  Frame();
  // The call: a script child of the main script, on slot 9, parsed in the same frame.
  EffectActor* sub = main->children[0];
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->handler == &BattleEffects::MotionScriptChild);
  EXPECT_EQ(sub->targets[0], 1);
  EXPECT_EQ(sub->targets[1], 9);
  EXPECT_EQ(sub->parent, &root);
  Frame();
  EXPECT_EQ(UnitActor(9).DispPosX, kScrollX + 100 + 32);
  // The main script reached its end long before; the motion ends only once the sub is over,
  // with the unit at the end of the sub's path.
  const int frames = RunWhileLive(root, 100);
  EXPECT_LT(frames, 100);
  EXPECT_EQ(SoundCount(0x7042), 1);
  EXPECT_EQ(UnitActor(9).DispPosX, kScrollX + 356);
  EXPECT_TRUE(fxfixture::AllActorsFree(Engine()));
}

TEST_F(MotionHandlersTest, ScriptsReadGameTimeUnderADeferredRootAndTheFrameClockOtherwise) {
  struct Case {
    bool deferred;
    bool timeStill;
    int soundFrame;  // -1: not within 10 frames
  };
  for (const Case& c : {Case{false, true, 3}, Case{true, false, 3}, Case{true, true, -1}}) {
    SCOPED_TRACE(::testing::Message() << c.deferred << c.timeStill);
    EffectMotionBuilder builder;
    builder.Group(0, 8, {"pause"});
    builder.Script("pause").Wait(0).Sound(0x7040).End();
    Start(builder.Build());
    StartMotion(0, c.deferred);
    int heard = -1;
    for (int frame = 1; frame <= 10 && heard < 0; ++frame) {
      c.timeStill ? FrameWithTimeStill() : Frame();
      if (SoundCount(0x7040) == 1) heard = frame;
    }
    EXPECT_EQ(heard, c.soundFrame);
    TearDown();
    started_ = false;
  }
}

TEST_F(MotionHandlersTest, ClawRampsStepFromTheirStartToTheirEnd) {
  struct Case {
    std::int32_t from;
    std::int32_t to;
    std::int32_t clawAtStart;
    std::vector<std::int32_t> values;
  };
  const Case cases[] = {
      {16, 48, 0, {20, 24, 28, 32, 36, 40, 44, 48}},
      // A negative operand is the claw's opening when the script is parsed.
      {-1, 8, 24, {22, 20, 18, 16, 14, 12, 10, 8}},
      {12, -1, 36, {15, 18, 21, 24, 27, 30, 33, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EffectMotionBuilder builder;
    builder.Group(0, 8, {"grip"});
    builder.Script("grip").Claw(c.from, c.to).Time(kEightFrames).End();
    Start(builder.Build());
    Arm(8).clawOpen = c.clawAtStart;
    StartMotion(0);
    Frame();
    std::vector<std::int32_t> values;
    for (int e = 1; e <= 8; ++e) {
      Frame();
      values.push_back(Arm(8).clawOpen);
    }
    EXPECT_EQ(values, c.values);
    TearDown();
    started_ = false;
  }
}

TEST_F(MotionHandlersTest, SoundsPlayOneCommandAFrame) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"calls"});
  builder.Script("calls").Sound(0x7043).Sound(0x7044).Sound(0x7045).End();
  Start(builder.Build());
  EffectActor& root = StartMotion(0);
  std::vector<std::int32_t> heard;
  for (int frame = 1; frame <= 6; ++frame) {
    Frame();
    heard.push_back(SoundCount(0x7043) + SoundCount(0x7044) + SoundCount(0x7045));
  }
  EXPECT_EQ(heard, (std::vector<std::int32_t>{0, 1, 2, 3, 3, 3}));
  EXPECT_TRUE((root.flags & kEffectFree) != 0);
}

// A clock that stands still gives a curve of length 0 at elapsed 0: the end value stands at
// once instead of a division by the length.
TEST_F(MotionHandlersTest, ACurveOfNoLengthOnAStillClockSetsItsEndAtOnce) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"snap"});
  const std::vector<MotionWordPair> none = {{0, 100}};
  builder.Script("snap").Path(kStraightPath).Time(none).Claw(10, 30).Time(none).Sound(0x7046);
  builder.End();
  Start(builder.Build());
  Arm(8).clawOpen = 0;
  StartMotion(0, true);
  FrameWithTimeStill();
  FrameWithTimeStill();
  EXPECT_EQ(UnitActor(8).DispPosX, kScrollX + 356);
  EXPECT_EQ(UnitActor(8).DispPosY, kScrollY + 60);
  FrameWithTimeStill();
  EXPECT_EQ(Arm(8).clawOpen, 30);
  FrameWithTimeStill();
  EXPECT_EQ(SoundCount(0x7046), 1);
}

TEST_F(MotionHandlersTest, ACurveWithARepeatedTimeSkipsWhatItTimes) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"twice"});
  const std::vector<MotionWordPair> repeated = {{0, 0}, {4, 50}, {4, 100}};
  builder.Script("twice").Claw(10, 30).Time(repeated).Path(kStraightPath).Time(repeated);
  builder.Sound(0x7047).End();
  Start(builder.Build());
  Arm(8).clawOpen = 5;
  StartMotion(0);
  for (int frame = 1; frame <= 3; ++frame) Frame();
  EXPECT_EQ(Arm(8).clawOpen, 5);
  EXPECT_EQ(UnitActor(8).DispPosX, 308);
  EXPECT_EQ(SoundCount(0x7047), 0);
  Frame();
  EXPECT_EQ(SoundCount(0x7047), 1);
}

TEST_F(MotionHandlersTest, OffsetsPastTheFileStartNothingAndEndTheMotion) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"@60000"});
  builder.Group(1, 8, {"far"});
  builder.Script("far").Sound(0x7048).Call("@60000").End();
  Start(builder.Build());
  EffectActor& first = StartMotion(0);
  Frame();
  EXPECT_TRUE((first.flags & kEffectFree) != 0);
  EffectActor& second = StartMotion(1);
  EXPECT_LT(RunWhileLive(second, 20), 20);
  EXPECT_EQ(SoundCount(0x7048), 1);
  EXPECT_TRUE(fxfixture::AllActorsFree(Engine()));
}

TEST_F(MotionHandlersTest, AScriptOfFortyCommandsRunsTheTwentyNineOfItsBlock) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"long"});
  builder.Script("long");
  for (std::int32_t i = 0; i < 40; ++i) builder.Sound(0x7050 + i);
  builder.End();
  Start(builder.Build());
  EffectActor& root = StartMotion(0);
  EXPECT_LT(RunWhileLive(root, 100), 100);
  int played = 0;
  for (std::int32_t i = 0; i < 40; ++i) played += SoundCount(0x7050 + i);
  EXPECT_EQ(played, kMotionCommandLimit - 1);
  EXPECT_EQ(SoundCount(0x7050 + kMotionCommandLimit - 2), 1);
  EXPECT_EQ(SoundCount(0x7050 + kMotionCommandLimit - 1), 0);
}

// Curves far outside 0..1 and ramps that overshoot stay within the path and the 32-bit words.
TEST_F(MotionHandlersTest, WildCurvesKeepPositionsOnThePath) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"wild"});
  std::vector<MotionWordPair> wild;
  for (std::int32_t t = 0; t <= 30000; t += 1500)
    wild.push_back({t, (t / 1500) % 2 ? 32767 : -32768});
  builder.Script("wild").Path(kStraightPath).Time(wild).End();
  builder.Group(0, 9, {"ramp"});
  builder.Script("ramp").Claw(0, 32767).Time(wild).End();
  Start(builder.Build());
  StartMotion(0);
  for (int frame = 0; frame < 200; ++frame) {
    Frame();
    const std::int32_t x = UnitActor(8).DispPosX;
    ASSERT_TRUE(x == 308 || (x >= kScrollX + 100 && x <= kScrollX + 356)) << x;
    ASSERT_TRUE(UnitActor(8).DispPosY == 108 || UnitActor(8).DispPosY == kScrollY + 60);
  }
}

TEST_F(MotionHandlersTest, TheMotionPlayerPlaysTheMotionItsRecordNames) {
  EffectMotionBuilder builder;
  builder.Group(0, 10, {"other"});
  builder.Script("other").Path({{{0, 0}, {8, 8}}}).Time(kEightFrames).End();
  builder.Group(motiontest::kPlayedMotion, 10, {"named"});
  builder.Script("named").Path(kStraightPath).Time(kEightFrames).End();
  Start(builder.Build());
  EffectActor& root = StartRecord(motiontest::kMotionPlayer);
  EXPECT_TRUE(root.handler == &BattleEffects::MotionHandler);
  Frame();
  EXPECT_EQ(SoundCount(0x7137), 1);
  // Eight frames of wait, then the motion starts; its path runs a frame later.
  for (int frame = 2; frame <= 9; ++frame) Frame();
  EXPECT_EQ(ScriptsOn(10).size(), 1u);
  EXPECT_EQ(UnitActor(10).DispPosX, 310);
  Frame();
  EXPECT_EQ(UnitActor(10).DispPosX, kScrollX + 100 + 32);
  EXPECT_LT(RunWhileLive(root, 50), 50);
  EXPECT_EQ(UnitActor(10).DispPosX, kScrollX + 356);
}

// A motion whose scripts cannot all be made ends with the ones it made: none is left behind
// looking busy, so the player that waits for it ends too.
TEST_F(MotionHandlersTest, AMotionThatCannotStartAllItsScriptsEndsTheMotionPlayer) {
  EffectMotionBuilder builder;
  builder.Group(motiontest::kPlayedMotion, 8, {"a", "b"});
  builder.Script("a").Path(kStraightPath).Time(kEightFrames).End();
  builder.Script("b").Wait(50).End();
  Start(builder.Build());
  const std::int32_t freeBefore = Engine().CountFree();
  // Room for the player, its motion and one script.
  for (std::int32_t i = 0; i < freeBefore - 3; ++i) ASSERT_NE(Engine().AllocGeneral(), nullptr);
  EffectActor& root = StartRecord(motiontest::kMotionPlayer);
  EXPECT_LT(RunWhileLive(root, 100), 100);
  EXPECT_EQ(Engine().CountFree(), 3);
}

TEST(MotionHandlerRowsTest, RowsSixtyThreeAndSixtyFivePlayMotions) {
  EXPECT_TRUE(GetEffectHandlerAt(63) == &BattleEffects::MotionHandler);
  EXPECT_TRUE(GetEffectHandlerAt(65) == &BattleEffects::ShieldPhaseHandler);
}

}  // namespace
