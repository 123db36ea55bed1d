#pragma once

#include <cstdint>
#include <limits>

#include "drivers/contracts/input_driver.h"
#include "drivers/contracts/screen_records.h"
#include "game/core/input/cursor_images.h"
#include "game/core/input/key_mask.h"

// A confinement rectangle that confines nothing.
inline constexpr RECT kUnlimited = {
    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};

// Where the pointer was drawn and the background it covered; cursor id -1 = nothing drawn.
struct CursorSaveRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t cursorId = -1;
  CursorImage* buffer = nullptr;  // from the arena
};

// Pulls the pointer onto a point (a list row) while it lies inside `rect`; a snap coordinate
// below 0 keeps that axis.
struct SnapRect {
  std::int32_t snapX = 0;
  std::int32_t snapY = 0;
  RECT rect{};
};

// The one input state of the game thread. Once a frame UpdatePointer and then Poll read the
// devices through the input and screen libraries and turn them into masks of logical keys:
// held, pressed (with auto-repeat), released and suppressed. The same object tracks the pointer
// (its direction from a reference point, a glide, snap rectangles) and draws the software
// cursor into the back buffer.
class InputState {
 public:
  static constexpr std::uint32_t kRepeatDelayMs = 500;
  static constexpr std::uint32_t kRepeatIntervalMs = 66;
  static constexpr int kMaxSnapRects = 16;
  static constexpr std::int32_t kNoDirection = -1;

  InputState();
  // The current and the other cursor-save record point into the object itself.
  InputState(const InputState&) = delete;
  InputState& operator=(const InputState&) = delete;

  // Game thread start: loads the cursor images into this pass's arena.
  void Reset();
  // The input library's Acquire / Unacquire on the input object, when there is one (window
  // thread, pause protocol).
  void Acquire();
  void Unacquire();

  void Poll();
  void ReadStick();
  void ReadKeyboard();
  void ReadMouse();

  // Reads the pointer and computes its direction from the reference point; returns the
  // direction code, or the plain pointer's cursor id when there is none.
  std::int32_t UpdatePointer(std::int32_t referenceX, std::int32_t referenceY);
  void SetPointer(POINT point);
  // The device pointer jumps at once; only the drawn cursor glides.
  void MovePointer(POINT point, std::uint32_t durationMs);
  void ShiftPointer(std::int32_t dx, std::int32_t dy, bool force, std::uint32_t durationMs);
  // (x, y) clamped into `rect` (right and bottom exclusive); true when it was outside.
  static bool ClampPoint(POINT& out, std::int32_t x, std::int32_t y, const RECT& rect);

  std::int32_t SetCursor(std::int32_t id);
  void DrawCursor(LockInfo* lock, bool show);
  // Restores the pointer's background from cursor-save record `record` (0 current, 1 the
  // other) inside `clip`.
  void EraseCursor(LockInfo* lock, std::int32_t record, const RECT* clip);
  void SwapCursorRecords();
  void ResetCursorRecords();

  void SuppressKeys(KeyMask mask);
  // The entry for the rectangle, or null when 16 others exist already.
  const SnapRect* AddSnapRect(std::int32_t snapX, std::int32_t snapY, const RECT& rect);

  KeyMask held = 0;
  KeyMask pressed = 0;
  KeyMask released = 0;
  KeyMask suppressed = 0;
  std::uint32_t repeatTime = 0;
  std::uint32_t repeatInterval = 0;
  KeyMask stickHeld = 0;
  KeyMask stickPressed = 0;
  KeyMask stickReleased = 0;
  KeyMask keyboardHeld = 0;
  KeyMask keyboardPressed = 0;
  KeyMask keyboardReleased = 0;
  std::uint8_t keyStates[kKeyboardStateSize] = {};
  // The player is using the mouse; the cursor is drawn only then.
  bool mouseMode = true;
  bool onScreen = false;
  // Forces the next direction computation.
  bool pointerChanged = true;
  bool steerWithoutButton = false;
  // Set while the menu key is held down in the field; the field control reads it. Map
  // changes, battles and the panel's message mode clear it.
  std::uint8_t menuKeyLatch = 0;
  // Left, right, middle, left+right: 0 up, 1 pressed, 2 pressed while the pointer was off
  // screen (ignored until released).
  std::uint8_t buttonStates[4] = {};
  DIMOUSESTATE mouse{};
  KeyMask mouseHeld = 0;
  KeyMask mousePressed = 0;
  KeyMask mouseReleased = 0;
  KeyMask mousePrevious = 0;
  // As the game sees it (after snapping); as read from and written to the screen library;
  // at the last poll or set.
  POINT pointer{};
  POINT devicePointer{};
  POINT last{};
  POINT glideFrom{};
  POINT glideTo{};
  RECT clip{};
  // The cursor to draw this frame; reset by every poll.
  std::int32_t cursorId = 0;
  std::int32_t wheelCounter = 0;
  std::int32_t pointerDirection = 0;
  std::uint32_t glideStart = 0;     // 0: not started
  std::uint32_t glideDuration = 0;  // 0: no glide
  std::int32_t pointerDistance = 0;
  CursorRecord* cursorImages = nullptr;
  std::int32_t cursorImageCount = 0;
  CursorSaveRecord* currentRecord = nullptr;
  CursorSaveRecord* otherRecord = nullptr;
  CursorSaveRecord records[2];
  std::int32_t snapCount = 0;
  SnapRect snaps[kMaxSnapRects];
};

// The list command of the input: 1 up, 2 down, 3 left, 4 right, 5 decide, 6 cancel, 7 mouse
// moved, 8 click, 9 right button released, 10 wheel forward, 11 wheel back, 0 nothing.
std::int32_t MenuCommandFromInput();

extern InputState Input;
