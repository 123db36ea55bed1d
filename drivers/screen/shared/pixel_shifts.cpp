/*
 * Derives the record's channel shifts from a pixel format's masks.
 */
#include "drivers/screen/shared/pixel_shifts.h"

#include <bit>

namespace screen {
namespace {

void SetShift(std::int32_t& shift, std::uint32_t mask) {
  // Mask 0x07E0 is 11 bits wide, giving 11 - 1 - 4 = 6; masks below 0x10 give negative shifts.
  if (mask != 0) shift = static_cast<std::int32_t>(std::bit_width(mask)) - 1 - 4;
}

}  // namespace

void SetupPixelShifts(ScreenRecord* screen, std::uint32_t redMask, std::uint32_t greenMask,
                      std::uint32_t blueMask) {
  SetShift(screen->redShift, redMask);
  SetShift(screen->greenShift, greenMask);
  SetShift(screen->blueShift, blueMask);
}

}  // namespace screen
