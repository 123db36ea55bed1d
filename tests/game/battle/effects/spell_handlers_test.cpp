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
      // Waits of 12 and 15 frames before the flight; after the arrival 2 frames, then the
      // first bolt's 14, then the closing.
      const int arrived = Trace().FrameOf("actor 0 phase 4");
      EXPECT_EQ(Trace().FrameOf("actor 0 phase 1"), 1);
      EXPECT_EQ(Trace().FrameOf("actor 0 phase 2"), 13);
      EXPECT_EQ(Trace().FrameOf("actor 0 phase 3"), 28);
      EXPECT_GT(arrived, 28);
      EXPECT_EQ(Trace().FrameOf("actor 0 phase 6"), arrived + 3);
      EXPECT_EQ(end, arrived + (c.row == qrvtools::kHomingBoltRow ? 3 + 14 : 4));
      EXPECT_EQ(Trace().FrameOf(c.row == qrvtools::kHomingBoltRow ? "sound 702b" : "sound 7030"),
                arrived);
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

namespace spelltest {
namespace {

// The shots' flight time grows with the distance to the target cell: T = 76.8 clock units a
// display unit, so a cell twice as far takes twice as long.
TEST_F(SpellTest, CurveShotTimeGrowsWithDistance) {
  Place(0, 4, 6, 2);
  Place(8, 7, 6, 6);
  Place(9, 10, 6, 6);
  const EffectActor& near = Cast(qrvtools::kCurveShotRow, 0, {8}, 7, 6);
  TracedFrame();
  const EffectActor& far = Cast(qrvtools::kCurveShotRow, 0, {9}, 10, 6);
  TracedFrame();
  for (int k = 0; k < 4; ++k) {
    ASSERT_NE(near.children[k], nullptr);
    ASSERT_NE(far.children[k], nullptr);
    EXPECT_EQ(near.children[k]->paramB, 3686) << k;
    EXPECT_EQ(far.children[k]->paramB, 2 * 3686) << k;
  }
}

// Four shots leave 5 frames apart, each lands with its sound, and the spell ends with the
// result once every shot is down. A target cell under the caster gives the shots no flight at
// all: each stands on its end point in the frame it is launched and lands at once.
TEST_F(SpellTest, CurveShotsLandEvenWithoutAFlight) {
  for (const std::int32_t cellX : {9, 4}) {
    SCOPED_TRACE(cellX);
    Place(0, 4, 6, 2);
    Place(8, cellX == 4 ? 9 : cellX, 6, 6);
    const EffectActor& root = Cast(qrvtools::kCurveShotRow, 0, {8}, cellX, 6);
    std::vector<int> landed;
    bool onEndPoint = true;
    for (int f = 0; f < 1200 && Engine().CountFree() + FreeDisplays() < kEffectActors; ++f) {
      TracedFrame();
      if ((root.flags & kEffectFree) != 0) continue;
      for (int k = 0; k < 4; ++k) {
        const EffectActor* shot = root.children[k];
        if (shot == nullptr || shot->phase != 5 ||
            std::find(landed.begin(), landed.end(), k) != landed.end()) {
          continue;
        }
        landed.push_back(k);
        const PathPoints& path = Engine().curvePaths[Engine().IndexOf(root)][k];
        onEndPoint = onEndPoint && shot->actor.DispPosX == path.points[2][0] &&
                     shot->actor.DispPosY == path.points[2][1];
      }
    }
    const std::vector<int> launches = FramesOf("sound 702f");
    ASSERT_EQ(launches.size(), 4u);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(launches[k] - launches[k - 1], 5);
    EXPECT_EQ(FramesOf("sound 7030").size(), 4u);
    if (cellX == 4) {
      EXPECT_EQ(FramesOf("sound 7030"), launches);
      EXPECT_TRUE(onEndPoint);
    }
    EXPECT_EQ(landed.size(), 4u);
    EXPECT_EQ(Trace().Events({"hp 8"}).size(), 1u);
    EXPECT_GT(Trace().FrameOf("sound 7015"), launches.back());
    EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
    TearDown();
    SetUp();
  }
}

// After its first flash the pillars flash four more times, at positions 1, 9, 11 and 13 of
// the sequence: 14, 52, 66 and 80 frames after the first (a flash's images take 10 frames,
// each 0 of the sequence 4 more), and end 30 frames after the sequence's end.
TEST_F(SpellTest, PillarFlashesFiveTimes) {
  Place(0, 4, 6, 2);
  Place(8, 10, 8, 6);
  Cast(qrvtools::kPillarRow, 0, {8}, 10, 8);
  ASSERT_LT(TraceToEnd(), 1200);
  const std::vector<int> flashes = FramesOf("flash on 7fff");
  ASSERT_EQ(flashes.size(), 5u);
  std::vector<int> after;
  for (const int frame : flashes) after.push_back(frame - flashes[0]);
  EXPECT_EQ(after, (std::vector<int>{0, 14, 52, 66, 80}));
  EXPECT_EQ(FramesOf("sound 7034"), flashes);
  EXPECT_EQ(FramesOf("flash off").size(), 5u);
  EXPECT_EQ(Trace().FrameOf("sound 7015") - flashes[0], 80 + 10 + 4 * 4 + 30);
  EXPECT_EQ(Trace().Events({"hp 8"}).size(), 1u);
}

// The storm needs more than 10 general actors left once its 24 images are made.
TEST_F(SpellTest, GridStormNeedsElevenFreeActors) {
  for (const int left : {10, 11}) {
    SCOPED_TRACE(left);
    Place(0, 4, 6, 2);
    Place(8, 10, 8, 6);
    std::vector<EffectActor*> held;
    // The storm takes its own actor and 24 images.
    while (Engine().CountFree() > left + 25) held.push_back(Engine().AllocGeneral());
    const EffectActor& storm = Cast(qrvtools::kGridStormRow, 0, {8}, 10, 8);
    TracedFrame();
    EXPECT_EQ((storm.flags & kEffectFree) != 0, left == 10);
    TracedFrame();
    EXPECT_EQ(Trace().Count("sound 702c"), left == 10 ? 0 : 1);
    for (EffectActor* actor : held) Engine().FreeActor(actor);
    TearDown();
    SetUp();
  }
}

// The whole storm: the rolls' units swing by +-D of the state, the picture's source rectangle
// follows R, the white flash comes after the sparks and the spell ends with the result.
TEST_F(SpellTest, GridStormShakesFlashesAndEnds) {
  Place(0, 4, 6, 2);
  Place(8, 10, 8, 6);
  Cast(qrvtools::kGridStormRow, 0, {8}, 10, 8);
  const std::int32_t stand = battle_->units[8]->actor.actor.Vector[0];
  std::vector<std::int32_t> swing;
  for (int f = 0; f < 1200 && Engine().CountFree() + FreeDisplays() < kEffectActors; ++f) {
    TracedFrame();
    swing.push_back(battle_->units[8]->actor.actor.Vector[0] - stand);
  }
  EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);

  // Phase 1 from frame 2: four steps of 8 frames, 30 more; seven steps of 20, 17, ..., 2
  // frames; 120; 6; the flash for 20, 30 more, then the end.
  EXPECT_EQ(FramesOf("sound 702c"), (std::vector<int>{2}));
  EXPECT_EQ(FramesOf("flash on 7fff"), (std::vector<int>{267}));
  EXPECT_EQ(FramesOf("flash off"), (std::vector<int>{287}));
  EXPECT_EQ(FramesOf("sound 7015"), (std::vector<int>{317}));
  // The sparks rise between their start (frame 141) and the flash.
  EXPECT_GT(Trace().FrameOf("sound 702d"), 141);
  EXPECT_LT(Trace().FrameOf("sound 702d"), 267);
  EXPECT_EQ(Trace().Events({"hp 8"}).size(), 1u);
  // State 1 (frames 2..33) swings by 2 every 2 frames; state 4 (frames 261..266) by 30.
  EXPECT_EQ(swing[2 - 1], 2);
  EXPECT_EQ(swing[4 - 1], -2);
  EXPECT_EQ(swing[6 - 1], 2);
  EXPECT_EQ(swing[262 - 1] * swing[262 - 1], 900);
  EXPECT_EQ(swing.back(), 0);
  const std::vector<EffectEvent> rects = Trace().Events({"rect"});
  ASSERT_GE(rects.size(), 3u);
  EXPECT_EQ(rects[0], (EffectEvent{2, "rect 4 0 512 320"}));
  EXPECT_EQ(rects[1], (EffectEvent{4, "rect 0 0 508 320"}));
  EXPECT_EQ(Trace().FrameOf("rect 60 0 512 320") > 261, true);
  EXPECT_EQ(rects.back().text, "rect 0 0 512 320");
}

// The carriers leave more than 4 whole 1/60 s frames apart whatever the frame divisor.
TEST_F(SpellTest, WingStrikeLaunchesAtWholeFrameSteps) {
  for (const std::int32_t divisor : {1, 2, 4}) {
    SCOPED_TRACE(divisor);
    Settings.frame.divisor = divisor;
    Place(0, 4, 6, 2);
    Place(8, 10, 8, 6);
    const EffectActor& wing = Cast(qrvtools::kWingStrikeRow, 0, {8}, 10, 8);
    Game& game = *Game::Instance();
    std::vector<std::uint32_t> launches;
    for (int f = 0; f < 4000 && Engine().CountFree() + FreeDisplays() < kEffectActors; ++f) {
      game.frameCounterA += static_cast<std::uint32_t>(Settings.FrameStep());
      game.state->Time += static_cast<std::uint32_t>(Settings.FrameStep());
      Engine().Tick();
      Engine().TickDeferred();
      if ((wing.flags & kEffectFree) != 0) continue;
      for (int i = static_cast<int>(launches.size()); i < 3; ++i) {
        if (wing.children[6 + i] != nullptr && wing.children[6 + i]->actor.Interval != 0) {
          launches.push_back(game.frameCounterA);
        }
      }
    }
    EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[1] - launches[0], 5u * 256u);
    EXPECT_EQ(launches[2] - launches[1], 5u * 256u);
    Settings.frame.divisor = 1;
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace spelltest

namespace spelltest {
namespace {

// A spell asked to end at any point goes with its whole tree, and leaves neither the picture
// rectangle, the flash nor a unit's swing behind.
TEST_F(SpellTest, SpellsEndedEarlyLeaveNothingBehind) {
  for (const std::uint16_t row :
       {qrvtools::kHomingBoltRow, qrvtools::kGridStormRow, qrvtools::kPillarRow,
        qrvtools::kHomingBolt2Row, qrvtools::kCurveShotRow, qrvtools::kWingStrikeRow,
        qrvtools::kHealRainRow}) {
    for (const int stopAt : {3, 40, 150, 270}) {
      SCOPED_TRACE(testing::Message() << "row " << row << " stopped at " << stopAt);
      Place(0, 4, 6, 2);
      Place(8, 10, 8, 6);
      const std::int32_t stand = battle_->units[8]->actor.actor.Vector[0];
      EffectActor& root = Cast(row, 0, {8, 0}, 10, 8);
      for (int f = 0; f < stopAt && (root.flags & kEffectFree) == 0; ++f) TracedFrame();
      Engine().EndActor(&root);
      EXPECT_LT(TraceToEnd(200), 200);
      EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
      const Game& game = *Game::Instance();
      if (row == qrvtools::kGridStormRow) {
        EXPECT_EQ(std::vector<std::int32_t>(game.pictureRect, game.pictureRect + 4),
                  (std::vector<std::int32_t>{0, 0, 512, 320}));
        EXPECT_EQ(battle_->units[8]->actor.actor.Vector[0], stand);
      }
      EXPECT_EQ(game.screenFlash, 0);
      TearDown();
      SetUp();
    }
  }
}

}  // namespace
}  // namespace spelltest
