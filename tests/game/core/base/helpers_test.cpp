/*
 * Checks small math and input helpers against known values and against properties they must keep,
 * such as symmetry and round trips. SineTable is shared data that must be built before it is read,
 * so both of its tests call BuildSineTable first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/core/base/directions.h"
#include "game/core/base/exceptions.h"
#include "game/core/base/sine_table.h"
#include "game/core/base/two_link_arm.h"

namespace {

TEST(SineTableTest, KnownEntries) {
  BuildSineTable();
  struct Case {
    int index;
    std::int32_t value;
  };
  // An entry is 65536 times the sine, with 256 steps to a full turn: entry 32 is 45 degrees,
  // 46340.95 rounded to 46341.
  const Case cases[] = {{0, 0},      {1, 1608}, {32, 46341},   {64, 65536},
                        {96, 46341}, {128, 0},  {192, -65536}, {255, -1608}};
  for (const Case& c : cases) {
    EXPECT_EQ(SineTable[c.index], c.value) << "entry " << c.index;
  }
}

TEST(SineTableTest, Symmetry) {
  BuildSineTable();
  for (int i = 0; i < 256; ++i) {
    // The remainder maps entry 0 to itself instead of to 256, which is past the table.
    EXPECT_EQ(SineTable[(256 - i) % 256], -SineTable[i]) << "entry " << i;
  }
  for (int i = 0; i <= 64; ++i) {
    EXPECT_EQ(SineTable[64 - i], SineTable[(64 + i) % 256]) << "entry " << i;
  }
}

TEST(DirectionsTest, FromKeys) {
  // Bits 1, 2, 4 and 8 alone give 2, 6, 0 and 4. For opposite keys held together, 1 wins over 2
  // and 4 over 8, so 15 gives the same code as 5.
  const int expected[16] = {-1, 2, 6, 2, 0, 1, 7, 1, 4, 3, 5, 3, 0, 1, 7, 1};
  for (std::uint32_t bits = 0; bits < 16; ++bits) {
    EXPECT_EQ(DirectionFromKeys(bits), expected[bits]) << "bits " << bits;
  }
  EXPECT_EQ(DirectionFromKeys(16), 2) << "no direction key but not empty";
}

TEST(DirectionsTest, FromDelta) {
  struct Case {
    int dx;
    int dy;
    int code;
  };
  // Only the signs count, so (3, 7) gives the same code as (1, 1) would. A zero delta shares code
  // 6 with (0, 1).
  const Case cases[] = {{0, 0, 6},  {-5, 0, 0}, {0, -1, 2}, {3, 7, 5}, {-1, -1, 1},
                        {1, -1, 3}, {1, 0, 4},  {-1, 1, 7}, {0, 1, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(DirectionFromDelta(c.dx, c.dy), c.code) << "(" << c.dx << ", " << c.dy << ")";
  }
}

TEST(DirectionsTest, VectorRoundTripsThroughDelta) {
  for (int code = 0; code < 8; ++code) {
    DirectionPair pair{};
    DirectionVector(pair, code);
    EXPECT_EQ(DirectionFromDelta(pair.dx, pair.dy), code);
  }
}

struct Point {
  double x;
  double y;
};

// The second angle is measured from the first link, hence the sum.
Point ArmEnd(double angle1, double angle2, double length1, double length2) {
  return {length1 * std::cos(angle1) + length2 * std::cos(angle1 + angle2),
          length1 * std::sin(angle1) + length2 * std::sin(angle1 + angle2)};
}

TEST(TwoLinkArmTest, StepMovesTheEndByTheRequestedAmount) {
  double angle1 = 0.5;
  double angle2 = 1.0;
  const Point before = ArmEnd(angle1, angle2, 40, 30);
  StepTwoLinkArm(angle1, angle2, 0.5, -0.25, 40, 30);
  const Point after = ArmEnd(angle1, angle2, 40, 30);
  EXPECT_NEAR(after.x - before.x, 0.5, 0.02);
  EXPECT_NEAR(after.y - before.y, -0.25, 0.02);
}

// With the second angle at 0 both links lie on one line, and small turns can only move the end
// across it. The requested step has no solution, so the angles must stay exactly as they were.
TEST(TwoLinkArmTest, StretchedArmKeepsItsAngles) {
  double angle1 = 0.0;
  double angle2 = 0.0;
  StepTwoLinkArm(angle1, angle2, 1.0, 1.0, 40, 30);
  EXPECT_EQ(angle1, 0.0);
  EXPECT_EQ(angle2, 0.0);
}

TEST(FileExceptionTest, ThrownByValueWithItsCode) {
  for (int code : {0, 1, 2}) {
    try {
      ThrowFileException(code);
    } catch (const FileException& e) {
      EXPECT_EQ(e.code, code);
      // Skips the failure below, which is reached only when nothing was thrown.
      continue;
    }
    ADD_FAILURE() << "no FileException for code " << code;
  }
}

}  // namespace
