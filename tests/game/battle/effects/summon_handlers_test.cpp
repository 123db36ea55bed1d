#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/fx/ring_shape.h"
#include "game/core/world/game.h"
#include "tests/game/battle/effects/summon_fixture.h"
#include "tests/support/effect_trace.h"

namespace summontest {
namespace {

using qrvtest::EffectEvent;
using qrvtest::EffectTrace;

constexpr std::int32_t kCaster = 0;
constexpr std::int32_t kFoe = 8;
constexpr std::int32_t kSecondFoe = 9;

void NameSummonHandlers(EffectTrace& trace) {
  trace.Name(&BattleEffects::TwinPillarHandler, "pillars");
  trace.Name(&BattleEffects::SparkStreamChild, "stream");
  trace.Name(&BattleEffects::MoteChild, "motes");
  trace.Name(&BattleEffects::ImplodeSeriesChild, "implodes");
  trace.Name(&BattleEffects::PillarMarkerChild, "marker");
  trace.Name(&BattleEffects::SummonHandler, "summon");
  trace.Name(&BattleEffects::OrbitChild, "orbit");
  trace.Name(&BattleEffects::GrabChild, "grab");
  trace.Name(&BattleEffects::RingPulseChild, "pulse");
}

// The first live actor running `handler`; null none.
EffectActor* FindActor(BattleEffects& engine, EffectHandler handler) {
  for (EffectActor& actor : engine.actors) {
    if ((actor.flags & kEffectFree) == 0 && actor.handler == handler) return &actor;
  }
  return nullptr;
}

int CountActors(BattleEffects& engine, EffectHandler handler) {
  int count = 0;
  for (EffectActor& actor : engine.actors) {
    if ((actor.flags & kEffectFree) == 0 && actor.handler == handler) ++count;
  }
  return count;
}

// ---- Twin pillars.

// The root's course: spawns (frame 1), the images rise with their sound (2), the pillars stand
// once the first image's motion is over (2 + motion), 72 steps of 4 frames, the closing
// motion, 60 frames of rest, then the hit.
TEST_F(SummonTest, TwinPillarsRunTheirPhasesAndHitAtTheEnd) {
  Place(kCaster, 4, 10);
  Place(kFoe, 10, 10);
  EffectTrace trace(*battle_, Engine());
  NameSummonHandlers(trace);
  StartAction(kPillars, kCaster, {kFoe}, {10, 10, 2});
  TraceToEnd(trace, 600);
  ASSERT_FALSE(AnyLive());
  constexpr int kStand = 2 + kMotionFrames;
  constexpr int kLastStep = kStand + 1 + 4 * 71;
  constexpr int kRest = kLastStep + kMotionFrames;
  constexpr int kHit = kRest + 60;
  const std::vector<EffectEvent> expected = {
      {0, "actor 0 new -1 pillars"}, {1, "actor 0 phase 1"},      {2, "sound 7036"},
      {2, "actor 0 phase 2"},        {kStand, "actor 0 phase 3"}, {kLastStep, "actor 0 phase 4"},
      {kRest, "actor 0 phase 5"},    {kHit, "sound 7015"},        {kHit, "actor 0 free"},
  };
  EXPECT_EQ(trace.Events({"actor 0 ", "sound 7036", "sound 7015"}), expected);
  // The stream and the motes go with the last step; the hit lands after the end.
  EXPECT_EQ(trace.FrameOf("actor 15 free"), kLastStep);
  EXPECT_EQ(trace.FrameOf("actor 16 free"), kLastStep);
  const std::vector<EffectEvent> hp = trace.Events({"hp "});
  ASSERT_EQ(hp.size(), 1u);
  EXPECT_GE(hp[0].frame, kHit);
  EXPECT_LT(Hp(kFoe), 999);
}

// Once the pillars' stop word is set the implode series ends at its next call (at most 41
// frames later) and takes its rings with it: none stands frozen until the action's end.
TEST_F(SummonTest, ImplodeSeriesTakesItsRingsWhenItStops) {
  Place(kCaster, 4, 10);
  Place(kFoe, 10, 10);
  EffectActor& root = StartAction(kPillars, kCaster, {kFoe}, {10, 10, 2});
  int rings = 0;
  while (root.phase < 4) {
    Frame();
    rings = std::max(rings, CountActors(Engine(), &BattleEffects::ImplodeChild));
  }
  EXPECT_GT(rings, 0);
  for (int i = 0; i < 42; ++i) Frame();
  EXPECT_EQ(FindActor(Engine(), &BattleEffects::ImplodeSeriesChild)->flags & kEffectRunning, 0u);
  EXPECT_EQ(CountActors(Engine(), &BattleEffects::ImplodeChild), 0);
  EXPECT_EQ(root.flags & kEffectFree, 0u);
}

// Fewer than 13 free actors after the stream and the motes: the pillars end at once, silent
// and harmless.
TEST_F(SummonTest, TwinPillarsNeedThirteenFreeActorsAfterTheirFirstSpawns) {
  struct Case {
    int occupied;
    std::int32_t freeAfterSpawns;
    bool runs;
  };
  // The root, two holders with six images each, the motes and the stream: 17 actors.
  for (const Case& c : {Case{59, 12, false}, Case{58, 13, true}}) {
    SCOPED_TRACE(c.occupied);
    Engine().ResetActors();
    attacktest::PlayedSounds().clear();
    Place(kCaster, 4, 10);
    Place(kFoe, 10, 10);
    Occupy(c.occupied);
    EffectActor& root = StartAction(kPillars, kCaster, {kFoe}, {10, 10, 2});
    Frame();
    EXPECT_EQ(kGeneralEffectActors - c.occupied - 17, c.freeAfterSpawns);
    EXPECT_EQ((root.flags & kEffectFree) == 0, c.runs);
    Frame();
    EXPECT_EQ(SoundCount(0x7036), c.runs ? 1 : 0);
    if (!c.runs) {
      EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors - c.occupied);
      EXPECT_EQ(Hp(kFoe), 999);
    }
  }
}

// With no delay between pairs, the stream still waits for a pair's glide to finish before it
// sends that pair again: a slot's glides start at least the glide's 40 frames apart.
TEST_F(SummonTest, SparkStreamRespawnsAPairOnlyAfterItsGlideFinished) {
  Place(kCaster, 4, 10);
  Place(kFoe, 10, 10);
  EffectActor& root = StartAction(kPillars, kCaster, {kFoe}, {10, 10, 2});
  std::vector<int> starts;
  std::uint32_t lastClock = 0;
  const EffectActor* lastGlide = nullptr;
  for (int frame = 1; frame < 280; ++frame) {
    EffectActor* stream = FindActor(Engine(), &BattleEffects::SparkStreamChild);
    if (stream != nullptr) stream->work[0] = 0;
    Frame();
    stream = FindActor(Engine(), &BattleEffects::SparkStreamChild);
    if (stream == nullptr) continue;
    const EffectActor* glide = stream->children[0];
    if (glide == nullptr || glide->handler != &BattleEffects::GlideChild) continue;
    if (glide != lastGlide || glide->clock < lastClock) starts.push_back(frame);
    lastGlide = glide;
    lastClock = glide->clock;
  }
  ASSERT_EQ(root.phase, 3);
  ASSERT_GE(starts.size(), 4u);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], 40) << "start " << i;
  }
  // Never more than four pairs in flight.
  EXPECT_LE(CountActors(Engine(), &BattleEffects::GlideChild), 8 + 4);
}

// ---- The summon.

// A summon whose targets are all of the caster's own side: no grab takes, the creature still
// circles and every target is still hit.
TEST_F(SummonTest, SummonWithEveryRollFailedGrabsNobodyAndStillHitsAll) {
  Place(kCaster, 6, 10);
  Place(1, 8, 10);
  Place(2, 6, 12);
  EffectTrace trace(*battle_, Engine());
  NameSummonHandlers(trace);
  trace.Record(0);
  StartAction(kSummon, kCaster, {1, 2});
  int frame = 0;
  bool circled = false;
  while (frame < 2000 && AnyLive()) {
    Frame();
    trace.Record(++frame);
    if (EffectActor* orbit = FindActor(Engine(), &BattleEffects::OrbitChild)) {
      circled = circled || orbit->actor.DispPosX != 6 * 16;
    }
  }
  ASSERT_FALSE(AnyLive());
  EXPECT_TRUE(circled);
  int grabs = 0;
  for (const EffectEvent& event : trace.Events({"actor"})) grabs += event.text.ends_with(" grab");
  EXPECT_EQ(grabs, 0);
  EXPECT_EQ(trace.Count("sound 7037"), 1);
  EXPECT_EQ(trace.Count("sound 7015"), 1);
  EXPECT_EQ(trace.Count("sound 702e"), 0);
  EXPECT_LT(Hp(1), 999);
  EXPECT_LT(Hp(2), 999);
}

// A target three cells wide only shudders on its cell and is never lifted; the other is
// lifted, slammed (sound, view rectangle) and put back; both are hit at the end.
TEST_F(SummonTest, WideTargetsOnlyShudderWhileOthersAreLiftedAndSlammed) {
  Place(kCaster, 6, 10);
  Place(kFoe, 9, 10);
  attacktest::AttackUnit& wide = Place(kSecondFoe, 6, 14);
  wide.width = 3;
  const Actor& wideActor = wide.actor.actor;
  const Actor& liftedActor = battle_->units[kFoe]->actor.actor;
  EffectTrace trace(*battle_, Engine());
  NameSummonHandlers(trace);
  trace.Record(0);
  StartAction(kSummon, kCaster, {kFoe, kSecondFoe});
  int frame = 0;
  std::int32_t highest = 0;
  bool wideStill = true;
  while (frame < 2000 && AnyLive()) {
    Frame();
    trace.Record(++frame);
    highest = std::max(highest, liftedActor.DispPosZ);
    wideStill = wideStill && wideActor.DispPosY == 14 * 16 && wideActor.DispPosZ == 32 &&
                (wideActor.DispPosX == 6 * 16 || wideActor.DispPosX == 6 * 16 + 2);
  }
  ASSERT_FALSE(AnyLive());
  EXPECT_TRUE(wideStill);
  EXPECT_GT(highest, 32 + 200);
  int grabs = 0;
  for (const EffectEvent& event : trace.Events({"actor"})) grabs += event.text.ends_with(" grab");
  EXPECT_EQ(grabs, 2);
  EXPECT_EQ(trace.Count("sound 702e"), 1);
  const std::vector<EffectEvent> rects = trace.Events({"rect"});
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].text, "rect 0 0 512 244");
  EXPECT_EQ(rects[1].text, "rect 0 0 512 320");
  EXPECT_LT(Hp(kFoe), 999);
  EXPECT_LT(Hp(kSecondFoe), 999);
  // The lifted unit is back where it stood, its status word as it was.
  EXPECT_EQ(liftedActor.DispPosY, 10 * 16);
  EXPECT_EQ(liftedActor.DispPosZ, 32);
}

// The creature's holder spirals out to radii (64, 48) by frame 121, keeps them to frame 211,
// draws in until frame 301 and then pauses itself.
TEST_F(SummonTest, OrbitSpiralsOutHoldsItsRadiiAndDrawsIn) {
  Place(kCaster, 6, 10);
  EffectActor* orbit = Engine().AllocActor(kCaster, kSummon);
  ASSERT_NE(orbit, nullptr);
  EffectStart start;
  start.actor = orbit;
  start.owner = kCaster;
  start.magic = kSummon;
  start.flags = kEffectTopLevel;
  start.handler = &BattleEffects::OrbitChild;
  start.hasCell = true;
  start.cell[0] = 6;
  start.cell[1] = 10;
  start.cell[2] = 2;
  Engine().StartActor(start);
  struct Row {
    int t;
    std::int32_t dx;
    std::int32_t dy;
  };
  // Angle 10 t: t = 32 and 160 face a quarter turn, t = 128 none.
  const Row rows[] = {{32, 0, 12}, {128, -64, 0}, {160, 0, 48}, {288, 0, 6}};
  int t = 0;
  for (const Row& row : rows) {
    while (t < row.t) {
      Frame();
      ++t;
    }
    SCOPED_TRACE(row.t);
    EXPECT_EQ(orbit->actor.DispPosX - 6 * 16, row.dx);
    EXPECT_EQ(orbit->actor.DispPosY - 10 * 16, row.dy);
    EXPECT_EQ(orbit->actor.DispPosZ, 2 * 16);
  }
  while (t < 301) {
    EXPECT_EQ(orbit->flags & kEffectPaused, 0u) << t;
    Frame();
    ++t;
  }
  EXPECT_NE(orbit->flags & kEffectPaused, 0u);
}

// A target standing on the caster's cell has no way to fly: it is on the end point at the
// first step and goes on to the lift, the slam and the damage as any other.
TEST_F(SummonTest, GrabOfATargetOnTheCastersCellArrivesAtOnce) {
  struct Case {
    std::int32_t targetX;
    int flightFrames;
  };
  // 0.4 x the distance in pixels: 0 on the cell, 80 pixels -> 32 frames.
  for (const Case& c : {Case{6, 0}, Case{11, 32}}) {
    SCOPED_TRACE(c.targetX);
    Engine().ResetActors();
    attacktest::PlayedSounds().clear();
    Place(kCaster, 6, 10);
    Place(kFoe, c.targetX, 10);
    StartAction(kSummon, kCaster, {kFoe});
    int signalled = -1;
    int arrived = -1;
    int frame = 0;
    while (frame < 2000 && AnyLive()) {
      EffectActor* grab = FindActor(Engine(), &BattleEffects::GrabChild);
      const bool waiting = grab != nullptr && grab->phase == 1 && grab->work[3] == 0;
      Frame();
      ++frame;
      if (grab == nullptr || (grab->flags & kEffectFree) != 0) continue;
      if (waiting && grab->phase != 1) signalled = frame;
      if (arrived < 0 && grab->phase == 3) {
        arrived = frame;
        const Actor& target = battle_->units[kFoe]->actor.actor;
        EXPECT_EQ(target.DispPosX, 6 * 16);
        EXPECT_EQ(target.DispPosY, 10 * 16);
      }
    }
    ASSERT_FALSE(AnyLive());
    ASSERT_GT(signalled, 0);
    EXPECT_EQ(arrived - signalled, c.flightFrames);
    EXPECT_EQ(SoundCount(0x702E), 1);
    EXPECT_LT(Hp(kFoe), 999);
    Engine().ResetActors();
  }
}

// The ring pulse holds its ring group from its first call; the stop word gives the group back at
// once and the pulse ends 20 frames later.
TEST_F(SummonTest, RingPulseGivesItsGroupBackOnStopAndEnds20FramesLater) {
  Place(kCaster, 6, 10);
  Place(1, 8, 10);
  const std::size_t before = HeapFreeBytes();
  StartAction(kSummon, kCaster, {1});
  EffectActor* pulse = nullptr;
  int stopped = -1;
  int ended = -1;
  bool held = false;
  for (int frame = 1; frame < 1000 && AnyLive() && ended < 0; ++frame) {
    Frame();
    if (pulse == nullptr) pulse = FindActor(Engine(), &BattleEffects::RingPulseChild);
    if (pulse == nullptr) continue;
    if (stopped < 0 && pulse->phase == 1) held = held || HeapFreeBytes() < before;
    if (stopped < 0 && pulse->phase == 2) {
      stopped = frame;
      EXPECT_EQ(HeapFreeBytes(), before);
    }
    if (stopped > 0 && (pulse->flags & kEffectRunning) == 0) ended = frame;
  }
  EXPECT_TRUE(held);
  ASSERT_GT(stopped, 0);
  EXPECT_EQ(ended - stopped, 20);
}

// The grab's ring block goes back to the heap: sixty summons in one battle leave the heap as
// they found it, and a grab freed early gives its block back too.
TEST_F(SummonTest, GrabsGiveTheirRingBlocksBack) {
  Place(kCaster, 6, 10);
  Place(kFoe, 9, 10);
  const std::size_t before = HeapFreeBytes();
  for (int i = 0; i < 60; ++i) {
    battle_->units[kFoe]->stats.SetWord(CharacterStats::kHpWord, 999);
    StartAction(kSummon, kCaster, {kFoe});
    ASSERT_LT(RunToEnd(), 2000);
    ASSERT_EQ(HeapFreeBytes(), before) << "summon " << i;
  }
  StartAction(kSummon, kCaster, {kFoe});
  EffectActor* grab = nullptr;
  for (int frame = 0; frame < 400 && grab == nullptr; ++frame) {
    Frame();
    grab = FindActor(Engine(), &BattleEffects::GrabChild);
  }
  ASSERT_NE(grab, nullptr);
  const std::size_t withGrab = HeapFreeBytes();
  Engine().FreeTree(grab);
  EXPECT_EQ(HeapFreeBytes(), withGrab + std::max<std::size_t>(kBurstRingBytes, sizeof(RingShape)));
}

// Children read their parent's words (blends, the stop word) every call; freeing an action's
// root mid-run takes every child with it, so nothing is left to read a freed word.
TEST_F(SummonTest, FreeingARootMidRunTakesEveryChildWithIt) {
  struct Case {
    SummonRecord record;
    int frames;
  };
  // The pillars in their steps (stream, motes and implodes running); the summon with its grabs
  // in the air.
  for (const Case& c : {Case{kPillars, 100}, Case{kSummon, 200}}) {
    SCOPED_TRACE(c.record);
    Engine().ResetActors();
    Place(kCaster, 6, 10);
    Place(kFoe, 9, 10);
    EffectActor& root = StartAction(c.record, kCaster, {kFoe}, {9, 10, 2});
    for (int i = 0; i < c.frames; ++i) Frame();
    ASSERT_GT(kGeneralEffectActors - Engine().CountFree(), 4);
    Engine().FreeTree(&root);
    EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(AnyLive());
  }
}

}  // namespace
}  // namespace summontest
