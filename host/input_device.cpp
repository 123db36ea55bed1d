/*
 * Gives keyboard, mouse and joystick devices an acquire-then-read life over one shared input
 * snapshot. A device holds only its kind, its state and, for a joystick, the instance it was made
 * for; the keys, motion and axes live in the snapshot. The reads and the poll first go through
 * ReadCheck, which turns the device's state into a result code. Everything that touches the
 * snapshot or a device's state does so under the input mutex.
 */
#include "host/input_device.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "host/input_state.h"

namespace host {
namespace {

using detail::InputMutex;
using detail::Snapshot;

// With the input mutex held.
bool IsUnplugged(const InputDevice& device) {
  if (device.kind != InputDeviceKind::kJoystick) return false;
  const detail::JoystickSnapshot& joystick = Snapshot().joystick;
  // Comparing instances keeps a device tied to the joystick it was created for: if another one is
  // present by then, the old device still counts as unplugged.
  return !joystick.present || joystick.instance != device.joystickInstance;
}

// The answer of a read or poll that cannot go on, or kInputOk; with the input mutex held.
std::int32_t ReadCheck(const InputDevice* device) {
  if (device == nullptr) return kInputErrNotAcquired;
  // Tested before the state, so an unplugged joystick reports a loss even if it was never
  // acquired.
  if (IsUnplugged(*device)) return kInputErrLost;
  switch (device->state) {
    case InputDeviceState::kAcquired:
      return kInputOk;
    case InputDeviceState::kLost:
      return kInputErrLost;
    case InputDeviceState::kUnacquired:
      break;
  }
  return kInputErrNotAcquired;
}

// The totals are clamped because a plain narrowing cast would wrap a huge movement into the
// opposite direction.
std::int32_t ClampToI32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void DropMouseMotion(detail::InputSnapshot& snapshot) {
  snapshot.mouseX = 0;
  snapshot.mouseY = 0;
  snapshot.mouseWheel = 0;
}

}  // namespace

InputDevice* CreateInputDevice(InputDeviceKind kind) {
  std::lock_guard lock(InputMutex());
  detail::InputSnapshot& snapshot = Snapshot();
  if (kind == InputDeviceKind::kJoystick && !snapshot.joystick.present) return nullptr;
  auto* device = new (std::nothrow) InputDevice;
  if (device == nullptr) return nullptr;
  device->kind = kind;
  if (kind == InputDeviceKind::kJoystick) device->joystickInstance = snapshot.joystick.instance;
  // The snapshot keeps a plain pointer and the caller owns the device, so it must be given back
  // through ReleaseInputDevice, which removes the pointer before deleting.
  snapshot.devices.push_back(device);
  return device;
}

void ReleaseInputDevice(InputDevice* device) {
  if (device == nullptr) return;
  {
    std::lock_guard lock(InputMutex());
    std::erase(Snapshot().devices, device);
  }
  delete device;
}

std::int32_t AcquireInputDevice(InputDevice* device) {
  if (device == nullptr) return kInputErrNotAcquired;
  std::lock_guard lock(InputMutex());
  detail::InputSnapshot& snapshot = Snapshot();
  if (!snapshot.foreground) return kInputErrNotForeground;
  if (IsUnplugged(*device)) return kInputErrLost;
  // Returns before the motion is dropped, so acquiring a mouse that is already acquired loses no
  // movement.
  if (device->state == InputDeviceState::kAcquired) return kInputFalse;
  device->state = InputDeviceState::kAcquired;
  // Motion made while nobody read the mouse must not arrive as one jump.
  if (device->kind == InputDeviceKind::kMouse) DropMouseMotion(snapshot);
  return kInputOk;
}

std::int32_t UnacquireInputDevice(InputDevice* device) {
  if (device == nullptr) return kInputFalse;
  std::lock_guard lock(InputMutex());
  // A lost device passes this test and gives kInputOk, as it still has an acquisition to give up.
  if (device->state == InputDeviceState::kUnacquired) return kInputFalse;
  device->state = InputDeviceState::kUnacquired;
  return kInputOk;
}

std::int32_t PollInputDevice(InputDevice* device) {
  std::lock_guard lock(InputMutex());
  // ReadCheck accepts null, so the poll and the reads need no test of their own.
  const std::int32_t check = ReadCheck(device);
  return check == kInputOk ? kInputFalse : check;
}

std::int32_t ReadKeyboardDevice(InputDevice* device, std::uint8_t keys[256]) {
  std::lock_guard lock(InputMutex());
  const std::int32_t check = ReadCheck(device);
  if (check != kInputOk) return check;
  Snapshot().keys.Read(keys, Snapshot().polled);
  return kInputOk;
}

std::int32_t ReadMouseDevice(InputDevice* device, DIMOUSESTATE& out) {
  std::lock_guard lock(InputMutex());
  const std::int32_t check = ReadCheck(device);
  if (check != kInputOk) return check;
  detail::InputSnapshot& snapshot = Snapshot();
  out.lX = ClampToI32(snapshot.mouseX);
  out.lY = ClampToI32(snapshot.mouseY);
  out.lZ = ClampToI32(snapshot.mouseWheel);
  snapshot.mouseButtons.Read(out.rgbButtons, snapshot.polled);
  // The motion belongs to the snapshot, not the device: with two mouse devices, whichever reads
  // first takes it all. A read refused above leaves it in place.
  DropMouseMotion(snapshot);
  return kInputOk;
}

std::int32_t ReadJoystickDevice(InputDevice* device, JoystickReading& out) {
  std::lock_guard lock(InputMutex());
  const std::int32_t check = ReadCheck(device);
  if (check != kInputOk) return check;
  const detail::JoystickSnapshot& joystick = Snapshot().joystick;
  std::memcpy(out.axes, joystick.axes, sizeof out.axes);
  joystick.buttons.Read(out.buttons, Snapshot().polled);
  return kInputOk;
}

std::vector<InputDeviceInfo> ListInputDevices() {
  std::lock_guard lock(InputMutex());
  std::vector<InputDeviceInfo> list;
  for (const InputDevice* device : Snapshot().devices)
    list.push_back({device->kind, device->state});
  return list;
}

}  // namespace host
