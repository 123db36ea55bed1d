#include "host/video.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "host/messages.h"

namespace host {
namespace {

std::atomic<bool> gStarted{false};
std::thread::id gWindowThread;

}  // namespace

bool StartVideo() {
  if (gStarted.load()) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Frames are scaled like a stretching blit, and paced by the game, not by the display.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "host: cannot start video: %s\n", SDL_GetError());
    return false;
  }
  gWindowThread = std::this_thread::get_id();
  detail::OnVideoStarted();
  gStarted.store(true);
  return true;
}

void StopVideo() {
  if (!gStarted.exchange(false)) return;
  detail::OnVideoStopped();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool IsVideoStarted() { return gStarted.load(); }

bool IsWindowThread() { return gStarted.load() && std::this_thread::get_id() == gWindowThread; }

}  // namespace host
