// Recorded runs of the field effects bound to marked cells, map chips and the leader: the sample's
// two maps with their effects played for 120 frames on the fake clock with a seeded generator
// while the leader walks a fixed way (and, on the sorted map, a script works the chains), each
// frame through the game's own frame step, and the view summed every frame. The layered town
// shows the leader overlay, the wading ring and the door's chip lights under the light map; the
// sorted sample map the hanging chains, the wandering glows, steam from marked cells and the
// spark fountain on the software path. The sums of each run are kept in
// tests/golden/effects/<scene>-<565|555>.sums, one frame a line; QRV_UPDATE_GOLDEN=1 rewrites them.
// QRV_DUMP_FRAMES=<folder> writes every 30th frame of each run there as an image, to look at.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "tests/game/effects/golden/recorded_scene.h"
#include "tests/game/field/maps/figure_sprites.h"
#include "tests/support/effect_bench.h"
#include "tools/effect_writers/chain_sheets.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace recordedscene::effectscenes2 {
namespace {

constexpr int kRunFrames = 120;

// RGB555 from 5-bit channels.
constexpr std::uint16_t Rgb5(int red, int green, int blue) {
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

// A disc of `radius` pixels about the chip's centre in `colour`; the corners are hidden.
qrvtools::ChipFields DiscChip(double radius, std::uint16_t colour) {
  qrvtools::ChipFields chip;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const double dx = column - 7.5;
      const double dy = row - 7.5;
      if (dx * dx + dy * dy < radius * radius) {
        chip.pixels[row][column] = colour;
        chip.alphas[row][column] = 255;
      } else {
        chip.masks[row] |= static_cast<std::uint16_t>(0x8000 >> column);
      }
    }
  }
  return chip;
}

// The sprite effects' files of EFFECT.dat for the sorted map's run, from the test-data writers,
// every sprite opaque so that each stands out in the sums and the dumped frames: the chain links (a
// brown rope from chip 16, an iron chain from 192) and their splash, eight steam puffs that widen
// and pale, the glow of the wanderers as pattern 0's first chip, and the fountain's texture (read
// into picture layer 2 whenever the screen has a device, though only the device path draws it):
// pale blue stripes.
qrvtest::EntryBytes SortedRunEntries() {
  qrvtest::EntryBytes entries;
  entries[0x3C] = qrvtools::BuildChainLinkSheet(Rgb5(17, 11, 5), Rgb5(19, 19, 21));
  entries[0x3D] = qrvtools::BuildSplashChips(Rgb5(25, 29, 31));
  entries[0x3E] = qrvtools::BuildSplashPatterns();
  std::vector<qrvtools::ChipFields> puffs;
  for (int k = 0; k < 8; ++k) {
    puffs.push_back(DiscChip(3.0 + 0.6 * k, Rgb5(24 + k, 24 + k, 25 + k / 2)));
  }
  entries[0x04] = qrvtools::BuildChips(puffs);
  const qrvtools::ChipFields glow = DiscChip(6.5, Rgb5(31, 29, 18));
  entries[0x36] = qrvtools::BuildChips(std::span<const qrvtools::ChipFields>(&glow, 1));
  qrvtools::PatternCells pattern;
  pattern.fill(qrvtools::kNoChip);
  pattern[12] = 0;
  entries[0x37] = qrvtools::BuildPatterns(std::span<const qrvtools::PatternCells>(&pattern, 1));
  qrvtools::ImageResource texture;
  texture.width = 256;
  texture.height = 256;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const bool stripe = (x / 8 + y / 32) % 2 == 0;
      texture.pixels.push_back(stripe ? Rgb5(24, 28, 31) : Rgb5(12, 16, 28));
      texture.alpha.push_back(stripe ? 24 : 8);
    }
  }
  entries[0x22] = qrvtools::BuildImage(texture);
  return entries;
}

// The layered map's files, which it reads while it lives, and the leader's figures (one per
// pattern the walk shows), which it is drawn from.
struct LayeredFiles {
  LayeredMapFiles map;
  maptest::FigureSprites figures{std::vector<std::uint16_t>(16, 0x7C00)};
};

// The town (the layered map) under a light map on the device path, the row in front of the
// house's wall marked 0x20 and a ford of water cells across the path: the leader walks up
// the path, wading through the ford (the water line a cell above its feet), and along the
// house's front, where the leader overlay draws it through the roof, with its light about it
// and the door's two cells pulsing as lamps.
SceneSetUp TownLeaderBehindTheHouse(std::shared_ptr<LayeredFiles> files) {
  SceneSetUp run;
  run.options.effectEntries = SampleEffectEntries();
  run.options.sceneKind = 0;
  run.options.enable3D = true;
  run.scrollCells = RECT{0, 0, 40, 30};
  run.redrawAfterPrepare = true;
  std::vector<POINT> way;
  Line(way, {20, 17}, {20, 11});
  Line(way, {20, 11}, {15, 11});
  run.walk.cells = way;
  run.populate = [files](EffectBench& bench) {
    qrvtools::MapText town = SampleMap("town");
    for (int x = 14; x <= 25; ++x) town.spec.Cell(x, 11).flags |= 0x20;
    // A shallow ford across the path and the grass beside it: water cells that let the wading
    // ring show (0x10).
    for (int y = 13; y <= 16; ++y) {
      for (int x = 17; x <= 22; ++x) {
        qrvtools::MapFileCellFields& cell = town.spec.Cell(x, y);
        cell.lower = 3;
        cell.flags |= 0x10;
      }
    }
    LoadLayeredMap(bench, files->map, town);
    DressLeader(bench, files->figures);
    ASSERT_NE(bench.AddEffect(31), nullptr);
    // Mode 0 with the water line at 48, a cell above the leader's height of 32.
    ASSERT_NE(bench.AddEffect(13, EffectParams({0, 2})), nullptr);
    // The door (lower chip 7): lights of radius 40 that brighten by 40..100 over 32 frames.
    ASSERT_NE(bench.AddEffect(7, EffectParams({0, 7, 100, 40, 60, 32})), nullptr);
    ASSERT_NE(bench.AddEffect(6, LightParams(200)), nullptr);
  };
  return run;
}

// The sample's sorted tile map (as the sprite-overlay scene, which also draws the game's overlay
// sprites) about the chains' anchors (map x 1344..1712, hanging from y 0), on the software path.
// A pool of water lies along the top under the chains, and five cells below it show the water
// chip in their third field, steam rising from them. The leader walks down and right, so the
// view follows it from the chains' tops down to the fountain of group 0 at (1720, 400). The
// script releases the two hanging chains, then lets the two lying ones go and drops one of them
// to the lower floor.
SceneSetUp SortedChainsGlowsSteamAndSparks(std::shared_ptr<maptest::FigureSprites> figures) {
  SceneSetUp run;
  run.options.effectEntries = SortedRunEntries();
  run.options.soundEntries = {{0x2B, {0}}};
  run.options.sceneKind = 2;
  run.options.enable3D = false;
  qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
  qrvtools::MapFileCellFields water;
  water.lower = 5;
  spec.FillRect(81, 0, 37, 7, water);
  for (const POINT vent :
       {POINT{88, 13}, POINT{92, 15}, POINT{97, 12}, POINT{102, 14}, POINT{107, 13}}) {
    spec.Cell(vent.x, vent.y).extra = 5;
  }
  run.options.mapSpec = spec;
  run.scrollCells = RECT{81, 0, 86, 10};
  run.redrawAfterPrepare = true;
  std::vector<POINT> way;
  Line(way, {98, 10}, {98, 20});
  Line(way, {98, 20}, {102, 20});
  run.walk.cells = way;
  run.populate = [figures](EffectBench& bench) {
    DressLeader(bench, *figures);
    ASSERT_NE(bench.AddEffect(27), nullptr);
    ASSERT_NE(bench.AddEffect(21), nullptr);
    // Puffs 0..7 over a life of 48 frames (spread 25 %), 3 cells high rising 2, a sway of 6
    // pixels turning once in 32 frames, a quarter fading in and out, from the water chip.
    ASSERT_NE(bench.AddEffect(2, EffectParams({0, 8, 48, 25, 3, 2, 6, 32, 25, 25, 5})), nullptr);
    ASSERT_NE(bench.AddEffect(16, EffectParams({0})), nullptr);
  };
  run.scripts = [](EffectBench& bench, int frame) {
    if (frame == 4) {
      bench.SendMessage(275, 0, 2);
      bench.SendMessage(275, 3, 2);
    } else if (frame == 24) {
      bench.SendMessage(275, 1, 2);
      bench.SendMessage(275, 2, 2);
    } else if (frame == 48) {
      bench.SendMessage(275, 2, 3);
    }
  };
  return run;
}

const std::vector<SceneRow>& RunRows() {
  static const std::vector<SceneRow> rows = {
      {"town-leader-wading-lamps",
       [] { return TownLeaderBehindTheHouse(std::make_shared<LayeredFiles>()); }},
      {"field-chains-glows-steam-sparks",
       [] {
         return SortedChainsGlowsSteamAndSparks(
             std::make_shared<maptest::FigureSprites>(std::vector<std::uint16_t>(16, 0x001F)));
       }},
  };
  return rows;
}

std::string RunFileName(const char* scene, bool rgb565) {
  return std::string(scene) + (rgb565 ? "-565" : "-555");
}

// The row's set-up on the screen the run asks for; the row chooses the device path itself.
SceneSetUp RunOnScreen(const SceneRow& row, bool rgb565) {
  SceneSetUp run = row.make();
  run.options.rgb565 = rgb565;
  return run;
}

class EffectScenesIIGolden : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(EffectScenesIIGolden, FrameSumsMatchTheRecordedRun) {
  const auto [index, rgb565] = GetParam();
  const SceneRow& row = RunRows()[static_cast<std::size_t>(index)];
  CheckRecordedRun(RunFileName(row.name, rgb565), RunOnScreen(row, rgb565), kRunFrames);
}

INSTANTIATE_TEST_SUITE_P(Runs, EffectScenesIIGolden,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(RunRows().size())),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return TestName(RunFileName(
                               RunRows()[static_cast<std::size_t>(std::get<0>(info.param))].name,
                               std::get<1>(info.param)));
                         });

// The same run twice in one process gives the same frames.
TEST(EffectScenesIIDeterminism, ARunRepeatedGivesTheSameSums) {
  for (const SceneRow& row : RunRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Play(RunOnScreen(row, true), 40), Play(RunOnScreen(row, true), 40));
  }
}

}  // namespace
}  // namespace recordedscene::effectscenes2
