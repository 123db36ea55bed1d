#include "game/core/input/input_state.h"

#include <iterator>
#include <limits>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "host/clock.h"
#include "host/input_snapshot.h"

namespace {

// Joystick flags: 1 left, 2 right, 4 up, 8 down, 0x10 button 0, 0x20 button 1.
std::uint32_t StickFlags(const DIJOYSTATE& stick) {
  std::uint32_t flags = 0;
  if (stick.lX < 0) flags |= 0x01;
  if (stick.lX > 0) flags |= 0x02;
  if (stick.lY < 0) flags |= 0x04;
  if (stick.lY > 0) flags |= 0x08;
  if ((stick.rgbButtons[0] & kKeyHeld) != 0) flags |= 0x10;
  if ((stick.rgbButtons[1] & kKeyHeld) != 0) flags |= 0x20;
  return flags;
}

// A device's masks from what is held now and what was held before.
void UpdateMasks(KeyMask now, KeyMask& held, KeyMask& pressed, KeyMask& released) {
  pressed = now & ~held;
  released = ~now & held;
  held = now;
}

bool FrontIsIntact() { return ScreenTable.IsSurfaceLost(ScreenHandles.front); }

}  // namespace

InputState::InputState() : clip(kUnlimited) {
  currentRecord = &records[0];
  otherRecord = &records[1];
}

void InputState::Reset() {
  clip = kUnlimited;
  snapCount = 0;
  // The images stay at the arena's bottom for the pass; a shorter tail is ignored.
  std::uint32_t size = 0;
  cursorImages = static_cast<CursorRecord*>(LoadPackedFile(kCursorImageFile, &size));
  cursorImageCount = static_cast<std::int32_t>(size / sizeof(CursorRecord));
  for (std::int32_t i = 0; i < cursorImageCount; ++i) {
    for (CursorRow& row : cursorImages[i].image.rows) {
      ScreenTable.ConvertPixel(ScreenHandles.screen, row.pixels,
                               static_cast<std::int32_t>(std::size(row.pixels)));
    }
  }
  cursorId = -1;
  for (CursorSaveRecord& record : records) {
    record = CursorSaveRecord{};
    record.buffer = static_cast<CursorImage*>(ArenaAlloc(sizeof(CursorImage)));
  }
  currentRecord = &records[0];
  otherRecord = &records[1];
}

void InputState::Acquire() {
  if (Devices.input != nullptr && InputTable.Acquire != nullptr) InputTable.Acquire(Devices.input);
}

void InputState::Unacquire() {
  if (Devices.input != nullptr && InputTable.Unacquire != nullptr) {
    InputTable.Unacquire(Devices.input);
  }
}

void InputState::Poll() {
  // One poll of the host's keys and buttons for all the reads below (the stick is read twice),
  // so a tap since the last poll is seen in this one, once.
  host::BeginInputPoll();
  if (FrontIsIntact()) {
    if (Settings.EnablePad) {
      ReadStick();
    } else {
      stickHeld = stickPressed = stickReleased = 0;
    }
    ReadKeyboard();
    ReadMouse();
  } else {
    // No input while the display is being restored.
    stickHeld = stickPressed = stickReleased = 0;
    keyboardHeld = keyboardPressed = keyboardReleased = 0;
    mouseHeld = mousePressed = mouseReleased = mousePrevious = 0;
  }
  held = stickHeld | keyboardHeld | mouseHeld;
  pressed = stickPressed | keyboardPressed | mousePressed;
  released = stickReleased | keyboardReleased | mouseReleased;

  if (stickHeld != 0 || keyboardHeld != 0) mouseMode = false;
  if (pointer.x != last.x || pointer.y != last.y || mouseHeld != 0) mouseMode = true;
  last = pointer;

  // A suppressed key stays suppressed only while it is held.
  released &= ~suppressed;
  suppressed &= held;
  held &= ~suppressed;
  pressed &= ~suppressed;

  const std::uint32_t now = host::NowMs();
  if (pressed != 0) {
    repeatTime = now;
    repeatInterval = kRepeatDelayMs;
  } else if (now - repeatTime >= repeatInterval) {
    repeatTime = now;
    repeatInterval = kRepeatIntervalMs;
    pressed |= held & ~kKeyMasks.neverRepeat;
  }
}

void InputState::ReadStick() {
  // A flag counts only when two reads agree, which hides a wobbling axis.
  DIJOYSTATE first{};
  DIJOYSTATE second{};
  InputTable.GetStick(Devices.input, &first);
  InputTable.GetStick(Devices.input, &second);
  const std::uint32_t flags = StickFlags(first) & StickFlags(second);
  KeyMask now = 0;
  if ((flags & 0x01) != 0) now |= kKeyMasks.left;
  if ((flags & 0x02) != 0) now |= kKeyMasks.right;
  if ((flags & 0x04) != 0) now |= kKeyMasks.up;
  if ((flags & 0x08) != 0) now |= kKeyMasks.down;
  if ((flags & 0x10) != 0) now |= kKeyMasks.decide;
  if ((flags & 0x20) != 0) now |= kKeyMasks.cancel;
  UpdateMasks(now, stickHeld, stickPressed, stickReleased);
}

void InputState::ReadKeyboard() {
  InputTable.GetKeyboard(Devices.input, keyStates);
  UpdateMasks(KeysFromKeyboard(keyStates), keyboardHeld, keyboardPressed, keyboardReleased);
}

void InputState::ReadMouse() {
  InputTable.GetMouse(Devices.input, &mouse);
  mouseHeld = 0;

  const std::int32_t d = pointerDirection;
  if (d >= 0) {
    if (d == 7 || d == 0 || d == 1) {
      mouseHeld |= kPointerLeft;
    } else if (d == 3 || d == 4 || d == 5) {
      mouseHeld |= kPointerRight;
    }
    if (d == 1 || d == 2 || d == 3) {
      mouseHeld |= kPointerUp;
    } else if (d == 5 || d == 6 || d == 7) {
      mouseHeld |= kPointerDown;
    }
  }

  // One wheel event a poll, however far the wheel turned.
  wheelCounter += mouse.lZ / 120;
  if (wheelCounter > 0) {
    mouseHeld = (mouseHeld & ~kWheelForwardClears) | kWheelForward;
    wheelCounter -= 120;
    if (wheelCounter < 0) wheelCounter = 0;
  } else if (wheelCounter < 0) {
    mouseHeld = (mouseHeld & ~kWheelBackClears) | kWheelBack;
    wheelCounter += 120;
    if (wheelCounter > 0) wheelCounter = 0;
  }

  const bool leftDown = (mouse.rgbButtons[0] & kKeyHeld) != 0;
  const bool rightDown = (mouse.rgbButtons[1] & kKeyHeld) != 0;
  const bool middleDown = (mouse.rgbButtons[2] & kKeyHeld) != 0;
  const struct {
    bool down;
    KeyMask mask;
  } buttons[4] = {
      {leftDown, kKeyMasks.leftButton},
      {rightDown, kKeyMasks.rightButton},
      {middleDown, kKeyMasks.middleButton},
      {leftDown && rightDown, kKeyMasks.bothButtons},
  };
  for (int i = 0; i < 4; ++i) {
    std::uint8_t& state = buttonStates[i];
    if (!buttons[i].down) {
      state = 0;
      continue;
    }
    // A press that starts off screen is ignored until it is released.
    if (state != 1 && !onScreen) state = 2;
    if (state != 2) {
      mouseHeld |= buttons[i].mask;
      state = 1;
    }
  }

  if (!FrontIsIntact()) mouseHeld = 0;
  cursorId = -1;
  // The pointer steers only while the left button is held.
  if (!steerWithoutButton && buttonStates[0] != 1) mouseHeld &= ~kPointerSteering;
  UpdateMasks(mouseHeld, mousePrevious, mousePressed, mouseReleased);
}

void InputState::SuppressKeys(KeyMask mask) {
  suppressed |= mask;
  held &= ~mask;
  pressed &= ~mask;
  released &= ~mask;
}
