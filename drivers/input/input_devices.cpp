/*
 * Opens, polls and closes the keyboard, mouse and one joystick behind a single InputDevices
 * object. InitInput must run first and FreeInput last; in between, the Get functions poll while
 * Acquire and Unacquire take and give up the devices. The useDirectInput flag, fixed at creation,
 * selects the path: with it, device readings are returned directly; without it, keyboard and mouse
 * are still read as devices, but keys and buttons are then replaced from the host's key and button
 * state, and the joystick is read by number. A failed read returns false and leaves zeroed output,
 * so callers see nothing pressed.
 */
#include "drivers/input/input_devices.h"

#include <cstring>
#include <new>

#include "drivers/input/key_state_table.h"
#include "drivers/input/stick_axes.h"
#include "host/input_device.h"
#include "host/input_snapshot.h"

namespace tactis {
namespace {

// The two results that a fresh acquire can cure; any other failure ends the read.
bool NeedsAcquire(std::int32_t result) {
  return result == kInputErrLost || result == kInputErrNotAcquired;
}

// Reads through `read`, acquiring the device again when it was lost or not acquired; a read
// that fails leaves `size` bytes of `out` cleared.
template <class Read>
bool ReadAcquiring(host::InputDevice* device, void* out, std::size_t size, Read read) {
  // A null device skips the loop, so `read` never runs with a null handle. Otherwise the loop
  // repeats only after a successful acquire, and a refused one ends it.
  if (device != nullptr) {
    for (;;) {
      const std::int32_t result = read();
      if (result == kInputOk) return true;
      if (!NeedsAcquire(result) || host::AcquireInputDevice(device) != kInputOk) break;
    }
  }
  std::memset(out, 0, size);
  return false;
}

std::int32_t CreateAndAcquire(host::InputDevice*& slot, host::InputDeviceKind kind) {
  // The slot is filled before acquiring, so that FreeInput can still release the device when the
  // acquire fails.
  slot = host::CreateInputDevice(kind);
  // Only a failed allocation leaves no keyboard or mouse.
  if (slot == nullptr) return kInputErrNotAcquired;
  return host::AcquireInputDevice(slot);
}

void ReleaseDevice(host::InputDevice*& device) {
  if (device == nullptr) return;
  host::UnacquireInputDevice(device);
  host::ReleaseInputDevice(device);
  device = nullptr;
}

bool GetStickWithoutDirectInput(InputDevices& devices, DIJOYSTATE* out) {
  host::JoystickPosition position;
  // A negative joyId means InitStick found no joystick, and the host is then not asked.
  if (devices.joyId < 0 || !host::ReadJoystickPosition(devices.joyId, position)) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  const JoyCaps& caps = devices.joyCaps;
  out->lX = ScaleAxis(static_cast<std::int32_t>(position.x), caps.xMin, caps.xMax);
  out->lY = ScaleAxis(static_cast<std::int32_t>(position.y), caps.yMin, caps.yMax);
  out->rgbButtons[0] = (position.buttons & 1) != 0 ? kKeyHeld : 0;
  out->rgbButtons[1] = (position.buttons & 2) != 0 ? kKeyHeld : 0;
  return true;
}

bool GetStickWithDirectInput(InputDevices& devices, DIJOYSTATE* out) {
  host::InputDevice* stick = devices.stick;
  // A missing stick takes the error code, which stops the function before the null handle is read.
  std::int32_t poll = stick == nullptr ? kInputErrNotAcquired : host::PollInputDevice(stick);
  // One acquire and one more poll are tried here; unlike ReadAcquiring, this does not loop.
  if (stick != nullptr && NeedsAcquire(poll)) {
    poll =
        host::AcquireInputDevice(stick) < 0 ? kInputErrNotAcquired : host::PollInputDevice(stick);
  }
  host::JoystickReading reading;
  // Both success answers of the poll go on: a joystick that needs no polling answers "false".
  if (poll < 0 || host::ReadJoystickDevice(stick, reading) != kInputOk) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  std::memset(out, 0, sizeof *out);
  out->lX = ScaleStickAxis(reading.axes[0]);
  out->lY = ScaleStickAxis(reading.axes[1]);
  std::memcpy(out->rgbButtons, reading.buttons, sizeof out->rgbButtons);
  return true;
}

}  // namespace

InputDevices* InitInput(WindowHandle, bool useDirectInput) {
  // Value initialisation nulls the device pointers, which FreeInput relies on when a later step
  // fails.
  auto* devices = new (std::nothrow) InputDevices{};
  if (devices == nullptr) return nullptr;
  devices->useDirectInput = useDirectInput;
  host::StartInput();
  if (InitKeyboard(*devices) != kInputOk || InitMouse(*devices) != kInputOk ||
      InitStick(*devices) != kInputOk) {
    FreeInput(devices);
    return nullptr;
  }
  return devices;
}

std::int32_t InitKeyboard(InputDevices& devices) {
  return CreateAndAcquire(devices.keyboard, host::InputDeviceKind::kKeyboard);
}

std::int32_t InitMouse(InputDevices& devices) {
  return CreateAndAcquire(devices.mouse, host::InputDeviceKind::kMouse);
}

std::int32_t InitStick(InputDevices& devices) {
  if (!devices.useDirectInput) {
    // Zero is a valid joystick number, so "none" needs -1. The first number that answers is kept,
    // and later ones are not tried.
    devices.joyId = -1;
    for (std::int32_t id = 0; id < host::kJoystickIds; ++id) {
      host::JoystickPosition position;
      if (!host::ReadJoystickPosition(id, position)) continue;
      devices.joyId = id;
      const auto max = static_cast<std::int32_t>(host::kJoystickPositionMax);
      devices.joyCaps = JoyCaps{0, max, 0, max};
      break;
    }
    return kInputOk;
  }
  // Having no joystick counts as success, but one that exists and cannot be acquired makes
  // InitInput fail.
  if (!EnumStickProc(devices)) return kInputOk;
  // The axis properties (range, dead zone, saturation) are applied when the axes are scaled.
  return host::AcquireInputDevice(devices.stick);
}

bool EnumStickProc(InputDevices& devices) {
  devices.stick = host::CreateInputDevice(host::InputDeviceKind::kJoystick);
  return devices.stick != nullptr;
}

void FreeInput(InputDevices* devices) {
  if (devices == nullptr) return;
  ReleaseDevice(devices->stick);
  ReleaseDevice(devices->mouse);
  ReleaseDevice(devices->keyboard);
  delete devices;
}

bool GetKeyboard(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]) {
  if (keys == nullptr) return false;
  host::InputDevice* keyboard = devices == nullptr ? nullptr : devices->keyboard;
  if (!ReadAcquiring(keyboard, keys, kKeyboardStateSize,
                     [&] { return host::ReadKeyboardDevice(keyboard, keys); })) {
    return false;
  }
  if (devices->useDirectInput) return true;
  // KeysFromKeyState clears its output before it reads its input, so the state needs a buffer of
  // its own. `devices` cannot be null here, since the read above would have failed.
  std::uint8_t state[kKeyboardStateSize];
  host::ReadKeyState(state);
  KeysFromKeyState(state, keys);
  return true;
}

bool GetMouse(InputDevices* devices, DIMOUSESTATE* out) {
  if (out == nullptr) return false;
  host::InputDevice* mouse = devices == nullptr ? nullptr : devices->mouse;
  if (!ReadAcquiring(mouse, out, sizeof *out, [&] { return host::ReadMouseDevice(mouse, *out); })) {
    return false;
  }
  if (devices->useDirectInput) return true;
  // The fourth button and the motion stay as read; the wheel is not seen on this path.
  std::uint8_t buttons[4];
  host::ReadMouseButtonState(buttons);
  out->lZ = 0;
  std::memcpy(out->rgbButtons, buttons, 3);
  return true;
}

bool GetStick(InputDevices* devices, DIJOYSTATE* out) {
  if (out == nullptr) return false;
  if (devices == nullptr) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  return devices->useDirectInput ? GetStickWithDirectInput(*devices, out)
                                 : GetStickWithoutDirectInput(*devices, out);
}

// Stops at the first device that does not answer kInputOk, leaving those after it untried; missing
// devices are skipped.
std::int32_t Acquire(InputDevices* devices) {
  if (devices == nullptr) return kInputOk;
  for (host::InputDevice* device : {devices->keyboard, devices->mouse, devices->stick}) {
    if (device == nullptr) continue;
    const std::int32_t result = host::AcquireInputDevice(device);
    if (result != kInputOk) return result;
  }
  return kInputOk;
}

// Gives up all present devices, but reports only the joystick's result.
std::int32_t Unacquire(InputDevices* devices) {
  if (devices == nullptr) return kInputOk;
  if (devices->keyboard != nullptr) host::UnacquireInputDevice(devices->keyboard);
  if (devices->mouse != nullptr) host::UnacquireInputDevice(devices->mouse);
  return devices->stick == nullptr ? kInputOk : host::UnacquireInputDevice(devices->stick);
}

}  // namespace tactis
