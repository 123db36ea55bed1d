// Seeds of the spline fuzz target: plain paths, repeated and nearly repeated points, counts of
// 0, 1 and 64, unusable coordinates and parameters outside 0..1.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/fuzz_seeds/spline_input.h"

namespace {

using qrvtools::SplineFuzzInput;

constexpr double kDoubleNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kDoubleInfinity = std::numeric_limits<double>::infinity();

// Parameters across 0..1 and the ones the spline has to clamp.
const std::vector<double> kTs = {
    0, 0.1, 0.25, 0.5, 0.75, 0.9, 1, -0.5, 1.5, kDoubleInfinity, kDoubleNan, 1e-300, 0.999999999};

// `points` is a flat x, y list, so BuildSplineFuzzInput writes half its size as the count. The arc
// seeds hold 10 doubles: count 5, then 80 bytes of points and 13 * 8 = 104 of parameters, 186
// bytes with the two leading ones.
void WriteSpline(const std::filesystem::path& folder, const std::string& name,
                 std::vector<double> points, std::uint8_t options = 0) {
  SplineFuzzInput input;
  input.options = options;
  input.points = std::move(points);
  input.ts = kTs;
  qrvtools::WriteSeed(folder, name, qrvtools::BuildSplineFuzzInput(input));
}

void WriteSplineSeeds(const std::filesystem::path& folder) {
  const std::vector<double> arc = {0, 0, 3, 4, 3, 10, 11, 16, 11, 20};
  WriteSpline(folder, "arc-arena", arc);
  WriteSpline(folder, "arc-block", arc, SplineFuzzInput::kCallerBlock);
  WriteSpline(folder, "arc-negative-count", arc, SplineFuzzInput::kNegativeCount);
  WriteSpline(folder, "line", {-40, 12, 300, 90});
  WriteSpline(folder, "one-point", {7, -2});
  WriteSpline(folder, "no-points", {});
  WriteSpline(folder, "all-equal", {5, 5, 5, 5, 5, 5});
  WriteSpline(folder, "repeat", {0, 0, 10, 0, 10, 0, 20, 5}, SplineFuzzInput::kCallerBlock);
  WriteSpline(folder, "repeat-last", {0, 0, 10, 0, 20, 5, 20, 5});
  // The 1e-13 steps are tiny but not zero, so an exact comparison of neighbours does not see them
  // as repeats.
  WriteSpline(folder, "near-repeat", {0, 0, 1e-13, 0, 500, 300, 1000, 0, 1000, 1e-13});
  // 5e-324 is the smallest positive double; its square, like that of 1e-300, underflows to 0.
  WriteSpline(folder, "denormal-steps", {0, 0, 5e-324, 0, 5e-324, 5e-324, 1e-300, 1e-300, 100, 50});
  WriteSpline(folder, "nan", {kDoubleNan, 1, 3, 4, 5, 6});
  WriteSpline(folder, "infinite", {1, 2, kDoubleInfinity, 0, 3, -kDoubleInfinity});
  // Finite coordinates, but 1e300 squared overflows to infinity, while 0x1p500 squared is 2^1000
  // and still fits a double.
  WriteSpline(folder, "huge", {1e300, 0, -1e300, 1e300, 0x1p500, -0x1p500, 0x1p499, 0});
  std::vector<double> zigzag;
  // 64 points is kMaxPoints, and 64 % 65 leaves the count whole. y alternates: (0, -40), (7.5,
  // 41), (15, -40) and so on to (472.5, 103).
  for (int k = 0; k < 64; ++k) {
    zigzag.push_back(k * 7.5);
    zigzag.push_back(k % 2 == 0 ? -40.0 : 40.0 + k);
  }
  WriteSpline(folder, "zigzag-64", zigzag, SplineFuzzInput::kCallerBlock);
}

}  // namespace

QRV_SEED_WRITER("spline", WriteSplineSeeds);
