// The font object's glyphs: copied from the tables, or drawn by a fake glyph source and packed
// by height and width, emboldened from 20 pixels, cached, and never larger than the buffer.

#include "game/core/text/font_rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/text/font_setup.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/sample_data/sample_data.h"

namespace {

using qrvtest::FakeGlyphSource;
using Glyph = std::vector<std::uint8_t>;

Glyph Copy(const std::uint8_t* glyph) {
  return Glyph(glyph, glyph + FontRasterizer::kGlyphBufferSize);
}

bool Ink(const host::GlyphImage& image, int x, int y) {
  return x >= 0 && (image.rows[y][x / 8] >> (7 - x % 8) & 1) != 0;
}

// The packed form of an image for a cell of `height` rows and `width` columns, written pixel by
// pixel: bold adds the pixel left of each column.
Glyph Pack(const host::GlyphImage& image, int height, int width, bool bold) {
  Glyph glyph(FontRasterizer::kGlyphBufferSize, 0);
  const int bytes = (width + 7) / 8;
  for (int r = 0; r < height; ++r) {
    for (int i = 0; i < width; ++i) {
      if (Ink(image, i, r) || (bold && Ink(image, i - 1, r))) {
        glyph[static_cast<std::size_t>(r * bytes + i / 8)] |=
            static_cast<std::uint8_t>(0x80 >> i % 8);
      }
    }
  }
  return glyph;
}

// What the fake source draws for the code at a cell.
host::GlyphImage FakeImage(FakeGlyphSource::Shape shape, int code, int height, int width) {
  FakeGlyphSource fake;
  fake.shape = shape;
  host::GlyphImage image;
  std::vector<std::uint8_t> bytes;
  if (code > 255) bytes.push_back(static_cast<std::uint8_t>(code >> 8));
  bytes.push_back(static_cast<std::uint8_t>(code));
  fake.Render(bytes, height, width, image);
  return image;
}

// The columns of row r that hold ink.
int InkColumns(const Glyph& glyph, int r, int bytes) {
  int count = 0;
  for (int i = 0; i < 8 * bytes; ++i) {
    count += glyph[static_cast<std::size_t>(r * bytes + i / 8)] >> (7 - i % 8) & 1;
  }
  return count;
}

class FontRasterizerTest : public ::testing::Test {
 protected:
  FontRasterizerTest() {
    DataFolder = temp_.Path();
    ArenaInit();
    qrvtools::WriteDataFolder(temp_.Path(), qrvtools::SampleEntries());
    EXPECT_TRUE(LoadArchiveTables());
    rasterizer_.SetGlyphSource(&source_);
    EXPECT_TRUE(rasterizer_.Create());
  }

  void LoadTables() {
    for (const auto& [file, height] :
         {std::pair{kGlyphFile12, 12}, {kGlyphFile14, 14}, {kGlyphFile16, 16}}) {
      ASSERT_TRUE(rasterizer_.CreateFont(height));
      ASSERT_TRUE(rasterizer_.LoadGlyphTable(file, height, 32, 127));
    }
  }

  qrvtest::TempFolder temp_;
  FakeGlyphSource source_;
  FontRasterizer rasterizer_;
};

TEST_F(FontRasterizerTest, TableCodesNeverReachTheSource) {
  LoadTables();
  for (const int height : {12, 14, 16}) {
    const std::vector<std::uint8_t> table = qrvtools::MakeGlyphTable(height, 32, 127);
    for (int code = 32; code <= 127; ++code) {
      Glyph expected(FontRasterizer::kGlyphBufferSize, 0);
      for (int r = 0; r < height; ++r) expected[r] = table[(code - 32) * 32 + 2 * r];
      ASSERT_EQ(Copy(rasterizer_.GetGlyph(code, height)), expected) << code << " at " << height;
    }
  }
  EXPECT_EQ(source_.calls, 0);
}

TEST_F(FontRasterizerTest, RenderedGlyphsArePackedRowsOfTheCell) {
  const struct {
    int code;
    int height;
    int width;
    int bytes;
  } cases[] = {
      {0xB0A1, 16, 16, 2}, {'A', 16, 8, 1},     {'A', 24, 12, 2},
      {'A', 13, 6, 1},     {0xD6D0, 32, 32, 4}, {0x80, 9, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " at " << c.height);
    const Glyph glyph = Copy(rasterizer_.GetGlyph(c.code, c.height));
    EXPECT_EQ(source_.lastHeight, c.height);
    EXPECT_EQ(source_.lastWidth, c.width);
    const std::vector<std::uint8_t> bytes =
        c.code > 255 ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.code >> 8),
                                                 static_cast<std::uint8_t>(c.code)}
                     : std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.code)};
    EXPECT_EQ(source_.lastBytes, bytes);
    EXPECT_EQ(glyph, Pack(FakeImage(FakeGlyphSource::Shape::kFrame, c.code, c.height, c.width),
                          c.height, c.width, c.height >= 20));
    // The frame's right edge is the last column; nothing follows the last row.
    EXPECT_EQ(InkColumns(glyph, c.height - 1, c.bytes), c.width);
    for (std::size_t k = static_cast<std::size_t>(c.height * c.bytes); k < glyph.size(); ++k) {
      ASSERT_EQ(glyph[k], 0) << k;
    }
  }
}

TEST_F(FontRasterizerTest, NothingIsKeptBeyondTheCellWidth) {
  source_.shape = FakeGlyphSource::Shape::kFull;
  // Two-byte at 12: 12 columns in two bytes; one-byte at 14: 7 columns in one.
  Glyph glyph = Copy(rasterizer_.GetGlyph(0xB0A1, 12));
  for (int r = 0; r < 12; ++r) {
    EXPECT_EQ(glyph[2 * r], 0xFF);
    EXPECT_EQ(glyph[2 * r + 1], 0xF0);
  }
  glyph = Copy(rasterizer_.GetGlyph('W', 14));
  for (int r = 0; r < 14; ++r) EXPECT_EQ(glyph[r], 0xFE);
  EXPECT_EQ(glyph[14], 0);
}

TEST_F(FontRasterizerTest, HeightsAreClampedBeforeAnythingElse) {
  source_.shape = FakeGlyphSource::Shape::kFull;
  const struct {
    int asked;
    int used;
  } cases[] = {{40, 32}, {7, 8}, {-5, 8}, {1000000, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const Glyph glyph = Copy(rasterizer_.GetGlyph(0xB0A1 + c.asked % 50, c.asked));
    EXPECT_EQ(source_.lastHeight, c.used);
    const int bytes = (c.used + 7) / 8;
    int inked = 0;
    for (const std::uint8_t byte : glyph) inked += byte != 0;
    EXPECT_EQ(inked, c.used * bytes);
    EXPECT_EQ(rasterizer_.CurrentSize(), c.used);
  }
}

TEST_F(FontRasterizerTest, RenderedGlyphsAreBoldFromTwentyPixels) {
  LoadTables();
  source_.shape = FakeGlyphSource::Shape::kColumn;
  for (const auto& [height, columns] : {std::pair{19, 1}, {20, 2}, {24, 2}, {32, 2}}) {
    const Glyph glyph = Copy(rasterizer_.GetGlyph(0xB0A1, height));
    EXPECT_EQ(InkColumns(glyph, 0, (height + 7) / 8), columns) << height;
  }
  // Table glyphs stay as stored.
  const std::vector<std::uint8_t> table = qrvtools::MakeGlyphTable(16, 'I', 'I');
  EXPECT_EQ(rasterizer_.GetGlyph('I', 16)[3], table[6]);
}

TEST_F(FontRasterizerTest, RenderedGlyphsAreCachedUntilRelease) {
  const Glyph first = Copy(rasterizer_.GetGlyph(0xB0A1, 16));
  EXPECT_EQ(Copy(rasterizer_.GetGlyph(0xB0A1, 16)), first);
  EXPECT_EQ(source_.calls, 1);
  // Another height or code is another glyph; the buffer holds the latest.
  rasterizer_.GetGlyph(0xB0A1, 24);
  rasterizer_.GetGlyph(0xB0A2, 16);
  EXPECT_EQ(source_.calls, 3);
  EXPECT_EQ(Copy(rasterizer_.GetGlyph(0xB0A1, 16)), first);
  EXPECT_EQ(source_.calls, 3);
  rasterizer_.Release();
  ASSERT_TRUE(rasterizer_.Create());
  EXPECT_EQ(Copy(rasterizer_.GetGlyph(0xB0A1, 16)), first);
  EXPECT_EQ(source_.calls, 4);
}

TEST_F(FontRasterizerTest, CodesOutsideTwoBytesAreBlank) {
  for (const int code : {-1, 0x10000, 0x7FFFFFFF}) {
    const Glyph glyph = Copy(rasterizer_.GetGlyph(code, 16));
    EXPECT_EQ(glyph, Glyph(FontRasterizer::kGlyphBufferSize, 0)) << code;
  }
  EXPECT_EQ(source_.calls, 0);
}

TEST_F(FontRasterizerTest, FontsAndTablesOfEachHeight) {
  EXPECT_TRUE(rasterizer_.CreateFont(16));
  EXPECT_TRUE(rasterizer_.CreateFont(16));
  EXPECT_TRUE(rasterizer_.HasFont(16));
  ASSERT_TRUE(rasterizer_.LoadGlyphTable(kGlyphFile16, 16, 32, 127));
  EXPECT_TRUE(rasterizer_.HasTable(16));
  // A deleted height has neither font nor table; its table codes are rendered again.
  rasterizer_.DeleteFont(16);
  EXPECT_FALSE(rasterizer_.HasFont(16));
  EXPECT_FALSE(rasterizer_.HasTable(16));
  EXPECT_FALSE(rasterizer_.LoadGlyphTable(kGlyphFile16, 16, 32, 127));
  EXPECT_FALSE(rasterizer_.LoadGlyphTable(kGlyphFile14, 14, 32, 127));
  rasterizer_.GetGlyph('A', 16);
  EXPECT_EQ(source_.calls, 1);
  // SetSize: clamped, stored and its font made; the current size again changes nothing.
  rasterizer_.SetSize(40);
  EXPECT_EQ(rasterizer_.CurrentSize(), 32);
  EXPECT_TRUE(rasterizer_.HasFont(32));
  rasterizer_.DeleteFont(32);
  rasterizer_.SetSize(32);
  EXPECT_FALSE(rasterizer_.HasFont(32));
  rasterizer_.SetSize(7);
  EXPECT_EQ(rasterizer_.CurrentSize(), 8);
  EXPECT_TRUE(rasterizer_.HasFont(8));
}

TEST_F(FontRasterizerTest, CreateFailsOnlyWithoutAGlyphSource) {
  // The system source opens on any machine where FreeType starts, CJK face or not.
  FontRasterizer system;
  EXPECT_TRUE(system.Create());
  EXPECT_TRUE(system.CreateFont(16));
  system.Release();
  EXPECT_FALSE(system.IsCreated());
}

}  // namespace
