// Result displays traced call by call: the damage and its number, the gauge, and the defeats
// of a unit left at 0 HP (collapse with one shared sound, a spirit's recall, the white fade).
#include "game/battle/effects/result_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/pool/pool_motions.h"
#include "tests/game/battle/effects/attack_fixture.h"

namespace attacktest {
namespace {

// Runs one result display at a time, or two overlapping ones, on hand-placed units and checks what
// each handler call did. A test places its units, starts a display through StartDisplay with a
// target and an amount, then runs frames until it has ended. The engine's call trace is then
// compared, or the HP, flags, sounds and motions the calls left behind. A target with HP left is
// done at the gauge check, ten frames after the damage; one at 0 HP goes on into the defeat of the
// handler it was started with.
class ResultDisplayTest : public AttackTest {
 protected:
  EffectActor& StartDisplay(EffectHandler handler, std::int32_t target, std::int32_t amount) {
    // The engine has one poseSlot, so the display started last sets it; the test that overlaps two
    // displays compares no call rows for that reason.
    Engine().poseSlot = target;
    return fxfixture::StartTaken(Engine(), Engine().AllocResultDisplay(),
                                 {.owner = 0,
                                  .targets = {target},
                                  .magic = kFallDisplay,
                                  .flags = kEffectTopLevel,
                                  .handler = handler,
                                  .paramA = amount});
  }
  // A pointer to a member of the derived engine does not convert to the base's handler type by
  // itself, hence the cast. It may only be called on an engine that really is a TraceEngine.
  static EffectHandler Fall() { return static_cast<EffectHandler>(&TraceEngine::TraceFall); }
};

TEST_F(ResultDisplayTest, NoDamageStillShowsItsNumberAndEndsOnceTheGaugeIsChecked) {
  Place(0, 10, 10, 4);
  AttackUnit& target = Place(8, 12, 10, 2);
  StartDisplay(Fall(), 8, 0);
  RunToEnd();
  // A row holds the frame, the phase before and after the call, the wait it set (-1 for none), the
  // target's pattern and whether the display ended.
  const std::vector<TracedCall> expected = {{1, 0, 1, kDamagePause, 2, false},
                                            {11, 1, 2, -1, 2, true}};
  EXPECT_EQ(Engine().calls, expected);
  EXPECT_EQ(target.Hp(), 100);
  EXPECT_EQ(target.flags & kUnitFallen, 0u);
  EXPECT_EQ(Spawned(DamageDigits), 1);
  EXPECT_TRUE(PlayedSounds().empty());
}

TEST_F(ResultDisplayTest, AUnitLeftAtNoHpCollapsesFallsAndPlaysTheDefeatSound) {
  Place(0, 10, 10, 4);
  AttackUnit& target = Place(8, 12, 10, 2, 30);
  // Pattern 19 differs from every pattern the collapse sets, so the rows show the pose held
  // through the damage and replaced by 3 in frame 11.
  target.SetPattern(2 + 17);
  StartDisplay(Fall(), 8, 30);
  RunToEnd();
  const std::vector<TracedCall> expected = {
      {1, 0, 1, kDamagePause, 19, false},
      // The gauge has stopped, HP is 0: the collapse starts in the same call.
      {11, 1, 4, -1, 3, false},
      {12, 4, 5, kDefeatPause, 3, false},
      {42, 5, 5, -1, 3, true},
  };
  EXPECT_EQ(Engine().calls, expected);
  EXPECT_EQ(target.Hp(), 0);
  EXPECT_NE(target.flags & kUnitFallen, 0u);
  EXPECT_EQ(PlayedSounds(), std::vector<std::int32_t>{kDefeatSound});
  // The latch must be back at 0 once the display ends, or the next defeat would stay silent.
  EXPECT_EQ(Engine().defeatSoundLatch, 0);
  EXPECT_EQ(PlayedMotions(), (std::vector<PlayedMotion>{{&target.actor.actor, 256}}));
}

TEST_F(ResultDisplayTest, UnitsFallingWithinTheDefeatPauseShareOneSound) {
  Place(0, 10, 10, 4);
  Place(8, 12, 10, 2, 10);
  Place(9, 12, 14, 2, 10);
  Place(10, 16, 10, 2, 10);
  StartDisplay(Fall(), 8, 10);
  // The first unit's defeat pause runs from frame 12 to 42. A display started after frame 20
  // reaches its own defeat near frame 31, inside that pause.
  for (int i = 0; i < 20; ++i) Frame();
  StartDisplay(Fall(), 9, 10);
  RunToEnd();
  EXPECT_EQ(CountOf(PlayedSounds(), kDefeatSound), 1);
  EXPECT_NE(battle_->units[9]->flags & kUnitFallen, 0u);
  // Once the pause is over a later fall sounds again.
  StartDisplay(Fall(), 10, 10);
  RunToEnd();
  EXPECT_EQ(CountOf(PlayedSounds(), kDefeatSound), 2);
}

// 50 HP less 20 leaves 30, so the trace holds just the damage call and the gauge check.
TEST_F(ResultDisplayTest, ASurvivorsDisplayNeverReachesTheDefeat) {
  Place(0, 10, 10, 4);
  AttackUnit& target = Place(8, 12, 10, 2, 50);
  StartDisplay(Fall(), 8, 20);
  RunToEnd();
  EXPECT_EQ(Engine().calls.size(), 2u);
  EXPECT_EQ(target.Hp(), 30);
  EXPECT_EQ(target.flags & kUnitFallen, 0u);
}

TEST_F(ResultDisplayTest, ASpiritAtNoHpIsRecalled) {
  Place(8, 12, 10, 4);
  AttackUnit& spirit = Place(4, 10, 10, 2, 10);
  spirit.flags |= kUnitSpirit;
  StartDisplay(static_cast<EffectHandler>(&TraceEngine::TraceDismiss), 4, 10);
  RunToEnd();
  // The recall starts its pause within the gauge call itself, so it ends in frame 41, one frame
  // before the collapse's 42.
  const std::vector<TracedCall> expected = {
      {1, 0, 1, kDamagePause, 2, false},
      {11, 1, 4, kDefeatPause, 2, false},
      {41, 4, 4, -1, 2, true},
  };
  EXPECT_EQ(Engine().calls, expected);
  EXPECT_NE(spirit.flags & kUnitAbsent, 0u);
  EXPECT_NE(spirit.actor.actor.Status & kHiddenStatus, 0);
  EXPECT_EQ(CountOf(PlayedSounds(), 0x718B), 1);
  EXPECT_EQ(PlayedMotions(), (std::vector<PlayedMotion>{{&spirit.actor.actor, 269}}));
}

// The recall handler decides by the unit's spirit flag: without it the unit falls and stays
// present, and the recall sound is not played.
TEST_F(ResultDisplayTest, AUnitThatIsNoSpiritFallsOnTheRecallDisplay) {
  Place(0, 10, 10, 4);
  AttackUnit& enemy = Place(8, 12, 10, 2, 10);
  StartDisplay(static_cast<EffectHandler>(&TraceEngine::TraceDismiss), 8, 10);
  RunToEnd();
  EXPECT_NE(enemy.flags & kUnitFallen, 0u);
  EXPECT_EQ(enemy.flags & kUnitAbsent, 0u);
  EXPECT_EQ(CountOf(PlayedSounds(), 0x718B), 0);
}

TEST_F(ResultDisplayTest, AFadingUnitFlashesWhiteFallsAndIsHiddenAfterItsFade) {
  Place(0, 10, 10, 4);
  AttackUnit& target = Place(8, 12, 10, 2, 10);
  // A blend other than 0 beforehand lets the later check prove that the defeat resets it.
  target.SetBlend(20);
  StartDisplay(static_cast<EffectHandler>(&TraceEngine::TraceFade), 8, 10);
  // Eleven frames cover the damage in frame 1 and the gauge check in frame 11, which already takes
  // the defeat's first step.
  for (int i = 0; i < 11; ++i) Frame();
  // The defeat's first step: fallen, flashed, not hidden yet.
  EXPECT_NE(target.flags & kUnitFallen, 0u);
  EXPECT_EQ(target.actor.tail[BattleActor::kColour] >> 16, kFadeDefeatFlash >> 16);
  EXPECT_EQ(target.actor.tail[BattleActor::kColourPriority], kFadeDefeatFlashPriority);
  EXPECT_EQ(target.actor.tail[BattleActor::kColourFrames], -1);
  EXPECT_EQ(target.Blend(), 0);
  EXPECT_EQ(target.actor.actor.Status & kHiddenStatus, 0);
  EXPECT_EQ(PlayedMotions(), (std::vector<PlayedMotion>{{&target.actor.actor, 8}}));
  RunToEnd();
  EXPECT_NE(target.actor.actor.Status & kHiddenStatus, 0);
  EXPECT_EQ(CountOf(PlayedSounds(), kFadeDefeatSound), 1);
  ASSERT_EQ(Engine().calls.size(), 4u);
  EXPECT_EQ(Engine().calls[2].wait, kDefeatPause);
  EXPECT_TRUE(Engine().calls[3].ended);
}

}  // namespace
}  // namespace attacktest
