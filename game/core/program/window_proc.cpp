#include "game/core/program/window_proc.h"

#include "game/core/audio/music.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/screen_capture.h"
#include "game/core/input/pause.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/pass_state.h"
#include "host/clock.h"
#include "host/messages.h"

namespace {

// Shows the back buffer again; the game's frame clock is not touched.
void Repaint() {
  PauseGame(kPauseRepaint);
  ScreenRecord* screen = ScreenHandles.screen;
  if (screen != nullptr && !ScreenTable.IsFullScreen()) {
    std::uint32_t scratch = host::NowMs();
    ScreenTable.Flip(screen, &scratch, 0, 1, false);
  }
  RepaintRequested.store(true);
  ResumeGame(kPauseRepaint);
}

}  // namespace

std::intptr_t GameWndProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  switch (message) {
    case kWmPaint:
      Repaint();
      break;
    case kWmClose:
      StopGameThread();
      break;
    case kWmActivateApp:
      if (wParam != 0) {
        ResumeGame(kPauseInactive);
      } else {
        PauseGame(kPauseInactive);
      }
      break;
    case kWmSetCursor:
      // The game draws its own pointer while it runs.
      if (lParam == kHtClient && PauseReasons == 0) {
        host::SetSystemCursorVisible(false);
        return 1;
      }
      break;
    case kWmKeyUp:
      if (wParam == kVkSnapshot) {
        CaptureScreen();
        return 0;
      }
      break;
    case kWmSysCommand: {
      // The keyboard may not open the system menu.
      if (wParam == kScKeyMenu) return static_cast<std::intptr_t>(wParam);
      PauseGame(kPauseSystemCommand);
      const std::intptr_t result = host::DefaultWindowProc(window, message, wParam, lParam);
      ResumeGame(kPauseSystemCommand);
      return result;
    }
    case kMmMciNotify: {
      // A library switch on the game thread must not free the object or unload the library
      // under this call.
      const std::lock_guard guard(MusicTableMutex());
      if (Devices.music != nullptr && wParam == kMciNotifySuccessful &&
          MusicTable.Repeat != nullptr) {
        MusicTable.Repeat(Devices.music, window, static_cast<std::uint32_t>(lParam));
      }
      break;
    }
    default:
      break;
  }
  return host::DefaultWindowProc(window, message, wParam, lParam);
}
