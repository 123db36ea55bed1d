#pragma once

#include "drivers/screen/pixel_layout.h"

// What the library being built is: its channel layout and its display mode, set by the build
// (QRV_SCREEN_LAYOUT = Rgb565 or Rgb555, QRV_SCREEN_FULL_SCREEN = 0 or 1). Only the sources of
// one build include this.

#if !defined(QRV_SCREEN_LAYOUT) || !defined(QRV_SCREEN_FULL_SCREEN)
#error "QRV_SCREEN_LAYOUT and QRV_SCREEN_FULL_SCREEN are set by add_screen_driver"
#endif

namespace screen {

using BuildLayout = QRV_SCREEN_LAYOUT;
inline constexpr bool kFullScreen = QRV_SCREEN_FULL_SCREEN != 0;

}  // namespace screen
