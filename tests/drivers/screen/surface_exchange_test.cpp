// KeepScreen, StoreScreen and SwapScreen on surfaces of an open screen, and drawing through
// the game's table bound in-process.

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/map_chip_model.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/sprite_chip_model.h"

namespace {

// Fixture that gives each test a fresh, unlocked 64 x 40 surface holding a known pattern, once per
// pixel layout. The base fixture provides the driver and the screen, so its SetUp runs first and
// its TearDown last.
template <class Layout>
class SurfaceExchange : public screentest::OpenScreen<Layout> {
 protected:
  void SetUp() override {
    screentest::OpenScreen<Layout>::SetUp();
    surface_ = this->driver_.CreateScreen(this->screen_, 64, 40, false);
    ASSERT_NE(surface_, nullptr);
    LockInfo lock{};
    ASSERT_TRUE(this->driver_.Lock(surface_, &lock));
    screentest::FillCanary(lock.bits, static_cast<std::size_t>(lock.pitch) * lock.height, 11);
    this->driver_.Unlock(&lock);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a failed assertion in SetUp, so surface_ can still be
    // null here.
    this->driver_.FreeScreen(surface_);
    screentest::OpenScreen<Layout>::TearDown();
  }
  // The surface's pixels, row by row; also shows that the surface is unlocked.
  std::vector<std::uint16_t> SurfacePixels() {
    LockInfo lock{};
    EXPECT_TRUE(this->driver_.Lock(surface_, &lock));
    std::vector<std::uint16_t> pixels = screentest::ReadPixels(lock);
    this->driver_.Unlock(&lock);
    return pixels;
  }

  SurfaceHandle* surface_ = nullptr;
};
TYPED_TEST_SUITE(SurfaceExchange, screentest::Layouts, screentest::LayoutNames);

// A memory image of 50 x 30 pixels.
struct MemoryImage {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(50 * 30);
  // info.bits borrows the storage of pixels, so pixels must not be resized while info is in use.
  // Rows follow each other without padding, hence the pitch of 50 pixels.
  LockInfo info{nullptr, 50, 30, 50, nullptr};
  MemoryImage() {
    screentest::FillCanary(pixels.data(), pixels.size(), 5);
    info.bits = pixels.data();
  }
  std::uint16_t At(int x, int y) const { return pixels[50 * y + x]; }
};

TYPED_TEST(SurfaceExchange, KeepAndStoreCopyRectanglesBothWays) {
  using L = TypeParam;
  MemoryImage image;
  const std::vector<std::uint16_t> surface = this->SurfacePixels();
  const std::vector<std::uint16_t> imageBefore = image.pixels;
  // 20 x 12 pixels, which land at (3, 4) of the image: the first goes from surface index 64 * 7 +
  // 5 = 453 to image index 50 * 4 + 3 = 203.
  const RECT kept{5, 7, 25, 19};
  ASSERT_TRUE(screen::KeepScreen<L>(&image.info, this->surface_, 3, 4, &kept));
  std::vector<std::uint16_t> want = imageBefore;
  for (int j = 0; j < 12; ++j) {
    for (int i = 0; i < 20; ++i) want[50 * (4 + j) + 3 + i] = surface[64 * (7 + j) + 5 + i];
  }
  // Comparing the whole image also shows that nothing outside the rectangle was written.
  EXPECT_EQ(image.pixels, want);

  // Back into another place of the surface.
  const RECT stored{30, 20, 50, 32};
  // Here the rectangle names the target on the surface and (3, 4) the source corner in the image,
  // so the block kept above arrives at (30, 20).
  ASSERT_TRUE(screen::StoreScreen<L>(this->surface_, &image.info, &stored, 3, 4));
  std::vector<std::uint16_t> wantSurface = surface;
  for (int j = 0; j < 12; ++j) {
    for (int i = 0; i < 20; ++i) wantSurface[64 * (20 + j) + 30 + i] = image.At(3 + i, 4 + j);
  }
  EXPECT_EQ(this->SurfacePixels(), wantSurface);
}

TYPED_TEST(SurfaceExchange, SwapTwiceRestoresBoth) {
  using L = TypeParam;
  const RECT rect{9, 3, 40, 22};
  // The swap buffer comes without a pitch: its rows are as wide as the rectangle, 40 - 9 = 31
  // pixels, and there are 22 - 3 = 19 of them.
  std::vector<std::uint16_t> buffer(31 * 19);
  screentest::FillCanary(buffer.data(), buffer.size(), 77);
  const std::vector<std::uint16_t> bufferBefore = buffer;
  const std::vector<std::uint16_t> surfaceBefore = this->SurfacePixels();

  ASSERT_TRUE(screen::SwapScreen<L>(buffer.data(), this->surface_, &rect));
  const std::vector<std::uint16_t> swapped = this->SurfacePixels();
  for (int j = 0; j < 19; ++j) {
    for (int i = 0; i < 31; ++i) {
      ASSERT_EQ(swapped[64 * (3 + j) + 9 + i], bufferBefore[31 * j + i]);
      ASSERT_EQ(buffer[31 * j + i], surfaceBefore[64 * (3 + j) + 9 + i]);
    }
  }
  ASSERT_TRUE(screen::SwapScreen<L>(buffer.data(), this->surface_, &rect));
  EXPECT_EQ(this->SurfacePixels(), surfaceBefore);
  EXPECT_EQ(buffer, bufferBefore);
}

TYPED_TEST(SurfaceExchange, ALockedSurfaceIsRefused) {
  using L = TypeParam;
  const std::vector<std::uint16_t> surfaceBefore = this->SurfacePixels();
  LockInfo held{};
  ASSERT_TRUE(this->driver_.Lock(this->surface_, &held));
  MemoryImage image;
  const std::vector<std::uint16_t> imageBefore = image.pixels;
  const RECT rect{0, 0, 20, 10};
  EXPECT_FALSE(screen::KeepScreen<L>(&image.info, this->surface_, 0, 0, &rect));
  EXPECT_FALSE(screen::StoreScreen<L>(this->surface_, &image.info, &rect, 0, 0));
  // The swap buffer is cleared: it holds nothing of the surface.
  std::vector<std::uint16_t> buffer(20 * 10 + 1, 0x1234);
  EXPECT_FALSE(screen::SwapScreen<L>(buffer.data(), this->surface_, &rect));
  // The rectangle covers 200 pixels. The 201st element keeps 0x1234, which shows that clearing
  // stops at the rectangle's size.
  std::vector<std::uint16_t> cleared(20 * 10, 0);
  cleared.push_back(0x1234);
  EXPECT_EQ(buffer, cleared);
  EXPECT_EQ(image.pixels, imageBefore);
  // SurfacePixels takes its own lock, which would be refused while this one is held.
  this->driver_.Unlock(&held);
  EXPECT_EQ(this->SurfacePixels(), surfaceBefore);
}

// The game's table reaches the drawing routines of its layout: a sprite chip and an RGB555
// block with bit 15 set, drawn into the locked back buffer, against the models.
TYPED_TEST(SurfaceExchange, DrawingThroughTheBoundTable) {
  constexpr pixel_model::Layout kLayout = std::is_same_v<TypeParam, screen::Rgb565>
                                              ? pixel_model::Layout::kRgb565
                                              : pixel_model::Layout::kRgb555;
  ScreenDriver& d = this->driver_;
  SurfaceHandle* back = d.GetBack(this->screen_);
  LockInfo lock{};
  ASSERT_TRUE(d.Lock(back, &lock));
  std::vector<std::uint16_t> expected = screentest::ReadPixels(lock);
  // The model draws into `expected`, whose rows are packed, so its pitch is the width and not
  // lock.pitch.
  const LockInfo model{nullptr, lock.width, lock.height, lock.width, expected.data()};

  pixel_model::PixelRandom random(123);
  const SpriteChip chip = random.Chip(kLayout);
  const std::vector<std::uint16_t> cover = random.CoverMask(16);
  d.DrawChipA(&lock, 101, 33, &chip, cover.data(), 3, 12);
  pixel_model::ChipOptions options;
  options.useAlpha = true;
  options.alpha = 12;
  pixel_model::DrawChip(kLayout, &model, 101, 33, chip, cover.data(), 3, options);

  MapChipPixels block;
  // The values run over n = 16 * r + i and the cast keeps the low 16 bits: n = 1 gives 0x83D1, and
  // n = 100 gives 0xFDA4 from 0x1FDA4.
  for (int r = 0; r < 16; ++r) {
    for (int i = 0; i < 16; ++i)
      block.pixels[r][i] = static_cast<std::uint16_t>(0x8000 | (977 * (16 * r + i)));
  }
  d.DrawMapChipCv(&lock, 200, 100, &block);
  pixel_model::DrawBlock(&model, 200, 100, [&](int r, int i) {
    return pixel_model::FromRgb555(kLayout, block.pixels[r][i]);
  });

  // The back buffer is read through the lock still held. Comparing all of it catches stray pixels
  // as well as wrong ones inside the two drawings.
  EXPECT_EQ(screentest::ReadPixels(lock), expected);
  d.Unlock(&lock);
  d.FreeScreen(back);
}

}  // namespace
