// Actor sprites and their texture patterns drawn by the in-process routines of both layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/world/actor_fixture.h"

namespace actortest {
namespace {

constexpr std::uint16_t kBackground = 0x0841;
constexpr std::uint16_t kSpritePixel = 0x1234;
constexpr std::uint16_t kTexturePixel = 0x4321;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

template <class Layout>
class ActorPixelsTest : public ActorTest {
 protected:
  ActorPixelsTest() {
    screen::BindInProcess<Layout>(ScreenTable);
    pixels_.assign(kWidth * kHeight, kBackground);
    dc_ = LockInfo{nullptr, kWidth, kHeight, kWidth, pixels_.data()};
    // Sprite chip 3: the left half of every row hidden by its mask.
    for (SpriteChipRow& row : actorSet_.chips[3].rows) {
      row.mask = 0xFF00;
      row.flag = 0;
      for (std::uint16_t& p : row.pixels) p = kSpritePixel;
    }
    // Texture chip 5: opaque.
    for (SpriteChipRow& row : textureSet_.chips[5].rows) {
      row.mask = 0;
      row.flag = 0;
      for (std::uint16_t& p : row.pixels) p = kTexturePixel;
    }
  }

  std::uint16_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * kWidth + x)]; }

  std::vector<std::uint16_t> pixels_;
};

TYPED_TEST_SUITE(ActorPixelsTest, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(ActorPixelsTest, TheTextureShowsOnlyOnTheSpritesChips) {
  Actor& a = this->Add(1, 1, 1, 0, 3);
  a.DispPosX = 200;
  a.DispPosY = 200;
  a.DispPtnNo = 3;
  this->game_.DrawActor(&this->dc_, a);
  // Pattern 3's chip sits at (x - 16, y) = (200, 216) on screen.
  for (int x = 200; x < 216; ++x) {
    EXPECT_EQ(this->At(x, 216), x < 208 ? kBackground : kSpritePixel) << x;
  }
  a.textureChips = &this->textureSet_.set;
  a.TexturePtnNo = 5;
  this->game_.DrawActor(&this->dc_, a);
  for (int y = 216; y < 232; ++y) {
    for (int x = 196; x < 220; ++x) {
      const bool onSprite = x >= 208 && x < 216;
      ASSERT_EQ(this->At(x, y), onSprite ? kTexturePixel : kBackground) << x << "," << y;
    }
  }
  EXPECT_EQ(this->At(200, 215), kBackground);
}

}  // namespace
}  // namespace actortest
