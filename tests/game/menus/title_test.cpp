// The title's choice list and what its choices do: the row rectangles and the highlight, the
// sideways keys, continuing from slot 0 or slot 1, a new game with and without the opening
// movies, loading a slot through the load dialog and quitting. The options row has its tests
// beside the options frame's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "game/core/audio/movie.h"
#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/program/title_actions.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/menus/select_window.h"
#include "game/menus/title_menu_list.h"
#include "host/messages.h"
#include "host/registry.h"
#include "host/window_messages.h"
#include "tests/game/core/damaged_saves.h"
#include "tests/game/core/world/scene_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"

namespace menutest {
namespace {

using worldtest::Logged;

constexpr KeyMask kDown = KeyMask{1} << 5;
constexpr KeyMask kLeft = KeyMask{1} << 6;
constexpr KeyMask kRight = KeyMask{1} << 7;
constexpr KeyMask kDecide = KeyMask{1} << 19;
constexpr KeyMask kCancelReleased = KeyMask{1} << 24;

// A game whose scene loads are recorded: the new game's scene reset puts the recorders in.
class TitleGame final : public worldtest::TestGame {
 public:
  void ResetScene() override {
    worldtest::Log().Add("ResetScene");
    if (sceneData != nullptr) sceneData = &sceneRecorder;
    if (scriptEngine != nullptr) scriptEngine = &engineRecorder;
  }
  worldtest::SceneRecordingData sceneRecorder;
  worldtest::SceneRecordingEngine engineRecorder;
};

class TitleTest : public MenuTest {
 protected:
  TitleTest() {
    WindowManager::SetInstance(manager);
    game_.windowManager = manager;
    manager->layerRect = RECT{0, 0, 640, 480};
    manager->modalCount = 0;
    startModalCount = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    Settings.EnableMovie = false;
    // Only waits move the clock.
    globals.Clock().SetYieldStep(0);
    worldtest::Log().Clear();
  }
  ~TitleTest() override { Input.pressed = Input.released = 0; }

  TitleMenuList* OpenTitle() {
    slot_ = game_.Game::OpenTitleMenu(&result_);
    EXPECT_GE(slot_, 0);
    return static_cast<TitleMenuList*>(manager->WindowAt(slot_));
  }
  // Runs the title modally with keys pressed and released by frame number from 1.
  void RunTitle(std::vector<KeyMask> pressed, std::vector<KeyMask> released = {}) {
    frame.onFrame = [this, pressed, released](int n) {
      const auto at = static_cast<std::size_t>(n - 1);
      Input.pressed = at < pressed.size() ? pressed[at] : 0;
      Input.released = at < released.size() ? released[at] : 0;
      for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
        if (dynamic_cast<SelectWindow*>(manager->WindowAt(i)) != nullptr) asked_ = true;
      }
      if (onFrame) onFrame(n);
    };
    manager->RunModal(slot_, true);
  }
  void Save(int slot, std::int32_t mark) {
    game_.state->Clear();
    game_.state->Work[0] = mark;
    game_.state->ScenarioFileNo = -1;
    WriteSaveFile(slot, *game_.state);
    game_.state->Work[0] = 0;
  }
  static std::string FileBytes(int slot) {
    std::ifstream in(*SaveFileName(slot), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TitleGame game_;
  std::uint8_t result_ = 0xEE;
  std::int32_t slot_ = -1;
  bool asked_ = false;
  std::function<void(int)> onFrame;
};

TEST_F(TitleTest, FiveRowsOf32PixelsAndNoRowOutside) {
  TitleMenuList* list = OpenTitle();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->RowCount(), 5);
  const struct {
    std::int32_t row;
    bool exists;
    RECT rect;
  } cases[] = {{0, true, {256, 216, 384, 248}},
               {4, true, {256, 344, 384, 376}},
               {-1, false, {}},
               {5, false, {}}};
  for (const auto& c : cases) {
    RECT rect{};
    EXPECT_EQ(list->RowRect(&rect, c.row), c.exists) << c.row;
    if (c.exists) {
      EXPECT_EQ((std::vector<std::int32_t>{rect.left, rect.top, rect.right, rect.bottom}),
                (std::vector<std::int32_t>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
          << c.row;
    }
  }
  EXPECT_EQ(manager->modalCount, 1);
  EXPECT_EQ(manager->focus, slot_);
  CloseWindow(list);
}

TEST_F(TitleTest, ThePointerHighlightsOnlyTheRowItIsOver) {
  TitleMenuList* list = OpenTitle();
  ASSERT_NE(list, nullptr);
  Input.mouseMode = true;
  const struct {
    POINT pointer;
    std::int32_t cursor;
    std::int32_t hovered;
  } cases[] = {{{300, 290}, 2, 2}, {{10, 10}, 2, -1}, {{383, 375}, 4, 4}, {{384, 375}, 4, -1}};
  for (const auto& c : cases) {
    Input.pointer = c.pointer;
    list->FocusTick();
    EXPECT_EQ(list->cursor, c.cursor) << c.pointer.x << "," << c.pointer.y;
    EXPECT_EQ(list->hovered, c.hovered) << c.pointer.x << "," << c.pointer.y;
  }
  // A click never leaves the pulsing highlight on.
  Input.pointer = POINT{300, 360};
  list->FocusTick();
  EXPECT_TRUE(list->OnClick());
  EXPECT_FALSE(manager->clickHighlight);
  CloseWindow(list);
}

TEST_F(TitleTest, LeftAndRightJumpToTheFirstAndLastChoice) {
  TitleMenuList* list = OpenTitle();
  ASSERT_NE(list, nullptr);
  std::vector<std::int32_t> cursors;
  onFrame = [&](int n) {
    if (n > 2) cursors.push_back(list->cursor);
    if (n == 6) CloseWindow(list);
  };
  // The list takes keys from its second frame on.
  RunTitle({0, kRight, kRight, kLeft, kDown});
  EXPECT_EQ(cursors, (std::vector<std::int32_t>{4, 4, 0, 1}));
  // Moves that moved, and nothing for the second jump to the row it is on.
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004", "0x7004"}));
}

TEST_F(TitleTest, ContinueWithoutSlotZeroLoadsSlotOneSilentlyAndCopiesIt) {
  Save(1, 77);
  ASSERT_FALSE(std::filesystem::exists(*SaveFileName(0)));
  OpenTitle();
  RunTitle({0, kDecide});
  EXPECT_FALSE(asked_);
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(game_.mode, static_cast<std::uint32_t>(kModeField));
  EXPECT_EQ(game_.state->Work[0], 77);
  EXPECT_NE(game_.state->SystemFlag & 4u, 0u);
  EXPECT_TRUE(FileBytes(0) == FileBytes(1));
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  EXPECT_EQ(
      Logged({"SyncPrevFrame", "FadeScreen", "FadeInScreen", "ResetScene"}),
      (Calls{"SyncPrevFrame 0,0,640,480", "FadeScreen null 0 0", "FadeInScreen", "ResetScene"}));
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(TitleTest, ContinueWithNeitherSlotStartsANewGame) {
  OpenTitle();
  RunTitle({0, kDecide});
  EXPECT_FALSE(asked_);
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(Logged({"scene Load", "scene Run"}),
            (Calls{"scene Load 16443,0", "scene RunInitScript", "scene RunEntryScript"}));
  EXPECT_FALSE(std::filesystem::exists(*SaveFileName(0)));
}

// A damaged slot 0 is passed over as a missing one, but with one line that names it; the read
// leaves its bytes alone, and only slot 1's copy replaces them. Each damaged form, with and
// without a slot 1.
class DamagedSlotTitleTest : public TitleTest,
                             public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(DamagedSlotTitleTest, ContinueSaysWhyItPassedOverSlotZero) {
  const auto [form, slotOne] = GetParam();
  Save(0, 10);
  const qrvtest::DamagedSave d = qrvtest::DamagedSaves(FileBytes(0)).at(form);
  SCOPED_TRACE(d.name);
  if (slotOne) Save(1, 11);
  std::ofstream(*SaveFileName(0), std::ios::binary) << d.bytes;
  OpenTitle();
  qrvtest::StderrCapture capture;
  RunTitle({0, kDecide});
  const std::string line = capture.Text();
  EXPECT_TRUE(line.starts_with("qrvwin: cannot load " + *SaveFileName(0) + ": ")) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_FALSE(asked_);
  if (slotOne) {
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(game_.state->Work[0], 11);
    EXPECT_TRUE(FileBytes(0) == FileBytes(1));
  } else {
    EXPECT_EQ(result_, 0);  // a new game
    EXPECT_TRUE(FileBytes(0) == d.bytes);
  }
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(FormsAndSlotOne, DamagedSlotTitleTest,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Bool()));

TEST_F(TitleTest, ContinueFromSlotZeroAnsweredYesLoadsIt) {
  Save(0, 10);
  Save(1, 11);
  OpenTitle();
  RunTitle({0, kDecide, 0, kDecide});
  EXPECT_TRUE(asked_);
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(game_.state->Work[0], 10);
  EXPECT_FALSE(FileBytes(0) == FileBytes(1));
  // The question's own sounds, and no second decide sound.
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7000"}));
}

TEST_F(TitleTest, ContinueFromSlotZeroAnsweredNoLoadsSlotOneOverIt) {
  Save(0, 10);
  Save(1, 11);
  OpenTitle();
  RunTitle({0, kDecide, 0, kDown, kDecide});
  EXPECT_TRUE(asked_);
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(game_.state->Work[0], 11);
  EXPECT_TRUE(FileBytes(0) == FileBytes(1));
}

TEST_F(TitleTest, ACancelledContinueQuestionLeavesTheTitleAsItWas) {
  Save(0, 10);
  const std::string before = FileBytes(0);
  TitleMenuList* list = OpenTitle();
  bool stillOpen = false;
  onFrame = [&](int n) {
    if (n == 6) {
      stillOpen = manager->IsAllocated(slot_) && manager->slots[slot_].closing == 0;
      CloseWindow(list);
    }
  };
  RunTitle({0, kDecide}, {0, 0, 0, kCancelReleased});
  EXPECT_TRUE(asked_);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result_, 0xEE);
  EXPECT_EQ(game_.mode, static_cast<std::uint32_t>(kModeTitle));
  EXPECT_EQ(game_.state->Work[0], 0);
  EXPECT_TRUE(FileBytes(0) == before);
  EXPECT_TRUE(Logged({"FadeScreen", "ResetScene"}).empty());
}

TEST_F(TitleTest, ANewGameWithoutMoviesNeitherPlaysNorWaits) {
  OpenTitle();
  const std::uint32_t start = globals.Clock().NowMs();
  RunTitle({0, kDown, kDown, kDecide});
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(globals.Clock().NowMs(), start);
  EXPECT_TRUE(Logged({"CreateMovie"}).empty());
  EXPECT_EQ(
      Logged({"FadeScreen", "FadeInScreen", "scene Load", "UpdateAmbientSe", "BuildDrawList"}),
      (Calls{"FadeScreen null 0 0", "FadeInScreen", "scene Load 16443,0", "UpdateAmbientSe 0",
             "BuildDrawList"}));
  EXPECT_NE(game_.state->SystemFlag & 4u, 0u);
  EXPECT_EQ(game_.mode, static_cast<std::uint32_t>(kModeField));
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004", "0x7000"}));
}

TEST_F(TitleTest, ANewGameWithMoviesPlaysBothOpeningsBetweenTwoPauses) {
  Settings.EnableMovie = true;
  OpenTitle();
  const std::uint32_t start = globals.Clock().NowMs();
  RunTitle({0, kDown, kDown, kDecide});
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(globals.Clock().NowMs() - start, 4000u);
  const Calls movies = Logged({"CreateMovie"});
  ASSERT_EQ(movies.size(), 2u);
  EXPECT_NE(movies[0].find("QRVOP1.avi"), std::string::npos);
  EXPECT_NE(movies[1].find("QRVOP2.avi"), std::string::npos);
}

// Waits (yielding, about 10 s at most) for the message that the game thread has ended.
bool GameThreadEnded() {
  for (int i = 0; i < 10'000'000; ++i) {
    host::Message m;
    while (host::PeekMessage(m, true)) {
      if (m.window == nullptr && m.message == kGameThreadEnded) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

// Quit ends the game thread, so here the title runs on a game thread of its own.
TEST_F(TitleTest, QuitFadesOutAndEndsTheGameThreadWithZero) {
  Save(0, 10);
  Save(1, 11);
  TitleMenuList* list = OpenTitle();
  worldtest::Log().Clear();
  ASSERT_TRUE(StartGameThread(0, [this](int) {
    try {
      RunTitle({0, kRight, kDecide});
    } catch (const RunawayLoop&) {
    }
    // Only when the title returned instead of ending the thread.
    return 9;
  }));
  ASSERT_TRUE(GameThreadEnded());
  EXPECT_EQ(StopGameThread(), 0);
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7000"}));
  EXPECT_EQ(Logged({"FadeOut", "FadeScreen", "Stop"}),
            (Calls{"FadeOut object 1000 1", "FadeScreen null 0 0", "Stop object"}));
  // A player who quits leaves no automatic save to be offered again; slot 1 stays.
  EXPECT_FALSE(std::filesystem::exists(*SaveFileName(0)));
  EXPECT_TRUE(std::filesystem::exists(*SaveFileName(1)));
  EXPECT_EQ(result_, 0xEE);
  EXPECT_EQ(game_.mode, static_cast<std::uint32_t>(kModeTitle));
  // The ended thread left its list open; the program would exit now.
  CloseWindow(list);
}

TEST_F(TitleTest, LoadBringsTheChosenSlotIntoTheGame) {
  qrvtest::TempFolder registry;
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, registry.Path());
  Save(9, 42);
  OpenTitle();
  // The dialog's cursor starts on SaveNumber's row (slot 8); one down is slot 9.
  RunTitle({0, kDown, kDecide, 0, kDown, kDecide});
  EXPECT_EQ(result_, 1);
  EXPECT_EQ(game_.mode, static_cast<std::uint32_t>(kModeField));
  EXPECT_EQ(game_.state->Work[0], 42);
  EXPECT_NE(game_.state->SystemFlag & 4u, 0u);
  EXPECT_TRUE(FileBytes(0) == FileBytes(9));
  EXPECT_TRUE(FileBytes(1) == FileBytes(9));
  EXPECT_EQ(Settings.SaveNumber, 9);
  Settings.SaveNumber = 0;
  EXPECT_TRUE(ReadSettings());
  EXPECT_EQ(Settings.SaveNumber, 9);
  host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
  // The cursor, the dialog's opening, its cursor and decision; nothing more from the title.
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7000", "0x7004", "0x7000"}));
  EXPECT_EQ(Logged({"FadeScreen", "FadeInScreen", "ResetScene"}),
            (Calls{"FadeScreen null 0 0", "FadeInScreen", "ResetScene"}));
  EXPECT_EQ(manager->modalCount, 0);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(TitleTest, ACancelledLoadLeavesTheTitleOpen) {
  Save(8, 42);
  bool titleOpen = false;
  TitleMenuList* list = OpenTitle();
  onFrame = [&](int n) {
    if (n == 7) {
      titleOpen = manager->IsAllocated(slot_) && manager->slots[slot_].closing == 0 &&
                  manager->focus == slot_;
      CloseWindow(list);
    }
  };
  RunTitle({0, kDown, kDecide}, {0, 0, 0, 0, kCancelReleased});
  EXPECT_TRUE(titleOpen);
  EXPECT_EQ(result_, 0xEE);
  EXPECT_EQ(game_.mode, static_cast<std::uint32_t>(kModeTitle));
  EXPECT_EQ(game_.state->Work[0], 0);
  EXPECT_FALSE(std::filesystem::exists(*SaveFileName(0)));
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7000", "0x7001"}));
  EXPECT_TRUE(Logged({"FadeScreen", "ResetScene"}).empty());
}

}  // namespace
}  // namespace menutest
