#include "game/menus/window_manager.h"

#include "game/core/base/quit_requested.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/game_thread.h"

namespace {

constexpr std::uint32_t kRetryPauseMs = 100;

}  // namespace

void WindowManager::CreateLayer(const RECT& rect) {
  if (ScreenHandles.layer != nullptr) {
    ScreenTable.FreeScreen(ScreenHandles.layer);
    ScreenHandles.layer = nullptr;
  }
  const auto width = static_cast<std::uint32_t>(rect.right - rect.left);
  const auto height = static_cast<std::uint32_t>(rect.bottom - rect.top);
  for (;;) {
    SurfaceHandle* layer =
        ScreenTable.CreateScreen(ScreenHandles.screen, width, height, Settings.OnVideo);
    if (layer != nullptr) {
      ScreenHandles.layer = layer;
      ScreenHandles.layerRect = rect;
      return;
    }
    // Retrying with the lock held would keep a paused window thread, and so a close, waiting.
    if (QuitRequested.load() && IsGameThread()) ExitGameThread(nullptr, 1);
    SleepOutsideSharedLock(kRetryPauseMs);
  }
}

// No window exists yet, so there is nothing to tick, draw, wait for or paint a background
// into; the windows replace these bodies.
void WindowManager::Tick() {}

void WindowManager::DrawWindows() {}

void WindowManager::RunModal(std::int32_t, bool) {}

void WindowManager::SetBackground(const Bitmap&) {}
