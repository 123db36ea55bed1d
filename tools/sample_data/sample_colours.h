#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Colours of the sample's effect data.

namespace qrvtools {

// An RGB555 colour; each channel held to 0..31.
constexpr std::uint16_t HeldRgb555(int r, int g, int b) {
  return static_cast<std::uint16_t>(std::clamp(r, 0, 31) << 10 | std::clamp(g, 0, 31) << 5 |
                                    std::clamp(b, 0, 31));
}

// An opacity 0..1 as a byte.
inline std::uint8_t AlphaByte(double a) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(a * 255.0)), 0, 255));
}

}  // namespace qrvtools
