/*
 * Opens, resizes and closes the windowed screen through the driver's function table, once for each
 * pixel layout. Each test calls InitScreen itself and hands the record to ExitScreen, after which
 * the process-wide counts of SDL objects, surfaces and handles can be compared with zero. Window
 * changes and the final quit travel through the host's message queue, so the tests drain it at
 * fixed points to tell new messages from old ones. Failures are forced in one creation step at a
 * time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/surface_store.h"
#include "host/messages.h"
#include "host/sdl_handles.h"
#include "host/window.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

using screentest::RecordingProc;

// EXPECT is used because gtest's ASSERT macros need a function returning void; if the query fails,
// the test goes on with a default-constructed info.
host::WindowInfo InfoOf(WindowHandle window) {
  host::WindowInfo info;
  EXPECT_TRUE(host::GetWindowInfo(window, info));
  return info;
}

void ExpectNothingAlive() {
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kWindow), 0);
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kRenderer), 0);
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kTexture), 0);
  EXPECT_EQ(screen::LiveSurfaceCount(), 0);
  EXPECT_EQ(screen::LiveHandleCount(), 0);
}

template <class Layout>
class ScreenInit : public ::testing::Test {
 protected:
  // ExitScreen ends the message loop through the queue, so what it leaves there is removed before
  // the next test opens a window.
  void TearDown() override { screentest::DiscardMessages(); }
  ScreenDriver driver_ = screentest::InProcessDriver<Layout>();
};
TYPED_TEST_SUITE(ScreenInit, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(ScreenInit, OpensTheGameWindow) {
  ScreenRecord* screen = this->driver_.InitScreen(100, 200, &RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(this->driver_.GetEnable3D(screen));
  WindowHandle window = this->driver_.GetHWnd(screen);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(this->driver_.GetHWnd(screen), window);
  const host::WindowInfo info = InfoOf(window);
  EXPECT_EQ(info.title, "TessarineIV for Windows");
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_EQ(info.x, 100);
  EXPECT_EQ(info.y, 200);
  EXPECT_FALSE(info.resizable);
  EXPECT_TRUE(info.shown);
  EXPECT_EQ(info.minWidth, 64);
  EXPECT_EQ(info.minHeight, 48);
  this->driver_.ExitScreen(screen);
}

// Takes the two combinations in which exactly one of the conditions holds; with both, the path is
// on, as in the test above.
TYPED_TEST(ScreenInit, ThreeDPathStaysOffUnlessAskedWithHardware) {
  for (const auto& [useHardware, enable3D] : {std::pair{false, true}, std::pair{true, false}}) {
    ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, useHardware, enable3D);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(this->driver_.GetEnable3D(screen));
    // Without the 3-D path every index gives null, negative ones included.
    for (const std::int32_t n : {-1, 0, 3, 4})
      EXPECT_EQ(this->driver_.GetTexture(screen, n), nullptr);
    const RECT view{16, 16, 528, 336};
    // The false result means that no device took the view port; the rectangle is stored in the
    // record all the same.
    EXPECT_FALSE(this->driver_.SetViewPort(screen, &view));
    EXPECT_EQ(screen->viewRect.left, 16);
    EXPECT_EQ(screen->viewRect.bottom, 336);
    this->driver_.RestoreTexture(screen);
    this->driver_.ExitScreen(screen);
  }
}

// The steps are ordered as parts of the screen are built up, so later ones have more to release.
// The forced failure applies to one attempt only: the InitScreen after the loop has to succeed.
TYPED_TEST(ScreenInit, FailureAtEveryStepLeavesNothingBehind) {
  struct Step {
    const char* name;
    std::function<void()> force;
  };
  const Step steps[] = {
      {"window", [] { host::FailSdlCreation(host::SdlObject::kWindow, 1); }},
      {"renderer", [] { host::FailSdlCreation(host::SdlObject::kRenderer, 1); }},
      {"texture", [] { host::FailSdlCreation(host::SdlObject::kTexture, 1); }},
      {"primary surface", [] { screen::FailSurfaceAllocation(1); }},
      {"back buffer", [] { screen::FailSurfaceAllocation(2); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.force();
    EXPECT_EQ(this->driver_.InitScreen(0, 0, &RecordingProc, true, true), nullptr);
    ExpectNothingAlive();
    screentest::DiscardMessages();
  }
  ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  this->driver_.ExitScreen(screen);
  ExpectNothingAlive();
}

// A request below the minimum is raised and not refused: 10 x 10 still returns true and gives 64 x
// 48. The new size can be read at once, without pumping messages.
TYPED_TEST(ScreenInit, SetWindowSizeKeepsTheMinimumClientSize) {
  ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  struct Case {
    std::int32_t width, height, clientWidth, clientHeight;
  };
  const Case cases[] = {{1280, 960, 1280, 960}, {10, 10, 64, 48}, {640, 480, 640, 480}};
  for (const Case& c : cases) {
    EXPECT_TRUE(this->driver_.SetWindowSize(screen, c.width, c.height));
    const host::WindowInfo info = InfoOf(screen->hWnd);
    EXPECT_EQ(info.width, c.clientWidth) << c.width;
    EXPECT_EQ(info.height, c.clientHeight) << c.height;
  }
  this->driver_.ExitScreen(screen);
}

TYPED_TEST(ScreenInit, SetWindowSizeFromAnotherThreadAppliesAtTheNextPump) {
  ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  bool posted = false;
  // The call returns on the other thread before the window changes, so true means only that the
  // request was posted. The join makes the plain bool readable here.
  std::thread other([&] { posted = this->driver_.SetWindowSize(screen, 800, 600); });
  other.join();
  EXPECT_TRUE(posted);
  EXPECT_EQ(InfoOf(screen->hWnd).width, 640);
  host::Message message;
  // Called for its pumping alone, which carries out the posted resize on this thread; whether a
  // message was found does not matter.
  host::PeekMessage(message, false);
  const host::WindowInfo info = InfoOf(screen->hWnd);
  EXPECT_EQ(info.width, 800);
  EXPECT_EQ(info.height, 600);
  this->driver_.ExitScreen(screen);
}

TYPED_TEST(ScreenInit, ExitScreenFreesEverythingAndEndsTheLoop) {
  ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  // The extra surface and its handle belong to the caller, so they are freed before the screen
  // they were made for.
  SurfaceHandle* view = this->driver_.CreateScreen(screen, 528, 336, true);
  ASSERT_NE(view, nullptr);
  this->driver_.FreeScreen(view);
  // Queue and call record are both emptied here, so that whatever appears in them afterwards comes
  // from ExitScreen.
  screentest::DiscardMessages();
  screentest::RecordedCalls().clear();
  this->driver_.ExitScreen(screen);
  ExpectNothingAlive();
  host::Message message;
  // False is how WaitMessage reports the quit message, which ends a game loop built on it; wParam
  // carries the exit code 0.
  EXPECT_FALSE(host::WaitMessage(message));
  EXPECT_EQ(message.wParam, 0u);
  // The game's procedure never hears of the destroy.
  EXPECT_TRUE(screentest::RecordedCalls().empty());
}

}  // namespace
