#pragma once

#include <cstdint>

#include "drivers/contracts/input_driver.h"

namespace tactis {

// The path without DirectInput reads only the keys the game needs, as the desktop's key state
// reports them: clears `keys` and sets the table's key codes from `state` (the key table now).
void KeysFromKeyState(const std::uint8_t state[kKeyboardStateSize],
                      std::uint8_t keys[kKeyboardStateSize]);

}  // namespace tactis
