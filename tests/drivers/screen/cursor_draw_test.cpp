// The software cursor's pixel routines of both layouts, on a 640x480 target whose handle leads
// to a screen record with the cursor clip rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

using screentest::FillCanary;

// Draws a cursor image inside, across and beyond the edges of the target, then checks the target
// and the save image pixel by pixel. DrawCursor fills the save image with the covered pixels and a
// mask of the drawn columns, and EraseCursor puts them back from it, so a save image is only
// useful after a draw at the same place. The fixture keeps canary_ as an unchanged copy of the
// target to compare with.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSize = 24;

// Columns 0..23 of a row as mask bits (bit 23 = column 0).
std::uint32_t ColumnBit(int column) { return 1u << (23 - column); }

// An image whose pixels name their place and whose mask leaves a diagonal pattern of columns
// transparent.
CursorImage PatternImage() {
  CursorImage image{};
  for (int row = 0; row < kSize; ++row) {
    image.rows[row].mask = 0xFF000000u;  // unused bits, set to show they are ignored
    for (int column = 0; column < kSize; ++column) {
      // A set bit means transparent. Row 0 leaves out columns 0, 5, 10, 15 and 20, row 1 leaves
      // out 4, 9, 14 and 19.
      if ((row + column) % 5 == 0) image.rows[row].mask |= ColumnBit(column);
      // The column needs five bits, so no two pixels share a value: row 2, column 3 gives 0x8043.
      image.rows[row].pixels[column] = static_cast<std::uint16_t>(0x8000 | row << 5 | column);
    }
  }
  return image;
}

// Only for images to be drawn. In a save image the same bit means the opposite, that the column
// was drawn and holds a saved pixel.
bool IsTransparent(const CursorImage& image, int row, int column) {
  return (image.rows[row].mask & ColumnBit(column)) != 0;
}

CursorImage Filled(std::uint8_t byte) {
  CursorImage image;
  std::memset(&image, byte, sizeof image);
  return image;
}

bool SameImage(const CursorImage& a, const CursorImage& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class Layout>
class CursorDrawTest : public ::testing::Test {
 protected:
  CursorDrawTest() : pixels_(kWidth * kHeight) {
    FillCanary(pixels_.data(), pixels_.size(), 7);
    // Copied only after the fill, so both vectors start out equal.
    canary_ = pixels_;
    record_.cursorClip = RECT{0, 0, kWidth, kHeight};
  }

  void Draw(std::int32_t x, std::int32_t y, const CursorImage& image, CursorImage& save) {
    screen::DrawCursor<Layout>(&lock_, x, y, &image, &save);
  }
  void Erase(std::int32_t x, std::int32_t y, const CursorImage& save, const RECT& area) {
    screen::EraseCursor<Layout>(&lock_, x, y, &save, &area);
  }
  std::uint16_t Pixel(int x, int y) const { return pixels_[y * kWidth + x]; }
  std::uint16_t Canary(int x, int y) const { return canary_[y * kWidth + x]; }

  ScreenRecord record_{};
  SurfaceHandle handle_{0, &record_, nullptr, kWidth, kHeight};
  std::vector<std::uint16_t> pixels_;
  std::vector<std::uint16_t> canary_;
  // Declared after pixels_ because it takes the buffer's address when it is constructed. Anything
  // that reallocates pixels_ would leave this pointer behind.
  LockInfo lock_{&handle_, kWidth, kHeight, kWidth, pixels_.data()};
};
TYPED_TEST_SUITE(CursorDrawTest, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(CursorDrawTest, DrawsTheVisiblePartAndSavesWhatItCovered) {
  struct Case {
    std::int32_t x, y;
    bool drawn;  // false: nothing done, the save buffer untouched
    // Image columns and rows, with the end not included. For the image at (630, 470), 640 - 630
    // and 480 - 470 leave columns and rows 0..9; at x = -23 only column 23 is left.
    int firstColumn, endColumn, firstRow, endRow;
  };
  const Case cases[] = {
      {630, 470, true, 0, 10, 0, 10}, {-24, 0, false, 0, 0, 0, 0},    {-23, 0, true, 23, 24, 0, 24},
      {-10, 0, true, 10, 24, 0, 24},  {616, 456, true, 0, 24, 0, 24}, {617, 0, true, 0, 23, 0, 24},
      {0, -5, true, 0, 24, 5, 24},    {639, 479, true, 0, 1, 0, 1},   {640, 0, false, 0, 0, 0, 0},
      {0, 479, true, 0, 24, 0, 1},    {0, -24, false, 0, 0, 0, 0},    {100, 480, false, 0, 0, 0, 0},
  };
  const CursorImage image = PatternImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "image at (" << c.x << ", " << c.y << ")");
    // Both vectors have the same size, so the copy reuses the buffer that lock_ points to.
    this->pixels_ = this->canary_;
    CursorImage save = Filled(0x5A);
    const CursorImage untouched = save;
    this->Draw(c.x, c.y, image, save);
    if (!c.drawn) {
      EXPECT_EQ(this->pixels_, this->canary_);
      EXPECT_TRUE(SameImage(save, untouched));
      continue;
    }
    for (int row = 0; row < kSize; ++row) {
      const bool rowVisible = row >= c.firstRow && row < c.endRow;
      std::uint32_t drawnColumns = 0;
      for (int column = 0; column < kSize; ++column) {
        const bool inside = rowVisible && column >= c.firstColumn && column < c.endColumn;
        if (!inside || IsTransparent(image, row, column)) continue;
        drawnColumns |= ColumnBit(column);
        const int x = c.x + column;
        const int y = c.y + row;
        EXPECT_EQ(this->Pixel(x, y), image.rows[row].pixels[column]) << column << "," << row;
        EXPECT_EQ(save.rows[row].pixels[column], this->Canary(x, y)) << column << "," << row;
      }
      // Holds for hidden rows too, where drawnColumns stays 0. The image's set bits above the 24
      // columns must not turn up in the saved mask.
      EXPECT_EQ(save.rows[row].mask, drawnColumns) << "row " << row;
    }
    // Nothing outside the drawn columns changed.
    std::size_t changed = 0;
    // A drawn pixel is counted only if it differs from the canary, so the total relies on the
    // canary not holding the image's value at the same place.
    for (std::size_t i = 0; i < this->pixels_.size(); ++i) {
      changed += this->pixels_[i] != this->canary_[i] ? 1 : 0;
    }
    std::size_t expected = 0;
    for (int row = c.firstRow; row < c.endRow; ++row) {
      for (int column = c.firstColumn; column < c.endColumn; ++column) {
        expected += IsTransparent(image, row, column) ? 0 : 1;
      }
    }
    // The drawn pixels were checked one by one above, so an equal total means that no other pixel
    // changed.
    EXPECT_EQ(changed, expected);

    // Erased at the same place, the target is as it was, byte for byte.
    this->Erase(c.x, c.y, save, RECT{0, 0, kWidth, kHeight});
    EXPECT_EQ(this->pixels_, this->canary_);
  }
}

TYPED_TEST(CursorDrawTest, AnAllTransparentImageDrawsNothingAndSavesEmptyRows) {
  CursorImage image = PatternImage();
  for (CursorRow& row : image.rows) row.mask = 0xFFFFFF;
  CursorImage save = Filled(0x5A);
  this->Draw(0, -5, image, save);
  EXPECT_EQ(this->pixels_, this->canary_);
  // The five rows above the screen must be emptied as well. This differs from an image wholly
  // outside the clip, where the save image keeps its old bytes.
  for (int row = 0; row < kSize; ++row) EXPECT_EQ(save.rows[row].mask, 0u) << row;
}

TYPED_TEST(CursorDrawTest, TheEraseAreaLimitsWhatComesBack) {
  const CursorImage image = PatternImage();
  CursorImage save{};
  this->Draw(310, 230, image, save);
  const std::vector<std::uint16_t> drawn = this->pixels_;

  // An area that misses the cursor clip rectangle restores nothing.
  this->record_.cursorClip = RECT{0, 0, 320, 240};
  // The clip ends at 320, 240 and the area begins there. Right and bottom edges are not included,
  // so the two share no pixel.
  this->Erase(310, 230, save, RECT{320, 240, 640, 480});
  EXPECT_EQ(this->pixels_, drawn);

  this->record_.cursorClip = RECT{0, 0, kWidth, kHeight};
  this->Erase(310, 230, save, RECT{0, 0, 320, 240});
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize; ++column) {
      const int x = 310 + column;
      const int y = 230 + row;
      // The image starts at (310, 230) and the area ends at (320, 240), so 10 columns and 10 rows
      // come back and the rest stays as drawn.
      const bool corner = column < 10 && row < 10;
      EXPECT_EQ(this->Pixel(x, y), corner ? this->Canary(x, y) : drawn[y * kWidth + x])
          << column << "," << row;
    }
  }
}

TYPED_TEST(CursorDrawTest, TheClipComesFromTheTargetsScreenRecord) {
  const CursorImage image = PatternImage();
  ScreenRecord other{};
  // Drawn at x = 100, the image keeps columns 0..4 below this right edge, though the fixture's own
  // record would let the whole image through.
  other.cursorClip = RECT{0, 0, 105, 480};
  SurfaceHandle otherHandle{0, &other, nullptr, kWidth, kHeight};
  LockInfo otherLock{&otherHandle, kWidth, kHeight, kWidth, this->pixels_.data()};
  CursorImage save{};
  screen::DrawCursor<TypeParam>(&otherLock, 100, 100, &image, &save);
  for (int row = 0; row < kSize; ++row) {
    std::uint32_t expected = 0;
    for (int column = 0; column < 5; ++column) {
      if (!IsTransparent(image, row, column)) expected |= ColumnBit(column);
    }
    EXPECT_EQ(save.rows[row].mask, expected) << row;
  }
  // Column 5 of row 1 is not transparent, as (1 + 5) % 5 is 1, so only the clip keeps this pixel
  // unchanged.
  EXPECT_EQ(this->Pixel(105, 101), this->Canary(105, 101));
}

TYPED_TEST(CursorDrawTest, SetCurClipKeepsACopyInTheRecord) {
  const RECT clip{8, 16, 600, 400};
  RECT* kept = screen::SetCurClip<TypeParam>(&this->record_, &clip);
  // The returned pointer must be the record's own rectangle, not the caller's, so the values read
  // through it below are the stored ones.
  EXPECT_EQ(kept, &this->record_.cursorClip);
  EXPECT_EQ(kept->left, 8);
  EXPECT_EQ(kept->top, 16);
  EXPECT_EQ(kept->right, 600);
  EXPECT_EQ(kept->bottom, 400);
}

}  // namespace
