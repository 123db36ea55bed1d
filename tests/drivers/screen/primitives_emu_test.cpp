// DrawPrimitivesEmu through the in-process library on an open screen: it locks the back
// buffer itself, clips to the view rectangle and reports the lock.

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/primitive_random.h"
#include "tests/support/raster_model.h"

namespace {

// Checks DrawPrimitivesEmu on an open screen for both return value and pixels. Each test fills the
// back buffer, keeps a copy of its pixels, draws a list and compares the buffer with that copy,
// which the reference model has drawn into where a picture is expected. The view port must be set
// before the draw, because its rectangle is the only clip the call gets.
template <class Layout>
class PrimitivesEmu : public screentest::OpenScreen<Layout> {
 protected:
  static constexpr pixel_model::Layout kModel = std::is_same_v<Layout, screen::Rgb565>
                                                    ? pixel_model::Layout::kRgb565
                                                    : pixel_model::Layout::kRgb555;
};
TYPED_TEST_SUITE(PrimitivesEmu, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(PrimitivesEmu, DrawsTheListThroughTheViewRectangle) {
  ScreenDriver& d = this->driver_;
  pixel_model::PixelRandom random(140);
  pixel_model::PrimitiveRandom lists(random, TestFixture::kModel);
  const RECT view{16, 16, 528, 336};
  // SetViewPort returns false here, yet the rectangle must take effect: the model clips to the
  // same view, so an ignored one would show as a pixel difference.
  EXPECT_FALSE(d.SetViewPort(this->screen_, &view));
  for (const int member : {0, 4, 6, 11}) {
    SCOPED_TRACE(pixel_model::kRasterMemberNames[member]);
    const pixel_model::GeneratedList generated = lists.List(member, 640, 480);
    const PrimitiveList list = generated.Head();
    this->FillBack(static_cast<std::uint32_t>(member));
    // Copied after the fill and before the draw, so model and driver start from the same
    // background.
    std::vector<std::uint16_t> expected = this->Pixels();
    // The copy is tightly packed, so its pitch is 640 pixels, equal to the width.
    pixel_model::RasterizeList(TestFixture::kModel,
                               LockInfo{nullptr, 640, 480, 640, expected.data()}, list, view);
    EXPECT_TRUE(d.DrawPrimitivesEmu(this->screen_, &list));
    EXPECT_EQ(this->Pixels(), expected);
  }
}

TYPED_TEST(PrimitivesEmu, AnEmptyViewDrawsNothingAndSucceeds) {
  ScreenDriver& d = this->driver_;
  // Covers (0, 0) and much of the screen, so only the empty rectangle can keep the pixels
  // unchanged.
  D3DTLVERTEX vertices[3] = {{-50, -50, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {700, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {0, 700, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
  const PrimitiveList list{0, 1, 1, 0, 3, 0, 2, 1, vertices, nullptr};
  this->FillBack(1);
  const std::vector<std::uint16_t> before = this->Pixels();
  // Until the game sets a view port the rectangle is (0, 0, 0, 0).
  EXPECT_TRUE(d.DrawPrimitivesEmu(this->screen_, &list));
  const RECT empty{0, 0, 0, 0};
  d.SetViewPort(this->screen_, &empty);
  EXPECT_TRUE(d.DrawPrimitivesEmu(this->screen_, &list));
  // One comparison covers both draws, since the copy predates them.
  EXPECT_EQ(this->Pixels(), before);
}

TYPED_TEST(PrimitivesEmu, ALockedBackBufferFailsAndDrawsNothing) {
  ScreenDriver& d = this->driver_;
  const RECT view{0, 0, 640, 480};
  d.SetViewPort(this->screen_, &view);
  D3DTLVERTEX vertices[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {300, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {0, 300, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
  const PrimitiveList list{0, 1, 1, 0, 3, 0, 2, 1, vertices, nullptr};
  this->FillBack(2);
  const std::vector<std::uint16_t> before = this->Pixels();
  SurfaceHandle* back = d.GetBack(this->screen_);
  LockInfo lock{};
  // Holding this lock makes the driver's own lock fail.
  ASSERT_TRUE(d.Lock(back, &lock));
  EXPECT_FALSE(d.DrawPrimitivesEmu(this->screen_, &list));
  // Must come before the second draw, which needs the lock itself.
  d.Unlock(&lock);
  d.FreeScreen(back);
  EXPECT_EQ(this->Pixels(), before);
  // Unlocked again, the same call draws and reports the unlock.
  EXPECT_TRUE(d.DrawPrimitivesEmu(this->screen_, &list));
  // Proves the list is drawable, so the earlier failure came from the lock.
  EXPECT_NE(this->Pixels(), before);
}

}  // namespace
