// Status effects: poison, stop, confusion, the cures, haste, resistance and ward, and the
// marks they leave on a unit.
#include "game/battle/effects/status_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/battle/effects/effect_results.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/core/data/settings.h"
#include "tests/game/battle/effects/status_fixture.h"

namespace {

using statustest::StatusTest;
using statustest::StatusUnit;

constexpr std::uint32_t kStatusFixtureAllMarks = 0x103D000;

// The frames after whose tick the unit's HP went down, and by how much each time.
struct PoisonTrace {
  std::vector<int> frames;
  std::vector<std::int32_t> losses;
};

TEST(PoisonTickTest, FivePercentRoundedUpNeverTheLastHp) {
  const struct {
    std::int32_t hp, maxHp, amount;
  } cases[] = {
      {1000, 1000, 50}, {51, 1000, 50}, {50, 1000, 49}, {30, 1000, 29},
      {1, 100, 0},      {0, 100, 0},    {100, 10, 1},   {100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hp << "/" << c.maxHp);
    EXPECT_EQ(PoisonTickAmount(c.hp, c.maxHp), c.amount);
  }
  // The clock rounded down to 1,024 is a multiple of 23,040: odd multiples of 23,040 are
  // no multiples of 1,024, so only every other one is ever met.
  EXPECT_TRUE(PoisonTicksAt(0));
  EXPECT_TRUE(PoisonTicksAt(46080 + 1023));
  EXPECT_FALSE(PoisonTicksAt(46080 + 1024));
  EXPECT_FALSE(PoisonTicksAt(46079));
  for (std::uint32_t clock = 23040; clock < 23040 + 1024; clock += 64) {
    EXPECT_FALSE(PoisonTicksAt(clock)) << clock;
  }
}

TEST_F(StatusTest, PoisonOnTheLastHpEndsTheStatusAtItsFirstTick) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10, 1, 100);
  EffectActor& poison = StartStatus(statustest::kPoison, 0, {8});
  int frames = 0;
  bool poisoned = false;
  while (frames < 1000 && (poison.flags & kEffectFree) == 0) {
    Frame();
    ++frames;
    poisoned = poisoned || (target.flags & kStatusPoison) != 0;
  }
  EXPECT_TRUE(poisoned);
  EXPECT_EQ(target.Hp(), 1);
  EXPECT_EQ(target.flags & kStatusPoison, 0u);
  // Well before its 300 frames: the tick of amount 0 ended it.
  EXPECT_LT(frames, 200);
  EXPECT_EQ(SoundCount(kPoisonTickSound), 0);
}

class PoisonCadenceTest : public StatusTest, public testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    Settings.frame.divisor = 1;
    StatusTest::TearDown();
  }
  PoisonTrace Run(StatusUnit& target) {
    PoisonTrace trace;
    EffectActor& poison = StartStatus(statustest::kLongPoison, 0, {8});
    std::int32_t hp = target.Hp();
    for (int frame = 1; frame <= 2400 && (poison.flags & kEffectFree) == 0; ++frame) {
      Frame();
      if (target.Hp() != hp) {
        trace.frames.push_back(frame);
        trace.losses.push_back(hp - target.Hp());
        hp = target.Hp();
      }
    }
    return trace;
  }
};

// The tick as the rule falls out: every 46,080 clock units, 180 frames at a divisor of 1 and
// 360 at a divisor of 2 (half a frame's step a frame).
TEST_P(PoisonCadenceTest, TicksOfFiftyNeverBelowOneAtTheRoundedClock) {
  Settings.frame.divisor = GetParam();
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10, 1000, 1000);
  const PoisonTrace trace = Run(target);
  ASSERT_GE(trace.frames.size(), 2u);
  for (const std::int32_t loss : trace.losses) EXPECT_EQ(loss, 50);
  std::vector<int> gaps;
  for (std::size_t i = 1; i < trace.frames.size(); ++i) {
    gaps.push_back(trace.frames[i] - trace.frames[i - 1]);
  }
  for (const int gap : gaps) EXPECT_EQ(gap, 46080 / Settings.FrameStep());
  EXPECT_EQ(SoundCount(kPoisonTickSound), static_cast<int>(trace.frames.size()));
}

TEST_P(PoisonCadenceTest, APoisonedUnitNeverFallsBelowOneHp) {
  Settings.frame.divisor = GetParam();
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10, 120, 1000);
  const PoisonTrace trace = Run(target);
  EXPECT_EQ(target.Hp(), 1);
  ASSERT_FALSE(trace.losses.empty());
  EXPECT_EQ(trace.losses.back(), 19);
  EXPECT_EQ(target.flags & kStatusPoison, 0u);
}

INSTANTIATE_TEST_SUITE_P(Divisors, PoisonCadenceTest, testing::Values(1, 2));

// Which status's mark a unit shows when several are on it: each status shows its own mark in
// turn, as their effects do every four frames, and the one that takes precedence stays.
TEST_F(StatusTest, OverlayPrecedenceLeavesTheMarkThatTakesPrecedence) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  EffectActor& shower = StartStatus(statustest::kExpose, 0, {8});
  const struct {
    const char* what;
    std::uint32_t flags;
    std::int32_t shown;
  } cases[] = {
      {"stop over confusion, poison and exposed",
       kStatusStop | kStatusConfusion | kStatusPoison | kStatusExposed, 16},
      {"confusion over poison, seal and exposed",
       kStatusConfusion | kStatusPoison | kStatusSealed | kStatusExposed, 32},
      {"seal over poison and exposed", kStatusSealed | kStatusPoison | kStatusExposed, 48},
      {"poison over exposed", kStatusPoison | kStatusExposed, 8},
      {"exposed alone", kStatusExposed, 64},
      {"another bit always shows", kStatusStop | kStatusMagicWard, 80},
  };
  const struct {
    std::uint32_t bit;
    std::int32_t pattern;
  } marks[] = {{kStatusExposed, 64},   {kStatusPoison, 8}, {kStatusSealed, 48},
               {kStatusConfusion, 32}, {kStatusStop, 16},  {kStatusMagicWard, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target.flags = kUnitEnemySide | c.flags;
    target.actor.actor.TexturePtnNo = -1;
    for (int round = 0; round < 2; ++round) {
      for (const auto& mark : marks) {
        if ((c.flags & mark.bit) != 0) {
          Engine().ShowAilmentOverlay(8, shower, mark.bit, mark.pattern);
        }
      }
    }
    EXPECT_EQ(target.actor.actor.TexturePtnNo, c.shown);
  }
}

TEST_F(StatusTest, ClearingKeepsTheMarkWhileAnotherStatusShowsOne) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  EffectActor& shower = StartStatus(statustest::kExpose, 0, {8});
  Actor& shown = target.actor.actor;
  target.flags |= kStatusPoison;
  Engine().ShowAilmentOverlay(8, shower, kStatusPoison, 8);
  shown.TextureChipLine = 3;
  Engine().ClearAilmentOverlay(8);
  EXPECT_EQ(shown.TexturePtnNo, 8);
  target.flags &= ~kStatusPoison;
  Engine().ClearAilmentOverlay(8);
  EXPECT_EQ(shown.TexturePtnNo, 0);
  EXPECT_EQ(shown.TextureChipLine, 0);
  EXPECT_EQ(shown.TextureBlend, 0);
  EXPECT_EQ(shown.textureChips, nullptr);
}

TEST_F(StatusTest, AStopInflictedRisesMarksTheUnitAndEndsWithItsTimer) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  EffectActor& root = StartStatus(statustest::kStop, 0, {8});
  Frame();
  EffectActor* child = root.children[0];
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->handler, &BattleEffects::StopChild);
  EXPECT_EQ(SoundCount(kAilmentSound), 1);
  EXPECT_EQ(MotionArg(child->actor, 0), 7);
  EXPECT_EQ(MotionArg(child->actor, 1), 6);
  EXPECT_EQ(MotionArg(child->actor, 2), 17);
  EXPECT_EQ(MotionArg(child->actor, 3), 21);
  EXPECT_EQ(child->actor.Status & kEffectHidden, 0);
  EXPECT_NE(child->actor.Status & kEffectFollows, 0);
  Frames(11);
  // The rise: r = frames * 32 / 24 on the child's clock.
  const std::int32_t frames = static_cast<std::int32_t>(child->clock >> 8);
  EXPECT_EQ(child->actor.Vector[1], -(frames * 32 / 24));
  EXPECT_EQ(child->actor.Vector[2], frames * 32 / 24);
  Frames(20);
  EXPECT_NE(target.flags & kStatusStop, 0u);
  EXPECT_NE(child->actor.Status & kEffectHidden, 0);
  Frames(20);
  EXPECT_EQ(target.actor.actor.TexturePtnNo, 16);
  EXPECT_EQ(target.actor.actor.TextureBlend, 12);
  // The action is released and lingers 20 frames; the status runs on deferred.
  EXPECT_TRUE(Engine().IsDeferred(&root));
  EXPECT_EQ(Engine().lingerFrames, 20);
  const int idles = target.idles;
  RunUntilFree(root);
  EXPECT_EQ(target.flags & kStatusStop, 0u);
  EXPECT_EQ(target.actor.actor.TexturePtnNo, 0);
  EXPECT_EQ(target.idles, idles + 1);
}

TEST_F(StatusTest, AFailedRollShowsTheMissAndEndsWithoutTouchingTheUnit) {
  SpriteEffectPool* pool = ArenaNew<SpriteEffectPool>();
  pool->Init(64, nullptr, 1);
  battle_->spritePool = pool;
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  // Stop-proof.
  target.flags |= 0x40;
  EffectActor& root = StartStatus(statustest::kStop, 0, {8});
  Frame();
  EffectActor* child = root.children[0];
  ASSERT_NE(child, nullptr);
  EXPECT_LT(child->spare, 0);
  int frames = 1;
  int busy = 0;
  while (frames < 200 && (root.flags & kEffectFree) == 0) {
    Frame();
    ++frames;
    for (std::int32_t i = 0; i < pool->count; ++i) {
      busy += (pool->slots[i].state & SpriteSlot::kFree) == 0 ? 1 : 0;
    }
  }
  EXPECT_GT(busy, 0);
  EXPECT_EQ(target.flags & kStatusStop, 0u);
  EXPECT_EQ(target.actor.actor.TexturePtnNo, 0);
  // The rise, then the miss's wait of 20 frames.
  EXPECT_GE(frames, 24 + 20);
  EXPECT_LE(frames, 24 + 20 + 3);
}

TEST_F(StatusTest, AStopOnAChantingUnitBreaksTheChant) {
  Place(8, 12, 10);
  StatusUnit& target = Place(1, 10, 10);
  battle_->SetCommand(1, kCommandMagic, statustest::kSingleSpell, -1, 8, kModeApproach, 12, 10, 2);
  EffectActor& chant = StartStatus(statustest::kChant, 1, {1}, kEffectTopLevel | kEffectDeferred);
  target.flags |= kUnitChanting;
  target.atWait = 120;
  Frame();
  ASSERT_EQ(chant.phase, 1);
  StartStatus(statustest::kStop, 8, {1});
  Frame();
  EXPECT_EQ(target.flags & kUnitChanting, 0u);
  EXPECT_EQ(target.atWait, 0);
  EXPECT_EQ(target.command.kind, kCommandNone);
  // The indicator ended by the interrupt and is freed by the next deferred tick.
  Frame();
  EXPECT_NE(chant.flags & kEffectFree, 0u);
}

// The cure's motion never ends on this engine: the cure stops it after 600 frames and ends as
// if it had ended, taking the status away.
TEST_F(StatusTest, ACureWhoseMotionNeverEndsStopsItAndEnds) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  target.flags |= kStatusPoison;
  EffectActor& cure = StartStatus(statustest::kCurePoison, 0, {8});
  Frame();
  EXPECT_TRUE(MotionRuns(cure.actor));
  const int frames = 1 + RunUntilFree(cure);
  EXPECT_GE(frames, kMotionWaitLimit);
  EXPECT_LE(frames, kMotionWaitLimit + 6);
  EXPECT_FALSE(MotionRuns(cure.actor));
  EXPECT_EQ(target.flags & kStatusPoison, 0u);
}

TEST_F(StatusTest, CureAllOnAUnitWithoutStatusesPlaysAndSucceeds) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  EffectActor& keeper = StartStatus(statustest::kExpose, 0, {8});
  EffectActor& cure = StartStatus(statustest::kCureAll, 0, {8});
  Frame();
  EXPECT_EQ(SoundCount(kCureSound), 1);
  EXPECT_EQ(MotionArg(cure.actor, 0), 7);
  EXPECT_EQ(MotionArg(cure.actor, 1), 3);
  EXPECT_EQ(MotionArg(cure.actor, 3), 19);
  EXPECT_GT(cure.ring, 0);
  // The flash: eight colour steps four frames apart.
  std::vector<std::int32_t> colours;
  for (int frame = 0; frame < 40; ++frame) {
    Frame();
    const std::int32_t colour = target.actor.tail[BattleActor::kColour];
    if (colour != 0 && (colours.empty() || colours.back() != colour)) colours.push_back(colour);
  }
  const std::vector<std::int32_t> expected = {0x03EC,
                                              0x0FF2,
                                              0x27F5 | 6 << 16,
                                              0x37F6 | 12 << 16,
                                              0x4BF8 | 16 << 16,
                                              0x5BFA | 20 << 16,
                                              0x6BFC | 24 << 16,
                                              0x7FFF | 28 << 16};
  EXPECT_EQ(colours, expected);
  EXPECT_EQ(target.actor.tail[BattleActor::kColourPriority], 32);
  EXPECT_EQ(cure.actor.Blend, 24);
  // The motion ends: the cure ends at its next call.
  battle_->StopMotion(cure.actor, 0);
  Frames(5);
  EXPECT_NE(cure.flags & kEffectFree, 0u);
  EXPECT_EQ(target.flags & kStatusFixtureAllMarks, 0u);
  EXPECT_EQ(keeper.flags & kEffectFree, 0u);
}

TEST_F(StatusTest, HasteRestoresTheBaseSpeedWhateverWasWrittenMeanwhile) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  EffectActor& haste = StartStatus(statustest::kHaste, 0, {8});
  Frame();
  EXPECT_EQ(target.stats.Word(CharacterStats::kSpeedWord), 85);
  EXPECT_EQ(SoundCount(kAuraSound), 1);
  EXPECT_EQ(MotionArg(haste.actor, 0), 7);
  EXPECT_EQ(MotionArg(haste.actor, 1), 5);
  EXPECT_EQ(MotionArg(haste.actor, 3), 7);
  battle_->StopMotion(haste.actor, 0);
  Frames(2);
  EXPECT_NE(target.flags & kStatusHaste, 0u);
  // Haste keeps no aura in sight.
  EXPECT_NE(haste.actor.Status & kEffectHidden, 0);
  // A script writes the speed while the haste lasts.
  target.stats.SetWord(CharacterStats::kSpeedWord, 999);
  target.flags &= ~kStatusHaste;
  RunUntilFree(haste);
  EXPECT_EQ(target.stats.Word(CharacterStats::kSpeedWord), 50);
}

TEST_F(StatusTest, ResistanceRaisesAndRestoresTheMagicDefenceAndAffinity) {
  Place(0, 10, 10);
  StatusUnit& first = Place(8, 12, 10);
  StatusUnit& second = Place(9, 14, 10);
  second.baseStats.SetWord(CharacterStats::kStatusAffinityWord, 4);
  EffectActor& resist = StartStatus(statustest::kResist, 0, {8, 9});
  Frame();
  Frame();
  EXPECT_EQ(first.stats.Word(CharacterStats::kMagicDefenceWord), 54);
  EXPECT_EQ(first.stats.Word(CharacterStats::kStatusAffinityWord), 3);
  EXPECT_EQ(second.stats.Word(CharacterStats::kStatusAffinityWord), 4);
  for (EffectActor* child : {resist.children[0], resist.children[1]}) {
    ASSERT_NE(child, nullptr);
    battle_->StopMotion(child->actor, 0);
  }
  Frames(3);
  EXPECT_NE(first.flags & kStatusResistance, 0u);
  // The aura stays in sight and circles: in front of the unit, then behind it.
  EffectActor& aura = *resist.children[0];
  EXPECT_EQ(aura.actor.Status & kEffectHidden, 0);
  std::vector<std::int32_t> priorities;
  for (int frame = 0; frame < 32; frame += 4) {
    Frames(4);
    priorities.push_back(aura.actor.Priority - first.actor.actor.Priority);
  }
  EXPECT_EQ(std::count(priorities.begin(), priorities.end(), 5), 4);
  EXPECT_EQ(std::count(priorities.begin(), priorities.end(), -5), 4);
  first.flags &= ~kStatusResistance;
  second.flags &= ~kStatusResistance;
  RunUntilFree(resist);
  EXPECT_EQ(first.stats.Word(CharacterStats::kMagicDefenceWord), 40);
  EXPECT_EQ(first.stats.Word(CharacterStats::kStatusAffinityWord), 2);
  EXPECT_EQ(second.stats.Word(CharacterStats::kStatusAffinityWord), 4);
}

TEST_F(StatusTest, ResistanceWithoutTargetsLingersSixtyFrames) {
  Place(0, 10, 10);
  EffectActor& resist = StartStatus(statustest::kResist, 0, {});
  Frame();
  EXPECT_EQ(Engine().lingerFrames, 60);
  Frame();
  EXPECT_NE(resist.flags & kEffectFree, 0u);
}

// The ward's aura stays in sight beside a wide unit (8 pixels to the left) and the status
// lasts the action's amount in frames.
TEST_F(StatusTest, AWardOnAWideUnitKeepsItsAuraInSightForItsDuration) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  target.width = 3;
  EffectActor& ward = StartStatus(statustest::kWard, 0, {8});
  Frame();
  EXPECT_EQ(ward.actor.Vector[0], -8);
  EXPECT_EQ(ward.actor.Status & kEffectHidden, 0);
  battle_->StopMotion(ward.actor, 0);
  Frame();
  EXPECT_NE(target.flags & kStatusMagicWard, 0u);
  EXPECT_EQ(ward.timerLength, 200 * 256);
  Frames(10);
  EXPECT_EQ(ward.actor.Status & kEffectHidden, 0);
  const int frames = RunUntilFree(ward);
  EXPECT_GE(frames, 190);
  EXPECT_LE(frames, 200);
  EXPECT_EQ(target.flags & kStatusMagicWard, 0u);
}

TEST_F(StatusTest, WardOnAResistingUnitMissesAndLingers) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  target.flags |= kStatusMagicWard;
  EffectActor& ward = StartStatus(statustest::kWard, 0, {8});
  Frame();
  battle_->StopMotion(ward.actor, 0);
  Frames(2);
  EXPECT_NE(ward.flags & kEffectFree, 0u);
  EXPECT_EQ(Engine().lingerFrames, 20);
}

// An interrupt ends the ailment at once: its mark goes (it was drawn from the ending effect's
// own sheet), the status stays for the interrupter to take away.
TEST_F(StatusTest, AnInterruptEndsAnAilmentAndKeepsItsBit) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  EffectActor& poison = StartStatus(statustest::kPoisonOwn, 0, {8});
  Frames(60);
  ASSERT_NE(target.flags & kStatusPoison, 0u);
  ASSERT_EQ(target.actor.actor.textureChips, poison.actor.actorChips);
  Engine().InterruptEffects(8, kStatusPoison);
  EXPECT_EQ(target.actor.actor.textureChips, nullptr);
  EXPECT_EQ(target.actor.actor.TexturePtnNo, 0);
  EXPECT_NE(target.flags & kStatusPoison, 0u);
  Frame();
  EXPECT_NE(poison.flags & kEffectFree, 0u);
}

// Poison and confusion with sheets of their own; confusion ends first. Its sheet is released
// with it, so the unit's mark must never be drawn from it afterwards.
TEST_F(StatusTest, AnEndingStatusTakesAMarkDrawnFromItsOwnSheetWithIt) {
  Place(0, 10, 10);
  StatusUnit& target = Place(8, 12, 10);
  EffectActor& confusion = StartStatus(statustest::kConfuseOwn, 0, {8});
  EffectActor& poison = StartStatus(statustest::kPoisonOwn, 0, {8});
  Frames(80);
  ASSERT_NE(target.flags & kStatusConfusion, 0u);
  ASSERT_NE(target.flags & kStatusPoison, 0u);
  EffectActor* confuseChild = confusion.children[0];
  ASSERT_NE(confuseChild, nullptr);
  ChipSet* const confusionSheet = confuseChild->actor.actorChips;
  ChipSet* const poisonSheet = poison.actor.actorChips;
  ASSERT_NE(confusionSheet, nullptr);
  ASSERT_NE(confusionSheet, poisonSheet);
  EXPECT_EQ(target.actor.actor.textureChips, confusionSheet);
  target.flags &= ~kStatusConfusion;
  int frame = 0;
  while (frame < 20 && (confusion.flags & kEffectFree) == 0) {
    Frame();
    ++frame;
  }
  ASSERT_NE(confusion.flags & kEffectFree, 0u);
  bool poisonShown = false;
  for (int i = 0; i < 12; ++i) {
    ChipSet* const shown = target.actor.actor.textureChips;
    EXPECT_TRUE(shown == nullptr || shown == poisonSheet) << i;
    poisonShown = poisonShown || shown == poisonSheet;
    Frame();
  }
  EXPECT_TRUE(poisonShown);
}

}  // namespace
