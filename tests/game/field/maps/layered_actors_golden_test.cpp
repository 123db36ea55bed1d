// The sample layered map with actors drawn over it by the game's actor drawing, their covers
// coming from the map: whole frames on the in-process routines of each layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/world/actor_links.h"
#include "game/field/maps/layered_chip_map.h"
#include "tests/game/field/maps/figure_sprites.h"
#include "tests/game/field/maps/golden_screen_fixture.h"
#include "tests/support/quiet_map.h"
#include "tools/sample_data/sample_layered_map.h"

namespace maptest {
namespace {

// Counts the sprite covers asked of the map it passes everything to.
class CountingCover final : public MapCoverSource {
 public:
  explicit CountingCover(LayeredChipMap& map) : map_(map) {}
  void DrawCover(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z) override {
    ++covers;
    map_.DrawCover(rows, cellX, y, z);
  }
  void DrawCoverStrip(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z,
                      std::int32_t step) override {
    map_.DrawCoverStrip(rows, cellX, y, z, step);
  }
  void DrawCoverSmall(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                      std::int32_t z) override {
    map_.DrawCoverSmall(rows, cellX, y, z);
  }
  bool NeedsCover(std::int32_t cellX, std::int32_t y, std::int32_t z) override {
    return map_.NeedsCover(cellX, y, z);
  }
  bool NeedsCoverSmall(std::int32_t cellX, std::int32_t y, std::int32_t z) override {
    return map_.NeedsCoverSmall(cellX, y, z);
  }
  void BuildCoverMask(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x, std::int32_t y,
                      std::int32_t z) override {
    map_.BuildCoverMask(colours, weights, x, y, z);
  }
  void DrawChipRow(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x, std::int32_t y,
                   std::int32_t z) override {
    map_.DrawChipRow(colours, weights, x, y, z);
  }

  int covers = 0;

 private:
  LayeredChipMap& map_;
};

// The scene the game's actor drawing sees: at the layered map's scroll, covering through the
// counting source. The frame itself is the layered map's.
class CountingScene final : public qrvtest::QuietMap {
 public:
  explicit CountingScene(CountingCover& cover) : cover_(cover) {}
  MapCoverSource* CoverSource() override { return &cover_; }

 private:
  CountingCover& cover_;
};

template <class Layout>
class LayeredActorsGoldenTest : public GoldenScreenTest<Layout> {
 protected:
  void SetUp() override {
    GoldenScreenTest<Layout>::SetUp();
    ViewRect = RECT{16, 16, 528, 336};
    this->game_.sceneKind = 0;
    this->game_.hotActor = -1;
    this->game_.actorChips = &figures_.set;
    layered_ = ArenaNew<LayeredChipMap>();
    layered_->Init();
    layered_->viewSurface = ScreenHandles.view;
    layered_->backSurface = ScreenHandles.back;
    this->game_.scene = layered_;
    const std::vector<std::uint8_t> chips =
        qrvtools::BuildMapChipFile(qrvtools::SampleLayeredChips());
    const std::vector<std::uint8_t> composites =
        qrvtools::BuildCompositeFile(std::vector<qrvtools::CompositeFields>(1));
    const std::vector<std::uint8_t> map = qrvtools::BuildMapFile(qrvtools::SampleLayeredMapSpec());
    layered_->AttachFiles(chips, composites, map);
    layered_->SetScrollBounds(0, 0, 2048, 1600);
    layered_->SetScroll(0, 0);
  }

  // The scene prepared as a load prepares it: the driver chips and the game's sprites in the
  // screen's format, the light codes built over the banks set.
  void Prepare() {
    layered_->PremultiplyAlpha();
    layered_->ConvertPixels();
    layered_->PrepareLights();
    layered_->redrawAll = 1;
    layered_->ResetCaches();
  }

  // An actor standing on ground of height 1 in cell (x, y), drawn as figure `pattern`.
  Actor& Stand(std::uint16_t x, std::uint16_t y, std::uint16_t pattern) {
    Actor& actor = this->Add(x, y, 2, 0, pattern);
    this->game_.BuildDrawList();
    return actor;
  }

  FigureSprites figures_{{0x7C00, 0x001F, 0x7FE0}};
  LayeredChipMap* layered_ = nullptr;
};

using graphicstest::LayoutNames;
using graphicstest::Layouts;
TYPED_TEST_SUITE(LayeredActorsGoldenTest, Layouts, LayoutNames);

// The pool lit by a ripple texture in two banks, the tree's leaves on their upper layer, a
// pulsing range of cells, and three actors: one behind the wall (its shirt hidden where the
// wall stands), one under the leaves (seen through them), one in front of everything.
TYPED_TEST(LayeredActorsGoldenTest, TheSampleMapWithThreeActors) {
  std::vector<std::uint16_t> ripples(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      ripples[static_cast<std::size_t>(y) * 64 + x] =
          static_cast<std::uint16_t>((x + 3 * y) % 21 < 4 ? 0x6F7F : 0x0C54);
    }
  }
  LayeredChipMap& map = *this->layered_;
  map.SetLayerSource(0, ripples.data());
  map.SetLayerSource(1, ripples.data());
  for (std::int32_t x = 8; x <= 11; ++x) map.Cell(x, 4).cellFlags |= 0x09;
  for (std::int32_t x = 9; x <= 10; ++x) map.Cell(x, 3).cellFlags |= 0x09;
  this->Prepare();
  this->Stand(4, 3, 0);   // behind the wall
  this->Stand(4, 8, 1);   // under the leaves
  this->Stand(10, 5, 2);  // on the path, in front
  this->game_.state->Time = 8 << 10;
  map.DrawFrame(0, 0);
  EXPECT_TRUE(this->BackMatches("layered_actors", RECT{16, 16, 16 + 192, 16 + 144}));
}

// An actor walking along the wall's foot: whatever of it lies over the wall's cells is hidden,
// pixel for pixel, and its cover is computed again only when its cell, its pixel row or its
// level changes.
TYPED_TEST(LayeredActorsGoldenTest, AnActorWalkingBehindTheWall) {
  CountingCover cover(*this->layered_);
  CountingScene scene(cover);
  this->game_.scene = &scene;
  this->Prepare();
  const RECT area{16 + 80, 16, 16 + 160, 16 + 64};
  LayeredChipMap& map = *this->layered_;
  map.DrawFrame(0, 0);
  const std::vector<std::uint16_t> bare = this->BackPixels(area);
  Actor& actor = this->Stand(6, 3, 0);
  ASSERT_NE(actor.spriteCover, nullptr);

  std::vector<std::uint16_t> strip;
  // The wall's last column ends at x 128; the actor walks from column 6 to column 8.
  for (std::int32_t x = 96; x <= 136; ++x) {
    actor.DispPosX = x;
    map.DrawFrame(0, 0);
    const std::vector<std::uint16_t> frame = this->BackPixels(area);
    // Over the wall's cells (columns 2..7, row 2) the frame is the bare map.
    for (std::int32_t py = 32; py < 48; ++py) {
      for (std::int32_t px = 80; px < 128; ++px) {
        const std::size_t i = static_cast<std::size_t>(py) * 80 + (px - 80);
        ASSERT_EQ(frame[i], bare[i]) << "x " << x << " at " << px << ", " << py;
      }
    }
    // Beside the wall the shirt shows.
    if (x >= 120) {
      const std::size_t i = 40 * 80 + static_cast<std::size_t>(x + 8 - 80);
      EXPECT_NE(frame[i], bare[i]) << x;
    }
    // Four steps from the wall's middle to past its end, from the head's top down.
    if (x % 8 == 0 && x >= 104 && x <= 128)
      strip.insert(strip.end(), frame.begin() + 8 * 80, frame.end());
  }
  // Columns 6, 7 and 8.
  EXPECT_EQ(cover.covers, 3);
  actor.DispPosY -= 1;
  map.DrawFrame(0, 0);
  EXPECT_EQ(cover.covers, 4);
  actor.DispPosZ += 16;
  map.DrawFrame(0, 0);
  EXPECT_EQ(cover.covers, 5);
  map.DrawFrame(0, 0);
  EXPECT_EQ(cover.covers, 5);
  EXPECT_TRUE(this->ImageMatches("layered_walk", strip, 80));
}

}  // namespace
}  // namespace maptest
