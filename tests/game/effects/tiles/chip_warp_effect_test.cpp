// Effects 1 and 24 on the effect bench: the warped picture against its source, the waves moved
// by the clock and message 270, the darkened source outside scene kind 1, the hand-over to each
// map class and the overlay of type 24.

#include "game/effects/tiles/chip_warp_effect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/world/game.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/tile_list.h"
#include "tests/game/effects/tiles/chip_warp_fixture.h"
#include "tests/support/effect_bench.h"

namespace chipwarptest {
namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;

ChipWarpEffect* AddWarp(EffectBench& bench, std::int32_t type, const SceneEffectParams& params) {
  auto* effect = dynamic_cast<ChipWarpEffect*>(bench.AddEffect(type, params));
  // A gtest ASSERT needs a function that returns void, so a failed cast is only recorded here and
  // the null still goes back to the caller.
  EXPECT_NE(effect, nullptr);
  return effect;
}

// The warped picture against the source read through `table`.
void ExpectWarpedBy(const ChipWarpEffect& effect, const ChipWarp::RowTable& table) {
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      const std::int32_t sx = (table[y].columnOffset + x) % 64;
      // The two pictures are laid out differently: the source is 64 rows of 64 pixels, the warped
      // one 16 chips of 256 pixels each. Pixel (17, 0) is at index 17 in the source but at 257 in
      // the warped picture, which is why WarpChipAt does the lookup.
      ASSERT_EQ(WarpChipAt(effect.Warped(), x, y), effect.Source()[table[y].sourceRow * 64 + sx])
          << x << "," << y;
    }
  }
}

TEST(WarpEffect, BothTypesPassEverySlotOnToTheirNeighbours) {
  for (const std::int32_t type : {1, 24}) {
    SCOPED_TRACE(type);
    EffectBench bench(WarpTileOptions());
    EXPECT_EQ(qrvtest::NeighbourPasses(bench, type), qrvtest::ExpectedNeighbourPasses());
  }
}

TEST(WarpEffect, StillWavesLeaveTheSourceAsItIs) {
  for (const std::int32_t type : {1, 24}) {
    SCOPED_TRACE(type);
    WarpChipMap map;
    map.FillBlock(3, 5);
    // The bench options keep a pointer to the map, so the map is declared first and outlives the
    // bench.
    EffectBench bench(WarpCustomOptions(&map, 1));
    bench.SetClock(99'000, 99'000, 99'000);
    // P9 picks the block to read, here 3, whose cells show chips 5 to 20. The other parameters are
    // 0, so the clock of 99,000 has no speed or drift to act on and every pixel maps to itself.
    ChipWarpEffect* effect = AddWarp(bench, type, WarpParams({0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(effect->Warped(), nullptr);
    bench.StartAndPrepare();
    ASSERT_TRUE(effect->Ready());
    for (std::int32_t y = 0; y < 64; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        ASSERT_EQ(effect->Source()[y * 64 + x], WarpSourcePixel(5, x, y));
        ASSERT_EQ(WarpChipAt(effect->Warped(), x, y), WarpSourcePixel(5, x, y)) << x << "," << y;
      }
    }
  }
}

TEST(WarpEffect, TheClockAndMessage270MoveTheWaves) {
  WarpChipMap map;
  map.FillBlock(0, 1);
  EffectBench bench(WarpCustomOptions(&map, 1));
  // One column-drift step: P1 x T = 65536 shifts every row by one pixel.
  ChipWarpEffect* drift = AddWarp(bench, 1, WarpParams({0, 256}));
  const SceneEffectParams waveParams = WarpParams({0, 3, -7, 5, 4, 3, 2, 40, 25});
  ChipWarpEffect* waves = AddWarp(bench, 1, waveParams);
  bench.StartAndPrepare();
  bench.SetClock(256, 256, 256);
  drift->DrawBeforeMap();
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      ASSERT_EQ(WarpChipAt(drift->Warped(), x, y), WarpSourcePixel(1, (x + 1) % 64, y));
    }
  }

  // 270's words are (ox, oy): ox takes columns away, oy rows and both phases.
  const struct {
    std::int32_t ox, oy;
  } offsets[] = {{0, 0}, {-2 * 65'536, 0}, {0, -3 * 65'536}, {70'000, -300'000}};
  for (const auto& o : offsets) {
    SCOPED_TRACE(::testing::Message() << o.ox << " " << o.oy);
    // One message reaches both effects, so drift is checked against the same offsets as waves.
    EXPECT_TRUE(bench.SendMessage(ChipWarpEffect::kOffsetMessage, o.ox, o.oy));
    EXPECT_EQ(waves->OffsetX(), o.ox);
    EXPECT_EQ(waves->OffsetY(), o.oy);
    bench.SetClock(9'000, 9'000, 9'000);
    drift->DrawBeforeMap();
    waves->DrawBeforeMap();
    ExpectWarpedBy(*waves, WarpTableModel(ChipWarp::TileWaves(waveParams), 9'000, o.ox, o.oy));
    // Worked through for the last pair at clock 9,000: the column offset is (256 x 9000 - 70000 +
    // 32768) >> 16 = 34 and the row offset (300000 + 32768) >> 16 = 5. With ox at 0 the column
    // offset would be 35, so offsets that are not whole pixels are covered as well.
    ExpectWarpedBy(*drift, WarpTableModel({.columnDrift = 256}, 9'000, o.ox, o.oy));
  }
  // Clearly seen on still waves: ox = -2 columns moves the picture two pixels left.
  bench.SendMessage(ChipWarpEffect::kOffsetMessage, -2 * 65'536, -3 * 65'536);
  // At clock 0 the drift of 256 adds nothing, which leaves the offsets alone: 2 columns and 3
  // rows, so the top left pixel shows source pixel (2, 3).
  bench.SetClock(0, 0, 0);
  drift->DrawBeforeMap();
  EXPECT_EQ(WarpChipAt(drift->Warped(), 0, 0), WarpSourcePixel(1, 2, 3));
}

TEST(WarpEffect, TheKeyDarkensTheSourceOutsideSceneKindOne) {
  for (const bool rgb565 : {true, false}) {
    for (const std::int32_t kind : {0, 1, 2, 3}) {
      for (const std::int32_t key : {0, 8, 32}) {
        SCOPED_TRACE(::testing::Message()
                     << (rgb565 ? "565" : "555") << " kind " << kind << " key " << key);
        WarpChipMap map;
        map.FillBlock(0, 1);
        EffectBench bench(WarpCustomOptions(&map, kind, rgb565));
        ChipWarpEffect* effect = AddWarp(bench, 1, WarpParams({key}));
        bench.StartAndPrepare();
        std::vector<std::uint16_t> expected(ChipWarp::kPixels);
        // The expected picture comes from ChipWarp::BuildSource itself, so this checks which key
        // the effect applies, 0 in scene kind 1 and P0 in the others, rather than the darkening
        // arithmetic.
        ChipWarp::BuildSource(expected.data(), map, 0, kind == 1 ? 0 : key);
        EXPECT_EQ(
            std::vector<std::uint16_t>(effect->Source(), effect->Source() + ChipWarp::kPixels),
            expected);
        if (key != 0 && kind != 1) {
          EXPECT_NE(expected[17], WarpSourcePixel(1, 1, 1));
        }
      }
    }
  }
}

TEST(WarpEffect, AChipTheMapDoesNotHoldIsBlack) {
  EffectBench bench(WarpTileOptions());
  // Cell (1, 82) is column 1, row 2 of block 0, whose rows start at 80, so it covers source pixels
  // x 16..31, y 32..47. It has to change before the prepare, which builds the source from the map.
  bench.map().Cell(1, 82).lower = 4000;
  ChipWarpEffect* effect = AddWarp(bench, 1, {});
  bench.StartAndPrepare();
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      const bool missing = x / 16 == 1 && y / 16 == 2;
      const std::uint16_t* chip =
          bench.map().ChipPixels(bench.map().Cell(x / 16, 80 + y / 16).lower);
      // Only the changed cell may lack pixels. Stopping here on a mismatch also keeps the next
      // check from reading through a null chip.
      ASSERT_EQ(chip == nullptr, missing);
      ASSERT_EQ(effect->Source()[y * 64 + x], missing ? 0 : chip[(y % 16) * 16 + x % 16])
          << x << "," << y;
    }
  }
}

TEST(WarpEffect, TypeOneHandsItsPictureToTheMapOfEachKind) {
  {
    SCOPED_TRACE("sorted: the animated base texture, kept when one is set and the key is not 0");
    for (const std::int32_t key : {0, 5}) {
      EffectBench bench(WarpTileOptions());
      ChipWarpEffect* first = AddWarp(bench, 1, WarpParams({key}));
      ChipWarpEffect* second = AddWarp(bench, 1, WarpParams({key}));
      bench.StartAndPrepare();
      // The effects are prepared in the order they were added: with key 0 the second replaces what
      // the first handed over, with key 5 it finds a texture already set and leaves it.
      EXPECT_EQ(bench.sorted()->waterBase, key == 0 ? second->Warped() : first->Warped()) << key;
    }
  }
  {
    SCOPED_TRACE("layered: light bank P0");
    EffectBench bench(WarpTileOptions(0));
    ChipWarpEffect* effect = AddWarp(bench, 1, WarpParams({3}));
    bench.StartAndPrepare();
    // For scene kind 0 WarpTileOptions leaves out the tile spec and the bench runs on a layered
    // map, which this cast depends on.
    auto& layered = static_cast<LayeredChipMap&>(bench.map());
    EXPECT_EQ(layered.lights[3], effect->Warped());
    EXPECT_NE(layered.lightBankMask & (1u << 3), 0u);
  }
  {
    SCOPED_TRACE("type 24 hands nothing over");
    EffectBench bench(WarpTileOptions());
    AddWarp(bench, 24, {});
    bench.StartAndPrepare();
    EXPECT_EQ(bench.sorted()->waterBase, nullptr);
  }
}

// Op-20 nodes of type 24's picture in front of every tile without depth; `expectAny` false: none.
void ExpectOverlay(EffectBench& bench, const ChipWarpEffect& effect, bool expectAny) {
  const SortedTileMap& tiles = *bench.sorted();
  // A scroll of (40, 24) puts map cell (2, 1) at the top left of the view. The chip a tile shows
  // follows from its map cell, not from its place in the view.
  const std::int32_t left = tiles.scrollX / 16;
  const std::int32_t top = tiles.scrollY / 16;
  int found = 0;
  for (std::int32_t row = 0; row < kTileRows; ++row) {
    for (std::int32_t column = 0; column < kTileColumns; ++column) {
      const std::int32_t x = left + column;
      const std::int32_t y = top + row;
      const std::vector<BenchNode> nodes = bench.NodesAt(row, column);
      ASSERT_FALSE(nodes.empty());
      // Op 20 alone does not identify the overlay, because a type 1 picture reaches the water
      // tiles with the same op; the source pointer ties the node to this effect.
      const bool overlaid = nodes[0].op == 20 && nodes[0].depth == 0 &&
                            WarpNodeSource(nodes[0]) == WarpCellChip(effect.Warped(), x, y);
      EXPECT_EQ(overlaid, expectAny && x < kWarpWaterColumns) << x << "," << y;
      found += overlaid ? 1 : 0;
    }
  }
  // With 2 columns scrolled off, 8 of the 10 water columns are left in view.
  EXPECT_EQ(found, expectAny ? (kWarpWaterColumns - left) * kTileRows : 0);
}

TEST(WarpEffect, TypeTwentyFourOverlaysSortedMapsOnlyAndNotUnderAPictureView) {
  {
    SCOPED_TRACE("sorted map");
    qrvtest::EffectBenchOptions options = WarpTileOptions();
    options.scrollX = 40;
    options.scrollY = 24;
    EffectBench bench(options);
    ChipWarpEffect* effect = AddWarp(bench, 24, {});
    bench.StartAndPrepare();
    bench.RunFrames(1);
    ExpectOverlay(bench, *effect, true);
    bench.OpenPictureView();
    ASSERT_NE(bench.game().pictureView, nullptr);
    bench.RunFrames(1);
    ExpectOverlay(bench, *effect, false);
    bench.ClosePictureView();
    bench.RunFrames(1);
    ExpectOverlay(bench, *effect, true);
  }
  {
    SCOPED_TRACE("type 1 lays nothing itself: its picture reaches the water through the map");
    EffectBench bench(WarpTileOptions());
    ChipWarpEffect* effect = AddWarp(bench, 1, {});
    bench.StartAndPrepare();
    bench.RunFrames(1);
    for (std::int32_t row = 0; row < kTileRows; ++row) {
      for (std::int32_t column = 0; column < kTileColumns; ++column) {
        int shown = 0;
        for (const BenchNode& node : bench.NodesAt(row, column)) {
          if (node.op != 20) continue;
          // This bench is not scrolled, so the view's column and row serve as the map cell.
          EXPECT_EQ(WarpNodeSource(node), WarpCellChip(effect->Warped(), column, row));
          ++shown;
        }
        EXPECT_EQ(shown, column < kWarpWaterColumns ? 1 : 0) << column << "," << row;
      }
    }
  }
  {
    SCOPED_TRACE("layered map");
    EffectBench bench(WarpTileOptions(0));
    ChipWarpEffect* effect = AddWarp(bench, 24, {});
    bench.StartAndPrepare();
    // There is no sorted map here whose nodes could be inspected, so the check is that the effect
    // prepares and gets through three frames.
    bench.RunFrames(3);
    EXPECT_TRUE(effect->Ready());
    EXPECT_EQ(bench.sorted(), nullptr);
  }
}

}  // namespace
}  // namespace chipwarptest
