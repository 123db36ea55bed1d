/*
 * Finds a live window's SDL window by its id, then restores it before raising it; a failed lookup
 * does nothing.
 */
#include "host/raise_window.h"

#include <SDL.h>

#include "host/window.h"

namespace host {

void RaiseWindow(WindowHandle window) {
  WindowInfo info;
  if (!IsWindowAlive(window) || !GetWindowInfo(window, info)) return;
  SDL_Window* sdl = SDL_GetWindowFromID(info.sdlId);
  if (sdl == nullptr) return;
  SDL_RestoreWindow(sdl);
  SDL_RaiseWindow(sdl);
}

}  // namespace host
