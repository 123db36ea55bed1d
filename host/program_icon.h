#pragma once

#include <array>
#include <cstdint>

#include "host/export.h"

namespace host {

inline constexpr int kProgramIconSize = 32;

// The project's own program icon, shown by the game window and the settings tool: a blue gem
// with a light rim, row by row, ARGB8888 (0 is transparent).
QRV_HOST_API std::array<std::uint32_t, kProgramIconSize * kProgramIconSize> ProgramIconPixels();

}  // namespace host
