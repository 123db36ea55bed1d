#pragma once

#include <cstdint>

// The window messages every plug-in library and the game program exchange with the host's
// window layer. The numbers are this engine's own; only the game thread's end message has a
// fixed value, because the game posts it by number.

namespace host {
class Window;
}

// The host's window object; opaque to the game and the plug-ins.
using WindowHandle = host::Window*;

// A window procedure: (window, message, wParam, lParam) -> result.
using WindowProc = std::intptr_t (*)(WindowHandle window, std::uint32_t message,
                                     std::uintptr_t wParam, std::intptr_t lParam);

// The window is being destroyed. 0 / 0.
inline constexpr std::uint32_t kWmDestroy = 0x0001;
// The window needs repainting. 0 / 0.
inline constexpr std::uint32_t kWmPaint = 0x0002;
// The user asked to close the window. 0 / 0.
inline constexpr std::uint32_t kWmClose = 0x0003;
// The program became active (1) or inactive (0). wParam 1 or 0 / 0.
inline constexpr std::uint32_t kWmActivateApp = 0x0004;
// The pointer moved over a window. wParam the window under the pointer / lParam hit-test code.
inline constexpr std::uint32_t kWmSetCursor = 0x0005;
// A key was released. wParam virtual key / 0.
inline constexpr std::uint32_t kWmKeyUp = 0x0006;
// A system command. wParam the command / 0.
inline constexpr std::uint32_t kWmSysCommand = 0x0007;
// Minimum window size request. 0 / lParam pointer to a MinMaxInfo.
inline constexpr std::uint32_t kWmGetMinMaxInfo = 0x0008;
// The music driver's end-of-song notice. wParam kMciNotifySuccessful / lParam device id.
inline constexpr std::uint32_t kMmMciNotify = 0x0009;
// Ends the message loop. wParam exit code / 0.
inline constexpr std::uint32_t kWmQuit = 0x000A;
// Thread message of the game thread's end. 0 / 0.
inline constexpr std::uint32_t kGameThreadEnded = 0x0500;

// Hit-test code of kWmSetCursor: the pointer is over the client area.
inline constexpr std::intptr_t kHtClient = 1;
// Virtual key of kWmKeyUp: PrintScreen.
inline constexpr std::uintptr_t kVkSnapshot = 1;
// System command of kWmSysCommand: the keyboard asks for the system menu.
inline constexpr std::uintptr_t kScKeyMenu = 0xF100;
// wParam of kMmMciNotify: the song played to its end.
inline constexpr std::uintptr_t kMciNotifySuccessful = 1;

// The record kWmGetMinMaxInfo points to: the smallest client size the window accepts.
struct MinMaxInfo {
  std::int32_t minWidth;
  std::int32_t minHeight;
};
