/*
 * Pins the two axis scalings, ScaleAxis for a position within given limits and ScaleStickAxis for
 * a signed 16-bit value, at the edges of their dead zones.
 */
#include "drivers/input/stick_axes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(StickAxes, ScaleAxisHasAQuarterDeadZoneEachSide) {
  struct Case {
    std::int32_t position, minimum, maximum, expected;
  };
  const Case cases[] = {
      {0, 0, 65535, -1000},
      {16383, 0, 65535, -501},
      {16384, 0, 65535, 0},
      {32768, 0, 65535, 0},
      {49151, 0, 65535, 0},
      {49152, 0, 65535, 500},
      {65535, 0, 65535, 1000},
      {-51, -100, 100, -510},
      {150, 100, 200, 0},
      // An axis whose maximum is not above its minimum reads 0 instead of dividing by zero.
      {0, 0, 0, 0},
      {70, 100, 50, 0},
      {INT32_MAX, INT32_MIN, INT32_MIN, 0},
      // Wide caps do not overflow.
      {INT32_MAX, INT32_MIN, INT32_MAX, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tactis::ScaleAxis(c.position, c.minimum, c.maximum), c.expected)
        << c.position << " in " << c.minimum << ".." << c.maximum;
  }
}

TEST(StickAxes, ScaleStickAxisAppliesDeadZoneAndSaturation) {
  struct Case {
    std::int16_t value;
    std::int32_t expected;
  };
  // Past the dead zone these agree with (|value| - 16383) * 1000 / 14745, truncated: 16384 still
  // gives 0, 16398 gives 1 and 24000 gives 516. From 31128 on the result stays at 1000, and
  // negative values mirror this.
  const Case cases[] = {
      {0, 0},          {13107, 0},      {16383, 0},   {16384, 0},      {16398, 1},
      {24000, 516},    {-24000, -516},  {31127, 999}, {31128, 1000},   {32767, 1000},
      {-32767, -1000}, {-32768, -1000}, {-16383, 0},  {-31128, -1000},
  };
  for (const Case& c : cases) EXPECT_EQ(tactis::ScaleStickAxis(c.value), c.expected) << c.value;
}

}  // namespace
