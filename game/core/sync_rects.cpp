/*
 * Collects rectangle pointers without duplicates and, when frame sync is on, syncs the view
 * rectangle and erases the cursor there.
 */
#include "game/core/sync_rects.h"

#include "game/core/input_state.h"
#include "game/core/plugin_host.h"
#include "game/core/screen_handles.h"
#include "game/core/settings.h"

RECT ViewRect = {16, 16, 528, 336};
SyncRectSet SyncRectList;

void AddSyncRect(const RECT* rect) {
  for (std::int32_t i = 0; i < SyncRectList.count; ++i) {
    // Compares addresses, not contents; a listed rectangle must therefore stay alive.
    if (SyncRectList.rects[i] == rect) return;
  }
  // A full list drops the rectangle silently.
  if (SyncRectList.count >= SyncRectSet::kCapacity) return;
  SyncRectList.rects[SyncRectList.count++] = rect;
}

void SyncViewRect() {
  if (!Settings.frame.sync) return;
  ScreenTable.SyncPrevFrame(ScreenHandles.screen, &ViewRect);
  LockInfo lock{};
  if (!ScreenTable.Lock(ScreenHandles.back, &lock)) return;
  Input.EraseCursor(&lock, 1, &ViewRect);
  ScreenTable.Unlock(&lock);
}
