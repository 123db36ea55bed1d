// Game::Present through the full-screen routines with their two pages: the pointer is drawn on
// the shown page only, each page's saved background puts its own page back, and the sync
// rectangles agree on both pages. The test is the window thread, so every page is shown at
// once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "game/core/input/cursor_images.h"
#include "tests/game/core/world/world_fixture.h"

namespace {

using worldtest::FieldTest;

class FullScreenPresent : public FieldTest {
 protected:
  FullScreenPresent() {
    screen::BindInProcess<screen::Rgb565>(ScreenTable);
    screen_ = ScreenTable.InitScreen(0, 0, nullptr, true, true);
    EXPECT_NE(screen_, nullptr);
    ScreenHandles.screen = screen_;
    ScreenHandles.front = ScreenTable.GetFront(screen_);
    ScreenHandles.back = ScreenTable.GetBack(screen_);
    // The pointer is drawn inside the cursor clip, which the game sets to the screen.
    const RECT whole{0, 0, 640, 480};
    ScreenTable.SetCurClip(screen_, &whole);
    Input.Reset();
    Input.mouseMode = true;
    Input.SetCursor(kPlainPointer);
    for (SurfaceHandle* page : {ScreenHandles.front, ScreenHandles.back}) {
      LockInfo lock{};
      EXPECT_TRUE(ScreenTable.Lock(page, &lock));
      for (std::uint32_t y = 0; y < lock.height; ++y) {
        for (std::uint32_t x = 0; x < lock.width; ++x) {
          lock.bits[y * lock.pitch + x] = static_cast<std::uint16_t>((x * 7 + y * 13) | 0x0841);
        }
      }
      pattern_ = std::vector<std::uint16_t>(lock.bits, lock.bits + lock.pitch * lock.height);
      ScreenTable.Unlock(&lock);
    }
  }
  ~FullScreenPresent() override {
    ScreenTable.FreeScreen(ScreenHandles.front);
    ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenHandles.front = nullptr;
    ScreenHandles.back = nullptr;
    ScreenTable.ExitScreen(screen_);
    ScreenHandles.screen = nullptr;
  }

  std::vector<std::uint16_t> Page(SurfaceHandle* page) {
    LockInfo lock{};
    std::vector<std::uint16_t> pixels;
    if (ScreenTable.Lock(page, &lock)) {
      pixels.assign(lock.bits, lock.bits + lock.pitch * lock.height);
      ScreenTable.Unlock(&lock);
    }
    return pixels;
  }

  // The pointer's box at game point `at`.
  static RECT CursorBox(POINT at) {
    const std::optional<CursorShape> shape = CursorShapeOf(kPlainPointer);
    const std::int32_t left = at.x - shape->hotSpot.x;
    const std::int32_t top = at.y - shape->hotSpot.y;
    return RECT{left, top, left + 24, top + 24};
  }

  // The pixels of `pixels` that differ from the pattern all lie in `box`, and some do.
  void ExpectPointerOnlyIn(const std::vector<std::uint16_t>& pixels, RECT box) {
    ASSERT_EQ(pixels.size(), pattern_.size());
    int inside = 0;
    int outside = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (pixels[i] == pattern_[i]) continue;
      const auto x = static_cast<std::int32_t>(i % 640);
      const auto y = static_cast<std::int32_t>(i / 640);
      const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      ++(in ? inside : outside);
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }

  ScreenRecord* screen_ = nullptr;
  std::vector<std::uint16_t> pattern_;
};

TEST_F(FullScreenPresent, WithSyncThePointerIsOnTheShownPageOnly) {
  Settings.frame = FramePair{true, 1};
  const RECT panel{16, 368, 528, 448};
  for (std::int32_t frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    // Over the panel strip, so its sync rectangle carries the pointer too.
    const POINT at{100 + 10 * frame, 380};
    Input.SetPointer(at);
    Input.SetCursor(kPlainPointer);
    AddSyncRect(&panel);
    game_.Present(256, true);
    ExpectPointerOnlyIn(Page(ScreenHandles.front), CursorBox(at));
    EXPECT_EQ(Page(ScreenHandles.back), pattern_);
  }
}

TEST_F(FullScreenPresent, WithoutSyncTheShownFrameHasThePointerAndTheBackNone) {
  Settings.frame = FramePair{false, 1};
  for (std::int32_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const POINT at{200 + 10 * frame, 200};
    Input.SetPointer(at);
    Input.SetCursor(kPlainPointer);
    game_.Present(256, false);
    ExpectPointerOnlyIn(Page(ScreenHandles.front), CursorBox(at));
    EXPECT_EQ(Page(ScreenHandles.back), pattern_);
  }
}

}  // namespace
