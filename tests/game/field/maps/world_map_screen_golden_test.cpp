// The world-map screen's frame as its pass draws it, on the in-process routines of each layout:
// the sample world in the ring with the party's marker, the town caption of the game's own
// window manager and the caption text in the status panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/core/state/game_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/field/maps/world_map_view.h"
#include "game/menus/status_panel.h"
#include "game/menus/window.h"
#include "game/menus/window_manager.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/field/maps/golden_screen_fixture.h"
#include "tests/support/fake_glyph_source.h"

namespace maptest {
namespace {

template <class Layout>
class WorldMapScreenGoldenTest : public ::testing::Test, public GoldenFrames<Layout> {
 protected:
  WorldMapScreenGoldenTest() {
    // Text from a known glyph image, never the installed font.
    rasterizer_.SetGlyphSource(&glyphs_);
    rasterizer_.Create();
    previousRasterizer_ = Font.rasterizer;
    Font.rasterizer = &rasterizer_;
  }
  ~WorldMapScreenGoldenTest() override {
    Font.rasterizer = previousRasterizer_;
    game_.worldMap = nullptr;
  }

  worldtest::WorldGlobals globals_;
  // Bound before the game, whose window manager and system chips are converted at their load.
  InProcessScreen<Layout> screen_{false};
  worldtest::TestGame game_;
  qrvtest::FakeGlyphSource glyphs_;
  FontRasterizer rasterizer_;
  FontRasterizer* previousRasterizer_ = nullptr;
};

using graphicstest::LayoutNames;
using graphicstest::Layouts;
TYPED_TEST_SUITE(WorldMapScreenGoldenTest, Layouts, LayoutNames);

// The screen's set-up and then its passes (without the input and the present) with the cursor
// a few pixels from the sample's first town, "Town" at (300, 320). The image is three parts of
// the back buffer one under the other: the middle of the view with the marker, the caption
// window, the panel's first message line.
TYPED_TEST(WorldMapScreenGoldenTest, TheCursorNearATownShowsItsCaption) {
  ASSERT_TRUE(this->screen_.Open());
  Game& game = this->game_;
  game.SetMode(kModeField);
  game.state->WorldMapX = 304;
  game.state->WorldMapY = 324;
  game.state->Time = 5 << 9;
  game.SetMode(2);
  ASSERT_NE(game.statusPanel, nullptr);
  game.statusPanel->BeginMessage();
  game.statusPanel->forcedDelay = 0;
  WorldMapView view;
  game.worldMap = &view;
  view.Init();
  view.Draw();
  WindowManager* manager = WindowManager::Instance();
  ASSERT_NE(manager, nullptr);
  for (int pass = 0; pass < 4; ++pass) {
    view.ShowNearestTown();
    manager->Tick();
    game.statusPanel->Update();
    game.DrawFrame(0, 0x82);
    manager->DrawWindows();
  }
  ASSERT_EQ(view.captionTown, 0);
  const Window* caption = manager->WindowAt(view.captionWindow);
  ASSERT_NE(caption, nullptr);
  const RECT shown = manager->RectToScreen(caption->outer);

  constexpr int kWidth = 192;
  const RECT parts[3] = {
      RECT{272 - kWidth / 2, 136, 272 + kWidth / 2, 216},
      RECT{shown.left - 8, shown.top - 8, shown.left - 8 + kWidth, shown.bottom + 8},
      RECT{16, 368, 16 + kWidth, 368 + 24},
  };
  std::vector<std::uint16_t> image;
  for (const RECT& part : parts) {
    const std::vector<std::uint16_t> pixels = this->BackPixels(part);
    image.insert(image.end(), pixels.begin(), pixels.end());
  }
  EXPECT_TRUE(this->ImageMatches("world_map_screen", image, kWidth));
  view.Close();
  game.worldMap = nullptr;
}

}  // namespace
}  // namespace maptest
