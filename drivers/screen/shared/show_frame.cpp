#include "drivers/screen/shared/show_frame.h"

#include <algorithm>

#include "host/window.h"

namespace screen {

void ShowBackBuffer(ScreenRecord* screen) {
  ScreenSurface* back = screen->back;
  ScreenSurface* primary = screen->primary;
  if (back->locked || primary->locked || !host::IsWindowAlive(screen->hWnd)) return;
  std::copy_n(back->pixels, static_cast<std::size_t>(back->pitch) * back->height, primary->pixels);
  host::ShowFrame(screen->hWnd, primary->pixels);
}

}  // namespace screen
