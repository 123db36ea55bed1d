// The entry points of DLL/Tactis.so.
#include <type_traits>

#include "drivers/contracts/plugin_export.h"
#include "drivers/input/input_devices.h"

// Forwards each exported call with its arguments unchanged to the function of the same name in
// namespace tactis and keeps no state of its own. The pointer InitInput returns is the handle the
// other calls pass back, up to FreeInput.
QRV_PLUGIN_EXPORT InputDevices* InitInput(WindowHandle window, bool useDirectInput) {
  return tactis::InitInput(window, useDirectInput);
}

QRV_PLUGIN_EXPORT void FreeInput(InputDevices* devices) { tactis::FreeInput(devices); }

// The array parameter is a plain pointer to the compiler, so the bound tells the caller the size
// needed but is not checked.
QRV_PLUGIN_EXPORT bool GetKeyboard(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]) {
  return tactis::GetKeyboard(devices, keys);
}

QRV_PLUGIN_EXPORT bool GetMouse(InputDevices* devices, DIMOUSESTATE* out) {
  return tactis::GetMouse(devices, out);
}

QRV_PLUGIN_EXPORT bool GetStick(InputDevices* devices, DIJOYSTATE* out) {
  return tactis::GetStick(devices, out);
}

QRV_PLUGIN_EXPORT std::int32_t Acquire(InputDevices* devices) { return tactis::Acquire(devices); }

QRV_PLUGIN_EXPORT std::int32_t Unacquire(InputDevices* devices) {
  return tactis::Unacquire(devices);
}

// A signature that drifts from its contract type stops the build here, before a call can go
// through a mismatched pointer.
static_assert(std::is_same_v<decltype(&InitInput), input_fn::InitInput>);
static_assert(std::is_same_v<decltype(&FreeInput), input_fn::FreeInput>);
static_assert(std::is_same_v<decltype(&GetKeyboard), input_fn::GetKeyboard>);
static_assert(std::is_same_v<decltype(&GetMouse), input_fn::GetMouse>);
static_assert(std::is_same_v<decltype(&GetStick), input_fn::GetStick>);
static_assert(std::is_same_v<decltype(&Acquire), input_fn::Acquire>);
static_assert(std::is_same_v<decltype(&Unacquire), input_fn::Unacquire>);
