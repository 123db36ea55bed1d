#pragma once

#include <cstdint>

#include "host/window_messages.h"

// The game's window procedure, handed to InitScreen: the screen library's window passes it
// every message it does not handle itself. Window thread.
std::intptr_t GameWndProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam);
