// Recorded runs of the last scene effects on the fake clock with a seeded generator, each frame
// through the game's own frame step, the view summed every frame while the leader walks a fixed
// way and a script drives the effects with their messages. The sorted sample map shows the
// warped water handed to the map, the flagged tiles' cross-fade, the wisps, the storm sky, the
// spreading disc of the map's water and the falling flakes; the town (the layered map) the wavy
// background, the refraction ripples, the rain with its glints, a light pillar and bolts; and
// the town again under the event scene playing its four sequences in turn, in software and on
// the device. The sums of each run are kept in tests/golden/effects/<run>.sums, one frame a
// line; QRV_UPDATE_GOLDEN=1 rewrites them. QRV_DUMP_FRAMES=<folder> writes every 30th frame of
// each run there as an image, to look at.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/game/effects/golden/recorded_scene.h"
#include "tests/game/field/maps/figure_sprites.h"
#include "tests/support/effect_bench.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace recordedscene::effectscenes3 {
namespace {

constexpr int kFieldFrames = 240;
constexpr int kEventFrames = 1200;

// What a layered run keeps alive: the map's files and the leader's figures.
struct TownFiles {
  LayeredMapFiles map;
  maptest::FigureSprites figures{std::vector<std::uint16_t>(16, 0x7C1F)};
};

// The town with the figures on the leader.
void LoadTownWithFigures(EffectBench& bench, TownFiles& files, const qrvtools::MapText& town) {
  LoadLayeredMap(bench, files.map, town);
  DressLeader(bench, files.figures);
}

// The sorted sample map about the storm's cloud band (map rows 0..13 from column 31). The warp
// effects' source blocks (map rows 80..83) hold the map's water in columns 0..7 and its roof in
// columns 8..11, and a strip of cells below the band carries flag 0x40 for the flagged-tile
// layers. The leader walks along the band and down beside the strip, so the view follows it.
SceneSetUp SortedWarpStormDiscFlakes(std::shared_ptr<maptest::FigureSprites> figures) {
  SceneSetUp run;
  run.options.effectEntries = SampleEffectEntries();
  run.options.sceneKind = 1;
  run.options.enable3D = false;
  qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
  const qrvtools::MapFileCellFields water = spec.Cell(60, 40);
  const qrvtools::MapFileCellFields roof = spec.Cell(28, 16);
  spec.FillRect(0, 80, 8, 4, water);
  spec.FillRect(8, 80, 4, 4, roof);
  for (int y = 12; y <= 17; ++y) {
    for (int x = 44; x <= 56; ++x) spec.Cell(x, y).flags |= 0x40;
  }
  run.options.mapSpec = spec;
  run.scrollCells = RECT{16, 0, 40, 12};
  run.redrawAfterPrepare = true;
  std::vector<POINT> way;
  Line(way, {36, 6}, {52, 6});
  Line(way, {52, 6}, {52, 16});
  run.walk.cells = way;
  run.populate = [figures](EffectBench& bench) {
    DressLeader(bench, *figures);
    // The map's water (key 0): waves of 3 and 2 pixels drifting a column a frame.
    ASSERT_NE(bench.AddEffect(1, EffectParams({0, 256, 0, 3, 2, 1, 1, 30, 20})), nullptr);
    // Two flagged-tile layers of mask 0x40: the second pairs with the first by that key and lays
    // the cross-fade of both (a period of 64 frames) on the ground, whose tiles sit at depth 16,
    // under its depth key of 128; the first, its follower, lays nothing.
    ASSERT_NE(bench.AddEffect(28, EffectParams({1, 0, 0, 4, 0, 2, 0, 40, 0, 1, 64, 0})), nullptr);
    ASSERT_NE(bench.AddEffect(28, EffectParams({1, 128, 64, 0, 3, 0, 2, 0, 50, 2, 64, 8})),
              nullptr);
    ASSERT_NE(bench.AddEffect(22), nullptr);
    ASSERT_NE(bench.AddEffect(19), nullptr);
    ASSERT_NE(bench.AddEffect(30), nullptr);
    ASSERT_NE(bench.AddEffect(25), nullptr);
  };
  run.scripts = [](EffectBench& bench, int frame) {
    if (frame == 4) {
      bench.SendMessage(282, 1);
      bench.SendMessage(274, 48);
    } else if (frame == 60) {
      bench.SendMessage(270, -131'072, 65'536);
    } else if (frame == 100) {
      bench.SendMessage(271, 0);
    } else if (frame == 130) {
      bench.SendMessage(271, 1);
      bench.SendMessage(274, 16);
    } else if (frame == 150) {
      bench.SendMessage(282, 10);
    }
  };
  return run;
}

// The town with its forest rows 80..83 turned to a chequer of water and the pond's stone rim,
// the wavy layer's source block, so that its waves show. The
// pond's water is chip 0, whose pixels are the map's transparent key, so the wavy layer under
// the map shows there; its cells carry flag 0x40 for the rain's glints.
qrvtools::MapText TownWithWaterSource() {
  qrvtools::MapText town = SampleMap("town");
  for (int y = 80; y <= 83; ++y) {
    for (int x = 0; x <= 3; ++x) town.spec.Cell(x, y).lower = (x + y) % 2 == 0 ? 3 : 8;
  }
  for (int y = 16; y <= 20; ++y) {
    for (int x = 27; x <= 33; ++x) {
      qrvtools::MapFileCellFields& cell = town.spec.Cell(x, y);
      cell.lower = 0;
      cell.flags |= 0x40;
    }
  }
  return town;
}

// The town (the layered map): the wavy background under the map, the ripples, the rain and two
// lightning effects by the pond, a pillar (address 2) and three bolts (address 4). The leader
// walks up the path and along the pond.
SceneSetUp TownWaveRipplesRainLightning(std::shared_ptr<TownFiles> files) {
  SceneSetUp run;
  run.options.effectEntries = SampleEffectEntries();
  run.options.sceneKind = 0;
  run.scrollCells = RECT{0, 0, 40, 30};
  run.redrawAfterPrepare = true;
  std::vector<POINT> way;
  Line(way, {20, 24}, {20, 14});
  Line(way, {20, 14}, {25, 14});
  run.walk.cells = way;
  run.populate = [files](EffectBench& bench) {
    LoadTownWithFigures(bench, *files, TownWithWaterSource());
    ASSERT_NE(bench.AddEffect(12, EffectParams({300, -200, 3, 2, 5, 7, 900, -400, 0, 0, 0, 0})),
              nullptr);
    ASSERT_NE(bench.AddEffect(29), nullptr);
    ASSERT_NE(bench.AddEffect(14, EffectParams({0})), nullptr);
    ASSERT_NE(bench.AddEffect(5, EffectParams({1, 2, 23, 18, 6})), nullptr);
    ASSERT_NE(bench.AddEffect(5, EffectParams({0, 4, 16, 16, 3})), nullptr);
  };
  run.scripts = [](EffectBench& bench, int frame) {
    if (frame == 2) {
      bench.SendMessage(283, 1);
      bench.SendMessage(256, 2, 1);
    } else if (frame == 30) {
      bench.SendMessage(265, 256, 0);
      bench.SendMessage(256, 4, 1);
    } else if (frame == 120) {
      bench.SendMessage(265, 0, -256);
    } else if (frame == 150) {
      bench.SendMessage(256, 2, 10);
    } else if (frame == 180) {
      bench.SendMessage(6, 0);
    }
  };
  return run;
}

// When the script sends message 13 with each sequence: the build-up (120 frames), tremble (150)
// and first frames of the break of the sparks, the flying meshes with their trails, the
// camera's fall into the picture view with the landing mesh and the curtain (600 frames) and
// the start of its shake, and the arm reaching for the leader.
constexpr int kSequenceStarts[4] = {0, 290, 470, 1140};

// The town under the event scene, the leader walking the path so that the meshes of the first
// two sequences pass it and the arm follows it.
SceneSetUp TownEventScene(std::shared_ptr<TownFiles> files) {
  SceneSetUp run;
  run.options.effectEntries = SampleEffectEntries();
  run.options.sceneKind = 0;
  run.scrollCells = RECT{0, 0, 40, 30};
  run.redrawAfterPrepare = true;
  std::vector<POINT> way;
  Line(way, {20, 22}, {20, 13});
  Line(way, {20, 13}, {12, 13});
  run.walk.cells = way;
  run.populate = [files](EffectBench& bench) {
    LoadTownWithFigures(bench, *files, SampleMap("town"));
    ASSERT_NE(bench.AddEffect(32), nullptr);
  };
  run.scripts = [](EffectBench& bench, int frame) {
    for (int sequence = 0; sequence < 4; ++sequence) {
      if (frame == kSequenceStarts[sequence]) bench.SendMessage(13, sequence);
    }
  };
  return run;
}

// A run's rows: its name, its set-up, its length and whether it plays on both paths (the
// device's own drawing) or takes the path its set-up chose.
struct RunRow {
  SceneRow scene;
  int frames;
  bool bothPaths;
};

const std::vector<RunRow>& Rows3() {
  static const std::vector<RunRow> rows = {
      {{"field-warp-tiles-wisps-storm-disc-flakes",
        [] {
          return SortedWarpStormDiscFlakes(
              std::make_shared<maptest::FigureSprites>(std::vector<std::uint16_t>(16, 0x7C1F)));
        }},
       kFieldFrames,
       false},
      {{"town-wave-ripples-rain-lightning",
        [] { return TownWaveRipplesRainLightning(std::make_shared<TownFiles>()); }},
       kFieldFrames,
       true},
      {{"town-event-scene", [] { return TownEventScene(std::make_shared<TownFiles>()); }},
       kEventFrames,
       true},
  };
  return rows;
}

std::string RunName3(const RunRow& row, bool rgb565, bool device) {
  std::string name = std::string(row.scene.name) + (rgb565 ? "-565" : "-555");
  if (row.bothPaths) name += device ? "-device" : "-software";
  return name;
}

SceneSetUp OnScreen3(const RunRow& row, bool rgb565, bool device) {
  SceneSetUp run = row.scene.make();
  run.options.rgb565 = rgb565;
  if (row.bothPaths) run.options.enable3D = device;
  return run;
}

// Each row in both layouts; a row that plays on both paths once on each.
std::vector<std::tuple<int, bool, bool>> Cases3() {
  std::vector<std::tuple<int, bool, bool>> cases;
  for (int index = 0; index < static_cast<int>(Rows3().size()); ++index) {
    for (const bool rgb565 : {true, false}) {
      cases.emplace_back(index, rgb565, false);
      if (Rows3()[static_cast<std::size_t>(index)].bothPaths)
        cases.emplace_back(index, rgb565, true);
    }
  }
  return cases;
}

class EffectScenesIIIGolden : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

TEST_P(EffectScenesIIIGolden, FrameSumsMatchTheRecordedRun) {
  const auto [index, rgb565, device] = GetParam();
  const RunRow& row = Rows3()[static_cast<std::size_t>(index)];
  CheckRecordedRun(RunName3(row, rgb565, device), OnScreen3(row, rgb565, device), row.frames);
}

INSTANTIATE_TEST_SUITE_P(Runs, EffectScenesIIIGolden, ::testing::ValuesIn(Cases3()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool, bool>>& info) {
                           return TestName(
                               RunName3(Rows3()[static_cast<std::size_t>(std::get<0>(info.param))],
                                        std::get<1>(info.param), std::get<2>(info.param)));
                         });

// The same run twice in one process gives the same frames: nothing the run reads is left over
// from the run before it (generator, clock, pools, the event scene's kept resources).
TEST(EffectScenesIIIDeterminism, ARunRepeatedGivesTheSameSums) {
  for (const RunRow& row : Rows3()) {
    SCOPED_TRACE(row.scene.name);
    EXPECT_EQ(Play(OnScreen3(row, true, true), 40), Play(OnScreen3(row, true, true), 40));
  }
}

}  // namespace
}  // namespace recordedscene::effectscenes3
