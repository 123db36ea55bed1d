// The host's input snapshot and devices, fed with events the test pumps as the window thread.
#include "host/input_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "host/input_snapshot.h"
#include "tests/support/input_events.h"

namespace {

using host::InputDeviceKind;
using host::InputDeviceState;
using Keys = std::array<std::uint8_t, 256>;

// The array starts uninitialized, so comparing whole tables relies on ReadKeyState writing all 256
// bytes. Comparing the whole table also catches a slot that should have stayed zero.
Keys KeyState() {
  Keys keys;
  host::ReadKeyState(keys.data());
  return keys;
}

// Builds the expected table, 0x80 in each listed slot and zero elsewhere: HeldKeys({0x39}) equals
// only a state in which that one key is held, HeldKeys({}) one with nothing held.
Keys HeldKeys(std::initializer_list<std::uint8_t> codes) {
  Keys keys{};
  for (std::uint8_t code : codes) keys[code] = 0x80;
  return keys;
}

class InputDeviceTest : public ::testing::Test {
 protected:
  // The snapshot is reached through free functions and outlives a single test, so losing the focus
  // drops keys and buttons an earlier test left held. The gain must come last, because acquiring a
  // device fails without the foreground.
  void SetUp() override {
    qrvtest::LoseFocus();
    qrvtest::GainFocus();
  }

  void TearDown() override {
    // Runs even after a failed ASSERT ends a test body early. The count of listed devices in the
    // focus test depends on earlier tests leaving none behind.
    for (host::InputDevice* device : made_) host::ReleaseInputDevice(device);
  }

  // Hands the device to TearDown for release, so a test must not release it as well. A null result
  // is returned but not recorded.
  host::InputDevice* Create(InputDeviceKind kind) {
    host::InputDevice* device = host::CreateInputDevice(kind);
    if (device != nullptr) made_.push_back(device);
    return device;
  }

  std::vector<host::InputDevice*> made_;
};

TEST_F(InputDeviceTest, KeysBySetOneScanCode) {
  struct Case {
    const char* name;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"Escape", 0x01},      {"Return", 0x1C},    {"Left Ctrl", 0x1D}, {"Left Shift", 0x2A},
      {"Right Shift", 0x36}, {"Left Alt", 0x38},  {"Space", 0x39},     {"F1", 0x3B},
      {"F3", 0x3D},          {"F10", 0x44},       {"F11", 0x57},       {"F12", 0x58},
      {"Keypad 7", 0x47},    {"Keypad 9", 0x49},  {"Keypad 4", 0x4B},  {"Keypad 6", 0x4D},
      {"Keypad 1", 0x4F},    {"Keypad 3", 0x51},  {"Keypad 0", 0x52},  {"Keypad Enter", 0x9C},
      {"Right Ctrl", 0x9D},  {"Right Alt", 0xB8}, {"Up", 0xC8},        {"Left", 0xCB},
      {"Right", 0xCD},       {"Down", 0xD0},      {"E", 0x12},         {"R", 0x13},
      {"P", 0x19},           {"S", 0x1F},         {"D", 0x20},         {"F", 0x21},
      {"C", 0x2E},           {"B", 0x30},         {"M", 0x32},         {"A", 0x1E},
      {"Delete", 0xD3},      {"Home", 0xC7},      {"Keypad /", 0xB5},  {"Keypad *", 0x37},
  };
  // Each name must set its own slot and no other: Keypad Enter gives 0x9C and leaves Return's 0x1C
  // at zero. The check after the release keeps one case from leaking into the next.
  for (const Case& c : cases) {
    qrvtest::PressKey(c.name);
    EXPECT_EQ(KeyState(), HeldKeys({c.code})) << c.name;
    qrvtest::ReleaseKey(c.name);
    EXPECT_EQ(KeyState(), HeldKeys({})) << c.name;
  }
}

TEST_F(InputDeviceTest, RepeatsAndKeysWithoutACodeChangeNothing) {
  // A repeat alone must not mark a key as held, neither before the first press nor after the
  // release; only a press event does.
  qrvtest::RepeatKey("Space");
  EXPECT_EQ(KeyState(), HeldKeys({}));
  qrvtest::PressKey("Space");
  qrvtest::ReleaseKey("Space");
  qrvtest::RepeatKey("Space");
  EXPECT_EQ(KeyState(), HeldKeys({}));
  // This key has a name the test can press but no slot in the table, so all 256 bytes must stay
  // zero.
  qrvtest::PressKey("Keypad 00");
  EXPECT_EQ(KeyState(), HeldKeys({}));
}

TEST_F(InputDeviceTest, LosingTheFocusForgetsHeldInputAndLosesAcquiredDevices) {
  host::InputDevice* keyboard = Create(InputDeviceKind::kKeyboard);
  host::InputDevice* mouse = Create(InputDeviceKind::kMouse);
  // Only the keyboard is acquired, so that one focus loss shows both outcomes: the keyboard
  // becomes kLost while the mouse stays kUnacquired.
  ASSERT_EQ(host::AcquireInputDevice(keyboard), kInputOk);
  qrvtest::PressKey("Space");
  qrvtest::PressButton(host::MouseButton::kLeft);
  qrvtest::LoseFocus();
  EXPECT_FALSE(host::IsInputForeground());
  EXPECT_EQ(KeyState(), HeldKeys({}));
  // Filled with ones, so a zero afterwards proves that the call wrote it.
  std::uint8_t buttons[4] = {1, 1, 1, 1};
  host::ReadMouseButtonState(buttons);
  EXPECT_EQ(buttons[0], 0);

  const std::vector<host::InputDeviceInfo> list = host::ListInputDevices();
  ASSERT_EQ(list.size(), 2u);
  // The list follows the order of creation, keyboard first.
  EXPECT_EQ(list[0].state, InputDeviceState::kLost);
  EXPECT_EQ(list[1].state, InputDeviceState::kUnacquired);

  Keys keys;
  // The filler shows that a failed read leaves the caller's buffer as it was.
  keys.fill(0x55);
  EXPECT_EQ(host::ReadKeyboardDevice(keyboard, keys.data()), kInputErrLost);
  EXPECT_EQ(keys[0], 0x55);
  EXPECT_EQ(host::AcquireInputDevice(keyboard), kInputErrNotForeground);
  EXPECT_EQ(host::AcquireInputDevice(mouse), kInputErrNotForeground);
  qrvtest::GainFocus();
  EXPECT_TRUE(host::IsInputForeground());
  // Getting the focus back does not revive a lost device; it keeps answering kInputErrLost until
  // it is acquired again.
  EXPECT_EQ(host::ReadKeyboardDevice(keyboard, keys.data()), kInputErrLost);
  EXPECT_EQ(host::AcquireInputDevice(keyboard), kInputOk);
  EXPECT_EQ(host::ReadKeyboardDevice(keyboard, keys.data()), kInputOk);
}

// Walks one keyboard through its states. Reading and polling need an acquire first. Acquiring or
// giving up a second time changes nothing and answers kInputFalse instead of kInputOk, and so does
// polling an acquired keyboard.
TEST_F(InputDeviceTest, AcquisitionAnswers) {
  host::InputDevice* keyboard = Create(InputDeviceKind::kKeyboard);
  Keys keys{};
  EXPECT_EQ(host::ReadKeyboardDevice(keyboard, keys.data()), kInputErrNotAcquired);
  EXPECT_EQ(host::PollInputDevice(keyboard), kInputErrNotAcquired);
  EXPECT_EQ(host::UnacquireInputDevice(keyboard), kInputFalse);
  EXPECT_EQ(host::AcquireInputDevice(keyboard), kInputOk);
  EXPECT_EQ(host::AcquireInputDevice(keyboard), kInputFalse);
  EXPECT_EQ(host::PollInputDevice(keyboard), kInputFalse);
  EXPECT_EQ(host::UnacquireInputDevice(keyboard), kInputOk);
  EXPECT_EQ(host::UnacquireInputDevice(keyboard), kInputFalse);
  // A lost device is still acquired as far as giving it up goes.
  EXPECT_EQ(host::AcquireInputDevice(keyboard), kInputOk);
  qrvtest::LoseFocus();
  EXPECT_EQ(host::UnacquireInputDevice(keyboard), kInputOk);
}

TEST_F(InputDeviceTest, MouseMotionCountsFromTheAcquireAndTheLastRead) {
  host::InputDevice* mouse = Create(InputDeviceKind::kMouse);
  // Motion and wheel turns from before the acquire must be dropped. If they were kept, the first
  // read would give lX 47 and lY 55 instead of -3 and 5, and lZ would not be 0.
  qrvtest::MoveMouse(50, 50);
  qrvtest::TurnWheel(1);
  ASSERT_EQ(host::AcquireInputDevice(mouse), kInputOk);
  qrvtest::MoveMouse(-2, 4);
  qrvtest::MoveMouse(-1, 1);
  DIMOUSESTATE state{};
  ASSERT_EQ(host::ReadMouseDevice(mouse, state), kInputOk);
  EXPECT_EQ(state.lX, -3);
  EXPECT_EQ(state.lY, 5);
  EXPECT_EQ(state.lZ, 0);
  // The read before this one took the motion it reported, so with no move in between the counts
  // start again from zero.
  ASSERT_EQ(host::ReadMouseDevice(mouse, state), kInputOk);
  EXPECT_EQ(state.lX, 0);
  EXPECT_EQ(state.lY, 0);
}

TEST_F(InputDeviceTest, TheFirstJoystickComesAndGoes) {
  EXPECT_EQ(host::CreateInputDevice(InputDeviceKind::kJoystick), nullptr);
  host::JoystickPosition position;
  EXPECT_FALSE(host::ReadJoystickPosition(0, position));

  qrvtest::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.IsAttached());
  // The two reads scale axes differently: the snapshot's position shifts them by 32768, so -32768
  // becomes 0 and 32767 becomes 65535, while the device's reading further down keeps the signed
  // values.
  joystick.SetAxis(0, -32768);
  joystick.SetAxis(1, 32767);
  joystick.SetButton(1, true);
  // Button n is bit n of the position's mask, so button 31 tests the topmost of its 32 bits.
  joystick.SetButton(31, true);
  ASSERT_TRUE(host::ReadJoystickPosition(0, position));
  EXPECT_EQ(position.x, 0u);
  EXPECT_EQ(position.y, 65535u);
  EXPECT_EQ(position.buttons, (1u << 1) | (1u << 31));
  EXPECT_FALSE(host::ReadJoystickPosition(1, position));

  host::InputDevice* stick = Create(InputDeviceKind::kJoystick);
  ASSERT_NE(stick, nullptr);
  ASSERT_EQ(host::AcquireInputDevice(stick), kInputOk);
  EXPECT_EQ(host::PollInputDevice(stick), kInputFalse);
  host::JoystickReading reading;
  ASSERT_EQ(host::ReadJoystickDevice(stick, reading), kInputOk);
  EXPECT_EQ(reading.axes[0], -32768);
  EXPECT_EQ(reading.axes[1], 32767);
  // The device reading has one byte for each button, 0x80 when held, as in the key table.
  EXPECT_EQ(reading.buttons[1], 0x80);
  EXPECT_EQ(reading.buttons[0], 0);

  // Unplugging is final for the device. After a focus loss a new acquire succeeds, but here the
  // acquire itself answers kInputErrLost.
  joystick.Detach();
  EXPECT_FALSE(host::ReadJoystickPosition(0, position));
  EXPECT_EQ(host::PollInputDevice(stick), kInputErrLost);
  EXPECT_EQ(host::AcquireInputDevice(stick), kInputErrLost);
  EXPECT_EQ(host::ReadJoystickDevice(stick, reading), kInputErrLost);

  // A joystick plugged in later is the snapshot's joystick, but not the old device's.
  qrvtest::VirtualJoystick again;
  ASSERT_TRUE(again.IsAttached());
  EXPECT_TRUE(host::ReadJoystickPosition(0, position));
  EXPECT_EQ(host::PollInputDevice(stick), kInputErrLost);
}

}  // namespace
