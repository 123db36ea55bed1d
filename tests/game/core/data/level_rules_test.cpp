#include "game/core/data/level_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Within 16 bits the wide curve is the party's curve; beyond them it neither wraps nor stops
// at 65535.
TEST(StatCurveWideTest, FollowsTheCurveWithoutWrapping) {
  const struct {
    const char* name;
    int base, max;
    double factor;
    int level;
    std::int32_t wide;
  } cases[] = {
      {"level 1", 10, 100, 0.005, 1, 10},
      {"level 20", 10, 100, 0.005, 20, 36},
      {"level 50", 10, 100, 0.005, 50, 111},
      {"HP curve", 120, 999, 0.01, 10, 228},
      // An enemy's maximum HP from a record value of 20000: base 11600, max 88000.
      {"large record, level 1", 11600, 88000, 0.005, 1, 11600},
      {"large record, level 10", 11600, 88000, 0.005, 10, 18313},
      {"large record, level 40", 11600, 88000, 0.005, 40, 88000},
      {"large record, level 50", 11600, 88000, 0.005, 50, 97550},
      {"falling curve", 20, 0, 0.005, 46, -2},
      {"a level far out", 0, 288354, 0.005, 65535, 236360169},
      {"past the 32-bit top", 0, std::numeric_limits<std::int32_t>::max(), 0.005, 65535,
       std::numeric_limits<std::int32_t>::max()},
      {"past the 32-bit bottom", 0, std::numeric_limits<std::int32_t>::min(), 0.005, 65535,
       std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatCurveWide(c.base, c.max, c.factor, c.level), c.wide) << c.name;
    if (c.wide >= 0 && c.wide <= 0xFFFF) {
      EXPECT_EQ(StatCurve(c.base, c.max, c.factor, c.level), c.wide) << c.name;
    }
  }
  // The party's curve keeps its 16-bit wrap.
  EXPECT_EQ(StatCurve(11600, 88000, 0.005, 50), 97550 - 65536);
  EXPECT_EQ(StatCurve(20, 0, 0.005, 46), 65534);
}

}  // namespace
