#pragma once

#include <cstdint>
#include <vector>

#include "host/export.h"
#include "host/input_records.h"

namespace host {

// Input devices over the snapshot (host/input_snapshot.h), answering the input contract's
// result codes. A device must be acquired to be read, and only the foreground program
// acquires; losing the focus marks every acquired device lost until it is acquired again.
// Create, release, acquire and unacquire on the window thread; poll and read on any thread.
enum class InputDeviceKind { kKeyboard, kMouse, kJoystick };
enum class InputDeviceState { kUnacquired, kAcquired, kLost };

class InputDevice;

// A new unacquired device; a joystick device is bound to the snapshot's joystick of now and
// is null when there is none.
QRV_HOST_API InputDevice* CreateInputDevice(InputDeviceKind kind);
// Null is ignored.
QRV_HOST_API void ReleaseInputDevice(InputDevice* device);

// kInputErrNotForeground without the focus, kInputErrLost for an unplugged joystick,
// kInputFalse when already acquired, else acquires and gives kInputOk. Acquiring the mouse
// drops the motion gathered before.
QRV_HOST_API std::int32_t AcquireInputDevice(InputDevice* device);
// kInputOk when an acquisition (lost or not) was given up, else kInputFalse.
QRV_HOST_API std::int32_t UnacquireInputDevice(InputDevice* device);
// kInputFalse (no polling needed) when the device can be read, else the read's error.
QRV_HOST_API std::int32_t PollInputDevice(InputDevice* device);

// Each gives kInputOk with the state, kInputErrLost for a lost device (or an unplugged
// joystick), kInputErrNotAcquired for one not acquired; on an error `out` is left as it was.
// Keys and buttons read as in the current poll (BeginInputPoll).
QRV_HOST_API std::int32_t ReadKeyboardDevice(InputDevice* device, std::uint8_t keys[256]);
// Motion and wheel gathered since the last successful read, which clears them.
QRV_HOST_API std::int32_t ReadMouseDevice(InputDevice* device, DIMOUSESTATE& out);
struct JoystickReading {
  std::int16_t axes[2] = {};      // SDL axis values -32768..32767 of axes 0 and 1
  std::uint8_t buttons[32] = {};  // 0x80 = down
};
QRV_HOST_API std::int32_t ReadJoystickDevice(InputDevice* device, JoystickReading& out);

// Test hook: the live devices in creation order.
struct InputDeviceInfo {
  InputDeviceKind kind;
  InputDeviceState state;
};
QRV_HOST_API std::vector<InputDeviceInfo> ListInputDevices();

}  // namespace host
