/*
 * Checks that tactis::KeysFromKeyState turns a full keyboard state into one holding just the keys
 * the game reads. Each case builds input and expected output with Held and compares whole arrays,
 * so a key that is wrongly set fails as surely as one that is missing.
 */
#include "drivers/input/key_state_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// Every code not listed is 0, which makes an empty list the state with nothing held.
std::vector<std::uint8_t> Held(std::initializer_list<std::uint8_t> held) {
  std::vector<std::uint8_t> keys(kKeyboardStateSize, 0);
  for (std::uint8_t code : held) keys[code] = kKeyHeld;
  return keys;
}

TEST(KeyStateTable, ReadsOnlyTheGamesKeys) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> state;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"left shift", Held({kDikLShift}), Held({kDikLShift, kDikRShift})},
      {"right shift", Held({kDikRShift}), Held({kDikLShift, kDikRShift})},
      {"keypad enter", Held({kDikNumpadEnter}), Held({kDikReturn})},
      {"return", Held({kDikReturn}), Held({kDikReturn})},
      {"q is not read", Held({0x10}), Held({})},
      {"keypad 8 and up are different keys", Held({kDikNumpad8}), Held({kDikNumpad8})},
      {"controls and alts", Held({kDikLControl, kDikRMenu}), Held({kDikLControl, kDikRMenu})},
      {"letters and function keys",
       Held({kDikR, kDikS, kDikP, kDikM, kDikE, kDikB, kDikC, kDikF, kDikD, kDikF1, kDikF12}),
       Held({kDikR, kDikS, kDikP, kDikM, kDikE, kDikB, kDikC, kDikF, kDikD, kDikF1, kDikF12})},
      {"unread keys among read ones", Held({kDikUp, 0x1E, 0xD3, kDikEscape}),
       Held({kDikUp, kDikEscape})},
  };
  for (const Case& c : cases) {
    // The output starts as 0x55, so an entry the function failed to write would show up as neither
    // 0 nor kKeyHeld.
    std::vector<std::uint8_t> keys(kKeyboardStateSize, 0x55);
    tactis::KeysFromKeyState(c.state.data(), keys.data());
    EXPECT_EQ(keys, c.expected) << c.name;
  }
}

}  // namespace
