#pragma once

#include <cstdint>

#include "host/export.h"

namespace host {

// Test hooks that feed the window thread's event queue as a user and a joystick would. The
// events take the same path as real ones: they reach the listeners at the next pump.

// `keyName` is SDL's name of the key ("Left", "Keypad Enter", "Left Shift", "Q", ...). False
// for a name SDL does not know or when the event cannot be queued.
QRV_HOST_API bool PushKeyEvent(const char* keyName, bool down, bool repeat = false);
QRV_HOST_API bool PushMouseMotion(std::int32_t dx, std::int32_t dy);
// `notches` > 0 forward; `flipped`: the desktop reports the wheel the other way round.
QRV_HOST_API bool PushMouseWheel(std::int32_t notches, bool flipped);
enum class MouseButton { kLeft, kRight, kMiddle, kX1 };
QRV_HOST_API bool PushMouseButton(MouseButton button, bool down);
QRV_HOST_API bool PushFocusEvent(bool gained);
// Reads give what is held now again, as before the first BeginInputPoll, and no press waits.
QRV_HOST_API void EndInputPolls();

// A virtual joystick (SDL's own) with `axes` axes and `buttons` buttons, plugged in now; one
// at a time. Its values reach the events at the next pump. Window thread.
QRV_HOST_API bool AttachVirtualJoystick(int axes, int buttons);
QRV_HOST_API bool SetVirtualJoystickAxis(int axis, std::int16_t value);
QRV_HOST_API bool SetVirtualJoystickButton(int button, bool down);
QRV_HOST_API void DetachVirtualJoystick();

}  // namespace host
