#pragma once

#include "drivers/screen/pixel_layout.h"

// The channel layout of the library being built, set by the build (QRV_SCREEN_LAYOUT = Rgb565
// or Rgb555). Only the sources of one build include this; the display mode is the marker of the
// mode library linked (mode/core_mode.h).

#if !defined(QRV_SCREEN_LAYOUT)
#error "QRV_SCREEN_LAYOUT is set by the screen library's build"
#endif

namespace screen {

using BuildLayout = QRV_SCREEN_LAYOUT;

}  // namespace screen
