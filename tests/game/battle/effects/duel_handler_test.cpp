// The duel action's handler on hand-made units: the duel itself is replaced by a recorder of
// its calls (the sub-scene has tests of its own), the rest is the engine's.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/turns/battle_turns.h"
#include "tests/game/battle/effects/summon_fixture.h"
#include "tests/support/effect_trace.h"
#include "tools/battle_writers/magic_duel.h"

namespace {

using qrvtest::EffectEvent;
using qrvtest::EffectTrace;

// Slot 0 holds the caster and slots 8 and 9 the foes. The numbers double as target ids and as the
// HP lookup index, so a unit has to be placed in the slot its test names.
constexpr std::int32_t kDuelCaster = 0;
constexpr std::int32_t kDuelFoe = 8;
constexpr std::int32_t kDuelSecondFoe = 9;
constexpr std::uint32_t kDuelMagicProofFlag = 0x2000;

// The values are indices into the table DuelHandlerMagic fills, and they come back as the `action`
// of each recorded duel. Records 10 to 14 are taken by kDuelKindRecords below.
enum DuelRecord : std::uint16_t {
  kDuelStrike = 2,
  kDuelWithFollowUp = 3,
  kDuelFollowUp = 4,
  kDuelNoPercent = 5,
  kDuelMagic = 6,
  kDuelSelfChain = 20,
  kDuelCycleA = 21,
  kDuelCycleB = 22,
};

// Duel magic of effect kinds 0, 1, 2, 7 and 9 (action categories 0, 1, 2, 4 and 6).
constexpr std::uint16_t kDuelKindRecords[] = {10, 11, 12, 13, 14};
// Runs parallel to kDuelKindRecords and to the `shows` list of the miss test: index 3 is record 13
// with effect kind 7. The three must keep the same order and length.
constexpr std::uint16_t kDuelKinds[] = {0, 1, 2, 7, 9};

// Overwrites chosen rows of the summon tests' table, which must reach past record 22 because the
// indexing is unchecked.
std::vector<qrvtools::MagicSpec> DuelHandlerMagic() {
  std::vector<qrvtools::MagicSpec> magic = summontest::SummonMagic();
  magic[kDuelStrike] = qrvtools::DuelMagic({.duelKind = 1});
  magic[kDuelWithFollowUp] = qrvtools::DuelMagic({.duelKind = 3, .chained = kDuelFollowUp});
  // The follow-up: a row that ends at once.
  magic[kDuelFollowUp] = magic[kDuelStrike];
  // Changed after the copy, so every other word stays that of the plain strike. The row is
  // expected to run the "none" handler and adds no duel call of its own.
  magic[kDuelFollowUp].words[2] = 36;
  magic[kDuelNoPercent] = qrvtools::DuelMagic({.percent = 0});
  magic[kDuelMagic] = qrvtools::DuelMagic({.effectKind = 1});
  // Each strike knocks the target back: a long reach keeps it within.
  magic[kDuelSelfChain] =
      qrvtools::DuelMagic({.percent = 0, .chained = kDuelSelfChain, .reach = 60});
  // A percent of 0 keeps the amount at 0, so the foe loses no HP however many links strike it.
  magic[kDuelCycleA] = qrvtools::DuelMagic({.percent = 0, .chained = kDuelCycleB, .reach = 60});
  magic[kDuelCycleB] = qrvtools::DuelMagic({.percent = 0, .chained = kDuelCycleA, .reach = 60});
  for (int i = 0; i < 5; ++i) {
    magic[kDuelKindRecords[i]] = qrvtools::DuelMagic({.effectKind = kDuelKinds[i]});
  }
  return magic;
}

struct DuelCall {
  std::int32_t attacker, target, action, userKind;
  bool showHits;
  std::int32_t amount;
  bool operator==(const DuelCall&) const = default;
};

// The hook is a plain function without access to the fixture, so the calls are kept in a static.
// It outlives each test, which is why SetUp has to empty it.
std::vector<DuelCall>& DuelCalls() {
  static std::vector<DuelCall> calls;
  return calls;
}

// Hands the amount back unchanged, as a duel that neither adds to the damage nor takes from it.
std::int32_t RecordDuel(void*, std::int32_t attacker, std::int32_t target, std::int32_t action,
                        std::int32_t userKind, bool showHits, std::int32_t amount) {
  DuelCalls().push_back({attacker, target, action, userKind, showHits, amount});
  return amount;
}

class DuelHandlerTest : public summontest::SummonTest {
 protected:
  // Several tests call TearDown and SetUp again for each case. The recorder is installed every
  // time because a test may have put another hook in its place.
  void SetUp() override {
    StartEngineBattle(DuelHandlerMagic());
    LayField();
    ReadyStage();
    BattleTesting.onDuel = &RecordDuel;
    DuelCalls().clear();
  }

  // The order of `targets` matters: the first one is the unit that duels.
  EffectActor& StartDuel(std::uint16_t record, const std::vector<std::int32_t>& targets) {
    return fxfixture::StartRoot(Engine(),
                                {.owner = kDuelCaster, .targets = targets, .magic = record});
  }

  // Pool sprites running the "miss" letters.
  int MissLettersShown() const {
    int count = 0;
    for (int i = 0; i < pool_->count; ++i) {
      const SpriteSlot& slot = pool_->slots[i];
      // A freed slot can still hold its old motion, so the free bit is tested as well.
      if ((slot.state & SpriteSlot::kFree) == 0 && slot.motion == &MissLetters) ++count;
    }
    return count;
  }
};

void NameDuelHandlers(EffectTrace& trace) {
  trace.Name(&BattleEffects::DuelHandler, "duel");
  trace.Name(&BattleEffects::NoneHandler, "none");
}

// Spotlight and mark, the motion wait, the strike, 20 frames, the follow-up let go, the end.
TEST_F(DuelHandlerTest, OnlyTheFirstTargetDuelsAlsoWhenMissedAndTheOthersStillRoll) {
  Place(kDuelCaster, 4, 10);
  Place(kDuelFoe, 30, 10);  // out of reach: missed
  Place(kDuelSecondFoe, 6, 10);
  EffectTrace trace(*battle_, Engine());
  NameDuelHandlers(trace);
  // The unreachable foe comes first, so the miss falls on the duelling target while the second one
  // can still be hit.
  StartDuel(kDuelStrike, {kDuelFoe, kDuelSecondFoe});
  TraceToEnd(trace);
  ASSERT_FALSE(AnyLive());
  ASSERT_EQ(DuelCalls().size(), 1u);
  const DuelCall& call = DuelCalls()[0];
  EXPECT_EQ(call.attacker, kDuelCaster);
  EXPECT_EQ(call.target, kDuelFoe);
  EXPECT_EQ(call.action, kDuelStrike);
  EXPECT_EQ(call.userKind, 1);
  EXPECT_FALSE(call.showHits);
  // The duel gets a positive amount even though the roll missed; the foe's untouched 999 HP below
  // shows that none of it is applied.
  EXPECT_GT(call.amount, 0);
  const std::vector<EffectEvent> phases = trace.Events({"actor 0 "});
  // The strike falls in frame 3, phase 4 comes 20 frames later at 23, and the root goes free one
  // frame after that.
  const std::vector<EffectEvent> expected = {
      {0, "actor 0 new -1 duel"}, {1, "actor 0 phase 1"},  {2, "actor 0 phase 2"},
      {3, "actor 0 phase 3"},     {23, "actor 0 phase 4"}, {24, "actor 0 free"},
  };
  EXPECT_EQ(phases, expected);
  EXPECT_EQ(Hp(kDuelFoe), 999);
  EXPECT_LT(Hp(kDuelSecondFoe), 999);
}

TEST_F(DuelHandlerTest, TheFollowUpRunsOnlyOnTheTargetsHit) {
  const struct {
    const char* name;
    int foeX;
    int followUps;
  } cases[] = {{"hit", 6, 1}, {"missed", 30, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh battle for each case, so that HP, positions and recorded calls do not carry over.
    // The fixture's own TearDown then closes the last one.
    TearDown();
    SetUp();
    Place(kDuelCaster, 4, 10);
    Place(kDuelFoe, c.foeX, 10);
    EffectTrace trace(*battle_, Engine());
    NameDuelHandlers(trace);
    StartDuel(kDuelWithFollowUp, {kDuelFoe});
    TraceToEnd(trace);
    ASSERT_FALSE(AnyLive());
    EXPECT_EQ(DuelCalls().size(), 1u);
    // The follow-up is made paused at the strike and let go 20 frames later.
    int made = 0;
    // The root is actor 0 and its first child takes slot 1; "new 0 none" reads as started by actor
    // 0 with the "none" handler.
    for (const EffectEvent& event : trace.Events({"actor 1 "})) {
      if (event.text == "actor 1 new 0 none") {
        ++made;
        EXPECT_EQ(event.frame, 3);
      }
    }
    EXPECT_EQ(made, c.followUps);
    if (c.followUps > 0) {
      EXPECT_EQ(trace.FrameOf("actor 1 paused"), 3);
      EXPECT_EQ(trace.FrameOf("actor 1 running"), 23);
    }
  }
}

TEST_F(DuelHandlerTest, MissesShowTheLettersOnlyForStrikesMagicAndStatuses) {
  // One entry per kDuelKinds index: kinds 0, 1 and 9 show the letters, kinds 2 and 7 do not.
  const bool shows[] = {true, true, false, false, true};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "effect kind " << kDuelKinds[i]);
    TearDown();
    SetUp();
    Place(kDuelCaster, 4, 10);
    // On the caster's own side and out of reach: every roll fails.
    Place(1, 30, 10);
    StartDuel(kDuelKindRecords[i], {1});
    int letters = 0;
    for (int frame = 0; frame < 200 && AnyLive(); ++frame) {
      Frame();
      // The letters may be gone again before the action ends, so the largest count of any frame is
      // kept.
      letters = std::max(letters, MissLettersShown());
    }
    EXPECT_EQ(letters > 0, shows[i]);
    ASSERT_EQ(DuelCalls().size(), 1u);
    EXPECT_FALSE(DuelCalls()[0].showHits);
  }
}

TEST_F(DuelHandlerTest, AMagicProofTargetOrAPercentOfNothingTakesNothing) {
  const struct {
    const char* name;
    std::uint16_t record;
    bool magicProof;
  } cases[] = {{"magic-proof", kDuelMagic, true}, {"percent 0", kDuelNoPercent, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Place(kDuelCaster, 4, 10);
    attacktest::AttackUnit& foe = Place(kDuelFoe, 6, 10);
    // Set before the duel starts, so that the flag is already there when the handler works out the
    // amount.
    if (c.magicProof) foe.flags |= kDuelMagicProofFlag;
    StartDuel(c.record, {kDuelFoe});
    RunToEnd();
    ASSERT_FALSE(AnyLive());
    ASSERT_EQ(DuelCalls().size(), 1u);
    EXPECT_EQ(DuelCalls()[0].amount, 0);
    EXPECT_EQ(Hp(kDuelFoe), 999);
    // The battle's own duel with this amount stands by it.
    BattleTesting.onDuel = [](void*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool,
                              std::int32_t amount) { return amount; };
    EXPECT_EQ(battle_->RunDuel(kDuelCaster, kDuelFoe, c.record, 0, true, 0), 1.0f);
  }
}

// A record chaining to itself, or two chaining to each other: the 16th link is refused and the
// action ends.
TEST_F(DuelHandlerTest, ChainedFollowUpsStopAtTheSixteenthLink) {
  const struct {
    const char* name;
    std::uint16_t record;
  } cases[] = {{"itself", kDuelSelfChain}, {"a pair", kDuelCycleA}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Place(kDuelCaster, 4, 10);
    Place(kDuelFoe, 6, 10);
    // The reference is read again after the action has ended, so no other action may start before
    // the checks on it.
    EffectActor& root = StartDuel(c.record, {kDuelFoe});
    const int frames = RunToEnd(5000);
    EXPECT_FALSE(AnyLive());
    // A single strike takes 24 frames in the trace above; 30 per link leaves some room and still
    // catches a chain that runs on.
    EXPECT_LT(frames, 16 * 30);
    // The root's strike and 15 chained ones.
    EXPECT_EQ(DuelCalls().size(), 16u);
    // Links are counted on the root, not per record, so a pair of records chaining to each other
    // is stopped just like one chaining to itself.
    EXPECT_EQ(root.chainLinks, 16);
    for (std::size_t i = 0; i < DuelCalls().size(); ++i) {
      // For the pair, even links are A and odd ones B: link 0 is A, link 1 is B, and the last,
      // link 15, is B.
      const std::int32_t expected =
          c.record == kDuelSelfChain ? kDuelSelfChain : (i % 2 == 0 ? kDuelCycleA : kDuelCycleB);
      EXPECT_EQ(DuelCalls()[i].action, expected) << "link " << i;
    }
  }
}

TEST_F(DuelHandlerTest, ThePlayerSidesMagicMarkIsHidden) {
  Place(kDuelCaster, 4, 10);
  Place(kDuelFoe, 6, 10);
  Actor& mark = battle_->markers[45 + kDuelCaster].actor;
  const struct {
    std::uint32_t side;
    bool hidden;
  } cases[] = {{kUnitEnemySide, false}, {kUnitPlayerSide, true}};
  for (const auto& c : cases) {
    // Replaces all the unit's flags, not just its side. Both cases share one battle, so the mark's
    // status is cleared too, or the earlier case could decide the check.
    battle_->units[kDuelCaster]->flags = c.side;
    mark.Status = 0;
    StartDuel(kDuelStrike, {kDuelFoe});
    // One frame is enough: the mark's state is expected to be settled in the action's first frame.
    Frame();
    EXPECT_EQ(mark.Status != 0, c.hidden);
    // The action is run out so that the next case does not start beside a live one.
    RunToEnd();
  }
}

}  // namespace
