#pragma once

#include "drivers/screen/screen_record.h"

namespace screen {

// The back buffer becomes the shown frame: it is copied into the primary surface and handed
// to the window, which shows it (at once on the window thread, else at the window thread's
// next pump). A locked surface or a closed window shows nothing.
void ShowBackBuffer(ScreenRecord* screen);

}  // namespace screen
