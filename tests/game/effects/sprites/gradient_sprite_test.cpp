// Scene effect 22: four wisps wandering over a sorted tile map with trails, bursting into arcs
// at the leader, and lights of the light map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/sprites/gradient_sprite_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "host/random.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/chip_writer.h"

namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;
using Wisp = GradientSpriteEffect::Wisp;
using WispArc = GradientSpriteEffect::Arc;

constexpr std::int32_t kWispOne = 65'536;
constexpr std::int32_t kWispScrollX = 64;
constexpr std::int32_t kWispScrollY = 32;
// Pattern k shows chip 10 + k in its bottom-left cell; pattern 0 (the wisp) chip 10.
constexpr std::uint16_t kWispChipBase = 10;

EffectBenchOptions WispOptions(std::int32_t sceneKind = 1) {
  BuildSineTable();
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.scrollX = kWispScrollX;
  options.scrollY = kWispScrollY;
  options.enable3D = false;
  std::vector<qrvtools::ChipFields> chips(16);
  for (auto& chip : chips) {
    for (auto& row : chip.pixels) row.fill(0x7FFF);
    for (auto& row : chip.alphas) row.fill(255);
  }
  std::vector<qrvtools::PatternCells> patterns(6);
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    patterns[k].fill(qrvtools::kNoChip);
    patterns[k][12] = static_cast<std::uint16_t>(kWispChipBase + k);
  }
  options.effectEntries = {{0x31, qrvtools::BuildChips(chips)},
                           {0x32, qrvtools::BuildPatterns(patterns)}};
  return options;
}

GradientSpriteEffect* AddWisps(EffectBench& bench) {
  return static_cast<GradientSpriteEffect*>(bench.AddEffect(22));
}

// A random number whose R(n) is exactly `value`.
int WispRandFor(std::int32_t value, std::int32_t n) {
  for (int r = static_cast<int>(std::int64_t{value} * 32767 / n); r <= 32767; ++r) {
    if (std::int64_t{r} * n / 32767 == value) return r;
  }
  ADD_FAILURE() << value << " of " << n << " has no random number";
  return 0;
}

host::ScopedRandomScript WispScript(std::vector<int> values) {
  return host::ScopedRandomScript(std::move(values),
                                  [] { ADD_FAILURE() << "more random numbers were drawn"; });
}

Wisp WispAtPixel(std::int32_t x, std::int32_t y, std::int32_t heading = 0,
                 std::int32_t speed = 2 * kWispOne, std::int32_t turn = 0) {
  return Wisp{x * kWispOne, y * kWispOne, heading * kWispOne, speed, turn};
}

TEST(WispEffect, TheFactoryMakesItAndNeighboursSeeEveryPass) {
  EffectBench bench(WispOptions());
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 22), qrvtest::ExpectedNeighbourPasses());
}

// The listed table: the colours of the rule and alpha 17 i.
TEST(WispEffect, TheGradientFromItsRuleIsTheListedTable) {
  const std::uint16_t colours[16] = {0x5BFF, 0x57DE, 0x5BDE, 0x5BDE, 0x5FDE, 0x63DE,
                                     0x63DE, 0x67DE, 0x6BDE, 0x6BDE, 0x6FDE, 0x73DE,
                                     0x73DE, 0x77DE, 0x7BDE, 0x7FFF};
  std::uint32_t gradient[GradientSpriteEffect::kGradientEntries];
  GradientSpriteEffect::BuildGradient(gradient);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(gradient[i] & 0xFFFF, colours[i]) << i;
    EXPECT_EQ(gradient[i] >> 16, static_cast<std::uint32_t>(17 * i)) << i;
  }
}

// Each wisp draws R(656), R(416), R(256) for its place and heading, then its speed and turn.
TEST(WispEffect, PrepareLoadsTheChipsAndPlacesFourWispsAroundTheView) {
  EffectBench bench(WispOptions());
  GradientSpriteEffect* fx = AddWisps(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartEffects();
  std::vector<int> numbers;
  numbers.insert(numbers.end(), {0, 0, 0, 0, 0});
  numbers.insert(numbers.end(), {32767, 32767, 32767, 32767, 32767});
  numbers.insert(numbers.end(),
                 {WispRandFor(72, 656), WispRandFor(48, 416), WispRandFor(64, 256), 16384, 16384});
  numbers.insert(numbers.end(), {0, 0, 0, 0, 0});
  {
    auto script = WispScript(numbers);
    bench.PrepareEffects();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_TRUE(fx->Ready());
  // Loaded through LoadAuto, which leaves the RGB555 of the file on a scene of kind 1.
  EXPECT_NE(fx->Chips().chips, nullptr);
  EXPECT_EQ(fx->Chips().patternCapacity, 6);
  const struct {
    std::int32_t x, y, heading, speed, turn;
  } expected[] = {
      {-72, -48, 0, 2 * kWispOne, -32'768},
      // R(256) = 256 is a whole turn.
      // R(65537) reaches 65537: a speed just over 3.0 and a turn just over a half step.
      {584, 368, 0, 3 * kWispOne + 1, 32'769},
      {0, 0, 64 * kWispOne, 2 * kWispOne + 32'769, 1},
  };
  for (int i = 0; i < 3; ++i) {
    const Wisp& w = fx->WispAt(i);
    EXPECT_EQ(w.x, (kWispScrollX + expected[i].x) * kWispOne) << i;
    EXPECT_EQ(w.y, (kWispScrollY + expected[i].y) * kWispOne) << i;
    EXPECT_EQ(w.heading, expected[i].heading) << i;
    EXPECT_EQ(w.speed, expected[i].speed) << i;
    EXPECT_EQ(w.turn, expected[i].turn) << i;
  }
}

TEST(WispEffect, SortedTileMapsOnly) {
  EffectBench bench(WispOptions(0));
  GradientSpriteEffect* fx = AddWisps(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EXPECT_FALSE(fx->Ready());
  bench.RunFrames(4);
  EffectMessageData data{};
  EXPECT_TRUE(fx->Message(kLightMapMessage, data));
}

class WispMoving : public ::testing::Test {
 protected:
  WispMoving() : bench_(WispOptions()) {
    fx_ = AddWisps(bench_);
    bench_.StartAndPrepare();
    // Away from the 1024 multiples: no trail nodes unless a test wants them.
    bench_.SetClock(1'000'256, 0, 0);
  }
  ~WispMoving() override { Settings.frame.divisor = 1; }
  // Every wisp resting in the view's middle, slow and straight.
  void Park() {
    for (int i = 0; i < GradientSpriteEffect::kWisps; ++i) {
      fx_->MutableWisp(i) =
          WispAtPixel(kWispScrollX + 100 + 80 * i, kWispScrollY + 200, 0, 0x8400 + 1024 * 400);
    }
  }
  std::uint32_t Now() { return bench_.game().state->Time; }
  // The chips of the op-5 nodes in the view's tile (row, column).
  std::vector<std::uint16_t> ChipsAt(std::int32_t row, std::int32_t column) {
    std::vector<std::uint16_t> chips;
    for (const BenchNode& node : bench_.NodesAt(row, column)) {
      if (node.op == 5)
        chips.push_back(static_cast<std::uint16_t>(node.operand[0] | node.operand[1] << 8));
    }
    return chips;
  }

  EffectBench bench_;
  GradientSpriteEffect* fx_ = nullptr;
};

// The move is divided by V; the speed still drops 1024 each frame.
TEST_F(WispMoving, MotionHalvesAtDivisorTwoWhileTheSpeedStillDrops) {
  ASSERT_NE(fx_, nullptr);
  const struct {
    std::int32_t divisor, heading;
    std::int32_t dx, dy, turned;
  } cases[] = {
      // Heading 0: x falls by the speed; heading 64 (a quarter turn): y falls.
      {1, 0, -2 * kWispOne, 0, 32'768}, {2, 0, -kWispOne, 0, 16'384},
      {4, 0, -kWispOne / 2, 0, 8'192},  {1, 64, 0, -2 * kWispOne, 32'768},
      {2, 64, 0, -kWispOne, 16'384},
  };
  for (const auto& c : cases) {
    Wisp w = WispAtPixel(300, 200, c.heading, 2 * kWispOne, 32'768);
    fx_->Move(w, c.divisor, Now());
    EXPECT_EQ(w.x - 300 * kWispOne, c.dx) << c.divisor << " " << c.heading;
    EXPECT_EQ(w.y - 200 * kWispOne, c.dy) << c.divisor << " " << c.heading;
    EXPECT_EQ(w.heading - c.heading * kWispOne, c.turned) << c.divisor << " " << c.heading;
    EXPECT_EQ(w.speed, 2 * kWispOne - 1024) << c.divisor;
  }
}

// Below 0x8400 a new speed, a heading change of R(8193) x 256 - 16 steps and a new turn.
TEST_F(WispMoving, SpeedIsRenewedBelowItsFloor) {
  ASSERT_NE(fx_, nullptr);
  Wisp kept = WispAtPixel(300, 200, 100, 0x8400 + 1024, 0);
  {
    auto script = WispScript({});
    fx_->Move(kept, 1, Now());
  }
  EXPECT_EQ(kept.speed, 0x8400);
  Wisp renewed = WispAtPixel(300, 200, 100, 0x8400, 0);
  {
    auto script = WispScript({16384, 0, 32767});
    fx_->Move(renewed, 1, Now());
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(renewed.speed, 2 * kWispOne + 32'769);
  EXPECT_EQ(renewed.heading, (100 - 16) * kWispOne);
  EXPECT_EQ(renewed.turn, 32'769);
  // Turned back past 0, the heading wraps to the top of the turn.
  Wisp wrapped = WispAtPixel(300, 200, 4, 0x8400, 0);
  {
    auto script = WispScript({0, 0, 0});
    fx_->Move(wrapped, 1, Now());
  }
  EXPECT_EQ(wrapped.heading, (256 - 12) * kWispOne);
}

// Each frame a wisp is put as pattern 0 at its whole-pixel point: the pattern's bottom-left
// chip covers the 16 pixels left of it.
TEST_F(WispMoving, EachWispIsPutAsPatternZeroAtItsPoint) {
  ASSERT_NE(fx_, nullptr);
  Park();
  bench_.RunFrames(1);
  for (int i = 0; i < GradientSpriteEffect::kWisps; ++i) {
    const Wisp& w = fx_->WispAt(i);
    const std::int32_t column = ((w.x >> 16) - 16 - kWispScrollX) >> 4;
    const std::int32_t row = ((w.y >> 16) - kWispScrollY) >> 4;
    const std::vector<std::uint16_t> chips = ChipsAt(row, column);
    EXPECT_NE(std::find(chips.begin(), chips.end(), kWispChipBase), chips.end()) << i;
  }
}

// A trail node each 1024 units per wisp; shown as pattern 1 + (age >> 11) and gone at 10,240.
TEST_F(WispMoving, TrailsStepThroughFivePatternsAndExpire) {
  ASSERT_NE(fx_, nullptr);
  Park();
  bench_.SetClock(2'048 * 1'000 - 256, 0, 0);
  bench_.RunFrames(1);
  EXPECT_EQ(fx_->Trails().LiveCount(), GradientSpriteEffect::kWisps);
  bench_.RunFrames(1);
  EXPECT_EQ(fx_->Trails().LiveCount(), GradientSpriteEffect::kWisps);

  const struct {
    std::uint32_t age;
    int pattern;  // 0: freed
  } cases[] = {{0, 1},     {2'047, 1}, {2'048, 2},  {4'096, 3},
               {8'191, 4}, {8'192, 5}, {10'239, 5}, {10'240, 0}};
  // A trail in the view's tile (10, 9): its pattern's bottom-left chip lands there.
  const std::int32_t x = kWispScrollX + 160;
  const std::int32_t y = kWispScrollY + 160;
  int i = 0;
  for (const auto& c : cases) {
    Park();
    fx_->Trails().Clear();
    bench_.SetClock(4'000'000 + 4'096 * static_cast<std::uint32_t>(i++), 0, 0);
    auto* node = fx_->Trails().Take();
    ASSERT_NE(node, nullptr);
    *node = GradientSpriteEffect::TrailNode{x, y, Now() + 256 - c.age};
    bench_.RunFrames(1);
    const std::vector<std::uint16_t> chips = ChipsAt(10, 9);
    if (c.pattern == 0) {
      EXPECT_EQ(fx_->Trails().LiveCount(), 0) << c.age;
      EXPECT_TRUE(chips.empty()) << c.age;
    } else {
      EXPECT_EQ(fx_->Trails().LiveCount(), 1) << c.age;
      EXPECT_EQ(chips,
                std::vector<std::uint16_t>{static_cast<std::uint16_t>(kWispChipBase + c.pattern)})
          << c.age;
    }
  }
}

class WispLeader : public WispMoving {
 protected:
  WispLeader() {
    bench_.AddActor(20, 12, 0);
    leader_ = bench_.game().actors[0];
  }
  // The leader's point at (px, py) and wisp 0 just beside it, about to move onto it.
  void Meet(std::int32_t px, std::int32_t py) {
    Park();
    leader_->DispPosX = px - 16;
    leader_->DispPosY = py + 24;
    // Heading 0 and just above the speed floor: 0.53 pixels to the left this frame.
    fx_->MutableWisp(0) = WispAtPixel(px + 2, py, 0, 0x8400 + 1024);
  }

  Actor* leader_ = nullptr;
};

TEST_F(WispLeader, TouchingTheLeaderAddsEightArcsAndRespawnsAtAnEdge) {
  ASSERT_NE(fx_, nullptr);
  const std::int32_t px = kWispScrollX + 250;
  const std::int32_t py = kWispScrollY + 150;
  Meet(px, py);
  const std::int32_t placed = fx_->EdgePlacements();
  fx_->DrawAfterMap();
  EXPECT_EQ(fx_->Arcs().LiveCount(), GradientSpriteEffect::kArcsATouch);
  EXPECT_EQ(fx_->EdgePlacements(), placed + 1);
  for (const WispArc& arc : fx_->Arcs()) {
    EXPECT_EQ(arc.p0.x, static_cast<float>(px + 1));
    EXPECT_EQ(arc.p0.y, static_cast<float>(py));
    EXPECT_EQ(arc.birth, Now());
    // 24..32 and 32..64 pixels away.
    const double r1 = std::hypot(arc.p1.x - arc.p0.x, arc.p1.y - arc.p0.y);
    const double r2 = std::hypot(arc.p2.x - arc.p1.x, arc.p2.y - arc.p1.y);
    EXPECT_GE(r1, 24 - 1e-3);
    EXPECT_LE(r1, 32 + 1e-3);
    EXPECT_GE(std::hypot(arc.p2.x - arc.p0.x, arc.p2.y - arc.p0.y), 32 - 1e-3);
    (void)r2;
  }
  // The wisp is on an edge line, outside the view.
  const Wisp& w = fx_->WispAt(0);
  const std::int32_t rx = (w.x >> 16) - kWispScrollX;
  const std::int32_t ry = (w.y >> 16) - kWispScrollY;
  EXPECT_TRUE(rx == -72 || rx == 584 || ry == -48 || ry == 368) << rx << " " << ry;
}

TEST_F(WispLeader, ANearlyFullArcPoolTakesOnlyWhatItHasRoomFor) {
  ASSERT_NE(fx_, nullptr);
  for (int i = 0; i < GradientSpriteEffect::kArcNodes - 3; ++i) {
    *fx_->Arcs().Take() = WispArc{{0, 0}, {10, 0}, {20, 5}, Now()};
  }
  Meet(kWispScrollX + 250, kWispScrollY + 150);
  fx_->DrawAfterMap();
  EXPECT_EQ(fx_->Arcs().LiveCount(), GradientSpriteEffect::kArcNodes);
}

TEST_F(WispLeader, AHiddenLeaderIsNeverTouched) {
  ASSERT_NE(fx_, nullptr);
  for (const std::int32_t status : {0x02, 0x80}) {
    fx_->Arcs().Clear();
    Meet(kWispScrollX + 250, kWispScrollY + 150);
    leader_->Status |= status;
    const std::int32_t placed = fx_->EdgePlacements();
    fx_->DrawAfterMap();
    EXPECT_EQ(fx_->Arcs().LiveCount(), 0) << status;
    EXPECT_EQ(fx_->EdgePlacements(), placed) << status;
    leader_->Status &= ~status;
  }
}

// A wisp whose position leaves the band around the view comes back on an edge line.
TEST_F(WispMoving, AWispThatLeavesTheViewRespawnsAtAnEdge) {
  ASSERT_NE(fx_, nullptr);
  Park();
  // Heading 0 moves left: from -71 it leaves, from -70 it stays.
  fx_->MutableWisp(1) = WispAtPixel(kWispScrollX - 71, kWispScrollY + 100, 0, 0x8400 + 1024 * 900);
  fx_->MutableWisp(2) = WispAtPixel(kWispScrollX - 69, kWispScrollY + 100, 0, 0x8400 + 1024);
  const std::int32_t placed = fx_->EdgePlacements();
  fx_->DrawAfterMap();
  EXPECT_EQ(fx_->EdgePlacements(), placed + 1);
  EXPECT_GT(fx_->WispAt(2).x, (kWispScrollX - 70) * kWispOne);
}

// An arc lives while t = age / 15360 is at most 2.
TEST_F(WispMoving, ArcsExpireAfterTwoUnits) {
  ASSERT_NE(fx_, nullptr);
  const WispArc arc{{300, 200}, {280, 190}, {250, 230}, 0};
  TileVertex v[GradientSpriteEffect::kArcVertices];
  EXPECT_TRUE(fx_->ArcVertices(arc, 30'720, v));
  EXPECT_FALSE(fx_->ArcVertices(arc, 30'721, v));
  Park();
  fx_->Arcs().Clear();
  *fx_->Arcs().Take() = WispArc{{300, 200}, {280, 190}, {250, 230}, Now() + 256 - 30'720};
  *fx_->Arcs().Take() = WispArc{{300, 200}, {280, 190}, {250, 230}, Now() + 256 - 30'721};
  bench_.RunFrames(1);
  EXPECT_EQ(fx_->Arcs().LiveCount(), 1);
  EXPECT_TRUE(fx_->Arcs().IsLive(0));
}

// The middle row's brightness: 3840 down to 0 along the five rows, and falling to 0 over the
// last half unit; the sides are 0; the tip lies 4 pixels ahead of the curve's point.
TEST_F(WispMoving, ArcVerticesFollowTheCurveWithTheirBrightness) {
  ASSERT_NE(fx_, nullptr);
  // A straight line to the right: B(s) = (100 + 40 s, 50).
  const WispArc arc{{100, 50}, {120, 50}, {140, 50}, 0};
  TileVertex v[GradientSpriteEffect::kArcVertices];
  ASSERT_TRUE(fx_->ArcVertices(arc, 7'680, v));
  // t = 0.5: B = (120, 50); the tip 4 pixels further.
  EXPECT_EQ(v[0].x, 124 * 256);
  EXPECT_EQ(v[0].y, 50 * 256);
  EXPECT_EQ(v[0].colourIndex, 0);
  EXPECT_EQ(v[0].depth, GradientSpriteEffect::kArcDepth);
  const std::uint16_t middle[5] = {3840, 2880, 1920, 960, 0};
  for (int k = 0; k < 5; ++k) {
    const double bx = 100 + 40 * (0.5 - 0.1 * k);
    EXPECT_NEAR(v[2 + 3 * k].x / 256.0, bx, 1e-3) << k;
    EXPECT_EQ(v[2 + 3 * k].colourIndex, middle[k]) << k;
    // p = (n.y, -n.x): the sides 4 pixels up and down.
    EXPECT_EQ(v[1 + 3 * k].y, 46 * 256) << k;
    EXPECT_EQ(v[3 + 3 * k].y, 54 * 256) << k;
    EXPECT_EQ(v[1 + 3 * k].colourIndex, 0) << k;
  }
  // t = 1.75: the head at (2 - t) x 7680 = 1920.
  ASSERT_TRUE(fx_->ArcVertices(arc, 26'880, v));
  EXPECT_EQ(v[2].colourIndex, 1920);
}

// a1 = a2 with r1 = r2 puts P2 on P1: the direction vanishes at s = 1, where the tip keeps the
// direction before it (here the first fallback) instead of a 0/0 normal.
TEST_F(WispMoving, AnArcWhoseDirectionVanishesStaysFinite) {
  ASSERT_NE(fx_, nullptr);
  fx_->Arcs().Clear();
  // One free node: exactly one arc from the scripted numbers.
  for (int i = 0; i < GradientSpriteEffect::kArcNodes - 1; ++i) {
    *fx_->Arcs().Take() = WispArc{{0, 0}, {10, 0}, {20, 5}, 0};
  }
  {
    // a1 = 0, r1 = 24 + 8, a2 = 0, r2 = 32 + 0.
    auto script = WispScript({0, 32767, 0, 0});
    fx_->AddArcs(300, 200, Now());
    EXPECT_EQ(script.Remaining(), 0u);
  }
  const WispArc& arc = fx_->Arcs().At(GradientSpriteEffect::kArcNodes - 1);
  EXPECT_EQ(arc.p1.x, 268.0f);
  EXPECT_EQ(arc.p1.y, 200.0f);
  EXPECT_EQ(arc.p2.x, arc.p1.x);
  EXPECT_EQ(arc.p2.y, arc.p1.y);
  TileVertex v[GradientSpriteEffect::kArcVertices];
  ASSERT_TRUE(fx_->ArcVertices(arc, 15'360, v));
  // B(1) = P2; the tip 4 pixels along the first fallback (1, 0).
  EXPECT_EQ(v[0].x, 272 * 256);
  EXPECT_EQ(v[0].y, 200 * 256);
  // Every vertex near the short arc, none thrown to a converted NaN.
  for (const TileVertex& vertex : v) {
    EXPECT_LT(std::abs(vertex.x / 256 - 284), 24) << vertex.x;
    EXPECT_LT(std::abs(vertex.y / 256 - 200), 8) << vertex.y;
  }
  // Drawn through a frame at that age without trouble.
  fx_->Arcs().Clear();
  Park();
  *fx_->Arcs().Take() = WispArc{arc.p0, arc.p1, arc.p2, Now() + 256 - 15'360};
  bench_.RunFrames(1);
  EXPECT_EQ(fx_->Arcs().LiveCount(), 1);
}

// Lights for the wisps inside (-72, 584) x (-48, 368) of the origin, through message 8's light
// map; a script's message 8 adds nothing.
TEST_F(WispMoving, LightsOnlyForWispsInTheWindow) {
  ASSERT_NE(fx_, nullptr);
  const std::int32_t ox = 16;
  const std::int32_t oy = 32;
  fx_->MutableWisp(0) = WispAtPixel(ox - 71, oy + 100);
  fx_->MutableWisp(1) = WispAtPixel(ox - 72, oy + 100);
  fx_->MutableWisp(2) = WispAtPixel(ox + 583, oy + 367);
  fx_->MutableWisp(3) = WispAtPixel(ox + 200, oy - 48);
  std::vector<std::vector<std::int32_t>> lights;
  fx_->ForEachLight(ox, oy, [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
    lights.push_back({x, y, s, r});
  });
  EXPECT_EQ(lights,
            (std::vector<std::vector<std::int32_t>>{{-71, 100, -128, 48}, {583, 367, -128, 48}}));
  SceneEffectParams darkness{};
  darkness.value[3] = 200;
  auto* lit = ArenaNew<LightMap>(darkness);
  auto* plain = ArenaNew<LightMap>(darkness);
  lit->Prepare();
  plain->Prepare();
  LightMapRequest request{lit, ox, oy};
  EffectPayload payload(request);
  EffectMessageData data{};
  data.payload = &payload;
  EXPECT_TRUE(fx_->Message(kLightMapMessage, data));
  for (const auto& l : lights) plain->AddLight(l[0], l[1], l[2], l[3]);
  EXPECT_EQ(
      std::vector<std::int32_t>(lit->Grid().Values(), lit->Grid().Values() + kLightPoints),
      std::vector<std::int32_t>(plain->Grid().Values(), plain->Grid().Values() + kLightPoints));
  EffectMessageData script{};
  script.word[0] = 7;
  EXPECT_TRUE(fx_->Message(kLightMapMessage, script));
}

}  // namespace
