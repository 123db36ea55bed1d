// The star field of the camera flight: seeding, the far bound, births on the view's edge and
// in the quadrants, and stars that reach the camera.

#include "game/effects/event_scene/star_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/random.h"
#include "tests/game/effects/event_scene/event_scene_seq2_fixture.h"

namespace {

using seq2test::FlightData;
using seq2test::FlightListSpy;

TEST(StarsTest, SeedingStopsWhenThePoolIsFull) {
  StarField stars;
  for (int i = 0; i < 900; ++i) ASSERT_NE(stars.Pool().Take(), nullptr);
  host::SeedRandom(5);
  stars.Seed(256, 0);
  EXPECT_EQ(stars.LiveCount(), kStarCapacity);
  stars.Clear();
  stars.Seed(256, 0);
  EXPECT_EQ(stars.LiveCount(), 256);
}

TEST(StarsTest, FarBoundAndStreakLength) {
  EXPECT_FLOAT_EQ(StarField::FarBound(0, 0), 2500);
  EXPECT_FLOAT_EQ(StarField::FarBound(30, 45), 2500 + (900 + 2025) / 15.0f);
  // Held at 20 before t = 220, a cubic to 400 at 250, then 400.
  const struct {
    float t;
    float length;
  } cases[] = {{0, 20},    {100, 20}, {220, 20}, {235, 20 * 1.5f + 260 * 0.125f + 100 * 0.25f},
               {250, 400}, {400, 400}};
  for (const auto& c : cases) EXPECT_NEAR(StarField::StreakLength(c.t), c.length, 1e-3) << c.t;
}

TEST(StarsTest, TheLargestNumberPicksQuadrantThree) {
  StarField stars;
  {
    host::ScopedRandomScript script({32767, 32767, 32767});
    stars.AddStreaks(1, 100);
  }
  ASSERT_EQ(stars.LiveCount(), 1);
  const Star& star = *stars.Pool().begin();
  // Offset (170, 106): d = (28900 + 11236) / 15 + 2500 = 5175.
  EXPECT_NEAR(star.x, 5175 * 170 / 80.0f, 1e-2);
  EXPECT_NEAR(star.y, 5175 * 106 / 80.0f, 1e-2);
  EXPECT_NEAR(star.z, 100 - 5175, 1e-3);
  // Quadrants 0..2 by the first number.
  const struct {
    int rand;
    float sx;
    float sy;
  } cases[] = {{0, -1, 1}, {8192, 1, -1}, {16384, -1, -1}};
  for (const auto& c : cases) {
    StarField field;
    host::ScopedRandomScript script({c.rand, 0, 0});
    field.AddStreaks(1, 0);
    const Star& s = *field.Pool().begin();
    EXPECT_EQ(std::signbit(s.x), c.sx < 0) << c.rand;
    EXPECT_EQ(std::signbit(s.y), c.sy < 0) << c.rand;
  }
}

TEST(StarsTest, AdvancingStarsStartOnTheViewEdge) {
  // g = 0.5: the middle of the top edge, direction (0, -159.5, -80) at speed 80.
  StarField stars;
  {
    host::ScopedRandomScript script({4096, 0});
    stars.AddAdvancing(1, 10);
  }
  const Star& star = *stars.Pool().begin();
  const float length = std::hypot(159.5f, 80.0f);
  EXPECT_NEAR(star.x, 80 * 0.0f / length, 1e-2);
  EXPECT_NEAR(star.y, 80 * -159.5f / length, 1e-2);
  EXPECT_NEAR(star.z, 80 * -80 / length + 10, 1e-2);
}

// Stars at, behind and just in front of the camera: freed before any projection, never plotted
// mirrored, and the streaks' lines stay finite with their tails in front of the camera.
TEST(StarsTest, StarsReachingTheCameraAreFreedUnplotted) {
  qrvtest::EffectBench bench(seq2test::FlightOptions(FlightData{}, true));
  const RECT view{16, 16, 528, 336};
  for (const int pass : {0, 1, 2}) {
    SCOPED_TRACE(pass);
    StarField stars;
    const float height = 100;
    for (const float depth : {0.0f, 0.5f, 5.0f, -1.0f}) {
      Star* star = stars.Pool().Take();
      *star = Star{20, 10, height + depth};
    }
    Star* kept = stars.Pool().Take();
    *kept = Star{20, 10, height - 200};
    const std::vector<std::uint16_t> before = bench.BackPixels(view);
    FlightListSpy spy;
    if (pass == 0) stars.DrawAdvancing(height);
    if (pass == 1) stars.DrawStreaks(height, 300, false);
    if (pass == 2) stars.DrawStreaks(height, 300, true);
    if (pass < 2) {
      EXPECT_EQ(stars.LiveCount(), 1);
      // Only the kept star's pixel at (272 - 8, 176 - 4) changed.
      const std::vector<std::uint16_t> after = bench.BackPixels(view);
      int changed = 0;
      for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
      EXPECT_LE(changed, 1);
      EXPECT_EQ(bench.BackPixels(RECT{264, 172, 265, 173})[0], 0xFFFF);
    } else {
      EXPECT_EQ(stars.LiveCount(), 1);
      for (const auto& list : spy.lists) {
        for (const D3DTLVERTEX& v : list.vertices) {
          EXPECT_TRUE(std::isfinite(v.sx) && std::isfinite(v.sy));
        }
      }
    }
  }
}

}  // namespace
