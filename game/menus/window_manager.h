#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"

class FrameServices;
class Window;

inline constexpr std::int32_t kWindowSlots = 64;
inline constexpr std::size_t kWindowStorageSize = 1024;
inline constexpr std::int32_t kMessageRingSize = 16;

// One window place. The flag bytes and links are the manager's; the window object lives in
// `storage`. `allocated` and `generation` let a walk or a saved index tell a reaped and
// re-used slot from the window it knew.
struct WindowSlot {
  std::uint8_t fresh = 0;
  std::uint8_t closing = 0;
  std::uint8_t dirty = 0;
  std::uint8_t translucent = 0;
  std::uint8_t visible = 0;
  std::uint8_t noFocus = 0;
  std::uint8_t active = 0;
  std::int32_t next = -1;
  std::int32_t zPrev = -1;
  std::int32_t zNext = -1;
  // The arena aligns the manager to 8 bytes, so windows may ask no more.
  alignas(8) std::byte storage[kWindowStorageSize];
  bool allocated = false;
  // Set while the window's own Close runs, so a window that closes it back from there (two shop
  // windows cancelling each other) finds it closing instead of entering its Close again.
  bool closeRunning = false;
  std::uint32_t generation = 0;
};

struct WindowMessage {
  std::int32_t from;
  std::int32_t to;
  std::int32_t message;
  std::intptr_t param;
};

// The one owner of every menu, dialog and caption window: 64 slots, the open list (newest
// first), the z-order (front first), the focus, a ring of posted messages, modal loops, and
// the window layer drawn once a frame and composited over the scene. Made once in the arena by
// the game object; never deleted.
class WindowManager {
 public:
  // The one manager; null before it is made.
  static WindowManager* Instance();
  // For tests that make managers of their own.
  static void SetInstance(WindowManager* manager);

  // Frees the old layer, then makes an off-screen surface of the rectangle's size, trying
  // again every 100 ms (outside SharedLock) until one is made; a quit requested meanwhile
  // ends the game thread with 1. The manager's layer rectangle becomes `rect` and background
  // mode ends.
  static void CreateLayer(const RECT& rect);

  // Reads the frame chips and takes the background picture from the arena; becomes the one
  // manager.
  WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  virtual void Tick();
  virtual void DrawWindows();
  // Runs whole game frames while the modal count is above 0; with slot >= 0 only that window
  // and its descendants tick and take input meanwhile.
  virtual void RunModal(std::int32_t slot, bool freezeWorld);
  // The picture becomes the whole layer's background (background mode); redraws everything.
  virtual void SetBackground(const Bitmap& picture);
  // To slot `to`, or with to < 0 to every open window (newest first); 0 for a slot that is
  // closing, free or outside the pool.
  virtual std::int32_t SendMessage(std::int32_t from, std::int32_t to, std::int32_t message,
                                   std::intptr_t param);

  void PostMessage(std::int32_t from, std::int32_t to, std::int32_t message, std::intptr_t param);
  void DrainMessages();
  // Front to back over active windows that are not closing; true at the first nonzero answer.
  bool DispatchInput(std::int32_t from, std::int32_t message, std::intptr_t param);
  void MarkDirty(std::int32_t slot);
  void SetFocus(std::int32_t slot);
  void FocusNext();
  void Show(std::int32_t slot, bool visible);
  // The scene and the other windows as the player sees them, copied into the background
  // picture under the window's outer rectangle.
  void SnapshotBehind(std::int32_t slot);
  void LeaveBackground() { backgroundMode = false; }
  void SetNoFocus(std::int32_t slot);
  // Slots on the open list, closing ones until they are reaped.
  std::int32_t OpenWindowCount() const;

  POINT ToLayer(std::int32_t x, std::int32_t y) const;
  POINT ToScreen(std::int32_t x, std::int32_t y) const;
  RECT RectToScreen(const RECT& rect) const;

  // The slot of a window object, or -1 when it lives in none.
  std::int32_t SlotOf(const Window* window) const;
  // The window of an allocated slot, else null.
  Window* WindowAt(std::int32_t slot) const;
  bool IsAllocated(std::int32_t slot) const {
    return slot >= 0 && slot < kWindowSlots && slots[slot].allocated;
  }
  // The services the modal loop and the snapshots run; the game's unless a test installs its
  // own. Returns the one replaced.
  FrameServices* SetFrameServices(FrameServices* services);
  FrameServices& Services() const;

  // Storage of a free slot moved to the open list, or null when every slot is taken.
  void* Alloc();
  void Free(std::int32_t slot);
  void Open(std::int32_t slot);
  void Close(std::int32_t slot);
  // Frees every closing slot, running its window's destructor.
  void Reap();

  // ---- The record ----
  bool fullRedraw = true;
  bool clickHighlight = false;
  bool backgroundMode = false;
  std::int32_t openHead = -1;
  std::int32_t freeHead = -1;
  std::int32_t zFront = -1;
  std::int32_t zBack = -1;
  std::int32_t focus = -1;
  std::int32_t modalCount = 0;
  std::uint16_t lightColour = 0;
  std::uint16_t darkColour = 0;
  Bitmap backgroundPicture{};
  RECT layerRect{16, 16, 544, 352};
  WindowSlot slots[kWindowSlots];
  WindowMessage ring[kMessageRingSize] = {};
  std::int32_t ringRead = 0;
  std::int32_t ringWrite = 0;
  RECT clickRect{};
  ChipSet frameChips;
  // The default frame style: 0 after every mode switch, the place's style in a scene.
  std::int32_t frameStyle = 0;

 protected:
  // For doubles that replace the members the game object calls: no resources are read and
  // the manager does not become the one manager.
  struct Unloaded {};
  explicit WindowManager(Unloaded);
  ~WindowManager() = default;

 private:
  void InitSlots();
  // The next slot of a walk whose successor was `next` of generation `generation` when read;
  // restarts from `head` when that slot was reaped meanwhile, skipping the slots in
  // `visited` (one bit a slot).
  std::int32_t WalkOn(std::int32_t next, std::uint32_t generation, std::int32_t head, bool zOrder,
                      std::uint64_t visited) const;
  // Visits the windows not closing, in open-list order or (zOrder) from the front, until a
  // visit answers true; a visit may close or open windows. Answers whether one did.
  bool VisitWindows(bool zOrder, const std::function<bool(std::int32_t slot)>& visit);
  void Composite();

  FrameServices* services_ = nullptr;
};

// The snapshot flag: an opaque framed window opened while it is set captures its own backdrop.
extern bool SnapshotFlag;

// Slot storage for a new window; null (with one line on stderr) when every slot is taken.
void* AllocWindow(std::size_t size);
void FreeWindow(Window* window);
// Links the window in front of all others (position is always -1), opens it and marks it and
// its ancestors dirty.
void OpenWindow(Window* window, std::int32_t position = -1);
void CloseWindow(Window* window);

// A window of type T constructed in a new slot, or null when every slot is taken.
template <typename T, typename... Args>
T* NewWindow(Args&&... args) {
  static_assert(sizeof(T) <= kWindowStorageSize, "a window fits its slot");
  static_assert(alignof(T) <= 8, "slot storage is aligned to 8 bytes");
  void* storage = AllocWindow(sizeof(T));
  if (storage == nullptr) return nullptr;
  return new (storage) T(std::forward<Args>(args)...);
}
