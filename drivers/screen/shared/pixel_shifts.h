#pragma once

#include <cstdint>

#include "drivers/screen/screen_record.h"

namespace screen {

// Stores each channel's shift: the number of the highest set bit of its mask minus 4, so that
// a 5-bit value shifted by it fills the top five bits of the channel. A mask of 0 leaves the
// shift as it was.
void SetupPixelShifts(ScreenRecord* screen, std::uint32_t redMask, std::uint32_t greenMask,
                      std::uint32_t blueMask);

}  // namespace screen
