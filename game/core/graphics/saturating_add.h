#pragma once

#include <algorithm>
#include <cstdint>

// Adds two RGB555 pixels channel by channel, each sum held at 31; bit 15 is dropped. The tile
// compositor's additive ops and the weather streaks share it, so both brighten alike.
inline std::uint16_t SaturatingAdd(std::uint16_t p, std::uint16_t c) {
  return static_cast<std::uint16_t>(std::min(31, ((p >> 10) & 31) + ((c >> 10) & 31)) << 10 |
                                    std::min(31, ((p >> 5) & 31) + ((c >> 5) & 31)) << 5 |
                                    std::min(31, (p & 31) + (c & 31)));
}
