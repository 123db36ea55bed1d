#include "game/battle/effects/spell_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/battle/effects/spells_fixture.h"

namespace spelltest {
namespace {

using qrvtest::EffectEvent;

// The tables as the design gives them, written out once more by hand.
TEST(SpellTables, MatchTheWrittenValues) {
  const std::vector<std::vector<std::int32_t>> rects = {
      {0, 0, 512, 320}, {0, 0, 512, 320},  {4, 0, 512, 320}, {0, 0, 508, 320},  {8, 0, 512, 320},
      {0, 0, 504, 320}, {12, 0, 512, 320}, {0, 0, 500, 320}, {60, 0, 512, 320}, {0, 0, 452, 320}};
  for (std::size_t j = 0; j < rects.size(); ++j) {
    EXPECT_EQ(std::vector<std::int32_t>(kShakeR[j].begin(), kShakeR[j].end()), rects[j]) << j;
  }
  EXPECT_EQ(std::vector<std::int32_t>(kShakeD.begin(), kShakeD.end()),
            (std::vector<std::int32_t>{0, 0, 2, -2, 4, -4, 6, -6, 30, -30}));
  EXPECT_EQ(std::vector<std::int32_t>(kPillarFlashes.begin(), kPillarFlashes.end()),
            (std::vector<std::int32_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1}));
  EXPECT_EQ(std::vector<std::int32_t>(kGridSparkPeriods.begin(), kGridSparkPeriods.end()),
            (std::vector<std::int32_t>{10, 10, 20, 20, 30, 30}));
  EXPECT_EQ(kHealDropInterval, 12u * 256u);

  const HomingVariant& a = kHomingVariants[0];
  const HomingVariant& b = kHomingVariants[1];
  EXPECT_EQ(a.burstRow, 0);
  EXPECT_EQ(b.burstRow, 2);
  EXPECT_EQ(std::vector<std::int32_t>(a.offset, a.offset + 3),
            (std::vector<std::int32_t>{0, -16, 16}));
  EXPECT_EQ(std::vector<std::int32_t>(b.offset, b.offset + 3),
            (std::vector<std::int32_t>{0, -32, 32}));
  EXPECT_EQ(std::vector<std::int32_t>(a.firstMotion, a.firstMotion + 4),
            (std::vector<std::int32_t>{2, 2, 0, 5}));
  EXPECT_EQ(std::vector<std::int32_t>(a.secondMotion, a.secondMotion + 7),
            (std::vector<std::int32_t>{6, 4, 4, 6, 7, 6, 8}));
  EXPECT_EQ(std::vector<std::int32_t>(b.firstMotion, b.firstMotion + 7),
            (std::vector<std::int32_t>{6, 4, 3, 0, 2, 3, 0}));
  EXPECT_EQ(std::vector<std::int32_t>(b.secondMotion, b.secondMotion + 4),
            (std::vector<std::int32_t>{2, 4, 6, 9}));
  EXPECT_EQ(std::make_pair(a.firstWait, a.secondWait), std::make_pair(12, 15));
  EXPECT_EQ(std::make_pair(b.firstWait, b.secondWait), std::make_pair(12, 15));
  EXPECT_EQ(std::vector<std::int32_t>(a.from, a.from + 3), (std::vector<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(a.fromDisplayY, -16);
  EXPECT_EQ(std::vector<std::int32_t>(b.from, b.from + 3), (std::vector<std::int32_t>{0, -2, 2}));
  EXPECT_EQ(std::vector<std::int32_t>(b.to, b.to + 3), (std::vector<std::int32_t>{0, 1, 1}));
  EXPECT_EQ(std::vector<std::int32_t>(a.imagePatterns, a.imagePatterns + 3),
            (std::vector<std::int32_t>{5, 4, 3}));
  EXPECT_EQ(std::vector<std::int32_t>(b.imagePatterns, b.imagePatterns + 3),
            (std::vector<std::int32_t>{4, 2, 0}));
  EXPECT_FALSE(a.imageMotion);
  EXPECT_TRUE(b.imageMotion);
  EXPECT_EQ(std::make_pair(a.launchSound, b.launchSound), std::make_pair(-1, 0x702F));
  EXPECT_EQ(std::make_pair(a.speed, a.turn), std::make_pair(1536, 256));
  EXPECT_EQ(std::make_pair(b.speed, b.turn), std::make_pair(1024, 256));
  EXPECT_EQ(std::vector<std::int32_t>(a.imageDelays, a.imageDelays + 3),
            (std::vector<std::int32_t>{3, 6, 8}));
  EXPECT_EQ(std::vector<std::int32_t>(b.imageDelays, b.imageDelays + 3),
            (std::vector<std::int32_t>{4, 7, 9}));
  EXPECT_EQ(std::vector<std::int32_t>(b.arrivalOffset, b.arrivalOffset + 3),
            (std::vector<std::int32_t>{0, 4, -4}));
  EXPECT_EQ(std::make_pair(a.arrivalSound, b.arrivalSound), std::make_pair(0x702B, 0x7030));
  EXPECT_TRUE(a.fountain);
  EXPECT_FALSE(b.fountain);
  EXPECT_EQ(std::vector<std::int32_t>(a.arrivalMotion, a.arrivalMotion + 3),
            (std::vector<std::int32_t>{4, 6, 13}));
  EXPECT_EQ(std::vector<std::int32_t>(b.arrivalMotion, b.arrivalMotion + 3),
            (std::vector<std::int32_t>{5, 10, 17}));
  EXPECT_EQ(std::make_pair(a.settleWait, b.settleWait), std::make_pair(14, 0));
}

// A bolt whose status roll fails (a foe spell aimed at the caster's own side) ends on arrival
// without the closing sound, damage or popup; one whose roll takes shows both.
struct BoltCase {
  std::uint16_t row;
  std::int32_t target;
  bool hits;
};

class HomingBoltTest : public SpellTest, public testing::WithParamInterface<BoltCase> {};

TEST_P(HomingBoltTest, DamagesOnlyAfterATakenRoll) {
  const BoltCase c = GetParam();
  {
    Place(0, 4, 6, 2);
    Place(1, 4, 9, 2);
    Place(8, 10, 6, 6);
    Cast(c.row, 0, {c.target}, 0, 0);
    ASSERT_LT(TraceToEnd(), 1200);
    const int end = Trace().FrameOf("sound 7015");
    const std::vector<EffectEvent> hp = Trace().Events({"hp"});
    if (c.hits) {
      EXPECT_GT(end, 0);
      ASSERT_EQ(hp.size(), 1u);
      EXPECT_EQ(hp[0].text.rfind("hp 8 ", 0), 0u);
      EXPECT_FALSE(Trace().Events({"popup"}).empty());
    } else {
      EXPECT_EQ(end, -1);
      EXPECT_TRUE(hp.empty());
      EXPECT_TRUE(Trace().Events({"popup"}).empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothBolts, HomingBoltTest,
                         testing::Values(BoltCase{qrvtools::kHomingBoltRow, 8, true},
                                         BoltCase{qrvtools::kHomingBoltRow, 1, false},
                                         BoltCase{qrvtools::kHomingBolt2Row, 8, true},
                                         BoltCase{qrvtools::kHomingBolt2Row, 1, false}));

// Three targets: the drops start when the rain's clock reaches 0, 12 and 24 frames (its first
// call is at frame 1); each heals once, when it leaves pattern 5 and its roll takes.
TEST_F(SpellTest, HealingRainStartsADropEveryTwelveFramesAndHealsAfterTheRoll) {
  Place(0, 4, 6, 2, 50);
  Place(1, 5, 6, 2, 50);
  Place(2, 6, 6, 2, 50);
  Place(8, 10, 6, 6, 50);
  const EffectActor& rain = Cast(qrvtools::kHealRainRow, 0, {0, 1, 8}, 5, 6);
  const int root = Engine().IndexOf(rain);
  ASSERT_LT(TraceToEnd(), 1200);
  // Each drop's first call (its phase 1) and its sound.
  std::vector<int> started;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(Trace().FrameOf("actor " + std::to_string(root + i) + " new " + std::to_string(root) +
                              " drop"),
              1);
    started.push_back(Trace().FrameOf("actor " + std::to_string(root + i) + " phase 1"));
  }
  EXPECT_EQ(started, (std::vector<int>{1, 12, 24}));
  EXPECT_EQ(FramesOf("sound 7020"), (std::vector<int>{1, 12, 24}));
  // A drop leaves pattern 5 on its seventh step after the first call: 28 frames on.
  EXPECT_EQ(Trace().Events({"hp"}),
            (std::vector<EffectEvent>{{1 + 28, "hp 0 " + std::to_string(Hp(0))},
                                      {12 + 28, "hp 1 " + std::to_string(Hp(1))}}));
  EXPECT_GT(Hp(0), 50);
  EXPECT_EQ(Hp(8), 50);
  EXPECT_GT(Trace().FrameOf("actor " + std::to_string(root) + " free"), 24 + 18 * 4);
}

// The rain waits as long as any child runs; steps far past the targets' drops start nothing
// and never test a bit beyond the ring word.
TEST_F(SpellTest, HealingRainLongAfterItsDropsStartsNothingMore) {
  Place(0, 4, 6, 2, 50);
  EffectActor& rain = Cast(qrvtools::kHealRain2Row, 0, {0}, 4, 6);
  TracedFrame();
  // A child that runs on keeps the rain going for 400 frames.
  EffectActor* keeper = Engine().CreateChildFor(rain, 0, &BattleEffects::StayHandler, 0, 0);
  ASSERT_NE(keeper, nullptr);
  rain.children[13] = keeper;
  for (int i = 0; i < 400; ++i) TracedFrame();
  EXPECT_EQ(rain.clock / kHealDropInterval, 33u);
  EXPECT_EQ(FramesOf("sound 7020"), (std::vector<int>{1}));
  EXPECT_EQ(Trace().Events({"hp"}).size(), 1u);
  Engine().FreeTree(keeper);
  rain.children[13] = nullptr;
  EXPECT_LT(TraceToEnd(), 10);
}

}  // namespace
}  // namespace spelltest
