#pragma once

#include <cstdint>

namespace host::detail {

// The key code (PC set-1 scan code, extended keys + 0x80) of an SDL scan code; 0 for a key
// without one.
std::uint8_t KeyCodeFromScancode(int scancode);

}  // namespace host::detail
