// Effect 28's flagged-tile layer on the effect bench: op-20 nodes on the cells whose flags meet
// the mask, in front of depthless tiles or inserted at the depth key, nothing from a follower,
// in scene kind 0 or under a picture view, and a full node pool that stops it quietly.

#include "game/effects/tiles/chip_replace_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/world/game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/tile_list.h"
#include "tests/game/effects/tiles/chip_warp_fixture.h"
#include "tests/support/effect_bench.h"

namespace chipwarptest {
namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;

ChipReplaceEffect* AddReplace(EffectBench& bench, std::int32_t maskIndex, std::int32_t depth) {
  auto* effect = dynamic_cast<ChipReplaceEffect*>(
      bench.AddEffect(28, WarpParams({maskIndex, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, depth})));
  EXPECT_NE(effect, nullptr);
  return effect;
}

// The depth floor of view tile (x, y) on the test map: water has none, raised ground 48.
std::int32_t ReplaceFloorAt(std::int32_t x) {
  if (x < kWarpWaterColumns) return 0;
  return x >= kWarpHighColumn ? 48 : 16;
}

// The op-20 nodes of every view tile (scroll 0) against what the rules give for `mask` and
// `depthKey` with pixels from `picture`; `drawn` false: none anywhere.
void ExpectReplaced(EffectBench& bench, std::uint32_t mask, std::int32_t depthKey,
                    const std::uint16_t* picture, bool drawn = true) {
  int total = 0;
  for (std::int32_t y = 0; y < kTileRows; ++y) {
    for (std::int32_t x = 0; x < kTileColumns; ++x) {
      const std::vector<BenchNode> nodes = bench.NodesAt(y, x);
      const std::int32_t floor = ReplaceFloorAt(x);
      const bool wanted = drawn && (WarpCellFlags(x, y) & mask) != 0 &&
                          (depthKey == 0 ? floor == 0 : floor < depthKey);
      int found = 0;
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].op != 20) continue;
        ++found;
        EXPECT_EQ(nodes[i].depth, depthKey) << x << "," << y;
        EXPECT_EQ(WarpNodeSource(nodes[i]), WarpCellChip(picture, x, y)) << x << "," << y;
        if (depthKey == 0) {
          EXPECT_EQ(i, 0u) << x << "," << y;
        } else {
          // In depth order: shallower nodes before it, the rest after.
          for (std::size_t k = 0; k < nodes.size(); ++k) {
            if (k == i || nodes[k].second) continue;
            EXPECT_EQ(k < i, nodes[k].depth < depthKey) << x << "," << y << " node " << k;
          }
        }
      }
      EXPECT_EQ(found, wanted ? 1 : 0) << x << "," << y;
      total += found;
    }
  }
  if (drawn && (mask & 0x60) != 0) {
    EXPECT_GT(total, 0);
  }
}

TEST(ReplaceTiles, FlaggedCellsGetTheirChipInFrontOfDepthlessTilesOrAtTheDepthKey) {
  const struct {
    std::int32_t maskIndex;
    std::uint32_t mask;
    std::int32_t depth;  // P11
  } cases[] = {
      {1, 0x40, 0},                // under everything: water only
      {0, 0x20, 0}, {1, 0x40, 2},  // depth key 32: water and low ground, not the raised ground
      {0, 0x20, 4},                // 64: every flagged tile
      {1, 0x40, 1},                // 16: the low ground's floor is not below it
      {2, 0x80, 2},                // no cell carries 0x80
      {3, 0, 2},                   // an index past the three masks marks no cell
      {-1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.maskIndex << " depth " << c.depth);
    EffectBench bench(WarpTileOptions());
    ChipReplaceEffect* effect = AddReplace(bench, c.maskIndex, c.depth);
    bench.StartAndPrepare();
    EXPECT_EQ(effect->CellMask(), c.mask);
    EXPECT_EQ(effect->DepthKey(), c.depth * 16);
    bench.RunFrames(2);
    ExpectReplaced(bench, c.mask, c.depth * 16, effect->Warped());
  }
}

TEST(ReplaceTiles, TheLayerFollowsTheScrollWindow) {
  qrvtest::EffectBenchOptions options = WarpTileOptions();
  options.scrollX = 40;
  options.scrollY = 24;
  EffectBench bench(options);
  ChipReplaceEffect* effect = AddReplace(bench, 1, 0);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  for (std::int32_t row = 0; row < kTileRows; ++row) {
    for (std::int32_t column = 0; column < kTileColumns; ++column) {
      const std::int32_t x = 2 + column;
      const std::int32_t y = 1 + row;
      const std::vector<BenchNode> nodes = bench.NodesAt(row, column);
      const bool wanted = x < kWarpWaterColumns && (WarpCellFlags(x, y) & 0x40) != 0;
      ASSERT_FALSE(nodes.empty());
      EXPECT_EQ(nodes[0].op == 20, wanted) << x << "," << y;
      if (wanted) {
        EXPECT_EQ(WarpNodeSource(nodes[0]), WarpCellChip(effect->Warped(), x, y));
      }
    }
  }
}

TEST(ReplaceTiles, OnlyTheEffectThatPairedLaysTheCrossFade) {
  EffectBench bench(WarpTileOptions());
  ChipReplaceEffect* follower = AddReplace(bench, 1, 0);
  ChipReplaceEffect* leader = AddReplace(bench, 1, 0);
  bench.StartAndPrepare();
  ASSERT_EQ(follower->Follower(), 1);
  ASSERT_EQ(leader->Partner(), follower->Warped());
  bench.RunFrames(1);
  ExpectReplaced(bench, 0x40, 0, leader->Blend());
}

TEST(ReplaceTiles, NothingInSceneKindZeroOrUnderAPictureView) {
  {
    SCOPED_TRACE("picture view");
    EffectBench bench(WarpTileOptions());
    ChipReplaceEffect* effect = AddReplace(bench, 1, 2);
    bench.StartAndPrepare();
    bench.OpenPictureView();
    bench.RunFrames(1);
    ExpectReplaced(bench, 0x40, 32, effect->Warped(), false);
    bench.ClosePictureView();
    bench.RunFrames(1);
    ExpectReplaced(bench, 0x40, 32, effect->Warped());
  }
  {
    SCOPED_TRACE("scene kind 0 on a sorted map");
    EffectBench bench(WarpTileOptions());
    ChipReplaceEffect* effect = AddReplace(bench, 1, 2);
    bench.StartAndPrepare();
    bench.game().sceneKind = 0;
    bench.RunFrames(1);
    ExpectReplaced(bench, 0x40, 32, effect->Warped(), false);
  }
  {
    SCOPED_TRACE("the layered map");
    EffectBench bench(WarpTileOptions(0));
    ChipReplaceEffect* effect = AddReplace(bench, 1, 2);
    bench.StartAndPrepare();
    bench.RunFrames(3);
    EXPECT_TRUE(effect->Ready());
  }
}

// What the player sees: each replaced tile is its chip of the warped picture, converted to the
// screen's layout.
TEST(ReplaceTiles, TheReplacedTilesShowTheWarpedChipsInBothLayouts) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565 ? "565" : "555");
    const auto display = [rgb565](std::uint16_t p) {
      return rgb565 ? static_cast<std::uint16_t>(((p & 0x7FE0) << 1) | (p & 0x1F))
                    : static_cast<std::uint16_t>(p & 0x7FFF);
    };
    EffectBench bench(WarpTileOptions(1, rgb565));
    auto* effect = dynamic_cast<ChipReplaceEffect*>(
        bench.AddEffect(28, WarpParams({1, 300, 100, 3, 2, 1, 2, 40, 25, 0, 0, 2})));
    ASSERT_NE(effect, nullptr);
    bench.StartAndPrepare();
    bench.RunFrames(3);
    const std::vector<std::uint16_t> view = bench.BackPixels(RECT{16, 16, 528, 336});
    int checked = 0;
    for (std::int32_t y = 0; y < 20; ++y) {
      for (std::int32_t x = 0; x < 32; ++x) {
        if ((WarpCellFlags(x, y) & 0x40) == 0 || ReplaceFloorAt(x) >= 32) continue;
        const std::uint16_t* chip = WarpCellChip(effect->Warped(), x, y);
        for (int i = 0; i < 256; ++i) {
          ASSERT_EQ(view[(16 * y + i / 16) * 512 + 16 * x + i % 16], display(chip[i]))
              << x << "," << y << " pixel " << i;
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 100);
  }
}

// Reads the heads of the view's first row after the effects before it have laid their nodes.
class ReplaceHeadProbe final : public SceneEffect {
 public:
  void DrawAfterMap() override {
    SortedTileMap* tiles = SortedTiles(*Game::Instance());
    signatures.clear();
    for (std::int32_t x = 0; x < kTileColumns; ++x) {
      signatures.push_back(tiles->lists->heads[0][x].signature);
    }
  }
  std::vector<std::uint32_t> signatures;
};

TEST(ReplaceTiles, ANodeUnderEverythingMarksTheTilesCompositeChanged) {
  EffectBench bench(WarpTileOptions());
  AddReplace(bench, 1, 0);
  auto probe = std::make_unique<ReplaceHeadProbe>();
  bench.AddEffectObject(probe.get());
  bench.StartAndPrepare();
  bench.RunFrames(1);
  ASSERT_EQ(probe->signatures.size(), static_cast<std::size_t>(kTileColumns));
  for (std::int32_t x = 0; x < kWarpWaterColumns; ++x) {
    // Row 0: the cells with flag 0x40 are those with x mod 4 = 1 or 3.
    if ((WarpCellFlags(x, 0) & 0x40) != 0) {
      EXPECT_EQ(probe->signatures[x], kMixedSignature) << x;
    } else {
      EXPECT_NE(probe->signatures[x], kMixedSignature) << x;
    }
  }
}

// Takes nodes until `leave` are left in the frame's pool, before the effect under test.
class ReplacePoolFiller final : public SceneEffect {
 public:
  explicit ReplacePoolFiller(std::uint32_t leave) : leave_(leave) {}
  void DrawAfterMap() override {
    SortedTileMap* tiles = SortedTiles(*Game::Instance());
    while (tiles->lists->count < kTileNodeCount - leave_) {
      tiles->AddNode(TileNode::Colour(12, 0, 0, 0));
    }
  }

 private:
  std::uint32_t leave_;
};

TEST(ReplaceTiles, AFullNodePoolStopsTheLayerQuietly) {
  for (const std::uint32_t leave : {0u, 3u}) {
    SCOPED_TRACE(leave);
    EffectBench bench(WarpTileOptions());
    auto filler = std::make_unique<ReplacePoolFiller>(leave);
    bench.AddEffectObject(filler.get());
    ChipReplaceEffect* effect = AddReplace(bench, 1, 2);
    bench.StartAndPrepare();
    const std::uint32_t dropped = bench.sorted()->droppedNodes;
    bench.RunFrames(1);
    EXPECT_EQ(bench.sorted()->droppedNodes, dropped);
    // The first `leave` flagged tiles in row order got theirs.
    int found = 0;
    int expected = 0;
    for (std::int32_t y = 0; y < kTileRows; ++y) {
      for (std::int32_t x = 0; x < kTileColumns; ++x) {
        const bool wanted = (WarpCellFlags(x, y) & 0x40) != 0 && ReplaceFloorAt(x) < 32 &&
                            expected < static_cast<int>(leave);
        expected += wanted ? 1 : 0;
        int here = 0;
        for (const BenchNode& node : bench.NodesAt(y, x)) here += node.op == 20 ? 1 : 0;
        EXPECT_EQ(here, wanted ? 1 : 0) << x << "," << y;
        found += here;
      }
    }
    EXPECT_EQ(found, static_cast<int>(leave));
    (void)effect;
  }
}

}  // namespace
}  // namespace chipwarptest
