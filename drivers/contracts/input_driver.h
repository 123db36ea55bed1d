#pragma once

#include <cstdint>
#include <iterator>

#include "host/input_records.h"
#include "host/window_messages.h"

// The input library's contract: keyboard, mouse and one joystick, polled by the game thread,
// acquired and given up by the window thread.

// The library's object; opaque to the game.
struct InputDevices;

// One function-pointer type per entry point, named after it.
namespace input_fn {
using InitInput = InputDevices* (*)(WindowHandle window, bool useDirectInput);
using FreeInput = void (*)(InputDevices* devices);
using GetKeyboard = bool (*)(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]);
using GetMouse = bool (*)(InputDevices* devices, DIMOUSESTATE* out);
using GetStick = bool (*)(InputDevices* devices, DIJOYSTATE* out);
using Acquire = std::int32_t (*)(InputDevices* devices);
using Unacquire = std::int32_t (*)(InputDevices* devices);
}  // namespace input_fn

// The game's table of the input library, in binding order.
struct InputDriver {
  input_fn::InitInput InitInput = nullptr;
  input_fn::FreeInput FreeInput = nullptr;
  input_fn::GetKeyboard GetKeyboard = nullptr;
  input_fn::GetMouse GetMouse = nullptr;
  input_fn::GetStick GetStick = nullptr;
  input_fn::Acquire Acquire = nullptr;
  input_fn::Unacquire Unacquire = nullptr;
};

// The names of the table's slots, in table order; every one is required.
inline constexpr const char* kInputDriverNames[] = {
    "InitInput", "FreeInput", "GetKeyboard", "GetMouse", "GetStick", "Acquire", "Unacquire",
};
static_assert(sizeof(InputDriver) == std::size(kInputDriverNames) * sizeof(void*));
