// Blur and HorizontalFocus against the model, at the image edges and on uniform images; the blur
// through each kind of row the build has.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/drivers/screen/transition_row_path.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

namespace {

// It also equals twice the largest window used below, 256, the smallest row the focus test with
// random pixels would allow for that window.
constexpr int kCount = 512;  // the focus rows of uniform pixels

using pixel_model::CanaryImage;
using pixel_model::PixelRandom;

template <class Case>
class ImageFilters : public ::testing::Test {};
TYPED_TEST_SUITE(ImageFilters, LayoutCases, LayoutCaseNames);

// A pixel whose three channels are c (green: the upper five bits of its field).
std::uint16_t Uniform(pixel_model::Layout layout, int c) {
  return pixel_model::Join(layout, {c, c, c});
}

// Runs the same rectangle through the driver's blur and the model's, each on its own copy of one
// random image, for every kind of row loop. The rectangles include those that touch an image edge,
// where a pixel has no neighbour on that side.
TYPED_TEST(ImageFilters, BlurMatchesTheModelInsideAndAtEveryEdge) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const std::uint32_t pitch : {97u, 640u}) {
    PixelRandom random(pitch);
    const CanaryImage original(pitch, 30, kLayout, random);
    const int w = static_cast<int>(original.width());
    const int h = static_cast<int>(original.height());
    struct Case {
      const char* name;
      RECT rect;
    };
    // Right and bottom are exclusive: {11, 6, 24, 13} is 13 columns wide, which leaves one column
    // over when pixels are taken in pairs.
    const Case cases[] = {
        {"inner", {10, 5, 30, 15}},           {"inner, odd width", {11, 6, 24, 13}},
        {"one column: a pair", {7, 2, 8, 5}}, {"top edge", {4, 0, 20, 6}},
        {"bottom edge", {4, h - 6, 20, h}},   {"left edge", {0, 3, 12, 9}},
        {"right edge", {w - 12, 3, w, 9}},    {"right edge, odd width", {w - 11, 3, w, 9}},
        {"whole image", {0, 0, w, h}},
    };
    for (const Case& c : cases) {
      for (const screen::RowLoops loops : kEveryRowLoop) {
        SCOPED_TRACE(std::string(c.name) + ", pitch " + std::to_string(pitch) + ", " +
                     RowLoopName(loops));
        // Selects the row loop for as long as it lives, so it must exist before Blur is called.
        const TransitionRowPath path(loops);
        // Both copies start again from the original, so one row loop's result cannot feed into the
        // next.
        CanaryImage actual = original;
        CanaryImage expected = original;
        screen::Blur<L>(actual.info(), &c.rect);
        pixel_model::Blur(kLayout, expected.info(), c.rect);
        EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
      }
    }
  }
}

TYPED_TEST(ImageFilters, BlurOfUniformImages) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(9);
  const auto uniformImage = [&](std::uint16_t pixel) {
    CanaryImage image(60, 12, kLayout, random);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 28; ++x) image.at(x, y) = pixel;
    }
    return image;
  };
  // Multiples of 4, and 31, are quarter-exact: the whole image stays.
  for (const int c : {0, 4, 16, 28, 31}) {
    // By the sum given further down, 28 becomes 7 + 3 x 7 = 28 and 31 becomes 7 + 3 x 8 = 31, so
    // the picture must stay the same up to its edges.
    SCOPED_TRACE(c);
    CanaryImage image = uniformImage(Uniform(kLayout, c));
    const CanaryImage before = image;
    const RECT all{0, 0, 28, 12};
    screen::Blur<L>(image.info(), &all);
    EXPECT_TRUE(pixel_model::SamePixels(image, before));
  }
  // 2 becomes (2 >> 2) + 3 x ((2 + 2) >> 2) = 3 in the first row; a last odd column stays.
  CanaryImage image = uniformImage(Uniform(kLayout, 2));
  // Nine columns wide: columns 4 to 11 form four pairs, and column 12 is the odd one that keeps
  // its value of 2.
  const RECT inner{4, 3, 13, 8};
  screen::Blur<L>(image.info(), &inner);
  for (int x = 4; x < 12; ++x) EXPECT_EQ(image.at(x, 3), Uniform(kLayout, 3)) << x;
  for (int y = 3; y < 8; ++y) EXPECT_EQ(image.at(12, y), Uniform(kLayout, 2)) << y;
}

TYPED_TEST(ImageFilters, FocusMatchesTheModel) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(71);
  for (int round = 0; round < 40; ++round) {
    const int window = random.Between(0, 40);
    // The row is at least twice the even window, so the box is full for at least one output. A
    // window of 40 needs 80 pixels; windows 0 and 1 fall back to the minimum of 4.
    const int count = random.Between(std::max(4, 2 * (window & ~1)), 300);
    SCOPED_TRACE("count " + std::to_string(count) + " window " + std::to_string(window));
    std::vector<std::uint16_t> source(count);
    for (std::uint16_t& pixel : source) pixel = random.Pixel(kLayout);
    // One pixel past the row shows that nothing beyond count & ~1 is written.
    std::vector<std::uint16_t> actual(count + 1, 0xBEEF);
    std::vector<std::uint16_t> expected = actual;
    screen::HorizontalFocus<L>(actual.data(), count, source.data(), window);
    pixel_model::HorizontalFocus(kLayout, expected.data(), count, source.data(), window);
    ASSERT_EQ(actual, expected);
  }
}

TYPED_TEST(ImageFilters, FocusOfUniformRows) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  // Three different channel values, so that a mix-up between red, green and blue would change the
  // result.
  const std::uint16_t pixel = pixel_model::Join(kLayout, {31, 20, 9});
  const std::vector<std::uint16_t> source(kCount, pixel);
  // The output has kCount entries whatever the count is, so pixels the call did not write still
  // read 0xBEEF.
  const auto focus = [&](int window, int count = kCount) {
    std::vector<std::uint16_t> out(kCount, 0xBEEF);
    screen::HorizontalFocus<L>(out.data(), count, source.data(), window);
    return out;
  };
  // The box is full from output w - 1 to output n - w - 1; the ends fade.
  for (const int w : {2, 4, 16, 128}) {
    SCOPED_TRACE(w);
    const std::vector<std::uint16_t> out = focus(w);
    // For a window of 128 this covers outputs 127 to 383. The source is uniform, so a full box
    // must give back the exact pixel, with no rounding loss.
    for (int o = w - 1; o < kCount - w; ++o) ASSERT_EQ(out[o], pixel) << o;
    // At both ends the box reaches past the row and holds fewer pixels, so every channel comes out
    // darker than the source.
    for (const int o : {0, kCount - 1}) {
      const pixel_model::Rgb c = pixel_model::Split(kLayout, out[o]);
      EXPECT_LT(c.red, 31);
      EXPECT_LT(c.green, 20);
      EXPECT_LT(c.blue, 9);
    }
    EXPECT_EQ(focus(w + 1), out) << "an odd window rounds down";
  }
  EXPECT_EQ(focus(0), focus(2)) << "window 0 acts as 2";
  EXPECT_EQ(focus(256), std::vector<std::uint16_t>(kCount, 0)) << "weight 0";
  // An odd count rounds down: the last pixel stays.
  const std::vector<std::uint16_t> odd = focus(4, 33);
  EXPECT_EQ(odd[31], focus(4, 32)[31]);
  EXPECT_EQ(odd[32], 0xBEEF);
}

// Every kind of row blurs the same pixels, over many rectangles touching any of the edges or
// none, repeated on the same image as the transitions do.
TYPED_TEST(ImageFilters, EveryBlurLoopGivesTheSamePixels) {
  using L = typename TypeParam::Layout;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(2030);
  const CanaryImage start(131, 36, kLayout, random);
  CanaryImage images[] = {start, start, start};
  const int w = static_cast<int>(start.width());
  const int h = static_cast<int>(start.height());
  for (int round = 0; round < 60; ++round) {
    // The left, top, right and bottom edges are forced in every third, fourth, fifth and sixth
    // round, which gives many combinations of edges. Round 0 takes all four and blurs the whole
    // image. Right is drawn from left + 1 and bottom from top + 1, so no rectangle is empty.
    const int left = round % 3 == 0 ? 0 : random.Between(1, w - 2);
    const int top = round % 4 == 0 ? 0 : random.Between(1, h - 2);
    const int right = round % 5 == 0 ? w : random.Between(left + 1, w);
    const int bottom = round % 6 == 0 ? h : random.Between(top + 1, h);
    const RECT rect{left, top, right, bottom};
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << left << ", " << top << ", "
                                    << right << ", " << bottom);
    for (int k = 0; k < 3; ++k) {
      const TransitionRowPath path(kEveryRowLoop[k]);
      screen::Blur<L>(images[k].info(), &rect);
    }
    ASSERT_TRUE(pixel_model::SamePixels(images[0], images[2])) << RowLoopName(kEveryRowLoop[0]);
    ASSERT_TRUE(pixel_model::SamePixels(images[1], images[2])) << RowLoopName(kEveryRowLoop[1]);
  }
}

}  // namespace
