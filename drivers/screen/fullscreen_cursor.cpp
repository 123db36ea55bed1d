// The pointer position of the full-screen builds. The picture lies in the frame rectangle of
// the display (the whole of it in an exclusive 640x480 mode, where the mapping is the identity).
// Reading floors and writing rounds up, so a position set is read back exactly, and a set of the
// position just read leaves the pointer where it is.

#include "drivers/screen/build_config.h"
#include "drivers/screen/mode/fullscreen_marker.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "host/pointer.h"

namespace screen {

namespace {

constexpr std::int64_t kGameWidth = 640;
constexpr std::int64_t kGameHeight = 480;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

bool HasFrame(const host::PointerReading& reading) {
  return reading.sizeKnown && reading.frameWidth > 0 && reading.frameHeight > 0;
}

// The game point of a client position; positions left of or above the picture read negative.
POINT ToGame(const host::PointerReading& reading) {
  if (!HasFrame(reading)) return POINT{reading.x, reading.y};
  return POINT{static_cast<std::int32_t>(
                   FloorDiv((reading.x - reading.frameX) * kGameWidth, reading.frameWidth)),
               static_cast<std::int32_t>(
                   FloorDiv((reading.y - reading.frameY) * kGameHeight, reading.frameHeight))};
}

}  // namespace

template <class Layout>
POINT* GetCurPos(ScreenRecord* screen, POINT* out) {
  *out = ToGame(host::ReadPointer(screen->hWnd));
  return out;
}

template <class Layout>
bool SetCurPos(ScreenRecord* screen, const POINT* point) {
  const host::PointerReading reading = host::ReadPointer(screen->hWnd);
  const POINT now = ToGame(reading);
  if (now.x == point->x && now.y == point->y) return true;
  if (!HasFrame(reading)) return host::WarpPointer(screen->hWnd, point->x, point->y);
  const auto x = static_cast<std::int32_t>(
      reading.frameX + CeilDiv(point->x * std::int64_t{reading.frameWidth}, kGameWidth));
  const auto y = static_cast<std::int32_t>(
      reading.frameY + CeilDiv(point->y * std::int64_t{reading.frameHeight}, kGameHeight));
  return host::WarpPointer(screen->hWnd, x, y);
}

QRV_SCREEN_INSTANTIATE(GetCurPos)
QRV_SCREEN_INSTANTIATE(SetCurPos)

}  // namespace screen
