// The map change with the seam recorders and a test map factory: the kind table, the order of
// the steps, the scene entry, the place-name rule, the music, the glide, a pending load, the
// scene reset and the map object's creation.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/exceptions.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/scene_kind.h"
#include "game/core/program/run_pass.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/field/maps/map.h"
#include "game/field/maps/scene_maps.h"
#include "tests/game/core/world/scene_fixture.h"
#include "tests/game/core/world/test_effect.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/savegen/save_states.h"

namespace worldtest {
namespace {

// The map change's neighbours among the game's own members, written into the log.
class ChangeGame : public SceneGame {
 public:
  // The flag is written as 1 or 0, so an expected line such as "SaveAmbientSe 1" also pins the
  // argument, not just the call.
  void SaveAmbientSe(bool keep) override {
    Log().Add(std::string("SaveAmbientSe ") + (keep ? "1" : "0"));
  }
  void RestoreAmbientSe() override { Log().Add("RestoreAmbientSe"); }
  void UpdateAmbientSe(bool apply) override {
    Log().Add(std::string("UpdateAmbientSe ") + (apply ? "1" : "0"));
  }
  // The two integer arguments are left out of the log. The hook runs after the line is logged, in
  // the middle of the change, so a test can act while the screen is being faded.
  void FadeScreen(FadeStepCallback callback, std::intptr_t, std::intptr_t) override {
    Log().Add(std::string("FadeScreen ") + (callback == nullptr ? "null" : "callback"));
    if (onFade) onFade();
  }
  void FadeInScreen() override { Log().Add("FadeInScreen"); }
  void TransitionOut(std::int32_t kind, std::int32_t colour, std::int32_t rate,
                     std::int32_t cursor) override {
    Log().Add("TransitionOut " + Num(kind) + "," + Num(colour) + "," + Num(rate) + "," +
              Num(cursor));
  }
  void TransitionCross(std::int32_t kind, std::int32_t colour, std::int32_t rate,
                       std::int32_t cursor) override {
    Log().Add("TransitionCross " + Num(kind) + "," + Num(colour) + "," + Num(rate) + "," +
              Num(cursor));
  }
  void TransitionIn(int kind, int blur, int rate, int cursor, int divisor) override {
    Log().Add("TransitionIn " + Num(kind) + "," + Num(blur) + "," + Num(rate) + "," + Num(cursor) +
              "," + Num(divisor));
  }
  void RippleTransition(std::int32_t ignored, std::int32_t cursor) override {
    Log().Add("RippleTransition " + Num(ignored) + "," + Num(cursor));
  }
  // The real reset runs first, so the hook finds the old scene already dropped and can put back
  // members that the test needs before anything loads.
  void ResetScene() override {
    Game::ResetScene();
    if (onResetScene) onResetScene();
  }

  // Empty unless a test sets it, and checked before each use, as calling an empty std::function
  // throws.
  std::function<void()> onFade;
  // After the scene reset, before the new scene loads.
  std::function<void()> onResetScene;
};

// Maps the test factory makes, with the kind and offset each was asked for.
std::deque<RecordingMap>* madeMaps = nullptr;

// Stands in for the real map classes. The game gets a plain pointer into the fixture's deque, and
// emplace_back on a deque leaves earlier elements where they are, so a map made before stays valid
// while the next one is made. madeMaps must point to a deque by then.
Map* MakeTestMap(std::int32_t kind, POINT offset) {
  Log().Add("NewSceneMap " + Num(kind) + " " + Num(offset.x) + "," + Num(offset.y));
  return &madeMaps->emplace_back();
}

// Runs real map changes on a ChangeGame whose windows, panel, engine, loader and old map are
// recorders. A load calls CreateScene on header_ and then writes the next* values into the state,
// which is how a test chooses what the new scene looks like.
class MapChangeTest : public ::testing::Test {
 protected:
  MapChangeTest() {
    madeMaps = &maps_;
    SetSceneMapFactoryForTests(&MakeTestMap);
    // A mode switch makes a loader and an engine of its own, so the recorders go in after it; the
    // other way round they would be replaced.
    game_.SetMode(kModeField);
    UseRecorders();
    // Bit 2 clear, place 0 and track 5 match the defaults of the values below, so a plain change
    // alters neither place nor music unless a test asks for it.
    game_.state->SystemFlag = 0;
    game_.state->TownNo = 0;
    game_.state->BGMNo = 5;
    header_[0] = 1;  // scene kind 1
    // The loader makes the map and records the new scene's place and music.
    sceneData_.onLoad = [this](std::int32_t, std::int32_t) {
      // The map is made before the place, music and flag change, all within the one load call.
      game_.CreateScene(header_, header_ + 0x1C);
      game_.state->TownNo = nextTown_;
      game_.state->BGMNo = nextBgm_;
      if (hiddenAfterLoad_) {
        // Only bit 2 (value 4) is touched, so other flags survive the load. Because it is written
        // here, the test sets the flag before and after the load independently.
        game_.state->SystemFlag |= 4;
      } else {
        game_.state->SystemFlag &= ~4u;
      }
    };
    // Drops whatever the set-up logged, so each test starts from an empty log.
    Log().Clear();
  }
  // The body runs before the members are destroyed, so maps_ still exists while the factory is
  // taken out. The factory goes before the pointer it writes through is cleared.
  ~MapChangeTest() override {
    FreeViewSurfaces();
    SetSceneMapFactoryForTests(nullptr);
    madeMaps = nullptr;
  }

  // The roll's mode switch makes a new loader and engine; the recorders come back before the
  // next scene loads, and that load reads nothing.
  void LoadNothingAfterTheRoll() {
    // Without the hook no map is made, so the scene stays null after the roll.
    sceneData_.onLoad = nullptr;
    game_.onResetScene = [this] {
      game_.scriptEngine = &engine_;
      game_.sceneData = &sceneData_;
    };
  }

  void UseRecorders() {
    game_.windowManager = &windows_;
    game_.statusPanel = &panel_;
    game_.scriptEngine = &engine_;
    game_.sceneData = &sceneData_;
    game_.scene = &map_;
  }

  // Static, because it feeds the initializer of the first member, when the rest of the fixture is
  // not yet built. The save tables are added to the sample's entries because some tests write and
  // read real save files.
  static std::map<FileId, qrvtools::ArchiveEntry> Entries() {
    std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(entries, qrvtools::SaveTables());
    return entries;
  }

  WorldGlobals globals_{Entries()};
  SceneRecordingWindows windows_;
  RecordingPanel panel_;
  SceneRecordingEngine engine_;
  SceneRecordingData sceneData_;
  RecordingMap map_;
  std::deque<RecordingMap> maps_;
  // Declared after the recorders and maps it points to. Members are destroyed in reverse order, so
  // the game goes first and its pointers stay good to the end.
  ChangeGame game_;
  // Scene header with its kind in byte 0 and 16-bit file numbers from byte 2 on. The second
  // argument of CreateScene starts at 0x1C, which leaves 26 zero bytes behind it.
  std::uint8_t header_[0x1C + 26] = {};
  // The place, the track and the state of bit 2 that the next load leaves behind.
  std::int32_t nextTown_ = 0;
  std::int32_t nextBgm_ = 5;
  bool hiddenAfterLoad_ = false;
};

TEST_F(MapChangeTest, NothingPendingChangesNothing) {
  // A marker: a change that glides the pointer overwrites glideOrigin, so 77 surviving shows that
  // an idle call stops before that step.
  game_.glideOrigin[0] = 77;
  EXPECT_FALSE(game_.ChangeMap());
  EXPECT_EQ(game_.glideOrigin[0], 77);
  EXPECT_TRUE(Log().Calls().empty());
}

// Runs six kinds with bit 2 clear or set before and after the load, 24 changes in all. The
// expected log is built as the steps before, the load, the steps after, and a closing
// RestoreAmbientSe.
TEST_F(MapChangeTest, EveryKindBeforeAndAfterTheLoad) {
  // Holds every transition and fade, not just those a row expects, so a step that belongs to
  // another kind makes the comparison fail.
  const std::vector<std::string> prefixes{
      "TransitionOut", "TransitionCross", "TransitionIn",  "RippleTransition", "FadeScreen",
      "FadeInScreen",  "SetViewPort",     "SaveAmbientSe", "RestoreAmbientSe", "UpdateAmbientSe",
      "panel Redraw",  "map DrawFrame",   "scene Load"};
  const std::string load = "scene Load 9,2";
  // The view starts at 16,16. Kind 16 moves it 48 to the right, kind 18 moves it 48 right and 64
  // down, and both keep it 512 by 320. These are also the two kinds that end with no background
  // picture, -1 instead of 0x1000.
  const struct {
    std::int32_t kind;
    Calls visibleBefore;  // bit 2 clear before the change
    Calls hiddenBefore;   // bit 2 set
    Calls shownAfter;     // bit 2 clear after the load
    std::int32_t background;
  } cases[] = {
      {16,
       {"TransitionOut 8,0,20,-1", "FadeScreen null", "SetViewPort 64,16,576,336",
        "SaveAmbientSe 1"},
       {"RestoreAmbientSe", "FadeScreen null", "SetViewPort 64,16,576,336", "SaveAmbientSe 1"},
       {"TransitionCross 8,0,20,-1"},
       -1},
      {17,
       {"TransitionOut 8,0,20,-1"},
       {"RestoreAmbientSe"},
       {"panel Redraw", "FadeInScreen", "panel Redraw", "TransitionCross 8,0,20,-1"},
       0x1000},
      {18,
       {"TransitionOut 8,0,20,-1", "FadeScreen null", "SetViewPort 64,80,576,400"},
       {"RestoreAmbientSe", "FadeScreen null", "SetViewPort 64,80,576,400"},
       {"TransitionCross 8,0,20,-1"},
       -1},
      {19, {}, {}, {"UpdateAmbientSe 0"}, 0x1000},
      {20,
       {"SaveAmbientSe 1", "map DrawFrame 0,130"},
       {"SaveAmbientSe 1", "map DrawFrame 0,130"},
       {"RippleTransition 20,-1"},
       0x1000},
      {3, {"SaveAmbientSe 1"}, {"SaveAmbientSe 1"}, {"TransitionIn 3,1,20,-1,1"}, 0x1000},
  };
  for (const auto& c : cases) {
    for (bool hiddenBefore : {false, true}) {
      for (bool hiddenAfter : {false, true}) {
        SCOPED_TRACE("kind " + Num(c.kind) + " before " + Num(hiddenBefore) + " after " +
                     Num(hiddenAfter));
        // Set again for each run, since some kinds change the view port or drop the picture and
        // each change leaves a newly made map as the scene.
        ViewRect = RECT{16, 16, 528, 336};
        game_.backgroundPicture = 0x1000;
        game_.state->SystemFlag = hiddenBefore ? 4 : 0;
        hiddenAfterLoad_ = hiddenAfter;
        game_.scene = &map_;
        Log().Clear();
        // Scene 9, entry 2, then the kind; the last argument asks for a save, which is left out
        // here.
        game_.RequestMapChange(9, 2, c.kind, false);
        EXPECT_TRUE(game_.ChangeMap());
        Calls expected = hiddenBefore ? c.hiddenBefore : c.visibleBefore;
        expected.push_back(load);
        Calls after = c.shownAfter;
        // Only the last step is exchanged, so each shownAfter must hold at least one entry. For
        // kind 17 the two redraws and the fade stay and TransitionCross gives way; for kind 19 the
        // last entry is UpdateAmbientSe 0 already, so nothing differs.
        if (hiddenAfter) {
          // The transition gives way to the camera; kind 17 still clears and fades in first.
          after.back() = "UpdateAmbientSe 0";
        }
        expected.insert(expected.end(), after.begin(), after.end());
        expected.push_back("RestoreAmbientSe");
        EXPECT_EQ(Logged(prefixes), expected);
        EXPECT_EQ(game_.backgroundPicture, c.background);
        // The request is used up: with both back at -1 the next call finds nothing to do.
        EXPECT_EQ(game_.pendingMap, -1);
        EXPECT_EQ(game_.pendingKind, -1);
      }
    }
  }
}

TEST_F(MapChangeTest, TheOldSceneIsLeftBeforeTheSaveAndTheSaveBeforeTheReset) {
  TestEffects effects(game_);
  effects.Add();
  game_.state->Clear();
  // A marker value to look for in the save file.
  game_.state->Dalm = 4321;
  Log().Clear();
  game_.RequestMapChange(9, 0, 19, true);
  EXPECT_TRUE(game_.ChangeMap());
  // Message 87 is the one ResetScene sends, so it marks the reset in the log. Message 88 comes
  // after the load and from the change itself, since EnterScene alone does not send it. The effect
  // and the abort script must come before 87 because the reset takes the old scene away.
  EXPECT_EQ(Logged({"e0:", "scene RunAbortScript", "SendMessage", "scene Load"}),
            (Calls{"e0:Message(6)", "scene RunAbortScript", "SendMessage -1,-1,87,0",
                   "scene Load 9,0", "SendMessage -1,-1,88,0"}));
  GameState* saved = AllocState();
  // The save does not show in the log, so it is proved by reading slot 0 back into a second state.
  LoadSaveFile(*saved, 0);
  EXPECT_EQ(saved->Dalm, 4321u);
  EXPECT_FALSE(game_.pendingSave);
}

TEST_F(MapChangeTest, AFailingSaveIsIgnored) {
  game_.state->Clear();
  // The save folder is a file: the slot cannot be written.
  const std::string folder = SaveFolder;
  // The folder must be gone before a file can take its name. The stream is a temporary, so the
  // file is written and closed by the end of the next statement.
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "x";
  game_.RequestMapChange(9, 0, 19, true);
  EXPECT_TRUE(game_.ChangeMap());
  EXPECT_EQ(Logged({"scene Load"}), (Calls{"scene Load 9,0"}));
  // The plain file has to go first, as create_directories cannot make a folder where a file has
  // that name. Later tests need the folder back.
  std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
}

TEST_F(MapChangeTest, TheStaffRollRunsBetweenTheAbortScriptAndTheNewScene) {
  LoadNothingAfterTheRoll();
  game_.staffRollRequest = true;
  game_.backgroundPicture = 0x1000;
  game_.RequestMapChange(9, 0, 19, false);
  EXPECT_TRUE(game_.ChangeMap());
  // Kind 19 does not fade the screen by itself, as the kind table shows, so the one FadeScreen
  // here belongs to the roll.
  EXPECT_EQ(Logged({"scene RunAbortScript", "FadeScreen", "StaffRoll", "SendMessage"}),
            (Calls{"scene RunAbortScript", "FadeScreen null", "StaffRoll", "SendMessage -1,-1,87,0",
                   "SendMessage -1,-1,88,0"}));
  EXPECT_EQ(game_.mode, 1u);
  EXPECT_FALSE(game_.staffRollRequest);
  // Kind 19 alone would keep the picture at 0x1000; with the roll it is dropped.
  EXPECT_EQ(game_.backgroundPicture, -1);
}

// The roll's mode switch leaves no scene until the next one is made: a repaint in that window
// reaches no map.
TEST_F(MapChangeTest, ARepaintWithoutASceneReachesNoMap) {
  LoadNothingAfterTheRoll();
  game_.staffRollRequest = true;
  // The roll fades once and kind 16 fades once. The first fade comes before the roll, while the
  // old map still stands, so the hook lets it pass and repaints from the second on.
  int fades = 0;
  game_.onFade = [&] {
    if (++fades < 2) return;
    // Makes the surfaces count as lost just for this one restore. The flag is static, so leaving
    // it on would reach into other tests.
    qrvtest::FakeScreen::lost = true;
    game_.RestoreSurfaces();
    qrvtest::FakeScreen::lost = false;
  };
  game_.RequestMapChange(9, 0, 16, false);
  EXPECT_TRUE(game_.ChangeMap());
  // Guards the empty log below: without a second fade the repaint would not have run and the test
  // would prove nothing.
  EXPECT_EQ(fades, 2);
  EXPECT_TRUE(Logged({"map"}).empty());
}

TEST_F(MapChangeTest, EnterSceneOrder) {
  TestEffects effects(game_);
  // The effect is added from the entry script because the reset at the start of EnterScene clears
  // all effects. Its Prepare line then shows that effects are prepared after the scripts and
  // before the lights.
  sceneData_.onEntryScript = [&] { effects.Add(); };
  sceneData_.file = header_;
  game_.EnterScene(9, 1);
  EXPECT_EQ(
      Logged({"SendMessage", "scene", "engine", "NewSceneMap", "map", "e0:", "BuildDrawList"}),
      (Calls{"SendMessage -1,-1,87,0", "engine Reset", "scene Load 9,1", "NewSceneMap 1 -16,-16",
             "map Init", "engine SetCodeBase file", "scene RunInitScript", "scene RunEntryScript",
             "map PremultiplyAlpha", "map ConvertPixels", "e0:Prepare()", "map PrepareLights",
             "BuildDrawList", "map ResetCaches"}));
  // Stops the test here if no map was made, since back() on an empty deque is undefined.
  ASSERT_EQ(maps_.size(), 1u);
  EXPECT_EQ(game_.scene, &maps_.back());
  EXPECT_EQ(maps_.back().redrawAll, 1);
  EXPECT_EQ(maps_.back().backSurface, ScreenHandles.back);
  EXPECT_EQ(maps_.back().viewSurface, ScreenHandles.view);
  EXPECT_EQ(CurrentSceneKind(), 1);
}

// Modes 1 and 3 open the caption even when the place is the same and an event script runs, and
// mode 2 keeps it shut. Modes 0 and 5 open it only when the place changed and no event script
// runs: with mode 0, going from place 0 to 1 opens it, but not during an event.
TEST_F(MapChangeTest, PlaceNameRule) {
  const struct {
    std::int32_t mode;
    bool townChanged;
    bool eventScript;
    bool opens;
  } cases[] = {
      {1, false, true, true}, {3, false, true, true},   {2, true, false, false},
      {0, true, false, true}, {0, false, false, false}, {0, true, true, false},
      {5, true, false, true}, {1, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + Num(c.mode) + " changed " + Num(c.townChanged) + " event " +
                 Num(c.eventScript));
    // The last load may have left place 1, so the old place is set again before each row.
    game_.state->TownNo = 0;
    nextTown_ = c.townChanged ? 1 : 0;
    engine_.eventScript = c.eventScript;
    // The mode is set while the scene is being entered, so the rule has to read it after the entry
    // script. The lambda takes its own copy of the mode.
    sceneData_.onEntryScript = [this, mode = c.mode] { game_.placeNameMode = mode; };
    Log().Clear();
    game_.RequestMapChange(9, 0, 19, false);
    game_.ChangeMap();
    EXPECT_EQ(Logged({"OpenPlaceNameCaption"}).size(), c.opens ? 1u : 0u);
  }
}

TEST_F(MapChangeTest, APlaceOutsideTheTableHasNoCaptionAndNoFrameStyle) {
  // The count is one past the last valid place number, the nearest value that must be refused.
  // Mode 1 would open a caption for any valid place, so the missing caption comes from the range
  // check, and the frame style falls from 3 to 0.
  const std::int32_t places = game_.tables.PlaceCount();
  nextTown_ = places;
  game_.state->TownNo = places;
  windows_.frameStyle = 3;
  sceneData_.onEntryScript = [this] { game_.placeNameMode = 1; };
  game_.RequestMapChange(9, 0, 19, false);
  game_.ChangeMap();
  EXPECT_TRUE(Logged({"OpenPlaceNameCaption"}).empty());
  EXPECT_EQ(windows_.frameStyle, 0);
}

// The first change goes from track 5 to 5 and must leave the music alone. The second goes from 5
// to 7: the old track fades before the transition, and the new one starts only after the ambient
// sounds are back.
TEST_F(MapChangeTest, MusicChangesOnlyWithTheTrack) {
  nextBgm_ = 5;
  game_.RequestMapChange(9, 0, 3, false);
  game_.ChangeMap();
  EXPECT_TRUE(Logged({"FadeOut", "Play"}).empty());
  nextBgm_ = 7;
  Log().Clear();
  game_.RequestMapChange(9, 0, 3, false);
  game_.ChangeMap();
  EXPECT_EQ(Logged({"FadeOut", "Play", "TransitionIn", "RestoreAmbientSe"}),
            (Calls{"FadeOut object 1000 1", "TransitionIn 3,1,20,-1,1", "RestoreAmbientSe",
                   PlayLooped(7)}));
}

// The start of the glide is the view's corner plus the actor's position minus the old map's
// scroll: 16 + 100 - 10 = 106 across and 16 + 50 - 20 = 46 down. It has to be taken from the old
// map, as the new one has its own scroll.
TEST_F(MapChangeTest, ThePointerGlidesUnlessAnEventScriptRuns) {
  game_.actors[0]->DispPosX = 100;
  game_.actors[0]->DispPosY = 50;
  map_.SetScroll(10, 20);
  // A leftover value, to see that the change puts it back to -1.
  game_.glideActor = 5;
  game_.RequestMapChange(9, 0, 3, false);
  game_.ChangeMap();
  EXPECT_EQ(game_.glideOrigin[0], 16 + 100 - 10);
  EXPECT_EQ(game_.glideOrigin[1], 16 + 50 - 20);
  EXPECT_EQ(game_.glideActor, -1);
  // Glided through actor 0: the new map was asked to centre on it.
  EXPECT_FALSE(Logged({"map CentreOn 100,50"}).empty());

  // The first change left a new map as the scene, so the old one is put back for the second half.
  game_.scene = &map_;
  // An offset other than 0 means that an event script is running.
  game_.state->EventScript.Offset = 40;
  Log().Clear();
  game_.RequestMapChange(9, 0, 3, false);
  game_.ChangeMap();
  EXPECT_TRUE(Logged({"map CentreOn"}).empty());
}

// A load from a slot takes its own path: message 88 comes before the reset's 87, the other way
// round from a map change, and the scene is reloaded rather than loaded. The track in the slot,
// 12, differs from the running 5, so the music fades.
TEST_F(MapChangeTest, APendingLoadIsCarriedOut) {
  GameState* saved = AllocState();
  saved->Clear();
  saved->Dalm = 500;
  saved->BGMNo = 12;
  WriteSaveFile(3, *saved);
  Input.steerWithoutButton = true;
  game_.pendingLoadSlot = 3;
  // Taken after the test's own block, so the check below sees only what the load itself leaves on
  // the arena.
  void* const top = ArenaTop();
  EXPECT_TRUE(game_.ChangeMap());
  EXPECT_EQ(Logged({"SendMessage", "FadeOut", "SaveAmbientSe", "TransitionIn", "scene Reload"}),
            (Calls{"SendMessage -1,-1,88,0", "FadeOut object 1000 1", "SaveAmbientSe 1",
                   "SendMessage -1,-1,87,0", "scene Reload", "TransitionIn 8,1,20,-1,1"}));
  EXPECT_EQ(game_.state->Dalm, 500u);
  EXPECT_FALSE(Input.steerWithoutButton);
  EXPECT_EQ(game_.pendingLoadSlot, -1);
  EXPECT_EQ(ArenaTop(), top);
  std::ifstream a(*SaveFileName(3), std::ios::binary);
  std::ifstream b(*SaveFileName(0), std::ios::binary);
  const std::string bytesA((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string bytesB((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  // Two files that could not be opened would both read as empty and compare equal, so slot 3 must
  // have bytes before it is compared with its copy in slot 0.
  EXPECT_FALSE(bytesA.empty());
  EXPECT_EQ(bytesA, bytesB);
}

// A slot that cannot be read is dropped before the running scene is touched. With a map change
// pending as well, the failed load does not hold it up, and the scratch memory is given back in
// both cases.
TEST_F(MapChangeTest, ACorruptSlotIsCancelledAndAMapChangeGoesAhead) {
  std::ofstream(*SaveFileName(5), std::ios::binary) << "QRVC 1 \"\"\n\nX";
  void* const top = ArenaTop();
  game_.pendingLoadSlot = 5;
  EXPECT_FALSE(game_.ChangeMap());
  EXPECT_EQ(game_.pendingLoadSlot, -1);
  EXPECT_TRUE(Logged({"SendMessage", "scene"}).empty());
  game_.pendingLoadSlot = 5;
  game_.RequestMapChange(9, 0, 19, false);
  EXPECT_TRUE(game_.ChangeMap());
  EXPECT_EQ(Logged({"scene Load"}), (Calls{"scene Load 9,0"}));
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(MapChangeTest, ResetSceneDropsTheSceneState) {
  TestEffects effects(game_);
  effects.Add();
  // Each field gets a value that differs from its reset value, so one the reset passes over shows
  // up below.
  game_.pendingMap = 1;
  game_.pendingEntry = 2;
  game_.pendingKind = 3;
  game_.pendingLoadSlot = 4;
  game_.pendingSave = true;
  game_.actorCount = 5;
  game_.hotActor = 6;
  game_.mapEffectFlags = 1;
  game_.tintOn = true;
  game_.multiplyOn = true;
  game_.layerPictures[2] = 9;
  game_.overlayCounts1[1] = 3;
  game_.state->SEVCCount = 4;
  game_.state->ActorCount = 7;
  game_.state->EventChr[1] = 3;
  game_.state->EventPtn[0] = 3;
  game_.state->EventScript.Offset = 99;
  game_.state->SE[2] = 8;
  game_.state->SEVolume[2] = 1;
  CampMenuEntryMask = 4;
  panel_.offsetX = 12;
  game_.ResetScene();
  EXPECT_EQ(game_.scene, nullptr);
  EXPECT_EQ(game_.pendingMap, -1);
  EXPECT_EQ(game_.pendingEntry, -1);
  EXPECT_EQ(game_.pendingKind, -1);
  EXPECT_EQ(game_.pendingLoadSlot, -1);
  EXPECT_FALSE(game_.pendingSave);
  EXPECT_EQ(game_.actorCount, 0);
  EXPECT_EQ(game_.effectCount, 0);
  EXPECT_EQ(game_.hotActor, -1);
  EXPECT_EQ(game_.mapEffectFlags, 0u);
  EXPECT_FALSE(game_.tintOn);
  EXPECT_FALSE(game_.multiplyOn);
  EXPECT_EQ(game_.layerPictures[2], -1);
  EXPECT_EQ(game_.overlayCounts1[1], 0);
  EXPECT_EQ(game_.state->SEVCCount, 0);
  EXPECT_EQ(game_.state->ActorCount, 0);
  EXPECT_EQ(game_.state->EventChr[1], -1);
  EXPECT_EQ(game_.state->EventPtn[0], -1);
  EXPECT_EQ(game_.state->EventScript.Offset, 0);
  EXPECT_EQ(game_.state->SE[2], -1);
  // Volumes go back to 65536, not to 0 or -1 like the fields around them.
  EXPECT_EQ(game_.state->SEVolume[2], 65536);
  EXPECT_EQ(CampMenuEntryMask, -1);
  EXPECT_EQ(panel_.offsetX, 0);
  EXPECT_EQ(Logged({"SendMessage", "engine"}), (Calls{"SendMessage -1,-1,87,0", "engine Reset"}));
  ASSERT_NE(game_.actorChips, nullptr);
  // The reset also makes new chip sets, and each pointer is asserted before it is read through.
  EXPECT_EQ(game_.actorChips->chipCapacity, 2048);
  ASSERT_NE(game_.commonChips, nullptr);
  ASSERT_NE(game_.markChips, nullptr);
  EXPECT_GE(game_.markChips->patternCapacity, 116);
}

// A still picture of the view opened in a scene (an event scene's flight leaves it up) lies in
// the scene's blocks: the map change gives it back with them, and the next scene is drawn live,
// not from a picture whose block the new scene has taken.
TEST_F(MapChangeTest, AStillPictureOfTheViewGoesWithItsScene) {
  game_.OpenPictureView(0, 1, 0);
  // Without an open picture the checks after the change would pass for no reason.
  ASSERT_NE(game_.pictureView, nullptr);
  game_.RequestMapChange(9, 0, 19, false);
  EXPECT_TRUE(game_.ChangeMap());
  EXPECT_EQ(game_.pictureView, nullptr);
  EXPECT_EQ(game_.pictureViewMark, nullptr);
  Log().Clear();
  // The flags 0x82 are logged as 130. A picture still in place would keep this call from reaching
  // the map.
  game_.DrawFrame(0, 0x82);
  EXPECT_EQ(Logged({"map DrawFrame"}), (Calls{"map DrawFrame 0,130"}));
  // Closing afterwards has no block of its own to give back.
  void* const bottom = ArenaBottom();
  game_.ClosePictureView();
  EXPECT_EQ(ArenaBottom(), bottom);
}

TEST_F(MapChangeTest, CreateSceneByKind) {
  // Only kind 1 takes its offset from the view, as the negated corner: a view at 64,16 gives
  // -64,-16. The other kinds get 0,0 wherever the view lies.
  const struct {
    std::uint8_t kind;
    RECT view;
    const char* made;
  } cases[] = {
      {0, {16, 16, 528, 336}, "NewSceneMap 0 0,0"},
      {1, {16, 16, 528, 336}, "NewSceneMap 1 -16,-16"},
      {1, {64, 16, 576, 336}, "NewSceneMap 1 -64,-16"},
      {2, {16, 16, 528, 336}, "NewSceneMap 2 0,0"},
      {3, {16, 16, 528, 336}, "NewSceneMap 3 0,0"},
  };
  for (const auto& c : cases) {
    ViewRect = c.view;
    header_[0] = c.kind;
    Log().Clear();
    game_.CreateScene(header_, header_ + 0x1C);
    EXPECT_EQ(Logged({"NewSceneMap", "map"}), (Calls{c.made, "map Init"}));
    EXPECT_EQ(CurrentSceneKind(), c.kind);
  }
}

TEST_F(MapChangeTest, ASceneKindWithoutAMapClassIsADataError) {
  // Clears the scene first, so the null check at the end shows that the failed call set none.
  game_.ResetScene();
  header_[0] = 4;
  Log().Clear();
  // Kind 4 is the first past the last known kind. It is refused before the factory is asked, so no
  // map line is logged.
  EXPECT_THROW(game_.CreateScene(header_, header_ + 0x1C), DataError);
  EXPECT_TRUE(Logged({"NewSceneMap", "map"}).empty());
  EXPECT_EQ(game_.scene, nullptr);
}

TEST_F(MapChangeTest, WithoutATestFactoryTheSortedKindsGetSortedTileMaps) {
  SetSceneMapFactoryForTests(nullptr);
  // The sample's map set: map, chips, composites.
  const auto put = [&](int at, FileId id) {
    // File numbers are stored low byte first in two bytes, so the entries lie at 2, 4 and 6.
    header_[at] = static_cast<std::uint8_t>(id);
    header_[at + 1] = static_cast<std::uint8_t>(id >> 8);
  };
  put(2, qrvtools::kSampleMapFile);
  put(4, qrvtools::kSampleMapChipFile);
  put(6, qrvtools::kSampleCompositeFile);
  for (std::uint8_t kind = 0; kind < 4; ++kind) {
    header_[0] = kind;
    // The 3 here is the kind of transition and stays the same; the scene kind under test is the
    // one in header_[0].
    game_.RequestMapChange(9, 0, 3, false);
    EXPECT_TRUE(game_.ChangeMap());
    ASSERT_NE(game_.scene, nullptr);
    // Kind 2 composes its map as a sorted tile map too, and only kind 0 has another class.
    const bool sorted = kind != 0;
    // The kind is widened to int for the message, as a std::uint8_t would print as a character.
    EXPECT_EQ(game_.scene->AsSortedTileMap() != nullptr, sorted) << int{kind};
    if (sorted) {
      // A height from the sample map shows that the files named in the header were really read.
      EXPECT_EQ(game_.scene->Cell(20, 10).height, 3);
    }
  }
}

}  // namespace
}  // namespace worldtest
