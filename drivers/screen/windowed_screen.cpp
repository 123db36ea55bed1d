// Set-up and release of the windowed builds: the game window with its procedure, the primary
// surface (the last frame shown) and the 640x480 back buffer.

#include <algorithm>
#include <new>

#include "drivers/screen/build_config.h"
#include "drivers/screen/direct3d.h"
#include "drivers/screen/mode/windowed_marker.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/pixel_shifts.h"
#include "drivers/screen/shared/surface_store.h"
#include "drivers/screen/shared/window_proc.h"
#include "host/display.h"
#include "host/window.h"

namespace screen {

namespace {

constexpr char kCaption[] = "TessarineIV for Windows";

// Sets the client size, never below the window's minimum.
bool ResizeClient(WindowHandle window, std::int32_t width, std::int32_t height) {
  return host::SetClientSize(window, std::max(width, kMinClientWidth),
                             std::max(height, kMinClientHeight));
}

}  // namespace

template <class Layout>
ScreenRecord* InitScreen(std::int32_t x, std::int32_t y, WindowProc gameWndProc, bool useHardware,
                         bool enable3D) {
  auto* screen = new (std::nothrow) ScreenRecord{};
  if (screen == nullptr) return nullptr;
  screen->gameWndProc = gameWndProc;
  screen->inScene = false;
  screen->windowThread = std::this_thread::get_id();
  // Without hardware acceleration there is no 3-D; Setup3D decides the rest.
  screen->enable3D = enable3D && useHardware;

  host::WindowParams params;
  params.title = kCaption;
  params.x = x;
  params.y = y;
  params.width = kScreenWidth;
  params.height = kScreenHeight;
  params.minWidth = kMinClientWidth;
  params.minHeight = kMinClientHeight;
  params.proc = &ScreenWndProc;
  params.userData = screen;
  params.frameFormat = Layout::kHostFormat;
  params.frameWidth = kScreenWidth;
  params.frameHeight = kScreenHeight;
  screen->hWnd = host::CreateWindow(params);
  if (screen->hWnd != nullptr) {
    screen->primary = AllocateSurface(screen, kScreenWidth, kScreenHeight);
  }
  if (screen->primary != nullptr) {
    screen->back = AllocateSurface(screen, kScreenWidth, kScreenHeight);
  }
  if (screen->back == nullptr) {
    ExitScreen<Layout>(screen);
    return nullptr;
  }
  Setup3D<Layout>(screen);
  // The surfaces take the build's own format, whatever the display reports.
  SetupPixelShifts(screen, Layout::kDisplayRedMask, Layout::kDisplayGreenMask,
                   Layout::kDisplayBlueMask);
  return screen;
}

template <class Layout>
void ExitScreen(ScreenRecord* screen) {
  if (screen == nullptr) return;
  Release3D<Layout>(screen);
  FreeSurface(screen->back);
  screen->back = nullptr;
  FreeSurface(screen->primary);
  screen->primary = nullptr;
  // Destroying the window posts the quit message; a window the user closed is gone already.
  host::FreeWindow(screen->hWnd);
  screen->hWnd = nullptr;
  delete screen;
}

template <class Layout>
bool SetWindowSize(ScreenRecord* screen, std::int32_t width, std::int32_t height) {
  return ResizeClient(screen->hWnd, width, height);
}

template <class Layout>
bool CheckPixelFormat() {
  const host::ChannelMasks masks = host::FormatMasks(host::DisplayFormat());
  return masks.red == Layout::kDisplayRedMask && masks.green == Layout::kDisplayGreenMask &&
         masks.blue == Layout::kDisplayBlueMask;
}

QRV_SCREEN_INSTANTIATE(InitScreen)
QRV_SCREEN_INSTANTIATE(ExitScreen)
QRV_SCREEN_INSTANTIATE(SetWindowSize)
QRV_SCREEN_INSTANTIATE(CheckPixelFormat)

}  // namespace screen
