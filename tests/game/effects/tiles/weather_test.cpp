/*
 * Checks the weather effect from its random streaks to the nodes in the tile lists. Four random
 * numbers place each drop; every frame its head moves with the game time and the scroll, the trail
 * behind it shifts, and the lines are added into a 64 x 64 texture through a colour table. That
 * texture is cut into sixteen chips which the sorted tile map uses as its water base, while a mask
 * image and a palette swept over time go into one node per view tile. Most tests script the random
 * numbers or set the clock by hand, in units of 256 per frame, so that positions can be computed
 * exactly. The effect has to be added before Prepare, which seeds the drops and connects the
 * chips.
 */
#include "game/effects/tiles/weather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/core/graphics/saturating_add.h"
#include "game/core/world/game.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/tile_list.h"
#include "host/random.h"
#include "tests/game/effects/tiles/weather_fixture.h"
#include "tests/support/effect_bench.h"

namespace weathertest {
namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using Drop = WeatherEffect::Drop;

// Copies the drops, so a test can hold the state from before a frame against the one after it.
std::vector<Drop> Drops(const WeatherEffect& effect) {
  std::vector<Drop> drops;
  for (int i = 0; i < WeatherEffect::kDrops; ++i) drops.push_back(effect.DropAt(i));
  return drops;
}

// A script of random numbers that fails the test when it runs dry.
host::ScopedRandomScript Script(std::vector<int> values) {
  // While the returned object lives, the effect draws its random numbers from the list. An empty
  // list therefore asserts that nothing is drawn, and Remaining() == 0 that the whole list was
  // used.
  return host::ScopedRandomScript(std::move(values),
                                  [] { ADD_FAILURE() << "the weather drew a random number"; });
}

std::vector<BenchNode> WeatherNodes(EffectBench& bench, int row, int column) {
  std::vector<BenchNode> nodes;
  for (const BenchNode& node : bench.NodesAt(row, column)) {
    // Other drawers may have nodes in the same tile list; op 11 picks out the weather's.
    if (node.op == 11) nodes.push_back(node);
  }
  return nodes;
}

int CountWeatherNodes(EffectBench& bench) {
  int count = 0;
  for (int row = 0; row < kTileRows; ++row) {
    for (int column = 0; column < kTileColumns; ++column) {
      count += static_cast<int>(WeatherNodes(bench, row, column).size());
    }
  }
  return count;
}

// A modulo that stays in 0 to 63 for negative values, where % alone keeps the sign: -25 gives 39.
// Trail points may lie a whole turn outside the texture, so positions are compared through this.
int Wrap(std::int64_t v) { return static_cast<int>(((v % 64) + 64) % 64); }

// Recorders on both sides of the effect log each pass they see. The second one receives a pass
// after the weather has handled it, so a pass that the weather failed to hand on would be missing
// from the log. Message 999 is one this test expects to go through untouched.
TEST(WeatherEffect, TheFactoryMakesItAndItsNeighboursSeeEveryPassInOrder) {
  auto bench = MakeBench();
  bench->AddPassRecorder("before");
  auto* effect = static_cast<WeatherEffect*>(bench->AddEffect(23));
  ASSERT_NE(effect, nullptr);
  bench->AddPassRecorder("after");
  bench->StartEffects();
  EXPECT_FALSE(effect->Ready());
  bench->PrepareEffects();
  EXPECT_TRUE(effect->Ready());
  bench->RunFrames(1);
  EXPECT_TRUE(bench->SendMessage(999));
  const std::vector<std::string> expected = {
      "before Start",           "after Start",
      "before Prepare",         "after Prepare",
      "before DrawBeforeMap",   "after DrawBeforeMap",
      "before DrawAfterMap",    "after DrawAfterMap",
      "before DrawActors",      "after DrawActors",
      "before DrawAfterActors", "after DrawAfterActors",
      "before DrawLast",        "after DrawLast",
      "before Message 999",     "after Message 999",
  };
  // The slot names only: DrawActors logs its arguments after its name.
  std::vector<std::string> log = bench->passLog();
  for (std::string& line : log) {
    // "DrawAfterActors" does not contain the searched text, so those lines stay whole.
    if (line.find("DrawActors") != std::string::npos) line = line.substr(0, line.rfind(' '));
  }
  EXPECT_EQ(log, expected);
}

TEST(WeatherEffect, PrepareHandsTheChipsToTheMapAndFillsTheGreys) {
  auto bench = MakeBench();
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(bench->sorted()->waterBase, effect->Chips());
  for (int i = 0; i < WeatherEffect::kColours; ++i) {
    // 0x0421 has the lowest bit of each 5-bit channel set, so i * 0x0421 is a grey with i in all
    // three: entry 16 is 0x4210. Colours sit in the even words, and the odd words are spare.
    EXPECT_EQ(effect->ColourTable()[2 * i], i * 0x0421) << i;
    EXPECT_EQ(effect->ColourTable()[2 * i + 1], 0) << i;
  }
  const IndexedImage& mask = effect->MaskTable();
  EXPECT_EQ(mask.width, 64);
  EXPECT_EQ(mask.height, 64);
  // Index 65 is x = 1, y = 1, where the fixture's mask holds x + 2 y = 3.
  EXPECT_EQ(mask.pixels[65], (1 + 2) % 127);
  // The mask image points at the effect's own palette, so a palette rewritten in place reaches the
  // nodes without a new image.
  EXPECT_EQ(mask.table, effect->Palette());
}

TEST(WeatherEffect, SeededStreaksStartInTheirRanges) {
  for (const std::uint32_t seed : {1u, 7u, 12'345u}) {
    auto bench = MakeBench(1, true, seed);
    WeatherEffect* effect = AddWeather(*bench);
    ASSERT_NE(effect, nullptr);
    for (const Drop& drop : Drops(*effect)) {
      // The start position may be 64 itself, one past the texture; the trail points below are
      // already wrapped into 0 to 63.
      EXPECT_GE(drop.x0, 0);
      EXPECT_LE(drop.x0, 64);
      EXPECT_GE(drop.y0, 0);
      EXPECT_LE(drop.y0, 64);
      EXPECT_GE(drop.depth, 64);
      EXPECT_LE(drop.depth, 200);
      EXPECT_GE(drop.intensityLow, 0);
      EXPECT_LE(drop.intensityLow, 16);
      EXPECT_EQ(drop.intensityHigh, drop.intensityLow + 8);
      EXPECT_EQ(drop.period % 256, 0);
      EXPECT_GE(drop.period, 40 * 256);
      EXPECT_LE(drop.period, 80 * 256);
      // A fresh drop has its whole trail on the head's position at intensity 0, so it starts
      // without a line behind it.
      for (const WeatherEffect::TrailPoint& point : drop.trail) {
        EXPECT_EQ(point.x, drop.trail[0].x);
        EXPECT_EQ(point.y, drop.trail[0].y);
        EXPECT_EQ(point.intensity, 0);
        EXPECT_GE(point.x, 0);
        EXPECT_LT(point.x, 64);
        EXPECT_GE(point.y, 0);
        EXPECT_LT(point.y, 64);
      }
    }
  }
}

// Fixes the four random numbers of the first three drops to reach the ends and the middle of each
// range. Scroll (100, 40) and frame 10 are set before Prepare, since the first position depends on
// both.
TEST(WeatherEffect, ScriptedRandomNumbersGiveTheBoundaryStreaks) {
  qrvtest::EffectBenchOptions options = weathertest::Options();
  options.scrollX = 100;
  options.scrollY = 40;
  EffectBench bench(options);
  bench.SetClock(2'560, 2'560, 2'560);  // frame 10
  auto* effect = static_cast<WeatherEffect*>(bench.AddEffect(23));
  ASSERT_NE(effect, nullptr);
  // Per drop in this order: k, x0, y0, period.
  std::vector<int> values = {0,      0,      0,      0,     32'767, 32'767,
                             32'767, 32'767, 16'384, 1'000, 20'000, 100};
  // The other drops still draw their four numbers each, here all 0, and an exact count keeps the
  // script from running dry.
  values.resize(4 * WeatherEffect::kDrops, 0);
  {
    auto script = Script(values);
    bench.StartAndPrepare();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // Drop 2 in numbers: k = 16384 is halfway, giving depth 132 and low intensity 8. Then 132 * 100
  // / 256 rounds up to 52, and 1 - 52 = -51 wraps to x = 13; 132 * -30 / 256 rounds down to -16,
  // and 39 - 16 gives y = 23.
  const struct {
    int drop;
    std::int32_t x0, y0, depth, low, high, period, x, y;
  } cases[] = {
      // x = (x0 - ceil (depth x 100 / 256)) mod 64, y = (y0 + floor (depth x (10 - 40) / 256)) mod
      // 64
      {0, 0, 0, 64, 0, 8, 10'240, 39, 56},
      {1, 64, 64, 200, 16, 24, 20'480, 49, 40},
      {2, 1, 39, 132, 8, 16, 10'240, 13, 23},
  };
  for (const auto& c : cases) {
    const Drop& drop = effect->DropAt(c.drop);
    EXPECT_EQ(drop.x0, c.x0) << c.drop;
    EXPECT_EQ(drop.y0, c.y0) << c.drop;
    EXPECT_EQ(drop.depth, c.depth) << c.drop;
    EXPECT_EQ(drop.intensityLow, c.low) << c.drop;
    EXPECT_EQ(drop.intensityHigh, c.high) << c.drop;
    EXPECT_EQ(drop.period, c.period) << c.drop;
    EXPECT_EQ(drop.trail[8].x, c.x) << c.drop;
    EXPECT_EQ(drop.trail[8].y, c.y) << c.drop;
  }

  // The brightness follows a triangle over each drop's period: the top at half the period,
  // half way at a quarter.
  bench.SetClock(5'120, 5'120, 5'120);
  {
    auto script = Script({});
    // A clock step of 0 keeps the time at frame 20, as set above. Drop 0 with its period of 40
    // frames is at the top, 8; drop 1 with 80 frames is at a quarter, halfway from 16 to 24, which
    // is 20.
    bench.RunFrames(1, 0);
  }
  EXPECT_EQ(effect->DropAt(0).trail[0].intensity, 8);
  EXPECT_EQ(effect->DropAt(1).trail[0].intensity, 20);
}

// Each trail point equals `from`'s point `k - by`, up to a whole turn of the texture that is
// the same for every point of the drop.
void ExpectShifted(const Drop& now, const Drop& from, int by, int drop) {
  // The head is wrapped into the texture and takes the older points along by 64 when it crosses an
  // edge. The offset is measured at the first comparable point, must be a multiple of 64 and must
  // then hold for the rest. Points before `by` are new in `now` and are not compared.
  const int turnX = now.trail[by].x - from.trail[0].x;
  const int turnY = now.trail[by].y - from.trail[0].y;
  EXPECT_EQ(turnX % 64, 0) << drop;
  EXPECT_EQ(turnY % 64, 0) << drop;
  for (int k = by; k < WeatherEffect::kTrailPoints; ++k) {
    EXPECT_EQ(now.trail[k].x, from.trail[k - by].x + turnX) << drop << " point " << k;
    EXPECT_EQ(now.trail[k].y, from.trail[k - by].y + turnY) << drop << " point " << k;
    EXPECT_EQ(now.trail[k].intensity, from.trail[k - by].intensity) << drop << " point " << k;
  }
}

TEST(WeatherEffect, TheTrailShiftsOncePerFrameAndAFrameWithTheSameCounterMovesOnlyTheHead) {
  auto bench = MakeBench(1, true, 3);
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  // Twelve frames replace the equal points of a fresh drop, so that a wrong shift can be told from
  // a right one.
  bench->RunFrames(12);
  const std::vector<Drop> settled = Drops(*effect);

  // Drawing again at the same time must not push another point into the trail, or the streaks
  // would shorten whenever a frame is repeated.
  bench->RunFrames(1, 0);
  for (int d = 0; d < WeatherEffect::kDrops; ++d)
    ExpectShifted(effect->DropAt(d), settled[d], 0, d);

  // Eight pixels of scroll move the heads against it by the parallax depth; the older points
  // stay where they were.
  bench->map().SetScroll(bench->map().scrollX + 8, bench->map().scrollY);
  // The scroll moved by 8, which stays below the distance that reseeds the drops, so the same
  // streaks can be followed.
  bench->RunFrames(1, 0);
  const std::vector<Drop> scrolled = Drops(*effect);
  for (int d = 0; d < WeatherEffect::kDrops; ++d) {
    const Drop& drop = scrolled[d];
    // Adding 255 before the division by 256 rounds up: depth 64 at scroll 100 gives 6655 / 256 =
    // 25, where 6400 / 256 is exactly 25, and depth 132 gives 13455 / 256 = 52.
    EXPECT_EQ(Wrap(drop.trail[0].x),
              Wrap(drop.x0 - (drop.depth * (bench->map().scrollX) + 255) / 256))
        << d;
    EXPECT_EQ(drop.trail[0].y, settled[d].trail[0].y) << d;
    for (int k = 1; k < WeatherEffect::kTrailPoints; ++k) {
      // Compared modulo 64 because an x that crossed the edge moves the whole trail by a turn. The
      // y values are compared directly, since this scroll is horizontal.
      EXPECT_EQ(Wrap(drop.trail[k].x), Wrap(settled[d].trail[k].x)) << d;
      EXPECT_EQ(drop.trail[k].y, settled[d].trail[k].y) << d;
    }
  }

  bench->RunFrames(1);
  for (int d = 0; d < WeatherEffect::kDrops; ++d)
    ExpectShifted(effect->DropAt(d), scrolled[d], 1, d);
  // Five frames at once shift five points; the oldest points come from the trail before.
  const std::vector<Drop> before = Drops(*effect);
  // One drawn frame that stands for five game frames: the points 5 and up are the former points 0
  // and up, so trail length depends on game time and not on how often a frame is drawn.
  bench->RunFrames(1, 5 * 256);
  for (int d = 0; d < WeatherEffect::kDrops; ++d) ExpectShifted(effect->DropAt(d), before[d], 5, d);
}

TEST(WeatherEffect, AHeadThatWrapsTakesItsTrailAcrossTheEdge) {
  auto bench = MakeBench();
  auto* effect = static_cast<WeatherEffect*>(bench->AddEffect(23));
  ASSERT_NE(effect, nullptr);
  {
    // Every drop: depth 64, x0 = 0, y0 = 0.
    auto script = Script(std::vector<int>(4 * WeatherEffect::kDrops, 0));
    bench->StartAndPrepare();
  }
  ASSERT_EQ(effect->DropAt(0).trail[3].x, 0);
  // Eight pixels right move a depth-64 head two pixels left: from 0 to 62, so the old points
  // follow to 64.
  bench->map().SetScroll(bench->map().scrollX + 8, bench->map().scrollY);
  // The head's step is 64 * 8 / 256 = 2, from 0 to -2, wrapped to 62. Left at 0 the older points
  // would be 62 away, and the line would cross the whole texture; at 64 they are 2 away.
  bench->RunFrames(1, 0);
  const Drop& drop = effect->DropAt(0);
  EXPECT_EQ(drop.trail[0].x, 62);
  for (int k = 1; k < WeatherEffect::kTrailPoints; ++k) EXPECT_EQ(drop.trail[k].x, 64) << k;
  // And back: the head returns to 0 and the older points stay on its side.
  bench->map().SetScroll(bench->map().scrollX - 8, bench->map().scrollY);
  bench->RunFrames(1, 0);
  EXPECT_EQ(effect->DropAt(0).trail[0].x, 0);
  EXPECT_EQ(effect->DropAt(0).trail[1].x, 0);
}

// The limit is tested on each axis and in both directions: 15 pixels keep the streaks, 16 place
// them anew with four random numbers per drop.
TEST(WeatherEffect, AScrollOfMoreThanFifteenPixelsSinceTheStreaksWerePlacedReseedsThem) {
  const struct {
    std::int32_t dx, dy;
    bool reseeds;
  } steps[] = {
      {15, 0, false}, {-15, 0, false}, {0, 15, false},  {0, -15, false},
      {16, 0, true},  {0, -16, true},  {-16, 16, true},
  };
  for (const auto& step : steps) {
    auto bench = MakeBench();
    WeatherEffect* effect = AddWeather(*bench);
    ASSERT_NE(effect, nullptr);
    bench->map().SetScroll(bench->map().scrollX + step.dx, bench->map().scrollY + step.dy);
    // All numbers at 32767 give depth 200, which marks a reseeded drop; the empty script fails the
    // test at the first number drawn.
    auto script = Script(step.reseeds ? std::vector<int>(4 * WeatherEffect::kDrops, 32'767)
                                      : std::vector<int>{});
    bench->RunFrames(1);
    EXPECT_EQ(script.Remaining(), 0u) << step.dx << " " << step.dy;
    // Works as a two-way check because drop 5 does not get depth 200 from the bench's default
    // seed.
    EXPECT_EQ(effect->DropAt(5).depth == 200, step.reseeds) << step.dx << " " << step.dy;
  }
  // Two steps of 10 make 20 since the streaks were placed.
  auto bench = MakeBench();
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  bench->map().SetScroll(bench->map().scrollX + 10, bench->map().scrollY);
  {
    auto script = Script({});
    bench->RunFrames(1);
  }
  // Each step of 10 is below the limit by itself. The distance counts from the scroll at which the
  // streaks were placed, so the second step reaches 20 and reseeds.
  bench->map().SetScroll(bench->map().scrollX + 10, bench->map().scrollY);
  auto script = Script(std::vector<int>(4 * WeatherEffect::kDrops, 32'767));
  bench->RunFrames(1);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(effect->DropAt(0).depth, 200);
}

// The lit pixels of a 64 x 64 texture as (x, y) pairs in row order.
std::vector<std::pair<int, int>> Lit(const std::vector<std::uint16_t>& texture) {
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (texture[y * 64 + x] != 0) lit.emplace_back(x, y);
    }
  }
  return lit;
}

std::vector<std::pair<int, int>> Row(int y, std::vector<int> xs) {
  std::vector<std::pair<int, int>> row;
  // Joined ranges come in drawing order; sorting brings them into the order in which Lit scans a
  // row.
  std::sort(xs.begin(), xs.end());
  for (const int x : xs) row.emplace_back(x, y);
  return row;
}

// Both ends are included.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int x = first; x <= last; ++x) v.push_back(x);
  return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(WeatherEffect, WrappedLinesGoTheShortWayAndDrawTheirFirstPointButNotTheirLast) {
  // Entry i is blue i, so a pixel's blue is the intensity it was drawn with.
  std::uint16_t table[2 * WeatherEffect::kColours] = {};
  for (int i = 0; i < WeatherEffect::kColours; ++i) table[2 * i] = static_cast<std::uint16_t>(i);
  // Intensity 0 would otherwise add black and leave no trace in Lit.
  table[0] = 1;  // every drawn pixel shows
  // A distance above 32 is taken the other way round: 10 to 50 is 40, and 40 - 64 = -24, so the
  // line runs from 10 down to 0 and on from 63 to 51. That is 24 pixels, with the end point 50
  // left out. A distance of exactly 32 keeps its direction. Leaving out the end point keeps joined
  // segments from adding the shared pixel twice.
  const struct {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> lit;
  } cases[] = {
      {"40 right is 24 left across the edge", 10, 10, 50, 10,
       Row(10, Join(Range(0, 10), Range(51, 63)))},
      {"40 left is 24 right across the edge", 50, 10, 10, 10,
       Row(10, Join(Range(50, 63), Range(0, 9)))},
      {"32 right stays right", 0, 3, 32, 3, Row(3, Range(0, 31))},
      {"32 left stays left", 32, 3, 0, 3, Row(3, Range(1, 32))},
      {"one point draws nothing", 5, 5, 5, 5, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint16_t> texture(64 * 64, 0);
    WeatherEffect::DrawWrappedLine(texture.data(), c.x0, c.y0, 0, c.x1, c.y1, 0, table);
    EXPECT_EQ(Lit(texture), c.lit) << c.name;
  }

  // Steep: the column rounds to the nearest along the rows.
  std::vector<std::uint16_t> texture(64 * 64, 0);
  // The rows lead, and the column is 3 * y / 7 rounded: row 2 gives 0.86 and so 1, row 4 gives
  // 1.71 and so 2.
  WeatherEffect::DrawWrappedLine(texture.data(), 0, 0, 0, 3, 7, 0, table);
  EXPECT_EQ(Lit(texture), (std::vector<std::pair<int, int>>{
                              {0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}}));
  // Down across the bottom edge and back in at the top.
  std::fill(texture.begin(), texture.end(), 0);
  // From 60 to 4 is -56, and the short way is 8 down, over 63 to 0.
  WeatherEffect::DrawWrappedLine(texture.data(), 7, 60, 0, 7, 4, 0, table);
  EXPECT_EQ(Lit(texture), (std::vector<std::pair<int, int>>{
                              {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 60}, {7, 61}, {7, 62}, {7, 63}}));

  // The intensity steps from z0 toward z1 and rounds.
  std::fill(texture.begin(), texture.end(), 0);
  WeatherEffect::DrawWrappedLine(texture.data(), 0, 0, 2, 8, 0, 6, table);
  std::vector<int> blues;
  for (int x = 0; x < 8; ++x) blues.push_back(texture[x] & 31);
  // Intensity grows by 4 / 8 = 0.5 per pixel, and halves round up: 2.5 becomes 3. The end value 6
  // shows up at x = 7 from 5.5, while the end point at x = 8 is not drawn.
  EXPECT_EQ(blues, (std::vector<int>{2, 3, 3, 4, 4, 5, 5, 6}));
}

TEST(WeatherEffect, TheHeadPixelTakesTheColourOfItsIntensity) {
  auto bench = MakeBench();
  auto* effect = static_cast<WeatherEffect*>(bench->AddEffect(23));
  ASSERT_NE(effect, nullptr);
  {
    // Every drop alike: depth 200, intensity 16..24, at (10, 20), period 80 frames.
    std::vector<int> values;
    for (int d = 0; d < WeatherEffect::kDrops; ++d) {
      // 10 * 32767 / 64 + 1 is 5120 in integers; the added 1 makes up for the truncation, so that
      // the scaled number comes out at 10 and not at 9.
      values.insert(values.end(), {32'767, 10 * 32'767 / 64 + 1, 20 * 32'767 / 64 + 1, 32'767});
    }
    auto script = Script(values);
    bench->StartAndPrepare();
  }
  ASSERT_EQ(effect->DropAt(31).x0, 10);
  ASSERT_EQ(effect->DropAt(31).y0, 20);
  // One frame on: the head has not moved a pixel, so the curve has no length and only the head
  // is drawn, set (not added) to grey 16 at the start of the brightness cycle.
  bench->RunFrames(1);
  const std::vector<std::uint16_t> texture(effect->Texture(), effect->Texture() + 64 * 64);
  EXPECT_EQ(Lit(texture), (std::vector<std::pair<int, int>>{{10, 20}}));
  // All drops lie on this one pixel, so adding would have given 16 + 16, held at 31. Grey 16
  // proves that the head is set.
  EXPECT_EQ(texture[20 * 64 + 10], 16 * 0x0421);
  // Falling, the streaks grow a tail below the head's brightness.
  bench->RunFrames(40);
  const std::vector<std::uint16_t> later(effect->Texture(), effect->Texture() + 64 * 64);
  EXPECT_GT(Lit(later).size(), 4u);
}

// The three 5-bit channels add separately and stop at 31, without a carry into the next one:
// 0x4210 twice is 16 + 16 in each, giving 0x7FFF. Bit 15 is dropped from the sum, as 0x8000 +
// 0x8001 = 0x0001 shows.
TEST(WeatherEffect, PixelsAddPerChannelAndHoldAtFull) {
  const struct {
    std::uint16_t p, c, sum;
  } cases[] = {
      {0x0000, 0x0421, 0x0421}, {0x7C00, 0x0400, 0x7C00}, {0x03E0, 0x0020, 0x03E0},
      {0x001F, 0x0001, 0x001F}, {0x4210, 0x4210, 0x7FFF}, {0x3DEF, 0x0421, 0x4210},
      {0x7C1F, 0x03E0, 0x7FFF}, {0x8000, 0x8001, 0x0001}, {0x2108, 0x5AD6, 0x7BDE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaturatingAdd(c.p, c.c), c.sum) << std::hex << c.p << " + " << c.c;
  }
  // A streak over a lit pixel: each channel on its own.
  std::uint16_t table[2 * WeatherEffect::kColours] = {};
  table[0] = 0x0C63;  // 3, 3, 3
  std::vector<std::uint16_t> texture(64 * 64, 0);
  texture[0] = 0x7FA0;  // 31, 29, 0
  texture[1] = 0x0000;
  WeatherEffect::DrawWrappedLine(texture.data(), 0, 0, 0, 2, 0, 0, table);
  // Red 31 + 3 and green 29 + 3 both stop at 31, blue becomes 3, and together they make 0x7FE3.
  // The line ends at x = 2, so that pixel stays clear.
  EXPECT_EQ(texture[0], 0x7FE3);
  EXPECT_EQ(texture[1], 0x0C63);
  EXPECT_EQ(texture[2], 0);
}

TEST(WeatherEffect, FadeBuffersMovesTheTextureAndEveryTableWordTowardTheColour) {
  auto bench = MakeBench();
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  const auto fill = [&](std::uint16_t pixel) {
    std::fill(effect->MutableTexture(), effect->MutableTexture() + 64 * 64, pixel);
  };
  // Level 255 and above: the colour everywhere, spare words too; bit 15 is not a channel.
  for (const std::int32_t level : {255, 256, 100'000}) {
    // Refilled for every level, since a fade works in place and the texture would otherwise
    // already hold the colour.
    fill(0x1234);
    effect->FadeBuffers(0xFC1F, level);
    EXPECT_TRUE(std::all_of(effect->Texture(), effect->Texture() + 64 * 64, [](std::uint16_t p) {
      return p == 0x7C1F;
    })) << level;
    EXPECT_TRUE(std::all_of(effect->ColourTable(), effect->ColourTable() + 64, [](std::uint16_t w) {
      return w == 0x7C1F;
    })) << level;
  }
  // Half way per channel, rounding down: 31 toward 0 and 0 toward 31 both land on 15.
  const struct {
    std::uint16_t pixel, colour;
    std::int32_t level;
    std::uint16_t faded;
  } cases[] = {
      {0x7FFF, 0x0000, 128, 0x3DEF}, {0x0000, 0x7FFF, 128, 0x3DEF}, {0x7C00, 0x001F, 128, 0x3C0F},
      {0x2108, 0x2108, 200, 0x2108}, {0x4321, 0x0000, 0, 0x4321},   {0x4321, 0x7FFF, -40, 0x4321},
      {0x001F, 0x0000, 64, 0x0017},
  };
  for (const auto& c : cases) {
    fill(c.pixel);
    effect->FadeBuffers(c.colour, c.level);
    EXPECT_EQ(effect->Texture()[777], c.faded) << std::hex << c.pixel << " " << std::dec << c.level;
  }
  // Message 11 fades toward the low half of word 0, by word 1, and passes on.
  EXPECT_TRUE(bench->SendMessage(WeatherEffect::kFadeMessage, 0x12345, 255));
  // The low half of 0x12345 is 0x2345. Words 10 and 11 are the colour and the spare word of entry
  // 5, so both halves of an entry are faded.
  EXPECT_EQ(effect->ColourTable()[10], 0x2345);
  EXPECT_EQ(effect->ColourTable()[11], 0x2345);
}

TEST(WeatherEffect, TheTextureIsCutIntoSixteenChipsRowByRow) {
  auto bench = MakeBench();
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  // Each pixel holds its own index, so a misplaced pixel names the place it came from.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      effect->MutableTexture()[y * 64 + x] = static_cast<std::uint16_t>(y * 64 + x);
    }
  }
  effect->CopyTextureToChips();
  for (int n = 0; n < 4; ++n) {
    for (int i = 0; i < 4; ++i) {
      const std::uint16_t* chip = effect->Chips() + 256 * (4 * n + i);
      for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
          // A chip is 256 pixels in a row, as the map draws it. Chip 6 (n = 1, i = 2) at row 1,
          // column 1 must hold (16 + 1) * 64 + 32 + 1 = 1121.
          ASSERT_EQ(chip[16 * row + column], (16 * n + row) * 64 + 16 * i + column)
              << "chip " << 4 * n + i << " " << row << " " << column;
        }
      }
    }
  }
}

TEST(WeatherEffect, ThePaletteSweepsTheRowsAndTakesItsWeightsFromTheFirstAlphaRow) {
  // The sweep runs down the 64 rows in 65536 time units, which is 256 frames, and back up in as
  // many. The row is 63 * time / 65536 rounded down: 32768 gives 31.5 and so row 31, and 98304
  // gives the same row on the way back.
  const struct {
    std::uint32_t frameB;
    int row;
  } cases[] = {{0, 0}, {32'768, 31}, {65'536, 63}, {98'304, 31}, {131'072, 0}};
  for (const auto& c : cases) {
    auto bench = MakeBench();
    WeatherEffect* effect = AddWeather(*bench);
    ASSERT_NE(effect, nullptr);
    bench->SetClock(c.frameB, c.frameB, c.frameB);
    bench->RunFrames(1, 0);
    for (int i = 0; i < WeatherEffect::kPaletteEntries; ++i) {
      // Alpha runs from 0 to 32 and is scaled to a weight of 0 to 255: 10 * 255 / 32 is 79, and 32
      // gives 255. Entry 0 has alpha 0 in row 0 but 19 in row 31, so weights from the swept row
      // would differ.
      const std::uint32_t weight = std::min(255u, weathertest::PaletteAlpha(i, 0) * 255u >> 5);
      ASSERT_EQ(effect->Palette()[i], weathertest::PalettePixel(i, c.row) | weight << 16)
          << c.frameB << " entry " << i;
    }
  }
}

TEST(WeatherEffect, APalettePictureSmallerThanTheTableLeavesTheRestClear) {
  qrvtest::EffectBenchOptions options = weathertest::Options();
  // 300 entries wide, 40 rows high and without an alpha plane, where the table has more entries
  // and the sweep goes down to row 63.
  options.effectEntries[weathertest::kPaletteIndex] = weathertest::PaletteEntry(300, 40, false);
  EffectBench bench(options);
  auto* effect = static_cast<WeatherEffect*>(bench.AddEffect(23));
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  bench.SetClock(16'384, 16'384, 16'384);  // row 15
  bench.RunFrames(1, 0);
  for (int i = 0; i < WeatherEffect::kPaletteEntries; ++i) {
    // Without alpha the weight is 0, so an entry equals its plain pixel; entries from 300 on are
    // cleared and do not keep older contents.
    ASSERT_EQ(effect->Palette()[i], i < 300 ? weathertest::PalettePixel(i, 15) : 0u) << i;
  }
  bench.SetClock(65'536, 65'536, 65'536);  // row 63, past the picture
  bench.RunFrames(1, 0);
  for (int i = 0; i < WeatherEffect::kPaletteEntries; ++i) ASSERT_EQ(effect->Palette()[i], 0u) << i;
}

TEST(WeatherEffect, EveryViewTileGetsOneWeatherNodeWithOffsetsKeptToEightBits) {
  for (const POINT scroll : {POINT{0, 0}, POINT{-8, 1'000}, POINT{333, 47}}) {
    qrvtest::EffectBenchOptions options = weathertest::Options();
    options.scrollX = scroll.x;
    options.scrollY = scroll.y;
    EffectBench bench(options);
    auto* effect = static_cast<WeatherEffect*>(bench.AddEffect(23));
    ASSERT_NE(effect, nullptr);
    bench.StartAndPrepare();
    const std::uint32_t b = 1'234'567;
    // The clock is set by hand and the frame below adds nothing to it, so the expected offsets can
    // use b exactly.
    bench.SetClock(b, b, b);
    bench.RunFrames(1, 0);
    // The expected offsets rest on the scroll given in the options, so the map must have taken it
    // unchanged, negative and large values included.
    ASSERT_EQ(bench.map().scrollX, scroll.x);
    ASSERT_EQ(bench.map().scrollY, scroll.y);
    // The scroll rounded down to whole tiles.
    const std::int32_t sx = (scroll.x >> 4) * 16;
    // The shift rounds toward minus infinity: -8 >> 4 is -1, giving -16, where -8 / 16 would give
    // 0.
    const std::int32_t sy = (scroll.y >> 4) * 16;
    const IndexedImage* image = &effect->MaskTable();
    for (int i = 0; i < kTileRows; ++i) {
      for (int j = 0; j < kTileColumns; ++j) {
        const std::vector<BenchNode> nodes = WeatherNodes(bench, i, j);
        ASSERT_EQ(nodes.size(), 1u) << i << " " << j;
        const BenchNode& node = nodes[0];
        EXPECT_EQ(node.depth, 1);
        EXPECT_TRUE(node.second);
        // For the first tile at scroll 0, b >> 10 is 1205, and 1205 & 255 = 181. The two layers
        // drift sideways in opposite directions and upward at different rates.
        EXPECT_EQ(node.operand[0], (sx + (b >> 10) + 16 * j) & 255) << i << " " << j;
        // b is unsigned, so the difference may wrap at 32 bits; as 256 divides that range, the low
        // eight bits are still right: -9645 & 255 = 83.
        EXPECT_EQ(node.operand[1], (sy - b / 128 + 16 * i) & 255) << i << " " << j;
        EXPECT_EQ(node.operand[2], (sx - (b >> 11) + 16 * j) & 255) << i << " " << j;
        EXPECT_EQ(node.operand[3], (sy - b / 281 + 16 * i) & 255) << i << " " << j;
        const void* source = nullptr;
        // The image pointer is stored as raw bytes inside the operands, so it is copied out and
        // not read through a cast pointer, which would need the right alignment.
        std::memcpy(&source, node.operand.data() + 8, sizeof source);
        EXPECT_EQ(source, image);
      }
    }
  }
}

TEST(WeatherEffect, WhileThePictureViewIsOpenNoNodesGoInButTheStreaksMoveOn) {
  auto bench = MakeBench();
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(2);
  EXPECT_EQ(CountWeatherNodes(*bench), kTileRows * kTileColumns);
  bench->OpenPictureView();
  const std::vector<Drop> before = Drops(*effect);
  const std::vector<std::uint32_t> palette(effect->Palette(), effect->Palette() + 512);
  // In 64 frames the heads fall between 64 * 64 / 256 = 16 and 200 * 64 / 256 = 50 pixels, less
  // than a whole turn, so the fall shows in the wrapped y.
  bench->RunFrames(64);
  EXPECT_EQ(CountWeatherNodes(*bench), 0);
  int moved = 0;
  for (int d = 0; d < WeatherEffect::kDrops; ++d) {
    moved += effect->DropAt(d).trail[0].y != before[d].trail[0].y ? 1 : 0;
  }
  EXPECT_GT(moved, 16);
  // The same time would have carried the palette sweep about 15 rows on, so equal entries show
  // that it rests while the picture view is open.
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), effect->Palette()));
  bench->ClosePictureView();
  bench->RunFrames(1);
  EXPECT_EQ(CountWeatherNodes(*bench), kTileRows * kTileColumns);
}

TEST(WeatherEffect, MessageThreeReseedsTheStreaksAndPassesOn) {
  auto bench = MakeBench();
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(3);
  // The full count of four numbers per drop must be used up by the message itself, before another
  // frame runs.
  auto script = Script(std::vector<int>(4 * WeatherEffect::kDrops, 32'767));
  EXPECT_TRUE(bench->SendMessage(WeatherEffect::kResetMessage));
  EXPECT_EQ(script.Remaining(), 0u);
  for (const Drop& drop : Drops(*effect)) {
    EXPECT_EQ(drop.depth, 200);
    EXPECT_EQ(drop.period, 80 * 256);
    // Reseeding also clears the trail built up by the three frames, or old streaks would join the
    // new positions.
    EXPECT_EQ(drop.trail[8].intensity, 0);
  }
}

TEST(WeatherEffect, AddedAfterPrepareItDrawsNothingAndAnswersNothing) {
  auto bench = MakeBench();
  bench->StartAndPrepare();
  auto* effect = static_cast<WeatherEffect*>(bench->AddEffect(23));
  ASSERT_NE(effect, nullptr);
  // Stays in scope to the end of the test, so neither the frames nor the reset message may draw a
  // random number.
  auto script = Script({});
  bench->RunFrames(3);
  // The messages are still passed on, although the effect does nothing with them while it is not
  // Ready.
  EXPECT_TRUE(bench->SendMessage(WeatherEffect::kResetMessage));
  EXPECT_TRUE(bench->SendMessage(WeatherEffect::kFadeMessage, 0x7FFF, 255));
  bench->RunFrames(1);
  EXPECT_FALSE(effect->Ready());
  EXPECT_EQ(CountWeatherNodes(*bench), 0);
  EXPECT_EQ(bench->sorted()->waterBase, nullptr);
  EXPECT_TRUE(std::all_of(effect->Texture(), effect->Texture() + 64 * 64,
                          [](std::uint16_t p) { return p == 0; }));
  EXPECT_TRUE(std::all_of(effect->ColourTable(), effect->ColourTable() + 64,
                          [](std::uint16_t w) { return w == 0; }));
}

constexpr RECT kView{16, 16, 528, 336};

// The layered chip map of kind 0 has no tile lists: the effect takes nothing there and the
// frame is the map's alone. Kinds 1 to 3 are sorted tile maps and take the water-base chips;
// kinds 1 and 3 compose the weather nodes into the view (kind 2 composes before its actors).
TEST(WeatherEffect, OnlySortedTileMapsTakeTheWeather) {
  const struct {
    std::int32_t kind;
    bool takes, composed;
  } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {3, true, true}};
  for (const auto& c : cases) {
    // The checksum of the same scene after the same three frames without the weather, taken from a
    // bench of its own.
    std::uint64_t alone = 0;
    {
      auto bench = MakeBench(c.kind);
      bench->StartAndPrepare();
      bench->RunFrames(3);
      alone = bench->BackChecksum(kView);
    }
    auto bench = MakeBench(c.kind);
    auto* effect = static_cast<WeatherEffect*>(bench->AddEffect(23));
    ASSERT_NE(effect, nullptr);
    {
      // Covers Start and Prepare only: sorted maps seed the drops there, while the layered map
      // gets an empty script and must draw nothing. The frames and the reset message after it use
      // the ordinary generator again.
      auto script =
          Script(c.takes ? std::vector<int>(4 * WeatherEffect::kDrops, 0) : std::vector<int>{});
      bench->StartAndPrepare();
    }
    bench->RunFrames(3);
    EXPECT_TRUE(bench->SendMessage(WeatherEffect::kResetMessage)) << c.kind;
    EXPECT_EQ(effect->Ready(), c.takes) << c.kind;
    if (SortedTileMap* tiles = bench->sorted()) {
      EXPECT_EQ(tiles->waterBase, c.takes ? effect->Chips() : nullptr) << c.kind;
    }
    // Kind 2 is left out of both view checks: it takes the chips, but its nodes are composed
    // before its actors.
    if (c.composed) {
      EXPECT_EQ(CountWeatherNodes(*bench), kTileRows * kTileColumns) << c.kind;
      EXPECT_NE(bench->BackChecksum(kView), alone) << c.kind;
    }
    if (!c.takes) {
      EXPECT_EQ(bench->BackChecksum(kView), alone) << c.kind;
    }
  }
}

TEST(WeatherEffect, TheTextureAfterAHundredFramesWithSeedSeven) {
  auto bench = MakeBench(1, true, 7);
  WeatherEffect* effect = AddWeather(*bench);
  ASSERT_NE(effect, nullptr);
  // The seed fixes the drops and the bench advances one frame at a time, so the texture is
  // repeatable to the pixel. A change in the number or order of random draws, in the trail or in
  // the line rounding changes the checksum.
  bench->RunFrames(100);
  EXPECT_TRUE(qrvtest::ChecksumMatches("weather_texture_seed7", 0x72FB67846E44C41Dull,
                                       effect->Texture(), 64, RECT{0, 0, 64, 64}, false));
  // The chips the map draws are the texture's.
  for (int chip = 0; chip < WeatherEffect::kChips; ++chip) {
    // Samples pixel (1, 1) of each chip, index 17, to show that the chips were cut from the
    // texture of the same frame.
    EXPECT_EQ(effect->Chips()[chip * 256 + 17],
              effect->Texture()[(16 * (chip / 4) + 1) * 64 + 16 * (chip % 4) + 1]);
  }
}

// The whole view with the weather laid over a sorted tile map, in both layouts.
TEST(WeatherEffect, TheViewWithWeatherInBothLayouts) {
  const struct {
    bool rgb565;
    std::uint64_t sum;
  } cases[] = {{true, 0xFAB62F7CEA638C55ull}, {false, 0xB8D32B71DA4F3875ull}};
  // Each layout has its own expected sum, because the same picture is stored with different bits
  // in 565 and 555.
  for (const auto& c : cases) {
    auto bench = MakeBench(1, c.rgb565, 7);
    ASSERT_NE(AddWeather(*bench), nullptr);
    bench->RunFrames(30);
    const std::vector<std::uint16_t> view = bench->BackPixels(kView);
    EXPECT_TRUE(qrvtest::ChecksumMatches("weather_view", c.sum, view.data(), 512,
                                         RECT{0, 0, 512, 320}, c.rgb565));
  }
}

}  // namespace
}  // namespace weathertest
