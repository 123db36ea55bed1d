// The clipped blits and the frame rectangle, against the recording table.

#include "game/core/graphics/surface_blits.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/pixel_model.h"

namespace graphicstest {
namespace {

using qrvtest::Int;
using qrvtest::Ptr;
using qrvtest::RecordedCall;
using qrvtest::Rect;

class SurfaceBlitTest : public RecordingTest {
 protected:
  SurfaceBlitTest() {
    // Gives the address ranges names, so a recorded pointer can be compared as Ptr("dst") although
    // the address changes from run to run.
    recorder_.AddBase("dst", &dst_, sizeof dst_);
    recorder_.AddBase("src", &src_, sizeof src_);
    recorder_.AddBase("surface", &surface_, sizeof surface_);
  }
  SurfaceHandle dst_{};
  SurfaceHandle src_{};
  LockInfo surface_{};
};

// The part cut off on the left or top moves both the target and the source. At x = 95 five columns
// are lost, so drawing starts at 100 and the source at 15. At x = 280 only 20 columns fit, which
// ends the source at 30. The right and bottom of the bound are exclusive, so a blit at x = 300
// draws nothing.
TEST_F(SurfaceBlitTest, BltClippedCutsTheSourceToTheBound) {
  const RECT bound{100, 50, 300, 200};
  const RECT source{10, 20, 60, 50};  // 50 x 30
  const struct {
    const char* name;
    std::int32_t x;
    std::int32_t y;
    bool drawn;
    std::int32_t toX;
    std::int32_t toY;
    RECT cut;
  } cases[] = {
      {"inside", 120, 60, true, 120, 60, {10, 20, 60, 50}},
      {"5 left of the bound", 95, 60, true, 100, 60, {15, 20, 60, 50}},
      {"above", 120, 40, true, 120, 50, {10, 30, 60, 50}},
      {"past the right", 280, 60, true, 280, 60, {10, 20, 30, 50}},
      {"past the bottom", 120, 190, true, 120, 190, {10, 20, 60, 30}},
      {"past every side", 95, 45, true, 100, 50, {15, 25, 60, 50}},
      {"left of it", 40, 60, false, 0, 0, {}},
      {"right of it", 300, 60, false, 0, 0, {}},
      {"below it", 120, 200, false, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    BltClipped(&dst_, c.x, c.y, &src_, &source, &bound);
    // Both blits must cut alike; the transparent one passes its colour through unchanged.
    BltThruClipped(&dst_, c.x, c.y, &src_, &source, &bound, 0xF81F);
    if (!c.drawn) {
      EXPECT_TRUE(recorder_.Calls().empty());
      continue;
    }
    const auto cut = Rect(c.cut.left, c.cut.top, c.cut.right, c.cut.bottom);
    EXPECT_EQ(
        recorder_.Calls(),
        std::vector<RecordedCall>(
            {{"Blt", {Ptr("dst"), Int(c.toX), Int(c.toY), Ptr("src"), cut}},
             {"BltThru", {Ptr("dst"), Int(c.toX), Int(c.toY), Ptr("src"), cut, Int(0xF81F)}}}));
  }
}

TEST_F(SurfaceBlitTest, DrawFrameRectDrawsFourOpaqueLinesThroughTheClip) {
  const RECT rect{10, 20, 110, 70};
  const RECT clip{0, 0, 100, 60};
  DrawFrameRect(&surface_, &rect, 0x1111, 0x2222, &clip);
  // The lines go out as left, top, right, bottom. The end coordinates are the rectangle's
  // exclusive edges 110 and 70, since a line does not draw its far end. The right and bottom lines
  // themselves lie one pixel inside, at 109 and 69. The clip is handed on as given.
  const auto line = [&](int x1, int y1, int x2, int y2, int colour) {
    return RecordedCall{"DrawLine",
                        {Ptr("surface"), Int(x1), Int(y1), Int(x2), Int(y2), Int(colour), Int(32),
                         Rect(0, 0, 100, 60)}};
  };
  EXPECT_EQ(
      recorder_.Calls(),
      std::vector<RecordedCall>({line(10, 20, 10, 70, 0x2222), line(10, 20, 110, 20, 0x1111),
                                 line(109, 20, 109, 70, 0x1111), line(10, 69, 110, 69, 0x2222)}));
}

// The frame's pixels through the real lines: the clip cuts off its right side, and each moved
// end is not drawn, like any far end.
template <class Layout>
class FrameRectPixels : public ::testing::Test {
 protected:
  // The real line drawing for this layout goes into the table, so the test sees pixels instead of
  // recorded calls.
  FrameRectPixels() { screen::BindInProcess<Layout>(ScreenTable); }
  ScreenGlobals globals_;
};
TYPED_TEST_SUITE(FrameRectPixels, Layouts, LayoutNames);

TYPED_TEST(FrameRectPixels, DrawsItsFourLinesThroughTheClip) {
  constexpr pixel_model::Layout kLayout = ModelLayout<TypeParam>();
  const std::uint16_t a = pixel_model::Join(kLayout, {31, 12, 3});
  const std::uint16_t b = pixel_model::Join(kLayout, {2, 25, 30});
  const std::uint16_t background = pixel_model::Join(kLayout, {9, 9, 9});
  std::vector<std::uint16_t> pixels(32 * 24, background);
  LockInfo surface{nullptr, 32, 24, 32, pixels.data()};
  const RECT rect{10, 10, 20, 16};
  // The right line would lie at x = 19, outside a clip that ends at 18.
  const RECT clip{0, 0, 18, 24};
  DrawFrameRect(&surface, &rect, a, b, &clip);
  std::vector<std::uint16_t> expected(32 * 24, background);
  const auto set = [&](int x, int y, std::uint16_t colour) { expected[y * 32 + x] = colour; };
  // The order matters at the corners: the top line is drawn after the left one and takes pixel
  // (10, 10) from it.
  for (int y = 10; y < 16; ++y) set(10, y, b);  // left, drawn first
  for (int x = 10; x < 17; ++x) set(x, 10, a);  // top, its end moved to x = 17
  for (int x = 10; x < 17; ++x) set(x, 15, b);  // bottom; the right line lies outside
  EXPECT_EQ(pixels, expected);
}

}  // namespace
}  // namespace graphicstest
