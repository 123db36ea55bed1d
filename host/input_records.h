#pragma once

#include <cstddef>
#include <cstdint>

// The input records and codes the host's devices fill and the input library hands the game.

// 256 bytes indexed by key code; kKeyHeld marks a held key, 0 one that is up.
inline constexpr std::size_t kKeyboardStateSize = 256;
using KeyboardState = std::uint8_t[kKeyboardStateSize];
inline constexpr std::uint8_t kKeyHeld = 0x80;

// Key codes: PC set-1 scan codes, extended keys + 0x80. These are the ones the game reads.
inline constexpr std::uint8_t kDikEscape = 0x01;
inline constexpr std::uint8_t kDikE = 0x12;
inline constexpr std::uint8_t kDikR = 0x13;
inline constexpr std::uint8_t kDikP = 0x19;
inline constexpr std::uint8_t kDikReturn = 0x1C;
inline constexpr std::uint8_t kDikLControl = 0x1D;
inline constexpr std::uint8_t kDikS = 0x1F;
inline constexpr std::uint8_t kDikD = 0x20;
inline constexpr std::uint8_t kDikF = 0x21;
inline constexpr std::uint8_t kDikLShift = 0x2A;
inline constexpr std::uint8_t kDikC = 0x2E;
inline constexpr std::uint8_t kDikB = 0x30;
inline constexpr std::uint8_t kDikM = 0x32;
inline constexpr std::uint8_t kDikRShift = 0x36;
inline constexpr std::uint8_t kDikLMenu = 0x38;
inline constexpr std::uint8_t kDikSpace = 0x39;
inline constexpr std::uint8_t kDikF1 = 0x3B;
inline constexpr std::uint8_t kDikF2 = 0x3C;
inline constexpr std::uint8_t kDikF3 = 0x3D;
inline constexpr std::uint8_t kDikF10 = 0x44;
inline constexpr std::uint8_t kDikNumpad7 = 0x47;
inline constexpr std::uint8_t kDikNumpad8 = 0x48;
inline constexpr std::uint8_t kDikNumpad9 = 0x49;
inline constexpr std::uint8_t kDikNumpad4 = 0x4B;
inline constexpr std::uint8_t kDikNumpad5 = 0x4C;
inline constexpr std::uint8_t kDikNumpad6 = 0x4D;
inline constexpr std::uint8_t kDikNumpad1 = 0x4F;
inline constexpr std::uint8_t kDikNumpad2 = 0x50;
inline constexpr std::uint8_t kDikNumpad3 = 0x51;
inline constexpr std::uint8_t kDikNumpad0 = 0x52;
inline constexpr std::uint8_t kDikF11 = 0x57;
inline constexpr std::uint8_t kDikF12 = 0x58;
inline constexpr std::uint8_t kDikNumpadEnter = 0x9C;
inline constexpr std::uint8_t kDikRControl = 0x9D;
inline constexpr std::uint8_t kDikRMenu = 0xB8;
inline constexpr std::uint8_t kDikUp = 0xC8;
inline constexpr std::uint8_t kDikLeft = 0xCB;
inline constexpr std::uint8_t kDikRight = 0xCD;
inline constexpr std::uint8_t kDikDown = 0xD0;

// Relative mouse state since the last read: motion, the wheel in units of 120 per notch
// (positive = forward) and the buttons left, right, middle and X1 (kKeyHeld = down).
struct DIMOUSESTATE {
  std::int32_t lX;
  std::int32_t lY;
  std::int32_t lZ;
  std::uint8_t rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

// Joystick state: lX and lY on -1000..1000 and the buttons (kKeyHeld = down) are all the game
// reads; the further axes and hat values between them are never filled.
struct DIJOYSTATE {
  std::int32_t lX;
  std::int32_t lY;
  std::int32_t unread[10];
  std::uint8_t rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);
static_assert(offsetof(DIJOYSTATE, rgbButtons) == 48);

// Results of Acquire, Unacquire and the devices underneath.
inline constexpr std::int32_t kInputOk = 0;
// Success with nothing done: already acquired, nothing to give up, or no polling needed.
inline constexpr std::int32_t kInputFalse = 1;
inline constexpr std::int32_t kInputErrLost = -1;
inline constexpr std::int32_t kInputErrNotAcquired = -2;
inline constexpr std::int32_t kInputErrNotForeground = -3;
