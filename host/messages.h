#pragma once

#include <cstdint>
#include <functional>

#include "host/export.h"
#include "host/window_messages.h"

union SDL_Event;

namespace host {

// One message of the window thread's queue. A thread message has no window.
struct Message {
  WindowHandle window = nullptr;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// The message loop of the window thread. Pumping handles SDL's events (offered to the
// listeners, then translated into window messages), the frames and resizes other threads
// handed over, and then takes the oldest queued message. The quit message comes once the
// queue is otherwise empty. The first WaitMessage or PeekMessage starts video (StartVideo), so
// call them on the window thread only.

// Waits for the next message; false when it is the quit message (its code in wParam).
QRV_HOST_API bool WaitMessage(Message& out);
// Pumps without waiting; true with the oldest message in `out` (left queued unless `remove`).
QRV_HOST_API bool PeekMessage(Message& out, bool remove);
// Calls the procedure of the message's window and returns its result. A thread message, or
// one for a destroyed window, calls nothing and gives 0.
QRV_HOST_API std::intptr_t DispatchMessage(const Message& message);

// Calls the window's procedure at once (window thread only); 0 for a destroyed window.
QRV_HOST_API std::intptr_t SendWindowMessage(WindowHandle window, std::uint32_t message,
                                             std::uintptr_t wParam, std::intptr_t lParam);
// Queue a message from any thread, in order. A destroyed window takes none (false).
QRV_HOST_API bool PostWindowMessage(WindowHandle window, std::uint32_t message,
                                    std::uintptr_t wParam, std::intptr_t lParam);
QRV_HOST_API void PostThreadMessage(std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam);
// Asks the loop to end with `code`.
QRV_HOST_API void PostQuit(int code);

// Default processing: close destroys the window, set-cursor shows the system arrow, anything
// else gives 0.
QRV_HOST_API std::intptr_t DefaultWindowProc(WindowHandle window, std::uint32_t message,
                                             std::uintptr_t wParam, std::intptr_t lParam);

QRV_HOST_API void SetSystemCursorVisible(bool visible);
QRV_HOST_API bool IsSystemCursorVisible();

// Listeners see every SDL event before it is translated, in the order they were added. Add
// and remove them on the window thread. AddEventListener returns the id RemoveEventListener
// takes.
using EventListener = std::function<void(const SDL_Event&)>;
QRV_HOST_API int AddEventListener(EventListener listener);
QRV_HOST_API void RemoveEventListener(int id);

namespace detail {
void OnVideoStarted();
void OnVideoStopped();
// Wakes a window thread that waits: notifies the wait and pushes an SDL event, for a wait
// inside SDL.
void WakeWindowThread();
// Only notifies the wait; for callers that push an SDL event of their own, after pushing it.
void NotifyWindowThread();
// Pushes an event stamped with the current tick and, once it is queued, tells the window
// thread, which may be asleep outside SDL. False when SDL's queue refused it.
bool PushAndNotify(SDL_Event& event);
// Test hook: the window thread sleeps in WaitMessage.
QRV_HOST_API bool IsWindowThreadWaiting();
// Forgets every queued message of `window`.
void DropMessagesOf(WindowHandle window);
}  // namespace detail

}  // namespace host
