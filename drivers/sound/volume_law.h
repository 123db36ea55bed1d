#pragma once

#include <cstdint>

namespace sonnel {

// The level in hundredths of a decibel for a volume on the callers' scale 0..65536:
// 2000 x log10(volume / 65536) truncated toward zero, not below -10000. A volume of 0 or less
// is silence (-10000), one above 65536 unity (0).
std::int32_t LevelFromVolume(std::int32_t volume);

}  // namespace sonnel
