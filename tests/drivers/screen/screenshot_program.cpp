// Shows a test pattern through a screen library under a real X server for the screenshot test:
// eight vertical bars (black, blue, green, cyan, red, magenta, yellow, white) over the upper
// half, the same bars in reverse order over the lower half. Usage:
//   screen_screenshot_program <library path> <marker folder> [flip]
// With "flip" the frame is shown by a page flip with frame sync (the full-screen builds).
// Writes <marker folder>/ready once the frame was presented, and ends when
// <marker folder>/exit appears.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "drivers/contracts/screen_driver.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/library.h"
#include "host/messages.h"
#include "host/video.h"
#include "host/window.h"

namespace {

ScreenDriver gDriver;
ScreenRecord* gScreen = nullptr;

// Repaints show the back buffer again, as the game does in a window; full screen, the window
// shows its last frame again itself.
std::intptr_t PatternProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  if (message == kWmPaint && gScreen != nullptr && !gDriver.IsFullScreen()) {
    std::uint32_t lastTime = 0;
    gDriver.Flip(gScreen, &lastTime, 0, 1, false);
    return 0;
  }
  return host::DefaultWindowProc(window, message, wParam, lParam);
}

void DrawPattern() {
  // Bar i has full blue when bit 0 of i is set, full green for bit 1, full red for bit 2, in
  // the display format the library was chosen for.
  const host::ChannelMasks masks = host::FormatMasks(host::DisplayFormat());
  std::uint16_t bars[8];
  for (std::uint32_t i = 0; i < 8; ++i) {
    bars[i] = static_cast<std::uint16_t>((i & 1 ? masks.blue : 0) | (i & 2 ? masks.green : 0) |
                                         (i & 4 ? masks.red : 0));
  }
  SurfaceHandle* back = gDriver.GetBack(gScreen);
  LockInfo lock{};
  if (gDriver.Lock(back, &lock)) {
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      for (std::uint32_t x = 0; x < lock.width; ++x) {
        const std::uint32_t bar = x / 80;
        lock.bits[y * lock.pitch + x] = bars[y < 240 ? bar : 7 - bar];
      }
    }
    gDriver.Unlock(&lock);
  }
  gDriver.FreeScreen(back);
}

void PumpOnce() {
  host::Message message;
  while (host::PeekMessage(message, true)) host::DispatchMessage(message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "flip")) {
    std::fprintf(stderr, "usage: %s <library path> <marker folder> [flip]\n", argv[0]);
    return 2;
  }
  const bool useFlip = argc == 4;
  const std::filesystem::path markers = argv[2];
  host::Library library;
  if (!library.Open(argv[1])) {
    std::fprintf(stderr, "%s\n", library.Error().c_str());
    return 1;
  }
  if (const char* missing =
          BindScreenDriver(gDriver, [&](const char* name) { return library.Symbol(name); })) {
    std::fprintf(stderr, "%s: no entry point %s\n", argv[1], missing);
    return 1;
  }
  gScreen = gDriver.InitScreen(0, 0, &PatternProc, true, true);
  if (gScreen == nullptr) {
    std::fprintf(stderr, "InitScreen failed\n");
    return 1;
  }
  DrawPattern();
  WindowHandle window = gDriver.GetHWnd(gScreen);
  // A full-screen screen shows black once at its start.
  const int before = host::PresentCount(window);
  std::thread game([useFlip] {
    std::uint32_t lastTime = 0;
    gDriver.Flip(gScreen, &lastTime, 0, 1, useFlip);
  });
  game.join();

  for (int i = 0; i < 1000 && host::PresentCount(window) == before; ++i) {
    PumpOnce();
    host::SleepMs(10);
  }
  int status = 0;
  if (host::PresentCount(window) == before) {
    std::fprintf(stderr, "the frame was never presented\n");
    status = 1;
  } else {
    std::ofstream(markers / "ready") << "ready\n";
    while (!std::filesystem::exists(markers / "exit")) {
      PumpOnce();
      host::SleepMs(10);
    }
  }
  gDriver.ExitScreen(gScreen);
  gScreen = nullptr;
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
  host::StopVideo();
  return status;
}
