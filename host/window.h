#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/export.h"
#include "host/full_screen.h"
#include "host/window_messages.h"

namespace host {

// The game window: an SDL window with its renderer and a streaming texture, the window procedure
// and user data given at creation, and a frame slot of the game's 16-bit format that any thread
// may fill. The window thread widens the slot's pixels by bit replication into the texture and
// presents it stretched to the window, nearest pixel. Every call that touches SDL runs on the
// window thread.
struct WindowParams {
  const char* title = "";
  int x = 0;
  int y = 0;
  // Client size; the user cannot resize the window.
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  WindowProc proc = nullptr;
  void* userData = nullptr;
  // Format and size of the frames ShowFrame takes (kRgb565 or kRgb555).
  PixelFormat frameFormat = PixelFormat::kRgb565;
  int frameWidth = 0;
  int frameHeight = 0;
  // A borderless window covering the first display, the frame shown in FrameRectFor of its
  // size; x, y and the client size are not used. QRV_FULL_SCREEN_MODE=exclusive asks for a
  // real 640x480 display mode when the display lists one (else the desktop's own size). Its
  // presents wait for the display's refresh where the renderer can.
  bool fullScreen = false;
  // False for a window class without a cursor: default processing of kWmSetCursor hides the
  // system pointer over the window instead of showing it.
  bool classCursor = true;
};

// Makes and shows the window (window thread; starts video on first use). Null on failure,
// with the reason on stderr and nothing left behind.
QRV_HOST_API WindowHandle CreateWindow(const WindowParams& params);
// Destroys the SDL objects, forgets the window's queued messages and delivers kWmDestroy to
// its procedure. The object stays as a tombstone until FreeWindow; a second call does nothing.
QRV_HOST_API void DestroyWindow(WindowHandle window);
// Destroys the window if needed and frees the object (window thread). Null is ignored.
QRV_HOST_API void FreeWindow(WindowHandle window);

// Any thread.
QRV_HOST_API bool IsWindowAlive(WindowHandle window);
QRV_HOST_API void* GetWindowUserData(WindowHandle window);

// Sets the client size. On the window thread at once; from another thread it is posted and
// applied at the window thread's next pump. False for a destroyed window.
QRV_HOST_API bool SetClientSize(WindowHandle window, int width, int height);

// Hands a frame (frameWidth x frameHeight pixels, pitch = frameWidth) to the window from any
// thread and reports it to the frame observer. On the window thread it is shown at once; from
// another thread it is copied into the frame slot and one present request is posted unless one
// is pending already, so frames the window thread has not shown yet are replaced, not queued.
// False for a destroyed window (nothing copied or reported).
QRV_HOST_API bool ShowFrame(WindowHandle window, const std::uint16_t* pixels);
// ShowFrame that also sets `same` to whether the pixels equal the frame handed to the window
// before (false when that is not known), so a caller keeping its own copy of the last frame
// can leave the copy alone for a screen that stands still.
QRV_HOST_API bool ShowFrame(WindowHandle window, const std::uint16_t* pixels, bool& same);

// Any thread: true once the window thread has presented the frame last handed to ShowFrame
// (at once when none is pending); false after `timeoutMs` of real time or for a destroyed
// window. Never takes the game's lock.
QRV_HOST_API bool WaitFrameShown(WindowHandle window, std::uint32_t timeoutMs);
// Any thread: the refresh rate of the window's display mode as SDL reported it when the window
// was made or its display changed; 0 when unknown.
QRV_HOST_API std::uint32_t DisplayRefreshHz(WindowHandle window);
// Any thread: the window holds an exclusive display mode.
QRV_HOST_API bool IsExclusiveFullScreen(WindowHandle window);
// Whether the window's class has a cursor (WindowParams::classCursor).
QRV_HOST_API bool HasClassCursor(WindowHandle window);

// Window thread: leaves the exclusive display mode the window holds (nothing otherwise).
QRV_HOST_API void LeaveExclusiveMode(WindowHandle window);

// What the window looks like now (window thread).
struct WindowInfo {
  std::string title;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool resizable = false;
  bool shown = false;
  std::uint32_t sdlId = 0;
  bool fullScreen = false;
  bool exclusive = false;
  // Where the frame is drawn in the client area.
  FrameRect frame;
};
QRV_HOST_API bool GetWindowInfo(WindowHandle window, WindowInfo& out);

// Test hooks. Presents handled for the window so far.
QRV_HOST_API int PresentCount(WindowHandle window);
// When on, every present reads the renderer's output back after the copy and before the
// present, as 0xAARRGGBB pixels.
QRV_HOST_API void SetPresentCapture(bool on);
struct PresentedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};
QRV_HOST_API bool LastPresentedImage(WindowHandle window, PresentedImage& out);
// Marks a window as holding an exclusive mode (the dummy driver lists none).
QRV_HOST_API void SetExclusiveForTest(WindowHandle window, bool exclusive);

namespace detail {
// Window thread only.
WindowHandle FindWindowBySdlId(std::uint32_t sdlId);
void ForEachLiveWindow(const std::function<void(WindowHandle)>& fn);
std::intptr_t CallWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
// Carries out the presents and resizes other threads posted.
void RunWindowRequests();
// A full-screen window shows its last frame again when exposed; its display may have changed.
void OnWindowExposed(WindowHandle window);
// The window shows its last frame again, windowed or full screen, without a frame handed over.
void PresentLastFrame(WindowHandle window);
void OnWindowDisplayChanged(WindowHandle window);
// Any thread: what the window shows may have changed (an expose, a resize, a lost texture),
// so the next frame is presented even when it is the same as the last.
void ForgetShownFrame(WindowHandle window);
// Any thread: the window exists and was not destroyed.
bool IsLiveWindow(WindowHandle window);
}  // namespace detail

}  // namespace host
