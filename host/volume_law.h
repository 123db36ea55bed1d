#pragma once

#include <cstdint>

#include "host/export.h"

namespace host {

// The level in hundredths of a decibel for a volume on the callers' scale 0..65536:
// 2000 x log10(volume / 65536) truncated toward zero, not below -10000. A volume of 0 or less
// is silence (-10000), one above 65536 unity (0). The sound library and the movies share it.
QRV_HOST_API std::int32_t LevelFromVolume(std::int32_t volume);

}  // namespace host
