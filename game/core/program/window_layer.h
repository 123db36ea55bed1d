#pragma once

#include "drivers/contracts/screen_records.h"

// What the window manager does for the run until it exists itself: the window layer's surface
// and its place on the screen, kept in ScreenHandles.
class WindowManager {
 public:
  // Frees the old layer, then makes an off-screen surface of the rectangle's size, trying
  // again every 100 ms (outside SharedLock) until one is made; a quit requested meanwhile
  // ends the game thread with 1.
  static void CreateLayer(const RECT& rect);
};
