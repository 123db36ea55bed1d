// The cubic spline: its ends, constant speed through two points, the caller's block and the
// arena, the clamping of t, a path computed by hand, and paths with repeated, missing or
// unusable points.

#include "game/effects/support/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/core/base/arena.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Points = std::vector<SplinePoint>;

class SplineTest : public ::testing::Test {
 protected:
  void SetUp() override { ArenaInit(); }

  static SplinePoint At(const Spline& spline, double at) {
    SplinePoint p{-99, -99};
    spline.Eval(p, at);
    return p;
  }

  static Spline Make(const Points& points) {
    Spline spline;
    spline.Init(points.data(), static_cast<std::int32_t>(points.size()), nullptr);
    return spline;
  }
};

std::byte* Bytes(void* p) { return static_cast<std::byte*>(p); }

TEST_F(SplineTest, TZeroIsTheFirstPointAndTOneTheLast) {
  const std::vector<Points> paths = {
      {{3, -7}, {40, 12}},
      {{0, 0}, {100, 50}, {30, 200}},
      {{5, 5}, {60, -20}, {61, 40}, {-30, 44}, {-31, 90}, {200, 100}, {7.25, 3.5}},
  };
  for (const Points& path : paths) {
    const Spline spline = Make(path);
    EXPECT_FALSE(spline.degenerate);
    EXPECT_EQ(spline.count, static_cast<std::int32_t>(path.size()));
    EXPECT_EQ(At(spline, 0).x, path.front().x) << path.size();
    EXPECT_EQ(At(spline, 0).y, path.front().y) << path.size();
    EXPECT_EQ(At(spline, 1).x, path.back().x) << path.size();
    EXPECT_EQ(At(spline, 1).y, path.back().y) << path.size();
  }
}

TEST_F(SplineTest, TwoPointsAreAStraightLineAtConstantSpeed) {
  const Spline spline = Make({{2, -4}, {10, 12}});
  for (const double at : {0.25, 0.5, 0.75}) {
    EXPECT_NEAR(At(spline, at).x, 2 + 8 * at, 1e-12) << at;
    EXPECT_NEAR(At(spline, at).y, -4 + 16 * at, 1e-12) << at;
  }
}

TEST_F(SplineTest, EqualPointsGiveThatPointForEveryT) {
  const Spline spline = Make({{5, -3}, {5, -3}, {5, -3}, {5, -3}});
  EXPECT_TRUE(spline.degenerate);
  for (const double at : {0.0, 0.3, 1.0, -1.0, 2.0, kNaN}) {
    EXPECT_EQ(At(spline, at).x, 5) << at;
    EXPECT_EQ(At(spline, at).y, -3) << at;
  }
}

TEST_F(SplineTest, TheCallersBlockIsUsedInPlaceAndNothingComesFromTheArena) {
  const Points path = {{0, 0}, {10, 5}, {20, -5}, {30, 0}};
  alignas(8) std::byte block[4 * Spline::kBytesPerPoint];
  void* const bottom = ArenaBottom();
  Spline spline;
  void* const end = spline.Init(path.data(), 4, block);
  EXPECT_EQ(end, block + 4 * 40);
  EXPECT_EQ(ArenaBottom(), bottom);
  // t, mx, my, x, y in one run of the block.
  EXPECT_EQ(Bytes(spline.t), block);
  EXPECT_EQ(Bytes(spline.mx), block + 32);
  EXPECT_EQ(Bytes(spline.x), block + 96);
  EXPECT_EQ(Bytes(spline.y + 4), block + 160);
  EXPECT_EQ(spline.x[2], 20);
  EXPECT_EQ(spline.y[2], -5);
}

TEST_F(SplineTest, WithoutABlockTheArraysComeFromTheArena) {
  const Points path = {{0, 0}, {10, 5}, {20, -5}};
  std::byte* const bottom = Bytes(ArenaBottom());
  void* const top = ArenaTop();
  Spline spline;
  EXPECT_EQ(spline.Init(path.data(), 3, nullptr), nullptr);
  EXPECT_EQ(Bytes(spline.t), bottom);
  EXPECT_EQ(Bytes(ArenaBottom()), bottom + 3 * 40);
  // The solve's work block has been given back.
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(SplineTest, TOutsideZeroToOneIsClamped) {
  const Spline spline = Make({{1, 2}, {40, 10}, {80, -30}});
  for (const double at : {-0.5, -kInf, kNaN}) {
    EXPECT_EQ(At(spline, at).x, 1) << at;
    EXPECT_EQ(At(spline, at).y, 2) << at;
  }
  for (const double at : {1.5, kInf}) {
    EXPECT_EQ(At(spline, at).x, 80) << at;
    EXPECT_EQ(At(spline, at).y, -30) << at;
  }
}

// Chords 5, 6, 10 and 4 make the parameters 0, 1/5, 11/25, 21/25 and 1; the values were
// solved in exact fractions for the natural spline through these points.
TEST_F(SplineTest, AFivePointPathMatchesValuesComputedByHand) {
  const Spline spline = Make({{0, 0}, {3, 4}, {3, 10}, {11, 16}, {11, 20}});
  const double ts[] = {0, 0.2, 0.44, 0.84, 1};
  const double mx[] = {0, -24.993940862821134, 29.144449830344158, -28.26587493940863, 0};
  const double my[] = {0, 9.482549684924866, -13.936015511391178, 13.905719825496849, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(spline.t[i], ts[i], 1e-12) << i;
    EXPECT_NEAR(spline.mx[i], mx[i], 1e-9) << i;
    EXPECT_NEAR(spline.my[i], my[i], 1e-9) << i;
  }
  struct Case {
    double at;
    double x;
    double y;
  };
  const Case cases[] = {
      {0.1, 1.874909112942317, 1.857761754726127},
      {0.3, 2.976000767490709, 6.5662011229600905},
      {0.44, 3.0, 10.0},
      {0.5, 3.763205889481338, 11.099717038293747},
      {0.7, 8.46549018419777, 13.749638269510422},
      {0.9, 11.275592280659234, 17.364419231701405},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(At(spline, c.at).x, c.x, 1e-9) << c.at;
    EXPECT_NEAR(At(spline, c.at).y, c.y, 1e-9) << c.at;
  }
}

// A repeated point would make a parameter step of 0 and the whole spline NaN. It is dropped,
// and so is a point too close to the one before for the parameter to part them; the last
// point of a path takes the place of the point it repeats.
TEST_F(SplineTest, RepeatedPointsAreDropped) {
  struct Case {
    const char* name;
    Points given;
    Points same;  // the distinct path it must equal
  };
  const std::vector<Case> cases = {
      {"repeat", {{0, 0}, {10, 0}, {10, 0}, {20, 5}}, {{0, 0}, {10, 0}, {20, 5}}},
      {"first", {{0, 0}, {0, 0}, {10, 0}, {20, 5}}, {{0, 0}, {10, 0}, {20, 5}}},
      {"last", {{0, 0}, {10, 0}, {20, 5}, {20, 5}}, {{0, 0}, {10, 0}, {20, 5}}},
      {"three", {{1, 1}, {1, 1}, {9, 3}, {9, 3}, {9, 3}, {4, 8}}, {{1, 1}, {9, 3}, {4, 8}}},
      {"near", {{0, 0}, {1e-13, 0}, {500, 300}, {1000, 0}}, {{0, 0}, {500, 300}, {1000, 0}}},
      {"near-last",
       {{0, 0}, {500, 300}, {1000, 0}, {1000, 1e-13}},
       {{0, 0}, {500, 300}, {1000, 1e-13}}},
      {"denormal", {{0, 0}, {5e-324, 0}, {5e-324, 5e-324}, {100, 50}}, {{0, 0}, {100, 50}}},
  };
  for (const Case& c : cases) {
    const Spline given = Make(c.given);
    const Spline same = Make(c.same);
    ASSERT_EQ(given.count, static_cast<std::int32_t>(c.same.size())) << c.name;
    EXPECT_FALSE(given.degenerate) << c.name;
    for (int k = 0; k <= 64; ++k) {
      const SplinePoint p = At(given, k / 64.0);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.name << " " << k;
      EXPECT_EQ(p.x, At(same, k / 64.0).x) << c.name << " " << k;
      EXPECT_EQ(p.y, At(same, k / 64.0).y) << c.name << " " << k;
    }
    EXPECT_EQ(At(given, 0).x, c.given.front().x) << c.name;
    EXPECT_EQ(At(given, 0).y, c.given.front().y) << c.name;
    EXPECT_EQ(At(given, 1).x, c.given.back().x) << c.name;
    EXPECT_EQ(At(given, 1).y, c.given.back().y) << c.name;
  }
}

// No points, one point, or points that cannot be used give a spline that stays on the first
// usable point, or on (0, 0) when there is none.
TEST_F(SplineTest, MissingOrUnusablePointsGiveASplineOnOnePoint) {
  struct Case {
    const char* name;
    Points given;
    std::int32_t n;
    SplinePoint expected;
    std::int32_t count;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0, {0, 0}, 0},
      {"negative count", {{4, 4}, {8, 9}}, -3, {0, 0}, 0},
      {"one", {{7, -2}}, 1, {7, -2}, 1},
      {"NaN first", {{kNaN, 1}, {3, 4}, {5, 6}}, 3, {3, 4}, 1},
      {"NaN later", {{3, 4}, {5, kNaN}, {7, 8}}, 3, {3, 4}, 1},
      {"infinite", {{1, 2}, {kInf, 0}}, 2, {1, 2}, 1},
      {"all NaN", {{kNaN, kNaN}, {kNaN, 0}}, 2, {0, 0}, 0},
      {"oversized", {{1e300, 0}, {2, 3}, {4, 5}}, 3, {2, 3}, 1},
  };
  for (const Case& c : cases) {
    // The points sit in an exact-size heap block, so a read past them shows under ASan.
    const std::vector<SplinePoint> points = c.given;
    void* const bottom = ArenaBottom();
    Spline spline;
    EXPECT_EQ(spline.Init(points.data(), c.n, nullptr), nullptr) << c.name;
    EXPECT_TRUE(spline.degenerate) << c.name;
    EXPECT_EQ(spline.count, c.count) << c.name;
    if (c.count == 0) {
      EXPECT_EQ(ArenaBottom(), bottom) << c.name;
    }
    for (const double at : {0.0, 0.5, 1.0}) {
      EXPECT_EQ(At(spline, at).x, c.expected.x) << c.name << " " << at;
      EXPECT_EQ(At(spline, at).y, c.expected.y) << c.name << " " << at;
    }
  }
  // A caller's block is still passed over whole.
  alignas(8) std::byte block[3 * Spline::kBytesPerPoint];
  const Points nan = {{kNaN, 1}, {3, 4}, {5, 6}};
  Spline spline;
  EXPECT_EQ(spline.Init(nan.data(), 3, block), block + 3 * 40);
  EXPECT_EQ(spline.Init(nan.data(), 0, block), block);
}

}  // namespace
