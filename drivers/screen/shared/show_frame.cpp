#include "drivers/screen/shared/show_frame.h"

#include <algorithm>

#include "host/window.h"

namespace screen {

void ShowBackBuffer(ScreenRecord* screen) {
  ScreenSurface* back = screen->back;
  ScreenSurface* primary = screen->primary;
  if (back->locked || primary->locked || !host::IsWindowAlive(screen->hWnd)) return;
  // A still screen hands over the same frame many times a second: when the window already has
  // it and the front page still holds it as shown, the front page needs no copy.
  bool same = false;
  host::ShowFrame(screen->hWnd, back->pixels, same);
  if (!same || !screen->frontIsLastFrame || primary->changes != screen->frontChangesShown) {
    std::copy_n(back->pixels, static_cast<std::size_t>(back->pitch) * back->height,
                primary->pixels);
  }
  screen->frontIsLastFrame = true;
  screen->frontChangesShown = primary->changes;
}

}  // namespace screen
