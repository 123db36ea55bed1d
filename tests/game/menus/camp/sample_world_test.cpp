// The sample's world map and its port as the player meets them: the real game on the playable
// sample's entries (the scenes and scripts of sample/, built as the build writes them), the
// real world-map screen, frame step and window manager, the input poll fed by a recording, the
// fake clock and the generator seeded with 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"
#include "game/menus/window_manager.h"
#include "host/random.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/game/menus/support/recorded_input.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_scenes.h"

namespace sampleworldtest {
namespace {

constexpr RECT kWorldWholeScreen{0, 0, 640, 480};
constexpr std::int32_t kTownPlace = 0;
constexpr std::int32_t kPortPlace = 2;
constexpr std::int32_t kSailorFlag = 20;

std::map<FileId, qrvtools::ArchiveEntry> WorldEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries =
      qrvtools::SampleGameEntries(QRV_SAMPLE_SOURCE_DIR);
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  return entries;
}

// Thrown by the input poll once the recording ran out long ago: a loop that never ends.
struct WorldRanAway {};

Game* WorldGame = nullptr;
menutest::RecordedInput* WorldInput = nullptr;
std::uint32_t WorldLastCounter = 0;
std::uint64_t WorldFrame = 0;
std::uint64_t WorldFrameLimit = 0;
decltype(InputTable.GetKeyboard) WorldReadKeys = nullptr;

// The keyboard read of the input poll: counts the game's frames (each advances frameCounterA;
// the transitions poll without advancing it) and plays the recording up to the frame.
bool WorldKeyboard(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]) {
  if (WorldGame->frameCounterA != WorldLastCounter) {
    WorldLastCounter = WorldGame->frameCounterA;
    ++WorldFrame;
  }
  if (WorldFrame > WorldFrameLimit + 600) throw WorldRanAway{};
  WorldInput->BeginFrame(WorldFrame);
  return WorldReadKeys(devices, keys);
}

class SampleWorldTest : public ::testing::Test {
 protected:
  SampleWorldTest() {
    menutest::OpenInProcessScreen565();
    ScreenRecord* screen = ScreenHandles.screen;
    ScreenHandles.front = ScreenTable.GetFront(screen);
    for (int n = 0; n < 4; ++n) ScreenHandles.textures[n] = ScreenTable.GetTexture(screen, n);
    ScreenTable.FillScreen(ScreenHandles.back, 0, &kWorldWholeScreen);
  }
  ~SampleWorldTest() override {
    WorldInput = nullptr;
    WorldGame = nullptr;
    WindowManager::SetInstance(nullptr);
    FreeViewSurfaces();
    for (SurfaceHandle** handle :
         {&ScreenHandles.front, &ScreenHandles.textures[0], &ScreenHandles.textures[1],
          &ScreenHandles.textures[2], &ScreenHandles.textures[3]}) {
      if (*handle != nullptr) ScreenTable.FreeScreen(*handle);
      *handle = nullptr;
    }
    menutest::CloseInProcessScreen();
  }

  // The two members of a new game, with the world map, enter `scene` at `entry`.
  void Enter(Game& game, FileId scene, std::int32_t entry) {
    WorldGame = &game;
    WindowManager::SetInstance(game.windowManager);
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

  // Runs `body` with the recording playing into the input poll, frames counted from 1.
  template <class Body>
  void Play(Game& game, const std::string& recording, std::uint64_t last, Body body) {
    menutest::RecordedInput input(recording);
    ASSERT_TRUE(input.Ok()) << input.Error();
    WorldInput = &input;
    WorldReadKeys = InputTable.GetKeyboard;
    InputTable.GetKeyboard = &WorldKeyboard;
    WorldLastCounter = game.frameCounterA;
    WorldFrame = 0;
    WorldFrameLimit = last;
    Input.Reset();
    Input.mouseMode = false;
    try {
      body();
    } catch (const WorldRanAway&) {
      ADD_FAILURE() << "the run ran away";
    }
    InputTable.GetKeyboard = WorldReadKeys;
    WorldInput = nullptr;
    EXPECT_TRUE(input.Finished());
  }

  // The world-map screen as the camp menu opens it (after the menu's own poll of the frame),
  // then the frame's map change; true when the map changed.
  bool RunWorldMap(Game& game, const std::string& recording, std::uint64_t last) {
    bool changed = false;
    Play(game, recording, last, [&] {
      WorldInput->BeginFrame(1);
      Input.Poll();
      game.RunWorldMapScreen();
      changed = game.ChangeMap();
    });
    return changed;
  }

  worldtest::WorldGlobals globals_{WorldEntries()};
  menutest::TestGlyphs glyphs_;
};

// Picking a place on the world map: decide pressed and released on a named place of the sample
// world takes the party to that place's scene; decide on the lake (a place the world-map script
// has no scene for) ends the screen where the party was; decide on the sea, or a decide already
// held as the screen opened, picks nothing and Escape's release leaves the party where it was.
// The cursor moves 4 pixels a frame; the town's dot is at (300, 320), the port's at (420, 260),
// the lake's at (380, 470).
TEST_F(SampleWorldTest, DecideOnAPlaceOfTheWorldMapTravelsThere) {
  struct Case {
    const char* name;
    FileId from;
    std::int32_t fromEntry;
    const char* recording;
    std::uint64_t last;
    bool travels;
    FileId to;
    std::int32_t toEntry, place, worldX, worldY, music;
  };
  const Case cases[] = {
      {"town to port", qrvtools::kTownScene, 1,
       "20 key 0xCD down\n50 key 0xCD up\n52 key 0xC8 down\n67 key 0xC8 up\n"
       "80 key 0x1C down\n82 key 0x1C up\n",
       90, true, qrvtools::kPortScene, 0, kPortPlace, 420, 260, 2},
      {"port to town", qrvtools::kPortScene, 0,
       "20 key 0xCB down\n50 key 0xCB up\n52 key 0xD0 down\n67 key 0xD0 up\n"
       "80 key 0x1C down\n82 key 0x1C up\n",
       90, true, qrvtools::kTownScene, 1, kTownPlace, 300, 320, 0},
      {"the sea", qrvtools::kPortScene, 0,
       "20 key 0xC8 down\n50 key 0xC8 up\n80 key 0x1C down\n82 key 0x1C up\n"
       "100 key 0x01 down\n102 key 0x01 up\n",
       110, false, qrvtools::kPortScene, 0, kPortPlace, 420, 260, 2},
      {"the lake, a place without a scene", qrvtools::kPortScene, 0,
       "20 key 0xCB down\n30 key 0xCB up\n32 key 0xD0 down\n84 key 0xD0 up\n"
       "100 key 0x1C down\n102 key 0x1C up\n",
       110, false, qrvtools::kPortScene, 0, kPortPlace, 420, 260, 2},
      {"decide held in", qrvtools::kPortScene, 0,
       "0 key 0x1C down\n30 key 0x1C up\n60 key 0x01 down\n62 key 0x01 up\n", 70, false,
       qrvtools::kPortScene, 0, kPortPlace, 420, 260, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    worldtest::HeldLock lock;
    Enter(game, c.from, c.fromEntry);
    EXPECT_EQ(RunWorldMap(game, c.recording, c.last), c.travels);
    const GameState& state = *game.state;
    EXPECT_EQ(game.mode, static_cast<std::uint32_t>(kModeField));
    EXPECT_EQ(game.worldMap, nullptr);
    EXPECT_EQ(game.pendingMap, -1);
    EXPECT_EQ(state.ScenarioFileNo, static_cast<std::int32_t>(c.to));
    EXPECT_EQ(state.EntryNo, c.toEntry);
    EXPECT_EQ(state.TownNo, c.place);
    EXPECT_EQ(state.WorldMapX, c.worldX);
    EXPECT_EQ(state.WorldMapY, c.worldY);
    EXPECT_EQ(state.BGMNo, c.music);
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
    bool draw = true;
    Play(game, walk + c.answer, 320, [&] {
      while (WorldFrame <= 320) FrameStep(draw);
    });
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
  bool draw = true;
  Play(game, recording, 230, [&] {
    while (WorldFrame <= 230) FrameStep(draw);
  });
  EXPECT_EQ(GetFlag(*game.state, kSailorFlag), 1);
  ASSERT_NE(game.statusPanel, nullptr);
  ASSERT_NE(game.statusPanel->messageStart, nullptr) << "the talk waits for a key";
  EXPECT_STREQ(game.statusPanel->messageStart, "THE SHIP SAILS WHEN THE SEA IS CALM.");
}

}  // namespace
}  // namespace sampleworldtest
