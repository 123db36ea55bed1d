#include "game/core/data/level_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/data/data_tables.h"

namespace {

// 1521 = 39 * 39: the curve's second-order term spread over levels 1..40.
constexpr double kCurveScale = 1.0 / 1521.0;

// The curve's value rounded half away from zero, still in double precision.
double RoundedCurve(int base, int max, double factor, int level) {
  const double d = static_cast<double>(max) - base;
  double v;
  if (level >= 40) {
    v = max + d * 0.0125 * (static_cast<double>(level) - 40);
  } else {
    const double h = d * factor;
    const double q = (d - 39 * h) * kCurveScale;
    const double steps = static_cast<double>(level) - 1;
    v = base + h * steps + q * steps * steps;
  }
  return std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
}

}  // namespace

std::uint16_t StatCurve(int base, int max, double factor, int level) {
  const double rounded = RoundedCurve(base, max, factor, level);
  // Levels far outside 0..50 give values no 64-bit integer holds; keep the conversion defined.
  if (!(std::fabs(rounded) < 9.0e18)) return 0;
  return static_cast<std::uint16_t>(static_cast<std::int64_t>(rounded));
}

std::int32_t StatCurveWide(int base, int max, double factor, int level) {
  const double rounded = RoundedCurve(base, max, factor, level);
  if (std::isnan(rounded)) return 0;
  return static_cast<std::int32_t>(
      std::clamp(rounded, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                 static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

int GetLevelExp(int level) {
  if (level < 0) return 0;
  if (level >= kMaxLevel) return 0xFFFF;
  const ExpTable* table = DataTables::Current()->GetExpTable();
  return table != nullptr ? table->threshold[level] : 0;
}
