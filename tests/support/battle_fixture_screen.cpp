#include "tests/support/battle_fixture_screen.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/screen_record.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/run_pass.h"
#include "host/replay.h"
#include "tests/game/core/graphics/graphics_fixture.h"

namespace qrvtest {
namespace {

decltype(ScreenTable.Flip) screenFlip = nullptr;
void (*presentObserver)() = nullptr;
// The device setting before the screen opened; put back when it closes.
std::optional<bool> savedEnable3D;

std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

// The screen's own present (its pacing on the clock, the pages) without the window: a frame
// handed to a window nobody sees only costs time.
std::uint32_t HeadlessFlip(ScreenRecord* screen, std::uint32_t* lastTime, std::uint32_t frameTime,
                           std::uint32_t rateDiv, bool useFlip) {
  if (presentObserver != nullptr) presentObserver();
  const WindowHandle window = std::exchange(screen->hWnd, nullptr);
  const std::uint32_t result = screenFlip(screen, lastTime, frameTime, rateDiv, useFlip);
  screen->hWnd = window;
  return result;
}

}  // namespace

bool OpenBattleScreen(bool rgb565, void (*onPresent)(), bool device3D) {
  if (rgb565) {
    screen::BindInProcess<screen::Rgb565>(ScreenTable);
  } else {
    screen::BindInProcess<screen::Rgb555>(ScreenTable);
  }
  screenFlip = ScreenTable.Flip;
  presentObserver = onPresent;
  ScreenTable.Flip = &HeadlessFlip;
  ScreenHandles = ScreenHandleSet{};
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, device3D);
  if (ScreenHandles.screen == nullptr) return false;
  // As the game does when it makes its screen: without a device the effects take the software
  // path.
  savedEnable3D = Settings.EnableDirect3D;
  if (!ScreenTable.GetEnable3D(ScreenHandles.screen)) Settings.EnableDirect3D = false;
  ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  for (int n = 0; n < 4; ++n) {
    ScreenHandles.textures[n] = ScreenTable.GetTexture(ScreenHandles.screen, n);
  }
  graphicstest::DiscardMessages();
  return true;
}

void CloseBattleScreen() {
  if (ScreenHandles.screen != nullptr) {
    // The field's view surfaces go with the screen that made them.
    FreeViewSurfaces();
    for (SurfaceHandle* texture : ScreenHandles.textures) {
      if (texture != nullptr) ScreenTable.FreeScreen(texture);
    }
    if (ScreenHandles.front != nullptr) ScreenTable.FreeScreen(ScreenHandles.front);
    if (ScreenHandles.back != nullptr) ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenTable.ExitScreen(ScreenHandles.screen);
    graphicstest::DiscardMessages();
  }
  ScreenHandles = ScreenHandleSet{};
  ScreenTable = ScreenDriver{};
  presentObserver = nullptr;
  if (savedEnable3D) Settings.EnableDirect3D = *std::exchange(savedEnable3D, std::nullopt);
}

std::uint16_t BattleBackPixel(int x, int y) {
  const ScreenRecord* screen = ScreenHandles.screen;
  if (screen == nullptr || screen->back == nullptr || x < 0 || y < 0) return 0;
  const ScreenSurface& back = *screen->back;
  if (static_cast<std::uint32_t>(x) >= back.width || static_cast<std::uint32_t>(y) >= back.height) {
    return 0;
  }
  return back.pixels[static_cast<std::size_t>(y) * back.pitch + static_cast<std::size_t>(x)];
}

std::uint32_t BattleBackFrameSum() {
  const ScreenRecord* screen = ScreenHandles.screen;
  if (screen == nullptr || screen->back == nullptr) return 0;
  const ScreenSurface& back = *screen->back;
  if (back.pitch == back.width) {
    return host::Crc32(back.pixels, std::size_t{back.width} * back.height * 2);
  }
  // Rows copied out so that the sum never covers the pitch's padding.
  std::vector<std::uint16_t> rows(std::size_t{back.width} * back.height);
  for (std::uint32_t y = 0; y < back.height; ++y) {
    std::copy_n(back.pixels + std::size_t{y} * back.pitch, back.width,
                rows.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * back.width));
  }
  return host::Crc32(rows.data(), rows.size() * 2);
}

}  // namespace qrvtest
