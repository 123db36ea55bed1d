#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

class Bitmap;

// The window manager: the window layer's surface with its place on the screen (kept in
// ScreenHandles), and the members the game object calls once a frame. Until windows exist the
// manager has none: ticking and drawing have nothing to do and a modal run has nothing to wait
// for. Made once in the arena by the game object; never deleted.
class WindowManager {
 public:
  // Frees the old layer, then makes an off-screen surface of the rectangle's size, trying
  // again every 100 ms (outside SharedLock) until one is made; a quit requested meanwhile
  // ends the game thread with 1.
  static void CreateLayer(const RECT& rect);

  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  virtual void Tick();
  virtual void DrawWindows();
  // Returns when the modal chain of window `slot` (-1: none) has closed.
  virtual void RunModal(std::int32_t slot, bool freezeWorld);
  // The picture becomes the whole layer's background.
  virtual void SetBackground(const Bitmap& picture);

  // Every window is drawn again at the next DrawWindows.
  bool fullRedraw = false;
  // The default frame style: 0 after every mode switch, the place's style in a scene.
  std::int32_t frameStyle = 0;

 protected:
  ~WindowManager() = default;
};
