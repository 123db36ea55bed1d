#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The game's one rounding rule, shared by batches, meshes, tracks and the effects: half away
// from zero, computed as trunc (v + 0.5) for v >= 0 and trunc (v - 0.5) below, so the results
// match the stored data and the frames they were made for to the last bit.

inline double RoundHalfAway(double v) { return std::trunc(v >= 0 ? v + 0.5 : v - 0.5); }

// The same as an i32; values outside the i32 range are held to its ends and NaN gives 0, so
// that effect data can never make the conversion undefined.
inline std::int32_t RoundHalfAwayToI32(double v) {
  if (std::isnan(v)) return 0;
  const double r = RoundHalfAway(v);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(r);
}

// Division by 16 rounding toward minus infinity (an arithmetic shift): tile rows and columns of
// positions left of or above the map. The result keeps the argument's width.
template <typename T>
constexpr T FloorDiv16(T v) {
  return v >> 4;
}

// The remainder with the divisor's sign, as a tiling or a cycle needs it.
inline std::int64_t FloorMod64(std::int64_t a, std::int64_t b) {
  const std::int64_t r = a % b;
  return r != 0 && (r < 0) != (b < 0) ? r + b : r;
}

// A 64-bit intermediate held to the i32 range.
inline std::int32_t SaturateToI32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
