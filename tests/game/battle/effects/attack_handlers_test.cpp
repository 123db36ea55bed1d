// Plain attacks traced call by call: the variant each side and attack kind gets, the phases,
// waits and poses of the swings, the lunge and the images, the blow's results, a missed
// blow's sidestep, the weapon's added effect and the leap that comes back to its place.
#include "game/battle/effects/attack_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/effects/effect_results.h"
#include "game/battle/pool/pool_motions.h"
#include "tests/game/battle/effects/attack_fixture.h"

namespace attacktest {
namespace {

// Checks how a plain attack is chosen and how it plays out frame by frame. Two tests call the pure
// lookups ChooseAttack and LungeKnock directly; the others place an attacker and a target in slots
// 0 and 8, set the attack kind, start the attack and step frames until it ends. Each handler call
// lands in Engine().calls, and the tests compare that trace, then the results, sounds and spawned
// motions. Tests that need a state from the middle of an attack step Frame() to a chosen call or
// phase first, and only then run to the end. Tests that loop over rows reuse one battle, so they
// clear the logs they compare.
TEST(AttackChoiceTest, EachSideAndAttackKindGetsItsVariant) {
  struct Row {
    bool party;
    std::int32_t kind;
    AttackVariant variant;
    std::int32_t windUp;
    std::int32_t strike;
    // Set only for enemy kind 116, the one swing that moves its attacker while striking.
    bool step;
    // For the twin images this is the kind minus 101: kind 102 gives 1 and kind 105 gives 4.
    std::int32_t images;
  };
  using V = AttackVariant;
  // The side matters as much as the kind: 109 is a lunge for the party but a jump for an enemy,
  // and 0 is a swing for the party but a lunge for an enemy. Wind-up and strike are filled in only
  // for kSwing; the other variants leave them at 0.
  const Row rows[] = {
      {true, 0, V::kSwing, 15, 25, false, 0},        {true, 7, V::kSwing, 15, 25, false, 0},
      {true, 1, V::kLunge, 0, 0, false, 0},          {true, 10, V::kLunge, 0, 0, false, 0},
      {true, 2, V::kHeavySwing, 0, 0, false, 0},     {true, 3, V::kFlurry, 0, 0, false, 0},
      {true, 4, V::kSlowSwing, 0, 0, false, 0},      {true, 5, V::kSwing, 15, 15, false, 0},
      {true, 12, V::kSwing, 15, 15, false, 0},       {true, 109, V::kLunge, 0, 0, false, 0},
      {false, 101, V::kTwinImages, 0, 0, false, 0},  {false, 102, V::kTwinImages, 0, 0, false, 1},
      {false, 105, V::kTwinImages, 0, 0, false, 4},  {false, 106, V::kSpin, 0, 0, false, 0},
      {false, 107, V::kPoses, 0, 0, false, 0},       {false, 108, V::kMotion, 0, 0, false, 0},
      {false, 109, V::kJump, 0, 0, false, 0},        {false, 110, V::kTriple, 0, 0, false, 0},
      {false, 111, V::kCrossImages, 0, 0, false, 0}, {false, 112, V::kSwing, 16, 24, false, 0},
      {false, 113, V::kSwing, 20, 10, false, 0},     {false, 114, V::kSwing, 10, 18, false, 0},
      {false, 115, V::kLunge, 0, 0, false, 0},       {false, 116, V::kSwing, 12, 18, true, 0},
      {false, 117, V::kSwing, 12, 24, false, 0},     {false, 0, V::kLunge, 0, 0, false, 0},
  };
  for (const Row& row : rows) {
    const AttackChoice choice = ChooseAttack(row.party, row.kind);
    EXPECT_EQ(choice.variant, row.variant) << row.party << " " << row.kind;
    EXPECT_EQ(choice.windUp, row.windUp) << row.kind;
    EXPECT_EQ(choice.strike, row.strike) << row.kind;
    EXPECT_EQ(choice.step, row.step) << row.kind;
    EXPECT_EQ(choice.images, row.images) << row.kind;
  }
}

TEST_F(AttackTest, APartySwingPosesWaitsStrikesOnceAndShowsTheDamage) {
  AttackUnit& attacker = Place(0, 10, 10, 2);
  SetAttackKind(attacker, 0);
  AttackUnit& target = Place(8, 12, 10, 6);
  EffectActor& root = StartAttack(0, 8);
  RunToEnd();

  // Each row reads frame, phase, next phase, wait, pose, ended. A call comes exactly its
  // predecessor's wait later: 1 + 30 = 31, 31 + 15 = 46, 46 + 6 = 52, 52 + 19 = 71, 71 + 20 = 91.
  // The wind-up of 15 is the second wait, and the strike of 25 is split into 6 and 19 around the
  // blow.
  const std::vector<TracedCall> expected = {
      {1, 0, 1, 30, 2, false},   {31, 1, 2, 15, 18, false}, {46, 2, 3, 6, 19, false},
      {52, 3, 4, 19, 19, false}, {71, 4, 5, 20, 2, false},  {91, 5, 100, -1, 2, true},
  };
  EXPECT_EQ(Engine().calls, expected);
  ASSERT_EQ(SeenResults().size(), 1u);
  EXPECT_EQ(SeenResults()[0].target, 8);
  EXPECT_EQ(target.Hp(), 100 - SeenResults()[0].amount);
  EXPECT_EQ(CountOf(PlayedSounds(), kAttackSwingSound), 1);
  EXPECT_EQ(CountOf(PlayedSounds(), kAttackHitSound), 1);
  // The blow's spark on the target, and the debris from the attacker's side.
  EXPECT_EQ(root.actor.PtnNo, kAttackSparkPattern);
  EXPECT_EQ(Spawned(DebrisEmitter), 1);
  EXPECT_EQ(Spawned(DebrisBurst), 1);
  // An entry stays -1 when no live slot runs its motion, so a missing spawn shows up in the
  // comparisons below.
  std::int32_t chips[2] = {-1, -1};
  for (std::int32_t i = 0; i < pool_->count; ++i) {
    const SpriteSlot& slot = pool_->slots[i];
    // Free slots are passed over so that only motions still running are read.
    if ((slot.state & SpriteSlot::kFree) != 0) continue;
    if (slot.motion == DebrisEmitter) chips[0] = slot.params[0];
    if (slot.motion == DebrisBurst) chips[1] = slot.params[0];
    if (slot.motion == DebrisEmitter || slot.motion == DebrisBurst) {
      EXPECT_EQ(slot.params[2], 1) << "facing 2 is direction index 1";
    }
  }
  EXPECT_EQ(chips[0], kAttackDebrisChips[0]);
  EXPECT_EQ(chips[1], kAttackShardChips[0]);
}

TEST_F(AttackTest, EnemySwingsWaitTheirWindUpAndStrikeAndOnlyOneStepsForward) {
  struct Row {
    std::int32_t kind;
    std::int32_t windUp;
    std::int32_t strike;
    // The attacker's offset on the horizontal axis at the third call; only kind 116 leans, by 16
    // to the left towards its target at x 10.
    std::int32_t stepX;
  };
  const Row rows[] = {
      {112, 16, 24, 0}, {113, 20, 10, 0}, {114, 10, 18, 0}, {116, 12, 18, -16}, {117, 12, 24, 0}};
  for (const Row& row : rows) {
    Engine().calls.clear();
    AttackUnit& attacker = Place(8, 12, 10, 0);
    SetAttackKind(attacker, row.kind);
    Place(0, 10, 10, 4);
    StartAttack(8, 0);
    // 99 means not sampled yet. The offset is read once, on the frame that brings the trace to
    // three calls, because the attacker is back at 0 by the end.
    std::int32_t leaned = 99;
    for (int frame = 0; frame < 600 && Engine().calls.size() < 6; ++frame) {
      Frame();
      if (Engine().calls.size() == 3 && leaned == 99) leaned = attacker.actor.actor.Vector[0];
    }
    RunToEnd();
    std::vector<std::int32_t> waits;
    for (const TracedCall& call : Engine().calls) waits.push_back(call.wait);
    // The strike time is spread over two waits, 6 frames and then the rest: kind 113 with a strike
    // of 10 waits 6 and then 4, kind 112 with 24 waits 6 and then 18.
    EXPECT_EQ(waits, (std::vector<std::int32_t>{30, row.windUp, 6, row.strike - 6, 20, -1}))
        << row.kind;
    EXPECT_EQ(leaned, row.stepX) << row.kind;
    EXPECT_EQ(attacker.actor.actor.Vector[0], 0) << row.kind;
  }
}

// These variants have fixed timings of their own, which is why ChooseAttack reports no wind-up or
// strike for them. The waits and poses are compared as whole lists, so an extra or missing phase
// fails as well as a wrong number.
TEST_F(AttackTest, HeavySwingsFlurriesSlowSwingsAndPosesKeepTheirTiming) {
  struct Row {
    bool party;
    std::int32_t kind;
    std::vector<std::int32_t> waits;
    std::vector<std::int32_t> poses;  // facing 2
    int swings;
  };
  // The flurry alternates poses 18 and 19 five times at 3 frames each and sounds five swings, yet
  // it still deals a single blow. The last wait of -1 belongs to the call that ends the attack.
  const Row rows[] = {
      {true, 2, {30, 15, 4, 11, 9, -1}, {2, 18, 19, 19, 18, 2}, 1},
      {true,
       3,
       {30, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, -1},
       {2, 18, 19, 18, 19, 18, 19, 18, 19, 18, 19, 2},
       5},
      {true, 4, {45, 6, 3, 3, 6, 15, -1}, {2, 18, 19, 19, 18, 2, 2}, 1},
      {false, 107, {30, 8, 20, 8, 8, 12, -1}, {0, 32, 33, 34, 35, 0, 0}, 1},
  };
  for (const Row& row : rows) {
    Engine().calls.clear();
    // The swing count below is per row, so sounds from the previous attack must not remain.
    PlayedSounds().clear();
    const std::int32_t owner = row.party ? 0 : 8;
    AttackUnit& attacker = Place(owner, 10, 10, 2);
    SetAttackKind(attacker, row.kind);
    Place(row.party ? 8 : 0, 12, 10, 6);
    // Results are not cleared between rows; the check is that this attack adds exactly one to
    // those already seen.
    const std::size_t resultsBefore = SeenResults().size();
    StartAttack(owner, row.party ? 8 : 0);
    RunToEnd();
    std::vector<std::int32_t> waits;
    std::vector<std::int32_t> poses;
    for (const TracedCall& call : Engine().calls) {
      waits.push_back(call.wait);
      poses.push_back(call.pose);
    }
    EXPECT_EQ(waits, row.waits) << row.kind;
    EXPECT_EQ(poses, row.poses) << row.kind;
    EXPECT_EQ(CountOf(PlayedSounds(), kAttackSwingSound), row.swings) << row.kind;
    EXPECT_EQ(SeenResults().size(), resultsBefore + 1) << "one blow, kind " << row.kind;
  }
}

TEST_F(AttackTest, AMissDealsNothingAndTheTargetSidestepsAndShowsTheMiss) {
  AttackUnit& attacker = Place(0, 10, 10, 4);
  SetAttackKind(attacker, 0);
  // A hit value of 0 against an evasion of 100 produces the miss that the rest of the test depends
  // on. Both have to be set before the attack starts.
  attacker.stats.SetWord(CharacterStats::kHitWord, 0);
  AttackUnit& target = Place(8, 12, 10, 6);
  target.stats.SetWord(CharacterStats::kEvasionWord, 100);
  EffectActor& root = StartAttack(0, 8);
  while (Engine().calls.size() < 4) Frame();
  // The blow's frame: the target turned to its attacker on the left and stepped aside.
  const EffectActor* sidestep = root.children[kSidestepChild];
  // The fourth call has just run, the one at frame 52 in the plain swing, so the sidestep child
  // hangs on the root and can be inspected.
  ASSERT_NE(sidestep, nullptr);
  EXPECT_EQ(sidestep->handler, &BattleEffects::SidestepChild);
  EXPECT_EQ(target.Direction(), 0);
  EXPECT_EQ(target.actor.actor.Vector[0], 0);
  EXPECT_EQ(target.actor.actor.Vector[1], -8);
  // The offset of -8 is gone after six frames, but the turn back and the miss letters come only on
  // the seventh, so the two are checked a frame apart.
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(target.actor.actor.Vector[1], 0) << "back after six frames";
  EXPECT_EQ(Spawned(MissLetters), 0);
  Frame();
  EXPECT_EQ(target.Direction(), 6) << "its own facing again";
  EXPECT_EQ(Spawned(MissLetters), 1);
  RunToEnd();

  EXPECT_EQ(Engine().calls.size(), 6u) << "the attack runs all its phases";
  EXPECT_TRUE(SeenResults().empty());
  EXPECT_EQ(target.Hp(), 100);
  EXPECT_EQ(CountOf(PlayedSounds(), kAttackHitSound), 0);
  EXPECT_EQ(Spawned(DebrisEmitter), 0);
}

TEST_F(AttackTest, AnAttackThatEndsSoonAfterAMissWaitsForTheSidestep) {
  // Without motions the triple strike ends one frame after its blow.
  AttackUnit& attacker = Place(8, 12, 10, 0);
  SetAttackKind(attacker, 110);
  attacker.stats.SetWord(CharacterStats::kHitWord, 0);
  AttackUnit& target = Place(0, 10, 10, 6);
  target.stats.SetWord(CharacterStats::kEvasionWord, 100);
  StartAttack(8, 0);
  RunToEnd();
  EXPECT_EQ(target.actor.actor.Vector[0], 0);
  EXPECT_EQ(target.actor.actor.Vector[1], 0);
  EXPECT_EQ(target.Direction(), 6);
  EXPECT_EQ(Spawned(MissLetters), 1);
  // From the blow on, the attack waits for the sidestep's seven frames.
  int blowFrame = -1;
  for (const TracedCall& call : Engine().calls) {
    // Phase 4 marks the blow here. The loop does not stop at a match, so the latest such call
    // counts.
    if (call.phase == 4) blowFrame = call.frame;
  }
  // Fails here if phase 4 was never traced, as -1 would make the distance below meaningless.
  ASSERT_GE(blowFrame, 0);
  // Seven is six frames of moving back plus the one that restores the facing and spawns the
  // letters.
  EXPECT_GE(Engine().calls.back().frame - blowFrame, 7);
}

// The step lies between widths 2 and 3, so both sides of it are checked.
TEST(AttackKnockTest, TheLungeKnocksANarrowTargetTwoAndABroadOneFour) {
  EXPECT_EQ(LungeKnock(1), 2);
  EXPECT_EQ(LungeKnock(2), 2);
  EXPECT_EQ(LungeKnock(3), 4);
  EXPECT_EQ(LungeKnock(4), 4);
}

TEST_F(AttackTest, TheLungeLeansInStrikesAndPushesItsTargetAway) {
  struct Row {
    std::int32_t kind;
    std::int32_t width;
    std::int32_t pushed;
  };
  for (const Row& row : {Row{1, 2, 2}, Row{10, 2, 2}}) {
    Engine().calls.clear();
    AttackUnit& attacker = Place(0, 6, 10, 4);
    SetAttackKind(attacker, row.kind);
    AttackUnit& target = Place(8, 8, 10, 0);
    // The width decides how far the target is pushed, so it is set before the attack starts: width
    // 2 gives a knock of 2, and the target goes from x 8 to x 10.
    target.width = row.width;
    StartAttack(0, 8);
    RunToEnd();
    EXPECT_EQ(target.actor.actor.X, 8 + row.pushed) << row.kind;
    std::vector<std::int32_t> waits;
    for (const TracedCall& call : Engine().calls) waits.push_back(call.wait);
    EXPECT_EQ(waits, (std::vector<std::int32_t>{30, 4, 30, 2, 4, 5, -1})) << row.kind;
    EXPECT_EQ(attacker.actor.actor.Vector[0], 0) << row.kind;
  }
}

TEST_F(AttackTest, AWeaponsAddedEffectStartsAsItsOwnActionTwentyFramesOnWithoutASpotlight) {
  struct Row {
    const char* name;
    std::uint32_t targetFlags;
    std::size_t started;
  };
  constexpr std::uint32_t kSleeping = 1u << 17;
  for (const Row& row : {Row{"awake", 0, 1}, Row{"already asleep", kSleeping, 0}}) {
    Engine().calls.clear();
    // Each row counts only the actions its own attack adds; the sleeping target must leave this
    // list empty.
    Engine().added.clear();
    AttackUnit& attacker = Place(0, 10, 10, 4);
    SetAttackKind(attacker, 0);
    Equip(attacker, kVenomBlade);
    // The flag is added to those Place has set, not written over them.
    Place(8, 12, 10, 0).flags |= row.targetFlags;
    // Switched on beforehand so that the change is visible: it ends at 0 when the added effect
    // starts and stays 1 when none does.
    battle_->focusDuringAction = 1;
    StartAttack(0, 8);
    RunToEnd();
    // Must stop the test on a mismatch, since the first entry is read below.
    ASSERT_EQ(Engine().added.size(), row.started) << row.name;
    if (row.started == 0) {
      EXPECT_EQ(battle_->focusDuringAction, 1) << row.name;
      continue;
    }
    // The delay counts 256 units to a frame, so twenty frames are 5120. The closing 0 and 8 are
    // the slots of the attacker and its target.
    const TraceEngine::Added expected{20 * 256, 2, 0, 8};
    EXPECT_EQ(Engine().added[0], expected) << row.name;
    EXPECT_EQ(battle_->focusDuringAction, 0) << row.name;
  }
}

TEST_F(AttackTest, TwinImagesShowBothImagesOnlyForTheFirstVariant) {
  struct Row {
    std::int32_t kind;
    std::vector<TracedCall> calls;
    bool secondShown;
  };
  // Kind 101 passes through phase 2, while kind 102 goes from phase 1 straight to 3. That path has
  // one call fewer and ends at frame 46 instead of 51.
  const Row rows[] = {
      {101,
       {{1, 0, 1, 30, 4, false},
        {31, 1, 2, 5, 4, false},
        {36, 2, 3, 10, 4, false},
        {46, 3, 5, 5, 4, false},
        {51, 5, 100, -1, 4, true}},
       true},
      {102,
       {{1, 0, 1, 30, 4, false},
        {31, 1, 3, 10, 4, false},
        {41, 3, 5, 5, 4, false},
        {46, 5, 100, -1, 4, true}},
       false},
  };
  for (const Row& row : rows) {
    Engine().calls.clear();
    // The expected calls hold absolute frame numbers, so the counter has to restart for each row.
    Engine().frame = 0;
    AttackUnit& attacker = Place(8, 12, 10, 4);
    SetAttackKind(attacker, row.kind);
    Place(0, 10, 10, 4);
    EffectActor& root = StartAttack(8, 0);
    while (Engine().calls.size() < row.calls.size() - 1) Frame();
    // The loop above stops one call short of the end, while both images still belong to the root.
    // Both exist for either kind; for 102 the second is merely hidden.
    ASSERT_NE(root.children[0], nullptr);
    ASSERT_NE(root.children[1], nullptr);
    // Eight patterns per kind and two per direction, with facing 4 as direction index 2: kind 101
    // gives 4, with 5 for the second image, and kind 102 gives 8 + 4 = 12.
    const std::int32_t pattern = (row.kind - 101) * 8 + 2 * 2;
    EXPECT_EQ(root.children[0]->actor.Status & kHiddenStatus, 0) << row.kind;
    EXPECT_EQ(root.children[0]->actor.PtnNo, pattern) << row.kind;
    EXPECT_EQ(root.children[0]->actor.Vector[0], 32) << row.kind;
    EXPECT_EQ((root.children[1]->actor.Status & kHiddenStatus) == 0, row.secondShown) << row.kind;
    if (row.secondShown) {
      EXPECT_EQ(root.children[1]->actor.PtnNo, pattern + 1);
    }
    RunToEnd();
    EXPECT_EQ(Engine().calls, row.calls) << row.kind;
    // The results add up over the rows: one after the first attack, two after the second.
    EXPECT_EQ(SeenResults().size(), row.kind == 101 ? 1u : 2u);
  }
}

TEST_F(AttackTest, ImagesWithoutRoomForBothEndTheAttackAtOnceWithoutABlow) {
  AttackUnit& attacker = Place(8, 12, 10, 4);
  SetAttackKind(attacker, 101);
  Place(0, 10, 10, 4);
  StartAttack(8, 0);
  // Every general actor but one is taken: the first image finds room, the second none.
  std::vector<EffectActor*> taken;
  while (Engine().CountFree() > 1) taken.push_back(Engine().AllocGeneral());
  // The images are taken in the attack's first call, so the actors had to be used up between
  // StartAttack and this frame.
  Frame();
  ASSERT_EQ(Engine().calls.size(), 1u);
  EXPECT_TRUE(Engine().calls[0].ended);
  EXPECT_TRUE(SeenResults().empty());
  // The test's own actors go back first; only then does a full count prove that the attack kept
  // none.
  for (EffectActor* actor : taken) Engine().FreeActor(actor);
  EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors) << "the first image went back too";
}

TEST_F(AttackTest, TheLeapStrikesFromAboveTheTargetAndLandsWhereItStarted) {
  AttackUnit& attacker = Place(8, 14, 10, 0);
  SetAttackKind(attacker, 109);
  // A non-zero status makes it possible to tell a restored value from one that was simply cleared.
  attacker.actor.actor.Status = 0x8000;
  AttackUnit& target = Place(0, 10, 10, 4);
  // A copy, not a reference, taken before the leap changes the actor; the checks at the end
  // compare against it.
  const Actor before = attacker.actor.actor;
  StartAttack(8, 0);
  // Up to the strike: the attacker hangs over the target.
  while (Engine().calls.empty() || Engine().calls.back().phase != 3) Frame();
  EXPECT_EQ(attacker.actor.actor.DispPosX, target.actor.actor.DispPosX + 8);
  // Together the offsets put the attacker 20 above the target's display position, and 8 to the
  // side.
  EXPECT_EQ(attacker.actor.actor.DispPosY, target.actor.actor.DispPosY - 32 + 12);
  EXPECT_EQ(Engine().calls.back().pose, 33);
  RunToEnd();
  const Actor& after = attacker.actor.actor;
  EXPECT_EQ(after.DispPosX, before.DispPosX);
  EXPECT_EQ(after.DispPosY, before.DispPosY);
  EXPECT_EQ(after.DispPosZ, before.DispPosZ);
  EXPECT_EQ(after.X, before.X);
  EXPECT_EQ(after.Y, before.Y);
  // The status must come back exactly, with no bit left over from the leap.
  EXPECT_EQ(after.Status, 0x8000);
  ASSERT_EQ(SeenResults().size(), 1u);
  EXPECT_EQ(Engine().calls.back().phase, 8);
  EXPECT_TRUE(Engine().calls.back().ended);
}

}  // namespace
}  // namespace attacktest
