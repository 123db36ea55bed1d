// spline: the input is a point list of up to 64 points of any doubles (NaN, infinities, huge
// and denormal values among them), a count that may be negative, a caller's block or none, and
// parameters t of any value (see qrvtools::ReadSplineFuzzInput). Init and Eval must not crash;
// when every point is finite every answer is finite; when every point is usable the spline
// starts on the first one, otherwise it stays on one of the given points or on (0, 0). The
// caller's block is used exactly, and the solve gives its work block back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/require.h"
#include "game/core/base/arena.h"
#include "game/effects/support/spline.h"
#include "tools/fuzz_seeds/spline_input.h"

namespace {

bool Finite(const SplinePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool Usable(const SplinePoint& p) {
  return std::fabs(p.x) <= Spline::kMaxCoordinate && std::fabs(p.y) <= Spline::kMaxCoordinate;
}

bool Same(const SplinePoint& a, const SplinePoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qrvtools::SplineFuzzInput;
  const SplineFuzzInput input = qrvtools::ReadSplineFuzzInput(std::span(data, size));
  const std::size_t count = input.points.size() / 2;

  // Exact-size copies, so that a read or write past them is seen by the address sanitizer.
  auto points = std::make_unique<SplinePoint[]>(count);
  bool finite = true;
  bool usable = true;
  for (std::size_t k = 0; k < count; ++k) {
    points[k] = {input.points[2 * k], input.points[2 * k + 1]};
    finite = finite && Finite(points[k]);
    usable = usable && Usable(points[k]);
  }
  const bool negative = (input.options & SplineFuzzInput::kNegativeCount) != 0;
  const auto n = static_cast<std::int32_t>(negative ? -static_cast<std::int32_t>(count) : count);
  const std::size_t blockBytes = negative ? 0 : count * Spline::kBytesPerPoint;
  std::unique_ptr<double[]> block;
  if (input.options & SplineFuzzInput::kCallerBlock) {
    block = std::make_unique<double[]>(blockBytes / sizeof(double));
  }

  ArenaInit();
  void* const top = ArenaTop();
  Spline spline;
  void* const end = spline.Init(count == 0 ? nullptr : points.get(), n, block.get());
  Require(ArenaTop() == top);
  Require(end == (block ? static_cast<void*>(reinterpret_cast<std::byte*>(block.get()) + blockBytes)
                        : nullptr));
  Require(spline.count >= 0 && static_cast<std::size_t>(spline.count) <= count);
  Require(spline.degenerate == (spline.count < 2));

  const bool onPath = usable && !negative && count > 0;
  if (!onPath) Require(spline.degenerate);
  std::vector<double> ts = input.ts;
  ts.push_back(0);
  ts.push_back(1);
  for (const double t : ts) {
    SplinePoint p{};
    spline.Eval(p, t);
    if (finite) Require(Finite(p));
    if (onPath && !(t > 0)) Require(Same(p, points[0]));
    if (spline.degenerate) {
      bool given = Same(p, SplinePoint{0, 0});
      for (std::size_t k = 0; k < count && !given; ++k) given = Same(p, points[k]);
      Require(given);
    }
  }
  return 0;
}
