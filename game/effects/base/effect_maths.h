#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "game/core/graphics/primitive_batch.h"

// Small arithmetic the effects share, written once so that negative scroll values, wrapping
// clocks and zero-length vectors behave the same in every effect.

inline constexpr double kPi = std::numbers::pi;
// White as the 3-D device's RGB part of a vertex colour.
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// Division and modulo rounding toward minus infinity (a negative scroll still lands in the
// right tile); a divisor of 0 answers 0.
inline std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  const std::int64_t q = static_cast<std::int64_t>(a) / b;
  const bool inexact = static_cast<std::int64_t>(a) % b != 0;
  return static_cast<std::int32_t>(inexact && ((a < 0) != (b < 0)) ? q - 1 : q);
}
inline std::int32_t FloorMod(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  const std::int64_t r = static_cast<std::int64_t>(a) % b;
  return static_cast<std::int32_t>(r != 0 && ((r < 0) != (b < 0)) ? r + b : r);
}

// Arithmetic shifts with the sign kept; a left shift wraps in 32 bits like the fixed-point
// code it stands for.
inline std::int32_t ShiftRight(std::int32_t v, int s) { return v >> s; }
inline std::int32_t ShiftLeft(std::int32_t v, int s) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << s);
}

// Clock arithmetic in u32: the product wraps, and only its low bits are used.
inline std::uint32_t ClockProduct(std::uint32_t a, std::uint32_t b) { return a * b; }

// 16.16 x 16.16 -> 16.16 through 64 bits, keeping the low 32 bits of the result.
inline std::int32_t MulFixed16(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>((static_cast<std::int64_t>(a) * b) >> 16));
}

// sqrt of max (x, 0): rounding can make a squared distance slightly negative.
inline double ClampedSqrt(double x) { return x > 0 ? std::sqrt(x) : 0.0; }

// v scaled to length 1, or `fallback` when v has no length (or is not finite).
inline Vector3 SafeUnit(const Vector3& v, const Vector3& fallback) {
  const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                  static_cast<double>(v.z) * v.z);
  if (!(length > 0) || !std::isfinite(length)) return fallback;
  return Vector3{static_cast<float>(v.x / length), static_cast<float>(v.y / length),
                 static_cast<float>(v.z / length)};
}

// The sine table by angle (256 to a turn, any integer), 16.16.
inline std::int32_t SineAt(std::int32_t angle) { return SineTable[angle & 255]; }
inline std::int32_t CosineAt(std::int32_t angle) { return SineTable[(angle + 64) & 255]; }

// A double cut toward zero into an i32, held to +-1e9 and NaN giving 0, so that effect data can
// never make the conversion undefined.
inline std::int32_t TruncHeld(double v) {
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9));
}
