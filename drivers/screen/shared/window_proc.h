#pragma once

#include <cstdint>

#include "host/window_messages.h"

namespace screen {

// The client size below which the window never shrinks.
inline constexpr int kMinClientWidth = 64;
inline constexpr int kMinClientHeight = 48;

// The screen window's own procedure, for both display modes: handles what belongs to the
// window and passes everything else to the game's procedure.
std::intptr_t ScreenWndProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);

}  // namespace screen
