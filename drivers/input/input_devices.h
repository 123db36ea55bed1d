#pragma once

#include <cstdint>

#include "drivers/contracts/input_driver.h"

namespace host {
class InputDevice;
}

// What the path without DirectInput keeps of the multimedia joystick's capabilities.
struct JoyCaps {
  std::int32_t xMin;
  std::int32_t xMax;
  std::int32_t yMin;
  std::int32_t yMax;
};

// The input object: the host's keyboard, mouse and joystick devices and, for the path without
// DirectInput, the numbered joystick it reads.
struct InputDevices {
  bool useDirectInput;
  host::InputDevice* keyboard;
  host::InputDevice* mouse;
  host::InputDevice* stick;  // null without a joystick or without DirectInput
  std::int32_t joyId;        // without DirectInput: the joystick read, -1 none
  JoyCaps joyCaps;
};

namespace tactis {

// The window is not needed: the host has one window.
InputDevices* InitInput(WindowHandle window, bool useDirectInput);
void FreeInput(InputDevices* devices);
bool GetKeyboard(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]);
bool GetMouse(InputDevices* devices, DIMOUSESTATE* out);
bool GetStick(InputDevices* devices, DIJOYSTATE* out);
std::int32_t Acquire(InputDevices* devices);
std::int32_t Unacquire(InputDevices* devices);

std::int32_t InitKeyboard(InputDevices& devices);
std::int32_t InitMouse(InputDevices& devices);
std::int32_t InitStick(InputDevices& devices);
// Binds the first joystick of the snapshot; false when there is none.
bool EnumStickProc(InputDevices& devices);

}  // namespace tactis
