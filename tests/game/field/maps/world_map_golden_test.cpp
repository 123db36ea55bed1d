#include <gtest/gtest.h>

#include "drivers/screen/pixel_layout.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/world_map_view.h"
#include "tests/game/field/maps/golden_screen_fixture.h"

namespace maptest {
namespace {

// The sample world picture in the view ring, copied to the back buffer with the party's marker,
// on the in-process screen routines of each layout.
template <class Layout>
class WorldMapGoldenTest : public GoldenScreenTest<Layout> {};

using Layouts = ::testing::Types<screen::Rgb565, screen::Rgb555>;
TYPED_TEST_SUITE(WorldMapGoldenTest, Layouts);

TYPED_TEST(WorldMapGoldenTest, TheSampleWorldWithThePartyNearATown) {
  // The party a few pixels from the sample's first town (300, 320); the marker's third chip.
  // The view centres the party, so the image is the view's middle.
  this->game_.state->WorldMapX = 304;
  this->game_.state->WorldMapY = 324;
  this->game_.state->Time = 2 << 9;
  ViewRect = RECT{16, 16, 528, 336};
  WorldMapView view;
  view.Init();
  view.Draw();
  view.DrawMarks();
  EXPECT_TRUE(this->BackMatches("world_map", RECT{192, 116, 352, 236}));
}

}  // namespace
}  // namespace maptest
