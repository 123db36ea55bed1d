// DrawLine and the list forms against the line model and as fixtures, in both layouts; the
// list entry points through the in-process library on an open screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "drivers/screen/primitive_cores.h"
#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/canary_image.h"
#include "tests/support/line_model.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/primitive_random.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::PixelRandom;
using Points = std::vector<std::pair<int, int>>;

// The default colour has an alpha byte of 255, which a list line turns into the full weight of 32.
D3DTLVERTEX LineVertex(float x, float y, std::uint32_t color = 0xFFFFFFFF) {
  return D3DTLVERTEX{x, y, 1280.0f, 1.0f, color, 0, 0, 0};
}

template <class Case>
class Lines : public ::testing::Test {
 protected:
  using L = typename Case::Layout;
  static constexpr pixel_model::Layout kLayout = Case::kModel;

  // The pixels a line sets on a zero 64 x 32 target, in drawing order of rows then columns.
  static Points Drawn(int x1, int y1, int x2, int y2, const RECT& clip) {
    std::vector<std::uint16_t> pixels(64 * 32, 0);
    LockInfo target{nullptr, 64, 32, 64, pixels.data()};
    screen::DrawLine<L>(&target, x1, y1, x2, y2, 0xFFFF & KeepAfterFullScale(kLayout), 32, &clip);
    Points points;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) {
        // A pixel shows up once however often the line wrote it, and the drawing direction is
        // lost, so lines drawn from opposite ends can share one expected list.
        if (pixels[y * 64 + x] != 0) points.emplace_back(x, y);
      }
    }
    return points;
  }
};
TYPED_TEST_SUITE(Lines, LayoutCases, LayoutCaseNames);

Points Row(int y, int from, int to) {
  Points points;
  for (int x = from; x <= to; ++x) points.emplace_back(x, y);
  return points;
}

// Sorted by row, then column, as Drawn lists them.
Points ColumnsInRows(const std::vector<int>& rows) {
  Points points;
  for (int x = 0; x < static_cast<int>(rows.size()); ++x) points.emplace_back(x, rows[x]);
  // A rising line needs the sort: {5, 5, 4, ...} starts in its lowest row on the screen, while
  // Drawn reports row 1 with columns 8 and 9 first.
  std::sort(points.begin(), points.end(), [](auto a, auto b) {
    return std::pair(a.second, a.first) < std::pair(b.second, b.first);
  });
  return points;
}

// The right-hand end is left out whichever end comes first, so 0 to 10 and 10 to 0 both give
// columns 0 to 9. A point exactly between two rows goes to the larger: at x = 1 the line down is
// at 0.5 and lands in row 1, the line up is at 4.5 and lands in row 5.
TYPED_TEST(Lines, FixturesDrawTheirPixels) {
  const RECT target{0, 0, 64, 32};
  const struct {
    const char* name;
    int x1, y1, x2, y2;
    RECT clip;
    // Clipping moves the end of the line from 50 to 70 onto column 63, and as that end is not
    // drawn the last pixel is 62. The line that is never inside has x + y = -5 throughout, so it
    // misses a clip that starts at 0, although its bounding box overlaps it.
    Points expected;
  } cases[] = {
      {"right", 0, 0, 10, 0, target, Row(0, 0, 9)},
      {"left", 10, 0, 0, 0, target, Row(0, 0, 9)},
      {"a point", 5, 5, 5, 5, target, {}},
      {"down and right", 0, 0, 10, 5, target, ColumnsInRows({0, 1, 1, 2, 2, 3, 3, 4, 4, 5})},
      {"up and right", 0, 5, 10, 0, target, ColumnsInRows({5, 5, 4, 4, 3, 3, 2, 2, 1, 1})},
      {"from left of the clip", -10, 10, 10, 10, target, Row(10, 0, 9)},
      {"past the clip's right", 50, 10, 70, 10, target, Row(10, 50, 62)},
      {"never inside", -10, 5, 5, -10, RECT{0, 0, 100, 100}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TestFixture::Drawn(c.x1, c.y1, c.x2, c.y2, c.clip), c.expected);
  }
}

// The edge case of the full screen: (630, 10)-(650, 10) through (0, 0, 640, 480) ends at 638.
TYPED_TEST(Lines, TheEndMovedOntoTheClipIsNotDrawn) {
  std::vector<std::uint16_t> pixels(640 * 16, 0);
  LockInfo target{nullptr, 640, 16, 640, pixels.data()};
  const RECT clip{0, 0, 640, 480};
  screen::DrawLine<typename TypeParam::Layout>(&target, 630, 10, 650, 10, 0x001F, 32, &clip);
  for (int x = 620; x < 640; ++x)
    EXPECT_EQ(pixels[10 * 640 + x], x >= 630 && x <= 638 ? 0x1F : 0) << x;
}

TYPED_TEST(Lines, AlphaReplacesOrKeeps) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  // In RGB565 both values have the lowest green bit set, so its loss shows: at weight 0 the target
  // 0x5AEB becomes 0x5ACB, and at 32 the colour 0xA5F5 becomes 0xA5D5.
  const std::uint16_t d = kLayout == pixel_model::Layout::kRgb565 ? 0x5AEB : 0x2D6B;
  const std::uint16_t colour = kLayout == pixel_model::Layout::kRgb565 ? 0xA5F5 : 0x52F5;
  const RECT clip{0, 0, 16, 4};
  for (const std::uint32_t alpha : {32u, 0u, 12u}) {
    SCOPED_TRACE(alpha);
    std::vector<std::uint16_t> pixels(16 * 4, d);
    LockInfo target{nullptr, 16, 4, 16, pixels.data()};
    screen::DrawLine<typename TypeParam::Layout>(&target, 2, 1, 12, 1, colour, alpha, &clip);
    // At full weight the target adds nothing. Otherwise both terms are scaled, with weights that
    // add up to 32: 20 and 12 for alpha 12.
    const std::uint16_t expected =
        alpha == 32 ? pixel_model::ScalePixel(kLayout, colour, 32)
                    : static_cast<std::uint16_t>(pixel_model::ScalePixel(kLayout, d, 32 - alpha) +
                                                 pixel_model::ScalePixel(kLayout, colour, alpha));
    EXPECT_EQ(pixels[16 + 2], expected);
    EXPECT_EQ(pixels[16 + 11], expected);
    EXPECT_EQ(pixels[16 + 12], d);
    // Weight 0 still rewrites the pixel: the target passes through the full scale and loses what
    // that drops, so a shortcut that skipped the line would fail in RGB565.
    if (alpha == 0) {
      EXPECT_EQ(expected, d & KeepAfterFullScale(kLayout));
    }
  }
}

TYPED_TEST(Lines, RandomLinesMatchTheModel) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const std::uint32_t pitch : {640u, 641u, 97u}) {
    const std::uint32_t seed = 2600 + pitch;
    SCOPED_TRACE("pitch " + std::to_string(pitch) + " seed " + std::to_string(seed));
    PixelRandom random(seed);
    pixel_model::PrimitiveRandom lines(random, kLayout);
    constexpr std::uint32_t kHeight = 100;
    CanaryImage actual(pitch, kHeight, kLayout, random);
    // The copy gives driver and model the same starting pixels, which matters because blended
    // lines read the target.
    CanaryImage expected = actual;
    const int width = static_cast<int>(actual.width());
    for (int n = 0; n < 400; ++n) {
      const RECT clip = lines.Clip(width, kHeight);
      const int x1 = static_cast<int>(lines.Coordinate(width));
      const int y1 = static_cast<int>(lines.Coordinate(kHeight));
      // Taking over a start coordinate now and then yields exactly vertical or horizontal lines,
      // and both together a line of no length; independent ends would seldom give these.
      const int x2 = random.OneIn(8) ? x1 : static_cast<int>(lines.Coordinate(width));
      const int y2 = random.OneIn(8) ? y1 : static_cast<int>(lines.Coordinate(kHeight));
      const std::uint16_t colour = random.Pixel(kLayout);
      const int alpha = random.Weight();
      screen::DrawLine<typename TypeParam::Layout>(actual.info(), x1, y1, x2, y2, colour,
                                                   static_cast<std::uint32_t>(alpha), &clip);
      pixel_model::DrawLine(kLayout, *expected.info(), x1, y1, x2, y2, colour, alpha, clip);
    }
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
    for (int n = 0; n < 40; ++n) {
      const pixel_model::GeneratedList generated = lines.Lines(width, kHeight);
      const PrimitiveList list = generated.Head();
      const RECT clip = lines.Clip(width, kHeight);
      const bool strip = n % 2 == 1;
      screen::DrawLineList<typename TypeParam::Layout>(actual.info(), &list, strip, &clip);
      pixel_model::DrawLineList(kLayout, *expected.info(), list, strip, clip);
    }
    EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
  }
}

// Ends beyond the limits, or not numbers, draw nothing.
TYPED_TEST(Lines, EndsOutsideTheLimitsDrawNothing) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(20000);
  CanaryImage image(64, 32, kLayout, random);
  const CanaryImage before = image;
  const RECT clip{0, 0, 32, 32};
  // Both lines have one end inside the clip, at (3, 3) and at (9, 9), so clipping alone would
  // leave pixels to draw. The bad coordinate is in the second end of one and in the first end of
  // the other.
  screen::DrawLine<typename TypeParam::Layout>(image.info(), 3, 3, 20000, 9, 0xFFFF, 32, &clip);
  screen::DrawLine<typename TypeParam::Layout>(image.info(), 3, -16385, 9, 9, 0xFFFF, 32, &clip);
  // NaN compares false with any number, so a test for being below or above a limit does not catch
  // it; it takes one for being within the limits.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Every pair and every neighbour pair holds one bad end.
  std::vector<D3DTLVERTEX> vertices = {LineVertex(3, 3), LineVertex(20000, 9),
                                       LineVertex(9, 9), LineVertex(nan, 4),
                                       LineVertex(4, 4), LineVertex(9, -1e10f)};
  const PrimitiveList list{0, 1, 1, -1, 6, 0, 5, 6, vertices.data(), nullptr};
  screen::DrawLineList<typename TypeParam::Layout>(image.info(), &list, false, &clip);
  screen::DrawLineList<typename TypeParam::Layout>(image.info(), &list, true, &clip);
  EXPECT_TRUE(pixel_model::SamePixels(image, before));
}

// A list line takes its first vertex's colour and alpha: 255, 128 and 7 give 32, 16 and 0.
TYPED_TEST(Lines, ListLinesTakeTheFirstVertexColourAndAlpha) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const std::uint16_t d = pixel_model::Join(kLayout, {10, 20, 30});
  // These are the parts of 0xF8430F: 0xF8, 0x43 and 0x0F shifted right by 3 are 31, 8 and 1.
  const std::uint16_t colour = pixel_model::Join(kLayout, {31, 8, 1});
  const RECT clip{0, 0, 16, 8};
  const struct {
    // A shift of the alpha byte by 3 would stop at 31 for 255, but 32 is wanted; 7 has to give 0
    // although 7 * 32 / 255 is about 0.88.
    std::uint32_t alphaByte;
    std::uint32_t alpha;
  } cases[] = {{255, 32}, {128, 16}, {7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alphaByte);
    // The fractions are dropped, so the line runs from (1, 2) to (14, 2) even though 1.9 and 2.7
    // are nearer to 2 and 3. The second vertex is opaque green, which would show if its colour
    // were used.
    std::vector<D3DTLVERTEX> vertices = {LineVertex(1.9f, 2.7f, c.alphaByte << 24 | 0xF8430F),
                                         LineVertex(14.2f, 2.0f, 0xFF00FF00)};
    const PrimitiveList list{0, 2, 1, -1, 2, 0, 5, 6, vertices.data(), nullptr};
    std::vector<std::uint16_t> pixels(16 * 8, d);
    LockInfo target{nullptr, 16, 8, 16, pixels.data()};
    screen::DrawLineList<typename TypeParam::Layout>(&target, &list, false, &clip);
    const std::uint16_t expected =
        c.alpha == 32
            ? colour
            : static_cast<std::uint16_t>(pixel_model::ScalePixel(kLayout, d, 32 - c.alpha) +
                                         pixel_model::ScalePixel(kLayout, colour, c.alpha));
    for (int x = 1; x < 14; ++x) EXPECT_EQ(pixels[2 * 16 + x], expected) << x;
    EXPECT_EQ(pixels[2 * 16 + 14], d);
    EXPECT_EQ(pixels[2 * 16], d);
  }
}

// The list entry points on an open screen: they lock the back buffer themselves, clip to the
// view rectangle, and draw in software also when asked for the device.
template <class Layout>
class LineEntries : public screentest::OpenScreen<Layout> {
 protected:
  static constexpr pixel_model::Layout kModel = std::is_same_v<Layout, screen::Rgb565>
                                                    ? pixel_model::Layout::kRgb565
                                                    : pixel_model::Layout::kRgb555;

  // The back buffer after the call, and what the model draws into its pixels before.
  std::pair<std::vector<std::uint16_t>, std::vector<std::uint16_t>> Draw(const PrimitiveList& list,
                                                                         bool strip, bool use3D,
                                                                         const RECT& view) {
    // Tests compare the results of separate calls, so they rely on FillBack(3) giving the same
    // pixels each time.
    this->FillBack(3);
    std::vector<std::uint16_t> expected = this->Pixels();
    LockInfo model{nullptr, 640, 480, 640, expected.data()};
    // The model takes the rectangle as its clip and is not told of use3D: asking for the device
    // must not change the pixels.
    pixel_model::DrawLineList(kModel, model, list, strip, view);
    ScreenDriver& d = this->driver_;
    // The entry points have no clip argument, so the rectangle has to be set before they are
    // called.
    EXPECT_FALSE(d.SetViewPort(this->screen_, &view));
    if (strip) {
      d.DrawConnectLines(this->screen_, &list, use3D);
    } else {
      d.DrawLines(this->screen_, &list, use3D);
    }
    return {this->Pixels(), expected};
  }
};
TYPED_TEST_SUITE(LineEntries, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(LineEntries, DrawPairsAndStripsThroughTheViewRectangle) {
  // The first vertex lies outside the view rectangle, so the first line is clipped. The third
  // starts the second pair, and its alpha byte of 128 blends that line at weight 16.
  std::vector<D3DTLVERTEX> five = {LineVertex(10, 10, 0xFFFF0000), LineVertex(300, 40, 0xFF00FF00),
                                   LineVertex(20, 100, 0x80FFFFFF), LineVertex(200, 20, 0xFF0000FF),
                                   LineVertex(600, 400, 0xFFFFFFFF)};
  const RECT view{16, 16, 528, 336};
  const struct {
    const char* name;
    int count;
    bool strip;
    bool use3D;
  } cases[] = {
      {"DrawLines with 5 vertices", 5, false, false},
      {"DrawLines asking for the device", 5, false, true},
      {"DrawConnectLines with 1 vertex", 1, true, false},
      {"DrawConnectLines with 4 vertices", 4, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PrimitiveList list{0, 1, 1, -1, c.count, 0, 5, 6, five.data(), nullptr};
    const auto [actual, expected] = this->Draw(list, c.strip, c.use3D, view);
    EXPECT_EQ(actual, expected);
  }
  // The fifth vertex of DrawLines draws nothing: the same as four.
  const PrimitiveList four{0, 1, 1, -1, 4, 0, 5, 6, five.data(), nullptr};
  const PrimitiveList withFive{0, 1, 1, -1, 5, 0, 5, 6, five.data(), nullptr};
  EXPECT_EQ(this->Draw(four, false, false, view).first,
            this->Draw(withFive, false, false, view).first);
  // One vertex of a strip draws nothing.
  const PrimitiveList one{0, 1, 1, -1, 1, 0, 5, 6, five.data(), nullptr};
  this->FillBack(3);
  const std::vector<std::uint16_t> before = this->Pixels();
  EXPECT_EQ(this->Draw(one, true, false, view).first, before);
}

TYPED_TEST(LineEntries, DrawNothingWhileTheBackBufferIsLocked) {
  // The line lies wholly inside the view rectangle, so it would be visible if either call drew it.
  std::vector<D3DTLVERTEX> two = {LineVertex(20, 20), LineVertex(200, 30)};
  const PrimitiveList list{0, 1, 1, -1, 2, 0, 5, 6, two.data(), nullptr};
  ScreenDriver& d = this->driver_;
  const RECT view{0, 0, 640, 480};
  d.SetViewPort(this->screen_, &view);
  this->FillBack(5);
  const std::vector<std::uint16_t> before = this->Pixels();
  SurfaceHandle* back = d.GetBack(this->screen_);
  LockInfo lock{};
  // The lock is held across both calls, which need to lock the back buffer themselves. Without it
  // they would draw, so a failed lock ends the test here.
  ASSERT_TRUE(d.Lock(back, &lock));
  d.DrawLines(this->screen_, &list, false);
  d.DrawConnectLines(this->screen_, &list, false);
  d.Unlock(&lock);
  d.FreeScreen(back);
  EXPECT_EQ(this->Pixels(), before);
}

}  // namespace
