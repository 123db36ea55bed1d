// Full-screen windows: where the picture lies, the class without a cursor, and the wait for a
// handed-over frame to reach the display.
#include "host/full_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "host/messages.h"
#include "host/window.h"

namespace {

TEST(HostFullScreen, FrameIsTheLargestCentred4To3Rectangle) {
  struct Case {
    int width, height;
    host::FrameRect frame;
  };
  // The shorter fit decides the size and the rest is halved. At 1280x1024 the height is 1280 * 3 /
  // 4 = 960, leaving 64 rows, 32 above. At 1280x800 the width is 800 * 4 / 3, rounded down to
  // 1066, leaving 214 columns, 107 to the left. An empty display gives an empty frame.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},       {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},     {1280, 1024, {0, 32, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}}, {1366, 768, {171, 0, 1024, 768}},
      {1280, 800, {107, 0, 1066, 800}},   {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const host::FrameRect frame = host::FrameRectFor(c.width, c.height);
    EXPECT_EQ(frame, c.frame) << c.width << "x" << c.height << " -> " << frame.x << "," << frame.y
                              << " " << frame.width << "x" << frame.height;
  }
}

// Adds no handling of its own, so the tests see what the default processing does.
std::intptr_t DefaultProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  return host::DefaultWindowProc(window, message, wParam, lParam);
}

class HostFullScreenWindow : public ::testing::Test {
 protected:
  // The window is noted for TearDown, so a test that stops at a failed ASSERT still has it freed.
  // The frame is 16x12 pixels, smaller than the 64x48 window.
  WindowHandle Make(bool fullScreen, bool classCursor) {
    host::WindowParams params;
    params.title = "full screen";
    params.width = 64;
    params.height = 48;
    params.proc = &DefaultProc;
    params.frameWidth = 16;
    params.frameHeight = 12;
    params.fullScreen = fullScreen;
    params.classCursor = classCursor;
    WindowHandle window = host::CreateWindow(params);
    windows_.push_back(window);
    return window;
  }
  // Frees the windows first, then empties the message queue so that leftovers do not reach the
  // next test.
  void TearDown() override {
    for (WindowHandle window : windows_) host::FreeWindow(window);
    host::Message message;
    while (host::PeekMessage(message, true)) {
    }
  }
  std::vector<WindowHandle> windows_;
};

TEST_F(HostFullScreenWindow, CoversTheDisplayWithTheFrameInItsRectangle) {
  WindowHandle window = Make(true, false);
  ASSERT_NE(window, nullptr);
  host::WindowInfo info;
  ASSERT_TRUE(host::GetWindowInfo(window, info));
  EXPECT_TRUE(info.fullScreen);
  EXPECT_FALSE(info.exclusive);
  EXPECT_TRUE(info.shown);
  EXPECT_GT(info.width, 0);
  // The display's size is not known to the test, so the expected frame is computed from the size
  // the window reports.
  EXPECT_EQ(info.frame, host::FrameRectFor(info.width, info.height));
  EXPECT_FALSE(host::IsExclusiveFullScreen(window));
  // The flag is forced here because full screen alone does not make a window exclusive.
  host::SetExclusiveForTest(window, true);
  EXPECT_TRUE(host::IsExclusiveFullScreen(window));

  WindowHandle windowed = Make(false, true);
  ASSERT_TRUE(host::GetWindowInfo(windowed, info));
  EXPECT_FALSE(info.fullScreen);
  EXPECT_EQ(info.frame, (host::FrameRect{0, 0, info.width, info.height}));
}

TEST_F(HostFullScreenWindow, DefaultProcessingShowsTheClassCursor) {
  struct Case {
    bool classCursor;
    bool visible;
  };
  // The hidden case comes both before and after the visible one, so the change is checked in both
  // directions.
  for (const Case c : {Case{false, false}, Case{true, true}, Case{false, false}}) {
    WindowHandle window = Make(true, c.classCursor);
    ASSERT_NE(window, nullptr);
    // Starts from the opposite state, so a message that did nothing would fail the check.
    host::SetSystemCursorVisible(!c.visible);
    host::SendWindowMessage(window, kWmSetCursor, reinterpret_cast<std::uintptr_t>(window),
                            kHtClient);
    EXPECT_EQ(host::IsSystemCursorVisible(), c.visible) << c.classCursor;
  }
}

TEST_F(HostFullScreenWindow, WaitFrameShownWaitsForTheWindowThreadsPresent) {
  WindowHandle window = Make(true, false);
  ASSERT_NE(window, nullptr);
  // One 16-bit pixel for each position of the 16x12 frame that Make sets up.
  const std::vector<std::uint16_t> frame(16 * 12, 0x1234);
  // Nothing handed over, or shown at once on the window thread: done.
  EXPECT_TRUE(host::WaitFrameShown(window, 0));
  ASSERT_TRUE(host::ShowFrame(window, frame.data()));
  EXPECT_TRUE(host::WaitFrameShown(window, 0));

  // Handed over from another thread: shown at the window thread's next pump.
  std::thread([&] { ASSERT_TRUE(host::ShowFrame(window, frame.data())); }).join();
  // This thread owns the window and has not pumped messages since the hand-over, so the frame is
  // still pending and the short wait runs out.
  EXPECT_FALSE(host::WaitFrameShown(window, 5));
  bool shown = false;
  // The wait needs its own thread, because the frame is shown only when this one pumps. The waiter
  // writes shown and the test reads it after join, so no lock is needed.
  std::thread waiter([&] { shown = host::WaitFrameShown(window, 10000); });
  // Presenting happens in this thread's pump, so the count cannot move between the hand-over and
  // the loop below.
  const int before = host::PresentCount(window);
  host::Message message;
  while (host::PresentCount(window) == before) host::PeekMessage(message, false);
  waiter.join();
  EXPECT_TRUE(shown);

  host::DestroyWindow(window);
  // Once the window is destroyed the wait reports false, even though its last frame was shown.
  EXPECT_FALSE(host::WaitFrameShown(window, 0));
}

}  // namespace
