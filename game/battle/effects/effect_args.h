#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

// What a parent hands a child effect besides its two integer arguments. A child reads a word
// of its parent's, a burst record, a flight path or an image actor through these typed
// arguments; the parent's tree frees the child before or with itself, so whatever the
// argument points to outlives every read. Script operations never set one.

// A burst drawn by the burst children: fifteen words in this order.
struct BurstParams {
  // Screen point of the centre; -1 takes the child's start point (set after spawning).
  std::int32_t x;
  std::int32_t y;
  // Inner circle radius in percent of the outer one; 0 a filled disc.
  std::int32_t innerPercent;
  std::int32_t radius;
  // Life in frames.
  std::int32_t duration;
  // Outer and inner colour, 0..255 each. The textured burst reads these six words as texture
  // id, texture x, y, width, height and one ignored word.
  std::int32_t outerRed;
  std::int32_t outerGreen;
  std::int32_t outerBlue;
  std::int32_t innerRed;
  std::int32_t innerGreen;
  std::int32_t innerBlue;
  // Direction of travel and of the ring's turn, 0..255 a full turn.
  std::int32_t angle;
  // Pixels the centre travels along the angle at full size.
  std::int32_t travel;
  // Vertical scale of the ring in percent.
  std::int32_t squashPercent;
  // Non-zero: drawn also without the 3-D device.
  std::int32_t softwareToo;
};
static_assert(sizeof(BurstParams) == 60);

// Three points (x, y, z) of a curved flight in display units.
struct PathPoints {
  std::int16_t points[3][3];
};
static_assert(sizeof(PathPoints) == 18);

// An effect actor of the pool, by its index.
struct EffectActorIndex {
  std::int32_t index = -1;
  bool operator==(const EffectActorIndex&) const = default;
};

using EffectArg = std::variant<std::monostate, std::int32_t*, const BurstParams*, const PathPoints*,
                               EffectActorIndex>;

// The argument as the type the child expects; null (or -1) when the parent gave another.
template <typename T>
T EffectArgAs(const EffectArg& arg) {
  if (const T* value = std::get_if<T>(&arg)) return *value;
  if constexpr (std::is_same_v<T, EffectActorIndex>) {
    return EffectActorIndex{};
  } else {
    return nullptr;
  }
}
