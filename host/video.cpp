#include "host/video.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "host/messages.h"

namespace host {
namespace {

std::atomic<bool> gStarted{false};
std::thread::id gWindowThread;

std::mutex gEarlyMutex;
std::thread gEarlyThread;    // guarded by gEarlyMutex
bool gEarlyStarted = false;  // guarded by gEarlyMutex: subsystems to end at the shutdown

void SetCommonHints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Whether input counts is decided by the devices' acquisition, not by SDL's idea of focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

}  // namespace

void StartDeviceSubsystemsEarly() {
  std::lock_guard lock(gEarlyMutex);
  if (gEarlyStarted || gStarted.load()) return;
  gEarlyStarted = true;
  gEarlyThread = std::thread([] {
    SetCommonHints();
    // Failures are left for the regular starts to find and report.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    // SDL keeps per-thread data (its error text) for threads it did not make until told.
    SDL_TLSCleanup();
  });
}

namespace detail {

void WaitForEarlyStart() {
  std::lock_guard lock(gEarlyMutex);
  if (gEarlyThread.joinable()) gEarlyThread.join();
}

}  // namespace detail

bool StartVideo() {
  if (gStarted.load()) return true;
  detail::WaitForEarlyStart();
  SetCommonHints();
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
  detail::WaitForEarlyStart();
  bool early = false;
  {
    std::lock_guard lock(gEarlyMutex);
    early = std::exchange(gEarlyStarted, false);
  }
  if (!gStarted.exchange(false)) {
    if (early) SDL_Quit();
    return;
  }
  detail::OnVideoStopped();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool IsVideoStarted() { return gStarted.load(); }

bool IsWindowThread() { return gStarted.load() && std::this_thread::get_id() == gWindowThread; }

}  // namespace host
