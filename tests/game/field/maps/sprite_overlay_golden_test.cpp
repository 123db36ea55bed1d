// The sample sorted map as a kind-2 scene: composed like kind 1, with the actors drawn over the
// copied map as ordinary sprites, on the in-process routines of each layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/sprite_overlay_map.h"
#include "tests/game/field/maps/figure_sprites.h"
#include "tests/game/field/maps/golden_screen_fixture.h"

namespace maptest {
namespace {

template <class Layout>
class SpriteOverlayGoldenTest : public GoldenScreenTest<Layout> {};

using graphicstest::LayoutNames;
using graphicstest::Layouts;
TYPED_TEST_SUITE(SpriteOverlayGoldenTest, Layouts, LayoutNames);

// The yard's east wall and the roof's edge, three figures prepared by the map's chip slots.
TYPED_TEST(SpriteOverlayGoldenTest, TheSampleSortedMapWithThreeActors) {
  ViewRect = RECT{16, 16, 528, 336};
  FigureSprites figures({0x7C00, 0x001F, 0x7FE0});
  Game& game = this->game_;
  game.sceneKind = 2;
  game.hotActor = -1;
  game.actorChips = &figures.set;
  SampleSortedFiles files;
  auto* map = ArenaNew<SpriteOverlayMap>();
  map->Init();
  files.Attach(*map);
  map->SetScroll(32 * 16, 14 * 16);
  game.scene = map;
  // What a scene load does for kind 2: the game's sprites in the screen's drawing format.
  map->PremultiplyAlpha();
  map->ConvertPixels();
  this->Add(36, 19, 2, 0, 0);
  this->Add(39, 21, 2, 0, 1);
  this->Add(42, 17, 2, 0, 2);
  game.BuildDrawList();
  map->DrawFrame(0, 0);
  EXPECT_TRUE(this->BackMatches("sprite_overlay", RECT{16, 16, 16 + 192, 16 + 144}));
}

}  // namespace
}  // namespace maptest
