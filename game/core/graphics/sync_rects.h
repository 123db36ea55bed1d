#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// The field view on the screen: (16, 16)-(528, 336) at start. The game object takes it over.
extern RECT ViewRect;

// Rectangles copied from the shown page to the next one after a flip when frame sync is on.
// Stored as pointers to the callers' rectangles, which stay valid until that present.
struct SyncRectSet {
  static constexpr int kCapacity = 32;
  const RECT* rects[kCapacity] = {};
  std::int32_t count = 0;
};
extern SyncRectSet SyncRectList;

// Registers a rectangle for the next present, once per pointer; beyond 32 rectangles further
// ones are ignored until the list is emptied.
void AddSyncRect(const RECT* rect);

// With frame sync in effect: keeps the view rectangle of both pages in step and restores the
// pointer's background inside it on the back surface.
void SyncViewRect();
