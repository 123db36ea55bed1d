// Set-up and release of the full-screen builds: a window covering the display without a frame
// or a system pointer, the input method switched off while it runs, and two 640x480 pages.
// The display is the desktop's, the picture scaled into it with its 4:3 shape kept; an
// exclusive 640x480 mode is used only when the player asks for one and the display lists it.

#include <new>

#include "drivers/screen/build_config.h"
#include "drivers/screen/direct3d.h"
#include "drivers/screen/fullscreen.h"
#include "drivers/screen/mode/fullscreen_marker.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/pixel_shifts.h"
#include "drivers/screen/shared/surface_store.h"
#include "drivers/screen/shared/window_proc.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/text_input.h"
#include "host/window.h"

namespace screen {

namespace {

constexpr char kCaption[] = "TessarineIV for Windows";
// Time the display is given around a switch back from an exclusive mode.
constexpr std::uint32_t kModeSwitchPauseMs = 1000;

}  // namespace

template <class Layout>
bool EnumModeCallback(const host::DisplayMode& mode, bool* found) {
  const host::ChannelMasks masks = host::FormatMasks(mode.format);
  if (mode.width == kScreenWidth && mode.height == kScreenHeight &&
      masks.red == Layout::kDisplayRedMask && masks.green == Layout::kDisplayGreenMask &&
      masks.blue == Layout::kDisplayBlueMask) {
    *found = true;
  }
  return true;
}

template <class Layout>
ScreenRecord* InitScreen(std::int32_t, std::int32_t, WindowProc gameWndProc, bool useHardware,
                         bool enable3D) {
  auto* screen = new (std::nothrow) ScreenRecord{};
  if (screen == nullptr) return nullptr;
  screen->gameWndProc = gameWndProc;
  screen->inScene = false;
  screen->windowThread = std::this_thread::get_id();
  // Without hardware acceleration there is no 3-D; Setup3D decides the rest.
  screen->enable3D = enable3D && useHardware;

  // Not kept above other programs: the window covers the display already, and a top-most one
  // would stay over them after the player switches away.
  host::WindowParams params;
  params.title = kCaption;
  params.width = kScreenWidth;
  params.height = kScreenHeight;
  params.proc = &ScreenWndProc;
  params.userData = screen;
  params.frameFormat = Layout::kHostFormat;
  params.frameWidth = kScreenWidth;
  params.frameHeight = kScreenHeight;
  params.fullScreen = true;
  params.classCursor = false;
  screen->hWnd = host::CreateWindow(params);
  if (screen->hWnd == nullptr) {
    ExitScreen<Layout>(screen);
    return nullptr;
  }
  screen->imeWasEnabled = host::IsTextInputOn() ? 1 : 0;
  host::SetTextInputOn(false);

  // Zero-filled memory: both pages start black.
  screen->primary = AllocateSurface(screen, kScreenWidth, kScreenHeight);
  if (screen->primary != nullptr) {
    screen->back = AllocateSurface(screen, kScreenWidth, kScreenHeight);
  }
  if (screen->back == nullptr) {
    ExitScreen<Layout>(screen);
    return nullptr;
  }
  Setup3D<Layout>(screen);
  SetupPixelShifts(screen, Layout::kDisplayRedMask, Layout::kDisplayGreenMask,
                   Layout::kDisplayBlueMask);
  // The display shows black, not whatever it held before.
  host::ShowFrame(screen->hWnd, screen->primary->pixels);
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
  // Only an exclusive mode has a display mode to give back; the desktop's needs no pause.
  if (host::IsExclusiveFullScreen(screen->hWnd)) {
    host::SleepMs(kModeSwitchPauseMs);
    host::LeaveExclusiveMode(screen->hWnd);
    host::SleepMs(kModeSwitchPauseMs);
  }
  if (screen->imeWasEnabled != 0) host::SetTextInputOn(true);
  // Destroying the window posts the quit message; a window the user closed is gone already.
  host::FreeWindow(screen->hWnd);
  screen->hWnd = nullptr;
  delete screen;
}

template <class Layout>
bool SetWindowSize(ScreenRecord*, std::int32_t, std::int32_t) {
  return false;
}

template <class Layout>
bool CheckPixelFormat() {
  bool found = false;
  for (const host::DisplayMode& mode : host::VirtualDisplayModes()) {
    if (!EnumModeCallback<Layout>(mode, &found)) break;
  }
  return found;
}

template bool EnumModeCallback<BuildLayout>(const host::DisplayMode&, bool*);
QRV_SCREEN_INSTANTIATE(InitScreen)
QRV_SCREEN_INSTANTIATE(ExitScreen)
QRV_SCREEN_INSTANTIATE(SetWindowSize)
QRV_SCREEN_INSTANTIATE(CheckPixelFormat)

}  // namespace screen
