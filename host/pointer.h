#pragma once

#include <cstdint>

#include "host/export.h"
#include "host/window_messages.h"

union SDL_Event;

namespace host {

// The pointer as the window thread last saw it, for the game thread: the position in client
// coordinates from the last mouse event of one of the program's windows (beyond the client
// edges, negative to the left and above, while a button is held; unchanged while the pointer
// is outside), and each window's client size. Warps are posted to the window thread, and the
// target counts as the position at once, so a reader never sees the pointer jump back.
struct PointerReading {
  std::int32_t x = 0;
  std::int32_t y = 0;
  // False when the host knows no size for the window.
  bool sizeKnown = false;
  std::int32_t clientWidth = 0;
  std::int32_t clientHeight = 0;
  // Where the frame lies in the client area: FrameRectFor of the client size for a
  // full-screen window, the whole client area for a windowed one.
  std::int32_t frameX = 0;
  std::int32_t frameY = 0;
  std::int32_t frameWidth = 0;
  std::int32_t frameHeight = 0;
};

// Any thread.
QRV_HOST_API PointerReading ReadPointer(WindowHandle window);

// Moves the pointer to client position (x, y) of `window`: on the window thread at once, from
// any other thread posted to it. False when the window is unknown or the request could not be
// posted.
QRV_HOST_API bool WarpPointer(WindowHandle window, std::int32_t x, std::int32_t y);

// Test hooks (window thread): queue the events the window system would send for `window`.
QRV_HOST_API bool PushPointerMotion(WindowHandle window, std::int32_t x, std::int32_t y,
                                    std::int32_t xrel, std::int32_t yrel);
QRV_HOST_API bool PushPointerButton(WindowHandle window, std::int32_t x, std::int32_t y, bool down);
QRV_HOST_API bool PushClientSize(WindowHandle window, std::int32_t width, std::int32_t height);

namespace detail {

// Window thread, from the window's creation and destruction.
void TrackPointerWindow(WindowHandle window, std::uint32_t sdlId, int width, int height,
                        bool fullScreen);
void ForgetPointerWindow(WindowHandle window);

// The input listener's part: keeps the pointer from mouse and window events and carries out
// posted warps. True for the motion a warp caused, which is no movement of the mouse.
bool OnPointerEvent(const SDL_Event& event);

// Recorded input (host/replay.h). Once held, a mouse event's position is kept aside for
// TakeHeldPointer (the latest one) instead of becoming the position: the recording makes it the
// position with SetPointerPosition at the frame it gives the event, as its replay will.
void HoldPointerPositions();
bool TakeHeldPointer(std::int32_t& x, std::int32_t& y);
void SetPointerPosition(std::int32_t x, std::int32_t y);

}  // namespace detail

}  // namespace host
