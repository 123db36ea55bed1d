/*
 * Turns raw joystick positions into signed axis values, with a dead zone around the centre.
 */
#include "drivers/input/stick_axes.h"

namespace tactis {

std::int32_t ScaleAxis(std::int32_t position, std::int32_t minimum, std::int32_t maximum) {
  if (maximum <= minimum) return 0;
  const std::int64_t travel = std::int64_t{maximum} - minimum;
  const std::int64_t v = (std::int64_t{position} - minimum) * 2000 / travel - 1000;
  // With a range of 0..65535, position 16383 gives -501 and is kept, while 16384 gives -500 and
  // becomes 0.
  if (v >= -500 && v < 500) return 0;
  return static_cast<std::int32_t>(v);
}

std::int32_t ScaleStickAxis(std::int16_t value) {
  constexpr std::int32_t kHalfTravel = 32767;
  constexpr std::int32_t kDead = kHalfTravel * kStickDeadZone / 10000;
  constexpr std::int32_t kFull = kHalfTravel * kStickSaturation / 10000;
  // Folds -32768 onto 32767, so both directions share one magnitude range.
  const std::int32_t magnitude = value < 0 ? (value == -32768 ? kHalfTravel : -value) : value;
  std::int32_t scaled = 0;
  if (magnitude >= kFull) {
    scaled = kStickRange;
  } else if (magnitude > kDead) {
    // Counts from the dead zone's edge, so the value rises from 0 without a jump.
    scaled = (magnitude - kDead) * kStickRange / (kFull - kDead);
  }
  return value < 0 ? -scaled : scaled;
}

}  // namespace tactis
