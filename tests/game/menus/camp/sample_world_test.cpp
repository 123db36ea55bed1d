// The sample's world map and its port as the player meets them: the real game on the playable
// sample's entries (the scenes and scripts of sample/, built as the build writes them), the
// real camp menu, world-map screen, frame step and window manager, the input poll fed by a
// recording, the fake clock and the generator seeded with 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"
#include "game/field/maps/world_map_view.h"
#include "host/random.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/menus/camp/sample_game_entries.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/game/menus/support/scene_play.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_scenes.h"

namespace sampleworldtest {
namespace {

constexpr std::int32_t kTownPlace = 0;
constexpr std::int32_t kPortPlace = 2;
constexpr std::int32_t kSailorFlag = 20;
constexpr int kMapItem = 5;

std::map<FileId, qrvtools::ArchiveEntry> WorldEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = camptest::SampleGameEntries();
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  return entries;
}

// What a checkpoint leaves: the mode, the world map's cursor while it is open, the open
// windows, the scene and entry, and the leader's cell.
struct WorldProbe {
  std::int32_t mode = 0;
  bool worldMapOpen = false;
  std::int32_t cursorX = -1, cursorY = -1;
  std::int32_t openWindows = 0;
  std::int32_t scene = 0, entry = 0;
  std::int32_t leaderX = 0, leaderY = 0;
};
std::vector<std::uint64_t> WorldCheckpoints;
std::map<std::uint64_t, WorldProbe> WorldProbes;

void TakeWorldProbe(const Game& game, std::uint64_t frame) {
  if (std::find(WorldCheckpoints.begin(), WorldCheckpoints.end(), frame) ==
      WorldCheckpoints.end()) {
    return;
  }
  const GameState& state = *game.state;
  WorldProbe probe;
  probe.mode = static_cast<std::int32_t>(game.mode);
  if (const WorldMapView* view = game.worldMap) {
    probe.worldMapOpen = true;
    probe.cursorX = view->cursorX;
    probe.cursorY = view->cursorY;
  }
  probe.openWindows = game.windowManager->OpenWindowCount();
  probe.scene = state.ScenarioFileNo;
  probe.entry = state.EntryNo;
  probe.leaderX = state.Actor[0].X;
  probe.leaderY = state.Actor[0].Y;
  WorldProbes[frame] = probe;
}

class SampleWorldTest : public ::testing::Test {
 protected:
  SampleWorldTest() {
    // The program builds it at its start; the town's rain slants its streaks by it.
    BuildSineTable();
  }
  ~SampleWorldTest() override {
    play_.reset();
    WorldCheckpoints.clear();
  }

  // The two members of a new game, with the world map, enter `scene` at `entry`.
  void Enter(Game& game, FileId scene, std::int32_t entry) {
    play_.emplace(game);
    game.SetMode(kModeField);
    GameState& state = *game.state;
    host::SeedRandom(1);
    state.Party.Reset();
    state.Party.Who[0] = 0;
    state.Party.Who[1] = 1;
    state.Inventory.Clear();
    ASSERT_TRUE(state.Inventory.Add(5, 1, false));
    game.RequestMapChange(static_cast<std::int32_t>(scene), entry, 0, false);
    ASSERT_TRUE(game.ChangeMap());
    ASSERT_EQ(state.ScenarioFileNo, static_cast<std::int32_t>(scene));
  }

  // Runs frames of the field until frame `last` of the recording has passed, the probes taken
  // at WorldCheckpoints.
  void PlayField(Game& game, const std::string& recording, std::uint64_t last) {
    WorldProbes.clear();
    play_->onFrame = [&game](std::uint64_t frame) { TakeWorldProbe(game, frame); };
    play_->Play(recording, last);
  }

  worldtest::WorldGlobals globals_{WorldEntries()};
  menutest::TestGlyphs glyphs_;
  const menutest::SceneScreen screen_;
  std::optional<menutest::ScenePlay> play_;
};

// The Map on the camp menu's item page shows the world map; the cancel key's release goes back
// to the scene the party stood in, the party where it stood, its place on the world map and
// the Map kept. The leader enters the square at (20, 20) and walks two cells right first; the
// place name's caption closes by frame 181. Escape opens the camp menu, down picks the items
// row, decide gives the page the focus, the next the list in use mode, the next opens the
// Map's group, down and decide use the Map.
TEST_F(SampleWorldTest, TheMapShowsTheWorldAndCancelGoesBackToWhereThePartyStood) {
  Game game;
  worldtest::HeldLock lock;
  Enter(game, qrvtools::kPortScene, 0);
  const std::string recording =
      "20 key 0xCD down\n36 key 0xCD up\n"
      "200 key 0x01 down\n202 key 0x01 up\n"
      "230 key 0xD0 down\n231 key 0xD0 up\n"
      "260 key 0x1C down\n261 key 0x1C up\n"
      "290 key 0x1C down\n291 key 0x1C up\n"
      "320 key 0x1C down\n321 key 0x1C up\n"
      "335 key 0xD0 down\n336 key 0xD0 up\n"
      "350 key 0x1C down\n351 key 0x1C up\n"
      "380 key 0xCB down\n400 key 0xCB up\n"
      "430 key 0x01 down\n432 key 0x01 up\n";
  WorldCheckpoints = {190, 215, 410, 480};
  PlayField(game, recording, 480);
  ASSERT_EQ(WorldProbes.size(), WorldCheckpoints.size());
  const WorldProbe& before = WorldProbes[190];
  EXPECT_EQ(before.mode, kModeField);
  EXPECT_EQ(before.leaderX, 22) << "the leader left its entry";
  EXPECT_EQ(WorldProbes[215].mode, kModeCampMenu);
  const WorldProbe& world = WorldProbes[410];
  EXPECT_EQ(world.mode, kModeWorldMap);
  ASSERT_TRUE(world.worldMapOpen);
  // The cursor starts on the port's place and moved west; the party's place does not follow.
  EXPECT_LT(world.cursorX, 420);
  EXPECT_EQ(world.cursorY, 260);
  const WorldProbe& after = WorldProbes[480];
  EXPECT_EQ(after.mode, kModeField);
  EXPECT_FALSE(after.worldMapOpen);
  EXPECT_EQ(after.openWindows, 0);
  EXPECT_EQ(after.scene, static_cast<std::int32_t>(qrvtools::kPortScene));
  EXPECT_EQ(after.entry, 0);
  EXPECT_EQ(after.leaderX, before.leaderX);
  EXPECT_EQ(after.leaderY, before.leaderY);
  const GameState& state = *game.state;
  EXPECT_EQ(game.pendingMap, -1);
  EXPECT_EQ(state.ActorCount, 4);
  EXPECT_EQ(state.TownNo, kPortPlace);
  EXPECT_EQ(state.WorldMapX, 420);
  EXPECT_EQ(state.WorldMapY, 260);
  EXPECT_EQ(state.Inventory.Count(kMapItem), 1);
}

// The boat at the pier's end: stepping on north from the pier's last planks asks to sail to the
// town; YES changes to the town's path below the house's door, NO leaves the party at the pier's
// end with nothing open. The leader comes off the boat at (19, 5) on the pier and walks north
// three cells to its end, the key held on; the question is answered once the key is up.
TEST_F(SampleWorldTest, ThePiersBoatSailsToTheTownOnYes) {
  struct Case {
    const char* name;
    const char* answer;
    FileId scene;
    std::int32_t entry, place, leaderX, leaderY;
    // The town shows its place name's caption as the party arrives.
    bool nothingOpen;
  };
  const Case cases[] = {
      {"yes", "130 key 0x1C down\n131 key 0x1C up\n", qrvtools::kTownScene, 1, kTownPlace, 19, 14,
       false},
      {"no", "130 key 0xD0 down\n131 key 0xD0 up\n150 key 0x1C down\n151 key 0x1C up\n",
       qrvtools::kPortScene, 1, kPortPlace, 19, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    worldtest::HeldLock lock;
    Enter(game, qrvtools::kPortScene, 1);
    ASSERT_EQ(game.state->Actor[0].X, 19);
    ASSERT_EQ(game.state->Actor[0].Y, 5);
    WorldCheckpoints = {120};
    PlayField(game, std::string("20 key 0xC8 down\n60 key 0xC8 up\n") + c.answer, 240);
    ASSERT_EQ(WorldProbes.size(), 1U);
    EXPECT_GT(WorldProbes[120].openWindows, 0) << "the question is up";
    EXPECT_EQ(WorldProbes[120].scene, static_cast<std::int32_t>(qrvtools::kPortScene));
    const GameState& state = *game.state;
    EXPECT_EQ(game.mode, static_cast<std::uint32_t>(kModeField));
    EXPECT_EQ(game.pendingMap, -1);
    EXPECT_EQ(game.windowManager->OpenWindowCount() == 0, c.nothingOpen);
    EXPECT_EQ(state.ScenarioFileNo, static_cast<std::int32_t>(c.scene));
    EXPECT_EQ(state.EntryNo, c.entry);
    EXPECT_EQ(state.TownNo, c.place);
    EXPECT_EQ(state.Actor[0].X, c.leaderX);
    EXPECT_EQ(state.Actor[0].Y, c.leaderY);
    EXPECT_EQ(state.Party.Who[0], 0);
    EXPECT_EQ(state.Party.Who[1], 1);
  }
}

// The port on the field: its leader walks and talks, and the save stone writes the automatic
// save when the player answers SAVE (and nothing on LEAVE). The leader enters at (20, 20)
// facing up; the stone stands at (14, 18).
TEST_F(SampleWorldTest, ThePortsSaveStoneWritesTheAutomaticSave) {
  // Up two cells, left against the stone (the talk starts), the text finished, the choice.
  const std::string walk =
      "20 key 0xC8 down\n36 key 0xC8 up\n40 key 0xCB down\n100 key 0xCB up\n"
      "150 key 0x1C down\n152 key 0x1C up\n";
  struct Case {
    const char* name;
    const char* answer;
    bool saved;
  };
  for (const Case c : {Case{"save",
                            "200 key 0x1C down\n202 key 0x1C up\n"
                            "250 key 0x1C down\n252 key 0x1C up\n",
                            true},
                       Case{"leave",
                            "200 key 0xD0 down\n202 key 0xD0 up\n"
                            "220 key 0x1C down\n222 key 0x1C up\n",
                            false}}) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> file = SaveFileName(0);
    ASSERT_TRUE(file.has_value());
    std::filesystem::remove(*file);
    Game game;
    worldtest::HeldLock lock;
    Enter(game, qrvtools::kPortScene, 0);
    ASSERT_EQ(game.state->ActorCount, 4) << "the leader, the follower, the sailor, the stone";
    PlayField(game, walk + c.answer, 320);
    EXPECT_EQ(game.windowManager->OpenWindowCount(), 0);
    EXPECT_EQ(game.state->Actor[0].X, 16);
    EXPECT_EQ(game.state->Actor[0].Y, 18);
    EXPECT_EQ(std::filesystem::exists(*file), c.saved);
    if (c.saved) {
      const TempState loaded;
      LoadSaveFile(loaded.Get(), 0);
      EXPECT_EQ(loaded.Get().ScenarioFileNo, static_cast<std::int32_t>(qrvtools::kPortScene));
      EXPECT_EQ(loaded.Get().TownNo, kPortPlace);
    }
  }
}

// The sailor on the quay speaks two lines the first time and one after; the flag remembers.
TEST_F(SampleWorldTest, TheSailorTalksAndRemembers) {
  Game game;
  worldtest::HeldLock lock;
  Enter(game, qrvtools::kPortScene, 0);
  // Right four cells, up the square against the sailor at (24, 9): the talk starts.
  const std::string recording =
      "20 key 0xCD down\n52 key 0xCD up\n56 key 0xC8 down\n200 key 0xC8 up\n";
  PlayField(game, recording, 230);
  EXPECT_EQ(GetFlag(*game.state, kSailorFlag), 1);
  ASSERT_NE(game.statusPanel, nullptr);
  ASSERT_NE(game.statusPanel->messageStart, nullptr) << "the talk waits for a key";
  EXPECT_STREQ(game.statusPanel->messageStart, "MY BOAT WAITS AT THE END OF THE PIER.");
}

}  // namespace
}  // namespace sampleworldtest
