#pragma once

#include "host/display.h"

namespace screen {

// The full-screen builds' display-mode test: sets *found for a 640x480 mode with the build's
// channel masks; always asks for the next mode (true).
template <class Layout>
bool EnumModeCallback(const host::DisplayMode& mode, bool* found);

}  // namespace screen
