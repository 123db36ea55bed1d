// DrawGlyph, DrawText and DrawTextCentered: which DrawFont calls a text makes, the colour
// chips, the clamped sizes, and glyphs that would leave their target.

#include "game/core/text/text_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/text/font_setup.h"
#include "tests/game/core/text/text_fixture.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_random.h"

namespace {

using Places = std::vector<std::vector<std::int32_t>>;

class TextDraw : public qrvtest::TextFixture {};

TEST_F(TextDraw, DrawGlyphPicksWidthAndColourChip) {
  SetFontSize(16);
  DrawGlyph(&surface_, 10, 20, 2, 0xB0A1);
  DrawGlyph(&surface_, 30, 20, 2, 'A');
  EXPECT_EQ(Drawn(), (Places{{10, 20, 16, 66}, {30, 20, -16, 66}}));
  // The glyphs are the font object's: the table's 'A', the source's frame for 0xB0A1.
  EXPECT_EQ(Calls()[0].glyph.size(), 32u);
  EXPECT_EQ(Calls()[0].glyph[0], 0xFF);
  EXPECT_EQ(Calls()[1].glyph.size(), 16u);
  EXPECT_EQ(source_.calls, 1);
}

TEST_F(TextDraw, DrawTextAdvancesByTheSize) {
  // "A 中B"
  const char* text =
      "A \xD6\xD0"
      "B";
  SetFontSize(16);
  DrawText(&surface_, 100, 40, 0, text);
  EXPECT_EQ(Drawn(), (Places{{100, 40, -16, 64}, {116, 40, 16, 64}, {132, 40, -16, 64}}));
  Calls().clear();
  // At 13 a blank is 6 wide and a pair 12.
  SetFontSize(13);
  DrawText(&surface_, 100, 40, 1, text);
  EXPECT_EQ(Drawn(), (Places{{100, 40, -13, 65}, {112, 40, 13, 65}, {124, 40, -13, 65}}));
  // Control bytes are characters here.
  Calls().clear();
  SetFontSize(16);
  DrawText(&surface_, 0, 0, 0, "\x01\x02");
  EXPECT_EQ(Drawn(), (Places{{0, 0, -16, 64}, {8, 0, -16, 64}}));
}

TEST_F(TextDraw, DrawTextCenteredStartsHalfTheTextLeftOfTheMiddle) {
  SetFontSize(16);
  DrawTextCentered(&surface_, 0, 640, 50, 0, "0123456789");
  ASSERT_EQ(Calls().size(), 10u);
  EXPECT_EQ(Calls()[0].x, 280);
  EXPECT_EQ(Calls()[9].x, 280 + 9 * 8);
}

TEST_F(TextDraw, ALeadByteBeforeTheTerminatorEndsTheText) {
  // Exactly the bytes of the text, so a read past its terminator is an ASan finding.
  const char bytes[] = "AB\xB0";
  const auto text = std::make_unique<char[]>(sizeof bytes);
  std::memcpy(text.get(), bytes, sizeof bytes);
  SetFontSize(16);
  DrawText(&surface_, 0, 0, 0, text.get());
  EXPECT_EQ(Drawn(), (Places{{0, 0, -16, 64}, {8, 0, -16, 64}}));
}

TEST_F(TextDraw, NothingIsDrawnWithoutColourChips) {
  const auto chips = SetGlyphColourChips({});
  DrawText(&surface_, 0, 0, 0, "ABC");
  EXPECT_TRUE(Calls().empty());
  // Fewer chips than the first colour chip: nothing either.
  SetGlyphColourChips(chips.first(64));
  DrawText(&surface_, 0, 0, 0, "ABC");
  EXPECT_TRUE(Calls().empty());
  SetGlyphColourChips(chips);
}

TEST_F(TextDraw, ColoursWithoutAChipDrawWithTheFirst) {
  for (const auto& [colour, chip] :
       {std::pair{3, 67}, {15, 79}, {16, 64}, {200, 64}, {-1, 64}, {-64, 64}}) {
    Calls().clear();
    DrawGlyph(&surface_, 0, 0, colour, 'A');
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].chip, chip) << colour;
  }
}

TEST_F(TextDraw, SizesOutsideTheFontAreClamped) {
  source_.shape = qrvtest::FakeGlyphSource::Shape::kFull;
  SetFontSize(0);
  DrawText(&surface_, 0, 0, 0, "A\xB0\xA1");
  SetFontSize(40);
  DrawText(&surface_, 0, 100, 0, "A\xB0\xA1");
  // Size 0 advances by nothing; 40 by 20 and 40.
  EXPECT_EQ(Drawn(), (Places{{0, 0, -8, 64}, {0, 0, 8, 64}, {0, 100, -32, 64}, {20, 100, 32, 64}}));
  EXPECT_EQ(Calls()[3].glyph, std::vector<std::uint8_t>(128, 0xFF));
}

// A line of 100 glyphs toward the right and bottom edges of a canary-bordered target, drawn
// for real: the glyphs that fit are drawn, the border keeps every pixel.
TEST_F(TextDraw, GlyphsThatWouldLeaveTheTargetAreSkipped) {
  DrawForReal(true);
  pixel_model::PixelRandom random(19);
  pixel_model::CanaryImage image(640 + 2 * pixel_model::CanaryImage::kBorder, 480,
                                 pixel_model::Layout::kRgb565, random);
  const pixel_model::CanaryImage before = image;
  const std::string ascii(100, 'W');
  std::string wide;
  for (int k = 0; k < 50; ++k) wide += "\xD6\xD0";
  SetFontSize(16);
  DrawText(image.info(), 600, 10, 0, ascii.c_str());
  // One-byte glyphs are 8 wide with the shadow inside: x 600..632 fit.
  EXPECT_EQ(Calls().size(), 5u);
  Calls().clear();
  DrawText(image.info(), 600, 40, 0, wide.c_str());
  // Two-byte glyphs fill their 16 columns (the shadow column is beyond them): x 600 and 616.
  EXPECT_EQ(Calls().size(), 2u);
  Calls().clear();
  DrawText(image.info(), 0, 470, 0, ascii.c_str());
  DrawText(image.info(), 0, 464, 0, "AB");
  EXPECT_EQ(Drawn(), (Places{{0, 464, -16, 64}, {8, 464, -16, 64}}));
  Calls().clear();
  DrawText(image.info(), -3, 100, 0, "AB");
  EXPECT_EQ(Drawn(), (Places{{5, 100, -16, 64}}));
  // Only the drawable part changed.
  pixel_model::CanaryImage inside = image;
  pixel_model::CanaryImage original = before;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) inside.at(x, y) = original.at(x, y) = 0;
  }
  EXPECT_TRUE(pixel_model::SamePixels(inside, original));
  EXPECT_FALSE(pixel_model::SamePixels(image, before));
}

}  // namespace
