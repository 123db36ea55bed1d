/*
 * Keeps the windows in a fixed pool of slots and runs them frame by frame. A slot moves from the
 * free list to the open list on Alloc, enters the z-order on Open, is only flagged by Close, and
 * returns to the free list when Reap or FreeWindow destroys its window. Tick handles queued
 * messages, then the focused window, then the active ones, and reaps last, so a window may close
 * itself in the middle of a call. Since a call may change the lists, walks check generations and
 * visited slots before following a link.
 */
#include "game/menus/window_manager.h"

#include <cstdio>

#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/menus/frame_services.h"
#include "game/menus/window.h"

namespace {

constexpr std::uint16_t kLightFrameRgb555 = 0x6AF1;
constexpr std::uint16_t kDarkFrameRgb555 = 0x3966;
// The frame chips: SYSTEM entry 51.
constexpr std::int32_t kFrameChipFile = 4147;
constexpr std::int32_t kModalCursor = 25;

WindowManager* installedManager = nullptr;
GameFrameServices gameServices;

std::uint16_t ScreenColour(std::uint16_t rgb555) {
  std::uint16_t pixel = rgb555;
  if (ScreenTable.ConvertPixel != nullptr) {
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
  }
  return pixel;
}

}  // namespace

bool SnapshotFlag = false;

WindowManager* WindowManager::Instance() { return installedManager; }

void WindowManager::SetInstance(WindowManager* manager) { installedManager = manager; }

WindowManager::WindowManager() {
  InitSlots();
  lightColour = ScreenColour(kLightFrameRgb555);
  darkColour = ScreenColour(kDarkFrameRgb555);
  backgroundPicture.Create(kScreenWidth, kScreenHeight, false);
  frameChips.Load(kFrameChipFile, -1, true);
  // Frames of windows at the layer's edges reach outside the view; the screen bounds them.
  frameChips.clipLeft = 0;
  frameChips.clipTop = 0;
  frameChips.clipRight = kScreenWidth;
  frameChips.clipBottom = kScreenHeight;
  installedManager = this;
}

// Sets up the slots alone: no colours, picture or chips are loaded, and Instance does not change
// until SetInstance is called.
WindowManager::WindowManager(Unloaded) { InitSlots(); }

void WindowManager::InitSlots() {
  // Slot 0 gets -1, the end of the list, and the highest slot is handed out first.
  for (std::int32_t i = 0; i < kWindowSlots; ++i) slots[i].next = i - 1;
  freeHead = kWindowSlots - 1;
}

FrameServices* WindowManager::SetFrameServices(FrameServices* services) {
  FrameServices* const previous = services_;
  services_ = services;
  return previous;
}

FrameServices& WindowManager::Services() const {
  return services_ != nullptr ? *services_ : gameServices;
}

// ---- Slots ----------------------------------------------------------------------------------

std::int32_t WindowManager::SlotOf(const Window* window) const {
  const auto* p = reinterpret_cast<const std::byte*>(window);
  const auto* first = reinterpret_cast<const std::byte*>(&slots[0]);
  if (p < first || p >= first + sizeof(slots)) return -1;
  const auto slot = static_cast<std::int32_t>((p - first) / sizeof(WindowSlot));
  // Only the exact start of a slot's storage counts. The slot found may be free, so callers still
  // check IsAllocated.
  return slots[slot].storage == p ? slot : -1;
}

Window* WindowManager::WindowAt(std::int32_t slot) const {
  if (!IsAllocated(slot)) return nullptr;
  return std::launder(reinterpret_cast<Window*>(const_cast<std::byte*>(slots[slot].storage)));
}

void* WindowManager::Alloc() {
  if (freeHead < 0) {
    std::fputs("window: every window slot is taken\n", stderr);
    return nullptr;
  }
  const std::int32_t slot = freeHead;
  WindowSlot& s = slots[slot];
  // The next field serves the free list and the open list in turn; a slot is in one of them at a
  // time.
  freeHead = s.next;
  s.next = openHead;
  openHead = slot;
  s.fresh = 1;
  s.dirty = 1;
  s.visible = 1;
  s.active = 1;
  s.closing = 0;
  s.closeRunning = false;
  s.translucent = 0;
  s.noFocus = 0;
  s.zPrev = -1;
  s.zNext = -1;
  s.allocated = true;
  // A new number for each use lets a walk tell this window from an earlier one in the same slot.
  ++s.generation;
  return s.storage;
}

// Only unlinks the slot: the caller must have run the window's destructor already. A focus on it
// is dropped without an OnFocus call or a successor.
void WindowManager::Free(std::int32_t slot) {
  if (!IsAllocated(slot)) return;
  WindowSlot& s = slots[slot];
  // Out of the z-order, when it is in it.
  if (s.zPrev >= 0 || s.zNext >= 0 || zFront == slot) {
    if (s.zPrev >= 0) {
      slots[s.zPrev].zNext = s.zNext;
    } else {
      zFront = s.zNext;
    }
    if (s.zNext >= 0) {
      slots[s.zNext].zPrev = s.zPrev;
    } else {
      zBack = s.zPrev;
    }
  }
  s.zPrev = -1;
  s.zNext = -1;
  // Out of the open list.
  if (openHead == slot) {
    openHead = s.next;
  } else {
    for (std::int32_t i = openHead; i >= 0; i = slots[i].next) {
      if (slots[i].next == slot) {
        slots[i].next = s.next;
        break;
      }
    }
  }
  s.allocated = false;
  s.next = freeHead;
  freeHead = slot;
  if (focus == slot) focus = -1;
}

void WindowManager::Open(std::int32_t slot) {
  if (!IsAllocated(slot)) return;
  WindowSlot& s = slots[slot];
  s.zPrev = -1;
  s.zNext = zFront;
  if (zFront >= 0) {
    slots[zFront].zPrev = slot;
  } else {
    zBack = slot;
  }
  // The window is in front before its own Open runs, so windows opened from there land in front of
  // it. Open a slot only once per Alloc; a second time would tie the z-order into a loop.
  zFront = slot;
  WindowAt(slot)->Open();
  MarkDirty(slot);
}

void WindowManager::Close(std::int32_t slot) {
  if (!IsAllocated(slot)) return;
  WindowSlot& s = slots[slot];
  // A window closes once: a second close (its parent closing it after a broadcast already
  // did) would undo twice what its Open did, such as the modal count of the camp windows.
  if (s.closing != 0 || s.closeRunning) return;
  s.closeRunning = true;
  WindowAt(slot)->Close();
  s.closeRunning = false;
  // Set after the window's Close, so it can still get messages while that runs, and before
  // FocusNext, which then moves the focus on without telling this window. The object itself lives
  // until Reap.
  s.closing = 1;
  fullRedraw = true;
  if (focus == slot) FocusNext();
}

void WindowManager::Reap() {
  std::int32_t slot = openHead;
  while (slot >= 0) {
    // Read first, because Free turns next into a free-list link.
    const std::int32_t next = slots[slot].next;
    if (slots[slot].closing != 0) {
      WindowAt(slot)->~Window();
      Free(slot);
    }
    slot = next;
  }
}

std::int32_t WindowManager::OpenWindowCount() const {
  std::int32_t count = 0;
  for (std::int32_t i = openHead; i >= 0; i = slots[i].next) ++count;
  return count;
}

void WindowManager::SetNoFocus(std::int32_t slot) {
  if (IsAllocated(slot)) slots[slot].noFocus = 1;
}

void* AllocWindow(std::size_t) { return WindowManager::Instance()->Alloc(); }

// Destroys the window at once, without calling its Close or waiting for Reap.
void FreeWindow(Window* window) {
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t slot = manager.SlotOf(window);
  if (!manager.IsAllocated(slot)) return;
  window->~Window();
  manager.Free(slot);
}

void OpenWindow(Window* window, std::int32_t) {
  WindowManager& manager = *WindowManager::Instance();
  manager.Open(manager.SlotOf(window));
}

void CloseWindow(Window* window) {
  WindowManager& manager = *WindowManager::Instance();
  manager.Close(manager.SlotOf(window));
}

// ---- Walks ----------------------------------------------------------------------------------

std::int32_t WindowManager::WalkOn(std::int32_t next, std::uint32_t generation, std::int32_t head,
                                   bool zOrder, std::uint64_t visited) const {
  std::int32_t slot = next;
  // A successor reaped or re-used during the call: start again, skipping visited slots.
  if (slot >= 0 && (!slots[slot].allocated || slots[slot].generation != generation)) {
    slot = head;
  }
  // The mask has one bit per slot: after slots 5 and 3, a restart at 5 steps past both. Windows
  // put at the head in the meantime are reached on such a restart too.
  while (slot >= 0 && (visited >> slot & 1) != 0) {
    slot = zOrder ? slots[slot].zNext : slots[slot].next;
  }
  return slot;
}

// ---- Messages -------------------------------------------------------------------------------

std::int32_t WindowManager::SendMessage(std::int32_t from, std::int32_t to, std::int32_t message,
                                        std::intptr_t param) {
  if (to >= 0) {
    if (!IsAllocated(to) || slots[to].closing != 0) return 0;
    return WindowAt(to)->OnMessage(from, message, param);
  }
  // A negative target is a broadcast along the open list, newest first; the answers are ignored
  // and closing windows are skipped.
  VisitWindows(false, [&](std::int32_t slot) {
    WindowAt(slot)->OnMessage(from, message, param);
    return false;
  });
  return 0;
}

void WindowManager::PostMessage(std::int32_t from, std::int32_t to, std::int32_t message,
                                std::intptr_t param) {
  // The ring runs downwards: with 8 cells, index 0 would be followed by 7. One cell stays unused
  // so that equal indices mean empty, and a message for a full ring is dropped.
  const std::int32_t write = (ringWrite + kMessageRingSize - 1) % kMessageRingSize;
  if (write == ringRead) return;
  ring[ringWrite] = WindowMessage{from, to, message, param};
  ringWrite = write;
}

void WindowManager::DrainMessages() {
  while (ringRead != ringWrite) {
    const WindowMessage entry = ring[ringRead];
    // Moved on before the message is sent, so a handler may post or drain without this entry
    // coming again; what it posts is handled in the same loop.
    ringRead = (ringRead + kMessageRingSize - 1) % kMessageRingSize;
    SendMessage(entry.from, entry.to, entry.message, entry.param);
  }
}

bool WindowManager::DispatchInput(std::int32_t from, std::int32_t message, std::intptr_t param) {
  // Goes from front to back until an active window answers something other than 0.
  return VisitWindows(true, [&](std::int32_t slot) {
    return slots[slot].active != 0 && WindowAt(slot)->OnMessage(from, message, param) != 0;
  });
}

bool WindowManager::VisitWindows(bool zOrder, const std::function<bool(std::int32_t slot)>& visit) {
  std::uint64_t visited = 0;
  std::int32_t slot = zOrder ? zFront : openHead;
  while (slot >= 0) {
    WindowSlot& s = slots[slot];
    visited |= std::uint64_t{1} << slot;
    // The successor and its generation are read before the visit, after which this slot may be
    // free and its link changed.
    const std::int32_t next = zOrder ? s.zNext : s.next;
    const std::uint32_t generation = next >= 0 ? slots[next].generation : 0;
    if (s.closing == 0 && visit(slot)) return true;
    // The head as it is now: a visit may have changed it.
    slot = WalkOn(next, generation, zOrder ? zFront : openHead, zOrder, visited);
  }
  return false;
}

// ---- Focus and visibility -------------------------------------------------------------------

void WindowManager::MarkDirty(std::int32_t slot) {
  // The parent chain is bounded by the pool, whatever the windows hold.
  for (std::int32_t n = 0; n < kWindowSlots && IsAllocated(slot); ++n) {
    // Ancestors are marked too, so a parent is drawn again beneath its changed child.
    slots[slot].dirty = 1;
    slot = WindowAt(slot)->parent;
  }
}

void WindowManager::SetFocus(std::int32_t slot) {
  if (slot == focus) return;
  // A free or noFocus slot leaves the focus where it is; a negative one clears it.
  if (slot >= 0 && (!IsAllocated(slot) || slots[slot].noFocus != 0)) return;
  const std::int32_t old = focus;
  if (IsAllocated(old) && slots[old].closing == 0) WindowAt(old)->OnFocus(false);
  focus = slot;
  if (IsAllocated(slot) && slots[slot].closing == 0) WindowAt(slot)->OnFocus(true);
}

void WindowManager::FocusNext() {
  const auto eligible = [this](std::int32_t slot) {
    const WindowSlot& s = slots[slot];
    return s.closing == 0 && s.visible != 0 && s.noFocus == 0;
  };
  std::int32_t found = -1;
  if (IsAllocated(focus)) {
    // The nearest window behind comes first, then those in front: with 4, 7, 2 from front to back
    // and the focus on 7, 2 is tried before 4. With none eligible the focus becomes -1.
    for (std::int32_t i = slots[focus].zNext; i >= 0 && found < 0; i = slots[i].zNext) {
      if (eligible(i)) found = i;
    }
    for (std::int32_t i = slots[focus].zPrev; i >= 0 && found < 0; i = slots[i].zPrev) {
      if (eligible(i)) found = i;
    }
  }
  SetFocus(found);
}

void WindowManager::Show(std::int32_t slot, bool visible) {
  if (!IsAllocated(slot)) return;
  WindowSlot& s = slots[slot];
  if ((s.visible != 0) == visible) return;
  s.visible = visible ? 1 : 0;
  WindowAt(slot)->OnShow(visible);
  if (!visible && focus == slot) FocusNext();
  // Hiding a window uncovers what lay beneath it, and dirty flags alone would not repaint that.
  fullRedraw = true;
}

// ---- The frame ------------------------------------------------------------------------------

void WindowManager::Tick() {
  if (openHead < 0) return;
  if (modalCount > 0) Input.SetCursor(kModalCursor);
  DrainMessages();
  if (IsAllocated(focus)) {
    const std::int32_t slot = focus;
    // The first Tick that finds a window focused only clears fresh; FocusTick starts with a later
    // one.
    if (slots[slot].fresh == 0 && slots[slot].active != 0 && slots[slot].closing == 0) {
      WindowAt(slot)->FocusTick();
    }
    // FocusTick may have moved the focus or freed the window, hence the local copy of the slot and
    // this check.
    if (IsAllocated(slot)) slots[slot].fresh = 0;
  }
  DrainMessages();
  std::uint64_t visited = 0;
  std::int32_t slot = openHead;
  while (slot >= 0) {
    WindowSlot& s = slots[slot];
    visited |= std::uint64_t{1} << slot;
    const std::int32_t next = s.next;
    const std::uint32_t generation = next >= 0 ? slots[next].generation : 0;
    if (s.closing == 0 && s.active != 0) WindowAt(slot)->Tick();
    slot = WalkOn(next, generation, openHead, false, visited);
  }
  DrainMessages();
  Reap();
}

POINT WindowManager::ToLayer(std::int32_t x, std::int32_t y) const {
  return POINT{x - layerRect.left, y - layerRect.top};
}

POINT WindowManager::ToScreen(std::int32_t x, std::int32_t y) const {
  return POINT{x + layerRect.left, y + layerRect.top};
}

RECT WindowManager::RectToScreen(const RECT& rect) const {
  return RECT{rect.left + layerRect.left, rect.top + layerRect.top, rect.right + layerRect.left,
              rect.bottom + layerRect.top};
}
