#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "drivers/contracts/screen_records.h"
#include "host/device3d/device3d.h"
#include "host/window_messages.h"

namespace screen {
class PresentTarget;
}

// One surface: plain memory in the build's pixel format.
struct ScreenSurface {
  std::uint16_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t pitch = 0;  // pixels
  bool locked = false;
  // Set by a display change (a test's); the pixels are undefined until Restore.
  bool lost = false;
  // Counts the calls that may change the pixels (locks, blits and fills into it, restores,
  // page exchanges), so the present can tell a front page nothing touched since it was shown.
  std::uint32_t changes = 0;
  ScreenRecord* owner = nullptr;
  ScreenSurface* next = nullptr;  // the owner's list of surfaces
};

// The device record InitScreen makes. The game holds it as an opaque pointer.
struct ScreenRecord {
  WindowHandle hWnd = nullptr;
  // The last frame shown (the windowed builds never draw into it) and the frame being drawn.
  ScreenSurface* primary = nullptr;
  ScreenSurface* back = nullptr;
  // The front page holds the frame last handed to the window, unchanged since: the count of
  // its changes then, when `frontIsLastFrame`.
  bool frontIsLastFrame = false;
  std::uint32_t frontChangesShown = 0;
  // The 3-D device, its textures (surfaces of 256 x 256 texels), the device's slots over them
  // and their handles; what Setup3D made stays until Release3D, also when a later step failed.
  std::unique_ptr<host::Device3D> device;
  ScreenSurface* textures[4] = {};
  host::TextureSlot* textureSlots[4] = {};
  std::uint32_t textureHandles[4] = {};
  WindowProc gameWndProc = nullptr;
  // Full-screen builds: the input method was on before the window took over, and the
  // measured display refresh period.
  std::uint32_t imeWasEnabled = 0;
  std::uint32_t refreshMs = 0;
  // Left shifts that put a 5-bit channel value into the top five bits of its channel.
  std::int32_t redShift = 0;
  std::int32_t greenShift = 0;
  std::int32_t blueShift = 0;
  bool enable3D = false;
  bool inScene = false;
  RECT viewRect{};
  RECT cursorClip{};
  // The thread that called InitScreen.
  std::thread::id windowThread;
  // Full-screen builds: where flipped pages go; null means the window.
  screen::PresentTarget* presentTarget = nullptr;

  // Every surface of the record, and how many surfaces and handles are alive.
  ScreenSurface* surfaces = nullptr;
  int liveSurfaces = 0;
  int liveHandles = 0;
};
