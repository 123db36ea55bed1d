#include "game/effects/support/spline.h"

#include <cmath>

#include "game/core/base/arena.h"

namespace {

// A point nearer than this fraction of the path's length to the point kept before it is a
// repeat. Repeats would make a parameter step of 0 (or one so small that the coefficients
// overflow) and turn the whole spline into NaN; this far below a pixel on any real path,
// dropping them changes nothing one can see.
constexpr double kRepeatFraction = 0x1p-47;

bool Usable(const SplinePoint& p) {
  // Also false for NaN.
  return std::fabs(p.x) <= Spline::kMaxCoordinate && std::fabs(p.y) <= Spline::kMaxCoordinate;
}

double Chord(double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  return std::sqrt(dx * dx + dy * dy);
}

double Chord(const SplinePoint& a, const SplinePoint& b) { return Chord(a.x, a.y, b.x, b.y); }

// Calls visit (slot, point) for the points the spline keeps and returns how many it keeps. A
// repeat is dropped, except that the path's last point takes the place of the point it
// repeats, so that the path still ends where it was asked to; a slot may be visited twice.
template <typename Visit>
std::int32_t ForEachKept(const SplinePoint* points, std::int32_t n, double near, Visit visit) {
  visit(0, points[0]);
  std::int32_t kept = 1;
  const SplinePoint* last = &points[0];
  const SplinePoint* beforeLast = nullptr;
  for (std::int32_t j = 1; j < n; ++j) {
    const SplinePoint& p = points[j];
    if (Chord(*last, p) > near) {
      visit(kept++, p);
      beforeLast = last;
      last = &p;
    } else if (j == n - 1 && beforeLast != nullptr && Chord(*beforeLast, p) > near) {
      visit(kept - 1, p);
      last = &p;
    }
  }
  return kept;
}

}  // namespace

void* Spline::Init(const SplinePoint* points, std::int32_t n, void* block) {
  count = 0;
  degenerate = true;
  t = mx = my = x = y = nullptr;
  if (n <= 0) return block;
  void* end = block == nullptr
                  ? nullptr
                  : static_cast<std::byte*>(block) + static_cast<std::size_t>(n) * kBytesPerPoint;
  if (points == nullptr) return end;

  const SplinePoint* firstUsable = nullptr;
  bool allUsable = true;
  double length = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    if (!Usable(points[j])) {
      allUsable = false;
    } else if (firstUsable == nullptr) {
      firstUsable = &points[j];
    }
    if (j > 0) length += Chord(points[j - 1], points[j]);
  }
  if (firstUsable == nullptr) return end;

  const auto attach = [&](std::int32_t kept) {
    void* storage =
        block != nullptr ? block : ArenaAlloc(static_cast<std::size_t>(kept) * kBytesPerPoint);
    count = kept;
    t = static_cast<double*>(storage);
    mx = t + kept;
    my = mx + kept;
    x = my + kept;
    y = x + kept;
    for (std::int32_t j = 0; j < kept; ++j) t[j] = mx[j] = my[j] = 0;
  };
  if (!allUsable) {
    attach(1);
    x[0] = firstUsable->x;
    y[0] = firstUsable->y;
    return end;
  }

  const double near = length * kRepeatFraction;
  attach(ForEachKept(points, n, near, [](std::int32_t, const SplinePoint&) {}));
  ForEachKept(points, n, near, [this](std::int32_t slot, const SplinePoint& p) {
    x[slot] = p.x;
    y[slot] = p.y;
  });
  if (count < 2) return end;

  degenerate = false;
  for (std::int32_t j = 1; j < count; ++j) t[j] = t[j - 1] + Chord(x[j - 1], y[j - 1], x[j], y[j]);
  const double total = t[count - 1];
  for (std::int32_t j = 1; j < count; ++j) t[j] /= total;
  SolveCoefficients(t, x, mx);
  SolveCoefficients(t, y, my);
  return end;
}

void Spline::Eval(SplinePoint& out, double at) const {
  if (count == 0) {
    out = {0, 0};
    return;
  }
  if (degenerate) {
    out = {x[0], y[0]};
    return;
  }
  const double clamped = at > 1 ? 1.0 : (at > 0 ? at : 0.0);
  out = {EvalAxis(clamped, t, x, mx), EvalAxis(clamped, t, y, my)};
}

void Spline::SolveCoefficients(const double* ts, const double* values, double* coefficients) const {
  const std::int32_t n = count;
  if (n <= 0) return;
  coefficients[0] = 0;
  coefficients[n - 1] = 0;
  if (n < 3) return;

  // Forward elimination of the tridiagonal rows 1..n-2, then back substitution.
  TempBlock work(static_cast<std::size_t>(n) * 2 * sizeof(double));
  double* diagonal = static_cast<double*>(work.Get());
  double* right = diagonal + n;
  for (std::int32_t i = 1; i <= n - 2; ++i) {
    const double hBefore = ts[i] - ts[i - 1];
    const double h = ts[i + 1] - ts[i];
    const double slopeBefore = (values[i] - values[i - 1]) / hBefore;
    const double slope = (values[i + 1] - values[i]) / h;
    diagonal[i] = 2 * (hBefore + h);
    right[i] = slope - slopeBefore;
    if (i > 1) {
      const double w = hBefore / diagonal[i - 1];
      diagonal[i] -= w * hBefore;
      right[i] -= w * right[i - 1];
    }
  }
  coefficients[n - 2] = right[n - 2] / diagonal[n - 2];
  for (std::int32_t i = n - 3; i >= 1; --i) {
    coefficients[i] = (right[i] - (ts[i + 1] - ts[i]) * coefficients[i + 1]) / diagonal[i];
  }
}

double Spline::EvalAxis(double at, const double* ts, const double* values,
                        const double* coefficients) const {
  if (count < 2) return count == 1 ? values[0] : 0.0;
  const std::int32_t last = count - 1;
  // The end exactly: the cubic at c = h may miss it by a rounding, and a path must end where
  // it was asked to.
  if (at >= ts[last]) return values[last];
  std::int32_t lo = 0;
  std::int32_t hi = last;
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (at <= ts[mid]) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const std::int32_t i = lo == 0 ? 0 : lo - 1;
  const double h = ts[i + 1] - ts[i];
  const double c = at - ts[i];
  const double m0 = coefficients[i];
  const double m1 = coefficients[i + 1];
  return values[i] + c * ((values[i + 1] - values[i]) / h - h * (2 * m0 + m1) +
                          c * (c * (m1 - m0) / h + 3 * m0));
}
