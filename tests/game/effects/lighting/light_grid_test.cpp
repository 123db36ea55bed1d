#include "game/effects/lighting/light_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class LightGridTest : public ::testing::Test {
 protected:
  LightGridTest() : values_(kLightPoints, 0), grid_(values_.data(), table_) {
    FillHalfWidthTable(table_);
  }

  std::int32_t At(std::int32_t column, std::int32_t row) const { return grid_.At(column, row); }

  std::int32_t table_[kHalfWidthEntries]{};
  std::vector<std::int32_t> values_;
  LightGrid grid_;
};

TEST_F(LightGridTest, HalfWidthTableIsOneAndAHalfChordsInSixteenSixteen) {
  // trunc (sqrt (1 - s^2) x 98304), s = (i - 127.5) / 128.
  const struct {
    int index;
    std::int32_t value;
  } cases[] = {{0, 8680}, {64, 85354}, {120, 98135}, {127, 98303}, {128, 98303}, {255, 8680}};
  for (const auto& c : cases) EXPECT_EQ(table_[c.index], c.value) << c.index;
  for (int i = 0; i < 128; ++i) EXPECT_EQ(table_[i], table_[255 - i]) << i;
}

// The leader's light at (256, 160), radius 64, centre value -56 over ambient 200: the base light
// shares out the difference -256. A point gets floor (row value x share) in 8.8, shifted by 8.
TEST_F(LightGridTest, BaseLightAtChosenPointsMatchesTheHandComputedValues) {
  grid_.WriteBaseLight(256, 160, 64, -56, 200);
  const struct {
    const char* name;
    std::int32_t column;
    std::int32_t row;
    std::int32_t value;
  } cases[] = {
      // Centre row y = 160: row value -256, k 128 -> w = 64 x 98303 >> 16 = 95; at x = 256
      // the share is 95 / 95.
      {"centre", 16, 10, -56},
      // y = 128: row value -256 x 32 / 64 = -128, k 64 -> w = 83, right = 339; at x = 256 the
      // share is 83 / 83.
      {"upper row, middle column", 16, 8, 72},
      // x = 192, left = 173: -32768 x 19 / 83 = -7500.7 -> -7501 >> 8 = -30.
      {"upper row, left half", 12, 8, 170},
      {"lower row mirrors the upper", 16, 12, 72},
      // y = 96 is the top: k 0 gives w 8, and no grid column lies strictly inside 248..264.
      {"top row", 16, 6, 200},
      // y = 224 is the bottom, whose row is not part of the light.
      {"bottom row", 16, 14, 200},
      {"outside", 0, 0, 200},
      {"centre row, right", 20, 10, 116},
      {"centre row, left", 11, 10, 159},
  };
  for (const auto& c : cases) EXPECT_EQ(At(c.column, c.row), c.value) << c.name;
}

TEST_F(LightGridTest, AddedLightsSumAndOnlyTheirEllipseChanges) {
  grid_.Fill(100);
  grid_.AddLight(256, 160, -100, 64);
  grid_.AddLight(256, 160, -100, 64);
  EXPECT_EQ(At(16, 10), 100 - 2 * 100);
  EXPECT_EQ(At(0, 0), 100);
  EXPECT_EQ(At(16, 14), 100);
  for (std::int32_t i = 0; i < kLightPoints; ++i) EXPECT_LE(values_[i], 100) << i;
}

// A light whose middle lies left of or above the view still lights the first column or row:
// the values there are those at x = 0 or y = 0.
TEST_F(LightGridTest, LightsOutsideTheViewLightTheFirstColumnOrRow) {
  grid_.AddLight(-20, 100, -256, 64);
  // y = 96: row value -256 x 60 / 64 = -240, k 120 -> w 95, right = 75; at x = 0:
  // -61440 x 75 / 95 = -48505.3 -> -48506 >> 8 = -190.
  EXPECT_EQ(At(0, 6), -190);
  EXPECT_EQ(At(1, 6), -150);
  EXPECT_EQ(At(5, 6), 0);

  grid_.Fill(0);
  grid_.AddLight(256, -30, -256, 64);
  // y = 0: row value -256 x 34 / 64 = -136, k 188 -> w 84: the centre column holds it.
  EXPECT_EQ(At(16, 0), -136);
  EXPECT_EQ(At(16, 1), -72);
  EXPECT_EQ(At(16, 2), 0);
}

TEST_F(LightGridTest, LightsThatCoverNoGridPointLeaveTheGridUntouched) {
  const struct {
    const char* name;
    std::int64_t x;
    std::int64_t y;
    std::int64_t radius;
  } cases[] = {
      {"radius 0", 256, 160, 0},
      {"negative radius", 256, 160, -40},
      {"below the view", 256, 336 + 64, 64},
      {"above the view", 256, -65, 64},
      {"right of the view", 528 + 97, 160, 64},
      {"left of the view", -97, 160, 64},
      // Its only grid row (y = 160) is the top, where the half width 7 x 8680 >> 16 is under a
      // pixel.
      {"rows under a pixel wide", 256, 167, 7},
  };
  for (const auto& c : cases) {
    grid_.Fill(50);
    grid_.AddLight(c.x, c.y, -255, c.radius);
    grid_.AddLight(c.x, c.y, 255, c.radius);
    for (std::int32_t i = 0; i < kLightPoints; ++i) ASSERT_EQ(values_[i], 50) << c.name << " " << i;
  }
  grid_.WriteBaseLight(256, 167, 7, -255, 50);
  for (std::int32_t i = 0; i < kLightPoints; ++i) ASSERT_EQ(values_[i], 50) << i;
}

// Radii and values that the actors' words can make are held, so the products stay in range and
// the grid stays finite (a sanitizer build checks the arithmetic).
TEST_F(LightGridTest, HugeRadiiAndStrengthsStayInRange) {
  grid_.WriteBaseLight(256, 160, std::int64_t{1} << 40, -(std::int64_t{1} << 40), 255);
  EXPECT_LT(At(16, 10), 0);
  grid_.AddLight(256, 160, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
  grid_.AddLight(-(std::int64_t{1} << 33), std::int64_t{1} << 33, -1, 1 << 30);
  EXPECT_LT(At(16, 10), 0);
}

}  // namespace
