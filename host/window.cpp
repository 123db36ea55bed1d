#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "host/frame_observer.h"
#include "host/messages.h"
#include "host/pixel_widen.h"
#include "host/pointer.h"
#include "host/program_icon.h"
#include "host/replay.h"
#include "host/sdl_handles.h"
#include "host/video.h"

namespace host {

class Window {
 public:
  std::uint64_t serial = 0;
  // Declared in creation order, so the texture goes first and the window last.
  SdlWindow sdlWindow;
  SdlRenderer renderer;
  SdlTexture texture;
  std::uint32_t sdlId = 0;
  WindowProc proc = nullptr;
  void* userData = nullptr;
  PixelFormat frameFormat = PixelFormat::kRgb565;
  int frameWidth = 0;
  int frameHeight = 0;
  bool fullScreen = false;
  bool classCursor = true;
  std::atomic<bool> alive{false};
  std::atomic<bool> exclusive{false};
  std::atomic<std::uint32_t> refreshHz{0};

  std::mutex slotMutex;
  std::condition_variable frameShown;
  std::vector<std::uint16_t> slot;  // guarded by slotMutex
  bool pending = false;             // guarded by slotMutex: a frame not shown yet
  // Guarded by slotMutex: frames handed over so far, and the last of them presented.
  std::uint64_t handed = 0;
  std::uint64_t shown = 0;
  // guarded by slotMutex: the window shows the slot's frame as it stands, so the same frame
  // again needs no upload and no present. Anything that may change what the window shows
  // (a window event, a frame shown from the window thread) clears it.
  bool slotOnScreen = false;
  // guarded by slotMutex: the slot holds the frame last handed over (not so after a frame
  // shown from the window thread, which bypasses it).
  bool slotIsLastFrame = false;

  // The texture takes 32-bit pixels: SDL's own widening of 16-bit pixels loses the top
  // of some channels (full green of RGB565 shows as 250 or 254), so the host widens them
  // itself, by bit replication, straight into the locked texture. Only when the texture
  // cannot be locked do the pixels go through this buffer (window thread).
  std::vector<std::uint32_t> upload;

  std::atomic<int> presents{0};
  PresentedImage capture;  // window thread
};

namespace {

std::mutex gRegistryMutex;
std::vector<Window*> gWindows;  // guarded by gRegistryMutex
std::uint64_t gNextSerial = 1;  // guarded by gRegistryMutex

// Work other threads hand to the window thread, by window serial (a window may be gone by
// the time the request is carried out).
struct Request {
  std::uint64_t serial = 0;
  bool resize = false;
  int width = 0;
  int height = 0;
};
std::mutex gRequestMutex;
std::deque<Request> gRequests;  // guarded by gRequestMutex

std::atomic<bool> gCapture{false};

Window* FindBySerial(std::uint64_t serial) {
  std::lock_guard lock(gRegistryMutex);
  for (Window* window : gWindows) {
    if (window->serial == serial) return window;
  }
  return nullptr;
}

void PostRequest(const Request& request) {
  {
    std::lock_guard lock(gRequestMutex);
    gRequests.push_back(request);
  }
  detail::WakeWindowThread();
}

// The project's own program icon.
void SetIcon(SDL_Window* window) {
  auto pixels = ProgramIconPixels();
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kProgramIconSize, kProgramIconSize, 32,
                                         kProgramIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void ReadBack(Window& window) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(window.renderer.get(), &width, &height) != 0) return;
  window.capture.width = width;
  window.capture.height = height;
  window.capture.argb.assign(static_cast<std::size_t>(width) * height, 0);
  if (SDL_RenderReadPixels(window.renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                           window.capture.argb.data(), width * 4) != 0) {
    window.capture = PresentedImage{};
  }
}

// Widens a frame into the texture (window thread).
void UploadFrame(Window& window, const std::uint16_t* pixels) {
  const int width = window.frameWidth;
  const int height = window.frameHeight;
  void* memory = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(window.texture.get(), nullptr, &memory, &pitch) == 0) {
    for (int y = 0; y < height; ++y) {
      WidenPixels(pixels + static_cast<std::size_t>(y) * width,
                  reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(memory) +
                                                   static_cast<std::ptrdiff_t>(y) * pitch),
                  static_cast<std::size_t>(width), window.frameFormat);
    }
    SDL_UnlockTexture(window.texture.get());
    return;
  }
  window.upload.resize(static_cast<std::size_t>(width) * height);
  WidenPixels(pixels, window.upload.data(), window.upload.size(), window.frameFormat);
  SDL_UpdateTexture(window.texture.get(), nullptr, window.upload.data(),
                    width * static_cast<int>(sizeof(std::uint32_t)));
}

// Marks frame `serial` as presented and wakes whoever waits for it.
void MarkShown(Window& window, std::uint64_t serial) {
  {
    std::lock_guard lock(window.slotMutex);
    window.shown = std::max(window.shown, serial);
  }
  window.frameShown.notify_all();
}

// Presents the texture stretched to the whole window, or, full screen, into the centred 4:3
// rectangle with black bars.
void PresentTexture(Window& window) {
  SDL_Renderer* renderer = window.renderer.get();
  if (window.fullScreen) {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    const FrameRect frame = FrameRectFor(width, height);
    const SDL_Rect target{frame.x, frame.y, frame.width, frame.height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, window.texture.get(), nullptr, &target);
  } else {
    SDL_RenderCopy(renderer, window.texture.get(), nullptr, nullptr);
  }
  if (gCapture.load()) ReadBack(window);
  SDL_RenderPresent(renderer);
  ++window.presents;
}

// Uploads the slot when it holds a frame not shown yet, and presents it.
void PresentSlot(Window& window) {
  std::uint64_t serial = 0;
  {
    std::lock_guard lock(window.slotMutex);
    if (!window.pending) return;
    window.pending = false;
    serial = window.handed;
    window.slotOnScreen = true;
    UploadFrame(window, window.slot.data());
  }
  PresentTexture(window);
  MarkShown(window, serial);
}

std::uint32_t RefreshOf(SDL_Window* sdl) {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(sdl, &mode) != 0 || mode.refresh_rate < 0) return 0;
  return static_cast<std::uint32_t>(mode.refresh_rate);
}

// An exact 640x480 mode of the first display, the one closest to 60 Hz, when the player asked
// for an exclusive mode and the display lists one.
bool FindExclusiveMode(int width, int height, SDL_DisplayMode& out) {
  const char* wanted = std::getenv("QRV_FULL_SCREEN_MODE");
  if (wanted == nullptr || std::strcmp(wanted, "exclusive") != 0) return false;
  bool found = false;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w != width || mode.h != height) continue;
    if (!found || std::abs(mode.refresh_rate - 60) < std::abs(out.refresh_rate - 60)) out = mode;
    found = true;
  }
  return found;
}

// Copies `from` over `to` (`count` pixels); false when they were the same already. Compared a
// block at a time and copied from the first block that differs, so a changed frame costs
// about one copy and an unchanged one a read of both.
bool CopyIfChanged(const std::uint16_t* from, std::uint16_t* to, std::size_t count) {
  constexpr std::size_t kBlock = 2048;
  for (std::size_t at = 0; at < count; at += kBlock) {
    const std::size_t n = std::min(kBlock, count - at);
    if (std::memcmp(from + at, to + at, n * sizeof(std::uint16_t)) != 0) {
      std::copy(from + at, from + count, to + at);
      return true;
    }
  }
  return false;
}

WindowHandle Fail(const char* what) {
  std::fprintf(stderr, "host: cannot create the %s: %s\n", what, SDL_GetError());
  return nullptr;
}

}  // namespace

WindowHandle CreateWindow(const WindowParams& params) {
  if (!StartVideo()) return nullptr;
  auto window = std::make_unique<Window>();
  SDL_DisplayMode exclusiveMode{};
  const bool exclusive =
      params.fullScreen && FindExclusiveMode(params.frameWidth, params.frameHeight, exclusiveMode);
  if (params.fullScreen) {
    // Made at the display's place and size, so it covers the display also where no window
    // manager carries out the full-screen request.
    SDL_Rect bounds{0, 0, params.frameWidth, params.frameHeight};
    if (!exclusive) SDL_GetDisplayBounds(0, &bounds);
    const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS |
                         (exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
    window->sdlWindow =
        CreateSdlWindow(params.title, bounds.x, bounds.y, bounds.w, bounds.h, flags);
    if (window->sdlWindow && exclusive) {
      SDL_SetWindowDisplayMode(window->sdlWindow.get(), &exclusiveMode);
    }
  } else {
    window->sdlWindow = CreateSdlWindow(params.title, params.x, params.y, params.width,
                                        params.height, SDL_WINDOW_SHOWN);
  }
  if (!window->sdlWindow) return Fail("window");
  if (!params.fullScreen) {
    SDL_SetWindowMinimumSize(window->sdlWindow.get(), params.minWidth, params.minHeight);
  }
  SetIcon(window->sdlWindow.get());
  // Full screen presents wait for the display, except in a replay: it runs on the fake clock, as
  // fast as the frames come.
  window->renderer =
      CreateSdlRenderer(window->sdlWindow.get(), params.fullScreen && !ReplayActive());
  if (!window->renderer) return Fail("renderer");
  window->texture = CreateSdlTexture(window->renderer.get(), SDL_PIXELFORMAT_RGB888,
                                     params.frameWidth, params.frameHeight);
  if (!window->texture) return Fail("texture");
  SDL_SetTextureScaleMode(window->texture.get(), SDL_ScaleModeNearest);

  window->sdlId = SDL_GetWindowID(window->sdlWindow.get());
  window->proc = params.proc;
  window->userData = params.userData;
  window->frameFormat = params.frameFormat;
  window->frameWidth = params.frameWidth;
  window->frameHeight = params.frameHeight;
  window->fullScreen = params.fullScreen;
  window->classCursor = params.classCursor;
  window->exclusive.store(exclusive);
  window->refreshHz.store(RefreshOf(window->sdlWindow.get()));
  window->slot.assign(static_cast<std::size_t>(params.frameWidth) * params.frameHeight, 0);
  window->alive.store(true);
  int clientWidth = params.width;
  int clientHeight = params.height;
  if (params.fullScreen) SDL_GetWindowSize(window->sdlWindow.get(), &clientWidth, &clientHeight);
  detail::TrackPointerWindow(window.get(), window->sdlId, clientWidth, clientHeight,
                             params.fullScreen);
  std::lock_guard lock(gRegistryMutex);
  window->serial = gNextSerial++;
  gWindows.push_back(window.get());
  return window.release();
}

void DestroyWindow(WindowHandle window) {
  if (window == nullptr || !window->alive.exchange(false)) return;
  detail::ForgetPointerWindow(window);
  {
    std::lock_guard lock(window->slotMutex);
    window->pending = false;
  }
  window->frameShown.notify_all();
  window->texture.reset();
  window->renderer.reset();
  window->sdlWindow.reset();
  detail::DropMessagesOf(window);
  if (window->proc != nullptr) window->proc(window, kWmDestroy, 0, 0);
}

void FreeWindow(WindowHandle window) {
  if (window == nullptr) return;
  DestroyWindow(window);
  {
    std::lock_guard lock(gRegistryMutex);
    std::erase(gWindows, window);
  }
  detail::DropMessagesOf(window);
  delete window;
}

bool IsWindowAlive(WindowHandle window) { return window != nullptr && window->alive.load(); }

void* GetWindowUserData(WindowHandle window) {
  return window != nullptr ? window->userData : nullptr;
}

bool SetClientSize(WindowHandle window, int width, int height) {
  if (!IsWindowAlive(window)) return false;
  if (IsWindowThread()) {
    detail::ForgetShownFrame(window);
    SDL_SetWindowSize(window->sdlWindow.get(), width, height);
    return true;
  }
  PostRequest({window->serial, true, width, height});
  return true;
}

bool ShowFrame(WindowHandle window, const std::uint16_t* pixels) {
  bool same = false;
  return ShowFrame(window, pixels, same);
}

bool ShowFrame(WindowHandle window, const std::uint16_t* pixels, bool& same) {
  same = false;
  if (!IsWindowAlive(window)) return false;
  if (IsWindowThread()) {
    // Shown at once from the caller's pixels, without the slot; a frame another thread left
    // pending is older and goes unshown, as it would have been replaced.
    std::uint64_t serial = 0;
    {
      std::lock_guard lock(window->slotMutex);
      window->pending = false;
      serial = ++window->handed;
      window->slotOnScreen = false;
      window->slotIsLastFrame = false;
    }
    detail::RecordFrame(pixels, window->frameWidth, window->frameHeight, window->frameFormat);
    UploadFrame(*window, pixels);
    PresentTexture(*window);
    MarkShown(*window, serial);
    return true;
  }
  bool wasPending = false;
  bool alreadyShown = false;
  std::uint64_t serial = 0;
  {
    std::lock_guard lock(window->slotMutex);
    const bool changed = CopyIfChanged(pixels, window->slot.data(), window->slot.size());
    same = !changed && window->slotIsLastFrame;
    window->slotIsLastFrame = true;
    wasPending = window->pending;
    // The frame the window shows already, as a running game hands over many times a second
    // while its screen stands still: it counts as presented, without waking the window thread.
    alreadyShown = !changed && !wasPending && window->slotOnScreen && !gCapture.load();
    serial = ++window->handed;
    if (alreadyShown) {
      ++window->presents;
    } else {
      window->pending = true;
    }
  }
  detail::RecordFrame(pixels, window->frameWidth, window->frameHeight, window->frameFormat);
  if (alreadyShown) MarkShown(*window, serial);
  if (!wasPending && !alreadyShown) PostRequest({window->serial, false, 0, 0});
  return true;
}

bool GetWindowInfo(WindowHandle window, WindowInfo& out) {
  if (!IsWindowAlive(window)) return false;
  SDL_Window* sdl = window->sdlWindow.get();
  out.title = SDL_GetWindowTitle(sdl);
  SDL_GetWindowPosition(sdl, &out.x, &out.y);
  SDL_GetWindowSize(sdl, &out.width, &out.height);
  SDL_GetWindowMinimumSize(sdl, &out.minWidth, &out.minHeight);
  const Uint32 flags = SDL_GetWindowFlags(sdl);
  out.resizable = (flags & SDL_WINDOW_RESIZABLE) != 0;
  out.shown = (flags & SDL_WINDOW_SHOWN) != 0;
  out.sdlId = window->sdlId;
  out.fullScreen = window->fullScreen;
  out.exclusive = window->exclusive.load();
  out.frame = window->fullScreen ? FrameRectFor(out.width, out.height)
                                 : FrameRect{0, 0, out.width, out.height};
  return true;
}

bool WaitFrameShown(WindowHandle window, std::uint32_t timeoutMs) {
  if (!detail::IsLiveWindow(window)) return false;
  std::unique_lock lock(window->slotMutex);
  const bool done = window->frameShown.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return window->shown >= window->handed || !window->alive.load();
  });
  return done && window->alive.load();
}

std::uint32_t DisplayRefreshHz(WindowHandle window) {
  return IsWindowAlive(window) ? window->refreshHz.load() : 0;
}

bool IsExclusiveFullScreen(WindowHandle window) {
  return IsWindowAlive(window) && window->exclusive.load();
}

bool HasClassCursor(WindowHandle window) { return window == nullptr || window->classCursor; }

void SetExclusiveForTest(WindowHandle window, bool exclusive) {
  if (window != nullptr) window->exclusive.store(exclusive);
}

void LeaveExclusiveMode(WindowHandle window) {
  if (!IsWindowAlive(window) || !window->exclusive.exchange(false)) return;
  SDL_Window* sdl = window->sdlWindow.get();
  if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) {
    SDL_SetWindowFullscreen(sdl, 0);
  }
}

int PresentCount(WindowHandle window) { return window != nullptr ? window->presents.load() : 0; }

void SetPresentCapture(bool on) { gCapture.store(on); }

bool LastPresentedImage(WindowHandle window, PresentedImage& out) {
  if (window == nullptr || window->capture.argb.empty()) return false;
  out = window->capture;
  return true;
}

namespace detail {

WindowHandle FindWindowBySdlId(std::uint32_t sdlId) {
  std::lock_guard lock(gRegistryMutex);
  for (Window* window : gWindows) {
    if (window->alive.load() && window->sdlId == sdlId) return window;
  }
  return nullptr;
}

void ForEachLiveWindow(const std::function<void(WindowHandle)>& fn) {
  std::vector<Window*> live;
  {
    std::lock_guard lock(gRegistryMutex);
    for (Window* window : gWindows) {
      if (window->alive.load()) live.push_back(window);
    }
  }
  for (Window* window : live) fn(window);
}

std::intptr_t CallWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
  if (!IsLiveWindow(window) || window->proc == nullptr) return 0;
  return window->proc(window, message, wParam, lParam);
}

void RunWindowRequests() {
  std::deque<Request> requests;
  {
    std::lock_guard lock(gRequestMutex);
    requests.swap(gRequests);
  }
  for (const Request& request : requests) {
    Window* window = FindBySerial(request.serial);
    if (window == nullptr || !window->alive.load()) continue;
    if (request.resize) {
      ForgetShownFrame(window);
      SDL_SetWindowSize(window->sdlWindow.get(), request.width, request.height);
    } else {
      PresentSlot(*window);
    }
  }
}

void OnWindowExposed(WindowHandle window) {
  if (!IsLiveWindow(window) || !window->fullScreen) return;
  PresentTexture(*window);
}

void PresentLastFrame(WindowHandle window) {
  if (!IsLiveWindow(window)) return;
  PresentTexture(*window);
}

void OnWindowDisplayChanged(WindowHandle window) {
  if (!IsLiveWindow(window)) return;
  window->refreshHz.store(RefreshOf(window->sdlWindow.get()));
}

void ForgetShownFrame(WindowHandle window) {
  if (window == nullptr) return;
  std::lock_guard lock(window->slotMutex);
  window->slotOnScreen = false;
}

bool IsLiveWindow(WindowHandle window) {
  if (window == nullptr) return false;
  std::lock_guard lock(gRegistryMutex);
  return std::find(gWindows.begin(), gWindows.end(), window) != gWindows.end() &&
         window->alive.load();
}

}  // namespace detail

}  // namespace host
