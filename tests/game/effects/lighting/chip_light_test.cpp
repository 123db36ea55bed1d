// Scene effects 7 and 9: pulsing lights at the cells that show one chip, and the four presets
// of the map's light setting.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/lighting/chip_light_effect.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/lighting/map_light_preset_effect.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/support/effect_bench.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

// The defaulted comparison lets a test check a whole vector of lights at once, so a wrong count or
// a wrong order fails just as a wrong value does.
struct ChipLightCall {
  std::int32_t x, y, strength, radius;
  bool operator==(const ChipLightCall&) const = default;
};

SceneEffectParams ChipLightParams(std::int32_t bank, std::int32_t chip, std::int32_t strength,
                                  std::int32_t radius, std::int32_t pulse, std::int32_t period) {
  SceneEffectParams params{};
  params.value[0] = bank;
  params.value[1] = chip;
  params.value[2] = strength;
  params.value[3] = radius;
  params.value[4] = pulse;
  params.value[5] = period;
  // An effect that did read one of these words would get a huge number and give visibly different
  // results.
  for (int i = 6; i < 16; ++i) params.value[i] = 0x7FFFFFFF;  // not read
  return params;
}

// Gathers what ForEachLight reports into a list, in the order reported. Positions come out
// relative to the origin (ox, oy), and `now` is the clock that sets the strength.
std::vector<ChipLightCall> ChipLightsAt(const ChipLightEffect& fx, std::int32_t ox, std::int32_t oy,
                                        std::uint32_t now) {
  std::vector<ChipLightCall> calls;
  fx.ForEachLight(ox, oy, now, [&](std::int32_t x, std::int32_t y, std::int32_t s, std::int32_t r) {
    calls.push_back({x, y, s, r});
  });
  return calls;
}

// A sorted map whose scroll area is cells (1..9, 2..6) with the upper-bank chip 12 at (5, 3),
// (7, 3) and (2, 4), the lower-bank chip 12 at (3, 3), and chip 1024 + 12 outside the area.
class ChipLights : public ::testing::Test {
 protected:
  // The cells are cleared first so that no chip of the bench's own map can match. Bank 1 is stored
  // as 1024 added to the chip number. Of the two matching cells outside the area, (20, 3) is
  // beyond it in x and (5, 8) in y, so each bound is tested by itself.
  ChipLights() : bench_(EffectBenchOptions{}) {
    Map& map = bench_.map();
    for (MapCell& cell : map.cells) cell.lower = 0;
    map.minCellX = 1;
    map.maxCellX = 9;
    map.minCellY = 2;
    map.maxCellY = 6;
    map.Cell(5, 3).lower = 1024 + 12;
    map.Cell(7, 3).lower = 1024 + 12;
    map.Cell(2, 4).lower = 1024 + 12;
    map.Cell(3, 3).lower = 12;
    map.Cell(20, 3).lower = 1024 + 12;
    map.Cell(5, 8).lower = 1024 + 12;
  }

  // Adds the effect without starting it, so a test can look at its state before Start or change
  // the map's cells first. The tests check the pointer for null before they use it.
  ChipLightEffect* Add(const SceneEffectParams& params) {
    return static_cast<ChipLightEffect*>(bench_.AddEffect(7, params));
  }

  EffectBench bench_;
};

TEST_F(ChipLights, TheFactoryMakesThemAndNeighboursSeeEveryPass) {
  EXPECT_EQ(qrvtest::NeighbourPasses(bench_, 7, ChipLightParams(1, 12, 0, 32, 0, 4)),
            qrvtest::ExpectedNeighbourPasses());
}

TEST_F(ChipLights, StartFindsTheCellsOfTheChipInRowThenColumnOrder) {
  ChipLightEffect* upper = Add(ChipLightParams(1, 12, 0, 32, 0, 4));
  ChipLightEffect* lower = Add(ChipLightParams(0, 12, 0, 32, 0, 4));
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(upper->Chip(), 1024 + 12);
  EXPECT_FALSE(upper->Ready());
  bench_.StartEffects();
  ASSERT_TRUE(upper->Ready());
  ASSERT_EQ(upper->Count(), 3);
  // Each point is the middle of its cell: cell (5, 3) gives 5 x 16 + 8 = 88 and 3 x 16 + 8 = 56.
  // Cell (2, 4) comes last although its column is the smallest, because rows are searched first.
  const std::vector<std::pair<int, int>> want = {{88, 56}, {120, 56}, {40, 72}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(upper->Points()[i].x, want[i].first) << i;
    EXPECT_EQ(upper->Points()[i].y, want[i].second) << i;
  }
  ASSERT_EQ(lower->Count(), 1);
  EXPECT_EQ(lower->Points()[0].x, 56);
}

// tri = ((clock / 256) mod period) x pulse x 2 / period - pulse; strength = |tri| - p2.
TEST_F(ChipLights, TheStrengthIsASawMadePositivePlusTheBase) {
  // With base 10, pulse 40 and period 8, step 1 gives 1 x 80 / 8 - 40 = -30, so the strength is 30
  // - 10 = 20. Step 4 gives 0, so the strength falls to -10. The largest clock in the table has
  // its top bit set and reaches step 7 only if it is divided as an unsigned number.
  ChipLightEffect* fx = Add(ChipLightParams(1, 12, 10, 32, 40, 8));
  ChipLightEffect* thirds = Add(ChipLightParams(1, 12, 0, 32, 10, 3));
  ASSERT_NE(fx, nullptr);
  const struct {
    std::uint32_t clock;
    std::int32_t strength;
  } cases[] = {
      {0, 30},           {255, 30},       {256, 20},         {4 * 256, -10},
      {7 * 256 + 9, 20}, {12 * 256, -10}, {0xFFFFFF00u, 20},  // frame 2^24 - 1: step 7
  };
  for (const auto& c : cases) EXPECT_EQ(fx->Strength(c.clock), c.strength) << c.clock;
  // Step 1 of 3: 1 x 20 / 3 truncates to 6, so |6 - 10| = 4.
  EXPECT_EQ(thirds->Strength(256), 4);
  // Step 2 of 3: 2 x 20 / 3 truncates to 13, so |13 - 10| = 3. The two halves of the pulse are
  // therefore not mirror images when the period does not divide evenly.
  EXPECT_EQ(thirds->Strength(2 * 256), 3);
}

TEST_F(ChipLights, AStrengthAboveThePulseAlwaysBrightens) {
  ChipLightEffect* fx = Add(ChipLightParams(1, 12, 50, 32, 40, 8));
  ASSERT_NE(fx, nullptr);
  // |tri| is at most the pulse, 40, so the strength is at most 40 - 50 = -10; a negative strength
  // brightens. The loop covers four full periods of 8 steps, with four clocks inside each step.
  for (std::uint32_t clock = 0; clock < 32 * 256; clock += 64) {
    EXPECT_LT(fx->Strength(clock), 0) << clock;
  }
}

// A point is lit only strictly inside |x - 256| < 3r/2 + 256, |y - 160| < r + 160 of the
// origin; radius 32 gives x in (-48, 560) and y in (-32, 352). The point (88, 56) is moved
// over the bounds by the origin.
TEST_F(ChipLights, OnlyPointsStrictlyInsideTheReachAreLit) {
  // Only the chip at (5, 3) is left, so each case yields either one light or none. This must
  // happen before StartEffects, which collects the points.
  bench_.map().Cell(7, 3).lower = 0;
  bench_.map().Cell(2, 4).lower = 0;
  ChipLightEffect* fx = Add(ChipLightParams(1, 12, 0, 32, 0, 4));
  ASSERT_NE(fx, nullptr);
  bench_.StartEffects();
  ASSERT_EQ(fx->Count(), 1);
  const struct {
    std::int32_t x, y;  // the point relative to the origin
    bool lit;
  } cases[] = {
      {-48, 0, false}, {-47, 0, true}, {559, 0, true}, {560, 0, false},
      {0, -32, false}, {0, -31, true}, {0, 351, true}, {0, 352, false},
  };
  for (const auto& c : cases) {
    // Subtracting the wanted position from the point gives the origin that puts it there: for x =
    // -47 the origin is 88 + 47 = 135. Pulse and base are both 0, so the strength is 0, and a
    // light of strength 0 is still reported.
    const auto calls = ChipLightsAt(*fx, 88 - c.x, 56 - c.y, 0);
    if (c.lit) {
      EXPECT_EQ(calls, (std::vector<ChipLightCall>{{c.x, c.y, 0, 32}})) << c.x << "," << c.y;
    } else {
      EXPECT_TRUE(calls.empty()) << c.x << "," << c.y;
    }
  }
}

TEST_F(ChipLights, AMapWithoutTheChipCostsNothing) {
  ChipLightEffect* fx = Add(ChipLightParams(1, 99, 0, 32, 0, 4));
  ASSERT_NE(fx, nullptr);
  // Read after the effect is added, so the comparison covers only what Start takes from the bottom
  // of the arena. Finding no cell still leaves the effect ready, with a count of 0.
  void* const bottom = ArenaBottom();
  bench_.StartEffects();
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_TRUE(fx->Ready());
  EXPECT_EQ(fx->Count(), 0);
  EXPECT_TRUE(ChipLightsAt(*fx, 0, 0, 0).empty());
}

// Message 8 with the light map's request adds the lights at the game clock; the same id from a
// script, or before Start, adds nothing and passes on.
TEST_F(ChipLights, MessageEightAddsToTheRequestingLightMap) {
  // Two light maps are prepared alike: the effect adds to `lit` through the message, while
  // `expected` gets the same lights by direct calls. Equal grids then show that position, strength
  // and radius all arrived unchanged.
  ChipLightEffect* fx = Add(ChipLightParams(1, 12, 10, 32, 40, 8));
  ASSERT_NE(fx, nullptr);
  auto* lit = ArenaNew<LightMap>(SceneEffectParams{});
  auto* expected = ArenaNew<LightMap>(SceneEffectParams{});
  lit->Prepare();
  expected->Prepare();
  const auto values = [](const LightMap& map) {
    return std::vector<std::int32_t>(map.Grid().Values(), map.Grid().Values() + kLightPoints);
  };
  // The request carries the map to fill and the origin (16, 8), which is taken off each point:
  // (88, 56) lands at (72, 48).
  LightMapRequest request{lit, 16, 8};
  EffectPayload payload(request);
  EffectMessageData data{};
  data.payload = &payload;
  EXPECT_TRUE(fx->Message(kLightMapMessage, data));
  EXPECT_EQ(values(*lit), values(*expected));

  bench_.StartEffects();
  std::int32_t word0 = 0;
  // This message carries no light map request. It passes on with its first word, 41, unchanged.
  EXPECT_TRUE(bench_.SendMessage(8, 41, 0, 0, 0, &word0));
  EXPECT_EQ(word0, 41);
  // Clock 4 x 256 is step 4 of 8, where tri is 0 and only the base of 10 is taken off.
  bench_.SetClock(4 * 256, 0, 0);  // strength -10
  EXPECT_TRUE(fx->Message(kLightMapMessage, data));
  expected->AddLight(88 - 16, 56 - 8, -10, 32);
  expected->AddLight(120 - 16, 56 - 8, -10, 32);
  expected->AddLight(40 - 16, 72 - 8, -10, 32);
  EXPECT_EQ(values(*lit), values(*expected));
}

// A zero or negative period counts as one frame; extreme parameters neither crash nor
// overflow, here under a running light map for 120 frames.
TEST(ChipLightParameters, DivisorsAndExtremesAreSafe) {
  // In "extremes" tri is -6 + 2^31, and taking off INT_MIN gives 2^32 - 6, which is held at
  // INT_MAX instead of wrapping to -6. In "negatives" step 3 mod 2 = 1 makes tri exactly 0, which
  // leaves 0 - INT_MAX = INT_MIN + 1.
  const struct {
    const char* name;
    SceneEffectParams params;
    std::int32_t period;
    std::int32_t strength;  // at clock 3 x 256
  } cases[] = {
      {"zeros", SceneEffectParams{}, 1, 0},
      {"period 0", ChipLightParams(0, 0, 5, 32, 40, 0), 1, 35},
      {"period -7", ChipLightParams(0, 0, 5, 32, 40, -7), 1, 35},
      {"extremes", ChipLightParams(1, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX), INT_MAX,
       INT_MAX},
      {"negatives", ChipLightParams(-1, INT_MIN, INT_MAX, INT_MIN, INT_MAX, 2), 2, INT_MIN + 1},
  };
  for (const auto& c : cases) {
    EffectBenchOptions options;
    options.enable3D = false;
    EffectBench bench(options);
    // Cleared cells hold 0, so the cases with bank 0 and chip 0 match each cell of the scroll area
    // and run with many lights, not just with odd numbers.
    for (MapCell& cell : bench.map().cells) cell.lower = 0;
    bench.AddEffect(6, SceneEffectParams{{0, 0, 0, 128}});
    auto* fx = static_cast<ChipLightEffect*>(bench.AddEffect(7, c.params));
    ASSERT_NE(fx, nullptr) << c.name;
    bench.StartAndPrepare();
    EXPECT_EQ(fx->Period(), c.period) << c.name;
    EXPECT_EQ(fx->Strength(3 * 256), c.strength) << c.name;
    bench.RunFrames(120);
    EXPECT_TRUE(bench.SendMessage(8)) << c.name;
  }
}

// ---- Light presets ----

SceneEffectParams PresetParams() {
  SceneEffectParams params{};
  for (int i = 0; i < 4; ++i) {
    params.value[3 * i] = 10 + i;     // level
    params.value[3 * i + 1] = 2 + i;  // line: x 16
    params.value[3 * i + 2] = 5;      // + 5
  }
  return params;
}

// The map's light as both map classes keep it: (level, line).
std::pair<std::int32_t, std::int32_t> MapLight(EffectBench& bench) {
  // The bench gives a null sorted map when the scene is a layered one, which is what makes the
  // cast below valid.
  if (SortedTileMap* sorted = bench.sorted()) return {sorted->fogLevel, sorted->fogLine};
  auto& layered = static_cast<LayeredChipMap&>(bench.map());
  return {layered.lightLevels[0], layered.lightHeight};
}

TEST(LightPresets, StartAppliesTheFirstOnEitherMapClass) {
  for (const std::int32_t kind : {0, 1}) {
    EffectBenchOptions options;
    options.sceneKind = kind;
    EffectBench bench(options);
    auto* fx = static_cast<MapLightPresetEffect*>(bench.AddEffect(9, PresetParams()));
    ASSERT_NE(fx, nullptr);
    // The presets can be read before Start; Start only applies the first of them to the map.
    EXPECT_EQ(fx->PresetAt(3).line, 5 * 16 + 5);
    bench.StartEffects();
    EXPECT_EQ(MapLight(bench), std::make_pair(10, 2 * 16 + 5)) << kind;
  }
}

TEST(LightPresets, MessageAppliesAPresetAndStopsTheBroadcast) {
  for (const std::int32_t kind : {0, 1}) {
    EffectBenchOptions options;
    options.sceneKind = kind;
    EffectBench bench(options);
    bench.AddEffect(9, PresetParams());
    // The spy is added after the effect, so its log holds only the messages that the effect lets
    // through.
    qrvtest::MessageSpy& spy = bench.AddMessageSpy();
    bench.StartEffects();
    // The order begins with a preset other than the one Start applied, so each message has to
    // change the light, including the last one, back to preset 0.
    for (const std::int32_t i : {2, 3, 1, 0}) {
      std::int32_t word0 = 0;
      EXPECT_FALSE(bench.SendMessage(266, i, 0, 0, 0, &word0)) << i;
      EXPECT_EQ(word0, i);
      EXPECT_EQ(MapLight(bench), std::make_pair(10 + i, (2 + i) * 16 + 5)) << kind << " " << i;
    }
    EXPECT_TRUE(spy.log.empty());
    // Other ids pass on.
    EXPECT_TRUE(bench.SendMessage(267, 1));
    EXPECT_EQ(spy.log.size(), 1u);
  }
}

// A preset outside the four changes nothing and still stops the broadcast.
TEST(LightPresets, AnIndexOutsideTheFourChangesNothing) {
  EffectBench bench(EffectBenchOptions{});
  bench.AddEffect(9, PresetParams());
  bench.StartEffects();
  // Preset 2 is set first because it lies at neither end: an index pulled into range would give
  // preset 0 or 3 and show up as a changed light.
  ASSERT_TRUE(bench.SendMessage(266, 2) == false);
  for (const std::int32_t i : {-1, 4, 1000, INT_MIN}) {
    EXPECT_FALSE(bench.SendMessage(266, i)) << i;
    EXPECT_EQ(MapLight(bench), std::make_pair(12, 4 * 16 + 5)) << i;
  }
}

// Extreme parameters wrap like the words they stand for.
TEST(LightPresets, ExtremeParametersAreSafe) {
  SceneEffectParams params{};
  params.value[1] = INT_MAX;
  params.value[2] = INT_MAX;
  EffectBench bench(EffectBenchOptions{});
  auto* fx = static_cast<MapLightPresetEffect*>(bench.AddEffect(9, params));
  ASSERT_NE(fx, nullptr);
  // The expected value is worked out in unsigned words, where overflow is defined: 17 x 0x7FFFFFFF
  // wraps to 0x7FFFFFEF. The frames run afterwards put that line through the map's own drawing.
  EXPECT_EQ(fx->PresetAt(0).line, static_cast<std::int32_t>(0x7FFFFFFFu * 16u + 0x7FFFFFFFu));
  bench.StartEffects();
  bench.RunFrames(2);
}

}  // namespace
