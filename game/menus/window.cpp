/*
 * Holds the default behaviour of a window: opening lays it out, drawing, focus and show events do
 * nothing, and a close message goes to the manager, which also supplies the slot and the screen
 * coordinates.
 */
#include "game/menus/window.h"

#include "game/core/input/input_state.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

void Window::Open() { Layout(); }

void Window::Draw(LockInfo*) {}

void Window::OnFocus(bool) {}

void Window::OnShow(bool) {}

std::int32_t Window::OnMessage(std::int32_t, std::int32_t message, std::intptr_t) {
  if (message == kMsgClose) CloseWindow(this);
  return 0;
}

const RECT& Window::InflateFrame() {
  outer.left -= 4;
  outer.top -= 4;
  outer.right += 4;
  outer.bottom += 4;
  return outer;
}

void Window::ClipMouse() {
  // Only one clip is remembered: a second call before UnclipMouse would overwrite the one to go
  // back to.
  savedClip = Input.clip;
  const WindowManager& manager = *WindowManager::Instance();
  const POINT topLeft = manager.ToScreen(client.left, client.top);
  const POINT bottomRight = manager.ToScreen(client.right, client.bottom);
  Input.clip = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void Window::UnclipMouse() { Input.clip = savedClip; }

std::int32_t Window::Slot() const { return WindowManager::Instance()->SlotOf(this); }
