/*
 * Handles the screen window's messages, answering destroy and minimum size itself and passing the
 * others to the game's procedure, or to the host's default when there is none. The record is read
 * from the window's user data, which must be set before messages that use it arrive.
 */
#include "drivers/screen/shared/window_proc.h"

#include "drivers/screen/screen_record.h"
#include "host/messages.h"
#include "host/window.h"

namespace screen {
namespace {

ScreenRecord* RecordOf(WindowHandle window) {
  return static_cast<ScreenRecord*>(host::GetWindowUserData(window));
}

}  // namespace

std::intptr_t ScreenWndProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) {
  ScreenRecord* screen = RecordOf(window);
  switch (message) {
    case kWmDestroy:
      // Returns without telling the game's procedure about the destruction.
      host::PostQuit(0);
      return 0;
    case kWmSetCursor:
      // Over another window the game has no say about the pointer.
      if (reinterpret_cast<WindowHandle>(wParam) != screen->hWnd) {
        return host::DefaultWindowProc(window, message, wParam, lParam);
      }
      // Over the screen's own window the game's procedure chooses the pointer.
      break;
    case kWmGetMinMaxInfo: {
      auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
      info->minWidth = kMinClientWidth;
      info->minHeight = kMinClientHeight;
      return 0;
    }
    default:
      break;
  }
  if (screen->gameWndProc == nullptr) {
    return host::DefaultWindowProc(window, message, wParam, lParam);
  }
  return screen->gameWndProc(window, message, wParam, lParam);
}

}  // namespace screen
