#include "drivers/input/key_state_table.h"

#include <cstring>

namespace tactis {
namespace {

// One virtual key: it is down when any of its keys is held, and sets its key codes then.
struct VirtualKey {
  std::uint8_t keys[2];     // 0 = unused
  std::uint8_t targets[2];  // 0 = unused
};

constexpr VirtualKey kVirtualKeys[] = {
    {{kDikNumpad0}, {kDikNumpad0}},
    {{kDikNumpad1}, {kDikNumpad1}},
    {{kDikNumpad2}, {kDikNumpad2}},
    {{kDikNumpad3}, {kDikNumpad3}},
    {{kDikNumpad4}, {kDikNumpad4}},
    {{kDikNumpad5}, {kDikNumpad5}},
    {{kDikNumpad6}, {kDikNumpad6}},
    {{kDikNumpad7}, {kDikNumpad7}},
    {{kDikNumpad8}, {kDikNumpad8}},
    {{kDikNumpad9}, {kDikNumpad9}},
    {{kDikLeft}, {kDikLeft}},
    {{kDikUp}, {kDikUp}},
    {{kDikRight}, {kDikRight}},
    {{kDikDown}, {kDikDown}},
    // Return and keypad Enter are one virtual key.
    {{kDikReturn, kDikNumpadEnter}, {kDikReturn}},
    {{kDikSpace}, {kDikSpace}},
    {{kDikEscape}, {kDikEscape}},
    // Either Shift is the one Shift key, which sets both.
    {{kDikLShift, kDikRShift}, {kDikLShift, kDikRShift}},
    {{kDikLControl}, {kDikLControl}},
    {{kDikRControl}, {kDikRControl}},
    {{kDikLMenu}, {kDikLMenu}},
    {{kDikRMenu}, {kDikRMenu}},
    {{kDikF1}, {kDikF1}},
    {{kDikF2}, {kDikF2}},
    {{kDikF3}, {kDikF3}},
    {{kDikF10}, {kDikF10}},
    {{kDikF11}, {kDikF11}},
    {{kDikF12}, {kDikF12}},
    {{kDikR}, {kDikR}},
    {{kDikS}, {kDikS}},
    {{kDikP}, {kDikP}},
    {{kDikM}, {kDikM}},
    {{kDikE}, {kDikE}},
    {{kDikB}, {kDikB}},
    {{kDikC}, {kDikC}},
    {{kDikF}, {kDikF}},
    {{kDikD}, {kDikD}},
};

bool IsDown(const VirtualKey& key, const std::uint8_t state[kKeyboardStateSize]) {
  for (std::uint8_t code : key.keys) {
    if (code != 0 && (state[code] & kKeyHeld) != 0) return true;
  }
  return false;
}

}  // namespace

void KeysFromKeyState(const std::uint8_t state[kKeyboardStateSize],
                      std::uint8_t keys[kKeyboardStateSize]) {
  std::memset(keys, 0, kKeyboardStateSize);
  for (const VirtualKey& key : kVirtualKeys) {
    if (!IsDown(key, state)) continue;
    for (std::uint8_t code : key.targets) {
      if (code != 0) keys[code] = kKeyHeld;
    }
  }
}

}  // namespace tactis
