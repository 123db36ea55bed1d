// The screen-mode switch: the game thread ends with the restart loop's code, after the game was
// saved into slot 0 when one is running; a failing save keeps the mode and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/pass_state.h"
#include "game/menus/notice_window.h"
#include "game/menus/options/options_menu.h"
#include "host/messages.h"
#include "host/window_messages.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace optionsscreentest {
namespace {

using menutest::Calls;

constexpr KeyMask kDecideKey = KeyMask{1} << 19;
constexpr std::int32_t kLiveMark = 4321;

// Waits (yielding, about 10 s at most) for the message that the game thread has ended.
bool ThreadEndedMessage() {
  for (int i = 0; i < 10'000'000; ++i) {
    host::Message m;
    while (host::PeekMessage(m, true)) {
      if (m.window == nullptr && m.message == kGameThreadEnded) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

class ScreenModeTest : public menutest::MenuTest {
 protected:
  ScreenModeTest() {
    WindowManager::SetInstance(manager);
    game_.windowManager = manager;
    manager->layerRect = RECT{16, 16, 528, 336};
    Input.mouseMode = false;
    Desktop16Bit = true;
    Settings.ScreenMode = false;
    game_.state->Clear();
    game_.state->Work[0] = kLiveMark;
    game_.state->ScenarioFileNo = -1;
    sounds.clear();
  }
  ~ScreenModeTest() override { Input.pressed = Input.released = 0; }

  // The page with the cursor on "full screen"; the decide key switches.
  OptionsMenu* OpenOnFullScreen() {
    OptionsMenu* menu = NewOptionsMenu(-1);
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr) return nullptr;
    OpenWindow(menu);
    manager->SetFocus(menu->Slot());
    menu->cursor = OptionsMenu::LabelRow(0) + 1;
    menu->lastCursor = menu->cursor;
    // A window takes keys from the frame after it opened.
    manager->Tick();
    return menu;
  }
  // Opens the page and decides on a game thread of its own; returns its exit code.
  int SwitchOnGameThread() {
    EXPECT_TRUE(StartGameThread(0, [this](int) {
      OptionsMenu* menu = OpenOnFullScreen();
      if (menu != nullptr) menutest::TapKey(*manager, kDecideKey);
      // Only when the switch returned instead of ending the thread.
      return 9;
    }));
    EXPECT_TRUE(ThreadEndedMessage());
    const int code = StopGameThread();
    // Message 18 closed the page; the closing slot is reaped here.
    manager->Tick();
    return code;
  }

  worldtest::TestGame game_;
};

TEST_F(ScreenModeTest, AtTheTitleTheThreadEndsWith4AndNoSlotIsWritten) {
  game_.mode = static_cast<std::uint32_t>(kModeTitle);
  EXPECT_EQ(SwitchOnGameThread(), 4);
  EXPECT_TRUE(std::filesystem::is_empty(globals.SavePath()));
  // The restart loop toggles the mode, not the menu.
  EXPECT_FALSE(Settings.ScreenMode);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
  EXPECT_EQ(manager->modalCount, startModalCount);
}

TEST_F(ScreenModeTest, InAGameSlot0HoldsTheLiveStateAndTheThreadEndsWith2) {
  game_.mode = static_cast<std::uint32_t>(kModeField);
  EXPECT_EQ(SwitchOnGameThread(), 2);
  ASSERT_TRUE(std::filesystem::exists(*SaveFileName(0)));
  game_.state->Clear();
  LoadSaveFile(*game_.state, 0);
  EXPECT_EQ(game_.state->Work[0], kLiveMark);
  EXPECT_FALSE(Settings.ScreenMode);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(ScreenModeTest, AFailingSlot0SaveShowsTheTwoLineNoticeAndTheModeStays) {
  game_.mode = static_cast<std::uint32_t>(kModeField);
  // A file where the save folder should be: the save cannot be made.
  const std::string blocked = globals.SavePath() + "/blocked";
  std::ofstream(blocked) << "x";
  SaveFolder = blocked;
  OptionsMenu* menu = OpenOnFullScreen();
  ASSERT_NE(menu, nullptr);
  RECT notice{};
  frame.onFrame = [&](int n) {
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (auto* w = dynamic_cast<NoticeWindow*>(manager->WindowAt(i))) notice = w->client;
    }
    Input.pressed = n == 2 ? kDecideKey : 0;
  };
  menutest::TapKey(*manager, kDecideKey);
  // The notice was there, two lines high (a one-line notice's client is 20 pixels high).
  EXPECT_EQ(notice.bottom - notice.top, 40);
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7000"}));
  EXPECT_FALSE(Settings.ScreenMode);
  EXPECT_TRUE(manager->IsAllocated(menu->Slot()));
  EXPECT_EQ(manager->WindowAt(menu->Slot()), menu);
  CloseWindow(menu);
  manager->Tick();
}

}  // namespace
}  // namespace optionsscreentest
