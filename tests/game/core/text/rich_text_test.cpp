// A paragraph with every control code, drawn for real through the in-process RGB565 DrawFont in
// the sample glyph colours, against tests/golden/text/rich_text.ppm.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/core/text/text_draw.h"
#include "game/core/text/text_inserts.h"
#include "game/core/text/text_writer.h"
#include "tests/game/core/text/text_fixture.h"
#include "tests/support/golden_image.h"
#include "tools/sample_data/sample_data.h"

namespace {

std::uint16_t ToRgb565(std::uint16_t rgb555) {
  // Green gains a low bit of 0 instead of being scaled, so white 0x7FFF becomes 0xFFDF, not
  // 0xFFFF.
  const unsigned red = rgb555 >> 10 & 31;
  const unsigned green = rgb555 >> 5 & 31;
  const unsigned blue = rgb555 & 31;
  return static_cast<std::uint16_t>(red << 11 | green << 6 | blue);
}

// The sample colour patterns at chips 64..72 in the screen format.
std::vector<SpriteChip> SampleColourChips() {
  // Text colour n is drawn with chip 64 + n, so the chips below 64 are just padding that puts the
  // sample patterns at the right index.
  std::vector<SpriteChip> chips(80);
  const std::vector<qrvtools::ChipFields> colours = qrvtools::SampleGlyphColourChips();
  for (std::size_t c = 0; c < colours.size(); ++c) {
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) {
        chips[64 + c].rows[r].pixels[i] = ToRgb565(colours[c].pixels[r][i]);
      }
    }
  }
  return chips;
}

class RichText : public qrvtest::TextFixture {};

TEST_F(RichText, AParagraphWithEveryCodeMatchesTheGolden) {
  // Without this the calls are merely recorded and the image keeps its plain ground.
  DrawForReal(true);
  const std::vector<SpriteChip> chips = SampleColourChips();
  SetGlyphColourChips(chips);
  qrvtest::FakeInserts inserts;
  inserts.gold = 1234;
  inserts.items[0] = "Sword";
  inserts.character = 2;
  inserts.characters[2] = "Mira";
  inserts.magic = 7;
  inserts.magics[7] = "Fire";
  // The inserts are a local object, so the earlier pointer is kept and put back once the text is
  // drawn.
  TextInserts* const previous = SetTextInserts(&inserts);

  constexpr int kWidth = 320;
  constexpr int kHeight = 120;
  std::vector<std::uint16_t> pixels(kWidth * kHeight, 0x0867);  // a dark blue ground
  LockInfo target{nullptr, kWidth, kHeight, kWidth, pixels.data()};
  TextWriter writer;
  writer.SetOrigin(4, 2);
  writer.lineHeight = 24;
  // The zero after \x02 is that code's operand and doesn't end the text. \x07 takes two operand
  // bytes, \x01\x01, which name item 0, "Sword"; the third \x01 is a new line. \x0A and \x1F draw
  // nothing. The last line's colour 8 uses chip 72, the last sample pattern.
  writer.Draw(&target,
              "\x02\x00Hello, \x03\x01World! 0123456789\x01"
              "\x05\xB0\xA1\xD6\xD0 \x04Size 16 again: \x02\x02quick fox\x01"
              "\x03\x03Gold: \x06 \x03\x04Item: \x07\x01\x01\x01"
              "\x03\x05\x08 learned \x03\x06\x09\x0A\x1F \x03\x07~!@#$%^&*()\x01"
              "\x03\x08[refused] abcdefghijklmnopqrstuvwxyz");
  SetTextInserts(previous);

  const qrvtest::Image16 image{pixels.data(), kWidth, kHeight, kWidth, true};
  EXPECT_TRUE(
      qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "text/rich_text.ppm"));
}

}  // namespace
