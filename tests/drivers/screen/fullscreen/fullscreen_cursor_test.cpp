// The pointer of the full-screen builds: mapped through the picture's rectangle on the display.
// The test plays the window thread; events reach the snapshot through the host's listener.
#include <gtest/gtest.h>

#include "drivers/screen/screen_record.h"
#include "host/input_snapshot.h"
#include "host/pointer.h"
#include "host/window.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

// Adds the window side to an open screen: tests report a display size or a pointer movement
// through the host and then read the result through the driver.
template <class Layout>
class FullScreenCursor : public screentest::OpenScreen<Layout> {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, which opens the screen, so it has to be called by
    // hand; Window() reads screen_ and depends on it.
    screentest::OpenScreen<Layout>::SetUp();
    host::StartInput();
  }
  WindowHandle Window() const { return this->screen_->hWnd; }
  // The display size the window system reports.
  void SetDisplaySize(std::int32_t width, std::int32_t height) {
    // A fatal assertion in a helper leaves the helper but not the test that called it.
    ASSERT_TRUE(host::PushClientSize(Window(), width, height));
    screentest::DiscardMessages();
  }
  void MovePointerTo(std::int32_t x, std::int32_t y) {
    ASSERT_TRUE(host::PushPointerMotion(Window(), x, y, 0, 0));
    screentest::DiscardMessages();
  }
  POINT GetCurPos() {
    // The start value matches no expected position, so a call that leaves the point unwritten
    // fails the comparison.
    POINT point{-999, -999};
    this->driver_.GetCurPos(this->screen_, &point);
    return point;
  }
  bool SetCurPos(POINT point) { return this->driver_.SetCurPos(this->screen_, &point); }
};
TYPED_TEST_SUITE(FullScreenCursor, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(FullScreenCursor, ReadsThroughThePicturesRectangle) {
  this->SetDisplaySize(1920, 1080);
  const host::PointerReading reading = host::ReadPointer(this->Window());
  // The 4:3 picture takes the full height of 1080 and 1080 * 4 / 3 = 1440 columns; the other 480
  // are split into two bars of 240.
  EXPECT_EQ(reading.frameX, 240);
  EXPECT_EQ(reading.frameY, 0);
  EXPECT_EQ(reading.frameWidth, 1440);
  EXPECT_EQ(reading.frameHeight, 1080);
  struct Case {
    POINT client;
    POINT game;
  };
  // One game pixel is 2.25 display pixels here. Positions round down, below zero too: 239 is -1 /
  // 2.25 = -0.44 and reads as -1, and 0 is -106.67 and reads as -107. The bars are not clamped to
  // the picture.
  const Case cases[] = {
      {{240, 0}, {0, 0}},   {{1679, 1079}, {639, 479}}, {{960, 540}, {320, 240}},
      {{239, 10}, {-1, 4}}, {{0, 0}, {-107, 0}},
  };
  for (const Case& c : cases) {
    this->MovePointerTo(c.client.x, c.client.y);
    const POINT game = this->GetCurPos();
    EXPECT_EQ(game.x, c.game.x) << c.client.x << "," << c.client.y;
    EXPECT_EQ(game.y, c.game.y) << c.client.x << "," << c.client.y;
  }
}

// The mapping is separable, so walking every x and every y covers every game point.
TYPED_TEST(FullScreenCursor, SetThenGetIsTheIdentityForEveryGamePoint) {
  const std::pair<int, int> sizes[] = {{1920, 1080}, {1366, 768}, {1280, 800}, {640, 480}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    this->SetDisplaySize(width, height);
    for (std::int32_t i = 0; i < 640; ++i) {
      const POINT point{i, (i * 7) % 480};
      // Reading rounds down, so setting has to pick a display pixel that reads back as the same
      // point. At 2.25, game column 1 needs offset 3 or 4; offset 2 would read as 0.
      ASSERT_TRUE(this->SetCurPos(point));
      const POINT back = this->GetCurPos();
      ASSERT_EQ(back.x, point.x) << point.x << "," << point.y;
      ASSERT_EQ(back.y, point.y) << point.x << "," << point.y;
    }
    for (std::int32_t i = 0; i < 480; ++i) {
      const POINT point{(i * 11) % 640, i};
      ASSERT_TRUE(this->SetCurPos(point));
      const POINT back = this->GetCurPos();
      ASSERT_EQ(back.x, point.x) << point.x << "," << point.y;
      ASSERT_EQ(back.y, point.y) << point.x << "," << point.y;
    }
    screentest::DiscardMessages();
  }
}

// Several display pixels share one game point: at 2.25, offsets 3 and 4 both read as 1. Setting
// the point just read must not pull the pointer to another pixel of that group.
TYPED_TEST(FullScreenCursor, SettingThePositionJustReadLeavesThePointer) {
  const std::pair<int, int> sizes[] = {{1920, 1080}, {1280, 1024}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    this->SetDisplaySize(width, height);
    const host::PointerReading frame = host::ReadPointer(this->Window());
    const auto check = [&](std::int32_t x, std::int32_t y) {
      this->MovePointerTo(x, y);
      ASSERT_TRUE(this->SetCurPos(this->GetCurPos()));
      const host::PointerReading after = host::ReadPointer(this->Window());
      ASSERT_EQ(after.x, x) << x << "," << y;
      ASSERT_EQ(after.y, y) << x << "," << y;
    };
    // Walks every column of the picture, and the next loop every row; the remainder keeps the
    // other coordinate inside the picture.
    for (std::int32_t dx = 0; dx < frame.frameWidth; ++dx) {
      check(frame.frameX + dx, frame.frameY + (dx * 5) % frame.frameHeight);
    }
    for (std::int32_t dy = 0; dy < frame.frameHeight; ++dy) {
      check(frame.frameX + (dy * 3) % frame.frameWidth, frame.frameY + dy);
    }
  }
}

TYPED_TEST(FullScreenCursor, AnExclusive640x480ModeIsNotScaled) {
  this->SetDisplaySize(640, 480);
  this->MovePointerTo(17, 33);
  const POINT game = this->GetCurPos();
  EXPECT_EQ(game.x, 17);
  EXPECT_EQ(game.y, 33);
  EXPECT_TRUE(this->SetCurPos(POINT{600, 7}));
  const host::PointerReading reading = host::ReadPointer(this->Window());
  // Read from the host and not through GetCurPos, so this checks the display position itself.
  EXPECT_EQ(reading.x, 600);
  EXPECT_EQ(reading.y, 7);
}

}  // namespace
