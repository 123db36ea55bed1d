#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/field/maps/golden_screen_fixture.h"

namespace maptest {
namespace {

// One frame of the sample map set on the in-process screen routines of each layout: water
// under a wave texture, a linked layer of leaves, four actors (faded, fogged, casting a shadow
// over a cell without shadows, with a balloon), composed into the view ring and copied to the
// back buffer.
template <class Layout>
class SortedGoldenTest : public GoldenScreenTest<Layout> {};

// Sprite chips: pattern p's chips in its own colour, shaded down each chip, round at the edges.
void MakeSprites(std::vector<SpriteChip>& chips, std::vector<ChipPattern>& patterns) {
  const std::uint16_t colours[6] = {0x7C00, 0x03E0, 0x001F, 0x7FE0, 0x7FFF, 0x0000};
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    for (int place = 0; place < 16; ++place) patterns[p].cells[place] = kEmptyCell;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int dx = 2 * x - 15;
        const int dy = 2 * y - 15;
        const int r = dx * dx + dy * dy;
        const auto shade = static_cast<std::uint16_t>(y / 4 * 0x0421);
        chips[p].rows[y].pixels[x] =
            static_cast<std::uint16_t>(colours[p] == 0 ? 0 : (colours[p] - (colours[p] & shade)));
        chips[p].alpha[y][x] = static_cast<std::uint8_t>(r < 160 ? 255 : (r < 256 ? 128 : 0));
        if (p == 5) chips[p].alpha[y][x] = static_cast<std::uint8_t>(r < 256 ? 96 : 0);
      }
    }
  }
  // Figures two chips wide and three high in columns 1 and 2; the balloon one chip; the shadow
  // the bottom chips of columns 1..3.
  for (int p = 0; p < 4; ++p) {
    for (int place : {4, 5, 6, 8, 9, 10}) patterns[p].cells[place] = static_cast<std::uint16_t>(p);
  }
  patterns[4].cells[4] = 4;
  for (int place : {4, 8, 12}) patterns[5].cells[place] = 5;
}

using graphicstest::LayoutNames;
using graphicstest::Layouts;
TYPED_TEST_SUITE(SortedGoldenTest, Layouts, LayoutNames);

TYPED_TEST(SortedGoldenTest, TheSampleMapWithActorsMatchesItsImage) {
  SampleSortedFiles files;
  auto* map = ArenaNew<SortedTileMap>(0, 0);
  map->Init();
  files.Attach(*map);
  map->SetScroll(56 * 16, 36 * 16);
  this->game_.scene = map;

  // Waves: the 64 x 64 texture the water cells show.
  std::vector<std::uint16_t> waves(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      waves[y * 64 + x] = static_cast<std::uint16_t>(((x + 2 * y) % 16 < 3) ? 0x4A9F : 0x1D5F);
    }
  }
  map->SetLayerSource(0, waves.data());
  // Leaves over every fifth cell of a linked map at half a cell's offset.
  auto* linked = static_cast<SortedTileMap*>(map->CreateLinkedMap());
  ASSERT_NE(linked, nullptr);
  std::vector<std::uint8_t> linkedChipBytes = files.chips;
  AttachMapChips(linked->table, linkedChipBytes.data(), linkedChipBytes.size());
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kMapColumns; ++x) {
      MapCell& cell = linked->Cell(x, y);
      cell = MapCell{4,
                     0,
                     0,
                     kNoUpperChip,
                     0,
                     static_cast<std::uint16_t>(x),
                     static_cast<std::uint16_t>(y),
                     0,
                     0,
                     0xFF,
                     0};
      if ((x + 2 * y) % 5 == 0) cell.lower = 4;
    }
  }
  linked->SetScrollBounds(0, 0, 2048, 1600);
  linked->SetScroll(56 * 16 + 8, 36 * 16 + 8);

  std::vector<SpriteChip> chips(6);
  std::vector<ChipPattern> patterns(6);
  MakeSprites(chips, patterns);
  ChipSet sprites;
  sprites.Attach(chips.data(), patterns.data(), 6, 6);
  this->game_.actorChips = &sprites;
  map->Cell(59, 42).cellFlags |= 0x10;  // no shadow here
  map->fogLine = 60;
  map->fogLevel = 10;

  map->BuildBaseLayer();
  const struct {
    std::int32_t x, y, z, pattern, blend, emotion;
  } figures[] = {
      {56 * 16 + 40, 36 * 16 + 60, 80, 0, 14, -1},  // faded
      {56 * 16 + 90, 36 * 16 + 40, 40, 1, 0, -1},   // in fog
      {56 * 16 + 36, 36 * 16 + 104, 96, 2, 0, -1},  // shadow partly on the no-shadow cell
      {56 * 16 + 140, 36 * 16 + 96, 96, 3, 0, 4},   // balloon
  };
  for (const auto& f : figures) {
    Actor actor{};
    actor.actorChips = &sprites;
    actor.markChips = &sprites;
    actor.DispPosX = f.x;
    actor.DispPosY = f.y;
    actor.DispPosZ = f.z;
    actor.DispPtnNo = f.pattern;
    actor.Blend = f.blend;
    actor.Emotion = f.emotion;
    actor.EmotionY = -40;
    actor.ShadowPtn = 5;
    actor.ShadowZ[0] = actor.ShadowZ[1] = actor.ShadowZ[2] = 2;
    map->PutActorShadow(actor, 0);
    map->PutActor(actor);
  }
  LockInfo view{};
  ASSERT_TRUE(ScreenTable.Lock(map->viewSurface, &view));
  map->ComposeAndBlit(&view);
  ScreenTable.Unlock(&view);
  map->DrawWrappedLayer();

  // The part with the actors and the water's edge.
  EXPECT_TRUE(this->BackMatches("sorted_frame", RECT{16, 16, 16 + 192, 16 + 144}));
}

}  // namespace
}  // namespace maptest
