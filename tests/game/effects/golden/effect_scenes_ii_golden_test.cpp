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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/file_id.h"
#include "game/core/base/sine_table.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "host/clock.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/field/maps/figure_sprites.h"
#include "tests/support/effect_bench.h"
#include "tests/support/golden_image.h"
#include "tools/archive/archive_writer.h"
#include "tools/effect_writers/chain_sheets.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_effects.h"
#include "tools/sample_data/sample_maps.h"

namespace effectscenes2 {
namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr int kRunFrames = 120;
constexpr int kRunDumpEvery = 30;
constexpr int kRunViewWidth = 512;
constexpr RECT kRunView{16, 16, 16 + kRunViewWidth, 16 + 320};
// The leader takes one cell every kRunStepFrames frames.
constexpr int kRunStepFrames = 8;

qrvtools::MapText SampleMapText(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(QRV_SAMPLE_DIR) / "maps" / (name + ".txt");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return qrvtools::ParseMapText(text.str(), path.parent_path());
}

// The sample's EFFECT.dat entries, as the bench's archive 6 takes them.
qrvtest::EntryBytes SampleEffectArchive() {
  std::map<FileId, qrvtools::ArchiveEntry> sample;
  qrvtools::AddSampleEffectEntries(sample);
  qrvtest::EntryBytes entries;
  for (const auto& [id, entry] : sample) {
    EXPECT_EQ(ArchiveOf(id), 6u) << id;
    entries[IndexOf(id)] = entry.data;
  }
  return entries;
}

// The leader's cells in order, walked there and back.
struct LeaderWay {
  std::vector<POINT> cells;
  POINT Cell(int step) const {
    const int n = static_cast<int>(cells.size());
    const int period = 2 * (n - 1);
    int i = step % period;
    if (i >= n) i = period - i;
    return cells[static_cast<std::size_t>(i)];
  }
};

// A straight line of cells from `from` to `to` (one axis at a time), appended to `way`.
void AddLine(std::vector<POINT>& way, POINT from, POINT to) {
  POINT p = from;
  if (way.empty() || way.back().x != p.x || way.back().y != p.y) way.push_back(p);
  while (p.x != to.x) {
    p.x += p.x < to.x ? 1 : -1;
    way.push_back(p);
  }
  while (p.y != to.y) {
    p.y += p.y < to.y ? 1 : -1;
    way.push_back(p);
  }
}

void StepLeaderTo(Actor& actor, POINT cell, std::uint32_t now) {
  actor.OldX = actor.X;
  actor.OldY = actor.Y;
  actor.OldZ = actor.Z;
  actor.X = static_cast<std::uint16_t>(cell.x);
  actor.Y = static_cast<std::uint16_t>(cell.y);
  actor.BaseTime = static_cast<std::int32_t>(now);
  actor.Interval = kRunStepFrames * 256;
}

// What a run puts on the bench: its map, its effects and the way the leader walks.
struct RunSetUp {
  EffectBenchOptions options;
  // Run after the bench is made and the leader added, before Start and Prepare.
  std::function<void(EffectBench&)> populate;
  LeaderWay way;
  // The scroll range of the scene's entry, in cells.
  RECT scrollCells{0, 0, 0, 0};
  // Run before each frame, after Start and Prepare: what the scene's scripts send.
  std::function<void(EffectBench&, int frame)> scripts;
};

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

// The light map's parameters: a dark blue-black at `ambient`, every light at its actor's size.
SceneEffectParams DarkLightParams(std::int32_t ambient) {
  SceneEffectParams params{};
  params.value[0] = 0x04;
  params.value[1] = 0x06;
  params.value[2] = 0x18;
  params.value[3] = ambient;
  for (int i = 4; i < 8; ++i) params.value[i] = 256;
  return params;
}

SceneEffectParams Params(std::initializer_list<std::int32_t> values) {
  SceneEffectParams params{};
  int i = 0;
  for (const std::int32_t value : values) params.value[i++] = value;
  return params;
}

// The layered map's files, which it reads while it lives, and the leader's figures (one per
// pattern the walk shows), which it is drawn from.
struct LayeredFiles {
  std::vector<std::uint8_t> chips, composites, map;
  maptest::FigureSprites figures{std::vector<std::uint16_t>(16, 0x7C00)};
};

// The town (the layered map) under a light map on the device path, the row in front of the
// house's wall marked 0x20 and a ford of water cells across the path: the leader walks up
// the path, wading through the ford (the water line a cell above its feet), and along the
// house's front, where the leader overlay draws it through the roof, with its light about it
// and the door's two cells pulsing as lamps.
RunSetUp TownLeaderBehindTheHouse(std::shared_ptr<LayeredFiles> files) {
  RunSetUp run;
  run.options.effectEntries = SampleEffectArchive();
  run.options.sceneKind = 0;
  run.options.enable3D = true;
  run.scrollCells = RECT{0, 0, 40, 30};
  std::vector<POINT> way;
  AddLine(way, {20, 17}, {20, 11});
  AddLine(way, {20, 11}, {15, 11});
  run.way.cells = way;
  run.populate = [files](EffectBench& bench) {
    qrvtools::MapText town = SampleMapText("town");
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
    files->chips = qrvtools::BuildMapChipFile(town.chips);
    files->composites = qrvtools::BuildCompositeFile(town.composites);
    files->map = qrvtools::BuildMapFile(town.spec);
    auto* layered = ArenaNew<LayeredChipMap>();
    layered->Init();
    layered->AttachFiles(files->chips, files->composites, files->map);
    layered->viewSurface = ScreenHandles.view;
    layered->backSurface = ScreenHandles.back;
    Game& game = bench.game();
    game.scene = layered;
    game.SceneAfterLoad();
    files->figures.set.ConvertPixels(0, static_cast<std::int32_t>(files->figures.chips.size()));
    game.actors[0]->actorChips = &files->figures.set;
    ASSERT_NE(bench.AddEffect(31), nullptr);
    // Mode 0 with the water line at 48, a cell above the leader's height of 32.
    ASSERT_NE(bench.AddEffect(13, Params({0, 2})), nullptr);
    // The door (lower chip 7): lights of radius 40 that brighten by 40..100 over 32 frames.
    ASSERT_NE(bench.AddEffect(7, Params({0, 7, 100, 40, 60, 32})), nullptr);
    ASSERT_NE(bench.AddEffect(6, DarkLightParams(200)), nullptr);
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
RunSetUp SortedChainsGlowsSteamAndSparks(std::shared_ptr<maptest::FigureSprites> figures) {
  RunSetUp run;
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
  std::vector<POINT> way;
  AddLine(way, {98, 10}, {98, 20});
  AddLine(way, {98, 20}, {102, 20});
  run.way.cells = way;
  run.populate = [figures](EffectBench& bench) {
    figures->set.ConvertPixels(0, static_cast<std::int32_t>(figures->chips.size()));
    bench.game().actors[0]->actorChips = &figures->set;
    ASSERT_NE(bench.AddEffect(27), nullptr);
    ASSERT_NE(bench.AddEffect(21), nullptr);
    // Puffs 0..7 over a life of 48 frames (spread 25 %), 3 cells high rising 2, a sway of 6
    // pixels turning once in 32 frames, a quarter fading in and out, from the water chip.
    ASSERT_NE(bench.AddEffect(2, Params({0, 8, 48, 25, 3, 2, 6, 32, 25, 25, 5})), nullptr);
    ASSERT_NE(bench.AddEffect(16, Params({0})), nullptr);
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

struct RunRow {
  const char* name;
  std::function<RunSetUp()> make;
};

const std::vector<RunRow>& RunRows() {
  static const std::vector<RunRow> rows = {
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

void WriteViewImage(const std::filesystem::path& path, const std::vector<std::uint16_t>& view,
                    bool rgb565) {
  const qrvtest::Image16 image{view.data(), kRunViewWidth, 320, kRunViewWidth, rgb565};
  std::ofstream(path, std::ios::binary) << qrvtest::ToPpm(image);
}

using ViewSeen = std::function<void(int, const std::vector<std::uint16_t>&)>;

// The game's own frame step after the walk's next step is set, `frames` times; the sums of
// every frame's view.
std::vector<std::uint64_t> PlayRun(const RunRow& row, bool rgb565, int frames,
                                   const ViewSeen& seen = nullptr) {
  RunSetUp run = row.make();
  run.options.rgb565 = rgb565;
  run.options.seed = 7;
  std::vector<std::uint64_t> sums;
  // The program builds the table at start; the wanderers' curves and the steam's sway turn
  // by it.
  BuildSineTable();
  EffectBench bench(run.options);
  const POINT start = run.way.Cell(0);
  bench.AddActor(static_cast<std::uint16_t>(start.x), static_cast<std::uint16_t>(start.y), 2);
  Actor& leader = *bench.game().actors[0];
  leader.SpotRadius = 48;
  leader.SpotIntensity = 150;
  run.populate(bench);
  if (::testing::Test::HasFatalFailure()) return sums;
  const RECT& bounds = run.scrollCells;
  Map& map = *bench.game().scene;
  map.SetScrollBounds(bounds.left * 16, bounds.top * 16, (bounds.right + 32) * 16,
                      (bounds.bottom + 16) * 16);
  map.ScrollToActorCell(leader);
  bench.StartAndPrepare();
  // The bench readied its own map for the first frame; the scene's map is drawn whole as well.
  map.redrawAll = 1;
  map.ResetCaches();
  const worldtest::HeldLock held;
  FrameClock = host::NowMs();
  bool draw = true;
  for (int frame = 0; frame < frames; ++frame) {
    if (run.scripts) run.scripts(bench, frame);
    Game& game = bench.game();
    if (frame % kRunStepFrames == 0) {
      StepLeaderTo(*game.actors[0], run.way.Cell(frame / kRunStepFrames + 1), game.state->Time);
    }
    FrameStep(draw);
    const std::vector<std::uint16_t> view = bench.BackPixels(kRunView);
    sums.push_back(qrvtest::Fnv1a64(view.data(), kRunViewWidth, RECT{0, 0, kRunViewWidth, 320}));
    if (seen) seen(frame, view);
  }
  return sums;
}

std::string SumText(std::uint64_t sum) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(sum));
  return text;
}

std::vector<std::string> ReadSumLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool UpdatingGolden() {
  const char* update = std::getenv("QRV_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

class EffectScenesIIGolden : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(EffectScenesIIGolden, FrameSumsMatchTheRecordedRun) {
  const int index = std::get<0>(GetParam());
  const bool rgb565 = std::get<1>(GetParam());
  const RunRow& row = RunRows()[static_cast<std::size_t>(index)];
  const std::string name = RunFileName(row.name, rgb565);
  const std::filesystem::path golden =
      std::filesystem::path(QRV_GOLDEN_DIR) / "effects" / (name + ".sums");
  const std::vector<std::string> expected =
      UpdatingGolden() ? std::vector<std::string>{} : ReadSumLines(golden);
  const char* dumpFolder = std::getenv("QRV_DUMP_FRAMES");
  const bool dump = dumpFolder != nullptr && *dumpFolder != '\0';
  bool firstMismatch = true;
  const ViewSeen seen = [&](int frame, const std::vector<std::uint16_t>& view) {
    const std::string file = name + "-" + std::to_string(frame) + ".ppm";
    if (dump && frame % kRunDumpEvery == 0) {
      WriteViewImage(std::filesystem::path(dumpFolder) / file, view, rgb565);
    }
    const auto i = static_cast<std::size_t>(frame);
    if (firstMismatch && i < expected.size() &&
        expected[i] !=
            SumText(qrvtest::Fnv1a64(view.data(), kRunViewWidth, RECT{0, 0, kRunViewWidth, 320}))) {
      firstMismatch = false;
      WriteViewImage(file, view, rgb565);
    }
  };
  const std::vector<std::uint64_t> sums = PlayRun(row, rgb565, kRunFrames, seen);
  ASSERT_EQ(sums.size(), static_cast<std::size_t>(kRunFrames));
  std::vector<std::string> actual;
  for (const std::uint64_t sum : sums) actual.push_back(SumText(sum));
  if (UpdatingGolden()) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream out(golden);
    for (const std::string& line : actual) out << line << "\n";
    return;
  }
  ASSERT_EQ(expected.size(), actual.size())
      << golden << " holds " << expected.size() << " sums (QRV_UPDATE_GOLDEN=1 writes it)";
  for (std::size_t frame = 0; frame < actual.size(); ++frame) {
    ASSERT_EQ(actual[frame], expected[frame])
        << name << ": frame " << frame << " differs from the recorded run (written as " << name
        << "-" << frame << ".ppm)";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, EffectScenesIIGolden,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(RunRows().size())),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           std::string name = RunFileName(
                               RunRows()[static_cast<std::size_t>(std::get<0>(info.param))].name,
                               std::get<1>(info.param));
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// The same run twice in one process gives the same frames.
TEST(EffectScenesIIDeterminism, ARunRepeatedGivesTheSameSums) {
  for (const RunRow& row : RunRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PlayRun(row, true, 40), PlayRun(row, true, 40));
  }
}

}  // namespace
}  // namespace effectscenes2
