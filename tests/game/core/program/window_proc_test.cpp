/*
 * Sends window messages straight to GameWndProc and checks its return value, the device calls it
 * makes and the pause state it leaves. Fake screen, music and input tables write to one log, so
 * the order of calls across devices can be compared. The input entries also record whether
 * SharedLock was held at the time. PauseReasons and SharedLock go together: the window thread
 * holds the lock as long as a reason is set. The last test uses a real window and a real game
 * thread to follow a close to its end.
 */
#include "game/core/program/window_proc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/base/quit_requested.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/pass_state.h"
#include "host/messages.h"
#include "host/video.h"
#include "host/window.h"
#include "tests/game/core/fake_tables.h"

namespace {

using qrvtest::FakeInput;
using qrvtest::FakeMusic;
using qrvtest::FakeScreen;
using qrvtest::Log;
using Calls = std::vector<std::string>;

WindowHandle const kWindow = nullptr;

class GameWndProcTest : public ::testing::Test {
 protected:
  GameWndProcTest() {
    FakeScreen::Reset();
    ScreenTable = FakeScreen::Table();
    MusicTable = FakeMusic::Table();
    InputTable = FakeInput::Table();
    // Gives the fake input functions a non-null object to receive; there is no real InputDevices
    // behind this address.
    Devices.input = reinterpret_cast<InputDevices*>(&inputObject_);
    ScreenHandles.screen = FakeScreen::record;
    PauseReasons = 0;
    RepaintRequested = false;
    QuitRequested = false;
  }
  ~GameWndProcTest() override {
    ScreenTable = {};
    MusicTable = {};
    InputTable = {};
    Devices = DeviceObjects{};
    ScreenHandles = ScreenHandleSet{};
    // A test that stops while paused still owns the lock, so it is released before the reasons are
    // cleared; the next test would otherwise start with it held.
    if (PauseReasons != 0) SharedLock.Unlock();
    PauseReasons = 0;
  }

  static std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam = 0,
                            std::intptr_t lParam = 0) {
    return GameWndProc(kWindow, message, wParam, lParam);
  }

  int inputObject_ = 0;
};

TEST_F(GameWndProcTest, PaintShowsTheBackBufferAgainWhilePaused) {
  FrameClock = 1234;
  EXPECT_EQ(Send(kWmPaint), 0);
  const Calls calls = Log().Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "Unacquire held");
  EXPECT_TRUE(calls[1].starts_with("Flip 0 1 0 at ")) << calls[1];
  // Reason 4 is set just for the flip: PauseReasons is back to 0 when the message returns.
  EXPECT_TRUE(calls[1].ends_with(" scratch pause 4")) << calls[1];
  EXPECT_EQ(calls[2], "Acquire held");
  EXPECT_EQ(FrameClock, 1234u);
  EXPECT_TRUE(RepaintRequested);
  EXPECT_EQ(PauseReasons, 0u);
  EXPECT_FALSE(SharedLock.IsHeldByCurrentThread());
}

TEST_F(GameWndProcTest, PaintInFullScreenOnlyFlagsTheRepaint) {
  FakeScreen::fullScreen = true;
  Send(kWmPaint);
  EXPECT_EQ(Log().Calls(), (Calls{"Unacquire held", "Acquire held"}));
  EXPECT_TRUE(RepaintRequested);
}

TEST_F(GameWndProcTest, ActivationPausesAndResumes) {
  Send(kWmActivateApp, 0);
  EXPECT_EQ(PauseReasons, kPauseInactive);
  EXPECT_TRUE(SharedLock.IsHeldByCurrentThread());
  Send(kWmActivateApp, 1);
  EXPECT_EQ(PauseReasons, 0u);
  EXPECT_FALSE(SharedLock.IsHeldByCurrentThread());
  // Both entries say held: input is let go after the lock is taken, and taken back before it is
  // released.
  EXPECT_EQ(Log().Calls(), (Calls{"Unacquire held", "Acquire held"}));
}

TEST_F(GameWndProcTest, SetCursorHidesThePointerOnlyOverTheRunningGame) {
  ASSERT_TRUE(host::StartVideo());
  host::SetSystemCursorVisible(true);
  EXPECT_EQ(Send(kWmSetCursor, 0, kHtClient), 1);
  EXPECT_FALSE(host::IsSystemCursorVisible());

  PauseReasons = kPauseInactive;
  // Setting the reason by hand skips PauseGame, so the lock that belongs to it is taken by hand
  // too.
  SharedLock.Lock();
  EXPECT_EQ(Send(kWmSetCursor, 0, kHtClient), 0);
  EXPECT_TRUE(host::IsSystemCursorVisible());

  PauseReasons = 0;
  SharedLock.Unlock();
  host::SetSystemCursorVisible(true);
  EXPECT_EQ(Send(kWmSetCursor, 0, kHtClient + 1), 0);
  EXPECT_TRUE(host::IsSystemCursorVisible());
}

TEST_F(GameWndProcTest, KeyMenuDoesNothingOtherCommandsPause) {
  EXPECT_EQ(Send(kWmSysCommand, kScKeyMenu), static_cast<std::intptr_t>(kScKeyMenu));
  EXPECT_TRUE(Log().Calls().empty());
  // The pause begins and ends within this one message, so input is released and regained and no
  // reason remains.
  EXPECT_EQ(Send(kWmSysCommand, 0xF020), 0);
  EXPECT_EQ(Log().Calls(), (Calls{"Unacquire held", "Acquire held"}));
  EXPECT_EQ(PauseReasons, 0u);
}

TEST_F(GameWndProcTest, PrintScreenReleaseIsHandled) {
  EXPECT_EQ(Send(kWmKeyUp, kVkSnapshot), 0);
  EXPECT_EQ(Send(kWmKeyUp, kVkSnapshot + 1), 0);
  EXPECT_TRUE(Log().Calls().empty());
}

TEST_F(GameWndProcTest, MusicNoticeRepeatsTheSongWithAnObject) {
  Send(kMmMciNotify, kMciNotifySuccessful, 7);
  EXPECT_TRUE(Log().Calls().empty());
  Devices.music = &FakeMusic::object;
  Send(kMmMciNotify, kMciNotifySuccessful + 1, 7);
  Send(kMmMciNotify, kMciNotifySuccessful, 7);
  // One entry from three sends: the first had no music object, the second carried another status.
  // The 7 is the lParam passed through.
  EXPECT_EQ(Log().Calls(), (Calls{"Repeat object 7"}));
}

// Through a real window: close stops the game thread, then default processing destroys it.
TEST_F(GameWndProcTest, CloseStopsTheGameThreadThenDestroysTheWindow) {
  host::WindowParams params;
  params.title = "test";
  params.width = 64;
  params.height = 48;
  params.proc = &GameWndProc;
  params.frameWidth = 64;
  params.frameHeight = 48;
  WindowHandle window = host::CreateWindow(params);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(StartGameThread(0, [](int) {
    SharedLock.Lock();
    // The loop has no exit of its own, so the thread can end only from within YieldToWindowThread,
    // which also lets the window thread have the lock.
    for (;;) YieldToWindowThread();
    return 0;
  }));
  host::SendWindowMessage(window, kWmClose, 0, 0);
  EXPECT_TRUE(QuitRequested);
  EXPECT_FALSE(host::IsWindowAlive(window));
  EXPECT_EQ(StopGameThread(), 1);
  // The handle outlives the destroyed window, which is why IsWindowAlive could still be asked
  // about it; it is freed last.
  host::FreeWindow(window);
}

}  // namespace
