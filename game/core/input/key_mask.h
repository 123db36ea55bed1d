#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

// The 64-bit set of logical keys: bit 0 is the lowest bit of the first 32-bit half. One
// physical input sets several bits at once, so that each part of the game tests the bits of
// its own context.
using KeyMask = std::uint64_t;

constexpr KeyMask KeyBits(std::initializer_list<int> bits) {
  KeyMask mask = 0;
  for (const int bit : bits) mask |= KeyMask{1} << bit;
  return mask;
}

// What each physical input sets.
struct KeyMaskTable {
  KeyMask up;
  KeyMask down;
  KeyMask left;
  KeyMask right;
  KeyMask decide;  // keyboard, joystick button 0
  KeyMask cancel;  // keyboard, joystick button 1
  KeyMask leftButton;
  KeyMask rightButton;
  KeyMask middleButton;
  KeyMask bothButtons;  // left and right together, besides their own masks
  KeyMask neverRepeat;  // keys that never auto-repeat
};

inline constexpr KeyMaskTable kKeyMasks = {
    .up = KeyBits({0, 4, 8, 29, 34}),
    .down = KeyBits({1, 5, 9, 29, 35}),
    .left = KeyBits({2, 6, 10, 29, 36}),
    .right = KeyBits({3, 7, 11, 29, 37}),
    .decide = KeyBits({16, 17, 18, 19, 21, 29, 33, 38}),
    .cancel = KeyBits({18, 23, 24, 26, 27, 29, 33, 39}),
    .leftButton = KeyBits({18, 20, 22, 29, 30, 32, 33, 38}),
    .rightButton = KeyBits({18, 23, 25, 26, 27, 29, 33, 40}),
    .middleButton = KeyBits({20, 28, 33, 38}),
    .bothButtons = KeyBits({28}),
    .neverRepeat = KeyBits({18, 20, 23, 28, 29, 30, 32, 33, 38, 39, 40}),
};

// The pointer's direction as up, down, left and right (bits 0..3), and the wheel.
inline constexpr KeyMask kPointerUp = KeyBits({0});
inline constexpr KeyMask kPointerDown = KeyBits({1});
inline constexpr KeyMask kPointerLeft = KeyBits({2});
inline constexpr KeyMask kPointerRight = KeyBits({3});
inline constexpr KeyMask kPointerSteering = KeyBits({0, 1, 2, 3, 16});
inline constexpr KeyMask kWheelForward = KeyBits({12, 36});
inline constexpr KeyMask kWheelBack = KeyBits({13, 37});
inline constexpr KeyMask kWheelForwardClears = KeyBits({13, 14, 15, 34, 35, 37});
inline constexpr KeyMask kWheelBackClears = KeyBits({12, 14, 15, 34, 35, 36});

// One keyboard key (a scan code of the input library) and what it presses.
struct KeyBinding {
  std::uint8_t code;
  KeyMask mask;
};

// The keyboard map: cursor keys and the keypad move (the keypad's corners diagonally), Return,
// Space and keypad Enter decide, Escape, both Shifts and keypad 0 cancel.
std::span<const KeyBinding> KeyboardMap();

// The bits a key state table presses; a key is down when bit 7 of its byte is set.
KeyMask KeysFromKeyboard(const std::uint8_t keys[256]);
