// Cover masks and cover images of the layered chip map, against the per-row model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "game/core/graphics/bitmap.h"
#include "game/field/maps/layered_chip_map.h"
#include "tests/game/field/maps/layered_map_fixture.h"
#include "tests/support/cover_model.h"

namespace maptest {
namespace {

using qrvtools::MapChipFields;
using qrvtools::MapFileSpec;

// Checks how the layered chip map hides sprites, partly with hand-set cells whose mask words can
// be worked out on paper and partly by comparing whole buffers with the reference in cover_model.
// Each test starts from the pseudo-random map that SetUp loads, and tests that need a known
// picture overwrite cells or driver chips in place. A mask is 64 rows of five 16-bit words, one
// word per cell column with the leftmost pixel in the top bit. A cover image is 64 rows of 80
// colours with 80 weights beside them.
class CoverTest : public LayeredMapTest {
 protected:
  // Chips: 1 flat ground, 2 a high wall (cover), 3 sloped, 4 levels 2i per pixel i, 5 a
  // translucent upper chip, 6 a wall whose left half is opaque (cover, code streams).
  void SetUp() override {
    std::vector<MapChipFields> chips(8);
    chips[1] = qrvtools::OpaqueChip(0x0101);
    chips[2] = qrvtools::WallChip(0x0202);
    chips[3] = qrvtools::OpaqueChip(0x0303, qrvtools::kChipSloped);
    chips[4] = qrvtools::OpaqueChip(0x0404);
    chips[5] = qrvtools::FadingChip(0x0505, qrvtools::kChipLight);
    chips[6] = qrvtools::LightChip(0x0606, 0, qrvtools::kChipCover);
    // Only pixels 0 to 7 of each 16-pixel row become opaque, so a mask word taken from this chip's
    // code reads 0xFF00. The other half keeps what LightChip gave it.
    for (int p = 0; p < 256; ++p) {
      if (p % 16 < 8) chips[6].alpha[p] = 255;
    }
    MapFileSpec spec;
    // The fixed seed and the plain remainders give the same map on every platform, since the
    // standard fixes the output of mt19937 but not that of the distributions.
    std::mt19937 random(7);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 128; ++x) {
        qrvtools::MapFileCellFields& cell = spec.Cell(x, y);
        cell.lower = static_cast<std::uint16_t>(1 + random() % 4);
        cell.height = static_cast<std::uint8_t>(random() % 4);
        // About one cell in five gets the translucent upper chip, at a level from 0 to 5. The
        // level is drawn only for those cells, so changing this condition shifts all random values
        // after it.
        if (random() % 5 == 0) {
          cell.upper = 5;
          cell.upperLevel = static_cast<std::uint8_t>(random() % 6);
        }
      }
    }
    Load(chips, {qrvtools::Composite({1, 5, 2}, 7)}, spec);
    // Levels the file cannot state.
    for (int p = 0; p < 256; ++p)
      map_->driverChips[4].levels[p] = static_cast<std::uint8_t>(2 * (p % 16));
    map_->PrepareLights();
  }

  // The initialisers are positional and must follow the member order of MapCell. The cell has no
  // upper chip, and its flags start at 0, so a test sets them afterwards where it needs them.
  MapCell Flat(std::uint16_t chip, std::uint16_t height = 0) {
    return MapCell{height, 1, chip, kNoUpperChip, 0, 0, 0, 0, 0, 0xFF, 0};
  }
  // Words of FillCoverRows for one column of a 64-row mask.
  std::vector<std::uint16_t> Fill(const MapCell& cell, int rowOffset, int zRel, int step = 1) {
    // The value 0x1234 marks words that were not written, which lets a test check where the filled
    // rows begin and end. Rows lie five words apart, so the column is read back from every fifth
    // word.
    std::vector<std::uint16_t> rows(64 * 5, 0x1234);
    map_->FillCoverRows(rows.data(), cell, rowOffset, zRel, 64, step);
    std::vector<std::uint16_t> column;
    for (int m = 0; m < 64; ++m) column.push_back(rows[m * 5]);
    return column;
  }
};

// One height step counts as 16 units of depth. Height 2 puts the ground at 32, just above a sprite
// at 31. Height 1 with depth 256 leaves exactly 240, the first distance at which even a wall hides
// nothing.
TEST_F(CoverTest, MaskSegmentsCompareDepthWithTheLevelPlanes) {
  // Ground above the sprite's level: all hidden.
  std::vector<std::uint16_t> words = Fill(Flat(1, 2), 0, 31);
  EXPECT_TRUE(std::all_of(words.begin(), words.begin() + 16, [](auto w) { return w == 0xFFFF; }));
  EXPECT_EQ(words[16], 0x1234);
  // 240 or more above the ground: nothing hidden, also by a wall.
  words = Fill(Flat(2, 1), 0, 256);
  EXPECT_TRUE(std::all_of(words.begin(), words.begin() + 16, [](auto w) { return w == 0; }));
  // A wall hides whatever is less than 240 above its ground.
  words = Fill(Flat(2), 0, 100);
  EXPECT_TRUE(std::all_of(words.begin(), words.begin() + 16, [](auto w) { return w == 0xFFFF; }));
  words = Fill(Flat(3), 0, 5);
  EXPECT_TRUE(std::all_of(words.begin(), words.begin() + 16, [](auto w) { return w == 0xFFFF; }));
  words = Fill(Flat(3), 0, 20);
  EXPECT_TRUE(std::all_of(words.begin(), words.begin() + 16, [](auto w) { return w == 0; }));
  // Chip 4 has level 2i at pixel i, and a pixel is hidden where its level is greater than the
  // depth. At depth 9 the first such pixel is 5, with level 10, which gives 0x07FF.
  words = Fill(Flat(4), 0, 9);
  EXPECT_EQ(words[0], 0x07FF);  // pixels 5..15
  // A cell starting above the mask: rows 0..10 from its row 5.
  words = Fill(Flat(4), -5, 9);
  EXPECT_EQ(words[0], static_cast<std::uint16_t>(0xFFFF >> 3));  // e = 4: pixels 3..15
  EXPECT_EQ(words[10], 0xFFFF);
  EXPECT_EQ(words[11], 0x1234);
  // Near the mask's end: rows 60..63 from the cell's row 0.
  words = Fill(Flat(2), 60, 10);
  EXPECT_EQ(words[59], 0x1234);
  EXPECT_EQ(words[60], 0xFFFF);
  EXPECT_EQ(words[63], 0xFFFF);
}

TEST_F(CoverTest, DrawCoverEqualsTheModelAnywhereOnTheMap) {
  struct Place {
    int cellX, y, z;
  };
  // The map measures 128 by 100 cells, or 2048 by 1600 pixels. The places cover a y on and off a
  // cell boundary, both ends of the map, negative coordinates and a negative depth.
  for (const Place p : {Place{10, 320, 20}, Place{10, 325, 40}, Place{0, 8, 16},
                        Place{127, 1599, 0}, Place{-3, -40, 30}, Place{64, 800, -20}}) {
    // The whole buffer is compared, so a word left at the fill value fails the test unless the
    // model holds that same value.
    std::vector<std::uint16_t> rows(64 * 5, 0x5A5A);
    map_->DrawCover(rows.data(), p.cellX, p.y, p.z);
    EXPECT_EQ(rows, cover_model::CoverMask(*map_, p.cellX, p.y, p.z)) << p.cellX << "," << p.y;
  }
}

TEST_F(CoverTest, TheBlockWrapsAroundTheMapEdges) {
  // A sprite at (4, 8): cell rows 97, 98, 99, 0, 1 and columns 127, 0..3.
  map_->Cell(127, 97) = Flat(1, 40);
  std::vector<std::uint16_t> rows(64 * 5);
  map_->DrawCover(rows.data(), 0, 8, 0);
  EXPECT_EQ(rows[0], 0xFFFF);
  EXPECT_EQ(rows[7 * 5], 0xFFFF);
  map_->Cell(127, 97) = Flat(1, 0);
  // This is the opposite corner of the block. Cell row 1 begins at pixel 16 and fills mask rows 56
  // to 63, and column 3 is the fifth word of each row.
  map_->Cell(3, 1) = Flat(1, 40);
  map_->DrawCover(rows.data(), 0, 8, 0);
  EXPECT_EQ(rows[63 * 5 + 4], 0xFFFF);
}

// A strip covers the pixel rows y to y + 15, which are rows 48 to 63 of the larger block, in all
// five columns.
TEST_F(CoverTest, StripsAndSmallMasksFillTheirRowsOnly) {
  for (int y : {320, 325}) {
    std::vector<std::uint16_t> strip(16 * 5, 0x5A5A);
    map_->DrawCoverStrip(strip.data(), 20, y, 8, 1);
    const std::vector<std::uint16_t> model = cover_model::CoverMask(*map_, 20, y, 8);
    // With step 1 a strip is the last 16 rows of the block of a pattern at the same place.
    for (int m = 0; m < 16; ++m) {
      for (int k = 0; k < 5; ++k)
        EXPECT_EQ(strip[m * 5 + k], model[(48 + m) * 5 + k]) << y << " " << m;
    }
    std::vector<std::uint16_t> small(16 * 5, 0x5A5A);
    // The small mask covers the columns cellX and cellX + 1. Starting at 21 it matches words 2 and
    // 3 of the model, whose block for cellX 20 begins at column 19. The rows still lie five words
    // apart, and the third word has to keep its fill value.
    map_->DrawCoverSmall(small.data(), 21, y, 8);
    for (int m = 0; m < 16; ++m) {
      EXPECT_EQ(small[m * 5], model[(48 + m) * 5 + 2]);
      EXPECT_EQ(small[m * 5 + 1], model[(48 + m) * 5 + 3]);
      EXPECT_EQ(small[m * 5 + 2], 0x5A5A);
    }
  }
}

TEST_F(CoverTest, UpperMasksComeFromTheCodeOfFlaggedCells) {
  // Cells without the flag give full words. Every cell is set alike, so the expected result does
  // not depend on which cells the block touches.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 128; ++x) map_->Cell(x, y) = Flat(1);
  }
  std::vector<std::uint16_t> rows(64 * 5);
  map_->DrawCoverUpper(rows.data(), 10, 320);
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](auto w) { return w == 0xFFFF; }));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 128; ++x) {
      map_->Cell(x, y) = Flat(6);
      map_->Cell(x, y).cellFlags = 0x10;
    }
  }
  map_->DrawCoverUpper(rows.data(), 10, 325);
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](auto w) { return w == 0xFF00; }));
  // Operation-0 units: the pixels of value 32 or more.
  map_->Cell(9, 17).lower = 4;
  std::fill_n(map_->driverChips[4].alpha, 256, std::uint8_t{0});
  for (int r = 0; r < 16; ++r) map_->driverChips[4].alpha[r * 16 + 1] = 32;
  map_->DrawCoverUpper(rows.data(), 10, 320);
  EXPECT_EQ(rows[0], 0x4000);
}

TEST_F(CoverTest, CoverIsNeededOnlyWhereSomethingCanStandInFront) {
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 128; ++x) map_->Cell(x, y) = Flat(1);
  }
  // A light plane far below the sprite keeps the light from asking for cover, so the chips alone
  // decide the next answers.
  map_->lightHeight = -100;
  EXPECT_FALSE(map_->NeedsCover(10, 320, 0));
  // Column 13 is the last of the five columns for cellX 10. The small mask reaches only columns 10
  // and 11 and does not see it.
  map_->Cell(13, 19).upper = 5;
  EXPECT_TRUE(map_->NeedsCover(10, 320, 0));
  EXPECT_FALSE(map_->NeedsCoverSmall(10, 320, 0));
  map_->Cell(13, 19).upper = kNoUpperChip;
  // The fifth row only when y is not a multiple of 16.
  map_->Cell(9, 21).lower = 2;
  EXPECT_FALSE(map_->NeedsCover(10, 320, 0));
  EXPECT_TRUE(map_->NeedsCover(10, 321, 0));
  EXPECT_FALSE(map_->NeedsCoverSmall(10, 320, 0));
  EXPECT_FALSE(map_->NeedsCoverSmall(9, 320, 0));
  map_->Cell(9, 20).lower = 2;
  EXPECT_TRUE(map_->NeedsCoverSmall(9, 320, 0));
  // Both walls are taken out again so that only the light plane can ask for cover. It does so up
  // to its own height: depth 10 needs cover, 11 does not.
  map_->Cell(9, 20).lower = 1;
  map_->Cell(9, 21).lower = 1;
  map_->lightHeight = 10;
  EXPECT_TRUE(map_->NeedsCover(10, 320, 10));
  EXPECT_FALSE(map_->NeedsCover(10, 320, 11));
}

TEST_F(CoverTest, CoverImagesEqualTheModel) {
  std::vector<std::uint16_t> texture(4096);
  // Each texel holds its own index, so a read from the wrong offset gives a different colour.
  for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint16_t>(i);
  map_->SetLayerSource(3, texture.data());
  struct Case {
    int x, y, z, lightLevel, lightHeight;
  };
  // Three cases use light level 3, the number of the bank set above, while 40 lies past the last
  // bank, 31. The depths fall on both sides of the light height, and the places include unaligned
  // and negative ones.
  for (const Case c :
       {Case{160, 320, 20, 3, -100}, Case{165, 325, 30, 3, 40}, Case{4, 8, 0, 40, 40},
        Case{-20, -20, 60, 3, 50}, Case{1000, 1500, 5, 0, 20}}) {
    map_->SetLayerParams(c.lightLevel, c.lightHeight);
    std::vector<std::uint16_t> colours(80 * 64, 0x5A5A);
    std::vector<std::uint8_t> weights(80 * 64, 0x5A);
    map_->BuildCoverMask(colours.data(), weights.data(), c.x, c.y, c.z);
    std::vector<std::uint16_t> modelColours;
    std::vector<std::uint8_t> modelWeights;
    cover_model::CoverImage(*map_, c.x, c.y, c.z, modelColours, modelWeights);
    EXPECT_EQ(colours, modelColours) << c.x << "," << c.y;
    EXPECT_EQ(weights, modelWeights) << c.x << "," << c.y;
  }
}

TEST_F(CoverTest, ACompositeUpperChipLendsItsMergedWeights) {
  MapCell cell = Flat(1);
  // Index 1024 is the composite chip given to Load. Its 256 weights begin at 1024 * 256 in the
  // alpha planes, and the first 16 of them form the top row of the tile.
  cell.upper = 1024;
  std::vector<std::uint16_t> colours(80 * 64);
  std::vector<std::uint8_t> weights(80 * 64);
  map_->CoverImageTile(colours.data(), weights.data(), cell, 0, 0, 64);
  EXPECT_TRUE(std::equal(weights.begin(), weights.begin() + 16, map_->alphaPlanes + 1024 * 256));
  EXPECT_EQ(weights[0], 32);
  EXPECT_EQ(colours[0], map_->driverChips[1024].pixels[0]);
}

TEST_F(CoverTest, AnOverlayIsMergedIntoTheImageWhereItRepeats) {
  Bitmap overlay;
  std::vector<std::uint16_t> pixels(256 * 256, 0x1111);
  std::vector<std::uint8_t> alpha(256 * 256, 32);
  overlay.Create(256, 256, true, pixels.data(), alpha.data());
  map_->SetOverlay(&overlay);
  std::vector<std::uint16_t> colours(80 * 64);
  std::vector<std::uint8_t> weights(80 * 64);
  // The recording screen draws no colours; the weights are merged by the bitmap itself.
  map_->BuildCoverMask(colours.data(), weights.data(), 165, 250, 0);
  for (int m = 0; m < 64; ++m) {
    // The picture starts at column x mod 16 of the 80-pixel row. For x = 165 that is 5, so its 64
    // columns end at 68, and the columns on either side are not checked.
    for (int i = 5; i < 69; ++i) {
      ASSERT_EQ(weights[m * 80 + i], 32) << m << "," << i;
    }
  }
  std::vector<std::uint16_t> row(80 * 16);
  std::vector<std::uint8_t> rowWeights(80 * 16);
  // For a negative x the remainder has to be taken downwards: -7 gives 9, not -7. The picture then
  // fills columns 9 to 72, and two opposite corners are checked.
  map_->DrawChipRow(row.data(), rowWeights.data(), -7, -300, 0);
  EXPECT_EQ(rowWeights[9], 32);
  EXPECT_EQ(rowWeights[15 * 80 + 72], 32);
}

TEST_F(CoverTest, DepthsAndPlacesAtTheEndsOfTheIntRangeDrawAsTheFarthestOrdinaryOnes) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  // A depth beyond every level plane: the masks and the image of a depth far beyond them.
  for (const auto& [extreme, far] : {std::pair{kHigh, 1 << 20}, std::pair{kLow, -(1 << 20)}}) {
    std::vector<std::uint16_t> rows(64 * 5);
    std::vector<std::uint16_t> farRows(64 * 5);
    map_->DrawCover(rows.data(), 10, 325, extreme);
    map_->DrawCover(farRows.data(), 10, 325, far);
    EXPECT_EQ(rows, farRows) << extreme;
    // The strip overwrites rows 0 to 15 of the mask just compared and the small mask goes into the
    // rows from 16 on, so a single comparison checks both.
    map_->DrawCoverStrip(rows.data(), 20, 325, extreme, 3);
    map_->DrawCoverStrip(farRows.data(), 20, 325, far, 3);
    map_->DrawCoverSmall(rows.data() + 16 * 5, 21, 325, extreme);
    map_->DrawCoverSmall(farRows.data() + 16 * 5, 21, 325, far);
    EXPECT_EQ(rows, farRows) << extreme;
    std::vector<std::uint16_t> colours(80 * 64);
    std::vector<std::uint16_t> farColours(80 * 64);
    std::vector<std::uint8_t> weights(80 * 64);
    std::vector<std::uint8_t> farWeights(80 * 64);
    map_->BuildCoverMask(colours.data(), weights.data(), 165, 325, extreme);
    map_->BuildCoverMask(farColours.data(), farWeights.data(), 165, 325, far);
    map_->DrawChipRow(colours.data() + 80 * 48, weights.data() + 80 * 48, 170, 330, extreme);
    map_->DrawChipRow(farColours.data() + 80 * 48, farWeights.data() + 80 * 48, 170, 330, far);
    EXPECT_EQ(colours, farColours) << extreme;
    EXPECT_EQ(weights, farWeights) << extreme;
  }
  // A place at an end of the range: the map repeats every 2,048 pixels across and 1,600 down,
  // the overlay every 256, so the block one map width and four map heights nearer looks the same.
  Bitmap overlay;
  std::vector<std::uint16_t> pixels(256 * 256);
  std::vector<std::uint8_t> alpha(256 * 256);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Since 7 is odd, i * 7 takes each 16-bit value once over the 65,536 pixels, and a shifted
    // overlay cannot pass by chance. The weights run through 0 to 32.
    pixels[i] = static_cast<std::uint16_t>(i * 7);
    alpha[i] = static_cast<std::uint8_t>(i % 33);
  }
  overlay.Create(256, 256, true, pixels.data(), alpha.data());
  map_->SetOverlay(&overlay);
  // The height 1600 is not a multiple of 256, and 6400 is the smallest number that is a multiple
  // of both. Across, 2048 already holds eight overlay widths. Both shifts also keep the place
  // within a cell.
  for (const auto& [x, y, nearerX, nearerY] :
       {std::tuple{kLow, kLow, kLow + 2048, kLow + 6400},
        std::tuple{kHigh, kHigh, kHigh - 2048, kHigh - 6400}}) {
    std::vector<std::uint16_t> colours(80 * 64);
    std::vector<std::uint16_t> nearerColours(80 * 64);
    std::vector<std::uint8_t> weights(80 * 64);
    std::vector<std::uint8_t> nearerWeights(80 * 64);
    map_->BuildCoverMask(colours.data(), weights.data(), x, y, 10);
    map_->BuildCoverMask(nearerColours.data(), nearerWeights.data(), nearerX, nearerY, 10);
    map_->DrawChipRow(colours.data() + 80 * 48, weights.data() + 80 * 48, x, y, 10);
    map_->DrawChipRow(nearerColours.data() + 80 * 48, nearerWeights.data() + 80 * 48, nearerX,
                      nearerY, 10);
    EXPECT_EQ(colours, nearerColours) << x;
    EXPECT_EQ(weights, nearerWeights) << x;
  }
  // The map belongs to the fixture and outlives the local bitmap, so the overlay is detached
  // before the test body ends.
  map_->SetOverlay(nullptr);
}

}  // namespace
}  // namespace maptest
