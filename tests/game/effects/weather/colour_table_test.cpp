// The storm sky on the effect bench: the colour table read from its image, the bolts' colour
// ramp, the bolts' lives and flicker, and the cloud band's nodes in the visible window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/weather/colour_table_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "host/random.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/image_writer.h"

namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr std::uint32_t kCloudIndex = 0x2B;
constexpr std::uint32_t kColourIndex = 0x2D;

std::vector<std::uint8_t> CloudEntry() {
  std::vector<std::uint8_t> plane(256 * 64);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 7);
  return qrvtools::BuildMaskImage(256, 64, plane);
}

std::uint16_t StripPixel(int i) { return static_cast<std::uint16_t>((i * 37) & 0x7FFF); }
std::uint8_t StripAlpha(int i) { return static_cast<std::uint8_t>(i % 33); }

std::vector<std::uint8_t> ColourEntry(int width, int height, bool alpha = true) {
  qrvtools::ImageResource image{width, height, {}, {}};
  for (int i = 0; i < width * height; ++i) {
    image.pixels.push_back(StripPixel(i));
    if (alpha) image.alpha.push_back(StripAlpha(i));
  }
  return qrvtools::BuildImage(image);
}

EffectBenchOptions StormOptions(int colourWidth = 512, int colourHeight = 1, bool alpha = true,
                                std::int32_t sceneKind = 1) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.enable3D = false;
  // The view over the band's columns 31..63 and rows 0..13, scrolled a little into it.
  options.scrollX = 40 * 16;
  options.scrollY = 0;
  options.effectEntries = {{kCloudIndex, CloudEntry()},
                           {kColourIndex, ColourEntry(colourWidth, colourHeight, alpha)}};
  return options;
}

ColourTableEffect& AddStorm(EffectBench& bench) {
  SceneEffect* effect = bench.AddEffect(19);
  EXPECT_NE(effect, nullptr);
  return *static_cast<ColourTableEffect*>(effect);
}

int CountOp(EffectBench& bench, std::uint8_t op) {
  int n = 0;
  for (int row = 0; row < 21; ++row) {
    for (int col = 0; col < 33; ++col) {
      for (const BenchNode& node : bench.NodesAt(row, col)) n += node.op == op ? 1 : 0;
    }
  }
  return n;
}

// Keeps the generator from striking: every rand mod 64 test fails with an odd-sized value.
class NoStrikes {
 public:
  NoStrikes() { host::SeedRandom(7); }
};

// The program builds the sine table at start; the bolts turn by it.
class Storm : public ::testing::Test {
 protected:
  Storm() { BuildSineTable(); }
};

TEST_F(Storm, TheBoltRampRunsFromBlackToADimViolet) {
  EXPECT_EQ(ColourTableEffect::GradientEntry(0), 0);
  // (151, 113, 164) cut to five bits.
  EXPECT_EQ(ColourTableEffect::GradientEntry(31), 18 << 10 | 14 << 5 | 20);
  for (int i = 1; i < 32; ++i) {
    EXPECT_GE(ColourTableEffect::GradientEntry(i) & 31,
              ColourTableEffect::GradientEntry(i - 1) & 31);
  }
}

TEST_F(Storm, PrepareReadsTheColourTableAndGivesTheImageBack) {
  EffectBench bench(StormOptions());
  ColourTableEffect& storm = AddStorm(bench);
  EXPECT_TRUE(storm.Enabled());
  EXPECT_EQ(storm.SubType(), 2);
  bench.StartEffects();
  void* const before = ArenaAlloc(0);
  bench.PrepareEffects();
  ASSERT_TRUE(storm.Ready());
  // Only the cloud image stays: the colour image above the mark is released.
  const auto kept = static_cast<char*>(ArenaAlloc(0)) - static_cast<char*>(before);
  EXPECT_LT(kept, 256 * 64 + 64);
  for (int i : {0, 1, 32, 100, 511}) {
    const std::uint32_t entry = storm.ColourTable()[i];
    EXPECT_EQ(entry & 0xFFFF, StripPixel(i)) << i;
    EXPECT_EQ(entry >> 16, StripAlpha(i) * 255u / 32u) << i;
  }
  EXPECT_EQ(storm.Cloud().width, 256);
  EXPECT_EQ(storm.Cloud().table, storm.ColourTable());
}

// A colour image of 100 pixels fills 100 entries; the rest are black and clear, and the band
// still draws.
TEST_F(Storm, AShortColourImageLeavesTheRestBlackAndClear) {
  EffectBench bench(StormOptions(10, 10));
  ColourTableEffect& storm = AddStorm(bench);
  bench.StartAndPrepare();
  EXPECT_EQ(storm.ColourTable()[99] & 0xFFFF, StripPixel(99));
  for (int i : {100, 101, 300, 511}) EXPECT_EQ(storm.ColourTable()[i], 0u) << i;
  bench.RunFrames(1);
  EXPECT_GT(CountOp(bench, 11), 0);
}

TEST_F(Storm, AnImageWithoutAlphaIsOpaque) {
  EffectBench bench(StormOptions(512, 1, false));
  ColourTableEffect& storm = AddStorm(bench);
  bench.StartAndPrepare();
  EXPECT_EQ(storm.ColourTable()[5] >> 16, 255u);
}

// Rows 0..13 of columns 31..63 that lie in the window: with the view at column 40 the window
// holds columns 40..72, so columns 40..63 of the 14 rows.
TEST_F(Storm, CloudNodesFillTheBandInsideTheWindowOnly) {
  NoStrikes quiet;
  EffectBench bench(StormOptions());
  ColourTableEffect& storm = AddStorm(bench);
  bench.StartAndPrepare();
  storm.Bolts().Clear();
  bench.SetClock(0x12345, 0, 0);
  bench.RunFrames(1);  // Time 0x12345 + 256
  const std::uint32_t now = 0x12345 + 256;
  EXPECT_EQ(CountOp(bench, 11), (63 - 40 + 1) * 14);
  for (int row : {0, 13}) {
    for (int column : {0, 23}) {
      std::vector<BenchNode> nodes;
      for (const BenchNode& node : bench.NodesAt(row, column)) {
        if (node.op == 11) nodes.push_back(node);
      }
      ASSERT_EQ(nodes.size(), 1u) << row << "," << column;
      const BenchNode& node = nodes[0];
      EXPECT_TRUE(node.second);
      EXPECT_EQ(node.depth, 320 - 16 * row);
      const int c = 40 + column;
      EXPECT_EQ(node.operand[0], static_cast<std::uint8_t>(16 * (c - 31)));
      EXPECT_EQ(node.operand[1], static_cast<std::uint8_t>(16 * row + (now >> 8)));
      EXPECT_EQ(node.operand[2], static_cast<std::uint8_t>(16 * (c - 31) + 16));
      EXPECT_EQ(node.operand[3], static_cast<std::uint8_t>(16 * row + now / 563));
    }
  }
  // Row 14 and column 24 (map column 64) are outside the band.
  for (const BenchNode& node : bench.NodesAt(14, 0)) EXPECT_NE(node.op, 11);
  for (const BenchNode& node : bench.NodesAt(0, 24)) EXPECT_NE(node.op, 11);
}

TEST_F(Storm, ABoltIsDarkEveryOtherFrameOfItsLife) {
  EffectBench bench(StormOptions());
  ColourTableEffect& storm = AddStorm(bench);
  bench.StartAndPrepare();
  bench.SetClock(0, 0, 0);
  storm.Bolts().Clear();
  // A bolt of age 0 at the next frame's clock, straight down the view's column.
  ColourTableEffect::Bolt* bolt = storm.Bolts().Take();
  ASSERT_NE(bolt, nullptr);
  *bolt = ColourTableEffect::Bolt{256, 40 * 16 + 100, 0, 64, 240};
  std::vector<int> lines;
  for (int frame = 0; frame < 4; ++frame) {
    // Keep new strikes away: a full pool takes none.
    host::SeedRandom(3);
    bench.RunFrames(1);
    lines.push_back(CountOp(bench, 22));
  }
  EXPECT_GT(lines[0], 0);
  EXPECT_EQ(lines[1], 0);
  EXPECT_GT(lines[2], 0);
  EXPECT_EQ(lines[3], 0);
}

TEST_F(Storm, SwitchedOffItDrawsNothingBearsNothingAndLetsBoltsExpire) {
  EffectBench bench(StormOptions());
  ColourTableEffect& storm = AddStorm(bench);
  bench.StartAndPrepare();
  bench.SetClock(0, 0, 0);
  ColourTableEffect::Bolt* bolt = storm.Bolts().Take();
  ASSERT_NE(bolt, nullptr);
  *bolt = ColourTableEffect::Bolt{0, 700, 0, 64, 240};
  EXPECT_TRUE(bench.SendMessage(271, 0));
  EXPECT_FALSE(storm.Enabled());
  for (int frame = 0; frame < 60; ++frame) {
    bench.RunFrames(1);
    EXPECT_EQ(CountOp(bench, 11) + CountOp(bench, 22), 0);
  }
  EXPECT_EQ(storm.Bolts().LiveCount(), 1);
  EXPECT_TRUE(bench.SendMessage(271, 1));
  EXPECT_TRUE(storm.Enabled());
  // Back on, the old bolt is far past its life and is freed before it can draw.
  host::SeedRandom(3);
  bench.RunFrames(1);
  for (int i = 0; i < ColourTableEffect::kBolts; ++i) {
    if (storm.Bolts().IsLive(i)) {
      EXPECT_NE(storm.Bolts().At(i).birth, 0u);
    }
  }
}

TEST_F(Storm, StrikesComeInFoursFromTheTopOfTheMap) {
  EffectBench bench(StormOptions());
  ColourTableEffect& storm = AddStorm(bench);
  bench.StartAndPrepare();
  // Over 2,000 frames the one-in-64 test passes many times; every bolt starts at the top, in
  // the strike column range, pointing down.
  int most = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    bench.RunFrames(1);
    for (int i = 0; i < ColourTableEffect::kBolts; ++i) {
      if (!storm.Bolts().IsLive(i)) continue;
      const ColourTableEffect::Bolt& b = storm.Bolts().At(i);
      ASSERT_EQ(b.y, 0);
      ASSERT_GE(b.x, 512);
      ASSERT_LE(b.x, 1024);
      ASSERT_EQ(b.angle, 64);
      ASSERT_EQ(b.length, 240);
    }
    most = std::max(most, storm.Bolts().LiveCount());
  }
  EXPECT_GE(most, 4);
}

// The zigzag starts at the bolt's origin and ends `length` along its angle.
TEST_F(Storm, ABoltRunsFromItsOriginAlongItsAngle) {
  host::SeedRandom(11);
  const ColourTableEffect::Bolt down{0, 600, 20, 64, 240};
  const auto points = ColourTableEffect::BoltPoints(down);
  EXPECT_EQ(points[0].x, 600);
  EXPECT_EQ(points[0].y, 20);
  EXPECT_NEAR(points[16].x, 600, 1);
  EXPECT_NEAR(points[16].y, 260, 1);
  for (int i = 1; i < 16; ++i) {
    EXPECT_NEAR(points[i].y, 20 + i * 240 / 16, 1) << i;
    EXPECT_LE(std::abs(points[i].x - 600), 5) << i;
    EXPECT_EQ(points[i].depth, 320 - (points[i].y / 16) * 16) << i;
  }
}

TEST_F(Storm, OtherMapsAndMessagesLeaveItAlone) {
  {
    EffectBench layered(StormOptions(512, 1, true, 0));
    ColourTableEffect& storm = AddStorm(layered);
    layered.StartAndPrepare();
    EXPECT_FALSE(storm.Ready());
    layered.RunFrames(2);
  }
  EffectBench sorted(StormOptions());
  AddStorm(sorted);
  sorted.StartAndPrepare();
  for (const std::int32_t id : {0, 1, 13, 270, 272, 999}) EXPECT_TRUE(sorted.SendMessage(id, 0));
}

}  // namespace
