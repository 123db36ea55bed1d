#include "host/messages.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "host/replay.h"
#include "host/video.h"
#include "host/window.h"

namespace host {
namespace {

// The longest the window thread sleeps when nothing wakes it. When SDL waits for the display
// itself this is only a safety net; when it cannot (the dummy driver, or devices it must poll)
// the window thread waits here instead of SDL's waiting by polling every millisecond, and
// events SDL only sees when pumped (a joystick plugged in) wait at most this long; every
// hand-over from the game wakes it at once, so the net is as wide as SDL's own. A game
// whose screen stands still does not wake it with its frames, so while a joystick is attached,
// whose state SDL reads only when pumped, the wait is about a frame long.
constexpr int kSdlWaitMs = 100;
constexpr int kIdleWaitMs = kSdlWaitMs;
constexpr int kJoystickWaitMs = 10;

std::mutex gQueueMutex;
std::condition_variable gQueueChanged;
std::deque<Message> gQueue;   // guarded by gQueueMutex
bool gQuitPending = false;    // guarded by gQueueMutex
int gQuitCode = 0;            // guarded by gQueueMutex
bool gWakeRequested = false;  // guarded by gQueueMutex: work was handed over since the last pump
std::atomic<bool> gWaiting{false};

// The SDL event that wakes a window thread blocked in SDL_WaitEvent; at most one is on its
// way at a time.
std::atomic<std::uint32_t> gWakeType{0};
std::atomic<bool> gWakePending{false};

struct Listener {
  int id;
  EventListener fn;
};
std::vector<Listener> gListeners;  // window thread
int gNextListenerId = 1;

void Enqueue(const Message& message) {
  {
    std::lock_guard lock(gQueueMutex);
    gQueue.push_back(message);
    gWakeRequested = true;
  }
  gQueueChanged.notify_all();
}

void EnqueueFor(WindowHandle window, std::uint32_t message, std::uintptr_t wParam = 0,
                std::intptr_t lParam = 0) {
  if (window != nullptr) Enqueue({window, message, wParam, lParam});
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  WindowHandle window = detail::FindWindowBySdlId(event.windowID);
  detail::ForgetShownFrame(window);
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      // A recording or a replay counts only the game's own frames (host/replay.h): the window
      // shows its last frame again instead of asking the game for a repaint, which would be a
      // frame more whenever the window system sends one.
      if (ReplayActive()) {
        detail::PresentLastFrame(window);
        break;
      }
      detail::OnWindowExposed(window);
      EnqueueFor(window, kWmPaint);
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      detail::OnWindowDisplayChanged(window);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      EnqueueFor(window, kWmClose);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // A recording or a replay keeps the game running whatever the focus (host/replay.h).
      if (!ReplayActive()) EnqueueFor(window, kWmActivateApp, 1);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (!ReplayActive()) EnqueueFor(window, kWmActivateApp, 0);
      break;
    case SDL_WINDOWEVENT_ENTER:
      EnqueueFor(window, kWmSetCursor, reinterpret_cast<std::uintptr_t>(window), kHtClient);
      break;
    default:
      break;
  }
}

// SDL events become the few messages the game's procedure handles; everything else reaches
// the game only through the listeners.
void Translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      detail::ForEachLiveWindow([](WindowHandle window) { EnqueueFor(window, kWmClose); });
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event.window);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      detail::ForEachLiveWindow(detail::ForgetShownFrame);
      break;
    case SDL_MOUSEMOTION: {
      WindowHandle window = detail::FindWindowBySdlId(event.motion.windowID);
      EnqueueFor(window, kWmSetCursor, reinterpret_cast<std::uintptr_t>(window), kHtClient);
      break;
    }
    case SDL_KEYUP:
      if (event.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
        EnqueueFor(detail::FindWindowBySdlId(event.key.windowID), kWmKeyUp, kVkSnapshot);
      }
      break;
    default:
      break;
  }
}

void HandleEvent(const SDL_Event& event) {
  const std::uint32_t wakeType = gWakeType.load();
  if (wakeType != 0 && event.type == wakeType) {
    gWakePending.store(false);
    return;
  }
  // A copy, so a listener may add or remove listeners.
  const std::vector<Listener> listeners = gListeners;
  for (const Listener& listener : listeners) listener.fn(event);
  Translate(event);
}

void Pump() {
  if (!IsWindowThread()) return;
  {
    std::lock_guard lock(gQueueMutex);
    gWakeRequested = false;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  detail::RunWindowRequests();
}

bool JoysticksAttached() { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_NumJoysticks() > 0; }

// SDL blocks on the display connection only with a driver that can (X11, Wayland) and while
// no joystick needs polling; otherwise its wait polls every millisecond.
bool SdlWaitsWithoutPolling() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr ||
      (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    return false;
  }
  return !JoysticksAttached();
}

// Sleeps until work is handed over, an event comes, or the wait's time is up (window thread,
// video started). Every hand-over wakes it: posts notify the queue's condition and push an
// SDL event.
void WaitForWork() {
  gWaiting.store(true);
  if (SdlWaitsWithoutPolling()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kSdlWaitMs) != 0) HandleEvent(event);
  } else {
    const int waitMs = JoysticksAttached() ? kJoystickWaitMs : kIdleWaitMs;
    std::unique_lock lock(gQueueMutex);
    gQueueChanged.wait_for(lock, std::chrono::milliseconds(waitMs), [] { return gWakeRequested; });
  }
  gWaiting.store(false);
}

bool Take(Message& out, bool remove) {
  std::lock_guard lock(gQueueMutex);
  if (!gQueue.empty()) {
    out = gQueue.front();
    if (remove) gQueue.pop_front();
    return true;
  }
  if (gQuitPending) {
    out = Message{nullptr, kWmQuit, static_cast<std::uintptr_t>(gQuitCode), 0};
    if (remove) gQuitPending = false;
    return true;
  }
  return false;
}

}  // namespace

bool WaitMessage(Message& out) {
  const bool video = StartVideo();
  for (;;) {
    Pump();
    if (Take(out, true)) return out.message != kWmQuit;
    if (video) {
      WaitForWork();
    } else {
      std::unique_lock lock(gQueueMutex);
      gQueueChanged.wait_for(lock, std::chrono::milliseconds(10),
                             [] { return !gQueue.empty() || gQuitPending; });
    }
  }
}

bool PeekMessage(Message& out, bool remove) {
  StartVideo();
  Pump();
  return Take(out, remove);
}

std::intptr_t DispatchMessage(const Message& message) {
  if (message.window == nullptr) return 0;
  return detail::CallWindowProc(message.window, message.message, message.wParam, message.lParam);
}

std::intptr_t SendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
  return detail::CallWindowProc(window, message, wParam, lParam);
}

bool PostWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  {
    // Checked under the queue's lock: DestroyWindow marks the window dead before it drops the
    // window's messages under the same lock, so nothing slips in after the drop.
    std::lock_guard lock(gQueueMutex);
    if (!detail::IsLiveWindow(window)) return false;
    gQueue.push_back({window, message, wParam, lParam});
    gWakeRequested = true;
  }
  gQueueChanged.notify_all();
  detail::WakeWindowThread();
  return true;
}

void PostThreadMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  Enqueue({nullptr, message, wParam, lParam});
  detail::WakeWindowThread();
}

void PostQuit(int code) {
  {
    std::lock_guard lock(gQueueMutex);
    gQuitPending = true;
    gQuitCode = code;
    gWakeRequested = true;
  }
  gQueueChanged.notify_all();
  detail::WakeWindowThread();
}

std::intptr_t DefaultWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t,
                                std::intptr_t) {
  switch (message) {
    case kWmClose:
      DestroyWindow(window);
      break;
    case kWmSetCursor:
      // The class's cursor, or none for a class without one.
      SetSystemCursorVisible(HasClassCursor(window));
      break;
    default:
      break;
  }
  return 0;
}

void SetSystemCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool IsSystemCursorVisible() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

int AddEventListener(EventListener listener) {
  const int id = gNextListenerId++;
  gListeners.push_back({id, std::move(listener)});
  return id;
}

void RemoveEventListener(int id) {
  std::erase_if(gListeners, [id](const Listener& listener) { return listener.id == id; });
}

namespace detail {

void OnVideoStarted() {
  const Uint32 type = SDL_RegisterEvents(1);
  gWakeType.store(type == static_cast<Uint32>(-1) ? 0 : type);
}

void OnVideoStopped() {
  gWakeType.store(0);
  gWakePending.store(false);
}

void WakeWindowThread() {
  NotifyWindowThread();
  const std::uint32_t type = gWakeType.load();
  if (type == 0 || gWakePending.exchange(true)) return;
  SDL_Event event{};
  event.type = type;
  if (SDL_PushEvent(&event) <= 0) gWakePending.store(false);
}

void NotifyWindowThread() {
  {
    std::lock_guard lock(gQueueMutex);
    gWakeRequested = true;
  }
  gQueueChanged.notify_all();
}

bool PushAndNotify(SDL_Event& event) {
  event.common.timestamp = SDL_GetTicks();
  const bool pushed = SDL_PushEvent(&event) == 1;
  if (pushed) NotifyWindowThread();
  return pushed;
}

bool IsWindowThreadWaiting() { return gWaiting.load(); }

void DropMessagesOf(WindowHandle window) {
  std::lock_guard lock(gQueueMutex);
  std::erase_if(gQueue, [window](const Message& message) { return message.window == window; });
}

}  // namespace detail

}  // namespace host
