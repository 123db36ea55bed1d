/*
 * Checks both ways EffectCurve reads a value from a short table of points: straight segments held
 * flat beyond the ends, and one polynomial through all points that runs on outside them.
 */
#include "game/battle/shapes/effect_curve.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectCurveTest, BrokenLineIsLinearBetweenPointsAndHoldsItsEnds) {
  const CurvePoint points[] = {{0, 0}, {6400, 255}, {12'800, 100}};
  const struct {
    double t;
    double value;
  } cases[] = {{-500, 0},     {0, 0},        {3200, 127.5}, {6400, 255},
               {9600, 177.5}, {12'800, 100}, {20'000, 100}};
  // 3200 is halfway to 6400, so 255 / 2 = 127.5; 9600 is halfway from 255 down to 100, so 177.5.
  // Times outside the table take the nearest end's value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_DOUBLE_EQ(EffectCurve::BrokenLine(points, 3, c.t), c.value);
  }
}

TEST(EffectCurveTest, LagrangeRunsThroughItsPointsAndExtrapolates) {
  // y = 48 - t / 100 + t² / 1,280,000... checked at the points and one value each side.
  const CurvePoint parabola[] = {{0, 48}, {6400, 16}, {12'800, 0}};
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(parabola, 3, 0), 48);
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(parabola, 3, 6400), 16);
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(parabola, 3, 12'800), 0);
  // (t - 6400)(t - 12800) / 81,920,000 * 48 - t (t - 12800) / 40,960,000 * 16 at 3200:
  // 48 * 0.375 + 16 * 0.75 = 30.
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(parabola, 3, 3200), 30);
  // Before the first point, at -6400: 48 * 3 - 16 * 3 + 0 * 1 = 96.
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(parabola, 3, -6400), 96);
  const CurvePoint line[] = {{0, 10}, {10, 30}};
  // Two points give a line of slope 2, so -5 yields 10 - 10 = 0.
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(line, 2, -5), 0);
  // A cubic through four points of y = t³.
  const CurvePoint cubic[] = {{0, 0}, {1, 1}, {2, 8}, {3, 27}};
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(cubic, 4, 4), 64);
}

TEST(EffectCurveTest, EqualAbscissaeAreRefused) {
  // Equal abscissae would make the polynomial's divisors zero. With NDEBUG the first point's value
  // is expected back; otherwise the call has to end the process with this message.
  const CurvePoint flat[] = {{0, 7}, {0, 9}, {0, 11}};
#ifdef NDEBUG
  EXPECT_DOUBLE_EQ(EffectCurve::Lagrange(flat, 3, 0), 7);
#else
  EXPECT_DEATH(EffectCurve::Lagrange(flat, 3, 0), "share an abscissa");
#endif
}

}  // namespace
