// The world-map screen over real scenes: scene files the scene writer builds on the sample's map
// sets, loaded by the scene loader with the field's own script engine, and left again by the
// cancel key. The scene comes back as it was, the party where it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "game/field/maps/world_map_view.h"
#include "game/field/script/scene_data.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/recording_screen.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/scene_writer/scene_source.h"

namespace worldtest {
namespace {

constexpr FileId kScene = 0x4003;

std::string Hex(std::uint32_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[n & 15]);
    n >>= 4;
  } while (n != 0);
  return "0x" + out;
}

// A scene of `kind` on the map set (map, chips, composites) in town `town`: the leader's entry
// and two actors that stand where they are put (no move script).
std::string SceneSource(int kind, FileId map, FileId chips, FileId composites, int town,
                        const std::string& entry, const std::string& first,
                        const std::string& second) {
  return ".scene " + std::to_string(kind) + ", " + Hex(map) + ", " + Hex(chips) + ", " +
         Hex(composites) + ", 0, " + std::to_string(town) +
         "\n"
         ".string \"Round\"\n"
         ".entry " +
         entry +
         ", 0, 128, 0, 100, chips, patterns, init, enter, move\n"
         ".actor " +
         first +
         ", 0, 0, 0, 0\n"
         ".actor " +
         second +
         ", 0, 0, 0, 0\n"
         "init:     Return\n"
         "enter:    Return\n"
         "move:     Return\n"
         "chips:    .chips 0, 0x0034\n"
         "patterns: .patterns 0, 0x0046\n";
}

// The sample entries with scene `source` and the companions every scene load reads.
std::map<FileId, qrvtools::ArchiveEntry> SceneEntries(const std::string& source) {
  std::map<FileId, qrvtools::ArchiveEntry> entries = GameEntries();
  std::vector<std::uint8_t> scene;
  std::string errors;
  EXPECT_TRUE(qrvtools::BuildSceneFile(source, "round.qs", scene, errors)) << errors;
  entries[kScene] = qrvtools::ArchiveEntry::Packed(scene);
  for (FileId companion : {FileId{0x1025}, FileId{0x1026}, FileId{0x2169}}) {
    entries[companion] = qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(8, 0));
  }
  return entries;
}

// The fake screen, with the entries it leaves empty (the maps' and the transitions' drawing)
// taken from the recorder, which only writes them down: this test looks at the game's state,
// not at pixels.
ScreenDriver QuietScreenTable(const qrvtest::RecordingScreen& recorder) {
  ScreenDriver table = FakeScreen::Table();
  const ScreenDriver quiet = recorder.Table();
#define QRV_QUIET_SLOT_true(name) \
  if (table.name == nullptr) table.name = quiet.name;
#define QRV_QUIET_SLOT_false(name)
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) QRV_QUIET_SLOT_##bound(name)
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
#undef QRV_QUIET_SLOT_false
#undef QRV_QUIET_SLOT_true
  return table;
}

// Where an actor stands and faces.
struct Placement {
  std::int32_t x, y, z, ground, pattern, vec;
  bool operator==(const Placement&) const = default;
};
void PrintTo(const Placement& p, std::ostream* out) {
  *out << "(" << p.x << "," << p.y << "," << p.z << " ground " << p.ground << " pattern "
       << p.pattern << " vec " << p.vec << ")";
}

std::vector<Placement> Placements(const GameState& state) {
  std::vector<Placement> out;
  for (std::int32_t i = 0; i < state.ActorCount && i < kMaxActors; ++i) {
    const Actor& a = state.Actor[i];
    out.push_back({a.X, a.Y, a.Z, a.Ground, a.PtnNo, a.Vec});
  }
  return out;
}

// The screen's passes, counted at the keyboard poll by the frame counter each pass advances
// (the transitions poll too, without advancing it): Escape goes down on the second pass and up
// on the fourth, and the mouse pushes the cursor left and up on the first two (the cursor moves,
// the party must not). Past the limit the poll throws, which ends a screen that runs on.
struct StopLoop {};
struct Passes {
  static inline int pass = 0;
  static inline std::uint32_t seenCounter = 0;
  // The view's cursor as the last pass polled (the view lives on the screen's stack).
  static inline std::int32_t cursorX = -1;
  static inline std::int32_t cursorY = -1;
  static constexpr int kLimit = 40;
  static constexpr int kEscapeDown = 2;
  static constexpr int kEscapeUp = 4;
  static constexpr std::uint8_t kEscapeKey = 0x01;

  static void Install(const Game& game) {
    pass = 0;
    cursorX = cursorY = -1;
    seenCounter = game.frameCounterA;
    InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
      const std::uint32_t counter = Game::Instance()->frameCounterA;
      if (counter != seenCounter) {
        seenCounter = counter;
        ++pass;
        const WorldMapView* view = Game::Instance()->worldMap;
        if (view != nullptr) {
          cursorX = view->cursorX;
          cursorY = view->cursorY;
        }
      }
      if (pass > kLimit) throw StopLoop{};
      std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
      keys[kEscapeKey] = pass >= kEscapeDown && pass < kEscapeUp ? 0x80 : 0;
      return true;
    };
    InputTable.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
      *out = DIMOUSESTATE{};
      if (pass >= 1 && pass <= 2) {
        out->lX = -30;
        out->lY = -20;
      }
      return true;
    };
  }
};

struct Case {
  const char* name;
  int kind;
  FileId map, chips, composites;
  int town;
  const char* entry;
  const char* first;
  const char* second;
  // Where the test moves the leader and how it turns it before the screen.
  std::int32_t leaderX, leaderY, leaderPattern, leaderVec;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WorldMapRoundTripTest : public ::testing::TestWithParam<Case> {};

TEST_P(WorldMapRoundTripTest, TheSceneAndThePartyComeBackAsTheyWere) {
  const Case& c = GetParam();
  WorldGlobals globals(SceneEntries(
      SceneSource(c.kind, c.map, c.chips, c.composites, c.town, c.entry, c.first, c.second)));
  qrvtest::RecordingScreen recorder;
  ScreenTable = QuietScreenTable(recorder);
  Game game;
  game.SetMode(kModeField);
  GameState& state = *game.state;
  const HeldLock lock;

  game.RequestMapChange(static_cast<std::int32_t>(kScene), 0, c.kind, false);
  ASSERT_TRUE(game.ChangeMap());
  ASSERT_NE(game.scene, nullptr);
  ASSERT_EQ(state.ActorCount, 3);
  // The party has walked and turned since the scene was entered: the screen must not put it
  // back on the entry.
  Actor& leader = state.Actor[0];
  leader.X = c.leaderX;
  leader.Y = c.leaderY;
  leader.PtnNo = c.leaderPattern;
  leader.Vec = c.leaderVec;
  state.Actor[2].PtnNo = 3;

  const std::vector<Placement> before = Placements(state);
  const std::int32_t worldX = state.WorldMapX;
  const std::int32_t worldY = state.WorldMapY;
  const std::int32_t town = state.TownNo;
  void* const top = ArenaTop();
  void* const bottom = ArenaBottom();

  Input.Poll();
  Passes::Install(game);
  bool ended = true;
  try {
    game.RunWorldMapScreen();
  } catch (const StopLoop&) {
    ended = false;
  }
  ASSERT_TRUE(ended) << c.name;
  EXPECT_EQ(Passes::pass, Passes::kEscapeUp) << c.name << ": the release ends the screen";
  // The cursor went off the party's place on the world map; the party stays where it was.
  EXPECT_LT(Passes::cursorX, worldX) << c.name;
  EXPECT_LT(Passes::cursorY, worldY) << c.name;

  EXPECT_EQ(game.mode, static_cast<std::uint32_t>(kModeField)) << c.name;
  EXPECT_EQ(game.worldMap, nullptr) << c.name;
  EXPECT_EQ(state.ScenarioFileNo, static_cast<std::int32_t>(kScene)) << c.name;
  EXPECT_EQ(state.EntryNo, 0) << c.name;
  EXPECT_EQ(game.sceneKind, static_cast<std::uint32_t>(c.kind)) << c.name;
  ASSERT_NE(game.scene, nullptr) << c.name;
  EXPECT_EQ(dynamic_cast<LayeredChipMap*>(game.scene) != nullptr, c.kind == 0) << c.name;
  EXPECT_EQ(game.scene->AsSortedTileMap() != nullptr, c.kind == 1) << c.name;
  EXPECT_EQ(state.ActorCount, 3) << c.name;
  EXPECT_EQ(game.actorCount, 3) << c.name;
  EXPECT_EQ(Placements(state), before) << c.name;
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(game.actors[i], &state.Actor[i]) << c.name;
  EXPECT_EQ(state.WorldMapX, worldX) << c.name;
  EXPECT_EQ(state.WorldMapY, worldY) << c.name;
  EXPECT_EQ(state.TownNo, town) << c.name;
  EXPECT_EQ(ArenaTop(), top) << c.name << ": the temporary state is freed";
  EXPECT_EQ(ArenaBottom(), bottom) << c.name << ": the rebuilt scene takes the room it took";
}

// The sample place table's town 0 lies at (10, 20) on the world map and town 2 at (30, 5).
INSTANTIATE_TEST_SUITE_P(
    SceneKinds, WorldMapRoundTripTest,
    ::testing::Values(Case{"layered chip map", 0, qrvtools::kSampleLayeredMapFile,
                           qrvtools::kSampleLayeredChipFile, qrvtools::kSampleLayeredCompositeFile,
                           0, "1, 4, 2, 2", "10, 3, 2, 4", "6, 10, 2, 6", 3, 11, 6, 6},
                      Case{"sorted tile map", 1, qrvtools::kSampleMapFile,
                           qrvtools::kSampleMapChipFile, qrvtools::kSampleCompositeFile, 2,
                           "26, 34, 2, 2", "36, 36, 2, 0", "40, 34, 2, 4", 29, 36, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return info.param.kind == 0 ? std::string("Layered") : std::string("Sorted");
    });

}  // namespace
}  // namespace worldtest
