/*
 * Tests how glyph tables get from archive files into a rasterizer and how lookups by code and
 * height read them back. The fixture points the global data folder at a temporary one and resets
 * the arena. A test then writes its archive entries, and their tables must be loaded before a
 * glyph file can be read. Some tests run SetupFonts on the global Font, others drive a rasterizer
 * of their own through Create, CreateFont and LoadGlyphTable, which have to come in that order.
 * Expected glyphs are computed from the sample table maker, not read from the rasterizer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/archive.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/glyph_table.h"
#include "host/text.h"
#include "tests/game/core/run_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/sample_data/sample_data.h"

namespace {

using qrvtest::FailingRasterizer;
using qrvtools::ArchiveEntry;

class FontTest : public ::testing::Test {
 protected:
  FontTest() {
    DataFolder = temp_.Path();
    ArenaInit();
    // Codes outside the tables come from a source that draws nothing.
    source_.shape = qrvtest::FakeGlyphSource::Shape::kBlank;
    Font.rasterizer->SetGlyphSource(&source_);
  }
  ~FontTest() override {
    // The glyph source is a member of the fixture, so the global rasterizer must let go of it
    // before the fixture is gone.
    ReleaseFonts();
    Font.rasterizer->SetGlyphSource(nullptr);
  }

  void Write(std::map<FileId, ArchiveEntry> entries) {
    qrvtools::WriteDataFolder(temp_.Path(), entries);
    // A failed ASSERT here returns from Write alone; the calling test runs on, already marked as
    // failed.
    ASSERT_TRUE(LoadArchiveTables());
  }

  qrvtest::TempFolder temp_;
  qrvtest::FakeGlyphSource source_;
};

// The expected glyph of `code`: the left byte of each of the first `height` rows.
std::vector<std::uint8_t> LeftBytes(int code, int height) {
  // The table holds this one code with two bytes a row, so row r has its left byte at 2 * r:
  // height 12 reads offsets 0, 2, up to 22. The rest of the buffer stays 0.
  const std::vector<std::uint8_t> table = qrvtools::MakeGlyphTable(height, code, code);
  std::vector<std::uint8_t> glyph(FontRasterizer::kGlyphBufferSize, 0);
  for (int row = 0; row < height; ++row) glyph[row] = table[2 * row];
  return glyph;
}

std::vector<std::uint8_t> Copy(const std::uint8_t* glyph) {
  // Takes the full buffer, not just the rows of the height, so the comparisons also catch stray
  // bytes behind the last row.
  return std::vector<std::uint8_t>(glyph, glyph + FontRasterizer::kGlyphBufferSize);
}

TEST_F(FontTest, SetupFontsLoadsTheThreeGlyphTables) {
  Write(qrvtools::SampleEntries());
  // A size other than 16 beforehand shows that SetupFonts sets it.
  Font.fontSize = 7;
  ASSERT_NO_THROW(SetupFonts());
  EXPECT_EQ(Font.fontSize, 16);
  const std::vector<std::uint8_t> empty(FontRasterizer::kGlyphBufferSize, 0);
  for (const int height : {12, 14, 16}) {
    SCOPED_TRACE(height);
    EXPECT_EQ(Copy(Font.rasterizer->GetGlyph('A', height)), LeftBytes('A', height));
    EXPECT_EQ(Copy(Font.rasterizer->GetGlyph(127, height)), LeftBytes(127, height));
    // Without this, a blank sample table would pass the two comparisons above.
    EXPECT_NE(LeftBytes('A', height), empty);
    // Outside the table's codes the glyph source draws (nothing, here).
    const int calls = source_.calls;
    EXPECT_EQ(Copy(Font.rasterizer->GetGlyph(128, height)), empty);
    EXPECT_EQ(Copy(Font.rasterizer->GetGlyph(0xB0A1, height)), empty);
    EXPECT_EQ(source_.calls, calls + 2);
  }
  // Height 24 has no glyph table, so even 'A' falls to the blank source.
  EXPECT_EQ(Copy(Font.rasterizer->GetGlyph('A', 24)), empty);
}

TEST_F(FontTest, GlyphTableCopiesTheLeftByteOfEachRow) {
  std::vector<std::uint8_t> data(3 * 32);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  Write({{MakeFileId(1, 3), ArchiveEntry::Packed(data)}});
  const GlyphTable table(MakeFileId(1, 3), 4, 65, 67);
  ASSERT_TRUE(table.IsComplete());
  std::uint8_t out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_TRUE(table.GetGlyph(out, 66));
  // Glyphs lie 32 bytes apart whatever the height: code 66 starts at (66 - 65) * 32 = 32 and takes
  // every second byte. Four rows write four bytes, the other 0xEE stay.
  const std::uint8_t expected[8] = {32, 34, 36, 38, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
  EXPECT_FALSE(table.GetGlyph(out, 64));
  EXPECT_FALSE(table.GetGlyph(out, 68));
}

TEST_F(FontTest, AShortGlyphFileIsRefusedAndLeavesTheArenaAsItWas) {
  // Codes 32 to 127 are 96 glyphs of 32 bytes, 3072 in all; this file is one byte short.
  Write({{kGlyphFile14, ArchiveEntry::Packed(std::vector<std::uint8_t>(3071, 0x55))}});
  FontRasterizer rasterizer;
  rasterizer.SetGlyphSource(&source_);
  ASSERT_TRUE(rasterizer.Create());
  ASSERT_TRUE(rasterizer.CreateFont(14));
  // An allocation of 0 bytes gives the arena's current position without moving it, so equal
  // results before and after mean the refused load kept no memory.
  void* const bottom = ArenaAlloc(0);
  EXPECT_FALSE(rasterizer.LoadGlyphTable(kGlyphFile14, 14, 32, 127));
  EXPECT_EQ(ArenaAlloc(0), bottom);
  EXPECT_EQ(rasterizer.GetGlyph('A', 14)[1], 0);
}

TEST_F(FontTest, HeightsExistFromCreateFontOn) {
  Write(qrvtools::SampleEntries());
  FontRasterizer rasterizer;
  rasterizer.SetGlyphSource(&source_);
  EXPECT_FALSE(rasterizer.CreateFont(16));
  ASSERT_TRUE(rasterizer.Create());
  EXPECT_FALSE(rasterizer.LoadGlyphTable(kGlyphFile16, 16, 32, 127));
  // Both ends of the range are tried: 8 and 32 are accepted below, 7 and 33 are not.
  for (const int height : {7, 33, -1}) EXPECT_FALSE(rasterizer.CreateFont(height));
  EXPECT_TRUE(rasterizer.CreateFont(8));
  EXPECT_TRUE(rasterizer.CreateFont(32));
  EXPECT_TRUE(rasterizer.CreateFont(16));
  // Creating a height a second time succeeds too.
  EXPECT_TRUE(rasterizer.CreateFont(16));
  EXPECT_TRUE(rasterizer.LoadGlyphTable(kGlyphFile16, 16, 32, 127));
  EXPECT_EQ(Copy(rasterizer.GetGlyph('Q', 16)), LeftBytes('Q', 16));
  // Released, the tables are forgotten; a new Create starts empty.
  rasterizer.Release();
  EXPECT_FALSE(rasterizer.IsCreated());
  EXPECT_EQ(rasterizer.GetGlyph('Q', 16)[2], 0);
  ASSERT_TRUE(rasterizer.Create());
  EXPECT_FALSE(rasterizer.LoadGlyphTable(kGlyphFile16, 16, 32, 127));
}

std::string SetupFontsFailure() {
  try {
    SetupFonts();
  } catch (const Exception& error) {
    // The strings in parentheses differ from each expected text, so a missing exception or an
    // exception without text fails the comparison.
    return error.text.value_or("(no text)");
  }
  return "(no failure)";
}

TEST_F(FontTest, EachStepOfTheSetUpHasItsText) {
  FailingRasterizer rasterizer;
  rasterizer.SetGlyphSource(&source_);
  FontRasterizer* const original = Font.rasterizer;
  // SetupFonts works on the global rasterizer, so the failing one is swapped in. It has to be
  // swapped out before this local object dies and the fixture's destructor uses Font.rasterizer.
  Font.rasterizer = &rasterizer;
  struct Case {
    bool failCreate;
    int failHeight;
    FileId shortFile;
    const char* utf8;
  } const cases[] = {
      {true, 0, 0, "字体初始化失败"},
      {false, 12, 0, "12点阵字体初始化失败。"},
      {false, 14, 0, "14点阵字体初始化失败。"},
      {false, 16, 0, "16点阵字体初始化失败。"},
      {false, 24, 0, "24点阵字体初始化失败。"},
      {false, 32, 0, "32点阵字体初始化失败。"},
      {false, 0, kGlyphFile12, "12点阵字体文件读取失败。"},
      {false, 0, kGlyphFile14, "14点阵字体文件读取失败。"},
      {false, 0, kGlyphFile16, "16点阵字体文件读取失败。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::map<FileId, ArchiveEntry> entries = qrvtools::SampleEntries();
    // Three bytes are too few for a glyph table, so reading this height's file fails while the
    // other files stay whole.
    if (c.shortFile != 0) entries[c.shortFile] = ArchiveEntry::Packed({1, 2, 3});
    Write(entries);
    ArenaInit();
    rasterizer.failCreate = c.failCreate;
    rasterizer.failHeight = c.failHeight;
    EXPECT_EQ(SetupFontsFailure(), host::FromUtf8(c.utf8, host::TextEncoding::kGbk));
    ReleaseFonts();
  }
  Font.rasterizer = original;
}

}  // namespace
