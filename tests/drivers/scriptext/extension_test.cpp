// The script extension's orbit values, which only the library itself can show.
#include "drivers/scriptext/extension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/support/ext_game_double.h"

namespace {

using qrvtest::ExtGameDouble;

// Calls OrbitActor for actor 0 with the arguments the tests do not vary set to 0. The resulting
// orbit is held by the library and not by `game`, so reset = 1 is what makes a call start from
// radius0 and angle0.
std::int32_t Orbit(ExtGameDouble& game, std::int32_t slot, std::int32_t dRadius,
                   std::int32_t dAngle, std::int32_t reset, std::int32_t radius0,
                   std::int32_t angle0, std::int32_t count) {
  return plugra::OrbitActor(game.View(), 0, slot, dRadius, dAngle, reset, radius0, angle0, 0,
                            count);
}

TEST(ExtensionOrbit, StoredAngleTurnsByTheFrameDivisor) {
  struct Case {
    std::int32_t divisor;
    std::int64_t angle;
  };
  // Angles are stored in 1/256 degree: 90 * 256 = 23040 for divisor 1, and half and a quarter of
  // that for 2 and 4.
  const Case cases[] = {{1, 23040}, {2, 11520}, {4, 5760}};
  for (const Case& c : cases) {
    ExtGameDouble game;
    game.SetFrameDivisor(c.divisor);
    Orbit(game, 0, 0, 90, 1, 30, 0, 1);
    EXPECT_EQ(plugra::CurrentOrbit().angle, c.angle) << c.divisor;
    EXPECT_EQ(plugra::CurrentOrbit().radius, 30);
  }
}

TEST(ExtensionOrbit, ACountOfZeroKeepsTheStoredValues) {
  ExtGameDouble game;
  Orbit(game, 0, 5, 3, 1, 20, 40, 2);
  const plugra::Orbit before = plugra::CurrentOrbit();
  // Reset is 1 with new start values 50 and 90, but a count of 0 returns 1 before any of them is
  // stored.
  EXPECT_EQ(Orbit(game, 0, 5, 3, 1, 50, 90, 0), 1);
  EXPECT_EQ(plugra::CurrentOrbit().radius, before.radius);
  EXPECT_EQ(plugra::CurrentOrbit().angle, before.angle);
}

TEST(ExtensionOrbit, TheAngleKeepsItsWidthAcrossManyCalls) {
  ExtGameDouble game;
  constexpr std::int32_t kBig = 1 << 30;
  Orbit(game, 0, 0, kBig, 1, 10, kBig, 3);
  for (int call = 0; call < 1000; ++call) Orbit(game, 0, 0, kBig, 0, 0, 0, 3);
  // The first call stores the start angle and adds one step, which makes 2, and the loop adds 1000
  // more. The total is about 2^48, far beyond 32 bits.
  EXPECT_EQ(plugra::CurrentOrbit().angle, std::int64_t{kBig} * 256 * 1002);
}

TEST(ExtensionOrbit, AVeryLargeAngleFoldsWithoutMovingTheActor) {
  // Near the top of 64 bits the angle is folded back by whole turns; every position stays
  // the one exact arithmetic gives.
  for (std::int64_t sign : {1, -1}) {
    ExtGameDouble game;
    const std::int64_t start = sign * ((std::int64_t{1} << 62) - 1000);
    plugra::RestoreOrbit({40, start});
    const std::int32_t dAngle = static_cast<std::int32_t>(sign * INT32_MAX);
    // The 128-bit sum is never folded, so it serves as the exact reference.
    __int128 exact = start;
    for (int call = 0; call < 4; ++call) {
      for (std::int32_t slot : {-3, 0, 5, INT32_MAX}) {
        const std::int64_t angleBefore = plugra::CurrentOrbit().angle;
        Orbit(game, slot, 0, dAngle, 0, 0, 0, 11);
        const __int128 angle = exact + __int128{dAngle} * 256;
        // Slots are 360 / 11 = 32 whole degrees apart. The product needs the wider type because 32
        // * INT32_MAX does not fit in 32 bits.
        const auto degrees =
            static_cast<std::int64_t>((__int128{360 / 11} * slot + angle / 256) % 360);
        const double rad = static_cast<double>(degrees) * 0.017453292519944444;
        EXPECT_EQ(game.Field(0, kExtDispPosX), static_cast<std::int32_t>(std::sin(rad) * 40) + 240)
            << call << " " << slot;
        // Undo this call so that every slot sees the same angle.
        plugra::RestoreOrbit({40, angleBefore});
      }
      // This call is not undone: it moves the stored angle on by one step, and `exact` follows.
      Orbit(game, 0, 0, dAngle, 0, 0, 0, 11);
      exact += __int128{dAngle} * 256;
      const std::int64_t stored = plugra::CurrentOrbit().angle;
      // One step is below 2^31 * 256 = 2^39, so the limit leaves room for a step past 2^62 but not
      // for unchecked growth.
      EXPECT_LE(stored < 0 ? -stored : stored, (std::int64_t{1} << 62) + (std::int64_t{1} << 40));
    }
  }
}

}  // namespace
