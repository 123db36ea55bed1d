/*
 * Converts a hue, saturation and value to one packed pixel in integer arithmetic. The hue picks a
 * sector, and the sector decides which of four precomputed levels (top, low, falling, rising) goes
 * to each channel before rounding to 5 bits.
 */
#include "game/effects/base/hsv.h"

#include <algorithm>

namespace {

std::uint32_t To5(std::int64_t x) { return static_cast<std::uint32_t>((x * 31 + 0x8000) >> 16); }

}  // namespace

std::uint16_t HsvToRgb555(std::int32_t h, std::int32_t s, std::int32_t v) {
  const std::int64_t hue = h & 255;
  s = std::clamp(s, 0, 256);
  v = std::clamp(v, 0, 256);
  // 6h + 3 runs from 3 to 1533, so sector stays within 0..5; hue 43 gives 261, sector 1 with f =
  // 5.
  const std::int64_t d = 6 * hue + 3;
  const std::int64_t sector = d / 256;
  const std::int64_t f = d % 256;
  // Channels in 0..65536.
  const std::int64_t top = std::int64_t{v} * 256;
  const std::int64_t low = std::int64_t{v} * (256 - s);
  const std::int64_t falling = std::int64_t{v} * (65536 - s * f) / 256;
  const std::int64_t rising = std::int64_t{v} * (65536 - s * (256 - f)) / 256;
  std::int64_t r = 0;
  std::int64_t g = 0;
  std::int64_t b = 0;
  switch (sector) {
    case 0:
      r = top, g = rising, b = low;
      break;
    case 1:
      r = falling, g = top, b = low;
      break;
    case 2:
      r = low, g = top, b = rising;
      break;
    case 3:
      r = low, g = falling, b = top;
      break;
    case 4:
      r = rising, g = low, b = top;
      break;
    default:
      r = top, g = low, b = falling;
      break;
  }
  return static_cast<std::uint16_t>(To5(r) << 10 | To5(g) << 5 | To5(b));
}
