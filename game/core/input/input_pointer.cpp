// The pointer half of the input state: the device pointer, its clamp, the drawn cursor's
// glide, snap rectangles and the direction from a reference point.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "game/core/base/constants.h"
#include "game/core/base/rounding.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "host/clock.h"

namespace {

// (dx, dy) is turned by a sixteenth of a turn before the angle is cut into eighths, so that
// each direction's sector is centred on its axis or diagonal.
constexpr double kSectorRotation = 0.392699;
constexpr double kHalfTurn = 3.141592;

POINT ReadDevicePointer() {
  POINT point{0, 0};
  ScreenTable.GetCurPos(ScreenHandles.screen, &point);
  return point;
}

void WriteDevicePointer(const POINT& point) { ScreenTable.SetCurPos(ScreenHandles.screen, &point); }

bool SamePoint(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// The upper bound is exclusive, so 0 and 640 allow 0 to 639; an empty or inverted range yields
// `low`, which also keeps std::clamp's bounds in order.
std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t end) {
  const std::int32_t high = end > low ? end - 1 : low;
  return std::clamp(value, low, high);
}

// Linear interpolation in 64 bits: from 100 to 200 at t = 50 of 200 gives 125. `duration` must not
// be zero.
std::int32_t GlideAxis(std::int32_t from, std::int32_t to, std::uint32_t t,
                       std::uint32_t duration) {
  return SaturateToI32(from + (std::int64_t{to} - from) * t / duration);
}

}  // namespace

// Returns whether either coordinate had to move. x and y are copies, so `out` may be the point
// they came from.
bool InputState::ClampPoint(POINT& out, std::int32_t x, std::int32_t y, const RECT& rect) {
  out.x = Clamp(x, rect.left, rect.right);
  out.y = Clamp(y, rect.top, rect.bottom);
  return out.x != x || out.y != y;
}

// Compares against `last`, which Poll sets to the pointer, so a move made here is what Poll then
// sees as mouse use. The result is a cursor id: the direction code, or the plain pointer while no
// direction is known.
std::int32_t InputState::UpdatePointer(std::int32_t referenceX, std::int32_t referenceY) {
  const POINT read = ReadDevicePointer();
  bool writeBack = ClampPoint(devicePointer, read.x, read.y, clip);

  if (glideDuration != 0) {
    const std::uint32_t now = host::NowMs();
    // Zero marks a glide whose clock has not started, so a clock reading of 0 is stored as
    // 0xFFFFFFFF; the unsigned subtraction below then gives t = 1.
    if (glideStart == 0) glideStart = now == 0 ? 0xFFFFFFFFu : now;
    const std::uint32_t t = now - glideStart;
    if (t < glideDuration) {
      currentRecord->x = GlideAxis(glideFrom.x, glideTo.x, t, glideDuration);
      currentRecord->y = GlideAxis(glideFrom.y, glideTo.y, t, glideDuration);
      // The player cannot move the pointer during a glide.
      devicePointer = last;
      writeBack = true;
    } else {
      glideDuration = 0;
    }
  }
  pointer = devicePointer;

  if (glideDuration == 0) {
    // The first rectangle holding the pointer wins, and a negative snap coordinate leaves that
    // axis free. Only `pointer` moves; `devicePointer` keeps the unsnapped place.
    for (std::int32_t i = 0; i < snapCount; ++i) {
      const SnapRect& snap = snaps[i];
      if (pointer.x < snap.rect.left || pointer.x >= snap.rect.right || pointer.y < snap.rect.top ||
          pointer.y >= snap.rect.bottom) {
        continue;
      }
      if (snap.snapX >= 0) pointer.x = snap.snapX;
      if (snap.snapY >= 0) pointer.y = snap.snapY;
      break;
    }
    currentRecord->x = pointer.x;
    currentRecord->y = pointer.y;
  }
  // Snap rectangles last for one update, even one spent gliding, so they must be added again
  // before the next.
  snapCount = 0;

  onScreen =
      pointer.x >= 0 && pointer.x < kScreenWidth && pointer.y >= 0 && pointer.y < kScreenHeight;
  mouseHeld = 0;

  if (pointerChanged || !SamePoint(pointer, last)) {
    pointerChanged = false;
    const double dx = static_cast<double>(pointer.x) - referenceX;
    const double dy = static_cast<double>(pointer.y) - referenceY;
    if (dy != 0) {
      const double rx = dx * std::cos(kSectorRotation) - dy * std::sin(kSectorRotation);
      const double ry = dx * std::sin(kSectorRotation) + dy * std::cos(kSectorRotation);
      // Codes run clockwise from 0 at left. Straight up, with dx = 0 and dy = -10, turns to about
      // (3.8, -9.2), an angle of -1.18; adding the half turn and scaling gives 2.5, hence code 2.
      pointerDirection =
          static_cast<std::int32_t>((std::atan2(ry, rx) + kHalfTurn) * 4 / std::numbers::pi) & 7;
    } else {
      pointerDirection = pointer.x >= referenceX ? 4 : 0;
    }
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Capped before the cast, since converting an out-of-range double to an integer is undefined.
    pointerDistance = static_cast<std::int32_t>(
        std::min(distance, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  }

  if (writeBack) WriteDevicePointer(devicePointer);
  return pointerDirection < 0 ? kPlainPointer : pointerDirection;
}

// Setting `last` too keeps Poll from taking this move for the player's.
void InputState::SetPointer(POINT point) {
  WriteDevicePointer(point);
  pointer = devicePointer = last = point;
  currentRecord->x = point.x;
  currentRecord->y = point.y;
}

void InputState::MovePointer(POINT point, std::uint32_t durationMs) {
  // Must be read before `pointer` is overwritten below: the logical pointer jumps to the target at
  // once, and only the drawn cursor glides there.
  glideFrom = pointer;
  glideTo = point;
  glideStart = 0;
  glideDuration = durationMs;
  WriteDevicePointer(point);
  pointer = devicePointer = last = point;
}

void InputState::ShiftPointer(std::int32_t dx, std::int32_t dy, bool force,
                              std::uint32_t durationMs) {
  if (dx == 0 && dy == 0) return;
  const POINT device = ReadDevicePointer();
  // The player has moved the mouse since the game last placed it.
  if (device.x != pointer.x && device.y != pointer.y && !force) return;
  POINT target;
  ClampPoint(target, SaturateToI32(std::int64_t{pointer.x} + dx),
             SaturateToI32(std::int64_t{pointer.y} + dy), kWholeScreen);
  // Applied second, so the clip rectangle has the final say over the screen bounds.
  ClampPoint(target, target.x, target.y, clip);
  if (durationMs != 0) {
    MovePointer(target, durationMs);
  } else {
    SetPointer(target);
  }
}

// An identical entry is returned instead of being stored twice; null means the table is full.
const SnapRect* InputState::AddSnapRect(std::int32_t snapX, std::int32_t snapY, const RECT& rect) {
  for (std::int32_t i = 0; i < snapCount; ++i) {
    const SnapRect& snap = snaps[i];
    if (snap.snapX == snapX && snap.snapY == snapY && snap.rect.left == rect.left &&
        snap.rect.top == rect.top && snap.rect.right == rect.right &&
        snap.rect.bottom == rect.bottom) {
      return &snap;
    }
  }
  if (snapCount == kMaxSnapRects) return nullptr;
  snaps[snapCount] = SnapRect{snapX, snapY, rect};
  return &snaps[snapCount++];
}
