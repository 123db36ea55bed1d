/*
 * Checks rounding to the nearest whole number with halves going away from zero, both as a double
 * and as a 32-bit integer that is held to its range.
 */
#include "game/core/base/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(RoundingTest, HalvesGoAwayFromZero) {
  struct Case {
    double value;
    double rounded;
  };
  const Case cases[] = {{0.0, 0.0},   {0.49, 0.0},  {0.5, 1.0},   {1.5, 2.0},
                        {2.5, 3.0},   {-0.49, 0.0}, {-0.5, -1.0}, {-1.5, -2.0},
                        {-2.5, -3.0}, {7.999, 8.0}, {-7.2, -7.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoundHalfAway(c.value), c.rounded) << c.value;
    EXPECT_EQ(RoundHalfAwayToI32(c.value), static_cast<std::int32_t>(c.rounded)) << c.value;
  }
  // Too large for 32 bits, so only the double form is tried; a double still holds the half exactly
  // at this size.
  EXPECT_EQ(RoundHalfAway(1e15 + 0.5), 1e15 + 1);
}

TEST(RoundingTest, I32FormHoldsItsRange) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::int32_t rounded;
  };
  // Converting an out-of-range double or a NaN straight to an integer is undefined, so these
  // inputs need fixed answers: the nearest limit, or 0 for NaN. 2147483646.4 still rounds
  // normally, to one below the maximum.
  const Case cases[] = {
      {2147483646.6, kMax}, {3e9, kMax},  {inf, kMax},       {-2147483648.4, kMin},
      {-3e9, kMin},         {-inf, kMin}, {std::nan(""), 0}, {2147483646.4, kMax - 1}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfAwayToI32(c.value), c.rounded) << c.value;
}

}  // namespace
