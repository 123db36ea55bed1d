/*
 * Draws the windows onto a shared layer surface and copies the result to the back surface.
 * DrawWindows erases, then draws what is dirty or touched by a redrawn area, from the rearmost
 * window to the front; Composite copies the layer out before closed windows are reaped. In
 * background mode the layer carries its own picture and is copied whole, otherwise single window
 * areas are copied over the scene. CreateLayer has to come first, as nothing is drawn without a
 * layer.
 */
#include <algorithm>
#include <climits>

#include "game/core/base/constants.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/highlight_rect.h"
#include "game/core/graphics/surface_blits.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/program/game_thread.h"
#include "game/menus/frame_services.h"
#include "game/menus/window.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::uint32_t kRetryPauseMs = 100;
constexpr std::uint32_t kHighlightColour = 0xFFFFFF;

// Rectangles that do not meet can give an inverted result, not a zero one; test it with IsEmpty
// before use.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void WindowManager::CreateLayer(const RECT& rect) {
  if (ScreenHandles.layer != nullptr) {
    ScreenTable.FreeScreen(ScreenHandles.layer);
    // Cleared at once, so the handle does not point at a freed surface while the loop below waits
    // for a new one.
    ScreenHandles.layer = nullptr;
  }
  const auto width = static_cast<std::uint32_t>(rect.right - rect.left);
  const auto height = static_cast<std::uint32_t>(rect.bottom - rect.top);
  for (;;) {
    SurfaceHandle* layer =
        ScreenTable.CreateScreen(ScreenHandles.screen, width, height, Settings.OnVideo);
    if (layer != nullptr) {
      ScreenHandles.layer = layer;
      ScreenHandles.layerRect = rect;
      if (WindowManager* manager = Instance()) {
        manager->layerRect = rect;
        manager->backgroundMode = false;
      }
      return;
    }
    // Retrying with the lock held would keep a paused window thread, and so a close, waiting.
    if (QuitRequested.load() && IsGameThread()) ExitGameThread(nullptr, 1);
    SleepOutsideSharedLock(kRetryPauseMs);
  }
}

void WindowManager::SetBackground(const Bitmap& picture) {
  backgroundMode = true;
  // Passing the manager's own picture only switches the mode on and asks for a redraw; it is not
  // drawn onto itself.
  if (&picture != &backgroundPicture) {
    LockInfo desc;
    backgroundPicture.GetDesc(&desc);
    picture.Draw(&desc, 0, 0);
  }
  fullRedraw = true;
}

void WindowManager::SnapshotBehind(std::int32_t slot) {
  if (backgroundMode || !IsAllocated(slot)) return;
  const Window& window = *WindowAt(slot);
  const std::uint8_t visible = slots[slot].visible;
  // Hidden for this pass so that the scene and the other windows are drawn without it; the old
  // flag goes back afterwards.
  slots[slot].visible = 0;
  Services().DrawScene();
  DrawWindows();
  if (IsAllocated(slot)) slots[slot].visible = visible;
  // Only the part on the screen and inside the picture.
  const RECT inPicture =
      Intersect(window.outer, RECT{0, 0, backgroundPicture.width, backgroundPicture.height});
  const RECT source = Intersect(RectToScreen(inPicture), kWholeScreen);
  if (IsEmpty(source) || ScreenHandles.back == nullptr) return;
  LockInfo back;
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const POINT at = ToLayer(source.left, source.top);
  backgroundPicture.CopyFrom(at.x, at.y, &back, &source);
  ScreenTable.Unlock(&back);
}

void WindowManager::DrawWindows() {
  SurfaceHandle* const layer = ScreenHandles.layer;
  if (zFront < 0) {
    if (backgroundMode) SyncViewRect();
    Reap();
    return;
  }
  const RECT whole{0, 0, layerRect.right - layerRect.left, layerRect.bottom - layerRect.top};
  // Starts inside out: it overlaps nothing, and the first window drawn replaces it whole through
  // min and max.
  RECT region{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  if (fullRedraw) {
    region = whole;
    LockInfo lock;
    if (backgroundMode && layer != nullptr && ScreenTable.Lock(layer, &lock)) {
      backgroundPicture.DrawRect(&lock, 0, 0, &region);
      ScreenTable.Unlock(&lock);
    }
  }
  // Erase runs before the layer is locked for drawing, in a pass of its own from back to front.
  for (std::int32_t i = zBack; i >= 0; i = slots[i].zPrev) {
    const WindowSlot& s = slots[i];
    if (s.closing == 0 && s.visible != 0 && (s.dirty != 0 || fullRedraw)) WindowAt(i)->Erase();
  }
  LockInfo lock;
  if (layer == nullptr || !ScreenTable.Lock(layer, &lock)) {
    Reap();
    return;
  }
  for (std::int32_t i = zBack; i >= 0; i = slots[i].zPrev) {
    WindowSlot& s = slots[i];
    if (s.closing != 0 || s.visible == 0) continue;
    Window& window = *WindowAt(i);
    // A clean window is drawn again when it meets the area redrawn so far, since a window behind
    // it may have painted over it. The region is one bounding box: windows at x 0 to 100 and 300
    // to 400 also bring in one at 200 on the same rows.
    if (s.dirty == 0 && !Overlaps(window.outer, region)) continue;
    window.Draw(&lock);
    s.dirty = 0;
    region = RECT{std::min(region.left, window.outer.left), std::min(region.top, window.outer.top),
                  std::max(region.right, window.outer.right),
                  std::max(region.bottom, window.outer.bottom)};
  }
  ScreenTable.Unlock(&lock);
  // Cleared only here, so a layer that could not be locked keeps the request for the next pass.
  fullRedraw = false;
  Composite();
  if (clickHighlight) {
    const RECT onScreen = RectToScreen(clickRect);
    DrawHighlightRect(&onScreen, kHighlightColour);
    clickHighlight = false;
  }
  Reap();
}

void WindowManager::Composite() {
  SurfaceHandle* const layer = ScreenHandles.layer;
  SurfaceHandle* const back = ScreenHandles.back;
  const RECT whole{0, 0, layerRect.right - layerRect.left, layerRect.bottom - layerRect.top};
  const RECT bound = Intersect(layerRect, kWholeScreen);
  if (backgroundMode) {
    BltClipped(back, layerRect.left, layerRect.top, layer, &whole, &bound);
  }
  for (std::int32_t i = zBack; i >= 0; i = slots[i].zPrev) {
    const WindowSlot& s = slots[i];
    if (s.closing != 0 || s.visible == 0) continue;
    Window& window = *WindowAt(i);
    window.PostDraw1();
    // Outside background mode only top-level windows are copied; what a child drew inside its
    // parent's outer rectangle goes along with it.
    if (!backgroundMode && window.parent == -1 && s.translucent == 0) {
      const RECT source = Intersect(window.outer, whole);
      if (!IsEmpty(source)) {
        BltClipped(back, layerRect.left + source.left, layerRect.top + source.top, layer, &source,
                   &bound);
      }
    }
    window.PostDraw2();
  }
}
