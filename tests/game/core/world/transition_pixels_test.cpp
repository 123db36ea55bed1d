// The transition's compose step on the in-process routines of both layouts against the pixel
// models: the blur of picture A builds up from step to step under the blend.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/core/graphics/bitmap.h"
#include "game/core/world/transition_compose.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/bitmap_model.h"

namespace worldtest {
namespace {

template <class Layout>
class TransitionPixelTest : public graphicstest::LayoutTest<Layout> {};

TYPED_TEST_SUITE(TransitionPixelTest, graphicstest::Layouts, graphicstest::LayoutNames);

std::vector<std::uint16_t> Noise(std::size_t count, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<std::uint16_t> pixels(count);
  for (std::uint16_t& pixel : pixels) pixel = static_cast<std::uint16_t>(engine() & 0x7FFF);
  return pixels;
}

TYPED_TEST(TransitionPixelTest, BlurAccumulatesUnderTheBlend) {
  constexpr auto kLayout = TestFixture::kLayout;
  std::vector<std::uint16_t> pixelsA = Noise(512 * 320, 1);
  std::vector<std::uint16_t> pixelsB = Noise(512 * 320, 2);
  std::vector<std::uint16_t> modelA = pixelsA;
  Bitmap a;
  Bitmap b;
  a.Create(512, 320, false, pixelsA.data());
  b.Create(512, 320, false, pixelsB.data());
  LockInfo modelALock{nullptr, 512, 320, 512, modelA.data()};
  LockInfo bLock;
  b.GetDesc(&bLock);

  // The back buffer as it starts, and its model.
  std::vector<std::uint16_t> back = Noise(640 * 480, 3);
  LockInfo lock{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
  for (std::uint32_t y = 0; y < 480; ++y) {
    for (std::uint32_t x = 0; x < 640; ++x) lock.bits[y * lock.pitch + x] = back[y * 640 + x];
  }
  ScreenTable.Unlock(&lock);
  LockInfo modelBack{nullptr, 640, 480, 640, back.data()};

  // A soft wipe's band partly outside the view, moving left, weights 0 to 256 across it.
  for (int step = 0; step < 3; ++step) {
    const TransitionStep transition{
        {-64 - 32 * step, 0, 448 - 32 * step, 320}, {0, 0, 0, 0}, {0, 256, 0, 256}, true};
    ComposeTransitionStep(transition, a, b);
    RECT band = transition.band;
    std::int32_t weights[4] = {0, 256, 0, 256};
    ASSERT_TRUE(ClipTransitionBand(band, weights));
    pixel_model::Blur(kLayout, &modelALock, band);
    pixel_model::BltAlpha2(kLayout, &modelBack, &modelALock, &bLock, 16 + band.left, 16 + band.top,
                           band, weights);
  }
  EXPECT_EQ(pixelsA, modelA);
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
  int wrong = 0;
  for (std::uint32_t y = 0; y < 480; ++y) {
    for (std::uint32_t x = 0; x < 640; ++x) {
      if (lock.bits[y * lock.pitch + x] != back[y * 640 + x]) ++wrong;
    }
  }
  ScreenTable.Unlock(&lock);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace worldtest
