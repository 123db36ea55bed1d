// Stat changes, holds, seals, vanishes and cures, as phase traces of one action each.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/effects/effect_results.h"
#include "game/battle/effects/status_handlers.h"
#include "game/core/world/effect_amount.h"
#include "host/random.h"
#include "tests/game/battle/effects/stat_change_fixture.h"

namespace {

using qrvtest::EffectEvent;
using stattest::StatChangeTest;

// The trace prints flag changes in bare hex, so "flags 0 +400000 -0" is the first of these masks
// going on for the unit in slot 0.
constexpr std::uint32_t kStatFixtureAttackUp = 0x400000;
constexpr std::uint32_t kStatFixtureDefenceUp = 0x800000;
constexpr std::uint32_t kStatFixtureVanished = 0x40000;
// Six bits: 0x1000000, 0x20000, 0x10000, 0x8000, 0x4000 and 0x1000. The last is the bit a hold
// puts on its target.
constexpr std::uint32_t kStatFixtureFullCure = 0x103D000;
// These three are the first number of a popup event and tell its kind; the second number is the
// amount, 0 for a miss.
constexpr std::int32_t kStatFixtureMissLetters = 208;
constexpr std::int32_t kStatFixtureHealDigits = 176;
constexpr std::int32_t kStatFixtureMpDigits = 192;

// The raise a handler should make: a share of one damage roll, cut toward zero, so 0.3 of 25 gives
// 7. CalcDamage draws from the random generator, so a caller must seed before this call and seed
// again with the same value before the effect makes its own roll.
std::int32_t StatFixtureRaise(double share, const CharacterStats& target, std::int32_t attack,
                              std::int32_t defence) {
  return static_cast<std::int32_t>(share * CalcDamage(target, attack, defence));
}

// Pins the numbers that the magic records select handlers by. Attack up stands on two rows, 28 and
// 45, and both must reach the same handler.
TEST(StatChangeRowsTest, EveryRowAndInterruptOfTheFamilyRunsItsHandler) {
  const struct {
    std::int32_t row;
    EffectHandler handler;
  } rows[] = {
      {22, &BattleEffects::HoldHandler},      {27, &BattleEffects::ConditionCureHandler},
      {28, &BattleEffects::AttackUpHandler},  {29, &BattleEffects::DefenceUpHandler},
      {31, &BattleEffects::ExposeHandler},    {32, &BattleEffects::SealHandler},
      {44, &BattleEffects::IronWallHandler},  {45, &BattleEffects::AttackUpHandler},
      {47, &BattleEffects::MpRestoreHandler}, {48, &BattleEffects::FullCureHandler},
      {49, &BattleEffects::IdleHandler},      {50, &BattleEffects::SelfStatusHandler},
      {53, &BattleEffects::VanishHandler},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(GetEffectHandlerAt(row.row) == row.handler) << row.row;
  }
  // Expose and seal are interrupted through their ordinary handler, which must therefore tell an
  // interrupt by its phase; the hold is interrupted through its child's handler, since the
  // children carry the status.
  const struct {
    int row;
    std::uint32_t mask;
    EffectHandler handler;
  } interrupts[] = {{0, 0x1000, &BattleEffects::HoldChild},
                    {5, 0x1000000, &BattleEffects::ExposeHandler},
                    {6, 0x4000, &BattleEffects::SealHandler}};
  for (const auto& entry : interrupts) {
    EXPECT_EQ(InterruptRows()[entry.row].mask, entry.mask);
    EXPECT_TRUE(InterruptRows()[entry.row].handler == entry.handler) << entry.row;
  }
}

// The aura: the raise at the first call, the roll, the rising motion; once it is over the
// status for the amount's frames in steps of 4, then the stat back at its base.
TEST_F(StatChangeTest, AttackUpRaisesByTheOpponentsDamageWhileItsAuraCircles) {
  Place(1, 9, 10);
  auto& target = Place(0, 10, 10);
  auto& opponent = Place(8, 14, 10);
  opponent.stats.SetWord(CharacterStats::kDefenceWord, 40);
  host::SeedRandom(4242);
  const std::int32_t raise = StatFixtureRaise(0.3, opponent.stats, 120, 40);
  // A raise of 0 would let the check after the first frame pass even if the handler did nothing.
  ASSERT_GT(raise, 0);
  // Puts the generator back to where the expected roll began, so that the handler draws the same
  // numbers.
  host::SeedRandom(4242);
  EffectActor& aura = Start(stattest::kAttackUp, 1, {0});
  Frame();
  EXPECT_EQ(target.stats.Word(CharacterStats::kAttackWord), 120 + raise);
  EXPECT_EQ(MotionArg(aura.actor, 0), 7);
  EXPECT_EQ(MotionArg(aura.actor, 1), 5);
  EXPECT_EQ(MotionArg(aura.actor, 2), 0);
  EXPECT_EQ(MotionArg(aura.actor, 3), 7);
  // Frame 5 is the last with the motion running; the handler sees its end at frame 6 and only then
  // gives the status, though the stat has been up since frame 1.
  Frames(4);
  EndMotion(aura.actor);
  RunUntilFree(aura);
  // The status from frame 6; steps at 7, 11, ...; the first step at which 40 frames of the
  // effect's clock have passed ends it.
  const std::vector<EffectEvent> expected = {
      {0, "actor 0 new -1 attack-up"}, {1, "sound 701d"},         {1, "actor 0 phase 1"},
      {6, "actor 0 phase 2"},          {6, "flags 0 +400000 -0"}, {47, "actor 0 free"},
      {47, "flags 0 +0 -400000"},
  };
  // The end at 47 is the first step plus ten more, 7 + 10 * 4. At the step before it, 43, only 37
  // frames have passed since the status came on. Comparing whole lists also catches an extra event
  // of these kinds.
  EXPECT_EQ(Events({"actor", "sound", "flags 0"}), expected);
  EXPECT_EQ(target.stats.Word(CharacterStats::kAttackWord), 120);
}

// Both raises, on both sides: the representative opponent is slot 8 for a party member and
// slot 0 for an enemy.
TEST_F(StatChangeTest, RaisesMeasureAgainstTheRepresentativeOpponent) {
  // Slots 0 and 8 get attacks unlike the 120 of their neighbours in slots 1 and 9, so a defence
  // raise measured against the wrong opponent comes out different.
  Place(0, 10, 10).stats.SetWord(CharacterStats::kAttackWord, 150);
  Place(1, 9, 10);
  Place(8, 14, 10).stats.SetWord(CharacterStats::kAttackWord, 90);
  Place(9, 15, 10);
  const struct {
    const char* what;
    stattest::StatRecord record;
    std::int32_t target;
    int word;
    double share;
    std::int32_t opponent;
  } cases[] = {
      {"attack up on a party member", stattest::kAttackUp, 1, CharacterStats::kAttackWord, 0.3, 8},
      {"attack up through its second row", stattest::kAttackUpOther, 1, CharacterStats::kAttackWord,
       0.3, 8},
      {"attack up on an enemy", stattest::kAttackUp, 9, CharacterStats::kAttackWord, 0.3, 0},
      {"defence up on a party member", stattest::kDefenceUp, 1, CharacterStats::kDefenceWord, 0.4,
       8},
      {"defence up on an enemy", stattest::kDefenceUp, 9, CharacterStats::kDefenceWord, 0.4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BattleUnit& target = At(c.target);
    const BattleUnit& opponent = At(c.opponent);
    host::SeedRandom(99);
    // Attack up takes the damage the target would deal to the opponent, defence up the damage the
    // opponent would deal to the target, so the two calls swap roles. This must come before the
    // start, because the words read here are live and the effect changes them.
    const std::int32_t raise =
        c.word == CharacterStats::kAttackWord
            ? StatFixtureRaise(c.share, opponent.stats, target.stats.Word(c.word),
                               opponent.stats.Word(CharacterStats::kDefenceWord))
            : StatFixtureRaise(c.share, target.stats,
                               opponent.stats.Word(CharacterStats::kAttackWord),
                               target.stats.Word(c.word));
    host::SeedRandom(99);
    EffectActor& aura = Start(c.record, c.target, {c.target});
    Frame();
    EXPECT_EQ(target.stats.Word(c.word), target.baseStats.Word(c.word) + raise);
    EndMotion(aura.actor);
    RunUntilFree(aura);
    // The return to the base value also matters to the next case, which reads these same units.
    EXPECT_EQ(target.stats.Word(c.word), target.baseStats.Word(c.word));
  }
}

// With nobody in the opponent's slot there is nothing to measure against: the aura runs with
// no raise.
TEST_F(StatChangeTest, ARaiseWithoutAnOpponentRaisesNothing) {
  auto& target = Place(0, 10, 10);
  EffectActor& aura = Start(stattest::kAttackUp, 0, {0});
  Frame();
  EXPECT_EQ(target.stats.Word(CharacterStats::kAttackWord), 120);
  EndMotion(aura.actor);
  // The status comes on even though the stat did not move, and it runs out like that of any other
  // raise.
  Frames(2);
  EXPECT_NE(target.flags & kStatFixtureAttackUp, 0u);
  RunUntilFree(aura);
  EXPECT_EQ(target.stats.Word(CharacterStats::kAttackWord), 120);
}

TEST_F(StatChangeTest, AnAuraOfNoFramesEndsAtItsFirstStepAndPutsTheStatBack) {
  auto& target = Place(0, 10, 10);
  Place(1, 9, 10);
  Place(8, 14, 10);
  EffectActor& aura = Start(stattest::kAttackUpNone, 1, {0});
  Frame();
  // The raise is made before the duration is looked at, so even an aura of no frames shows it for
  // a moment.
  EXPECT_NE(target.stats.Word(CharacterStats::kAttackWord), 120);
  EndMotion(aura.actor);
  // The first of these frames sees the motion's end and sets the status; the second is the first
  // step, which finds no time left and undoes both.
  Frames(2);
  EXPECT_EQ(Trace().FrameOf("flags 0 +400000 -0"), 2);
  EXPECT_EQ(Trace().FrameOf("flags 0 +0 -400000"), 3);
  EXPECT_EQ(Trace().FrameOf("actor 0 free"), 3);
  EXPECT_EQ(target.stats.Word(CharacterStats::kAttackWord), 120);
  EXPECT_NE(aura.flags & kEffectFree, 0u);
}

TEST_F(StatChangeTest, AnInterruptedAuraPutsTheStatBackAndTakesItsStatus) {
  auto& target = Place(0, 10, 10);
  Place(8, 14, 10);
  EffectActor& aura = Start(stattest::kDefenceUp, 0, {0});
  Frame();
  EndMotion(aura.actor);
  Frames(10);
  // Both must be in place before the interrupt, or the checks after it would prove nothing.
  ASSERT_NE(target.flags & kStatFixtureDefenceUp, 0u);
  ASSERT_NE(target.stats.Word(CharacterStats::kDefenceWord), 60);
  // The handler is called directly here, outside a frame, so the test sets the engine's current
  // actor and the interrupt phase by hand.
  Engine().current = &aura;
  aura.phase = kPhaseInterrupt;
  EXPECT_EQ(Engine().DefenceUpHandler(aura, aura.paramA, aura.paramB), 0);
  EXPECT_EQ(target.stats.Word(CharacterStats::kDefenceWord), 60);
  EXPECT_EQ(target.flags & kStatFixtureDefenceUp, 0u);
}

// A second raise on a unit that already carries it misses and leaves the first one's value.
TEST_F(StatChangeTest, ASecondRaiseOnARaisedUnitKeepsTheFirstRaise) {
  auto& target = Place(0, 10, 10);
  Place(8, 14, 10);
  EffectActor& first = Start(stattest::kAttackUp, 0, {0});
  Frame();
  EndMotion(first.actor);
  Frames(2);
  // Taken while the first raise is running. The second aura goes through the same steps below, and
  // this value must come out unchanged.
  const std::uint16_t raised = target.stats.Word(CharacterStats::kAttackWord);
  ASSERT_NE(raised, 120);
  EffectActor& second = Start(stattest::kAttackUp, 0, {0});
  Frame();
  EndMotion(second.actor);
  Frames(2);
  EXPECT_EQ(Trace().Count("popup " + std::to_string(kStatFixtureMissLetters) + " 0"), 1);
  EXPECT_EQ(target.stats.Word(CharacterStats::kAttackWord), raised);
  EXPECT_NE(target.flags & kStatFixtureAttackUp, 0u);
}

TEST_F(StatChangeTest, IronWallGlowsFadesInAndLeavesDefence999) {
  auto& caster = Place(0, 10, 10);
  auto& target = Place(1, 11, 10);
  // Any pattern other than 0 will do: the 0 checked after the first frame then has to come from
  // the handler.
  caster.actor.actor.PtnNo = 5;
  EffectActor& wall = Start(stattest::kIronWall, 0, {1});
  Frame();
  EffectActor* image = wall.children[0];
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(wall.actor.PtnNo, 2);
  EXPECT_EQ(image->actor.PtnNo, 3);
  EXPECT_EQ(image->actor.Vector[1], -64);
  EXPECT_EQ(image->actor.Vector[2], 64);
  EXPECT_EQ(caster.actor.actor.PtnNo, 0);
  // The shift leaves the top colour channel, which starts at 32 and fades.
  EXPECT_EQ(wall.actor.Color >> 16, 32);
  EXPECT_EQ(image->actor.Color, wall.actor.Color);
  Frames(10 + 30);
  // Thirty frames into the fade: 32 - 30 * 256 * 32 / 15360 = 16.
  EXPECT_EQ(wall.actor.Color >> 16, 16);
  EXPECT_EQ(image->actor.Color, wall.actor.Color);
  // 15360 is 60 * 256, so by the formula above the glow is down to 0 after 60 calls, at frame 71,
  // and the phase changes on the 61st, at 72. The later entries add up the same way: 72 + 30 = 102
  // and 102 + 61 = 163.
  RunUntilFree(wall);
  // Wait 10, the glow fades for 61 calls, wait 30, the image fades in for 61 calls.
  const std::vector<EffectEvent> expected = {
      {0, "actor 0 new -1 iron-wall"}, {1, "sound 717a"},       {1, "actor 0 phase 1"},
      {1, "actor 1 new 0 iron-wall"},  {11, "actor 0 phase 2"}, {72, "actor 0 phase 3"},
      {102, "actor 0 phase 4"},        {163, "actor 0 free"},   {163, "actor 1 free"},
      {163, "flags 1 +800000 -0"},
  };
  EXPECT_EQ(Events({"actor", "sound", "flags 1"}), expected);
  // Both actors are free by now, so nothing of the wall is left to count the status down or put
  // the old defence back.
  Frames(100);
  EXPECT_EQ(target.stats.Word(CharacterStats::kDefenceWord), 999);
  EXPECT_NE(target.flags & kStatFixtureDefenceUp, 0u);
}

// The hold: one child per target, each held for its own 600..959 frames, then standing up.
TEST_F(StatChangeTest, HoldKeepsEachTargetStillForItsOwnDrawnFrames) {
  Place(0, 10, 10);
  auto& first = Place(8, 14, 10);
  auto& second = Place(9, 15, 10);
  host::SeedRandom(31337);
  // A braced list is evaluated from left to right, so the first draw belongs to the first target.
  // The handler must draw in target order, with no other draw before these two. A draw of 725, for
  // example, gives 725 % 360 + 600 = 605.
  const std::int32_t lengths[2] = {host::NextRandom() % 360 + 600, host::NextRandom() % 360 + 600};
  host::SeedRandom(31337);
  EffectActor& hold = Start(stattest::kHold, 0, {8, 9});
  Frame();
  ASSERT_NE(hold.children[0], nullptr);
  ASSERT_NE(hold.children[1], nullptr);
  EXPECT_EQ(hold.children[0]->paramA, lengths[0]);
  EXPECT_EQ(hold.children[1]->paramA, lengths[1]);
  for (EffectActor* child : {hold.children[0], hold.children[1]}) {
    EXPECT_EQ(MotionArg(child->actor, 0), 7);
    EXPECT_EQ(MotionArg(child->actor, 1), 4);
    EXPECT_EQ(MotionArg(child->actor, 2), 40);
    EXPECT_EQ(MotionArg(child->actor, 3), 46);
  }
  Frames(11);
  // Rising: a sixth of the child's own frames.
  EXPECT_EQ(hold.children[0]->actor.Vector[1], -2);
  // Past the release at frame 81, so that the whole hold runs in the background.
  Frames(88);
  // Pattern 46 is the child's cue to take hold. The test writes it at frame 100, so the status
  // comes on at frame 101.
  hold.children[0]->actor.PtnNo = 46;
  hold.children[1]->actor.PtnNo = 46;
  Frame();
  EXPECT_EQ(first.Pattern(), 15);
  RunUntilFree(hold);
  const int heldAt = Trace().FrameOf("flags 8 +1000 -0");
  EXPECT_EQ(heldAt, 101);
  EXPECT_EQ(Trace().FrameOf("flags 9 +1000 -0"), 101);
  // The length counts from the frame the status came on, not from the start of the effect, and
  // each child ends by its own length.
  EXPECT_EQ(Trace().FrameOf("flags 8 +0 -1000"), heldAt + lengths[0]);
  EXPECT_EQ(Trace().FrameOf("flags 9 +0 -1000"), heldAt + lengths[1]);
  EXPECT_EQ(Trace().FrameOf("sound 701e"), 1);
  EXPECT_EQ(first.Pattern(), 6);
  EXPECT_EQ(second.Pattern(), 6);
  EXPECT_EQ(first.idles, 1);
  EXPECT_EQ(second.idles, 1);
}

TEST_F(StatChangeTest, HoldWithoutTargetsLingersSixtyFrames) {
  Place(0, 10, 10);
  EffectActor& hold = Start(stattest::kHold, 0, {});
  Frame();
  // With no child to wait for, the root frees itself in its first frame, without a sound.
  EXPECT_NE(hold.flags & kEffectFree, 0u);
  EXPECT_EQ(Engine().lingerFrames, 60);
  EXPECT_EQ(Trace().Count("sound 701e"), 0);
}

TEST_F(StatChangeTest, AHoldOnAFallenTargetOnlyClearsTheHoldBit) {
  Place(0, 10, 10);
  auto& target = Place(8, 14, 10);
  EffectActor& hold = Start(stattest::kHold, 0, {8});
  Frame();
  EffectActor* child = hold.children[0];
  // The target falls only after its child has started, so the child itself has to notice this when
  // its cue comes.
  target.flags |= kUnitFallen | kUnitHeld;
  // A pattern that neither the hold (15) nor standing up (6) would set, so any touch by the child
  // shows.
  target.SetPattern(3);
  child->actor.PtnNo = 46;
  Frame();
  EXPECT_EQ(target.flags & kUnitHeld, 0u);
  EXPECT_EQ((child->flags & kEffectRunning), 0u);
  EXPECT_EQ(target.Pattern(), 3);
  EXPECT_EQ(target.idles, 0);
}

TEST_F(StatChangeTest, AHoldOnAHeldTargetMissesAndEndsItsChild) {
  Place(0, 10, 10);
  auto& target = Place(8, 14, 10);
  target.flags |= kUnitHeld;
  EffectActor& hold = Start(stattest::kHold, 0, {8});
  Frame();
  EXPECT_EQ(Trace().FrameOf("popup " + std::to_string(kStatFixtureMissLetters) + " 0"), 1);
  EXPECT_EQ(hold.children[0]->flags & kEffectRunning, 0u);
  // The bit belongs to an earlier hold, so the child that missed must not clear it as it ends.
  EXPECT_NE(target.flags & kUnitHeld, 0u);
  // The child is gone at once but the root stays until its release: 1 + 80 reaches frame 81.
  Frames(80);
  EXPECT_NE(hold.flags & kEffectFree, 0u);
}

// A cure or a hit breaks the hold at once and the unit stands up, unless it is stopped.
TEST_F(StatChangeTest, ABrokenHoldEndsAtOnceAndTheUnitStandsUp) {
  Place(0, 10, 10);
  auto& target = Place(8, 14, 10);
  Place(9, 15, 10);
  const struct {
    const char* what;
    bool cure;
    std::uint32_t extra;
    bool standsIdle;
  } cases[] = {
      {"a cure", true, 0, true},
      {"a hit", false, 0, true},
      {"a hit on a stopped unit", false, kUnitStopped, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning the whole word also drops the stopped bit or a held bit left by the case before.
    target.flags = kUnitEnemySide;
    EffectActor& hold = Start(stattest::kHold, 0, {8});
    Frame();
    EffectActor* child = hold.children[0];
    child->actor.PtnNo = 46;
    Frame();
    ASSERT_NE(target.flags & kUnitHeld, 0u);
    target.flags |= c.extra;
    // The count below must show only what breaking the hold does.
    target.idles = 0;
    if (c.cure) {
      // Cast from slot 9, because a cure is for the caster's own side.
      EffectActor& cure = Start(stattest::kCureAll, 9, {8});
      Frames(8);
      EndMotion(cure.actor);
      RunUntilFree(cure);
    } else {
      DealDamage(Engine(), 8, 1);
    }
    EXPECT_EQ(target.flags & kUnitHeld, 0u);
    EXPECT_EQ(child->flags & kEffectRunning, 0u);
    EXPECT_EQ(target.Pattern(), 6);
    // A stopped unit gets the standing pattern too, but is not sent back to its idle motion.
    EXPECT_EQ(target.idles, c.standsIdle ? 1 : 0);
    // The root outlives its broken child; running it out keeps it from reaching into the next
    // case.
    RunUntilFree(hold);
  }
}

// Holds and seals break a charge: the chant's effect ends, the charge and command start over.
TEST_F(StatChangeTest, HoldAndSealBreakTheTargetsCharge) {
  Place(0, 10, 10);
  auto& target = Place(8, 14, 10);
  for (const stattest::StatRecord record : {stattest::kHold, stattest::kSeal}) {
    SCOPED_TRACE(record == stattest::kHold ? "hold" : "seal");
    target.flags = kUnitEnemySide | kUnitChanting;
    // A charge partly filled, to tell a restart at 0 from a value left alone.
    target.atWait = 40;
    EffectActor& chant = Start(stattest::kChant, 8, {8}, kEffectTopLevel | kEffectDeferred);
    Frame();
    ASSERT_EQ(chant.flags & kEffectFree, 0u);
    EffectActor& effect = Start(record, 0, {8});
    Frame();
    if (record == stattest::kHold) {
      // The hold needs its pattern cue, while the seal takes its target by itself within the 30
      // frames below.
      effect.children[0]->actor.PtnNo = 46;
      Frame();
    } else {
      Frames(30);
    }
    EXPECT_EQ(target.flags & kUnitChanting, 0u);
    // A held unit cannot act, so its charge is only started over when the seal takes it.
    EXPECT_EQ(target.atWait, record == stattest::kHold ? 40 : 0);
    // The chant's effect is not freed in the frame that breaks the charge but by the next one.
    Frame();
    EXPECT_NE(chant.flags & kEffectFree, 0u);
    // One mask serves both records: whichever status is on ends early, so that the next pass
    // starts with no effect on the target.
    Engine().InterruptEffects(8, kUnitHeld | kStatusSealed);
    RunUntilFree(effect);
  }
}

// Expose: evasion 0 and the wait + 60 while the status holds; the base values after it,
// whether its timer ends it or a cure does.
TEST_F(StatChangeTest, ExposeLowersTheGuardWhileItHolds) {
  Place(0, 10, 10);
  auto& target = Place(8, 14, 10);
  for (const bool cured : {false, true}) {
    SCOPED_TRACE(cured ? "cured" : "timed out");
    target.flags = kUnitEnemySide;
    EffectActor& expose = Start(stattest::kExpose, 0, {8});
    Frame();
    // The stats change in the first frame; the status bit is checked only later.
    EXPECT_EQ(target.stats.Word(CharacterStats::kEvasionWord), 0);
    EXPECT_EQ(target.stats.Word(CharacterStats::kWaitWord), 30 + 60);
    Frames(100);
    EXPECT_NE(target.flags & kStatusExposed, 0u);
    EXPECT_EQ(target.stats.Word(CharacterStats::kEvasionWord), 0);
    if (cured) {
      // A cure takes the bit off first and then interrupts the effect behind it. One frame is
      // enough for the effect to restore the stats and free itself.
      target.flags &= ~kStatusExposed;
      Engine().InterruptEffects(8, kStatusExposed);
      Frame();
    } else {
      RunUntilFree(expose);
    }
    EXPECT_NE(expose.flags & kEffectFree, 0u);
    EXPECT_EQ(target.stats.Word(CharacterStats::kEvasionWord), 25);
    EXPECT_EQ(target.stats.Word(CharacterStats::kWaitWord), 30);
  }
}

// An expose on an exposed unit misses and leaves the running one's values alone.
TEST_F(StatChangeTest, ASecondExposeLeavesTheFirstOnesValues) {
  Place(0, 10, 10);
  auto& target = Place(8, 14, 10);
  Start(stattest::kExpose, 0, {8});
  Frames(40);
  ASSERT_NE(target.flags & kStatusExposed, 0u);
  EffectActor& second = Start(stattest::kExpose, 0, {8});
  // The miss has to end within this limit, while the first expose is still running.
  RunUntilFree(second, 200);
  EXPECT_NE(second.flags & kEffectFree, 0u);
  EXPECT_EQ(target.stats.Word(CharacterStats::kEvasionWord), 0);
  // 30 + 60 from the first expose alone; a second addition would give 150.
  EXPECT_EQ(target.stats.Word(CharacterStats::kWaitWord), 90);
}

TEST_F(StatChangeTest, VanishHidesTheTargetForTheAmountOfFrames) {
  auto& caster = Place(0, 10, 10);
  auto& target = Place(1, 11, 10);
  auto& foe = Place(8, 14, 10);
  // Not 0, so that the 0 after the first frame must be the handler's work.
  target.SetBlend(20);
  // The foe has the vanishing unit as its single target.
  foe.command.actionId = stattest::kHold;
  foe.command.targetSlot = 1;
  foe.readiness = 2;
  EffectActor& vanish = Start(stattest::kVanish, 0, {1});
  Frame();
  EXPECT_EQ(target.Blend(), 0);
  // The motion runs on the target's own actor, not on the effect's, which is why the test ends it
  // there.
  EXPECT_EQ(MotionArg(target.actor.actor, 0), 8);
  EXPECT_EQ(MotionArg(target.actor.actor, 1), 16);
  EXPECT_EQ(MotionArg(target.actor.actor, 2), 64);
  Frames(4);
  // The foe keeps its command while the target is still fading; it loses it at frame 6, when the
  // vanished bit comes on.
  EXPECT_EQ(foe.readiness, 2);
  // Stands for the blend the motion would have reached, and shows that the handler resets it when
  // the status ends.
  target.SetBlend(32);
  EndMotion(target.actor.actor);
  Frame();
  EXPECT_EQ(foe.readiness, 0);
  EXPECT_EQ(Engine().lingerFrames, 60);
  EXPECT_TRUE(Engine().IsDeferred(&vanish));
  RunUntilFree(vanish);
  const std::vector<EffectEvent> expected = {
      {1, "sound 701d"},
      {6, "flags 1 +40000 -0"},
      {6 + stattest::kVanishFrames, "flags 1 +0 -40000"},
  };
  EXPECT_EQ(Events({"sound", "flags 1"}), expected);
  EXPECT_EQ(target.Blend(), 0);
  EXPECT_EQ(caster.flags & kStatFixtureVanished, 0u);
}

TEST_F(StatChangeTest, AVanishThatMissesShowsTheMissAndLingers) {
  Place(0, 10, 10);
  auto& target = Place(1, 11, 10);
  target.flags |= kStatFixtureVanished;
  EffectActor& vanish = Start(stattest::kVanish, 0, {1});
  Frame();
  EXPECT_NE(vanish.flags & kEffectFree, 0u);
  // A miss lingers 20 frames, where a vanish that works lingers 60.
  EXPECT_EQ(Engine().lingerFrames, 20);
  EXPECT_EQ(Trace().Count("popup " + std::to_string(kStatFixtureMissLetters) + " 0"), 1);
  EXPECT_EQ(Trace().Count("sound 701d"), 0);
}

// The MP restore and the condition cure act once, when the effect shows pattern 9.
TEST_F(StatChangeTest, RestoresActOnceAtPatternNine) {
  Place(0, 10, 10);
  auto& target = Place(1, 11, 10);
  const std::uint32_t spent = 0x1234;
  {
    SCOPED_TRACE("mp restore");
    EffectActor& restore = Start(stattest::kMpRestore, 0, {1});
    Frame();
    EXPECT_EQ(MotionArg(restore.actor, 1), 3);
    EXPECT_EQ(MotionArg(restore.actor, 3), 19);
    // The pattern just before the cue must do nothing, so the MP moves at frame 3 and not at frame
    // 2.
    restore.actor.PtnNo = 8;
    Frame();
    restore.actor.PtnNo = 9;
    // Pattern 9 stays up for frames 3 to 5, yet the list below has a single MP event: 20 + 30 =
    // 50.
    Frames(3);
    EndMotion(restore.actor);
    RunUntilFree(restore);
    const std::vector<EffectEvent> expected = {
        {1, "sound 7020"},
        {3, "mp 1 50"},
        {3, "popup " + std::to_string(kStatFixtureMpDigits) + " 30"},
        {6, "actor 0 free"},
    };
    EXPECT_EQ(Events({"sound", "mp", "popup", "actor 0 free"}), expected);
  }
  {
    SCOPED_TRACE("condition cure");
    // The status is changed in a local copy and written back. The value only has to be nonzero,
    // since the cure clears the whole word.
    CharacterStatus status = target.stats.Status();
    status.Special = spent;
    target.stats.SetStatus(status);
    EffectActor& cure = Start(stattest::kConditionCure, 0, {1});
    Frames(2);
    EXPECT_EQ(target.stats.Status().Special, spent);
    cure.actor.PtnNo = 9;
    Frame();
    EXPECT_EQ(target.stats.Status().Special, 0u);
    EndMotion(cure.actor);
    RunUntilFree(cure);
  }
}

TEST_F(StatChangeTest, ARestoreOnAResistingUnitRestoresNothing) {
  Place(0, 10, 10);
  auto& target = Place(8, 14, 10);
  // An action on the caster's own side does not take on a foe.
  EffectActor& restore = Start(stattest::kMpRestore, 0, {8});
  Frame();
  restore.actor.PtnNo = 9;
  Frame();
  EndMotion(restore.actor);
  RunUntilFree(restore);
  // The effect still plays through to its end; only the MP stays at its starting 20.
  EXPECT_EQ(target.Mp(), 20);
}

// Full cure: the six ailments go at the effect's pattern 7 with their effects, the HP with
// them; the MP at the image's pattern 35.
TEST_F(StatChangeTest, FullCureClearsTheAilmentsAndRestoresHpThenMp) {
  Place(0, 10, 10);
  auto& target = Place(1, 11, 10);
  // The raise is not among the six ailments and must survive the cure.
  target.flags |= kStatFixtureFullCure | kStatFixtureAttackUp;
  EffectActor& cure = Start(stattest::kFullCure, 0, {1});
  Frame();
  EffectActor* image = cure.children[0];
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(MotionArg(cure.actor, 3), 18);
  EXPECT_EQ(MotionArg(image->actor, 2), 24);
  EXPECT_EQ(MotionArg(image->actor, 3), 44);
  // The offset sinks from (0, -24, 24) by 2 a call until y reaches 8.
  EXPECT_EQ(cure.actor.Vector[1], -22);
  // The handler is called every third frame, at 1, 4, 7 and so on, so this is 20 more calls. y
  // needs 16 in all, (8 + 24) / 2, and z falls by the same 32, from 24 to -8; both then stay.
  Frames(3 * 20);
  EXPECT_EQ(cure.actor.Vector[1], 8);
  EXPECT_EQ(cure.actor.Vector[2], -8);
  cure.actor.PtnNo = 7;
  // Each cue gets three frames so that exactly one call sees it: pattern 7 at frame 64, pattern 35
  // at 67, the end of the effect's motion at 70 and that of the image at 73, where the root is
  // freed.
  Frames(3);
  image->actor.PtnNo = 35;
  Frames(3);
  EndMotion(cure.actor);
  Frames(3);
  EndMotion(image->actor);
  RunUntilFree(cure);
  const std::vector<EffectEvent> expected = {
      {1, "sound 7020"},
      {64, "hp 1 130"},
      {64, "flags 1 +0 -103d000"},
      {64, "popup " + std::to_string(kStatFixtureHealDigits) + " 30"},
      {67, "mp 1 50"},
      {67, "popup " + std::to_string(kStatFixtureMpDigits) + " 30"},
      {73, "actor 0 free"},
  };
  EXPECT_EQ(Events({"sound", "hp", "mp", "flags 1", "popup", "actor 0 free"}), expected);
  EXPECT_NE(target.flags & kStatFixtureAttackUp, 0u);
}

TEST_F(StatChangeTest, SelfStatusPutsThePowerWordOnTheCasterAndEnds) {
  auto& caster = Place(0, 10, 10);
  Place(8, 14, 10);
  // The target is a foe, yet the status must land on the caster.
  EffectActor& self = Start(stattest::kSelfStatus, 0, {8});
  Frame();
  EXPECT_NE(self.flags & kEffectFree, 0u);
  // Only the low 16 bits are compared: the side bit the unit began with, plus those the record
  // adds.
  EXPECT_EQ(caster.flags & 0xFFFFu, (kUnitPlayerSide | stattest::kSelfBits) & 0xFFFFu);
  EXPECT_EQ(Trace().FrameOf("actor 0 free"), 1);
}

// Row 49 never ends; its root runs in the background from its start, so the turn loop is free.
TEST_F(StatChangeTest, IdleStepsOnceAndNeverEnds) {
  Place(0, 10, 10);
  EffectActor& idle = Start(stattest::kIdle, 0, {0});
  // Checked before any frame has run, so the root is deferred by its start and not by its
  // handler's first step.
  EXPECT_TRUE(Engine().IsDeferred(&idle));
  Frames(2000);
  EXPECT_EQ(idle.flags & kEffectFree, 0u);
  // The phase moves on once and then stays, however many frames follow.
  EXPECT_EQ(idle.phase, 1);
}

}  // namespace
