#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/world_map_view.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/golden_image.h"

namespace maptest {
namespace {

// The sample world picture in the view ring, copied to the back buffer with the party's marker,
// on the in-process screen routines of each layout.
template <class Layout>
class WorldMapGoldenTest : public MapGameTest {
 protected:
  void SetUp() override {
    fakeHandles_ = ScreenHandles;
    screen::BindInProcess<Layout>(ScreenTable);
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &Ignore, true, false);
    ASSERT_NE(ScreenHandles.screen, nullptr);
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    ScreenHandles.view = ScreenTable.CreateScreen(ScreenHandles.screen, 528, 336, false);
    ASSERT_NE(ScreenHandles.view, nullptr);
    graphicstest::DiscardMessages();
  }
  void TearDown() override {
    if (ScreenHandles.screen == nullptr) return;
    if (ScreenHandles.view != nullptr) ScreenTable.FreeScreen(ScreenHandles.view);
    ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenTable.ExitScreen(ScreenHandles.screen);
    graphicstest::DiscardMessages();
    ScreenHandles = fakeHandles_;
    ScreenTable = qrvtest::FakeScreen::Table();
  }
  static std::intptr_t Ignore(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
  }

  ScreenHandleSet fakeHandles_{};
};

using Layouts = ::testing::Types<screen::Rgb565, screen::Rgb555>;
TYPED_TEST_SUITE(WorldMapGoldenTest, Layouts);

TYPED_TEST(WorldMapGoldenTest, TheSampleWorldWithThePartyNearATown) {
  constexpr bool rgb565 = std::is_same_v<TypeParam, screen::Rgb565>;
  // The party a few pixels from the sample's first town (10, 20); the marker's third chip.
  this->game_.state->WorldMapX = 14;
  this->game_.state->WorldMapY = 24;
  this->game_.state->Time = 2 << 9;
  ViewRect = RECT{16, 16, 528, 336};
  WorldMapView view;
  view.Init();
  view.Draw();
  view.DrawMarks();
  LockInfo back{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &back));
  const RECT area{16, 16, 176, 136};
  const qrvtest::Image16 image{
      back.bits + static_cast<std::size_t>(area.top) * back.pitch + area.left,
      area.right - area.left, area.bottom - area.top, static_cast<int>(back.pitch), rgb565};
  EXPECT_TRUE(qrvtest::MatchesGolden(
      image, std::string(QRV_GOLDEN_DIR) + "/maps/world_map_" + (rgb565 ? "565" : "555") + ".ppm"));
  ScreenTable.Unlock(&back);
}

}  // namespace
}  // namespace maptest
