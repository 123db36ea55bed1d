// DrawFont against the reference model on random valid glyphs, and the shapes its rules make:
// the shadow, the smoothed diagonals, half-width glyphs and the pattern sampling.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/screen/screen_core.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/support/canary_image.h"
#include "tests/support/font_model.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::PixelRandom;

// A pattern whose every pixel differs: the pixel names its own row and column.
SpriteChip DistinctPattern() {
  SpriteChip chip{};
  for (int r = 0; r < 16; ++r) {
    for (int i = 0; i < 16; ++i) {
      // The row fills bits 6 to 9 and the column bits 1 to 4, so they cannot overlap: row 5,
      // column 3 gives 0x1000 + 0x140 + 6 = 0x1146. The values stay between 0x1000 and 0x13DE, so
      // none is the black of a shadow and none uses bit 15, which RGB555 lacks.
      chip.rows[r].pixels[i] = static_cast<std::uint16_t>(0x1000 + (r << 6 | i << 1));
    }
  }
  return chip;
}

// With one colour everywhere the sampling position does not matter, so a test can look purely at
// where ink, shade and shadow fall.
SpriteChip Uniform(std::uint16_t pixel) {
  SpriteChip chip{};
  for (auto& row : chip.rows) {
    for (auto& p : row.pixels) p = pixel;
  }
  return chip;
}

// A glyph of |size| rows with the given (row, column) pixels set.
std::vector<std::uint8_t> GlyphOf(int size, const std::vector<std::pair<int, int>>& pixels) {
  // A negative size means a half-width glyph with -size rows; the width of a row in bytes comes
  // from the model.
  const int bytes = pixel_model::GlyphRowBytes(size);
  const int rows = size < 0 ? -size : size;
  std::vector<std::uint8_t> glyph(static_cast<std::size_t>(rows * bytes), 0);
  for (const auto& [r, i] : pixels) {
    // The leftmost pixel is the highest bit of its byte, so column 3 sets 0x10 in the first byte
    // of its row and column 8 sets 0x80 in the second.
    glyph[static_cast<std::size_t>(r * bytes + i / 8)] |= static_cast<std::uint8_t>(0x80 >> i % 8);
  }
  return glyph;
}

// Draws on an image of random pixels and keeps a copy from before the drawing, so a test can ask
// which pixels changed as well as what they became.
template <class Case>
class FontDraw : public ::testing::Test {
 protected:
  static constexpr pixel_model::Layout kLayout = Case::kModel;
  static constexpr std::uint16_t kShadeMask = Case::Layout::kShadeMask;

  // The initialisation order counts: image_ takes its pixels from random_, and before_ copies the
  // finished image_. The fixed seed 77 gives the same background in every run.
  FontDraw() : random_(77), image_(96, 48, kLayout, random_), before_(image_) {}

  void Draw(int x, int y, int size, const SpriteChip& pattern, const std::vector<std::uint8_t>& g) {
    screen::DrawFont<typename Case::Layout>(image_.info(), x, y, size, &pattern, g.data());
  }
  std::uint16_t Shade(std::uint16_t p) const {
    // Halves every channel at once; the mask drops the bits that the shift pushes into the
    // neighbouring channel. 0x7FFF becomes 0x3FFF and then 0x3BCF with the RGB565 mask 0x7BCF, or
    // 0x3DEF with the RGB555 mask 0x3DEF.
    return static_cast<std::uint16_t>(p >> 1 & kShadeMask);
  }
  bool Changed(int x, int y) const { return image_.at(x, y) != before_.at(x, y); }
  // The changed pixels, as (x, y).
  std::vector<std::pair<int, int>> ChangedPixels() const {
    std::vector<std::pair<int, int>> changed;
    // The walk includes the border around the image, so a write outside the picture shows up too.
    // It goes row by row from the top, and expected lists have to be in that order.
    for (int y = -CanaryImage::kBorder;
         y < static_cast<int>(image_.height()) + CanaryImage::kBorder; ++y) {
      for (int x = -CanaryImage::kBorder;
           x < static_cast<int>(image_.width()) + CanaryImage::kBorder; ++x) {
        if (Changed(x, y)) changed.emplace_back(x, y);
      }
    }
    return changed;
  }

  PixelRandom random_;
  CanaryImage image_;
  CanaryImage before_;
};
TYPED_TEST_SUITE(FontDraw, LayoutCases, LayoutCaseNames);

TYPED_TEST(FontDraw, OnePixelCastsOneShadowPixel) {
  const SpriteChip pattern = DistinctPattern();
  // Row 5, column 3 drawn at 20,10 lands on 23,15, and its black shadow lies one pixel right and
  // one down. At size 16 the pattern maps one to one, so the ink takes the pattern's own row 5,
  // column 3.
  this->Draw(20, 10, 16, pattern, GlyphOf(16, {{5, 3}}));
  EXPECT_EQ(this->image_.at(23, 15), pattern.rows[5].pixels[3]);
  EXPECT_EQ(this->image_.at(24, 16), 0);
  const std::vector<std::pair<int, int>> expected = {{23, 15}, {24, 16}};
  EXPECT_EQ(this->ChangedPixels(), expected);
}

TYPED_TEST(FontDraw, AVerticalBarCastsAColumnFromOneRowBelowItsTop) {
  const SpriteChip pattern = DistinctPattern();
  this->Draw(8, 4, 16, pattern, GlyphOf(16, {{2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
  for (int r = 2; r <= 6; ++r) {
    EXPECT_EQ(this->image_.at(8 + 6, 4 + r), pattern.rows[r].pixels[6]) << r;
    EXPECT_EQ(this->image_.at(8 + 7, 4 + r + 1), 0) << r;
  }
  EXPECT_FALSE(this->Changed(8 + 7, 4 + 2));
  // Five ink pixels and five shadow pixels. The shadow column runs from row 3 to row 7, so the
  // pixel beside the top of the bar keeps its background.
  EXPECT_EQ(this->ChangedPixels().size(), 10u);
}

TYPED_TEST(FontDraw, DiagonalsAreSmoothedBesideEveryStep) {
  const SpriteChip pattern = Uniform(0x7FFF);
  const std::uint16_t shade = this->Shade(0x7FFF);
  constexpr int kX = 10;
  constexpr int kY = 5;
  constexpr int kLength = 8;
  {
    std::vector<std::pair<int, int>> down;
    for (int k = 0; k < kLength; ++k) down.emplace_back(k + 2, k + 2);
    this->Draw(kX, kY, 16, pattern, GlyphOf(16, down));
    // Top left to bottom right: a shade pixel on both sides of every step.
    for (int k = 1; k < kLength; ++k) {
      const int r = k + 2;
      SCOPED_TRACE(r);
      // For r = 3 the ink is at 2,2 and 3,3 of the glyph, and the shade fills the other two
      // corners of that square, 2,3 and 3,2. The shadow of 2,2 would fall on 3,3, where the ink
      // wins.
      EXPECT_EQ(this->image_.at(kX + r - 1, kY + r), shade);
      EXPECT_EQ(this->image_.at(kX + r - 1, kY + r - 1), 0x7FFF);
      EXPECT_EQ(this->image_.at(kX + r, kY + r - 1), shade);
    }
  }
  // Brings the background back, since the second diagonal crosses the area of the first and would
  // otherwise be checked among its pixels.
  this->image_ = this->before_;
  {
    std::vector<std::pair<int, int>> up;
    for (int k = 0; k < kLength; ++k) up.emplace_back(k + 2, 12 - k);
    this->Draw(kX, kY, 16, pattern, GlyphOf(16, up));
    // Top right to bottom left: a shade pixel on the left of every step (beside the pixel
    // above it), the black shadow on the right (below the pixel above it).
    for (int k = 0; k < kLength; ++k) {
      const int r = k + 2;
      const int i = 12 - k;
      SCOPED_TRACE(r);
      EXPECT_EQ(this->image_.at(kX + i, kY + r), 0x7FFF);
      // The shade sits above the next step's pixel, so the last step, which has none below it, is
      // left out.
      if (k + 1 < kLength) {
        EXPECT_EQ(this->image_.at(kX + i - 1, kY + r), shade);
      }
      if (k > 0) {
        // The pixel above is at column i + 1 and casts its shadow one further right and one down,
        // which is column i + 2 of this row. The first step has no pixel above it.
        EXPECT_EQ(this->image_.at(kX + i + 2, kY + r), 0);
      }
    }
  }
}

TYPED_TEST(FontDraw, AHalfWidthGlyphIsOneByteARowAndEightPixelsWide) {
  const SpriteChip pattern = Uniform(0x1234);
  // Size -12: 6 columns. A full block reaches column 5; its shadow lands in column 6.
  std::vector<std::pair<int, int>> block;
  for (int r = 0; r < 12; ++r) {
    for (int i = 0; i < 6; ++i) block.emplace_back(r, i);
  }
  const std::vector<std::uint8_t> glyph = GlyphOf(-12, block);
  // Twelve bytes for twelve rows: the six columns fit into one byte a row.
  ASSERT_EQ(glyph.size(), 12u);
  this->Draw(30, 8, -12, pattern, glyph);
  for (const auto& [x, y] : this->ChangedPixels()) {
    EXPECT_GE(x, 30);
    EXPECT_LT(x, 38);
    EXPECT_GE(y, 8);
    EXPECT_LT(y, 20);
    if (x >= 36) {
      EXPECT_EQ(this->image_.at(x, y), 0) << x << "," << y;
    }
  }
  // Starts at row 1 because the shadow there comes from the row above. Row 0 has none above it, so
  // 36,8 has to stay as it was.
  for (int r = 1; r < 12; ++r) EXPECT_EQ(this->image_.at(36, 8 + r), 0);
  EXPECT_FALSE(this->Changed(36, 8));
  EXPECT_FALSE(this->Changed(37, 9));
}

TYPED_TEST(FontDraw, ThePatternIsStretchedOverTheGlyph) {
  const SpriteChip pattern = DistinctPattern();
  for (const int size : {9, 16, 24, 32}) {
    SCOPED_TRACE(size);
    this->image_ = this->before_;
    // Every second pixel of a checkerboard is ink, so every pixel gets G or E or nothing.
    std::vector<std::pair<int, int>> ink;
    for (int r = 0; r < size; ++r) {
      for (int i = 0; i < size; ++i) {
        if ((r + i) % 2 == 0) ink.emplace_back(r, i);
      }
    }
    this->Draw(2, 2, size, pattern, GlyphOf(size, ink));
    // The step is 16 pattern pixels divided by the size, in 16.16 fixed point. For size 24 it is
    // 43690, and column 23 gives 1004870 >> 16 = 15, the last pattern column; for size 32 it is
    // 32768, so each pattern pixel serves two glyph pixels.
    const int step = 0x100000 / size;
    for (const auto& [r, i] : ink) {
      ASSERT_EQ(this->image_.at(2 + i, 2 + r),
                pattern.rows[(r * step) >> 16].pixels[(i * step) >> 16])
          << r << "," << i;
    }
  }
  // A white pattern shades to the mask itself.
  this->image_ = this->before_;
  const std::uint16_t white = TypeParam::kModel == pixel_model::Layout::kRgb565 ? 0xFFFF : 0x7FFF;
  this->Draw(40, 10, 16, Uniform(white), GlyphOf(16, {{0, 0}, {1, 1}, {2, 2}}));
  // 41,10 lies right of the first ink pixel and above the second, which is a smoothed corner of
  // the diagonal.
  EXPECT_EQ(this->image_.at(41, 10), TypeParam::Layout::kShadeMask);
  // The literal values pin the mask itself, which the line above takes from the code under test.
  EXPECT_EQ(this->image_.at(41, 10),
            TypeParam::kModel == pixel_model::Layout::kRgb565 ? 0x7BCF : 0x3DEF);
}

TYPED_TEST(FontDraw, TheLastRowCastsNoShadow) {
  // The ink lands on 6,11. Its shadow would belong to 7,12, one row below the eight rows of the
  // glyph, and is dropped.
  this->Draw(4, 4, 8, Uniform(0x0421), GlyphOf(8, {{7, 2}}));
  const std::vector<std::pair<int, int>> expected = {{6, 11}};
  EXPECT_EQ(this->ChangedPixels(), expected);
}

TYPED_TEST(FontDraw, RandomGlyphsMatchTheModel) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  std::vector<int> sizes;
  for (int s = 1; s <= 32; ++s) sizes.push_back(s);
  for (int s = 2; s <= 32; ++s) sizes.push_back(-s);
  for (const std::uint32_t pitch : {83u, 100u}) {
    for (const int size : sizes) {
      // Sizes run from -32 to 32, so adding 40 keeps the term positive and gives every case its
      // own seed: pitch 83 with size -12 uses 8328. The trace prints it, so a failing case can be
      // repeated alone.
      const std::uint32_t seed = pitch * 100 + static_cast<std::uint32_t>(size + 40);
      SCOPED_TRACE("size " + std::to_string(size) + " pitch " + std::to_string(pitch) + " seed " +
                   std::to_string(seed));
      PixelRandom random(seed);
      CanaryImage actual(pitch, 40, kLayout, random);
      // Both images start from the same random background, so pixels that neither routine touches
      // compare equal.
      CanaryImage expected = actual;
      const SpriteChip pattern = random.Chip(kLayout);
      const std::vector<std::uint8_t> glyph = pixel_model::RandomGlyph(random, size);
      const int width = 8 * pixel_model::GlyphRowBytes(size);
      const int rows = size < 0 ? -size : size;
      // The width is rounded up to whole bytes, and the position is chosen so that this full block
      // fits inside the image.
      const int x = random.Between(0, static_cast<int>(actual.width()) - width);
      const int y = random.Between(0, 40 - rows);
      screen::DrawFont<typename TypeParam::Layout>(actual.info(), x, y, size, &pattern,
                                                   glyph.data());
      pixel_model::DrawFont(kLayout, expected.info(), x, y, size, pattern, glyph.data());
      ASSERT_TRUE(pixel_model::SamePixels(actual, expected));
      // Nothing outside the W x s block, border included.
      CanaryImage untouched = actual;
      for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < width; ++i) untouched.at(x + i, y + r) = 0;
      }
      // A generator restarted with the same seed rebuilds the background, because the image was
      // the first thing taken from it. With the block zeroed in both images, any difference left
      // is a write outside the block.
      PixelRandom again(seed);
      CanaryImage original(pitch, 40, kLayout, again);
      for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < width; ++i) original.at(x + i, y + r) = 0;
      }
      ASSERT_TRUE(pixel_model::SamePixels(untouched, original));
    }
  }
}

}  // namespace
