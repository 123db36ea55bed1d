/*
 * Keeps one pointer position for the whole program, fed by SDL mouse events and by warps, and
 * answers reads from it without asking SDL. Windows enter through TrackPointerWindow, and events
 * from others are ignored. A warp changes the position at once, while the real cursor is moved on
 * the window thread, directly or through a posted event that OnPointerEvent carries out. The state
 * sits behind gPointerMutex, which is released before SDL is asked to move the cursor.
 */
#include "host/pointer.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "host/full_screen.h"
#include "host/messages.h"
#include "host/video.h"

namespace host {
namespace {

// Links a window handle to its SDL id, with the client size last reported for it.
struct TrackedWindow {
  WindowHandle window = nullptr;
  std::uint32_t sdlId = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool fullScreen = false;
};

// Where a warp leads, in the window's client coordinates. Equality over all three fields is what
// recognizes a warp's own motion event and a post that is still current.
struct PointerTarget {
  std::uint32_t sdlId = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PointerTarget&) const = default;
};

// The position, the tracked windows and the progress of the latest warp, which goes from posted to
// carried out to echoed. There is one slot per stage, so a newer warp replaces an older one.
struct PointerState {
  std::vector<TrackedWindow> windows;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // A warp posted and not carried out yet. Its target is the position already; motion the
  // window thread handles before the warp must not throw the position back.
  bool warpPosted = false;
  PointerTarget warp;
  // A warp carried out whose own motion event has not come yet.
  bool echoPending = false;
  PointerTarget echo;
  // While a recording holds the positions: the last position a mouse event gave, not yet taken.
  bool heldNew = false;
  std::int32_t heldX = 0;
  std::int32_t heldY = 0;
};

std::mutex gPointerMutex;
PointerState gPointer;  // guarded by gPointerMutex
// The SDL event type of a posted warp; registered with the first window.
std::atomic<std::uint32_t> gWarpEventType{0};
// Set by HoldPointerPositions; from then on mouse events no longer move the position that
// ReadPointer gives.
std::atomic<bool> gHoldPositions{false};

// With gPointerMutex held: the position a mouse event gives.
void TakePosition(std::int32_t x, std::int32_t y) {
  if (gHoldPositions.load()) {
    gPointer.heldNew = true;
    gPointer.heldX = x;
    gPointer.heldY = y;
    return;
  }
  gPointer.x = x;
  gPointer.y = y;
}

// With gPointerMutex held.
TrackedWindow* FindByHandle(WindowHandle window) {
  for (TrackedWindow& tracked : gPointer.windows) {
    if (tracked.window == window) return &tracked;
  }
  return nullptr;
}

TrackedWindow* FindById(std::uint32_t sdlId) {
  for (TrackedWindow& tracked : gPointer.windows) {
    if (tracked.sdlId == sdlId) return &tracked;
  }
  return nullptr;
}

// Call with gPointerMutex held and before CarryOut, or the warp's motion could arrive before there
// is an echo to match it with.
void ArmEcho(const PointerTarget& target) {
  gPointer.echoPending = true;
  gPointer.echo = target;
}

// Window thread, without gPointerMutex: SDL may queue the warp's motion at once.
void CarryOut(const PointerTarget& target) {
  SDL_Window* sdl = SDL_GetWindowFromID(target.sdlId);
  if (sdl != nullptr) SDL_WarpMouseInWindow(sdl, target.x, target.y);
}

// Takes the mutex itself, so it must not be called with it held. 0 stands for an untracked window,
// and the Push functions then send nothing.
std::uint32_t SdlIdOf(WindowHandle window) {
  std::lock_guard lock(gPointerMutex);
  const TrackedWindow* tracked = FindByHandle(window);
  return tracked == nullptr ? 0 : tracked->sdlId;
}

}  // namespace

// The position is filled in even for an untracked window; only the sizes and the frame need a
// tracked one.
PointerReading ReadPointer(WindowHandle window) {
  std::lock_guard lock(gPointerMutex);
  PointerReading reading;
  reading.x = gPointer.x;
  reading.y = gPointer.y;
  if (const TrackedWindow* tracked = FindByHandle(window)) {
    reading.sizeKnown = true;
    reading.clientWidth = tracked->width;
    reading.clientHeight = tracked->height;
    // In a window the frame is the whole client area; for a full-screen one FrameRectFor works it
    // out from the client size.
    FrameRect frame{0, 0, tracked->width, tracked->height};
    if (tracked->fullScreen) frame = FrameRectFor(tracked->width, tracked->height);
    reading.frameX = frame.x;
    reading.frameY = frame.y;
    reading.frameWidth = frame.width;
    reading.frameHeight = frame.height;
  }
  return reading;
}

bool WarpPointer(WindowHandle window, std::int32_t x, std::int32_t y) {
  const bool onWindowThread = IsWindowThread();
  PointerTarget target;
  {
    std::lock_guard lock(gPointerMutex);
    const TrackedWindow* tracked = FindByHandle(window);
    if (tracked == nullptr) return false;
    target = {tracked->sdlId, x, y};
    // Set before the cursor moves, so a read right after the call already sees the target.
    gPointer.x = x;
    gPointer.y = y;
    if (onWindowThread) {
      // A direct warp overrides one still waiting; the waiting event will then find warpPosted
      // false and do nothing.
      gPointer.warpPosted = false;
      ArmEcho(target);
    } else {
      // The event carries no coordinates, so the latest target wins: after posts to (10, 10) and
      // (20, 20), the first event handled warps to (20, 20) and the second does nothing.
      gPointer.warpPosted = true;
      gPointer.warp = target;
    }
  }
  if (onWindowThread) {
    CarryOut(target);
    return true;
  }
  SDL_Event event{};
  event.type = gWarpEventType.load();
  event.user.windowID = target.sdlId;
  // The type is 0 when no event type could be registered, and the warp then fails here.
  if (event.type != 0 && detail::PushAndNotify(event)) return true;
  std::lock_guard lock(gPointerMutex);
  // Withdraws the warp so that mouse events count again, but only if another thread has not put a
  // different target in its place meanwhile.
  if (gPointer.warpPosted && gPointer.warp == target) gPointer.warpPosted = false;
  return false;
}

// Queues a motion event as if the mouse had made it; the position changes only when OnPointerEvent
// handles it.
bool PushPointerMotion(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t xrel,
                       std::int32_t yrel) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SdlIdOf(window);
  event.motion.x = x;
  event.motion.y = y;
  event.motion.xrel = xrel;
  event.motion.yrel = yrel;
  return event.motion.windowID != 0 && detail::PushAndNotify(event);
}

bool PushPointerButton(WindowHandle window, std::int32_t x, std::int32_t y, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = SdlIdOf(window);
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  return event.button.windowID != 0 && detail::PushAndNotify(event);
}

// The new size reaches the tracked window once OnPointerEvent handles the event.
bool PushClientSize(WindowHandle window, std::int32_t width, std::int32_t height) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SdlIdOf(window);
  event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  event.window.data1 = width;
  event.window.data2 = height;
  return event.window.windowID != 0 && detail::PushAndNotify(event);
}

namespace detail {

void TrackPointerWindow(WindowHandle window, std::uint32_t sdlId, int width, int height,
                        bool fullScreen) {
  if (gWarpEventType.load() == 0) {
    // SDL_RegisterEvents gives (Uint32)-1 when no types are left; the stored type then stays 0,
    // and the next tracked window tries again.
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) gWarpEventType.store(type);
  }
  std::lock_guard lock(gPointerMutex);
  gPointer.windows.push_back({window, sdlId, width, height, fullScreen});
}

void ForgetPointerWindow(WindowHandle window) {
  std::lock_guard lock(gPointerMutex);
  const TrackedWindow* tracked = FindByHandle(window);
  if (tracked == nullptr) return;
  const std::uint32_t sdlId = tracked->sdlId;
  // warpPosted silences mouse positions from all windows, so it must not stay set on behalf of a
  // window that is gone. A warp aimed at another window is left alone.
  if (gPointer.warpPosted && gPointer.warp.sdlId == sdlId) gPointer.warpPosted = false;
  if (gPointer.echoPending && gPointer.echo.sdlId == sdlId) gPointer.echoPending = false;
  std::erase_if(gPointer.windows,
                [window](const TrackedWindow& entry) { return entry.window == window; });
}

// True only for the motion event that a warp of ours caused; everything else, the warp event
// included, gives false.
bool OnPointerEvent(const SDL_Event& event) {
  const std::uint32_t warpType = gWarpEventType.load();
  if (warpType != 0 && event.type == warpType) {
    PointerTarget target;
    {
      std::lock_guard lock(gPointerMutex);
      // Later posts of the same warp, or of one replaced since, find nothing to do.
      if (!gPointer.warpPosted) return false;
      gPointer.warpPosted = false;
      target = gPointer.warp;
      // Armed under the lock, then carried out after the lock is released.
      ArmEcho(target);
    }
    CarryOut(target);
    return false;
  }
  std::lock_guard lock(gPointerMutex);
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      const SDL_MouseMotionEvent& motion = event.motion;
      // A posted warp has already set the position, so motion from before it is dropped.
      if (FindById(motion.windowID) == nullptr || gPointer.warpPosted) return false;
      TakePosition(motion.x, motion.y);
      // The match must be exact: with an echo due at (20, 20), real motion to (19, 20) returns
      // false and the echo stays pending.
      if (gPointer.echoPending &&
          gPointer.echo == PointerTarget{motion.windowID, motion.x, motion.y}) {
        gPointer.echoPending = false;
        return true;
      }
      return false;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& button = event.button;
      if (FindById(button.windowID) == nullptr || gPointer.warpPosted) return false;
      TakePosition(button.x, button.y);
      return false;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // Resizes keep the size that ReadPointer reports up to date.
        if (TrackedWindow* tracked = FindById(event.window.windowID)) {
          tracked->width = event.window.data1;
          tracked->height = event.window.data2;
        }
      }
      return false;
    default:
      return false;
  }
}

void HoldPointerPositions() { gHoldPositions.store(true); }

// Gives each held position out once, and only the newest if several events came in between. On
// false, x and y are untouched.
bool TakeHeldPointer(std::int32_t& x, std::int32_t& y) {
  std::lock_guard lock(gPointerMutex);
  if (!gPointer.heldNew) return false;
  gPointer.heldNew = false;
  x = gPointer.heldX;
  y = gPointer.heldY;
  return true;
}

// Writes the position directly, even while mouse events are being held.
void SetPointerPosition(std::int32_t x, std::int32_t y) {
  std::lock_guard lock(gPointerMutex);
  gPointer.x = x;
  gPointer.y = y;
}

}  // namespace detail

}  // namespace host
