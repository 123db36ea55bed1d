#pragma once

#include <cstddef>
#include <cstdint>

// One point of a path, and what Spline::Eval answers.
struct SplinePoint {
  double x;
  double y;
};

// A natural cubic spline through a list of 2-D points, parameterised by the chord length
// normalised to 0..1, so that something can fly along a curved path as t runs from 0 to 1.
//
// Paths are generated and their counts come from data, so Init accepts any list: repeated
// points (and points so close to the previous one that the parameter could not tell them
// apart) are dropped, and a list without two usable distinct points gives a spline that stays
// on one point. Eval answers finite values for every list of finite points.
class Spline {
 public:
  // Bytes of the caller's block per point: t, mx, my, x and y.
  static constexpr std::size_t kBytesPerPoint = 5 * sizeof(double);
  // Coordinates beyond this are treated like NaN: the chord lengths are taken from squares,
  // which would overflow not far above it.
  static constexpr double kMaxCoordinate = 0x1p500;

  // Copies the points into `block` (n x kBytesPerPoint bytes owned by the caller) or, when
  // it is null, into an arena block, and computes the parameter and the coefficients.
  // Returns the address just past the caller's block, or null when it got null. A count of
  // 0 or less gives a spline on (0, 0) and takes no memory; a NaN, infinite or oversized
  // coordinate gives a spline on the first point whose coordinates are usable.
  void* Init(const SplinePoint* points, std::int32_t n, void* block);

  // The point at parameter `at`, clamped to 0..1 (a negative or NaN `at` counts as 0).
  void Eval(SplinePoint& out, double at) const;

  // One axis of Init: the natural-end coefficients of `values` over `ts` (count entries each),
  // solved in a temporary arena block.
  void SolveCoefficients(const double* ts, const double* values, double* coefficients) const;
  // One axis of Eval, for `at` in 0..1.
  double EvalAxis(double at, const double* ts, const double* values,
                  const double* coefficients) const;

  // Number of points kept; 0 only for a spline on (0, 0).
  std::int32_t count = 0;
  // True when fewer than two distinct points were kept: Eval answers the first point.
  bool degenerate = true;
  // count entries each, in one block: the parameter of each point, the coefficients of x and
  // y (second derivatives divided by 6) and the points.
  double* t = nullptr;
  double* mx = nullptr;
  double* my = nullptr;
  double* x = nullptr;
  double* y = nullptr;
};
