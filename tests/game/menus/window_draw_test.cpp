// Drawing the windows into the layer: which windows are drawn, the composite, the highlight,
// the layer and the background.
#include <gtest/gtest.h>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/highlight_rect.h"
#include "game/menus/window_manager.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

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
    ScreenTable.FreeScreen(ScreenHandles.layer);
    ScreenHandles.layer = nullptr;
  }
};

TEST_F(DrawTest, OnlyDirtyWindowsAndTheWindowsOverlappingThemAreDrawn) {
  const std::int32_t far = OpenLog("far", -1, RECT{300, 200, 340, 240});
  const std::int32_t dirty = OpenLog("dirty", -1, RECT{0, 0, 50, 50});
  const std::int32_t over = OpenLog("over", -1, RECT{40, 40, 90, 90});
  manager->DrawWindows();
  log.clear();
  worldtest::Log().Clear();
  manager->slots[dirty].dirty = 1;
  manager->DrawWindows();
  EXPECT_EQ(Only({"far Draw", "dirty Draw", "over Draw"}), (Calls{"dirty Draw", "over Draw"}));
  // Every top-level opaque window is composited, back to front, at its place on the screen.
  Calls blts;
  for (const std::string& call : worldtest::Log().Calls()) {
    if (call.starts_with("Blt")) blts.push_back(call);
  }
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

TEST_F(DrawTest, AClaimedHighlightIsDrawnOnceOnTheScreenAndCleared) {
  const std::int32_t a = OpenLog("a");
  manager->clickHighlight = true;
  manager->clickRect = RECT{10, 20, 110, 40};
  manager->DrawWindows();
  EXPECT_EQ(HighlightRectLog.count, 1);
  EXPECT_EQ(HighlightRectLog.lastRect.left, 26);
  EXPECT_EQ(HighlightRectLog.lastRect.top, 36);
  EXPECT_EQ(HighlightRectLog.lastRect.right, 126);
  EXPECT_EQ(HighlightRectLog.lastRect.bottom, 56);
  EXPECT_EQ(HighlightRectLog.lastColour, 0xFFFFFFu);
  EXPECT_FALSE(manager->clickHighlight);
  manager->DrawWindows();
  EXPECT_EQ(HighlightRectLog.count, 1);
  CloseWindow(At(a));
  manager->Tick();
}

TEST_F(DrawTest, ANewLayerEndsBackgroundModeAndABackgroundRedrawsEverything) {
  manager->backgroundMode = true;
  worldtest::Log().Clear();
  WindowManager::CreateLayer(RECT{0, 0, 640, 480});
  EXPECT_EQ(worldtest::Log().Calls(),
            (Calls{"FreeScreen surface 512x320", "CreateScreen 640x480 video 1"}));
  EXPECT_FALSE(manager->backgroundMode);
  EXPECT_EQ(manager->layerRect.right, 640);
  manager->fullRedraw = false;
  Bitmap picture;
  picture.Create(640, 480, false);
  picture.Fill(0x1234);
  manager->SetBackground(picture);
  EXPECT_TRUE(manager->backgroundMode);
  EXPECT_TRUE(manager->fullRedraw);
}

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
