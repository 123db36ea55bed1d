/*
 * Keeps the list of rectangles to carry over between pages, and refreshes the field view on the
 * back surface by copying the previous frame and then erasing the cursor.
 */
#include "game/core/graphics/sync_rects.h"

#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"

RECT ViewRect = {16, 16, 528, 336};
SyncRectSet SyncRectList;

void AddSyncRect(const RECT* rect) {
  for (std::int32_t i = 0; i < SyncRectList.count; ++i) {
    // Compared by address: equal rectangles at two addresses take two places.
    if (SyncRectList.rects[i] == rect) return;
  }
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
