/*
 * Turns a raw keyboard state table into logical key bits by walking one fixed binding table, which
 * KeyboardMap also hands out as a read-only view.
 */
#include "game/core/input/key_mask.h"

#include "drivers/contracts/input_driver.h"

namespace {

constexpr KeyBinding kKeyboardMap[] = {
    {kDikUp, kKeyMasks.up},
    {kDikDown, kKeyMasks.down},
    {kDikLeft, kKeyMasks.left},
    {kDikRight, kKeyMasks.right},
    {kDikNumpad8, kKeyMasks.up},
    {kDikNumpad2, kKeyMasks.down},
    {kDikNumpad4, kKeyMasks.left},
    {kDikNumpad6, kKeyMasks.right},
    {kDikNumpad7, kKeyMasks.up | kKeyMasks.left},
    {kDikNumpad9, kKeyMasks.up | kKeyMasks.right},
    {kDikNumpad1, kKeyMasks.down | kKeyMasks.left},
    {kDikNumpad3, kKeyMasks.down | kKeyMasks.right},
    {kDikReturn, kKeyMasks.decide},
    {kDikSpace, kKeyMasks.decide},
    {kDikNumpadEnter, kKeyMasks.decide},
    {kDikEscape, kKeyMasks.cancel},
    {kDikLShift, kKeyMasks.cancel},
    {kDikRShift, kKeyMasks.cancel},
    {kDikNumpad0, kKeyMasks.cancel},
};

}  // namespace

std::span<const KeyBinding> KeyboardMap() { return kKeyboardMap; }

KeyMask KeysFromKeyboard(const std::uint8_t keys[256]) {
  KeyMask held = 0;
  for (const KeyBinding& binding : kKeyboardMap) {
    // Masks are OR-ed, so several keys combine: Up held with keypad 4 gives the same bits as
    // keypad 7 alone, and opposite directions can both be set.
    if ((keys[binding.code] & kKeyHeld) != 0) held |= binding.mask;
  }
  return held;
}
