#pragma once

#include <cassert>
#include <cstdint>

// One point of a curve: an abscissa (usually a clock) and its value.
struct CurvePoint {
  double x;
  double y;
};

// The curves the effect shapes follow, in double precision and without allocation. Callers
// truncate where a shape wants whole numbers.
struct EffectCurve {
  // Linear between the listed points (abscissae rising), the end values held outside them.
  static double BrokenLine(const CurvePoint* points, std::int32_t n, double t) {
    if (n <= 0) return 0;
    if (t <= points[0].x) return points[0].y;
    for (std::int32_t i = 1; i < n; ++i) {
      if (t <= points[i].x) {
        const CurvePoint& a = points[i - 1];
        const CurvePoint& b = points[i];
        if (b.x == a.x) return b.y;
        return a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x);
      }
    }
    return points[n - 1].y;
  }

  // The polynomial through 2..4 points (line, parabola, cubic), also outside their range. Two
  // equal abscissae make no polynomial: a debug build stops, a release build answers the first
  // point's value.
  static double Lagrange(const CurvePoint* points, std::int32_t n, double t) {
    if (n <= 0) return 0;
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = i + 1; j < n; ++j) {
        assert(points[i].x != points[j].x && "curve points share an abscissa");
        if (points[i].x == points[j].x) return points[0].y;
      }
    }
    double sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      double term = points[i].y;
      for (std::int32_t j = 0; j < n; ++j) {
        if (j != i) term = term * (t - points[j].x) / (points[i].x - points[j].x);
      }
      sum += term;
    }
    return sum;
  }
};
