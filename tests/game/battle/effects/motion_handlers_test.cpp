#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/effects/effect_motion_file.h"
#include "tests/game/battle/effects/motion_fixture.h"
#include "tests/support/effect_trace.h"
#include "tools/battle_writers/effect_motion_builder.h"

namespace {

using motiontest::kScrollX;
using motiontest::kScrollY;
using qrvtools::EffectMotionBuilder;
using qrvtools::MotionWordPair;

using MotionHandlersTest = motiontest::MotionTest;

// Straight along x over 8 frames: x = 100 + 32 e at elapsed frame e, y stays 60.
const std::vector<MotionWordPair> kMotionStraightPath = {{100, 60}, {356, 60}};
const std::vector<MotionWordPair> kMotionEightFrames = {{0, 0}, {8, 100}};

TEST_F(MotionHandlersTest, PathsWriteTheScrollPlusTheSplinePointOneFrameAtATime) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"walk"});
  builder.Script("walk").Path(kMotionStraightPath).Time(kMotionEightFrames).End();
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
    builder.Script("hop")
        .Path(kMotionStraightPath)
        .Time(curve)
        .Path(kMotionStraightPath)
        .Time(kMotionEightFrames);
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
    EndCase();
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
    EXPECT_EQ(FrameSoundIsHeard(0x7040, 12), c.soundFrame);
    EndCase();
  }
}

TEST_F(MotionHandlersTest, ALoopRestartsWithoutResettingTheTimingBase) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"sway"});
  builder.Script("sway").Path(kMotionStraightPath).Time(kMotionEightFrames).Loop().End();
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
  builder.Script("sub").Path(kMotionStraightPath).Time(kMotionEightFrames).Sound(0x7042).End();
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
    EXPECT_EQ(FrameSoundIsHeard(0x7040, 10, c.timeStill), c.soundFrame);
    EndCase();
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
    builder.Script("grip").Claw(c.from, c.to).Time(kMotionEightFrames).End();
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
    EndCase();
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
  builder.Script("snap").Path(kMotionStraightPath).Time(none).Claw(10, 30).Time(none).Sound(0x7046);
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
  builder.Script("twice").Claw(10, 30).Time(repeated).Path(kMotionStraightPath).Time(repeated);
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
  builder.Script("wild").Path(kMotionStraightPath).Time(wild).End();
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
  builder.Script("other").Path({{{0, 0}, {8, 8}}}).Time(kMotionEightFrames).End();
  builder.Group(motiontest::kPlayedMotion, 10, {"named"});
  builder.Script("named").Path(kMotionStraightPath).Time(kMotionEightFrames).End();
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

// The player's phases, its motion set and script, the sounds and the frees in frame order.
TEST_F(MotionHandlersTest, TheMotionPlayerTrace) {
  EffectMotionBuilder builder;
  builder.Group(motiontest::kPlayedMotion, 10, {"named"});
  builder.Script("named").Path(kMotionStraightPath).Time(kMotionEightFrames).Sound(0x7045).End();
  Start(builder.Build());
  qrvtest::EffectTrace trace(*battle_, Engine());
  trace.Name(&BattleEffects::MotionHandler, "player");
  trace.Name(&BattleEffects::MotionSetChild, "motion");
  trace.Name(&BattleEffects::MotionScriptChild, "script");
  trace.Record(0);
  EffectActor& root = StartRecord(motiontest::kMotionPlayer);
  for (int frame = 1; frame <= 40 && (root.flags & kEffectFree) == 0; ++frame) {
    Frame();
    trace.Record(frame);
  }
  using qrvtest::EffectEvent;
  const std::vector<EffectEvent> expected = {
      {1, "sound 7137"},           {1, "actor 0 new -1 player"}, {1, "actor 0 phase 1"},
      {9, "actor 0 phase 2"},      {9, "actor 1 new 0 motion"},  {9, "actor 1 phase 100"},
      {9, "actor 2 new 0 script"}, {18, "actor 2 phase 2"},      {19, "sound 7045"},
      {19, "actor 2 phase 3"},     {22, "actor 0 free"},         {22, "actor 1 free"},
      {22, "actor 2 free"},
  };
  EXPECT_EQ(trace.Events({"actor", "sound"}), expected);
}

// A motion whose scripts cannot all be made ends with the ones it made: none is left behind
// looking busy, so the player that waits for it ends too.
TEST_F(MotionHandlersTest, AMotionThatCannotStartAllItsScriptsEndsTheMotionPlayer) {
  EffectMotionBuilder builder;
  builder.Group(motiontest::kPlayedMotion, 8, {"a", "b"});
  builder.Script("a").Path(kMotionStraightPath).Time(kMotionEightFrames).End();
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

constexpr std::uint32_t kMotionShieldBit = 0x800000;

// Motion 7 sways arm 8 for ever; motion 8 walks arm 9 along `dropScripts` paths of `points`
// points each, over 2000 frames.
std::vector<std::uint8_t> MotionShieldFile(int dropScripts, int points) {
  EffectMotionBuilder builder;
  builder.Group(7, 8, {"sway"});
  builder.Script("sway").Path(kMotionStraightPath).Time(kMotionEightFrames).Loop().End();
  std::vector<std::string> labels;
  for (int k = 0; k < dropScripts; ++k) labels.push_back("drop" + std::to_string(k));
  builder.Group(8, 9, labels);
  for (int k = 0; k < dropScripts; ++k) {
    std::vector<MotionWordPair> path;
    for (int i = 0; i < points; ++i) path.push_back({10 + 3 * i + k, 40 + (i * 7 + k) % 50});
    const std::vector<MotionWordPair> slow = {{0, 0}, {2000, 100}};
    builder.Script(labels[static_cast<std::size_t>(k)]).Path(path).Time(slow).End();
  }
  builder.Group(motiontest::kPlayedMotion, 10, {"step"});
  builder.Script("step").Path(kMotionStraightPath).Time(kMotionEightFrames).End();
  return builder.Build();
}

// A unit's defence, magic defence and shield flag.
struct ShieldValues {
  std::int32_t defence;
  std::int32_t magicDefence;
  bool shielded;
  bool operator==(const ShieldValues&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ShieldValues& v) {
  return out << "{" << v.defence << ", " << v.magicDefence << ", " << v.shielded << "}";
}

class ShieldPhaseHandlerTest : public motiontest::MotionTest {
 protected:
  ShieldValues ValuesOf(std::int32_t slot) {
    const BattleUnit& unit = *battle_->units[slot];
    return {unit.stats.Word(CharacterStats::kDefenceWord),
            unit.stats.Word(CharacterStats::kMagicDefenceWord),
            (unit.flags & kMotionShieldBit) != 0};
  }
  BattleEffects::MotionScriptState& StateOf(const EffectActor& actor) {
    return Engine().motionScripts[Engine().IndexOf(actor)];
  }
  // Back-to-back actions, each taking the arena above its mark, writing over what it took and
  // giving it back.
  void RunScribblingActions(int count) {
    for (int action = 0; action < count; ++action) {
      void* actionMark = ArenaAlloc(0);
      EffectActor& player = StartRecord(motiontest::kMotionPlayer);
      ASSERT_LT(RunWhileLive(player, 100), 100);
      std::memset(ArenaAlloc(64 * 1024), 0xA5, 64 * 1024);
      ArenaRelease(actionMark);
    }
  }
};

TEST_F(ShieldPhaseHandlerTest, PartsStayShieldedUntilSlotNineLosesItsShield) {
  Start(MotionShieldFile(1, 4));
  EffectActor& root = StartRecord(motiontest::kShield);
  EXPECT_TRUE(root.handler == &BattleEffects::ShieldPhaseHandler);
  Frame();
  EXPECT_TRUE(Engine().IsDeferred(&root));
  for (const std::int32_t slot : {8, 9, 10}) {
    EXPECT_EQ(ValuesOf(slot), (ShieldValues{30000, 30000, true})) << slot;
  }
  // Motion 7 runs: arm 8 sways, arm 9 stands.
  for (int frame = 0; frame < 30; ++frame) Frame();
  EXPECT_EQ(ScriptsOn(8).size(), 1u);
  EXPECT_TRUE(ScriptsOn(9).empty());
  EXPECT_EQ(UnitActor(9).DispPosX, 309);

  battle_->units[9]->flags &= ~kMotionShieldBit;
  Frame();
  // Motion 8 in place of motion 7, and two of the six values back at their base.
  EXPECT_TRUE(ScriptsOn(8).empty());
  ASSERT_EQ(ScriptsOn(9).size(), 1u);
  EXPECT_EQ(ValuesOf(8), (ShieldValues{30000, 58, true}));
  EXPECT_EQ(ValuesOf(9), (ShieldValues{49, 30000, false}));
  EXPECT_EQ(ValuesOf(10), (ShieldValues{30000, 30000, true}));
  Frame();
  EXPECT_EQ(UnitActor(9).DispPosX, kScrollX + 10);
  // The shield phase never ends; the values stay.
  for (int frame = 0; frame < 3000; ++frame) Frame();
  EXPECT_TRUE((root.flags & kEffectFree) == 0);
  EXPECT_EQ(ValuesOf(10), (ShieldValues{30000, 30000, true}));
  EXPECT_EQ(UnitActor(9).DispPosX, kScrollX + 10 + 3 * 3);
}

// What a parsed motion holds, to compare before and after other actions used the arena.
struct MotionParsedScript {
  std::vector<std::int32_t> words;
  std::vector<double> points;
  bool operator==(const MotionParsedScript&) const = default;
};
MotionParsedScript CopyMotionParsed(const MotionCommand* commands) {
  MotionParsedScript copy;
  for (int i = 0; i < kMotionCommandLimit; ++i) {
    const MotionCommand& c = commands[i];
    copy.words.insert(copy.words.end(), {c.opcode, c.words[0], c.words[1], c.words[2]});
    if (c.path != nullptr) {
      for (int p = 0; p < c.path->count; ++p)
        copy.points.insert(copy.points.end(), {c.path->x[p], c.path->y[p]});
    }
    if (c.timing != nullptr) {
      for (int p = 0; p < c.words[1]; ++p)
        copy.points.insert(copy.points.end(), {c.timing[p].t, c.timing[p].value});
    }
    if (c.opcode == kMotionEnd) break;
  }
  return copy;
}

// Motion 8 takes far more room than the three times motion 7's use kept for it; the arena must
// not be handed to later actions under it.
TEST_F(ShieldPhaseHandlerTest, AMotionLargerThanTheReserveKeepsItsDataWhileOtherActionsRun) {
  Start(MotionShieldFile(4, 150));
  EffectActor& root = StartRecord(motiontest::kShield);
  Frame();
  const auto* mark = static_cast<const std::uint8_t*>(StateOf(root).arenaMark);
  const auto* reserveEnd = static_cast<const std::uint8_t*>(StateOf(root).reserveEnd);
  battle_->units[9]->flags &= ~kMotionShieldBit;
  Frame();
  const auto* bottom = static_cast<const std::uint8_t*>(ArenaAlloc(0));
  // Motion 7 used a third of the reserve; motion 8 more than four times that.
  EXPECT_GT(bottom - mark, 4 * (reserveEnd - mark) / 3);

  std::vector<EffectActor*> scripts = ScriptsOn(9);
  ASSERT_EQ(scripts.size(), 4u);
  std::vector<MotionParsedScript> parsed;
  for (const EffectActor* script : scripts)
    parsed.push_back(CopyMotionParsed(StateOf(*script).commands));
  // Twenty actions, each taking the arena above its mark and giving it back.
  ASSERT_NO_FATAL_FAILURE(RunScribblingActions(20));
  ASSERT_EQ(ScriptsOn(9), scripts);
  for (std::size_t k = 0; k < scripts.size(); ++k) {
    SCOPED_TRACE(k);
    const MotionCommand* commands = StateOf(*scripts[k]).commands;
    EXPECT_EQ(CopyMotionParsed(commands), parsed[k]);
    SplinePoint first{};
    SplinePoint last{};
    commands[0].path->Eval(first, 0.0);
    commands[0].path->Eval(last, 1.0);
    EXPECT_EQ(first.x, 10.0 + static_cast<double>(k));
    EXPECT_EQ(last.x, 10.0 + 3 * 149 + static_cast<double>(k));
    EXPECT_EQ(last.y, 40.0 + static_cast<double>((149 * 7 + k) % 50));
  }
}

// While an action holds the arena above the reserve, motion 8 reads motion 7's file and parses
// into the reserve: the action's blocks are not overwritten, the action's end gives back
// nothing motion 8 runs on, and a script the reserve cannot hold plays nothing.
TEST_F(ShieldPhaseHandlerTest, AMotionDroppedWhileAnActionHoldsTheArenaStaysInTheReserve) {
  const struct {
    int scripts;
    int points;
    bool allFit;
  } cases[] = {{1, 4, true}, {4, 150, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scripts);
    Start(MotionShieldFile(c.scripts, c.points));
    EffectActor& root = StartRecord(motiontest::kShield);
    Frame();
    const auto* mark = static_cast<const std::uint8_t*>(StateOf(root).arenaMark);
    const auto* reserveEnd = static_cast<const std::uint8_t*>(StateOf(root).reserveEnd);
    void* actionMark = ArenaAlloc(0);
    auto* held = static_cast<std::uint8_t*>(ArenaAlloc(8192));
    std::memset(held, 0x5A, 8192);
    battle_->units[9]->flags &= ~kMotionShieldBit;
    Frame();
    EXPECT_EQ(std::count(held, held + 8192, 0x5A), 8192);
    EXPECT_EQ(ArenaAlloc(0), static_cast<void*>(held + 8192));
    const std::vector<EffectActor*> scripts = ScriptsOn(9);
    ASSERT_EQ(scripts.size(), static_cast<std::size_t>(c.scripts));
    std::vector<MotionParsedScript> parsed;
    int playing = 0;
    for (EffectActor* script : scripts) {
      const MotionCommand* commands = StateOf(*script).commands;
      if (commands == nullptr) continue;
      ++playing;
      const auto* at = reinterpret_cast<const std::uint8_t*>(commands);
      EXPECT_GE(at, mark);
      EXPECT_LT(at, reserveEnd);
      parsed.push_back(CopyMotionParsed(commands));
    }
    EXPECT_EQ(playing == c.scripts, c.allFit);
    // The action ends, and the next ones write over what they take.
    ArenaRelease(actionMark);
    for (int action = 0; action < 5; ++action) {
      void* next = ArenaAlloc(0);
      std::memset(ArenaAlloc(64 * 1024), 0xA5, 64 * 1024);
      ArenaRelease(next);
    }
    std::size_t k = 0;
    for (EffectActor* script : scripts) {
      const MotionCommand* commands = StateOf(*script).commands;
      if (commands != nullptr) {
        EXPECT_EQ(CopyMotionParsed(commands), parsed[k++]);
      }
    }
    EndCase();
  }
}

// The shield's motions wait a while and then call "reach" on their unit (motion 7 on slot 8,
// motion 8 on slot 9): a path through `points` points over 1000 frames.
EffectMotionBuilder MotionShieldCallFile(int points) {
  EffectMotionBuilder builder;
  builder.Group(7, 8, {"guard"});
  builder.Group(8, 9, {"guard"});
  builder.Script("guard").Wait(12).Call("reach").Sound(0x7044).Wait(30000).Loop().End();
  std::vector<MotionWordPair> path;
  for (int i = 0; i < points; ++i) path.push_back({20 + 9 * i, 30 + (i * 13) % 40});
  const std::vector<MotionWordPair> slow = {{0, 0}, {1000, 100}};
  builder.Script("reach").Path(path).Time(slow).End();
  builder.Group(motiontest::kPlayedMotion, 10, {"step"});
  builder.Script("step").Path(kMotionStraightPath).Time(kMotionEightFrames).End();
  return builder;
}

// The opcodes and operand words of a parsed script, read without following its pointers.
std::vector<std::int32_t> MotionCommandWords(const MotionCommand* commands) {
  std::vector<std::int32_t> words;
  for (int i = 0; i < kMotionCommandLimit; ++i) {
    const MotionCommand& c = commands[i];
    words.insert(words.end(), {c.opcode, c.words[0], c.words[1], c.words[2]});
    if (c.opcode == kMotionEnd) break;
  }
  return words;
}

// A script that a shield motion calls frames after it started is parsed while later actions
// hold the arena above the shield; their ends give that memory back and the next ones write
// over it. The called script must keep its commands, points and path all the same.
TEST_F(ShieldPhaseHandlerTest, AScriptCalledLaterKeepsItsCommandsWhileOtherActionsRun) {
  constexpr int kPoints = 10;
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "motion 8" : "motion 7");
    const std::int32_t slot = dropped ? 9 : 8;
    const EffectMotionBuilder file = MotionShieldCallFile(kPoints);
    Start(file.Build());
    StartRecord(motiontest::kShield);
    Frame();
    if (dropped) {
      battle_->units[9]->flags &= ~kMotionShieldBit;
      Frame();
    }
    // Back-to-back actions; the call comes during the first of them.
    ASSERT_NO_FATAL_FAILURE(RunScribblingActions(20));
    EXPECT_EQ(SoundCount(0x7044), 1);
    std::vector<EffectActor*> scripts = ScriptsOn(slot);
    ASSERT_EQ(scripts.size(), 2u);
    EffectActor* reach = scripts[0]->paramB == file.ScriptOffset("reach") ? scripts[0] : scripts[1];
    ASSERT_EQ(reach->paramB, file.ScriptOffset("reach"));
    const MotionCommand* commands = StateOf(*reach).commands;
    ASSERT_NE(commands, nullptr);
    ASSERT_EQ(
        MotionCommandWords(commands),
        (std::vector<std::int32_t>{kMotionPath, 0, 0, 0, kMotionTiming, 0, 2, 0, 0, 0, 0, 0}));
    MotionParsedScript written;
    written.words = MotionCommandWords(commands);
    for (int i = 0; i < kPoints; ++i) {
      written.points.insert(written.points.end(), {20.0 + 9 * i, 30.0 + (i * 13) % 40});
    }
    written.points.insert(written.points.end(), {0.0, 0.0, 1000.0, 1.0});
    EXPECT_EQ(CopyMotionParsed(commands), written);

    // The path runs to its end on the unit.
    const int frames = fxfixture::RunFramesWhile(
        [reach] { return (reach->flags & kEffectRunning) != 0; }, [this] { Frame(); }, 1200);
    ASSERT_LT(frames, 1200);
    EXPECT_EQ(UnitActor(slot).DispPosX, kScrollX + 20 + 9 * (kPoints - 1));
    EXPECT_EQ(UnitActor(slot).DispPosY, kScrollY + 30 + ((kPoints - 1) * 13) % 40);
    EndCase();
  }
}

// A called script that does not fit in what is left of the shield's reserve plays nothing and
// takes nothing; the script that called it goes on.
TEST_F(ShieldPhaseHandlerTest, AScriptCalledLaterPlaysOnlyWhenTheReserveHoldsIt) {
  struct Case {
    int points;
    bool plays;
  };
  for (const Case& c : {Case{4, true}, Case{400, false}}) {
    SCOPED_TRACE(c.points);
    Start(MotionShieldCallFile(c.points).Build());
    EffectActor& root = StartRecord(motiontest::kShield);
    Frame();
    void* const bottom = ArenaAlloc(0);
    for (int frame = 0; frame < 40; ++frame) Frame();
    EXPECT_EQ(SoundCount(0x7044), 1);
    EXPECT_EQ(ArenaAlloc(0), bottom);
    EXPECT_EQ(bottom, StateOf(root).reserveEnd);
    std::vector<EffectActor*> scripts = ScriptsOn(8);
    ASSERT_EQ(scripts.size(), 2u);
    const int running =
        static_cast<int>(std::count_if(scripts.begin(), scripts.end(), [](const EffectActor* s) {
          return (s->flags & kEffectRunning) != 0;
        }));
    EXPECT_EQ(running, c.plays ? 2 : 1);
    EXPECT_EQ(UnitActor(8).DispPosX != 308, c.plays);
    EXPECT_TRUE((root.flags & kEffectFree) == 0);
    EndCase();
  }
}

}  // namespace
