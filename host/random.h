#pragma once

#include <cstdint>

#include "host/export.h"

namespace host {

// The game's random numbers: x := x * 214013 + 2531011, result (x >> 16) & 0x7FFF, so 0..32767.
// The state is per thread and starts at 1 in every thread.
QRV_HOST_API void SeedRandom(std::uint32_t seed);
QRV_HOST_API int NextRandom();

}  // namespace host
