#pragma once

#include <cstdint>

#include "host/export.h"

namespace host {

// The input snapshot: the window thread fills it from SDL events (keys by scan code, relative
// mouse motion and wheel, mouse buttons, the first joystick, focus); the game thread reads it
// through the input devices (host/input_device.h) or, for the path that reads "the key state
// now", through the calls below. One mutex guards it. The same listener keeps the pointer's
// position and the client sizes (host/pointer.h) and carries out posted pointer warps.

// Starts input on the window thread: joystick support (a failure only means no joystick) and
// the event listener that fills the snapshot. Later calls do nothing; it stays for the process.
QRV_HOST_API void StartInput();

// True while the program has the input focus. Starts true (a window under the dummy video
// driver counts as the foreground window) and follows focus events.
QRV_HOST_API bool IsInputForeground();

// Starts a poll of the keys and buttons (the game thread, once before each round of reads).
// Until the next call, every read below and every device read gives the same state. Each press
// reads as down in one poll and as up in a later one, even one pressed and released between
// two polls; several presses between two polls read as one a poll, each with a poll between
// that reads it up. Before the first call, reads give what is held now.
QRV_HOST_API void BeginInputPoll();

// The key table of this poll (key codes: PC set-1 scan codes, extended keys + 0x80; 0x80 =
// down), whatever the devices' acquisition.
QRV_HOST_API void ReadKeyState(std::uint8_t keys[256]);
// The mouse buttons left, right, middle and X1 of this poll (0x80 = down).
QRV_HOST_API void ReadMouseButtonState(std::uint8_t buttons[4]);

// The joystick as numbered joysticks: the snapshot's joystick is number 0, with raw positions
// 0..kJoystickPositionMax on both axes.
inline constexpr std::int32_t kJoystickIds = 1;
inline constexpr std::uint32_t kJoystickPositionMax = 65535;
struct JoystickPosition {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t buttons = 0;  // bit n: button n is down in this poll
};
// False when joystick `id` is not there.
QRV_HOST_API bool ReadJoystickPosition(std::int32_t id, JoystickPosition& out);

}  // namespace host
