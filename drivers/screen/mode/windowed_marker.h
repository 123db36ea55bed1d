#pragma once

#include "drivers/screen/mode/core_mode.h"

namespace screen {

// Ties the including file to the windowed routines (see core_mode.h). Static, so every object
// that includes it holds one reference, also when several routine files are compiled as one.
[[gnu::used]] static const int* const kCoreModeMarker = &qrv_screen_windowed_routines;

}  // namespace screen
