/*
 * Checks the chain link and splash sheets twice over, first as decoded chip fields and then as the
 * bytes written from them. The field tests read shapes from the row masks, where a set bit hides a
 * pixel. The byte tests then need to look at only a few words to confirm order and size.
 */
#include "tools/effect_writers/chain_sheets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qrvtools::ChipFields;

// Reads a little-endian word; the caller must keep at + 1 inside the vector.
std::uint16_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The rows of a chip with at least one shown pixel, top first.
std::vector<int> ShownRows(const ChipFields& chip) {
  std::vector<int> rows;
  for (int r = 0; r < 16; ++r) {
    // A mask of 0xFFFF hides all 16 pixels of its row.
    if (chip.masks[r] != 0xFFFF) rows.push_back(r);
  }
  return rows;
}

int ShownPixels(const ChipFields& chip) {
  int count = 0;
  for (int r = 0; r < 16; ++r) {
    for (int x = 0; x < 16; ++x) count += (chip.masks[r] & (0x8000 >> x)) == 0 ? 1 : 0;
  }
  return count;
}

TEST(ChainSheets, EachBaseHoldsSeventeenSlantsThatDropSixteenMinusTheirCode) {
  const std::vector<ChipFields> chips = qrvtools::ChainLinkSheetChips(0x7FFF, 0x4210);
  ASSERT_EQ(chips.size(), 209u);
  // The runs start at chips 16 and 192 and differ only in colour. Code 16 of the second is chip
  // 208, which gives the sheet its 209 chips.
  for (int code = 0; code <= 16; ++code) {
    for (const auto& [base, colour] :
         {std::pair<int, std::uint16_t>{16, 0x7FFF}, std::pair<int, std::uint16_t>{192, 0x4210}}) {
      const ChipFields& chip = chips[base + code];
      const int drop = 16 - code;
      std::vector<int> expected;
      for (int r = 0; r < drop; ++r) expected.push_back(r);
      // Code 0 covers rows 0 to 15 and code 15 only row 0. Code 16 drops by nothing, which would
      // leave no rows, so a level link shows row 7 instead.
      if (drop == 0) expected = {7};
      EXPECT_EQ(ShownRows(chip), expected) << base << " + " << code;
      for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(chip.flags[r], 0) << code;
        for (int x = 0; x < 16; ++x) {
          // Colour and alpha are checked for shown pixels only; hidden ones may hold anything.
          if ((chip.masks[r] & (0x8000 >> x)) != 0) continue;
          EXPECT_EQ(chip.pixels[r][x], colour) << base << " + " << code;
          EXPECT_EQ(chip.alphas[r][x], 255);
        }
      }
    }
  }
  // Everything outside the two runs is hidden.
  for (int i = 0; i < 209; ++i) {
    if ((i >= 16 && i < 33) || i >= 192) continue;
    EXPECT_TRUE(ShownRows(chips[i]).empty()) << i;
  }
}

TEST(ChainSheets, TheSheetIsWrittenChipByChip) {
  const std::vector<std::uint8_t> bytes = qrvtools::BuildChainLinkSheet(0x7FFF, 0x4210);
  ASSERT_EQ(bytes.size(), 209u * qrvtools::kChipBytes);
  // Slant code 0 of the first run, so it must match chip 16.
  const ChipFields straight = qrvtools::ChainLinkChip(0, 0x7FFF);
  // Row 0 of chip 16: its mask word, then its flag word, then the pixels.
  EXPECT_EQ(WordAt(bytes, 16 * qrvtools::kChipBytes), straight.masks[0]);
  EXPECT_EQ(WordAt(bytes, 0), 0xFFFF);
}

TEST(ChainSheets, SplashFramesWidenAndEachPatternStartsWithItsFrame) {
  double previousRadius = 0;
  for (int f = 0; f < qrvtools::kSplashFrames; ++f) {
    const ChipFields chip = qrvtools::SplashChip(f, 0x03FF);
    EXPECT_GT(ShownPixels(chip), 0) << f;
    // The ring's topmost shown row moves out from the centre.
    const std::vector<int> rows = ShownRows(chip);
    ASSERT_FALSE(rows.empty());
    // The centre lies between rows 7 and 8, so a topmost row of 5 gives a radius of 2.5. Starting
    // from 0 makes the first frame reach above the centre too.
    const double radius = 7.5 - rows.front();
    EXPECT_GT(radius, previousRadius) << f;
    previousRadius = radius;
  }
  EXPECT_EQ(qrvtools::BuildSplashChips(0x03FF).size(), 5u * qrvtools::kChipBytes);

  const std::vector<std::uint8_t> patterns = qrvtools::BuildSplashPatterns();
  ASSERT_EQ(patterns.size(), 5u * qrvtools::kPatternBytes);
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(WordAt(patterns, f * 32), f);
    // A pattern is 16 two-byte cells. Cell 0 names the frame's chip and 0xFFFF marks the others
    // empty.
    for (int cell = 1; cell < 16; ++cell) EXPECT_EQ(WordAt(patterns, f * 32 + 2 * cell), 0xFFFF);
  }
}

}  // namespace
