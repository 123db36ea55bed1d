// Set-up and release of the full-screen builds, in-process through both full-screen cores.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "drivers/screen/fullscreen.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/surface_store.h"
#include "host/messages.h"
#include "host/sdl_handles.h"
#include "host/text_input.h"
#include "host/window.h"
#include "tests/drivers/screen/fullscreen/fullscreen_test_support.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

using screentest::RecordingProc;

// The counts cover everything alive in the process, so each screen opened earlier in a test must
// have been closed before this call. EXPECT is used throughout, which lets one run report every
// kind of object left over.
void ExpectNothingAlive() {
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kWindow), 0);
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kRenderer), 0);
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kTexture), 0);
  EXPECT_EQ(screen::LiveSurfaceCount(), 0);
  EXPECT_EQ(screen::LiveHandleCount(), 0);
}

// Both builds read the same variable but must not accept the same display. Unset, XRGB8888 and an
// unknown name all satisfy only the Rgb565 build; RGB555 satisfies only the other one.
TEST(FullScreenPixelFormat, EachBuildLooksForItsOwn640x480Mode) {
  const ScreenDriver xa = screentest::InProcessDriver<screen::Rgb565>();
  const ScreenDriver xb = screentest::InProcessDriver<screen::Rgb555>();
  struct Case {
    const char* format;
    bool xa, xb;
  };
  const Case cases[] = {
      {nullptr, true, false},
      {"RGB555", false, true},
      {"XRGB8888", true, false},
      {"bogus", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format != nullptr ? c.format : "(unset)");
    const screentest::ScopedEnv env("QRV_DISPLAY_FORMAT", c.format);
    EXPECT_EQ(xa.CheckPixelFormat(), c.xa);
    EXPECT_EQ(xb.CheckPixelFormat(), c.xb);
  }
}

// A mode counts only if both size and format match, so 800x600 in Rgb565 sets neither flag. The
// callback returns true even after a match, which keeps the enumeration going, so the answer has
// to be read from the flag and not from the return value.
TEST(FullScreenPixelFormat, ModeCallbackSetsTheFlagAndAsksForTheNext) {
  using host::PixelFormat;
  struct Case {
    host::DisplayMode mode;
    bool xa, xb;
  };
  const Case cases[] = {
      {{640, 480, PixelFormat::kRgb565}, true, false},
      {{640, 480, PixelFormat::kRgb555}, false, true},
      {{800, 600, PixelFormat::kRgb565}, false, false},
      {{640, 480, PixelFormat::kXrgb8888}, false, false},
  };
  for (const Case& c : cases) {
    bool xa = false;
    bool xb = false;
    EXPECT_TRUE(screen::EnumModeCallback<screen::Rgb565>(c.mode, &xa));
    EXPECT_TRUE(screen::EnumModeCallback<screen::Rgb555>(c.mode, &xb));
    EXPECT_EQ(xa, c.xa) << c.mode.width << " " << static_cast<int>(c.mode.format);
    EXPECT_EQ(xb, c.xb) << c.mode.width << " " << static_cast<int>(c.mode.format);
  }
}

// Opens no screen by itself: the tests call InitScreen with their own arguments and must pair it
// with ExitScreen.
template <class Layout>
class FullScreenInit : public ::testing::Test {
 protected:
  // Closing a screen leaves a quit message in the queue, and a test may have installed its own
  // answer for the window procedure; both would otherwise carry over into the next test.
  void TearDown() override {
    screentest::DiscardMessages();
    screentest::SetAnswer(nullptr);
  }
  // Copies one page out through a temporary handle, which is freed whether or not the lock
  // succeeded. A failed lock gives an empty vector, so a comparison with a full page of 640 x 480
  // pixels fails.
  std::vector<std::uint16_t> Pixels(ScreenRecord* screen, bool front) {
    SurfaceHandle* handle = front ? driver_.GetFront(screen) : driver_.GetBack(screen);
    LockInfo lock{};
    std::vector<std::uint16_t> pixels;
    if (driver_.Lock(handle, &lock)) {
      pixels = screentest::ReadPixels(lock);
      driver_.Unlock(&lock);
    }
    driver_.FreeScreen(handle);
    return pixels;
  }
  ScreenDriver driver_ = screentest::InProcessDriver<Layout>();
};
TYPED_TEST_SUITE(FullScreenInit, screentest::Layouts, screentest::LayoutNames);

// Runs through all four combinations of hardware and 3-D requests; the window and the pages must
// come out the same in each, and only GetEnable3D differs.
TYPED_TEST(FullScreenInit, CoversTheDisplayInBlackWithoutAPointer) {
  for (const bool useHardware : {false, true}) {
    for (const bool enable3D : {false, true}) {
      SCOPED_TRACE(testing::Message() << useHardware << enable3D);
      ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, useHardware, enable3D);
      ASSERT_NE(screen, nullptr);
      // The 3-D path needs both the request and hardware acceleration.
      EXPECT_EQ(this->driver_.GetEnable3D(screen), useHardware && enable3D);
      WindowHandle window = this->driver_.GetHWnd(screen);
      host::WindowInfo info;
      ASSERT_TRUE(host::GetWindowInfo(window, info));
      EXPECT_EQ(info.title, "TessarineIV for Windows");
      EXPECT_TRUE(info.fullScreen);
      // The window covers the display without taking it over in an exclusive mode, which is why
      // ExitScreen has no pauses to make for such a window.
      EXPECT_FALSE(info.exclusive);
      EXPECT_TRUE(info.shown);
      SDL_Rect display{};
      ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
      // The window takes the size of the display, while the pages read below stay at 640x480.
      EXPECT_EQ(info.width, display.w);
      EXPECT_EQ(info.height, display.h);
      EXPECT_EQ(info.frame, host::FrameRectFor(info.width, info.height));
      const std::vector<std::uint16_t> black(640 * 480, 0);
      EXPECT_EQ(this->Pixels(screen, false), black);
      EXPECT_EQ(this->Pixels(screen, true), black);
      // Opening the screen has already presented once, so the black page is on display before the
      // game draws its first frame.
      EXPECT_EQ(host::PresentCount(window), 1);

      // The class has no cursor: default processing hides the pointer over the window.
      screentest::SetAnswer([](const screentest::Call& call) {
        return host::DefaultWindowProc(call.window, call.message, call.wParam, call.lParam);
      });
      // Made visible first, so that the hidden state checked below can only come from the message.
      host::SetSystemCursorVisible(true);
      host::SendWindowMessage(window, kWmSetCursor, reinterpret_cast<std::uintptr_t>(window),
                              kHtClient);
      EXPECT_FALSE(host::IsSystemCursorVisible());
      screentest::SetAnswer(nullptr);
      this->driver_.ExitScreen(screen);
      screentest::DiscardMessages();
    }
  }
  ExpectNothingAlive();
}

// Both starting states are tried, because ExitScreen must put back what it found and not simply
// switch text input on.
TYPED_TEST(FullScreenInit, InputMethodIsOffWhileTheScreenExists) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before);
    host::SetTextInputOn(before);
    ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(host::IsTextInputOn());
    this->driver_.ExitScreen(screen);
    EXPECT_EQ(host::IsTextInputOn(), before);
  }
}

// Each step lets one more creation succeed before the failure: with the second page, the window
// and the first page already exist and have to be released again. Text input must return to its
// earlier state here too, although ExitScreen is not called.
TYPED_TEST(FullScreenInit, FailureLeavesNothingBehindAndTheInputMethodAsItWas) {
  struct Step {
    const char* name;
    std::function<void()> force;
  };
  const Step steps[] = {
      {"window", [] { host::FailSdlCreation(host::SdlObject::kWindow, 1); }},
      {"first page", [] { screen::FailSurfaceAllocation(1); }},
      {"second page", [] { screen::FailSurfaceAllocation(2); }},
  };
  for (const bool before : {true, false}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(testing::Message() << step.name << " " << before);
      host::SetTextInputOn(before);
      step.force();
      EXPECT_EQ(this->driver_.InitScreen(0, 0, &RecordingProc, true, true), nullptr);
      EXPECT_EQ(host::IsTextInputOn(), before);
      ExpectNothingAlive();
      screentest::DiscardMessages();
    }
  }
}

// The exclusive case expects exactly two pauses of 1000 ms, the other none at all; the scripted
// clock records them without waiting.
TYPED_TEST(FullScreenInit, ExitScreenPausesOnlyAroundAnExclusiveMode) {
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive);
    screentest::SleepRecordingClock clock;
    const host::ScopedClock scoped(&clock);
    ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
    ASSERT_NE(screen, nullptr);
    // Emptied before the exit, so that the first message found afterwards is the one ExitScreen
    // posted.
    screentest::DiscardMessages();
    // InitScreen itself opens a window that is not exclusive, so the state has to be forced to
    // reach the pauses.
    host::SetExclusiveForTest(screen->hWnd, exclusive);
    this->driver_.ExitScreen(screen);
    const std::vector<std::uint32_t> pauses =
        exclusive ? std::vector<std::uint32_t>{1000, 1000} : std::vector<std::uint32_t>{};
    EXPECT_EQ(clock.sleeps, pauses);
    host::Message message;
    ASSERT_TRUE(host::PeekMessage(message, true));
    EXPECT_EQ(message.message, kWmQuit);
  }
  // A null screen is accepted and leaves nothing behind.
  this->driver_.ExitScreen(nullptr);
  ExpectNothingAlive();
}

// The game never repaints in full screen: the window shows its last frame again itself.
TYPED_TEST(FullScreenInit, AnExposedWindowShowsItsLastFrameAgain) {
  ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  screentest::DiscardMessages();
  host::WindowInfo info;
  ASSERT_TRUE(host::GetWindowInfo(screen->hWnd, info));
  // Taken after the queue was drained, so that messages from opening the window are not counted as
  // the repaint.
  const int before = host::PresentCount(screen->hWnd);
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  // SDL window events name their window by id, so the event needs this one's to reach it.
  event.window.windowID = info.sdlId;
  event.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  // Pumping the queue is what delivers the pushed event; the extra present must come from that
  // alone, as no Flip is called.
  screentest::DiscardMessages();
  EXPECT_EQ(host::PresentCount(screen->hWnd), before + 1);
  this->driver_.ExitScreen(screen);
}

// The full-screen window keeps the display's size, so the request is refused with false. Comparing
// width and height before and after shows that the refusal also changed nothing.
TYPED_TEST(FullScreenInit, SetWindowSizeDoesNothing) {
  ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  host::WindowInfo before;
  ASSERT_TRUE(host::GetWindowInfo(screen->hWnd, before));
  EXPECT_FALSE(this->driver_.SetWindowSize(screen, 800, 600));
  host::WindowInfo after;
  ASSERT_TRUE(host::GetWindowInfo(screen->hWnd, after));
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  this->driver_.ExitScreen(screen);
}

}  // namespace
