#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/data_error.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/field/maps/world_map_view.h"
#include "game/menus/notice_window.h"
#include "game/menus/window.h"
#include "game/menus/window_manager.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"

namespace worldtest {
namespace {

// The view lives on the screen's stack: leaving by an error leaves no pointer to it.
TEST(WorldMapScreenTest, AMissingWorldPictureLeavesNoViewBehind) {
  std::map<FileId, qrvtools::ArchiveEntry> entries = GameEntries();
  entries[qrvtools::kSampleWorldPictureFile] = qrvtools::ArchiveEntry::Raw({1, 2, 3});
  WorldGlobals globals(entries);
  TestGame game;
  game.SetMode(kModeField);
  EXPECT_THROW(game.RunWorldMapScreen(), DataError);
  EXPECT_EQ(game.worldMap, nullptr);
  EXPECT_EQ(game.mode, 2);
}

TEST(WorldMapScreenTest, TheViewLoadsTheSampleWorldAroundTheParty) {
  WorldGlobals globals;
  TestGame game;
  game.SetMode(kModeField);
  game.state->WorldMapX = 767;
  game.state->WorldMapY = 900;
  WorldMapView view;
  view.Init();
  ASSERT_NE(view.picture, nullptr);
  EXPECT_EQ(view.picture->width, 768);
  EXPECT_EQ(view.picture->height, 768);
  EXPECT_EQ(view.marks->chipCount, 8);
  EXPECT_EQ(view.cursorX, 767);
  EXPECT_EQ(view.cursorY, 767);
  EXPECT_EQ(view.viewX, 256);
  EXPECT_EQ(view.viewY, 448);
  EXPECT_EQ(view.captionTown, -1);
}

// ---- The screen's loop ------------------------------------------------------------------------

// The screen's passes, counted at the keyboard poll; Escape and the mouse's right button held on
// the passes a test names. Past the limit the poll throws, which ends a screen that runs on.
struct StopLoop {};
struct PassScript {
  static inline int pass = 0;
  static inline int limit = 40;
  static inline int escapeFrom = 0;
  static inline int escapeTo = 0;
  static inline int buttonFrom = 0;
  static inline int buttonTo = 0;
  // Mouse movement of each pass, while any is left.
  static inline std::vector<std::int32_t> mouseX;
  static inline std::vector<std::int32_t> mouseY;
  // The view's cursor and caption as the third pass presented (the view lives on the stack).
  static inline std::int32_t seenTown = -2;
  static inline std::int32_t seenX = 0;
  static inline std::int32_t seenY = 0;

  static bool Held(int from, int to) { return from > 0 && pass >= from && (to == 0 || pass < to); }
  static void Install() {
    pass = 0;
    InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
      ++pass;
      Log().Add("poll " + Num(pass));
      if (pass > limit) throw StopLoop{};
      std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
      keys[kEscapeKey] = Held(escapeFrom, escapeTo) ? 0x80 : 0;
      return true;
    };
    InputTable.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
      *out = DIMOUSESTATE{};
      const auto at = static_cast<std::size_t>(pass);
      if (at < mouseX.size()) out->lX = mouseX[at];
      if (at < mouseY.size()) out->lY = mouseY[at];
      out->rgbButtons[1] = Held(buttonFrom, buttonTo) ? 0x80 : 0;
      return true;
    };
  }
  static void Reset() {
    limit = 40;
    escapeFrom = escapeTo = buttonFrom = buttonTo = 0;
    mouseX.clear();
    mouseY.clear();
  }
  static constexpr std::uint8_t kEscapeKey = 0x01;
};

// The game of the screen tests: its scene reset leaves recording doubles of the loader and map
// in place of the new field mode's own.
class ScreenGame final : public TestGame {
 public:
  void ResetScene() override {
    TestGame::ResetScene();
    sceneData = &sceneData_;
    scene = &map_;
  }

  RecordingSceneData sceneData_;
  RecordingMap map_;
};

class WorldMapLoopTest : public ::testing::Test {
 protected:
  WorldMapLoopTest() {
    PassScript::Reset();
    PassScript::Install();
    // The view's ring copies onto the back surface.
    ScreenTable.Blt = [](SurfaceHandle*, std::int32_t, std::int32_t, SurfaceHandle*, const RECT*) {
      return true;
    };
    game_.SetMode(kModeField);
    // The captions still open in the game's manager; the loop's ticks and draws are recorded.
    game_.windowManager = &windows_;
    game_.state->WorldMapX = 10;
    game_.state->WorldMapY = 20;
    // The game thread holds the shared lock between its yield points.
    SharedLock.Lock();
    // Nothing held from an earlier test: a key held into the screen ends it on its release.
    Input.Poll();
    PassScript::pass = 0;
    Log().Clear();
  }
  ~WorldMapLoopTest() override {
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
    PassScript::Reset();
  }

  // Runs the screen; false when the poll stopped it.
  bool Run() {
    try {
      game_.RunWorldMapScreen();
      return true;
    } catch (const StopLoop&) {
      return false;
    }
  }
  // How many passes drew: the flips of the loop (the transitions are recorded apart).
  static int Flips() { return static_cast<int>(Logged({"Flip"}).size()); }

  WorldGlobals globals_;
  RecordingWindows windows_;
  ScreenGame game_;
};

TEST_F(WorldMapLoopTest, TheLoopEndsOnTheCancelReleaseOfItsOwnPasses) {
  struct Case {
    int escapeFrom, escapeTo, buttonFrom, buttonTo;
    int passes;  // 0: runs on until the test stops it
  };
  for (const Case c : {Case{3, 6, 0, 0, 6}, Case{0, 0, 2, 4, 4}, Case{1, 0, 0, 0, 0}}) {
    PassScript::Reset();
    PassScript::limit = 20;
    PassScript::escapeFrom = c.escapeFrom;
    PassScript::escapeTo = c.escapeTo;
    PassScript::buttonFrom = c.buttonFrom;
    PassScript::buttonTo = c.buttonTo;
    PassScript::pass = 0;
    game_.SetMode(kModeField);
    Log().Clear();
    const bool ended = Run();
    EXPECT_EQ(ended, c.passes != 0) << c.escapeFrom << " " << c.buttonFrom;
    EXPECT_EQ(PassScript::pass, c.passes != 0 ? c.passes : 21)
        << c.escapeFrom << " " << c.buttonFrom;
    if (ended) {
      EXPECT_EQ(Flips(), c.passes) << "every pass drew, the last one too";
    }
    EXPECT_EQ(game_.worldMap, nullptr);
  }
}

TEST_F(WorldMapLoopTest, AReleaseBeforeTheScreenDoesNotEndIt) {
  // The menu's poll saw cancel go up; the screen's own polls see nothing.
  Input.released = ~KeyMask{0};
  PassScript::limit = 5;
  EXPECT_FALSE(Run());
  EXPECT_EQ(PassScript::pass, 6);
}

TEST_F(WorldMapLoopTest, ThePassesRunInOrderAndALateFrameSkipsOneDraw) {
  // Each pass presents with the frame step's budget and the configured sync.
  struct Case {
    std::int32_t divisor;
    bool sync;
    const char* flip;
  };
  for (const Case c : {Case{1, false, "Flip 256 1 0 "}, Case{2, true, "Flip 128 2 1 "}}) {
    Settings.frame.divisor = c.divisor;
    Settings.frame.sync = c.sync;
    FakeScreen::lateFrames = 0b10;
    FakeScreen::frameFallChecks = 0;
    PassScript::escapeFrom = 1;
    PassScript::escapeTo = 4;
    PassScript::pass = 0;
    game_.SetMode(kModeField);
    Log().Clear();
    const std::int32_t cursorLevel = game_.state->CursorDispLevel;
    const std::uint32_t counterB = game_.frameCounterB;
    ASSERT_TRUE(Run()) << c.divisor;
    EXPECT_EQ(game_.state->CursorDispLevel, cursorLevel) << c.divisor;
    EXPECT_EQ(game_.frameCounterB, counterB) << c.divisor;
    EXPECT_EQ(game_.mode, 1u) << c.divisor;
    // Pass 2's present was late: pass 3 neither draws nor presents, pass 4 does both.
    const Calls flips = Logged({"Flip"});
    ASSERT_EQ(flips.size(), 3u) << c.divisor;
    EXPECT_EQ(Logged({"poll", "Tick", "DrawWindows", "Flip", "TransitionIn", "ResetScene",
                      "scene Reload", "BuildDrawList", "map ResetCaches"}),
              (Calls{"TransitionIn 8,0,30,24,2",
                     "poll 1",
                     "Tick",
                     "DrawWindows",
                     flips[0],
                     "poll 2",
                     "Tick",
                     "DrawWindows",
                     flips[1],
                     "poll 3",
                     "Tick",
                     "poll 4",
                     "Tick",
                     "DrawWindows",
                     flips[2],
                     "ResetScene",
                     "scene Reload",
                     "BuildDrawList",
                     "map ResetCaches",
                     "TransitionIn 8,0,30,24,2"}))
        << c.divisor;
    for (const std::string& flip : flips) EXPECT_TRUE(flip.starts_with(c.flip)) << flip;
  }
}

// Open, walk the cursor onto a town by the mouse and leave: the caption named it, and the scene,
// the party's world position and the town number are as they were.
TEST_F(WorldMapLoopTest, ARoundTripShowsTheTownAndReturnsToTheScene) {
  game_.state->WorldMapX = 390;
  game_.state->WorldMapY = 400;
  const std::int32_t townNo = game_.state->TownNo;
  void* const top = ArenaAlloc(0);
  // The sample's first town sits at (300, 320): 90 left and 80 up, 1.5 pixels a mouse unit.
  PassScript::mouseX = {0, -60, 0, 0};
  PassScript::mouseY = {0, -54, 0, 0};
  PassScript::escapeFrom = 3;
  PassScript::escapeTo = 4;
  ScreenTable.CheckFrameFall = [](ScreenRecord*, std::uint32_t, std::uint32_t, std::uint32_t,
                                  bool) {
    const Game* game = Game::Instance();
    if (game != nullptr && game->worldMap != nullptr && PassScript::pass == 3) {
      PassScript::seenTown = game->worldMap->captionTown;
      PassScript::seenX = game->worldMap->cursorX;
      PassScript::seenY = game->worldMap->cursorY;
    }
    return true;
  };
  ASSERT_TRUE(Run());
  EXPECT_EQ(PassScript::seenX, 300);
  EXPECT_EQ(PassScript::seenY, 319);
  EXPECT_EQ(PassScript::seenTown, 0);
  EXPECT_EQ(game_.state->WorldMapX, 390);
  EXPECT_EQ(game_.state->WorldMapY, 400);
  EXPECT_EQ(game_.state->TownNo, townNo);
  EXPECT_EQ(game_.worldMap, nullptr);
  EXPECT_EQ(ArenaAlloc(0), top) << "the temporary state is freed";
}

// ---- The town caption over the game's own window manager --------------------------------------

// A window that only takes a slot.
class SlotWindow final : public Window {
 public:
  SlotWindow() : Window(-1) {}
  void Layout() override {}
};

class TownCaptionTest : public ::testing::Test {
 protected:
  TownCaptionTest() {
    game_.SetMode(kModeField);
    manager_ = WindowManager::Instance();
  }
  ~TownCaptionTest() override { DataTables::SetCurrent(&game_.tables); }

  bool Shown(std::int32_t slot) const {
    return slot >= 0 && manager_->IsAllocated(slot) && manager_->OpenWindowCount() > 0;
  }

  WorldGlobals globals_;
  TestGame game_;
  WindowManager* manager_ = nullptr;
  WorldMapView view_;
};

TEST_F(TownCaptionTest, ACaptionOpensForANewTownAndClosesForAnother) {
  ASSERT_NE(manager_, nullptr);
  ASSERT_NE(game_.statusPanel, nullptr);
  const DataTables* tables = DataTables::Current();
  const int openBefore = manager_->OpenWindowCount();
  SnapshotFlag = true;
  view_.ShowTownCaption(0);
  const std::int32_t first = view_.captionWindow;
  EXPECT_EQ(view_.captionTown, 0);
  EXPECT_TRUE(Shown(first));
  // The notice and the panel it opens.
  const int openShown = manager_->OpenWindowCount();
  EXPECT_GT(openShown, openBefore);
  EXPECT_EQ(game_.statusPanel->messageStart, tables->GetPlaceCaption(0));
  EXPECT_FALSE(SnapshotFlag);
  // The same town again changes nothing.
  view_.ShowTownCaption(0);
  EXPECT_EQ(view_.captionWindow, first);
  EXPECT_EQ(manager_->OpenWindowCount(), openShown);
  // Another town: the old caption closes first, the panel forgets its text.
  view_.ShowTownCaption(2);
  EXPECT_EQ(view_.captionTown, 2);
  EXPECT_EQ(game_.statusPanel->messageStart, tables->GetPlaceCaption(2));
  manager_->Tick();
  EXPECT_EQ(manager_->OpenWindowCount(), openShown);
  // A place without a world position (the sample's cave) shows none; -1 and Close only close.
  view_.ShowTownCaption(1);
  EXPECT_EQ(view_.captionTown, -1);
  EXPECT_EQ(view_.captionWindow, -1);
  view_.ShowTownCaption(0);
  view_.ShowTownCaption(-1);
  EXPECT_EQ(view_.captionTown, -1);
  view_.ShowTownCaption(2);
  view_.Close();
  EXPECT_EQ(view_.captionWindow, -1);
  manager_->Tick();
  EXPECT_EQ(manager_->OpenWindowCount(), openBefore);
  SnapshotFlag = false;
}

TEST_F(TownCaptionTest, AFullWindowPoolShowsNoCaptionAndBreaksNothing) {
  std::vector<Window*> windows;
  qrvtest::StderrCapture quiet;
  while (auto* window = NewWindow<SlotWindow>()) {
    OpenWindow(window, -1);
    windows.push_back(window);
  }
  EXPECT_EQ(manager_->OpenWindowCount(), kWindowSlots);
  view_.ShowTownCaption(0);
  EXPECT_EQ(view_.captionTown, -1);
  EXPECT_EQ(view_.captionWindow, -1);
  view_.Close();
  for (Window* window : windows) CloseWindow(window);
  manager_->Tick();
  EXPECT_EQ(manager_->OpenWindowCount(), 0);
  // With room again the caption opens.
  view_.ShowTownCaption(0);
  EXPECT_EQ(view_.captionTown, 0);
  view_.Close();
  SnapshotFlag = false;
}

// A name that fills all 16 bytes of its record has no NUL: the caption shows those 16 bytes and
// not the caption offset and text that follow them in the table.
TEST_F(TownCaptionTest, ASixteenByteNameEndsAtItsRecord) {
  const char name[] = "ABCDEFGHIJKLMNOP";
  std::string bytes =
      qrvtools::WritePlaceTable(std::vector<qrvtools::PlaceSpec>{{10, 20, 0, "x", "Caption text"}});
  bytes.replace(6, 16, name, 16);
  DataTables tables;
  tables.AttachPlaces(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  DataTables::SetCurrent(&tables);
  // The same text in a notice of its own gives the width to expect.
  auto* reference = NewWindow<NoticeWindow>(name, false, 48, 256);
  ASSERT_NE(reference, nullptr);
  OpenWindow(reference, -1);
  const RECT expected = reference->outer;
  CloseWindow(reference);
  manager_->Tick();
  view_.ShowTownCaption(0);
  ASSERT_EQ(view_.captionTown, 0);
  const Window* caption = manager_->WindowAt(view_.captionWindow);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->outer.right - caption->outer.left, expected.right - expected.left);
  EXPECT_EQ(caption->outer.bottom - caption->outer.top, expected.bottom - expected.top);
  view_.Close();
  SnapshotFlag = false;
}

}  // namespace
}  // namespace worldtest
