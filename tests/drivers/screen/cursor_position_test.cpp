// The pointer position of the windowed builds: the window thread's snapshot scaled between the
// client area and the game's 640x480, and moves posted to the window thread. The test plays
// the window thread; events reach the snapshot through the host's input listener.
#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "drivers/screen/screen_record.h"
#include "host/input_device.h"
#include "host/input_snapshot.h"
#include "host/pointer.h"
#include "host/window.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

template <class Layout>
class CursorPositionTest : public screentest::OpenScreen<Layout> {
 protected:
  void SetUp() override {
    screentest::OpenScreen<Layout>::SetUp();
    host::StartInput();
  }

  WindowHandle Window() const { return this->screen_->hWnd; }
  // The window's real size, which SDL keeps the pointer inside of; a size the window cannot
  // take is only reported, as the window system would.
  void SetClientSize(std::int32_t width, std::int32_t height) {
    if (width >= 64 && height >= 48) {
      ASSERT_TRUE(host::SetClientSize(Window(), width, height));
    } else {
      ASSERT_TRUE(host::PushClientSize(Window(), width, height));
    }
    screentest::DiscardMessages();
  }
  void MovePointerTo(std::int32_t x, std::int32_t y) {
    ASSERT_TRUE(host::PushPointerMotion(Window(), x, y, 0, 0));
    screentest::DiscardMessages();
  }
  POINT GetCurPos(ScreenRecord* screen = nullptr) {
    POINT point{-999, -999};
    this->driver_.GetCurPos(screen != nullptr ? screen : this->screen_, &point);
    return point;
  }
  bool SetCurPos(POINT point) { return this->driver_.SetCurPos(this->screen_, &point); }
};
TYPED_TEST_SUITE(CursorPositionTest, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(CursorPositionTest, ScalesBetweenTheClientAreaAndTheGamesScreen) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    POINT client;
    POINT game;
  };
  const Case cases[] = {
      {"1280 x 960, the centre", 1280, 960, {640, 480}, {320, 240}},
      {"1280 x 960, left of and inside", 1280, 960, {-10, 5}, {-5, 2}},
      {"1280 x 960, the last pixel", 1280, 960, {1279, 959}, {639, 479}},
      {"800 x 600", 800, 600, {400, 300}, {320, 240}},
      {"640 x 480", 640, 480, {17, 33}, {17, 33}},
      {"width 0: unscaled", 0, 600, {123, 45}, {123, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->SetClientSize(c.width, c.height);
    this->MovePointerTo(c.client.x, c.client.y);
    const POINT game = this->GetCurPos();
    EXPECT_EQ(game.x, c.game.x);
    EXPECT_EQ(game.y, c.game.y);
  }
}

TYPED_TEST(CursorPositionTest, ButtonEventsCarryThePositionAlsoBeyondTheEdges) {
  this->SetClientSize(640, 480);
  ASSERT_TRUE(host::PushPointerButton(this->Window(), 30, 40, true));
  screentest::DiscardMessages();
  EXPECT_EQ(this->GetCurPos().x, 30);
  // Dragged out of the window with the button held, then let go there.
  ASSERT_TRUE(host::PushPointerMotion(this->Window(), -25, 500, -55, 460));
  ASSERT_TRUE(host::PushPointerButton(this->Window(), -26, 501, false));
  screentest::DiscardMessages();
  const POINT outside = this->GetCurPos();
  EXPECT_EQ(outside.x, -26);
  EXPECT_EQ(outside.y, 501);
}

TYPED_TEST(CursorPositionTest, SetCurPosScalesToTheClientArea) {
  const struct {
    std::int32_t width, height;
    POINT game;
    POINT client;
    POINT back;  // read back: both ways truncate, a zero size is not scaled
  } cases[] = {
      {1280, 960, {320, 240}, {640, 480}, {320, 240}},
      {800, 600, {320, 240}, {400, 300}, {320, 240}},
      {800, 600, {639, 479}, {798, 598}, {638, 478}},
      {0, 600, {100, 100}, {0, 125}, {0, 125}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    this->SetClientSize(c.width, c.height);
    EXPECT_TRUE(this->SetCurPos(c.game));
    const host::PointerReading reading = host::ReadPointer(this->Window());
    EXPECT_EQ(reading.x, c.client.x);
    EXPECT_EQ(reading.y, c.client.y);
    const POINT back = this->GetCurPos();
    EXPECT_EQ(back.x, c.back.x);
    EXPECT_EQ(back.y, c.back.y);
  }
}

TYPED_TEST(CursorPositionTest, WithoutAKnownClientSizeTheGamesSizeIsUsed) {
  this->SetClientSize(1280, 960);
  this->MovePointerTo(100, 50);
  ScreenRecord unknown{};  // a window the host does not know
  const POINT scaled = this->GetCurPos();
  const POINT unscaled = this->GetCurPos(&unknown);
  EXPECT_EQ(scaled.x, 50);
  EXPECT_EQ(scaled.y, 25);
  EXPECT_EQ(unscaled.x, 100);
  EXPECT_EQ(unscaled.y, 50);
  const POINT point{10, 10};
  EXPECT_FALSE(this->driver_.SetCurPos(&unknown, &point));
}

TYPED_TEST(CursorPositionTest, AWarpFromTheGameThreadCountsAtOnceAndIsNoMovement) {
  this->SetClientSize(1280, 960);
  this->MovePointerTo(20, 20);
  host::InputDevice* mouse = host::CreateInputDevice(host::InputDeviceKind::kMouse);
  ASSERT_NE(mouse, nullptr);
  ASSERT_EQ(host::AcquireInputDevice(mouse), kInputOk);

  // The player moves the mouse; the window thread handles that only after the game thread
  // asked for the warp.
  ASSERT_TRUE(host::PushPointerMotion(this->Window(), 23, 24, 3, 4));
  bool posted = false;
  POINT seen{};
  std::thread game([&] {
    posted = this->SetCurPos(POINT{320, 240});
    seen = this->GetCurPos();
  });
  game.join();
  EXPECT_TRUE(posted);
  EXPECT_EQ(seen.x, 320);
  EXPECT_EQ(seen.y, 240);

  screentest::DiscardMessages();
  const POINT after = this->GetCurPos();
  EXPECT_EQ(after.x, 320);
  EXPECT_EQ(after.y, 240);
  int x = 0;
  int y = 0;
  SDL_GetMouseState(&x, &y);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 480);
  DIMOUSESTATE state{};
  ASSERT_EQ(host::ReadMouseDevice(mouse, state), kInputOk);
  EXPECT_EQ(state.lX, 3);
  EXPECT_EQ(state.lY, 4);

  // A window system reports the warp as motion to the target: no movement. The next motion
  // is the player's again.
  ASSERT_TRUE(host::PushPointerMotion(this->Window(), 640, 480, 617, 456));
  ASSERT_TRUE(host::PushPointerMotion(this->Window(), 642, 481, 2, 1));
  screentest::DiscardMessages();
  ASSERT_EQ(host::ReadMouseDevice(mouse, state), kInputOk);
  EXPECT_EQ(state.lX, 2);
  EXPECT_EQ(state.lY, 1);
  const POINT moved = this->GetCurPos();
  EXPECT_EQ(moved.x, 321);
  EXPECT_EQ(moved.y, 240);
  host::ReleaseInputDevice(mouse);
}

TYPED_TEST(CursorPositionTest, OnTheWindowThreadTheWarpIsAtOnce) {
  this->SetClientSize(800, 600);
  EXPECT_TRUE(this->SetCurPos(POINT{320, 240}));
  int x = 0;
  int y = 0;
  SDL_GetMouseState(&x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
}

}  // namespace
