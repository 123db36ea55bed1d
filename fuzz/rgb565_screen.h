#pragma once

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/screen_record.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"

// The game's screen table bound to the in-process RGB565 routines, without opening a screen:
// the screen handle is a record holding the channel shifts of RGB565, as InitScreen would
// measure them.
inline void BindRgb565Screen() {
  static ScreenRecord record;
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  record.redShift = 11;
  record.greenShift = 6;
  record.blueShift = 0;
  ScreenHandles.screen = &record;
}
