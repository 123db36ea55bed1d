// What the recorded effect scenes share: reading the sample's maps and effect entries, the way the
// leader (and a lit follower) walks, the run itself through the game's own frame step with the
// view summed every frame, and the check of those sums against the recorded file. A run's sums
// are kept in tests/golden/effects/<run>.sums, one frame a line; QRV_UPDATE_GOLDEN=1 rewrites
// them. QRV_DUMP_FRAMES=<folder> writes every 30th frame of each run there as an image, to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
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
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_effects.h"

namespace recordedscene {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr int kDumpEvery = 30;
constexpr int kViewWidth = 512;
constexpr int kViewHeight = 320;
constexpr RECT kView{16, 16, 16 + kViewWidth, 16 + kViewHeight};
// The leader takes one cell every kStepFrames frames; the follower walks kFollowerLag steps
// behind it so that their lights stay apart.
constexpr int kStepFrames = 8;
constexpr int kFollowerLag = 6;

inline qrvtools::MapText SampleMap(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(QRV_SAMPLE_DIR) / "maps" / (name + ".txt");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return qrvtools::ParseMapText(text.str(), path.parent_path());
}

// The sample's EFFECT.dat entries (the pond's animation, the weather's mask and palette, the
// cloud backdrop), as the bench's archive 6 takes them.
inline qrvtest::EntryBytes SampleEffectEntries() {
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
struct Walk {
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
inline void Line(std::vector<POINT>& way, POINT from, POINT to) {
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

inline void StepTo(Actor& actor, POINT cell, std::uint32_t now) {
  actor.OldX = actor.X;
  actor.OldY = actor.Y;
  actor.OldZ = actor.Z;
  actor.X = static_cast<std::uint16_t>(cell.x);
  actor.Y = static_cast<std::uint16_t>(cell.y);
  actor.BaseTime = static_cast<std::int32_t>(now);
  actor.Interval = kStepFrames * 256;
}

// An effect's parameters from the first of its sixteen values; the rest are 0.
inline SceneEffectParams EffectParams(std::initializer_list<std::int32_t> values) {
  SceneEffectParams params{};
  std::size_t i = 0;
  for (const std::int32_t value : values) {
    if (i < std::size(params.value)) params.value[i++] = value;
  }
  return params;
}

// The leader drawn as `figures` (kept alive by the run), so that it shows in the frames.
inline void DressLeader(EffectBench& bench, maptest::FigureSprites& figures) {
  figures.set.ConvertPixels(0, static_cast<std::int32_t>(figures.chips.size()));
  bench.game().actors[0]->actorChips = &figures.set;
}

// The light map's parameters: a dark blue-black at `ambient`, every light at its actor's size.
inline SceneEffectParams LightParams(std::int32_t ambient) {
  SceneEffectParams params{};
  params.value[0] = 0x04;
  params.value[1] = 0x06;
  params.value[2] = 0x18;
  params.value[3] = ambient;
  for (int i = 4; i < 8; ++i) params.value[i] = 256;
  return params;
}

// The files a layered map reads while it lives.
struct LayeredMapFiles {
  std::vector<std::uint8_t> chips, composites, map;
};

// The bench's layered map is its own test map: `text` replaces it, as a scene load would.
inline void LoadLayeredMap(EffectBench& bench, LayeredMapFiles& files,
                           const qrvtools::MapText& text) {
  files.chips = qrvtools::BuildMapChipFile(text.chips);
  files.composites = qrvtools::BuildCompositeFile(text.composites);
  files.map = qrvtools::BuildMapFile(text.spec);
  auto* layered = ArenaNew<LayeredChipMap>();
  layered->Init();
  layered->AttachFiles(files.chips, files.composites, files.map);
  layered->viewSurface = ScreenHandles.view;
  layered->backSurface = ScreenHandles.back;
  Game& game = bench.game();
  game.scene = layered;
  game.SceneAfterLoad();
}

// What a scene row puts on the bench: its map, its actors and effects.
struct SceneSetUp {
  EffectBenchOptions options;
  // Run after the bench is made and the walkers added, before Start and Prepare.
  std::function<void(EffectBench&)> populate;
  Walk walk;
  bool follower = false;
  // The scroll range of the scene's entry, in cells.
  RECT scrollCells{0, 0, 0, 0};
  // Whether the scene's map is drawn whole after Prepare, besides the bench's own map that
  // Prepare readied for the first frame.
  bool redrawAfterPrepare = false;
  // Run before each frame, after Start and Prepare: what the scene's scripts send.
  std::function<void(EffectBench&, int frame)> scripts;
};

// A row is a name and its set-up; another effect in a scene is one more AddEffect in its
// populate, another scene one more set-up function.
struct SceneRow {
  const char* name;
  std::function<SceneSetUp()> make;
};

// The leader (actor 0) with its light, and a lit follower behind it when the scene has one.
inline void AddWalkers(EffectBench& bench, const Walk& walk, bool follower) {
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

// Each frame's number and sum go to `seen` as well, with the bench, whose back buffer still
// holds the frame (BackPixels(kView) are its pixels).
using FrameSeen = std::function<void(int, std::uint64_t, EffectBench&)>;

// The game's own frame step, as the game thread runs it with the shared lock held, after the
// walk's next step is set, `frames` times; the sums of every frame's view in the back buffer.
// A frame the step skips (the present before it came late) leaves the previous frame there, as
// on the screen. The set-up's options are taken as they are, with the seed fixed.
inline std::vector<std::uint64_t> Play(SceneSetUp scene, int frames,
                                       const FrameSeen& seen = nullptr) {
  scene.options.seed = 7;
  std::vector<std::uint64_t> sums;
  // The program builds the table at start; the clouds, the weather, the wanderers' curves and
  // the steam's sway turn by it.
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
  if (scene.redrawAfterPrepare) {
    map.redrawAll = 1;
    map.ResetCaches();
  }
  const worldtest::HeldLock held;
  // The frame clock starts at the clock's time, as when the game thread starts.
  FrameClock = host::NowMs();
  bool draw = true;
  for (int frame = 0; frame < frames; ++frame) {
    if (scene.scripts) scene.scripts(bench, frame);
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
    sums.push_back(bench.BackChecksum(kView));
    if (seen) seen(frame, sums.back(), bench);
  }
  return sums;
}

inline std::string Hex(std::uint64_t sum) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(sum));
  return text;
}

inline std::vector<std::string> ReadSums(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

inline bool Updating() {
  const char* update = std::getenv("QRV_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

inline void WriteImage(const std::filesystem::path& path, const std::vector<std::uint16_t>& view,
                       bool rgb565) {
  const qrvtest::Image16 image{view.data(), kViewWidth, kViewHeight, kViewWidth, rgb565};
  std::ofstream(path, std::ios::binary) << qrvtest::ToPpm(image);
}

// A run's file name as a test's name: gtest allows no '-'.
inline std::string TestName(std::string name) {
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// Plays `scene` for `frames` frames and compares each frame's sum with the recorded run `name`
// (or records it when updating). Written as images: every kDumpEvery-th frame when asked, and
// the first frame that differs from the recorded run, beside the test's output.
inline void CheckRecordedRun(const std::string& name, const SceneSetUp& scene, int frames) {
  const bool rgb565 = scene.options.rgb565;
  const std::filesystem::path golden =
      std::filesystem::path(QRV_GOLDEN_DIR) / "effects" / (name + ".sums");
  const std::vector<std::string> expected =
      Updating() ? std::vector<std::string>{} : ReadSums(golden);
  const char* dumpFolder = std::getenv("QRV_DUMP_FRAMES");
  const bool dump = dumpFolder != nullptr && *dumpFolder != '\0';
  bool firstMismatch = true;
  const FrameSeen seen = [&](int frame, std::uint64_t sum, EffectBench& bench) {
    const std::string file = name + "-" + std::to_string(frame) + ".ppm";
    if (dump && frame % kDumpEvery == 0) {
      WriteImage(std::filesystem::path(dumpFolder) / file, bench.BackPixels(kView), rgb565);
    }
    const auto i = static_cast<std::size_t>(frame);
    if (firstMismatch && i < expected.size() && expected[i] != Hex(sum)) {
      firstMismatch = false;
      WriteImage(file, bench.BackPixels(kView), rgb565);
    }
  };
  const std::vector<std::uint64_t> sums = Play(scene, frames, seen);
  ASSERT_EQ(sums.size(), static_cast<std::size_t>(frames));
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

}  // namespace recordedscene
