#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// The root of every window. A window is built in place in a manager slot (NewWindow), opened
// with OpenWindow, closed with CloseWindow and reaped by the manager; windows address each
// other by slot index and talk through messages only. Rectangles are in layer coordinates.
class Window {
 public:
  explicit Window(std::int32_t parentSlot) : parent(parentSlot) {}
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Lays the window out.
  virtual void Open();
  virtual void Close() {}
  virtual void Erase() {}
  virtual void Draw(LockInfo* layer);
  // On the back surface after the layer was composited: the frame, then the translucent copy.
  virtual void PostDraw1() {}
  virtual void PostDraw2() {}
  // Sets the client and outer rectangles.
  virtual void Layout() = 0;
  virtual void Tick() {}
  virtual void FocusTick() {}
  virtual void OnFocus(bool gained);
  virtual void OnShow(bool visible);
  // Message 0 closes the window; every message answers 0.
  virtual std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param);

  // Grows the outer rectangle by 4 on every side.
  const RECT& InflateFrame();
  // Confines the pointer to the client rectangle on the screen; UnclipMouse puts back the
  // clip saved here.
  void ClipMouse();
  void UnclipMouse();
  // The slot the window lives in.
  std::int32_t Slot() const;

  std::int32_t parent;
  RECT client{};
  RECT outer{};
  RECT savedClip{};
};
