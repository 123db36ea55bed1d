// The spreading disc on the effect bench: its stages and clock driven by script messages, the
// radius it grows and shrinks by, the corner levels of its soft edge, the nodes it lays over
// the tiles from the map's base texture, and the leading actors it puts again above them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/effects/tiles/timed_shade_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/support/effect_bench.h"

namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

// The base texture a distorted-tile effect would hand over: 16 tiles of 256 pixels.
std::vector<std::uint16_t>& BaseTexture() {
  static std::vector<std::uint16_t> pixels = [] {
    std::vector<std::uint16_t> p(16 * 256);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint16_t>(i * 13 & 0x7FFF);
    return p;
  }();
  return pixels;
}

struct DiscBench {
  explicit DiscBench(int actors = 3, bool base = true, std::int32_t sceneKind = 1)
      : bench(Options(sceneKind)) {
    // Pattern 0 of the actors' chip set: sixteen chips, so that a put actor takes nodes.
    ChipSet& chips = *bench.game().actorChips;
    for (std::uint16_t c = 0; c < 16; ++c) chips.patterns[0].cells[c] = c;
    for (int i = 0; i < actors; ++i) bench.AddActor(static_cast<std::uint16_t>(10 + 3 * i), 8, 2);
    disc = static_cast<TimedShadeEffect*>(bench.AddEffect(30));
    bench.StartAndPrepare();
    if (base && bench.sorted() != nullptr) bench.sorted()->SetLayerSource(0, BaseTexture().data());
  }
  static EffectBenchOptions Options(std::int32_t sceneKind) {
    EffectBenchOptions options;
    options.sceneKind = sceneKind;
    options.enable3D = false;
    return options;
  }
  // Disc nodes: depth 512, ops 3 and 4.
  std::vector<BenchNode> DiscNodes(int row, int column) {
    std::vector<BenchNode> out;
    for (const BenchNode& node : bench.NodesAt(row, column)) {
      if ((node.op == 3 || node.op == 4) && node.depth == 512) out.push_back(node);
    }
    return out;
  }
  int DiscNodeCount() {
    int n = 0;
    for (int row = 0; row < 21; ++row) {
      for (int col = 0; col < 33; ++col) n += static_cast<int>(DiscNodes(row, col).size());
    }
    return n;
  }
  EffectBench bench;
  TimedShadeEffect* disc = nullptr;
};

TEST(Disc, RadiusByStageAndTime) {
  const struct {
    std::int32_t stage;
    std::uint32_t t;
    double radius;
  } cases[] = {
      {1, 0, 0.0},       {1, 61'440, 5.5},   {1, 122'880, 11.0}, {1, 500'000, 11.0},
      {2, 0, 11.0},      {2, 999'999, 11.0}, {10, 0, 11.0},      {10, 25'600, 5.5},
      {10, 51'200, 0.0}, {10, 90'000, 0.0},  {0, 0, -1.0},       {3, 0, -1.0},
      {11, 0, -1.0},     {-5, 0, -1.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(TimedShadeEffect::Radius(c.stage, c.t), c.radius) << c.stage << " " << c.t;
  }
}

// In tiles the disc is one and a half times wider than high; levels run 0..128, and the
// (j - 16) x 2 / 3 is a real division.
TEST(Disc, CornerLevels) {
  const TimedShadeEffect::CornerGrid grid = TimedShadeEffect::Corners(11.0);
  EXPECT_EQ(grid[10][16], 128);
  EXPECT_EQ(grid[0][16], 128);  // (11 - 10) x 128
  EXPECT_EQ(grid[10][0], 42);   // 16 x 2 / 3 = 10.67 columns: (11 - 10.67) x 128 = 42.7
  EXPECT_EQ(grid[10][1], 128);
  EXPECT_EQ(TimedShadeEffect::Corners(10.0)[10][0], 0);
  const TimedShadeEffect::CornerGrid small = TimedShadeEffect::Corners(1.5);
  EXPECT_EQ(small[10][16], 128);
  EXPECT_EQ(small[11][16], 64);   // (1.5 - 1) x 128
  EXPECT_EQ(small[10][17], 106);  // (1.5 - 0.667) x 128 = 106.67
  EXPECT_EQ(small[13][16], 0);
  // The grid holds the right and bottom corners of the last tiles too.
  EXPECT_EQ(TimedShadeEffect::Corners(30.0)[21][33], 128);
}

TEST(Disc, StageMessagesRestartTheClockAndEndTheBroadcast) {
  DiscBench d;
  qrvtest::MessageSpy& spy = d.bench.AddMessageSpy();
  d.bench.SetClock(0, 0, 5000);
  EXPECT_FALSE(d.bench.SendMessage(280));
  EXPECT_EQ(d.disc->Stage(), 1);
  EXPECT_EQ(d.disc->StageStart(), 5000u);
  d.bench.SetClock(0, 0, 9000);
  EXPECT_FALSE(d.bench.SendMessage(282, 10));
  EXPECT_EQ(d.disc->Stage(), 10);
  EXPECT_EQ(d.disc->StageStart(), 9000u);
  d.bench.SetClock(0, 0, 12'000);
  std::int32_t answer = -1;
  EXPECT_FALSE(d.bench.SendMessage(281, 0, 0, 0, 0, &answer));
  EXPECT_EQ(answer, 10);
  EXPECT_EQ(d.disc->Stage(), 10);
  EXPECT_EQ(d.disc->StageStart(), 12'000u);
  // None of the three reached the effect after it; other ids pass on.
  EXPECT_TRUE(spy.log.empty());
  EXPECT_TRUE(d.bench.SendMessage(13, 2));
  EXPECT_EQ(spy.log.size(), 1u);
}

TEST(Disc, GrowingAndShrinkingStagesAdvanceByThemselves) {
  DiscBench d;
  d.bench.SetClock(0, 0, 0);
  d.bench.SendMessage(282, 1);
  d.bench.RunFrames(479);
  EXPECT_EQ(d.disc->Stage(), 1);
  d.bench.RunFrames(1);
  EXPECT_EQ(d.disc->Stage(), 2);
  d.bench.SendMessage(282, 10);
  d.bench.RunFrames(199);
  EXPECT_EQ(d.disc->Stage(), 10);
  d.bench.RunFrames(1);
  EXPECT_EQ(d.disc->Stage(), 11);
  d.bench.RunFrames(1);
  EXPECT_EQ(d.DiscNodeCount(), 0);
}

// At full size the centre tiles take the texture at one level (op 3) and the rim tiles blend
// it by their corners (op 4); every node points into the base texture at the cell's offset.
TEST(Disc, FullDiscNodes) {
  DiscBench d;
  d.bench.SendMessage(282, 2);
  d.bench.RunFrames(1);
  const SortedTileMap& tiles = *d.bench.sorted();
  const TimedShadeEffect::CornerGrid grid = TimedShadeEffect::Corners(11.0);
  int nodes = 0;
  for (int i = 0; i < 21; ++i) {
    for (int j = 0; j < 33; ++j) {
      const std::uint8_t c[4] = {grid[i][j], grid[i][j + 1], grid[i + 1][j], grid[i + 1][j + 1]};
      const std::vector<BenchNode> found = d.DiscNodes(i, j);
      if ((c[0] | c[1] | c[2] | c[3]) == 0) {
        EXPECT_TRUE(found.empty()) << i << "," << j;
        continue;
      }
      ASSERT_EQ(found.size(), 1u) << i << "," << j;
      ++nodes;
      const BenchNode& node = found[0];
      const void* pixels = nullptr;
      std::memcpy(&pixels, node.operand.data() + 8, sizeof pixels);
      const std::int32_t x = tiles.scrollX / 16 + j;
      const std::int32_t y = tiles.scrollY / 16 + i;
      EXPECT_EQ(pixels, BaseTexture().data() + tiles.CellAt(x, y).textureOffset);
      if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) {
        EXPECT_EQ(node.op, 3);
        EXPECT_EQ(node.operand[4], c[0]);
      } else {
        EXPECT_EQ(node.op, 4);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(node.operand[4 + k], c[k]) << i << "," << j;
      }
    }
  }
  EXPECT_GT(nodes, 300);
  EXPECT_EQ(d.DiscNodes(10, 16).at(0).op, 3);
}

// Putting the actors again takes nodes; a stage without a disc takes none, and a radius of 0
// still puts the actors.
TEST(Disc, ActorsArePutAgainWhileADiscStageRuns) {
  // 200 frames: stage 10 shrinks to radius 0 on the last.
  const auto nodesFor = [](std::int32_t stage, int actors) {
    DiscBench d(actors);
    d.bench.SendMessage(282, stage);
    d.bench.RunFrames(200);
    return std::make_pair(d.bench.NodesUsed(), d.DiscNodeCount());
  };
  const auto idle = nodesFor(0, 3);
  const auto past = nodesFor(3, 3);
  const auto empty = nodesFor(10, 3);
  EXPECT_EQ(past, idle);
  EXPECT_EQ(empty.second, 0);
  EXPECT_GT(empty.first, idle.first);
  // One actor on the map: the missing second and third are skipped.
  const auto one = nodesFor(10, 1);
  EXPECT_GT(one.first, nodesFor(0, 1).first);
  EXPECT_LT(one.first - nodesFor(0, 1).first, empty.first - idle.first);
}

TEST(Disc, TheActorsKeepTheirDepth) {
  DiscBench d;
  d.bench.SendMessage(282, 2);
  d.bench.RunFrames(3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(d.bench.game().actors[i]->DispPosZ, 528) << i;
}

// Without a base texture the disc has nothing to lay; the actors are still put.
TEST(Disc, NoBaseTextureNoNodes) {
  std::uint32_t idleNodes = 0;
  {
    DiscBench idle(3, false);
    idle.bench.RunFrames(1);
    idleNodes = idle.bench.NodesUsed();
  }
  DiscBench with(3, false);
  with.bench.SendMessage(282, 2);
  with.bench.RunFrames(1);
  EXPECT_EQ(with.DiscNodeCount(), 0);
  EXPECT_GT(with.bench.NodesUsed(), idleNodes);
}

// On a layered map the pass returns at once: the growing stage never even advances.
TEST(Disc, OtherMapKindsDrawNothing) {
  DiscBench d(3, false, 0);
  d.bench.SendMessage(282, 1);
  d.bench.RunFrames(481);
  EXPECT_EQ(d.disc->Stage(), 1);
}

}  // namespace
