// The metaball scene in a game on the effect bench: its tile nodes (glowing cells, rings, glow
// block), the actors it draws with their shade, the sounds of a whole run from the core's swell
// to the burst, the map kinds it works on, and an effect a script adds after the scene started.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/staged/metaball.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/support/effect_bench.h"

namespace {

using qrvtest::BenchNode;
using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An image resource: header, RGB555 pixels, alphas 0..32.
std::vector<std::uint8_t> Image(std::int32_t width, std::int32_t height, std::uint16_t colour,
                                std::uint8_t alpha) {
  std::vector<std::uint8_t> out;
  PutI32(out, width);
  PutI32(out, height);
  for (std::int32_t i = 0; i < width * height; ++i) {
    const auto pixel = static_cast<std::uint16_t>(colour + i);
    out.push_back(static_cast<std::uint8_t>(pixel));
    out.push_back(static_cast<std::uint8_t>(pixel >> 8));
  }
  for (std::int32_t i = 0; i < width * height; ++i) out.push_back(alpha);
  return out;
}

std::vector<std::uint8_t> GlowRows(std::size_t size) {
  std::vector<std::uint8_t> rows(size);
  for (std::size_t i = 0; i < size; ++i) rows[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return rows;
}

// The view's map position: the scene (map x 640..900, y 280..600) lies inside the view.
constexpr std::int32_t kScrollX = 512;
constexpr std::int32_t kScrollY = 240;

EffectBenchOptions Options(std::int32_t sceneKind = 1, std::size_t rowBytes = 1024) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.scrollX = kScrollX;
  options.scrollY = kScrollY;
  options.enable3D = false;
  options.effectEntries = {
      {0x45, Image(16, 16, 0x1234, 32)}, {0x46, GlowRows(rowBytes)}, {0x47, Image(256, 1, 0, 16)}};
  options.soundEntries = {{0x62, {0}}, {0x6F, {0}}};
  return options;
}

// The view tile of map cell (x, y).
struct Tile {
  std::int32_t row;
  std::int32_t column;
};
constexpr Tile TileOf(std::int32_t x, std::int32_t y) {
  return Tile{y - kScrollY / 16, x - kScrollX / 16};
}

std::vector<BenchNode> NodesWith(EffectBench& bench, Tile tile, std::uint8_t op,
                                 std::uint16_t depth) {
  std::vector<BenchNode> found;
  for (const BenchNode& node : bench.NodesAt(tile.row, tile.column)) {
    if (node.op == op && node.depth == depth) found.push_back(node);
  }
  return found;
}

class MetaballBenchTest : public ::testing::Test {
 protected:
  // Start-up builds the sine table; the bench does not run it.
  MetaballBenchTest() { BuildSineTable(); }

  MetaballEffect* Add(EffectBench& bench, std::int32_t p0 = 0) {
    SceneEffectParams params{};
    params.value[0] = p0;
    auto* fx = dynamic_cast<MetaballEffect*>(bench.AddEffect(10, params));
    EXPECT_NE(fx, nullptr);
    return fx;
  }
  static void Send(EffectBench& bench, std::int32_t id, int times = 1) {
    for (int i = 0; i < times; ++i) bench.SendMessage(id);
  }
};

TEST_F(MetaballBenchTest, StartLoadsTheTablesAndTheGlowRows) {
  EffectBench bench(Options());
  MetaballEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EXPECT_TRUE(fx->Ready());
  // Palette entry i: colour i, weight 16 * 255 / 32.
  EXPECT_EQ(fx->PaletteTable()[0], 127u << 16);
  EXPECT_EQ(fx->PaletteTable()[200], 200u | 127u << 16);
  EXPECT_EQ(fx->GlowRows()[0], 1);
  EXPECT_EQ(fx->GlowRows()[1023], static_cast<std::uint8_t>(1023 * 7 + 1));
}

// A short entry leaves zeros after it, a long one is cut at 16 rows of 64 bytes.
TEST_F(MetaballBenchTest, GlowRowsAreReadWithTheirCapacity) {
  for (const std::size_t size : {std::size_t{100}, std::size_t{5000}}) {
    EffectBench bench(Options(1, size));
    MetaballEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    EXPECT_EQ(fx->GlowRows()[99], static_cast<std::uint8_t>(99 * 7 + 1)) << size;
    EXPECT_EQ(fx->GlowRows()[100], size > 100 ? static_cast<std::uint8_t>(100 * 7 + 1) : 0) << size;
    EXPECT_EQ(fx->GlowRows()[1023], size > 1023 ? static_cast<std::uint8_t>(1023 * 7 + 1) : 0)
        << size;
  }
}

TEST_F(MetaballBenchTest, TheGlowingCellsDrawCopiesOfTheirChipsEveryFrame) {
  EffectBench bench(Options());
  MetaballEffect* fx = Add(bench);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  const std::int32_t columns[4] = {42, 43, 52, 53};
  const std::int32_t rows[4] = {24, 25, 34, 35};
  SortedTileMap* map = bench.sorted();
  ASSERT_NE(map, nullptr);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const std::vector<BenchNode> nodes = NodesWith(bench, TileOf(columns[c], rows[r]), 0, 512);
      const std::int32_t chip = map->Cell(columns[c], rows[r]).lower;
      if (chip >= map->table.chipCount) {
        EXPECT_TRUE(nodes.empty());
        continue;
      }
      ASSERT_EQ(nodes.size(), 1u) << columns[c] << "," << rows[r];
      EXPECT_FALSE(nodes[0].second);
      const int record = 32 + r * 4 + c;
      EXPECT_EQ(nodes[0].operand[0] | nodes[0].operand[1] << 8, record);
      EXPECT_EQ(std::memcmp(&fx->CellChip(record), &map->table.chips[chip], sizeof(MapChip)), 0);
    }
  }
}

TEST_F(MetaballBenchTest, RingsFromPhaseSixAndTheGlowBlockFromPhaseSeven) {
  EffectBench bench(Options());
  MetaballEffect* fx = Add(bench);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  // No ring before phase 6: the first burst target's tile has no span node.
  const Tile ring = TileOf(740 / 16, 474 / 16);
  EXPECT_TRUE(NodesWith(bench, ring, 24, 512).empty());
  Send(bench, 258);
  Send(bench, 260, 5);
  ASSERT_EQ(fx->Phase(), 6);
  bench.RunFrames(1);
  EXPECT_FALSE(NodesWith(bench, ring, 24, 512).empty());
  const Tile upper = TileOf(46, 18);
  const Tile lower = TileOf(49, 33);
  EXPECT_TRUE(NodesWith(bench, upper, 26, 513).empty());

  Send(bench, 260);
  ASSERT_EQ(fx->Phase(), 7);
  bench.RunFrames(60);
  const std::vector<BenchNode> glow = NodesWith(bench, upper, 26, 513);
  ASSERT_EQ(glow.size(), 1u);
  EXPECT_TRUE(glow[0].second);
  const std::vector<BenchNode> weighed = NodesWith(bench, lower, 27, 513);
  ASSERT_EQ(weighed.size(), 1u);
  EXPECT_TRUE(weighed[0].second);
  EXPECT_EQ(fx->Glow(), 60 * 256 * 256 / 30'720);
  // The whole block: 4 x 16 cells, each with one glow node.
  int blockNodes = 0;
  for (std::int32_t y = 18; y < 34; ++y) {
    for (std::int32_t x = 46; x < 50; ++x) {
      blockNodes += static_cast<int>(NodesWith(bench, TileOf(x, y), y < 30 ? 26 : 27, 513).size());
    }
  }
  EXPECT_EQ(blockNodes, 64);
}

TEST_F(MetaballBenchTest, AWholeRunPlaysEachSoundOnce) {
  EffectBench bench(Options());
  MetaballEffect* fx = Add(bench);
  bench.StartAndPrepare();
  Send(bench, 258);
  Send(bench, 260, 2);
  ASSERT_EQ(fx->Phase(), 3);
  const int start = bench.frame();
  bench.RunFrames(300);
  EXPECT_EQ(fx->Phase(), 6);
  // The swell takes 120 frames, the contraction 10 and the flight 120.
  const std::vector<EffectBench::PlayedSound> expected = {
      {MetaballEffect::kCoreSound, start + 120}, {MetaballEffect::kBurstSound, start + 250}};
  EXPECT_EQ(bench.sounds(), expected);
}

TEST_F(MetaballBenchTest, ActorsAreDrawnByTheEffectWithTheirDistanceShade) {
  const struct {
    std::int32_t g;
    std::int32_t weight;
  } bands[] = {{0, 256}, {20, 256}, {31, 256}, {32, 256}, {40, 171}, {55, 11},
               {56, 0},  {60, 64},  {71, 240}, {72, 256}, {80, 256}, {500, 256}};
  for (const auto& band : bands) {
    EXPECT_EQ(MetaballEffect::ShadeWeight(band.g), band.weight) << band.g;
    Actor actor{};
    actor.DispPosX = 752;
    actor.DispPosY = 592 + band.g - 16;
    actor.DispPosZ = 16;
    EXPECT_EQ(MetaballEffect::ActorShade(actor), band.weight) << band.g;
  }
  Actor left{};
  left.DispPosX = 511;
  left.DispPosY = 592;
  EXPECT_EQ(MetaballEffect::ActorShade(left), 0);

  EffectBench bench(Options());
  Add(bench);
  bench.StartAndPrepare();
  Game& game = bench.game();
  EXPECT_TRUE(game.DrawEffectActors(0, 0));
}

TEST_F(MetaballBenchTest, TheShadowBlendFollowsTheCellsUnderAnActorAtHeightSix) {
  EffectBench bench(Options());
  Map& map = bench.map();
  map.Cell(50, 30).cellFlags |= 0x80;
  map.Cell(51, 30).cellFlags &= static_cast<std::uint8_t>(~0x80);
  Actor actor{};
  actor.OldX = 50;
  actor.OldY = 30;
  actor.X = 51;
  actor.Y = 30;
  actor.BaseTime = 1000;
  actor.Interval = 4096;
  actor.DispPosZ = 96;
  EXPECT_EQ(MetaballEffect::ShadowBlend(actor, map, 1000), 32);
  EXPECT_EQ(MetaballEffect::ShadowBlend(actor, map, 1000 + 1024), 24);
  EXPECT_EQ(MetaballEffect::ShadowBlend(actor, map, 1000 + 4096), 0);
  actor.DispPosZ = 80;
  EXPECT_EQ(MetaballEffect::ShadowBlend(actor, map, 1000), 0);
}

// The balls are drawn into the back buffer after the map: the orbit balls' area differs from
// the same frame with a passive effect.
TEST_F(MetaballBenchTest, TheBallsAreDrawnOverTheView) {
  // Orbit ball 0 at map (689, 524): its box on the screen.
  const RECT box{16 + 689 - kScrollX - 24, 16 + 524 - kScrollY - 24, 16 + 689 - kScrollX + 24,
                 16 + 524 - kScrollY + 24};
  std::vector<std::uint16_t> drawn[2];
  for (const std::int32_t p0 : {0, 1}) {
    EffectBench bench(Options());
    Add(bench, p0);
    bench.StartAndPrepare();
    bench.RunFrames(2);
    drawn[p0] = bench.BackPixels(box);
  }
  ASSERT_EQ(drawn[0].size(), 48u * 48u);
  int changed = 0;
  for (std::size_t i = 0; i < drawn[0].size(); ++i) changed += drawn[0][i] != drawn[1][i];
  // The level-64 ball covers the middle of its box, not its corners.
  EXPECT_GT(changed, 200);
  EXPECT_EQ(drawn[0][0], drawn[1][0]);
}

// An actor right of x 511 gets a copy of its pattern's lower two rows drawn toward the shade
// colour (a sprite record, op 19) over its own chips; one left of it is drawn as the map would.
TEST_F(MetaballBenchTest, ActorsRightOfTheLineAreShaded) {
  EffectBenchOptions options = Options();
  options.scrollX = 256;
  options.scrollY = 240;
  EffectBench bench(options);
  // Pattern 0 of the main chip set: sixteen chips.
  ChipSet& chips = *bench.game().actorChips;
  ASSERT_GT(chips.patternCapacity, 0);
  for (std::uint16_t c = 0; c < 16; ++c) chips.patterns[0].cells[c] = c;
  // Standing one level above the ground, so that the ground's floor keeps their bottom row.
  bench.AddActor(20, 24, 2);
  bench.AddActor(47, 30, 2);
  Add(bench);
  bench.StartAndPrepare();
  bench.RunFrames(1);
  // The sprite ops in the tiles of each pattern row (0 = the bottom row) of an actor's box.
  const auto opsByRow = [&bench](std::int32_t x, std::int32_t y) {
    std::vector<std::vector<std::uint8_t>> rows(4);
    for (int k = 0; k < 4; ++k) {
      for (std::int32_t column = x - 1; column <= x + 2; ++column) {
        for (const BenchNode& node : bench.NodesAt(y - k - 15, column - 16)) {
          if (node.op == 5 || node.op == 19) rows[k].push_back(node.op);
        }
      }
    }
    return rows;
  };
  const auto has = [](const std::vector<std::uint8_t>& ops, std::uint8_t op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
  };
  const std::vector<std::vector<std::uint8_t>> plain = opsByRow(20, 24);
  const std::vector<std::vector<std::uint8_t>> shaded = opsByRow(47, 30);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(has(plain[k], 5)) << k;
    EXPECT_FALSE(has(plain[k], 19)) << k;
    EXPECT_TRUE(has(shaded[k], 5)) << k;
    // The brightened copy covers the lower two rows only.
    EXPECT_EQ(has(shaded[k], 19), k < 2) << k;
  }
  // In those rows the copy is drawn after (over) the actor's own chips.
  const std::vector<BenchNode> bottom = bench.NodesAt(30 - 15, 47 - 16);
  const auto at = [&bottom](std::uint8_t op) {
    return std::find_if(bottom.begin(), bottom.end(),
                        [op](const BenchNode& node) { return node.op == op; }) -
           bottom.begin();
  };
  EXPECT_LT(at(5), at(19));
}

// On a map without tile lists the scene still moves through its phases but inserts nothing,
// and the map draws its actors itself.
TEST_F(MetaballBenchTest, OtherMapKindsGetNoNodes) {
  for (const std::int32_t kind : {0, 2}) {
    EffectBench bench(Options(kind));
    MetaballEffect* fx = Add(bench);
    bench.StartAndPrepare();
    Send(bench, 258);
    Send(bench, 260, 5);
    bench.RunFrames(41);
    EXPECT_TRUE(fx->Done()) << kind;
    if (kind == 0) {
      EXPECT_EQ(bench.sorted(), nullptr);
      EXPECT_FALSE(bench.game().DrawEffectActors(0, 0));
    }
  }
}

// The effect draws the actors itself, so the actor pass ends at it; every other pass reaches
// the effect after it.
TEST_F(MetaballBenchTest, ItsNeighboursSeeEveryPassButTheActors) {
  EffectBench bench(Options());
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 10), qrvtest::ExpectedNeighbourPasses(true));
}

TEST_F(MetaballBenchTest, PassiveModeDrawsNothingOfItsOwn) {
  EffectBench bench(Options());
  MetaballEffect* fx = Add(bench, 1);
  bench.StartAndPrepare();
  bench.RunFrames(2);
  EXPECT_EQ(fx->LiveBalls(), 0);
  EXPECT_TRUE(NodesWith(bench, TileOf(42, 24), 0, 512).empty());
  EXPECT_FALSE(bench.game().DrawEffectActors(0, 0));
}

// A light map before the effect asks it for its lights each frame: even a passive effect gives
// the fixed light below the scene's centre, which lifts the darkness around it.
TEST_F(MetaballBenchTest, ALightMapTakesItsLights) {
  const auto darkness = [this](bool withMetaball) {
    EffectBench bench(Options());
    SceneEffectParams dark{};
    dark.value[3] = 200;
    for (int i = 4; i < 8; ++i) dark.value[i] = 256;
    auto* light = dynamic_cast<LightMap*>(bench.AddEffect(6, dark));
    EXPECT_NE(light, nullptr);
    if (withMetaball) Add(bench, 1);
    bench.StartAndPrepare();
    bench.RunFrames(1);
    std::int64_t sum = 0;
    for (std::int32_t row = 0; row < 22; ++row) {
      for (std::int32_t column = 0; column < 34; ++column) sum += light->Grid().At(column, row);
    }
    // The fixed light at map (768, 512) is view point (256, 272): grid column 16, row 17.
    return std::pair{sum, light->Grid().At(16, 17)};
  };
  const auto [plainSum, plainAt] = darkness(false);
  const auto [litSum, litAt] = darkness(true);
  EXPECT_EQ(plainAt, 200);
  EXPECT_LT(litAt, plainAt);
  EXPECT_LT(litSum, plainSum);
}

// Added by a script after the scene started: no Start, so nothing is drawn, but the phase
// messages are still taken.
TEST_F(MetaballBenchTest, AnEffectAddedAfterStartDrawsNothing) {
  EffectBench bench(Options());
  bench.StartAndPrepare();
  MetaballEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  Send(bench, 258);
  Send(bench, 260, 5);
  bench.RunFrames(3);
  EXPECT_FALSE(fx->Ready());
  EXPECT_EQ(fx->Phase(), 6);
  EXPECT_TRUE(NodesWith(bench, TileOf(42, 24), 0, 512).empty());
  EXPECT_TRUE(NodesWith(bench, TileOf(740 / 16, 474 / 16), 24, 512).empty());
  EXPECT_FALSE(bench.game().DrawEffectActors(0, 0));
  std::int32_t done = 7;
  bench.SendMessage(261, 0, 0, 0, 0, &done);
  EXPECT_EQ(done, 0);
}

}  // namespace
