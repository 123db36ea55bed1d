// Framed windows: the chip frame around the outer rectangle, backdrops and translucency.
#include "game/menus/framed_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

class BoxWindow final : public FramedWindow {
 public:
  BoxWindow(RECT rect, bool isOpaque, std::int32_t style) : FramedWindow(-1), rect_(rect) {
    opaque = isOpaque;
    frameStyle = style;
  }
  void Layout() override {
    client = rect_;
    outer = rect_;
  }

 private:
  RECT rect_;
};

struct ChipCall {
  std::int32_t x;
  std::int32_t y;
  std::int64_t chip;
  // Hidden columns (bits of row 0's first word) and hidden rows.
  std::uint16_t columns;
  int rows;
  bool operator==(const ChipCall&) const = default;
};

std::vector<ChipCall> chipCalls;
const SpriteChip* frameChipBase = nullptr;

class FramedWindowTest : public MenuTest {
 protected:
  FramedWindowTest() {
    chipCalls.clear();
    frameChipBase = manager->frameChips.chips;
    ScreenTable.DrawChip = [](LockInfo*, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                              const std::uint16_t* cover, std::int32_t) {
      int rows = 0;
      while (rows < 16 && cover[rows * kCoverRowWords] == 0xFFFF &&
             cover[rows * kCoverRowWords + 1] == 0xFFFF) {
        ++rows;
      }
      const std::uint16_t columns = rows < 16 ? cover[rows * kCoverRowWords] : 0xFFFF;
      chipCalls.push_back(ChipCall{x, y, chip - frameChipBase, columns, rows});
    };
    ScreenTable.DarkenBitmap = [](LockInfo*, std::int32_t x, std::int32_t y, const LockInfo*,
                                  const RECT* rect, std::int32_t shift) {
      darkened.push_back(std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(rect->right - rect->left) + "x" +
                         std::to_string(rect->bottom - rect->top) + " >>" + std::to_string(shift));
    };
    darkened.clear();
  }

  static inline std::vector<std::string> darkened;
};

TEST_F(FramedWindowTest, ATwentyPixelWindowGetsWholeEdgeChipsFromTheFarEndAndOneMaskedChip) {
  BoxWindow* box = NewWindow<BoxWindow>(RECT{100, 100, 120, 120}, false, 1);
  OpenWindow(box);
  box->DrawFrame();
  // Layer origin (16, 16): R = (116, 116)-(136, 136); style 1 uses chips 8..15.
  const std::vector<ChipCall> expected = {
      {100, 100, 8, 0, 0},      {136, 100, 10, 0, 0},      {100, 136, 13, 0, 0},
      {136, 136, 15, 0, 0},     {120, 100, 9, 0, 0},       {120, 136, 14, 0, 0},
      {104, 100, 9, 0xFFF0, 0}, {104, 136, 14, 0xFFF0, 0}, {100, 120, 11, 0, 0},
      {136, 120, 12, 0, 0},     {100, 104, 11, 0, 12},     {136, 104, 12, 0, 12},
  };
  EXPECT_EQ(chipCalls, expected);
  // Translucent: the back surface under R is darkened in place first.
  EXPECT_EQ(darkened, (std::vector<std::string>{"116,116 20x20 >>2"}));
  CloseWindow(box);
  manager->Tick();
}

TEST_F(FramedWindowTest, AWindowFarWiderThanTheScreenDrawsItsEdgeChipsOnTheScreenOnly) {
  // Outer (-1000000, 200)-(1000003, 260) in the layer: R = (-999984, 216)-(1000019, 276); the
  // edges are laid from x = 1000003 down in steps of 16, so the screen sees x = -13, 3, ... 627,
  // the first and the last masked where they cross the screen's sides.
  BoxWindow* box = NewWindow<BoxWindow>(RECT{-1000000, 200, 1000003, 260}, false, 0);
  OpenWindow(box);
  box->DrawFrame();
  std::vector<ChipCall> expected;
  for (std::int32_t x = -13; x < 640; x += 16) {
    const std::uint16_t columns = x < 0 ? 0xFFF8 : x > 624 ? 0x0007 : 0;
    expected.push_back({x, 200, 1, columns, 0});
    expected.push_back({x, 276, 6, columns, 0});
  }
  std::sort(chipCalls.begin(), chipCalls.end(), [](const ChipCall& a, const ChipCall& b) {
    return std::tie(a.x, a.y) < std::tie(b.x, b.y);
  });
  EXPECT_EQ(chipCalls, expected);
  CloseWindow(box);
  manager->Tick();
}

TEST_F(FramedWindowTest, FramesAtTheScreenEdgeDrawNothingBeforeTheBackSurface) {
  // A choice window at cell (0, 0): outer (-8, -4) in the layer, (8, 12) on the screen, and
  // one past the bottom right corner of the screen.
  for (const RECT rect : {RECT{-24, -20, 120, 60}, RECT{560, 420, 700, 520}}) {
    chipCalls.clear();
    BoxWindow* box = NewWindow<BoxWindow>(rect, true, 0);
    OpenWindow(box);
    box->DrawFrame();
    ASSERT_FALSE(chipCalls.empty());
    for (const ChipCall& call : chipCalls) {
      // Chips further out are skipped; chips across the edge carry a mask hiding the outside.
      EXPECT_GE(call.x, -15);
      EXPECT_GE(call.y, -15);
      EXPECT_LT(call.x, 640);
      EXPECT_LT(call.y, 480);
      EXPECT_TRUE(call.x >= 0 || (call.columns & 0x8000) != 0) << call.x;
      EXPECT_TRUE(call.y >= 0 || call.rows > 0) << call.y;
      EXPECT_TRUE(call.x <= 624 || (call.columns & 1) != 0) << call.x;
    }
    CloseWindow(box);
    manager->Tick();
  }
}

TEST_F(FramedWindowTest, TranslucentWindowsMarkTheirSlotAndOpaqueOnesTakeABackdrop) {
  BoxWindow* glass = NewWindow<BoxWindow>(RECT{0, 0, 40, 40}, false, 0);
  OpenWindow(glass);
  EXPECT_EQ(manager->slots[glass->Slot()].translucent, 1);
  EXPECT_EQ(glass->backdrop, nullptr);
  // The snapshot draws the scene once without the new window.
  frame.calls.clear();
  BoxWindow* plain = NewWindow<BoxWindow>(RECT{8, 8, 48, 48}, true, 0);
  OpenWindow(plain);
  EXPECT_EQ(frame.calls, (Calls{"DrawScene"}));
  EXPECT_EQ(plain->backdrop, nullptr);
  EXPECT_EQ(manager->slots[plain->Slot()].visible, 1);
  // With the snapshot flag the window keeps its own picture, from the arena.
  SnapshotFlag = true;
  void* const before = ArenaAlloc(0);
  BoxWindow* own = NewWindow<BoxWindow>(RECT{8, 8, 48, 28}, true, 0);
  OpenWindow(own);
  SnapshotFlag = false;
  ASSERT_NE(own->backdrop, nullptr);
  EXPECT_EQ(own->backdrop->width, 40);
  EXPECT_EQ(own->backdrop->height, 20);
  EXPECT_GT(static_cast<std::byte*>(ArenaAlloc(0)) - static_cast<std::byte*>(before), 40 * 20 * 2);
  EXPECT_EQ(manager->slots[own->Slot()].visible, 1);
  for (Window* w : std::vector<Window*>{glass, plain, own}) CloseWindow(w);
  manager->Tick();
}

}  // namespace
}  // namespace menutest
