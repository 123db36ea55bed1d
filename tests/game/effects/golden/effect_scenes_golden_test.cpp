// Recorded effect scenes: the sample's maps with their effects played for 180 frames on the fake
// clock with a seeded generator, each frame through the game's own frame step (clock, actors,
// camera, map and effect passes, present), and the view in the back buffer summed every frame. The
// sums of each run are kept in tests/golden/effects/<scene>-<565|555>-<device|software>.sums, one
// frame a line; QRV_UPDATE_GOLDEN=1 rewrites them. QRV_DUMP_FRAMES=<folder> writes every 30th frame
// of each run there as an image, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/file_id.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/effects/tiles/tile_animation.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "host/clock.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/effect_bench.h"
#include "tests/support/golden_image.h"
#include "tools/archive/archive_writer.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_effects.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr int kFrames = 180;
constexpr int kDumpEvery = 30;
constexpr int kViewWidth = 512;
constexpr RECT kView{16, 16, 16 + kViewWidth, 16 + 320};

qrvtools::MapText SampleMap(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(QRV_SAMPLE_DIR) / "maps" / (name + ".txt");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return qrvtools::ParseMapText(text.str(), path.parent_path());
}

// The sample's EFFECT.dat entries (the pond's animation, the weather's mask and palette, the
// cloud backdrop), as the bench's archive 6 takes them.
qrvtest::EntryBytes SampleEffectEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> sample;
  qrvtools::AddSampleEffectEntries(sample);
  qrvtest::EntryBytes entries;
  for (const auto& [id, entry] : sample) {
    EXPECT_EQ(ArchiveOf(id), 6u) << id;
    entries[IndexOf(id)] = entry.data;
  }
  return entries;
}

// A way walked one cell every `kStepFrames` frames, the follower `kFollowerLag` steps behind the
// leader so that their lights stay apart.
constexpr int kStepFrames = 8;
constexpr int kFollowerLag = 6;
struct Walk {
  std::vector<POINT> cells;  // the leader's cells in order, walked there and back
  POINT Cell(int step) const {
    const int n = static_cast<int>(cells.size());
    const int period = 2 * (n - 1);
    int i = step % period;
    if (i >= n) i = period - i;
    return cells[static_cast<std::size_t>(i)];
  }
};

// A straight line of cells from `from` to `to` (one axis at a time), appended to `way`.
void Line(std::vector<POINT>& way, POINT from, POINT to) {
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

void StepTo(Actor& actor, POINT cell, std::uint32_t now) {
  actor.OldX = actor.X;
  actor.OldY = actor.Y;
  actor.OldZ = actor.Z;
  actor.X = static_cast<std::uint16_t>(cell.x);
  actor.Y = static_cast<std::uint16_t>(cell.y);
  actor.BaseTime = static_cast<std::int32_t>(now);
  actor.Interval = kStepFrames * 256;
}

// What a scene row puts on the bench: its map, its actors and effects.
struct SceneSetUp {
  EffectBenchOptions options;
  // Run after the bench is made, before Start and Prepare.
  std::function<void(EffectBench&)> populate;
  Walk walk;
  bool follower = false;
  // The scroll range of the scene's entry, in cells.
  RECT scrollCells{0, 0, 0, 0};
  // Run before each frame, after Start and Prepare: what the scene's scripts send.
  std::function<void(EffectBench&, int frame)> scripts;
};

// The light map's parameters: a dark blue-black at `ambient`, every light at its actor's size.
SceneEffectParams LightParams(std::int32_t ambient) {
  SceneEffectParams params{};
  params.value[0] = 0x04;
  params.value[1] = 0x06;
  params.value[2] = 0x18;
  params.value[3] = ambient;
  params.value[4] = 256;
  params.value[5] = 256;
  params.value[6] = 256;
  params.value[7] = 256;
  return params;
}

// The leader (actor 0) with its light, and a lit follower behind it.
void AddWalkers(EffectBench& bench, const Walk& walk, bool follower) {
  const POINT start = walk.Cell(0);
  bench.AddActor(static_cast<std::uint16_t>(start.x), static_cast<std::uint16_t>(start.y), 2);
  Actor& leader = *bench.game().actors[0];
  leader.SpotRadius = 48;
  leader.SpotIntensity = 150;
  if (follower) {
    bench.AddActor(static_cast<std::uint16_t>(start.x), static_cast<std::uint16_t>(start.y), 2);
    Actor& lit = *bench.game().actors[1];
    lit.SpotRadius = 40;
    lit.SpotIntensity = 200;
  }
}

// The cave (a sorted tile map) in darkness, lit about the leader and the follower.
SceneSetUp CaveWithLights() {
  SceneSetUp scene;
  scene.options.effectEntries = SampleEffectEntries();
  scene.options.sceneKind = 1;
  scene.options.mapSpec = SampleMap("cave").spec;
  scene.scrollCells = RECT{0, 0, 24, 18};
  std::vector<POINT> way;
  Line(way, {4, 13}, {12, 13});
  Line(way, {12, 13}, {12, 5});
  Line(way, {12, 5}, {6, 5});
  scene.walk.cells = way;
  scene.follower = true;
  scene.populate = [](EffectBench& bench) {
    ASSERT_NE(bench.AddEffect(6, LightParams(230)), nullptr);
    // The sample's weather mask over the cave's pool and the empty cells past its walls.
    ASSERT_NE(bench.AddEffect(23), nullptr);
  };
  return scene;
}

// A sky over a sorted tile map: the cloud layer's backdrop scrolling up from thirty tiles in
// and its bank over the lower view, with no light map.
SceneSetUp SkyWithClouds() {
  SceneSetUp scene;
  scene.options.effectEntries = SampleEffectEntries();
  scene.options.sceneKind = 1;
  scene.options.mapSpec = SampleMap("cave").spec;
  scene.scrollCells = RECT{0, 0, 24, 18};
  std::vector<POINT> way;
  Line(way, {4, 13}, {12, 13});
  scene.walk.cells = way;
  scene.populate = [](EffectBench& bench) { ASSERT_NE(bench.AddEffect(20), nullptr); };
  scene.scripts = [](EffectBench& bench, int frame) {
    if (frame == 0) {
      bench.SendMessage(273, 0);
      bench.SendMessage(272, 4096 * 30);
    } else if (frame == 1) {
      bench.SendMessage(272, 256);
    } else if (frame == 120) {
      // The second start schedules the fade-out.
      bench.SendMessage(273, 0);
    }
  };
  return scene;
}

// The town (the layered map) with the pond's animation drawn as the view's own picture and the
// light map over it, which only the device path draws on a layered map.
struct TownFiles {
  std::vector<std::uint8_t> chips, composites, map;
};

SceneSetUp TownWithPondAndLight(std::shared_ptr<TownFiles> files) {
  SceneSetUp scene;
  scene.options.effectEntries = SampleEffectEntries();
  scene.options.sceneKind = 0;
  scene.scrollCells = RECT{0, 0, 40, 30};
  std::vector<POINT> way;
  // Across the view while the camera stays at the corner, then down, where it follows.
  Line(way, {4, 8}, {14, 8});
  Line(way, {14, 8}, {14, 18});
  scene.walk.cells = way;
  scene.follower = true;
  scene.populate = [files](EffectBench& bench) {
    // The bench's layered map is its own test map: the town replaces it, as a scene load would.
    const qrvtools::MapText town = SampleMap("town");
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
    // The pond (file 0x6021, parameter 0) at six pictures a second; the script arms the
    // animation before the scene's Prepare.
    SceneEffectParams pond{};
    pond.value[0] = 0;
    pond.value[1] = 6;
    ASSERT_NE(bench.AddEffect(15, pond), nullptr);
    EXPECT_FALSE(bench.SendMessage(TileAnimationEffect::kArmMessage));
    ASSERT_NE(bench.AddEffect(6, LightParams(200)), nullptr);
  };
  return scene;
}

// A row is a name and its set-up; another effect in a scene is one more AddEffect in its
// populate, another scene one more set-up function.
struct SceneRow {
  const char* name;
  std::function<SceneSetUp()> make;
};

const std::vector<SceneRow>& Scenes() {
  static const std::vector<SceneRow> rows = {
      {"cave-light-weather", [] { return CaveWithLights(); }},
      {"town-pond-light", [] { return TownWithPondAndLight(std::make_shared<TownFiles>()); }},
      {"sky-cloud", [] { return SkyWithClouds(); }},
  };
  return rows;
}

std::string RunName(const char* scene, bool rgb565, bool device) {
  return std::string(scene) + (rgb565 ? "-565" : "-555") + (device ? "-device" : "-software");
}

void WriteImage(const std::filesystem::path& path, const std::vector<std::uint16_t>& view,
                bool rgb565) {
  const qrvtest::Image16 image{view.data(), kViewWidth, 320, kViewWidth, rgb565};
  std::ofstream(path, std::ios::binary) << qrvtest::ToPpm(image);
}

// The game's own frame step, as the game thread runs it with the shared lock held, after the
// walk's next step is set; the view in the back buffer afterwards. A frame the step skips (the
// present before it came late) leaves the previous frame there, as on the screen.
std::vector<std::uint16_t> PlayFrame(EffectBench& bench, const SceneSetUp& scene, int frame,
                                     bool& draw) {
  Game& game = bench.game();
  if (frame % kStepFrames == 0) {
    const int step = frame / kStepFrames;
    StepTo(*game.actors[0], scene.walk.Cell(step + 1), game.state->Time);
    if (scene.follower) {
      StepTo(*game.actors[1], scene.walk.Cell(std::max(0, step + 1 - kFollowerLag)),
             game.state->Time);
    }
  }
  FrameStep(draw);
  return bench.BackPixels(kView);
}

// Each frame's view goes to `seen` (frame number, pixels) as well; the sums of every frame.
using FrameSeen = std::function<void(int, const std::vector<std::uint16_t>&)>;
std::vector<std::uint64_t> Play(const SceneRow& row, bool rgb565, bool device, int frames,
                                const FrameSeen& seen = nullptr) {
  SceneSetUp scene = row.make();
  scene.options.rgb565 = rgb565;
  scene.options.enable3D = device;
  scene.options.seed = 7;
  std::vector<std::uint64_t> sums;
  // The program builds the table at start; the clouds and the weather turn by it.
  BuildSineTable();
  EffectBench bench(scene.options);
  AddWalkers(bench, scene.walk, scene.follower);
  scene.populate(bench);
  if (::testing::Test::HasFatalFailure()) return sums;
  // The scene's entry sets the scroll bounds and the view starts on the leader.
  const RECT& bounds = scene.scrollCells;
  Map& map = *bench.game().scene;
  map.SetScrollBounds(bounds.left * 16, bounds.top * 16, (bounds.right + 32) * 16,
                      (bounds.bottom + 16) * 16);
  map.ScrollToActorCell(*bench.game().actors[0]);
  bench.StartAndPrepare();
  const worldtest::HeldLock held;
  // The frame clock starts at the clock's time, as when the game thread starts.
  FrameClock = host::NowMs();
  bool draw = true;
  for (int frame = 0; frame < frames; ++frame) {
    if (scene.scripts) scene.scripts(bench, frame);
    const std::vector<std::uint16_t> view = PlayFrame(bench, scene, frame, draw);
    sums.push_back(qrvtest::Fnv1a64(view.data(), kViewWidth, RECT{0, 0, kViewWidth, 320}));
    if (seen) seen(frame, view);
  }
  return sums;
}

std::string Hex(std::uint64_t sum) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(sum));
  return text;
}

std::vector<std::string> ReadSums(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool Updating() {
  const char* update = std::getenv("QRV_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

class EffectScenesGolden : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

TEST_P(EffectScenesGolden, FrameSumsMatchTheRecordedRun) {
  // Plain values, not a structured binding: the lambda below captures them.
  const int index = std::get<0>(GetParam());
  const bool rgb565 = std::get<1>(GetParam());
  const bool device = std::get<2>(GetParam());
  const SceneRow& row = Scenes()[static_cast<std::size_t>(index)];
  const std::string name = RunName(row.name, rgb565, device);
  const std::filesystem::path golden =
      std::filesystem::path(QRV_GOLDEN_DIR) / "effects" / (name + ".sums");
  const std::vector<std::string> expected =
      Updating() ? std::vector<std::string>{} : ReadSums(golden);
  const char* dumpFolder = std::getenv("QRV_DUMP_FRAMES");
  const bool dump = dumpFolder != nullptr && *dumpFolder != '\0';
  bool firstMismatch = true;
  // Written as images: every kDumpEvery-th frame when asked, and the first frame that differs
  // from the recorded run, beside the test's output.
  const FrameSeen seen = [&](int frame, const std::vector<std::uint16_t>& view) {
    const std::string file = name + "-" + std::to_string(frame) + ".ppm";
    if (dump && frame % kDumpEvery == 0) {
      WriteImage(std::filesystem::path(dumpFolder) / file, view, rgb565);
    }
    const auto i = static_cast<std::size_t>(frame);
    if (firstMismatch && i < expected.size() &&
        expected[i] !=
            Hex(qrvtest::Fnv1a64(view.data(), kViewWidth, RECT{0, 0, kViewWidth, 320}))) {
      firstMismatch = false;
      WriteImage(file, view, rgb565);
    }
  };
  const std::vector<std::uint64_t> sums = Play(row, rgb565, device, kFrames, seen);
  ASSERT_EQ(sums.size(), static_cast<std::size_t>(kFrames));
  std::vector<std::string> actual;
  for (const std::uint64_t sum : sums) actual.push_back(Hex(sum));
  if (Updating()) {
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

INSTANTIATE_TEST_SUITE_P(Runs, EffectScenesGolden,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Scenes().size())),
                                            ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool, bool>>& info) {
                           std::string name = RunName(
                               Scenes()[static_cast<std::size_t>(std::get<0>(info.param))].name,
                               std::get<1>(info.param), std::get<2>(info.param));
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// The same run twice in one process gives the same frames: nothing the run reads is left over
// from the run before it (generator, clock, pools).
TEST(EffectScenesDeterminism, ARunRepeatedGivesTheSameSums) {
  for (const SceneRow& row : Scenes()) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint64_t> first = Play(row, true, true, 40);
    const std::vector<std::uint64_t> second = Play(row, true, true, 40);
    EXPECT_EQ(first, second);
  }
}

}  // namespace
