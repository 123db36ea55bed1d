/*
 * Checks which surfaces CreateViewSurfaces makes for a view kind, how a layer is replaced or
 * retried, and how a game thread stuck in those retries is ended. The fixture puts a recording
 * fake behind the global ScreenTable, so a test compares the logged calls with the pointers left
 * in ScreenHandles. The waits between tries are measured on a fake clock. All of this state is
 * global, so the fixture resets it before a test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "game/core/base/quit_requested.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/pause.h"
#include "game/core/program/game_thread.h"
#include "game/core/program/run_pass.h"
#include "game/core/state/pass_state.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "host/messages.h"
#include "tests/game/core/fake_tables.h"

namespace {

using qrvtest::FakeScreen;
using qrvtest::Log;
using Calls = std::vector<std::string>;

class ViewSurfacesTest : public ::testing::Test {
 protected:
  ViewSurfacesTest() : clockScope_(&clock_) {
    FakeScreen::Reset();
    ScreenTable = FakeScreen::Table();
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = FakeScreen::record;
    Settings = SettingsRecord{};
    QuitRequested = false;
  }
  ~ViewSurfacesTest() override {
    // Runs first, while ScreenTable still holds the fake that the release calls go through.
    FreeViewSurfaces();
    ScreenTable = {};
    ScreenHandles = ScreenHandleSet{};
    host::Message message;
    while (host::PeekMessage(message, true)) {
    }
  }

  static std::string Rect(const RECT& r) { return qrvtest::Rect(&r); }

  // Must stay declared before clockScope_, which is given its address: members are destroyed in
  // reverse, so the clock outlives the scope.
  host::FakeClock clock_;
  host::ScopedClock clockScope_;
};

TEST_F(ViewSurfacesTest, EachKindMakesItsSurfaces) {
  const struct {
    int kind;
    bool onVideo;
    Calls calls;
    bool view;
    bool layer;
    bool scratch;
    // Left, top, right, bottom: 16,16,528,336 gives a layer of 528 - 16 = 512 by 336 - 16 = 320.
    const char* layerRect;
  } cases[] = {
      {0, true, {"CreateScreen 640x480 video 1"}, false, true, false, "0,0,640,480"},
      {1,
       true,
       {"CreateScreen 528x336 video 1", "CreateScreen 512x320 video 1",
        "CreateScreen 64x64 video 1"},
       true,
       true,
       true,
       "16,16,528,336"},
      {2,
       false,
       {"CreateScreen 528x336 video 0", "CreateScreen 512x320 video 0"},
       true,
       true,
       false,
       "16,16,528,336"},
      {3,
       true,
       {"CreateScreen 528x336 video 1", "CreateScreen 512x320 video 1"},
       true,
       true,
       false,
       "16,16,528,336"},
      {5, true, {}, false, false, false, "0,0,0,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Log().Clear();
    // Zeroed each round, so kind 5 cannot pass or fail on the rectangle left by kind 3.
    ScreenHandles.layerRect = RECT{};
    Settings.OnVideo = c.onVideo;
    CreateViewSurfaces(c.kind);
    EXPECT_EQ(Log().Calls(), c.calls);
    EXPECT_EQ(ScreenHandles.view != nullptr, c.view);
    EXPECT_EQ(ScreenHandles.layer != nullptr, c.layer);
    EXPECT_EQ(ScreenHandles.effectScratch != nullptr, c.scratch);
    EXPECT_EQ(Rect(ScreenHandles.layerRect), c.layerRect);
    Log().Clear();
    FreeViewSurfaces();
    EXPECT_EQ(ScreenHandles.view, nullptr);
    EXPECT_EQ(ScreenHandles.layer, nullptr);
    EXPECT_EQ(ScreenHandles.effectScratch, nullptr);
    // One release is logged per surface: kind 1 gives 1 + 1 + 1 = 3, kind 5 gives 0.
    EXPECT_EQ(Log().Calls().size(), static_cast<std::size_t>(c.view) + c.layer + c.scratch);
  }
}

TEST_F(ViewSurfacesTest, ANewLayerReplacesTheOldOne) {
  WindowManager::CreateLayer(RECT{0, 0, 640, 480});
  Log().Clear();
  WindowManager::CreateLayer(RECT{16, 16, 528, 336});
  EXPECT_EQ(Log().Calls(), (Calls{"FreeScreen surface 640x480", "CreateScreen 512x320 video 1"}));
}

TEST_F(ViewSurfacesTest, TheLayerIsRetriedUntilItIsMade) {
  FakeScreen::createFailures = 3;
  const std::uint32_t start = clock_.NowMs();
  WindowManager::CreateLayer(RECT{0, 0, 640, 480});
  EXPECT_NE(ScreenHandles.layer, nullptr);
  // Three failures and one success; the 300 ms are three waits of 100 ms.
  EXPECT_EQ(Log().Calls().size(), 4u);
  EXPECT_EQ(clock_.NowMs() - start, 300u);
}

TEST_F(ViewSurfacesTest, ACloseEndsAGameThreadThatCannotGetItsLayer) {
  FakeScreen::createFailures = -1;
  ASSERT_TRUE(StartGameThread(0, [](int) {
    SharedLock.Lock();
    CreateViewSurfaces(0);
    return 0;
  }));
  // The game thread keeps trying, and lets the window thread have the lock between tries.
  EXPECT_TRUE([] {
    for (int i = 0; i < 10'000'000; ++i) {
      if (Log().Calls().size() > 3) return true;
      std::this_thread::yield();
    }
    return false;
  }());
  // PauseGame takes SharedLock, so it can return only if the retrying thread releases it.
  PauseGame(kPauseInactive);
  ResumeGame(kPauseInactive);
  // The thread's function would return 0, so 1 shows it was ended inside CreateViewSurfaces.
  EXPECT_EQ(StopGameThread(), 1);
  EXPECT_EQ(ScreenHandles.layer, nullptr);
}

}  // namespace
