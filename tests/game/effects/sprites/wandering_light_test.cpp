// Scene effect 21: six glow sprites drifting on quadratic curves over a sorted tile map, coming
// back in from an edge when they leave the view, and lights of the light map.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/sprites/wandering_light_effect.h"
#include "game/field/maps/map.h"
#include "host/random.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/chip_writer.h"

namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;
using Wanderer = WanderingLightEffect::Wanderer;

constexpr std::uint16_t kGlowChip = 2;

// Three chips; pattern 0 shows chip 2 in its bottom-left cell (the entry the sprite draws).
EffectBenchOptions WanderOptions(std::int32_t sceneKind = 1) {
  // The program builds the table at start; the curves turn by it.
  BuildSineTable();
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.scrollX = 64;
  options.scrollY = 32;
  std::vector<qrvtools::ChipFields> chips(3);
  for (auto& chip : chips) {
    for (auto& row : chip.pixels) row.fill(0x7FFF);
    for (auto& row : chip.alphas) row.fill(255);
  }
  qrvtools::PatternCells pattern;
  pattern.fill(qrvtools::kNoChip);
  pattern[12] = kGlowChip;
  const std::vector<qrvtools::PatternCells> patterns = {pattern};
  options.effectEntries = {{0x36, qrvtools::BuildChips(chips)},
                           {0x37, qrvtools::BuildPatterns(patterns)}};
  return options;
}

WanderingLightEffect* AddWanderers(EffectBench& bench) {
  return static_cast<WanderingLightEffect*>(bench.AddEffect(21));
}

// A random number whose EffectRandom(n) is exactly `value`.
int RandFor(std::int32_t value, std::int32_t n) {
  for (int r = static_cast<int>(std::int64_t{value} * 32767 / n); r <= 32767; ++r) {
    if (std::int64_t{r} * n / 32767 == value) return r;
  }
  ADD_FAILURE() << value << " of " << n << " has no random number";
  return 0;
}

host::ScopedRandomScript WanderScript(std::vector<int> values) {
  return host::ScopedRandomScript(std::move(values),
                                  [] { ADD_FAILURE() << "more random numbers were drawn"; });
}

std::uint32_t Now(EffectBench& bench) { return bench.game().state->Time; }

bool InKeepRange(const Wanderer& w, std::int32_t sx, std::int32_t sy) {
  return w.x - sx >= -71 && w.x - sx <= 583 && w.y - sy >= -47 && w.y - sy <= 367;
}

TEST(WanderingLights, TheFactoryMakesThemAndNeighboursSeeEveryPass) {
  EffectBench bench(WanderOptions());
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 21), qrvtest::ExpectedNeighbourPasses());
}

// Each placement inside draws r(512), r(320), r(256), the length r(48), then the new curve's
// turn r(65) and length r(48). Heading 0 with no turn makes both steps go straight back in x.
TEST(WanderingLights, PrepareSetsSixInsideTheViewOnStraightCurves) {
  EffectBench bench(WanderOptions());
  WanderingLightEffect* fx = AddWanderers(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartEffects();
  std::vector<int> numbers;
  const int low[2] = {0, 32767};
  for (int i = 0; i < 6; ++i) {
    const int r = low[i % 2];
    numbers.insert(numbers.end(), {r, r, 0, 0, RandFor(32, 65), 32767});
  }
  {
    auto script = WanderScript(numbers);
    bench.PrepareEffects();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_TRUE(fx->Ready());
  const std::int32_t sx = bench.map().scrollX;
  const std::int32_t sy = bench.map().scrollY;
  for (int i = 0; i < 6; ++i) {
    const Wanderer& w = fx->WandererAt(i);
    const std::int32_t dx = i % 2 == 0 ? 0 : 512;
    const std::int32_t dy = i % 2 == 0 ? 0 : 320;
    EXPECT_EQ(w.x - sx, dx) << i;
    EXPECT_EQ(w.y - sy, dy) << i;
    EXPECT_EQ(w.heading, 0) << i;
    EXPECT_FALSE(w.entering) << i;
    EXPECT_EQ(w.p0.x, static_cast<float>(w.x)) << i;
    EXPECT_EQ(w.p1.x, static_cast<float>(w.x - 48)) << i;
    EXPECT_EQ(w.p2.x, static_cast<float>(w.x - 48 - 96)) << i;
    EXPECT_EQ(w.p2.y, static_cast<float>(w.y)) << i;
    EXPECT_EQ(w.segmentStart, Now(bench)) << i;
  }
}

TEST(WanderingLights, TheCurveIsTheQuadraticBezierRounded) {
  Wanderer w{};
  w.p0 = {0.0f, 0.0f};
  w.p1 = {0.0f, 30720.0f};
  w.p2 = {30720.0f, 0.0f};
  const struct {
    std::uint32_t t;
    std::int32_t x, y;
  } cases[] = {
      {0, 0, 0},
      // u = 1/2: x = p2 / 4, y = p1 / 2.
      {15'360, 7'680, 15'360},
      // u = 30,719 / 30,720: x = 30,718.00003, y = 1.99993.
      {30'719, 30'718, 2},
  };
  for (const auto& c : cases) {
    std::int32_t x = -1;
    std::int32_t y = -1;
    WanderingLightEffect::Position(w, c.t, x, y);
    EXPECT_EQ(x, c.x) << c.t;
    EXPECT_EQ(y, c.y) << c.t;
  }
}

class WanderingLightsMoving : public ::testing::Test {
 protected:
  WanderingLightsMoving() : bench_(WanderOptions()) {
    fx_ = AddWanderers(bench_);
    bench_.StartAndPrepare();
    sx_ = bench_.map().scrollX;
    sy_ = bench_.map().scrollY;
  }
  // Every wanderer resting in the middle of the view for a whole curve from `start`.
  void Park(std::uint32_t start) {
    for (int i = 0; i < 6; ++i) {
      Wanderer& w = fx_->MutableWanderer(i);
      const float x = static_cast<float>(sx_ + 256);
      const float y = static_cast<float>(sy_ + 160);
      w.p0 = w.p1 = w.p2 = {x, y};
      w.x = sx_ + 256;
      w.y = sy_ + 160;
      w.segmentStart = start;
      w.entering = false;
    }
  }

  EffectBench bench_;
  WanderingLightEffect* fx_ = nullptr;
  std::int32_t sx_ = 0;
  std::int32_t sy_ = 0;
};

// At 30,720 units a new curve starts from where the wanderer was drawn last, at t = 0.
TEST_F(WanderingLightsMoving, ANewCurveStartsFromThePointReached) {
  ASSERT_NE(fx_, nullptr);
  const std::uint32_t start = 1'000'000;
  Park(start);
  Wanderer& w = fx_->MutableWanderer(0);
  w.p0 = {static_cast<float>(sx_ + 300), static_cast<float>(sy_ + 200)};
  w.p1 = w.p0;
  w.p2 = {static_cast<float>(sx_ + 340), static_cast<float>(sy_ + 200)};
  w.heading = 0;
  w.length = 50;
  fx_->Move(sx_, sy_, start + 30'464);
  // 300 + 40 x (30,464 / 30,720)^2 = 339.34.
  EXPECT_EQ(w.x - sx_, 339);
  // Five new curves for the parked ones and one for this: turn r(65) - 32 and length r(48) each.
  std::vector<int> numbers;
  for (int i = 0; i < 6; ++i) numbers.insert(numbers.end(), {RandFor(32, 65), 0});
  {
    auto script = WanderScript(numbers);
    fx_->Move(sx_, sy_, start + 30'720);
  }
  EXPECT_EQ(w.segmentStart, start + 30'720);
  EXPECT_EQ(w.p0.x, static_cast<float>(sx_ + 339));
  EXPECT_EQ(w.p0.y, static_cast<float>(sy_ + 200));
  EXPECT_EQ(w.p1.x, static_cast<float>(sx_ + 339 - 50));
  EXPECT_EQ(w.p2.x, static_cast<float>(sx_ + 339 - 50 - 48));
  EXPECT_EQ(w.x - sx_, 339);
  EXPECT_EQ(w.y - sy_, 200);
}

// A wanderer pushed out of the keep range comes back on one of the four lines just outside the
// view, heading inward: e = r(1664) picks the line and the place on it.
TEST_F(WanderingLightsMoving, OneThatLeavesReentersOnAnEdgeLine) {
  ASSERT_NE(fx_, nullptr);
  const struct {
    std::int32_t e;
    std::int32_t x, y;        // relative to the scroll
    std::int32_t headingLow;  // heading with r(64) = 0
  } cases[] = {
      {0, 72, -48, 160},         {511, 583, -48, 160},       {512, -72, 48, 96},
      {831, -72, 367, 96},       {832, 72, 368, 32},         {1343, 583, 368, 32},
      {1344, 584, 48, 256 - 32}, {1664, 584, 368, 256 - 32},
  };
  std::uint32_t now = 5'000'000;
  for (const auto& c : cases) {
    Park(now);
    Wanderer& w = fx_->MutableWanderer(3);
    w.p0 = w.p1 = w.p2 = {static_cast<float>(sx_ + 900), static_cast<float>(sy_ + 160)};
    const std::int32_t before = fx_->EdgePlacements();
    {
      auto script = WanderScript({RandFor(c.e, 1664), 0, 0, RandFor(32, 65), 0});
      fx_->Move(sx_, sy_, now + 256);
    }
    EXPECT_EQ(fx_->EdgePlacements(), before + 1) << c.e;
    EXPECT_EQ(w.x - sx_, c.x) << c.e;
    EXPECT_EQ(w.y - sy_, c.y) << c.e;
    EXPECT_EQ(w.heading, c.headingLow & 255) << c.e;
    EXPECT_TRUE(w.entering) << c.e;
    EXPECT_EQ(w.segmentStart, now + 256) << c.e;
    now += 1'000'000;
  }
}

// With a quarter-speed clock the first frames after an edge placement move the wanderer less
// than half a pixel; it is still let in rather than placed again every frame.
TEST_F(WanderingLightsMoving, SlowClockWanderersFromTheEdgesDriftIn) {
  ASSERT_NE(fx_, nullptr);
  const std::int32_t edges[6] = {256, 672, 1088, 1504, 100, 1200};
  std::vector<int> numbers;
  for (const std::int32_t e : edges) {
    numbers.insert(numbers.end(),
                   {RandFor(e, 1664), RandFor(32, 64), 16384, RandFor(32, 65), 16384});
  }
  {
    auto script = WanderScript(numbers);
    for (int i = 0; i < 6; ++i) {
      fx_->PlaceFromEdge(fx_->MutableWanderer(i), sx_, sy_, Now(bench_));
    }
  }
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(InKeepRange(fx_->WandererAt(i), sx_, sy_)) << i;
  const std::int32_t placed = fx_->EdgePlacements();
  bool wasInside[6] = {};
  for (int frame = 0; frame < 120; ++frame) {
    bench_.RunFrames(1, 64);
    for (int i = 0; i < 6; ++i) {
      if (InKeepRange(fx_->WandererAt(i), sx_, sy_)) wasInside[i] = true;
    }
  }
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(wasInside[i]) << i;
  // Heading straight in for a quarter of a curve, none leaves again.
  EXPECT_EQ(fx_->EdgePlacements(), placed);
}

// Drawn as a sprite of pattern 0's first chip at its point with depth key 4289; nothing at all
// on a map without tile lists, and nothing before Prepare.
TEST_F(WanderingLightsMoving, EachIsASpriteAtItsPoint) {
  ASSERT_NE(fx_, nullptr);
  EXPECT_EQ(fx_->SpriteChip(), kGlowChip);
  Park(Now(bench_));
  Wanderer& w = fx_->MutableWanderer(0);
  w.p0 = w.p1 = w.p2 = {static_cast<float>(sx_ + 100 + 5), static_cast<float>(sy_ + 48)};
  bench_.RunFrames(1);
  ASSERT_EQ(w.x - sx_, 105);
  // Map x = 64 + 105 = 169: tile column 10 - 4 = 6 at offset 9, and its right neighbour.
  const std::int32_t column = (w.x >> 4) - (sx_ >> 4);
  const std::int32_t row = (w.y >> 4) - (sy_ >> 4);
  int found = 0;
  for (const BenchNode& node : bench_.NodesAt(row, column)) {
    if (node.op != 5 || node.depth != WanderingLightEffect::kDepth) continue;
    EXPECT_EQ(node.operand[0] | node.operand[1] << 8, kGlowChip);
    EXPECT_EQ(static_cast<std::int8_t>(node.operand[2]), (w.x & 15));
    EXPECT_EQ(static_cast<std::int8_t>(node.operand[3]), 0);
    ++found;
  }
  EXPECT_EQ(found, 1);
}

// The glow goes only into the tile lists, which compose the file's RGB555 with 8-bit alpha on
// every sorted kind; on kind 2 the game's own sprites are prepared for the screen, the glow not.
TEST(WanderingLights, TheGlowChipsStayAsTheFileHasThemOnEverySortedKind) {
  for (const std::int32_t kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    EffectBench bench(WanderOptions(kind));
    WanderingLightEffect* fx = AddWanderers(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    ASSERT_TRUE(fx->Ready());
    const SpriteChip& chip = fx->Chips().chips[kGlowChip];
    EXPECT_EQ(chip.rows[7].pixels[7], 0x7FFF);
    EXPECT_EQ(chip.alpha[7][7], 255);
  }
}

TEST(WanderingLights, NothingOnALayeredMapOrBeforePrepare) {
  EffectBench layered(WanderOptions(0));
  WanderingLightEffect* fx = AddWanderers(layered);
  ASSERT_NE(fx, nullptr);
  layered.StartAndPrepare();
  EXPECT_FALSE(fx->Ready());
  layered.RunFrames(3);
  EXPECT_EQ(fx->WandererAt(0).x, 0);
  EXPECT_EQ(fx->EdgePlacements(), 0);
}

TEST(WanderingLights, AScriptAddedEffectStaysInert) {
  EffectBench bench(WanderOptions());
  bench.StartAndPrepare();
  WanderingLightEffect* fx = AddWanderers(bench);
  ASSERT_NE(fx, nullptr);
  bench.RunFrames(4);
  EXPECT_FALSE(fx->Ready());
  std::int32_t word0 = -1;
  EXPECT_TRUE(bench.SendMessage(8, 5, 6, 7, 8, &word0));
  EXPECT_EQ(word0, 5);
}

// Lights only for wanderers strictly inside (-72, 584) x (-48, 368) of the origin, each
// (-128, 48).
TEST_F(WanderingLightsMoving, LightsOnlyNearTheView) {
  ASSERT_NE(fx_, nullptr);
  const std::int32_t ox = 1000;
  const std::int32_t oy = 2000;
  const std::int32_t at[6][2] = {{-72, 0}, {-71, -47}, {583, 367}, {584, 10}, {10, -48}, {10, 368}};
  for (int i = 0; i < 6; ++i) {
    fx_->MutableWanderer(i).x = ox + at[i][0];
    fx_->MutableWanderer(i).y = oy + at[i][1];
  }
  struct Light {
    std::int32_t x, y, strength, radius;
    bool operator==(const Light&) const = default;
  };
  std::vector<Light> lights;
  fx_->ForEachLight(ox, oy, [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
    lights.push_back({x, y, s, r});
  });
  EXPECT_EQ(lights, (std::vector<Light>{{-71, -47, -128, 48}, {583, 367, -128, 48}}));
}

// Message 8 with the light map's request adds those lights to its grid; the same message from
// a script carries no light map and changes nothing.
TEST_F(WanderingLightsMoving, MessageEightAddsToTheRequestingLightMap) {
  ASSERT_NE(fx_, nullptr);
  for (int i = 0; i < 6; ++i) {
    fx_->MutableWanderer(i).x = 100 + 40 * i;
    fx_->MutableWanderer(i).y = 100 + 30 * i;
  }
  auto* lit = ArenaNew<LightMap>(SceneEffectParams{});
  auto* expected = ArenaNew<LightMap>(SceneEffectParams{});
  lit->Prepare();
  expected->Prepare();
  for (int i = 0; i < 6; ++i) expected->AddLight(90 + 40 * i, 80 + 30 * i, -128, 48);

  // A script's message 8: no light map to add to, the words and the wanderers as they were.
  const Wanderer first = fx_->WandererAt(0);
  std::int32_t word0 = 0;
  EXPECT_TRUE(bench_.SendMessage(8, 77, 0, 0, 0, &word0));
  EXPECT_EQ(word0, 77);
  EXPECT_EQ(fx_->WandererAt(0).x, first.x);
  const std::vector<std::int32_t> before(lit->Grid().Values(), lit->Grid().Values() + kLightPoints);

  LightMapRequest request{lit, 10, 20};
  EffectPayload payload(request);
  EffectMessageData data{};
  data.payload = &payload;
  EXPECT_TRUE(fx_->Message(kLightMapMessage, data));
  const std::vector<std::int32_t> got(lit->Grid().Values(), lit->Grid().Values() + kLightPoints);
  const std::vector<std::int32_t> want(expected->Grid().Values(),
                                       expected->Grid().Values() + kLightPoints);
  EXPECT_EQ(got, want);
  EXPECT_NE(got, before);
}

}  // namespace
