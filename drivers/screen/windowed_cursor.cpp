// The pointer position of the windowed builds: the window's client area scaled to the game's
// 640x480. The position comes from the window thread's snapshot; a move is posted to it.

#include "drivers/screen/build_config.h"
#include "drivers/screen/mode/windowed_marker.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "host/pointer.h"

namespace screen {

namespace {

constexpr std::int64_t kGameWidth = 640;
constexpr std::int64_t kGameHeight = 480;

struct ClientSize {
  std::int64_t width;
  std::int64_t height;
};

// The game's size when the client size is not known.
ClientSize SizeOf(const host::PointerReading& reading) {
  if (!reading.sizeKnown) return {kGameWidth, kGameHeight};
  return {reading.clientWidth, reading.clientHeight};
}

}  // namespace

template <class Layout>
POINT* GetCurPos(ScreenRecord* screen, POINT* out) {
  const host::PointerReading reading = host::ReadPointer(screen->hWnd);
  const ClientSize client = SizeOf(reading);
  if (client.width == 0 || client.height == 0) {
    *out = POINT{reading.x, reading.y};
    return out;
  }
  out->x = static_cast<std::int32_t>(reading.x * kGameWidth / client.width);
  out->y = static_cast<std::int32_t>(reading.y * kGameHeight / client.height);
  return out;
}

template <class Layout>
bool SetCurPos(ScreenRecord* screen, const POINT* point) {
  const ClientSize client = SizeOf(host::ReadPointer(screen->hWnd));
  const auto x = static_cast<std::int32_t>(point->x * client.width / kGameWidth);
  const auto y = static_cast<std::int32_t>(point->y * client.height / kGameHeight);
  return host::WarpPointer(screen->hWnd, x, y);
}

QRV_SCREEN_INSTANTIATE(GetCurPos)
QRV_SCREEN_INSTANTIATE(SetCurPos)

}  // namespace screen
