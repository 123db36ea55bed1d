#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/input_device.h"

namespace host {

class InputDevice {
 public:
  InputDeviceKind kind = InputDeviceKind::kKeyboard;
  InputDeviceState state = InputDeviceState::kUnacquired;
  std::int32_t joystickInstance = -1;  // the SDL instance a joystick device reads
};

namespace detail {

struct JoystickSnapshot {
  bool present = false;
  std::int32_t instance = -1;
  std::int16_t axes[2] = {};
  std::uint8_t buttons[32] = {};
};

struct InputSnapshot {
  std::uint8_t keys[256] = {};
  bool foreground = true;
  std::int64_t mouseX = 0;
  std::int64_t mouseY = 0;
  std::int64_t mouseWheel = 0;
  std::uint8_t mouseButtons[4] = {};
  JoystickSnapshot joystick;
  std::vector<InputDevice*> devices;
};

// The snapshot; touch it only with InputMutex() held.
std::mutex& InputMutex();
InputSnapshot& Snapshot();

// Starts SDL's joystick support once (window thread). False when it cannot start.
bool StartJoysticks();

}  // namespace detail
}  // namespace host
