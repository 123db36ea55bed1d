#pragma once

#include <algorithm>
#include <cstdint>

#include "drivers/contracts/input_driver.h"

// The keyboard's polls so far; its parity says whether the next one holds Return. A target that
// puts a kept state back sets it as it was.
inline int alternateReturnPolls = 0;

// An input table whose keyboard holds Return down on every other poll and reports nothing else,
// so that every message or question waiting for a key ends.
inline InputDriver AlternateReturn() {
  constexpr int kDikReturn = 0x1C;
  InputDriver table;
  table.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::fill_n(keys, kKeyboardStateSize, std::uint8_t{0});
    if ((++alternateReturnPolls & 1) != 0) keys[kDikReturn] = 0x80;
    return true;
  };
  table.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
    *out = DIMOUSESTATE{};
    return true;
  };
  table.GetStick = [](InputDevices*, DIJOYSTATE* out) {
    *out = DIJOYSTATE{};
    return true;
  };
  table.Acquire = [](InputDevices*) -> std::int32_t { return 0; };
  table.Unacquire = [](InputDevices*) -> std::int32_t { return 0; };
  return table;
}
