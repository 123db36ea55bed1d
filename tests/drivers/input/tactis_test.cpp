// DLL/Tactis.so as the game binds it, fed with events that the test, playing the window
// thread, pumps through the host's listener list.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "drivers/contracts/input_driver.h"
#include "host/input_device.h"
#include "host/input_injection.h"
#include "host/input_snapshot.h"
#include "host/library.h"
#include "tests/support/driver_table.h"
#include "tests/support/elf_symbols.h"
#include "tests/support/input_events.h"

namespace {

using host::MouseButton;
using Keys = std::array<std::uint8_t, kKeyboardStateSize>;

// QRV_DLL_DIR is a string macro supplied by the build; the tests load the library from that
// directory.
const std::string kPath = std::string(QRV_DLL_DIR) + "/Tactis.so";

// Names for the flag given to Init, so that a test shows which of the two modes it runs.
constexpr bool kDirectInput = true;
constexpr bool kWithout = false;

Keys HeldKeys(std::initializer_list<std::uint8_t> codes) {
  Keys keys{};
  for (std::uint8_t code : codes) keys[code] = kKeyHeld;
  return keys;
}

// Gives a record a known byte pattern, so a test can tell fields the driver wrote from fields it
// left alone. Filling with memset requires a plain data record.
template <class Record>
Record Filled(std::uint8_t byte) {
  Record record;
  std::memset(&record, byte, sizeof record);
  return record;
}

// Compares bytes rather than fields, so a single leftover 0x55 makes it false.
template <class Record>
bool IsAllZero(const Record& record) {
  const Record zero{};
  return std::memcmp(&record, &zero, sizeof record) == 0;
}

// Loads the driver library afresh for each test and calls it through the bound function table.
// Init records every device set it creates and TearDown frees them, so a test that calls FreeInput
// itself must also clear made_, or the set would be freed twice.
class TactisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Open(kPath)) << library_.Error();
    ASSERT_TRUE(qrvtest::BindTable(library_, kInputDriverNames, input_));
    // Nothing held from before: losing the focus forgets every key and button.
    qrvtest::LoseFocus();
    // The focus has to come back before a test starts, because InitInput returns null in the
    // background.
    qrvtest::GainFocus();
    // Ends any polls still open; the tap test begins polls and leaves the ending to the fixture.
    host::EndInputPolls();
  }

  void TearDown() override {
    // Frees through the library's own function, which works here because library_ is not closed
    // before the fixture is destroyed.
    for (InputDevices* devices : made_) input_.FreeInput(devices);
    host::EndInputPolls();
  }

  InputDevices* Init(bool useDirectInput) {
    InputDevices* devices = input_.InitInput(nullptr, useDirectInput);
    // A null result is not recorded, so tests that expect a failing InitInput need no cleanup.
    if (devices != nullptr) made_.push_back(devices);
    return devices;
  }

  // Starts from 0x55 in every byte, so a comparison with HeldKeys also proves that the driver
  // wrote the whole array. The flag is the answer expected from GetKeyboard; pass false where the
  // read should fail.
  Keys ReadKeys(InputDevices* devices, bool expected = true) {
    Keys keys;
    keys.fill(0x55);
    EXPECT_EQ(input_.GetKeyboard(devices, keys.data()), expected);
    return keys;
  }

  DIMOUSESTATE ReadMouse(InputDevices* devices, bool expected = true) {
    // The pattern lets a failed read be checked too: the record must come back cleared, not merely
    // untouched.
    auto mouse = Filled<DIMOUSESTATE>(0x55);
    EXPECT_EQ(input_.GetMouse(devices, &mouse), expected);
    return mouse;
  }

  host::Library library_;
  // The bound functions live in library_, so they must not be called once it is closed.
  InputDriver input_;
  std::vector<InputDevices*> made_;
};

TEST_F(TactisTest, ExportsExactlyTheSevenEntryPoints) {
  const std::set<std::string> expected(std::begin(kInputDriverNames), std::end(kInputDriverNames));
  // The set drops duplicates, so a size of 7 shows that the names differ from each other.
  EXPECT_EQ(expected.size(), 7u);
  // Equality works both ways: a missing entry point fails, and so does an extra exported symbol.
  EXPECT_EQ(qrvtest::DefinedDynamicSymbols(kPath), expected);
}

TEST_F(TactisTest, KeyboardTable) {
  struct Case {
    const char* name;
    bool mode;
    std::vector<const char*> keys;
    Keys expected;
  };
  // With direct input a key reports its own code, such as 0x9C for keypad Enter. Without it the
  // keys go through the game's table: keypad Enter becomes 0x1C, either shift sets 0x2A and 0x36,
  // and Q vanishes.
  const Case cases[] = {
      {"left arrow", kDirectInput, {"Left"}, HeldKeys({0xCB})},
      {"keypad enter", kDirectInput, {"Keypad Enter"}, HeldKeys({0x9C})},
      {"q", kDirectInput, {"Q"}, HeldKeys({0x10})},
      {"several", kDirectInput, {"Escape", "Right Ctrl", "Keypad 7"}, HeldKeys({0x01, 0x9D, 0x47})},
      {"left shift", kWithout, {"Left Shift"}, HeldKeys({0x2A, 0x36})},
      {"q is not in the table", kWithout, {"Q"}, HeldKeys({})},
      {"keypad enter is return", kWithout, {"Keypad Enter"}, HeldKeys({0x1C})},
      {"arrow and letter", kWithout, {"Up", "M"}, HeldKeys({0xC8, 0x32})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sets from earlier cases stay alive until TearDown, so several exist side by side here.
    InputDevices* devices = Init(c.mode);
    ASSERT_NE(devices, nullptr);
    for (const char* key : c.keys) qrvtest::PressKey(key);
    EXPECT_EQ(ReadKeys(devices), c.expected);
    for (const char* key : c.keys) qrvtest::ReleaseKey(key);
    // Everything is released before the next case, so no key leaks from one row into another.
    EXPECT_EQ(ReadKeys(devices), HeldKeys({}));
  }
}

TEST_F(TactisTest, MouseMotionAndWheelArriveOnce) {
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  qrvtest::MoveMouse(5, -3);
  qrvtest::TurnWheel(1);
  DIMOUSESTATE mouse = ReadMouse(devices);
  EXPECT_EQ(mouse.lX, 5);
  EXPECT_EQ(mouse.lY, -3);
  // One wheel notch counts as 120.
  EXPECT_EQ(mouse.lZ, 120);
  // Reading consumes the motion: a second read with no events between reports zeros.
  mouse = ReadMouse(devices);
  EXPECT_EQ(mouse.lX, 0);
  EXPECT_EQ(mouse.lY, 0);
  EXPECT_EQ(mouse.lZ, 0);
}

TEST_F(TactisTest, WheelDirection) {
  struct Case {
    std::int32_t notches;
    bool flipped;
    std::int32_t expected;
  };
  // A flipped wheel reverses the sign, so one notch up reads -120, and notches add up: 3 * 120 =
  // 360.
  const Case cases[] = {{-1, false, -120}, {1, true, -120}, {-1, true, 120}, {3, false, 360}};
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  for (const Case& c : cases) {
    qrvtest::TurnWheel(c.notches, c.flipped);
    // Each read takes the motion away, so one case does not add to the next.
    EXPECT_EQ(ReadMouse(devices).lZ, c.expected) << c.notches << " " << c.flipped;
  }
}

TEST_F(TactisTest, MouseButtonsWithDirectInput) {
  // The order is the expected slot order in rgbButtons: left 0, right 1, middle 2, X1 3.
  const MouseButton buttons[] = {MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle,
                                 MouseButton::kX1};
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  for (int slot = 0; slot < 4; ++slot) {
    qrvtest::PressButton(buttons[slot]);
    DIMOUSESTATE mouse = ReadMouse(devices);
    // Checks all four slots, so a button that also sets a neighbour's slot is caught.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mouse.rgbButtons[i], i == slot ? kKeyHeld : 0) << slot;
    qrvtest::ReleaseButton(buttons[slot]);
    EXPECT_EQ(ReadMouse(devices).rgbButtons[slot], 0);
  }
}

TEST_F(TactisTest, MouseWithoutDirectInputHasNoWheel) {
  InputDevices* devices = Init(kWithout);
  ASSERT_NE(devices, nullptr);
  for (MouseButton button :
       {MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle, MouseButton::kX1}) {
    qrvtest::PressButton(button);
  }
  qrvtest::TurnWheel(2);
  qrvtest::MoveMouse(7, 9);
  const DIMOUSESTATE mouse = ReadMouse(devices);
  EXPECT_EQ(mouse.lX, 7);
  EXPECT_EQ(mouse.lY, 9);
  // The two notches turned above are dropped in this mode, while motion and all four buttons still
  // arrive.
  EXPECT_EQ(mouse.lZ, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mouse.rgbButtons[i], kKeyHeld) << i;
}

TEST_F(TactisTest, StickWithoutDirectInputScalesRawPositions) {
  qrvtest::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.IsAttached());
  InputDevices* devices = Init(kWithout);
  ASSERT_NE(devices, nullptr);
  struct Case {
    std::int32_t position;
    std::int32_t expected;
  };
  // Positions are given on the raw 0..65535 scale, with the same expected numbers as the ScaleAxis
  // cases.
  const Case cases[] = {{0, -1000}, {16383, -501}, {16384, 0},   {32768, 0},
                        {49151, 0}, {49152, 500},  {65535, 1000}};
  for (const Case& c : cases) {
    // The virtual joystick takes signed values, so the raw position is shifted down by 32768:
    // 16383 is sent as -16385 and 65535 as 32767.
    joystick.SetAxis(0, static_cast<std::int16_t>(c.position - 32768));
    joystick.SetAxis(1, static_cast<std::int16_t>(c.position - 32768));
    auto stick = Filled<DIJOYSTATE>(0x55);
    ASSERT_TRUE(input_.GetStick(devices, &stick));
    EXPECT_EQ(stick.lX, c.expected) << c.position;
    EXPECT_EQ(stick.lY, c.expected) << c.position;
  }
  joystick.SetButton(0, true);
  joystick.SetButton(1, true);
  // The third button is pressed to show that this mode reports two only; its slot must keep the
  // 0x55 checked below.
  joystick.SetButton(2, true);
  auto stick = Filled<DIJOYSTATE>(0x55);
  ASSERT_TRUE(input_.GetStick(devices, &stick));
  EXPECT_EQ(stick.rgbButtons[0], kKeyHeld);
  EXPECT_EQ(stick.rgbButtons[1], kKeyHeld);
  // The rest of the record stays as the caller had it.
  auto expected = Filled<DIJOYSTATE>(0x55);
  expected.lX = stick.lX;
  expected.lY = stick.lY;
  expected.rgbButtons[0] = kKeyHeld;
  expected.rgbButtons[1] = kKeyHeld;
  EXPECT_EQ(std::memcmp(&stick, &expected, sizeof stick), 0);
}

TEST_F(TactisTest, StickWithDirectInputHasDeadZoneAndSaturation) {
  qrvtest::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.IsAttached());
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  struct Case {
    std::int16_t value;
    std::int32_t expected;
  };
  // 40 %, 100 %, -100 %, and between the dead zone and the saturation.
  const Case cases[] = {{13107, 0}, {32767, 1000}, {-32768, -1000}, {24000, 516}};
  for (const Case& c : cases) {
    joystick.SetAxis(0, c.value);
    // Y gets the opposite of X. The opposite of -32768 does not fit in 16 bits, so one is taken
    // off and 32767 is sent, which still saturates to 1000.
    joystick.SetAxis(1, static_cast<std::int16_t>(-c.value - (c.value == -32768 ? 1 : 0)));
    DIJOYSTATE stick = Filled<DIJOYSTATE>(0x55);
    // The joystick needs no polling; its state is read all the same.
    ASSERT_TRUE(input_.GetStick(devices, &stick));
    EXPECT_EQ(stick.lX, c.expected) << c.value;
    EXPECT_EQ(stick.lY, -c.expected) << c.value;
  }
  joystick.SetButton(0, true);
  // Button 31 fills the last of the 32 slots, so both ends of the range are covered.
  joystick.SetButton(31, true);
  DIJOYSTATE stick = Filled<DIJOYSTATE>(0x55);
  ASSERT_TRUE(input_.GetStick(devices, &stick));
  for (int i = 0; i < 32; ++i) {
    // Unlike the mode without direct input, buttons that are up must read 0 here instead of
    // keeping the caller's bytes.
    EXPECT_EQ(stick.rgbButtons[i], i == 0 || i == 31 ? kKeyHeld : 0) << i;
  }
  // Unplugged: nothing to read any more.
  joystick.Detach();
  stick = Filled<DIJOYSTATE>(0x55);
  // A joystick that has gone makes the read fail, and the record is cleared rather than left with
  // old or filler data.
  EXPECT_FALSE(input_.GetStick(devices, &stick));
  EXPECT_TRUE(IsAllZero(stick));
}

TEST_F(TactisTest, NoJoystickReadsNothing) {
  for (bool mode : {kDirectInput, kWithout}) {
    InputDevices* devices = Init(mode);
    ASSERT_NE(devices, nullptr);
    auto stick = Filled<DIJOYSTATE>(0x55);
    // Both modes answer false and clear the record when no joystick is there.
    EXPECT_FALSE(input_.GetStick(devices, &stick)) << mode;
    EXPECT_TRUE(IsAllZero(stick)) << mode;
  }
}

TEST_F(TactisTest, FocusLossFailsReadsUntilTheFocusReturns) {
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  qrvtest::PressKey("Space");
  qrvtest::LoseFocus();
  // The space bar is still down, yet the failed read reports no keys.
  EXPECT_EQ(ReadKeys(devices, false), HeldKeys({}));
  EXPECT_TRUE(IsAllZero(ReadMouse(devices, false)));

  qrvtest::GainFocus();
  // The key has to be pressed again, because losing the focus forgot it.
  qrvtest::PressKey("Space");
  // The first read after the focus returns already succeeds; no separate Acquire call is needed.
  EXPECT_EQ(ReadKeys(devices), HeldKeys({0x39}));
  // Motion made while the mouse was lost does not arrive as one jump.
  qrvtest::MoveMouse(100, 100);
  // This is the first mouse read since the focus came back. It takes the mouse again and discards
  // the 100 moved before, and the next read delivers motion as usual.
  EXPECT_EQ(ReadMouse(devices).lX, 0);
  qrvtest::MoveMouse(1, 1);
  EXPECT_EQ(ReadMouse(devices).lX, 1);
}

TEST_F(TactisTest, AcquireStopsAtTheFirstDeviceThatAnswers) {
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  qrvtest::LoseFocus();
  qrvtest::GainFocus();
  ReadKeys(devices);  // acquires the keyboard again, the mouse stays lost
  // The keyboard is already acquired and answers kInputFalse. Acquire stops there, so the mouse
  // after it in the list is never reached and remains lost.
  EXPECT_EQ(input_.Acquire(devices), kInputFalse);
  const std::vector<host::InputDeviceInfo> list = host::ListInputDevices();
  // Keyboard and mouse only, since this test attaches no joystick.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].kind, host::InputDeviceKind::kKeyboard);
  EXPECT_EQ(list[0].state, host::InputDeviceState::kAcquired);
  EXPECT_EQ(list[1].kind, host::InputDeviceKind::kMouse);
  EXPECT_EQ(list[1].state, host::InputDeviceState::kLost);

  // Once everything was given up, acquiring succeeds all through.
  input_.Unacquire(devices);
  // With both devices released, neither gives the early answer, so the call reaches the end and
  // returns kInputOk.
  EXPECT_EQ(input_.Acquire(devices), kInputOk);
  qrvtest::LoseFocus();
  EXPECT_EQ(input_.Acquire(devices), kInputErrNotForeground);
}

TEST_F(TactisTest, UnacquireAnswersForTheJoystick) {
  InputDevices* without = Init(kDirectInput);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(input_.Unacquire(without), kInputOk);
  // With no joystick the answer is kInputOk however often it is asked.
  EXPECT_EQ(input_.Unacquire(without), kInputOk);

  qrvtest::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.IsAttached());
  InputDevices* with = Init(kDirectInput);
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(input_.Unacquire(with), kInputOk);
  // The joystick was released by the call before, so now it answers kInputFalse.
  EXPECT_EQ(input_.Unacquire(with), kInputFalse);
}

TEST_F(TactisTest, InitInputFailsInTheBackgroundAndLeavesNothing) {
  qrvtest::VirtualJoystick joystick;
  qrvtest::LoseFocus();
  EXPECT_EQ(Init(kDirectInput), nullptr);
  EXPECT_EQ(Init(kWithout), nullptr);
  // A failed InitInput must not leave devices it had created along the way, in either mode.
  EXPECT_TRUE(host::ListInputDevices().empty());
  // Null is accepted, so a caller may free the result of a failed InitInput.
  input_.FreeInput(nullptr);

  qrvtest::GainFocus();
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  // Keyboard, mouse and the virtual joystick.
  EXPECT_EQ(host::ListInputDevices().size(), 3u);
  input_.FreeInput(devices);
  // The set was freed above, so TearDown must not see it again.
  made_.clear();
  EXPECT_TRUE(host::ListInputDevices().empty());
}

TEST_F(TactisTest, ClosingUnloadsTheLibrary) {
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  // Freeing comes before closing because FreeInput is code inside the library. Clearing made_ then
  // keeps TearDown from calling into it after it is unloaded.
  input_.FreeInput(devices);
  made_.clear();
  library_.Close();
  EXPECT_FALSE(host::IsLibraryLoaded(kPath));
}

// The game's poll: the joystick read twice, then the keyboard and the mouse, once each.
TEST_F(TactisTest, TapsBetweenPollsAreEachSeenOnceByEveryRead) {
  qrvtest::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.IsAttached());
  struct Case {
    int taps;
    const char* readings;  // per poll, 1 = down in every read
  };
  // A tap shows as one poll down and one poll up, so n taps need 2n polls; the extra final 0 shows
  // that nothing follows. Two taps read 1, 0, 1, 0, 0.
  const Case cases[] = {{1, "100"}, {2, "10100"}, {3, "1010100"}};
  for (bool mode : {kDirectInput, kWithout}) {
    InputDevices* devices = Init(mode);
    ASSERT_NE(devices, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode ? "with" : "without") + " direct input, taps " +
                   std::to_string(c.taps));
      // All presses and releases happen before the first read, so a driver that looked only at the
      // current state would see nothing held.
      for (int tap = 0; tap < c.taps; ++tap) {
        qrvtest::PressKey("Return");
        qrvtest::PressButton(MouseButton::kLeft);
        joystick.SetButton(0, true);
        qrvtest::ReleaseKey("Return");
        qrvtest::ReleaseButton(MouseButton::kLeft);
        joystick.SetButton(0, false);
      }
      std::string readings;
      for (std::size_t poll = 0; poll < std::strlen(c.readings); ++poll) {
        // Moves on to the next state; the four reads that follow belong to the same poll and must
        // agree.
        host::BeginInputPoll();
        DIJOYSTATE first{};
        DIJOYSTATE second{};
        ASSERT_TRUE(input_.GetStick(devices, &first));
        ASSERT_TRUE(input_.GetStick(devices, &second));
        const Keys keys = ReadKeys(devices);
        const DIMOUSESTATE mouse = ReadMouse(devices);
        // One digit each for the two joystick reads, the Return key (0x1C) and the left mouse
        // button.
        const std::string reads = {
            first.rgbButtons[0] != 0 ? '1' : '0', second.rgbButtons[0] != 0 ? '1' : '0',
            keys[0x1C] != 0 ? '1' : '0', mouse.rgbButtons[0] != 0 ? '1' : '0'};
        EXPECT_TRUE(reads == "0000" || reads == "1111") << "poll " << poll << ": " << reads;
        // The first digit can stand for the poll because the check above requires all four to be
        // equal.
        readings += reads[0];
      }
      EXPECT_EQ(readings, c.readings);
    }
  }
}

TEST_F(TactisTest, TheLibraryReadsTheSnapshotTheTestPumped) {
  InputDevices* devices = Init(kDirectInput);
  ASSERT_NE(devices, nullptr);
  qrvtest::PressKey("F12");
  qrvtest::PressKey("Right Alt");
  Keys snapshot;
  // Reads the host's key state directly, without the driver, to have something to compare with.
  host::ReadKeyState(snapshot.data());
  EXPECT_EQ(snapshot, HeldKeys({0x58, 0xB8}));
  // With direct input the driver must return this state unchanged, which shows that the library
  // and the test share one host state.
  EXPECT_EQ(ReadKeys(devices), snapshot);
}

}  // namespace
