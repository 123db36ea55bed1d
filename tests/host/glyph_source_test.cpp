// The glyph source on BDF fonts the test writes (FreeType reads them like any face of one
// strike), the face choice through a fontconfig configuration of the test's own, and one smoke
// test on the installed face that checks only shapes and bounds.

#include "host/glyph_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "tools/font_writers/bdf_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 中 as 14 rows of 14 columns whose box starts one column right of the pen and two rows below
// the baseline.
const std::vector<std::string> kMiddle = {
    "......##......", "......##......", "##############", "##....##....##", "##....##....##",
    "##....##....##", "##############", "......##......", "......##......", "......##......",
    "......##......", "......##......", "......##......", "......##......",
};
const std::vector<std::string> kLetterA = {
    "..##..", ".#..#.", "#....#", "#....#", "######", "#....#", "#....#", "#....#",
};

qrvtools::BdfFont TestFont(const std::string& family) {
  qrvtools::BdfFont font;
  font.pixelSize = 16;
  font.ascent = 14;
  font.descent = 2;
  font.family = family;
  font.glyphs.push_back({0x4E2D, 16, kMiddle, 1, -2});
  font.glyphs.push_back({0x41, 8, kLetterA, 1, 0});
  return font;
}

bool Ink(const host::GlyphImage& image, int x, int y) {
  return (image.rows[y][x / 8] >> (7 - x % 8) & 1) != 0;
}

bool Blank(const host::GlyphImage& image) {
  for (const auto& row : image.rows) {
    for (const std::uint8_t byte : row) {
      if (byte != 0) return false;
    }
  }
  return true;
}

// The image with `rows` placed with their top-left at (x, y).
host::GlyphImage Expected(const std::vector<std::string>& rows, int x, int y) {
  host::GlyphImage image{};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      if (rows[r][i] != '#') continue;
      const int column = x + static_cast<int>(i);
      image.rows[y + r][column / 8] |= static_cast<std::uint8_t>(0x80 >> column % 8);
    }
  }
  return image;
}

bool SameImage(const host::GlyphImage& a, const host::GlyphImage& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Something in every byte, so that a render that does not clear shows.
host::GlyphImage Dirty() {
  host::GlyphImage image;
  std::memset(&image, 0xA5, sizeof image);
  return image;
}

class GlyphSourceTest : public ::testing::Test {
 protected:
  ~GlyphSourceTest() override { host::SetGlyphFontConfigForTests(std::nullopt); }

  std::string WriteFont(const std::string& folder, const std::string& family) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/test.bdf";
    qrvtools::WriteBdf(path, TestFont(family));
    return path;
  }
  // A configuration whose one font folder is `fonts`.
  void UseConfig(const std::string& fonts) {
    std::filesystem::create_directories(fonts);
    const std::string path = temp_.Path() + "/fonts.conf";
    std::ofstream(path) << qrvtools::BuildFontConfig(fonts, temp_.Path() + "/cache");
    host::SetGlyphFontConfigForTests(path);
  }

  qrvtest::TempFolder temp_;
};

TEST_F(GlyphSourceTest, RendersTheStrikeAtItsBaseline) {
  auto source = host::OpenGlyphSourceFile(WriteFont(temp_.Path() + "/f", "QRV Test"));
  ASSERT_NE(source, nullptr);
  host::GlyphImage image = Dirty();
  // The box's top row lies 14 - (-2 + 14) = 2 rows below the cell top, one column right.
  EXPECT_TRUE(source->Render(Bytes{0xD6, 0xD0}, 16, 16, image));
  EXPECT_TRUE(SameImage(image, Expected(kMiddle, 1, 2)));
  // 'A': advance 8 in a cell of 8, so the pen stays at 0; its box sits on the baseline.
  image = Dirty();
  EXPECT_TRUE(source->Render(Bytes{'A'}, 16, 8, image));
  EXPECT_TRUE(SameImage(image, Expected(kLetterA, 1, 14 - 8)));
  // A wider cell centres the advance.
  image = Dirty();
  EXPECT_TRUE(source->Render(Bytes{'A'}, 16, 16, image));
  EXPECT_TRUE(SameImage(image, Expected(kLetterA, 5, 6)));
}

TEST_F(GlyphSourceTest, NothingToDrawGivesABlankImageQuietly) {
  auto source = host::OpenGlyphSourceFile(WriteFont(temp_.Path() + "/f", "QRV Test"));
  ASSERT_NE(source, nullptr);
  qrvtest::StderrCapture capture;
  const struct {
    const char* what;
    Bytes bytes;
    int height;
  } cases[] = {
      {"no strike of 24 rows", {0xD6, 0xD0}, 24},
      {"invalid trail byte", {0x81, 0x7F}, 16},
      {"0xFF", {0xFF}, 16},
      {"lone lead byte", {0x81}, 16},
      {"a character the font lacks", {0xB9, 0xFA}, 16},
      {"a control character", {0x01}, 16},
      {"DEL", {0x7F}, 16},
      {"nothing", {}, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::GlyphImage image = Dirty();
    EXPECT_FALSE(source->Render(c.bytes, c.height, c.height, image));
    EXPECT_TRUE(Blank(image));
  }
  // The height that has a strike still renders afterwards.
  host::GlyphImage image{};
  EXPECT_TRUE(source->Render(Bytes{0xD6, 0xD0}, 16, 16, image));
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(GlyphSourceTest, TheSystemSourceFindsTheFamilyInItsConfiguration) {
  const std::string fonts = temp_.Path() + "/fonts";
  WriteFont(fonts, "AR PL UMing CN");
  UseConfig(fonts);
  auto source = host::OpenSystemGlyphSource();
  ASSERT_NE(source, nullptr);
  host::GlyphImage image{};
  EXPECT_TRUE(source->Render(Bytes{0xD6, 0xD0}, 16, 16, image));
  EXPECT_TRUE(SameImage(image, Expected(kMiddle, 1, 2)));
}

TEST_F(GlyphSourceTest, WithoutAnyFaceTheSystemSourceOpensAndRendersBlank) {
  UseConfig(temp_.Path() + "/empty");
  qrvtest::StderrCapture capture;
  auto source = host::OpenSystemGlyphSource();
  ASSERT_NE(source, nullptr);
  host::GlyphImage image = Dirty();
  EXPECT_FALSE(source->Render(Bytes{0xD6, 0xD0}, 16, 16, image));
  EXPECT_TRUE(Blank(image));
  EXPECT_FALSE(source->Render(Bytes{'A'}, 16, 8, image));
  const std::string text = capture.Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("fonts-arphic-uming"), std::string::npos) << text;
}

TEST_F(GlyphSourceTest, AFontFileServesWhereTheConfigurationHasNone) {
  UseConfig(temp_.Path() + "/empty");
  auto source = host::OpenGlyphSourceFile(WriteFont(temp_.Path() + "/f", "QRV Test"));
  ASSERT_NE(source, nullptr);
  host::GlyphImage image{};
  EXPECT_TRUE(source->Render(Bytes{0xD6, 0xD0}, 16, 16, image));
  EXPECT_TRUE(SameImage(image, Expected(kMiddle, 1, 2)));
  EXPECT_EQ(host::OpenGlyphSourceFile(temp_.Path() + "/missing.bdf"), nullptr);
}

// The ink of an image as (columns, rows) bounds; false when blank.
struct Bounds {
  int left = 32;
  int right = -1;
  int top = 32;
  int bottom = -1;
};
Bounds InkBounds(const host::GlyphImage& image) {
  Bounds b;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (!Ink(image, x, y)) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

TEST_F(GlyphSourceTest, TheInstalledFaceDrawsInsideItsCells) {
  auto source = host::OpenSystemGlyphSource();
  ASSERT_NE(source, nullptr);
  host::GlyphImage middle{};
  if (!source->Render(Bytes{0xD6, 0xD0}, 16, 16, middle)) {
    GTEST_SKIP() << "no CJK face is installed (the package fonts-arphic-uming provides one)";
  }
  const Bounds b = InkBounds(middle);
  EXPECT_GE(b.left, 0);
  EXPECT_LE(b.right, 15);
  EXPECT_GE(b.top, 0);
  EXPECT_LE(b.bottom, 15);
  host::GlyphImage country{};
  EXPECT_TRUE(source->Render(Bytes{0xB9, 0xFA}, 16, 16, country));
  EXPECT_FALSE(SameImage(middle, country));
  host::GlyphImage letter{};
  EXPECT_TRUE(source->Render(Bytes{'A'}, 24, 12, letter));
  EXPECT_LE(InkBounds(letter).right, 11);
  EXPECT_LE(InkBounds(letter).bottom, 23);
}

}  // namespace
