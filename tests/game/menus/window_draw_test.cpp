// Drawing the windows into the layer: which windows are drawn, the composite, the highlight,
// the layer and the background.
#include <gtest/gtest.h>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/menus/window_manager.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

// Records each blit as its destination and size, and puts a 512x320 layer at (16, 16). A window at
// (x, y) in the layer is therefore expected on the screen at (x + 16, y + 16).
class DrawTest : public MenuTest {
 protected:
  DrawTest() {
    ScreenTable.Blt = [](SurfaceHandle*, std::int32_t x, std::int32_t y, SurfaceHandle*,
                         const RECT* rect) {
      worldtest::Log().Add("Blt " + std::to_string(x) + "," + std::to_string(y) + " " +
                           std::to_string(rect->right - rect->left) + "x" +
                           std::to_string(rect->bottom - rect->top));
      return true;
    };
    WindowManager::CreateLayer(RECT{16, 16, 528, 336});
    manager->DrawWindows();
  }
  ~DrawTest() override {
    // The layer handle is global, so it is nulled after the free to keep a later test from picking
    // up a dead surface.
    ScreenTable.FreeScreen(ScreenHandles.layer);
    ScreenHandles.layer = nullptr;
  }
};

TEST_F(DrawTest, OnlyDirtyWindowsAndTheWindowsOverlappingThemAreDrawn) {
  const std::int32_t far = OpenLog("far", -1, RECT{300, 200, 340, 240});
  const std::int32_t dirty = OpenLog("dirty", -1, RECT{0, 0, 50, 50});
  const std::int32_t over = OpenLog("over", -1, RECT{40, 40, 90, 90});
  // Gets the first drawing of the new windows out of the way, so the draw being checked depends on
  // the one dirty flag set after it.
  manager->DrawWindows();
  log.clear();
  worldtest::Log().Clear();
  // The windows dirty and over share the square from (40, 40) to (50, 50), so marking one draws
  // both; far touches neither.
  manager->slots[dirty].dirty = 1;
  manager->DrawWindows();
  EXPECT_EQ(Only({"far Draw", "dirty Draw", "over Draw"}), (Calls{"dirty Draw", "over Draw"}));
  // Every top-level opaque window is composited, back to front, at its place on the screen.
  Calls blts;
  for (const std::string& call : worldtest::Log().Calls()) {
    if (call.starts_with("Blt")) blts.push_back(call);
  }
  // The layer's origin is added to each place: far's 300,200 becomes 316,216 and over's 40,40
  // becomes 56,56. The window far is blitted although its Draw did not run.
  EXPECT_EQ(blts, (Calls{"Blt 316,216 40x40", "Blt 16,16 50x50", "Blt 56,56 50x50"}));
  log.clear();
  manager->fullRedraw = true;
  manager->DrawWindows();
  EXPECT_EQ(Only({"far Draw", "dirty Draw", "over Draw"}),
            (Calls{"far Draw", "dirty Draw", "over Draw"}));
  EXPECT_FALSE(manager->fullRedraw);
  for (std::int32_t slot : {far, dirty, over}) CloseWindow(At(slot));
  manager->Tick();
}

// What the highlight handed to DrawLines: the calls and the outer ring of the last one.
struct LinesSeen {
  int calls = 0;
  RECT outer{};
  std::uint32_t colour = 0;
};
// The DrawLines replacement captures nothing, so it reports through this variable, which the test
// resets before use.
LinesSeen linesSeen;

TEST_F(DrawTest, AClaimedHighlightIsDrawnOnceOnTheScreenAndCleared) {
  linesSeen = LinesSeen{};
  ScreenTable.DrawLines = [](ScreenRecord*, const PrimitiveList* list, bool) {
    ++linesSeen.calls;
    // The first ring starts two pixels outside the rectangle: (l, t), (r, t), ..., (r, b + 1).
    const D3DTLVERTEX* v = list->vertices;
    linesSeen.outer = RECT{static_cast<std::int32_t>(v[0].sx), static_cast<std::int32_t>(v[0].sy),
                           static_cast<std::int32_t>(v[1].sx), static_cast<std::int32_t>(v[4].sy)};
    // Drops the top byte, the alpha, so only the colour is compared with white.
    linesSeen.colour = v[0].color & 0xFFFFFF;
  };
  const std::int32_t a = OpenLog("a");
  manager->clickHighlight = true;
  manager->clickRect = RECT{10, 20, 110, 40};
  manager->DrawWindows();
  EXPECT_EQ(linesSeen.calls, 1);
  // The click rectangle (26, 36)-(126, 56) on the screen.
  EXPECT_EQ(linesSeen.outer.left, 24);
  // The ring lies two pixels out at the left and top but one at the right and bottom: 26 - 2 = 24,
  // 36 - 2 = 34, 126 + 1 = 127, 56 + 1 = 57.
  EXPECT_EQ(linesSeen.outer.top, 34);
  EXPECT_EQ(linesSeen.outer.right, 127);
  EXPECT_EQ(linesSeen.outer.bottom, 57);
  EXPECT_EQ(linesSeen.colour, 0xFFFFFFu);
  EXPECT_FALSE(manager->clickHighlight);
  // A highlight lasts for one draw: with the claim cleared, this second draw leaves the call count
  // at 1.
  manager->DrawWindows();
  EXPECT_EQ(linesSeen.calls, 1);
  CloseWindow(At(a));
  manager->Tick();
}

TEST_F(DrawTest, ANewLayerEndsBackgroundModeAndABackgroundRedrawsEverything) {
  manager->backgroundMode = true;
  worldtest::Log().Clear();
  WindowManager::CreateLayer(RECT{0, 0, 640, 480});
  // The whole log is compared, so the order counts too: the fixture's layer is freed before its
  // replacement is created.
  EXPECT_EQ(worldtest::Log().Calls(),
            (Calls{"FreeScreen surface 512x320", "CreateScreen 640x480 video 1"}));
  EXPECT_FALSE(manager->backgroundMode);
  EXPECT_EQ(manager->layerRect.right, 640);
  // Cleared by hand so that the flag seen at the end can only have come from SetBackground.
  manager->fullRedraw = false;
  Bitmap picture;
  picture.Create(640, 480, false);
  picture.Fill(0x1234);
  manager->SetBackground(picture);
  EXPECT_TRUE(manager->backgroundMode);
  EXPECT_TRUE(manager->fullRedraw);
}

// Without a window or a background the draw makes no logged call at all. In background mode calls
// may appear, but none of them may be a Blt or a Lock.
TEST_F(DrawTest, WithNoWindowOnlyBackgroundModeSyncsTheView) {
  worldtest::Log().Clear();
  manager->DrawWindows();
  EXPECT_TRUE(worldtest::Log().Calls().empty());
  manager->backgroundMode = true;
  manager->DrawWindows();
  for (const std::string& call : worldtest::Log().Calls()) {
    EXPECT_FALSE(call.starts_with("Blt") || call.starts_with("Lock")) << call;
  }
}

}  // namespace
}  // namespace menutest
