// Polls of the input snapshot: every press is seen once, however short, and every reader of
// one poll sees the same state. Events are pumped by the test as the window thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "host/input_device.h"
#include "host/input_injection.h"
#include "host/input_snapshot.h"
#include "tests/support/input_events.h"

namespace {

// The kinds of control that are put through the same scripts. Set and Read tie each one to a
// single fixed key or button, and the two must agree on which.
enum class Control { kKey, kMouseButton, kStickButton };

const char* NameOf(Control control) {
  switch (control) {
    case Control::kKey:
      return "key";
    case Control::kMouseButton:
      return "mouse button";
    case Control::kStickButton:
      return "joystick button";
  }
  // Reached only by a value outside the enum. With no default case in the switch, a compiler can
  // warn about an enumerator that was left out.
  return "";
}

// The slot of the key that Set presses by the name "Space".
constexpr std::uint8_t kSpace = 0x39;

class InputPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qrvtest::LoseFocus();
    qrvtest::GainFocus();
    // Polling is a state of the snapshot that would carry over from test to test. Ending it makes
    // reads give what is held at that moment, which is where the test without polls has to start.
    host::EndInputPolls();
    keyboard_ = host::CreateInputDevice(host::InputDeviceKind::kKeyboard);
    mouse_ = host::CreateInputDevice(host::InputDeviceKind::kMouse);
    // The joystick has to be attached before its device is made, since creation answers nullptr
    // without one.
    ASSERT_TRUE(joystick_.IsAttached());
    stick_ = host::CreateInputDevice(host::InputDeviceKind::kJoystick);
    for (host::InputDevice* device : {keyboard_, mouse_, stick_}) {
      ASSERT_NE(device, nullptr);
      ASSERT_EQ(host::AcquireInputDevice(device), kInputOk);
    }
  }

  void TearDown() override {
    for (host::InputDevice* device : {keyboard_, mouse_, stick_}) host::ReleaseInputDevice(device);
    host::EndInputPolls();
  }

  // The controls are Space, the right mouse button and joystick button 1. Read looks for them in
  // slot 0x39, at index 1, and at bit 1 of the position's mask (value 2).
  void Set(Control control, bool down) {
    switch (control) {
      case Control::kKey:
        down ? qrvtest::PressKey("Space") : qrvtest::ReleaseKey("Space");
        break;
      case Control::kMouseButton:
        down ? qrvtest::PressButton(host::MouseButton::kRight)
             : qrvtest::ReleaseButton(host::MouseButton::kRight);
        break;
      case Control::kStickButton:
        joystick_.SetButton(1, down);
        break;
    }
  }

  // Every read the snapshot offers for the control, each twice; they must agree.
  bool Read(Control control) {
    // Gathers four digits in the order snapshot, device, snapshot, device. A press used up by the
    // first round would show as "1100", and a device that disagrees with the snapshot as "1010".
    std::string reads;
    for (int round = 0; round < 2; ++round) {
      switch (control) {
        case Control::kKey: {
          std::uint8_t keys[256];
          host::ReadKeyState(keys);
          reads += keys[kSpace] != 0 ? '1' : '0';
          EXPECT_EQ(host::ReadKeyboardDevice(keyboard_, keys), kInputOk);
          reads += keys[kSpace] != 0 ? '1' : '0';
          break;
        }
        case Control::kMouseButton: {
          std::uint8_t buttons[4];
          host::ReadMouseButtonState(buttons);
          reads += buttons[1] != 0 ? '1' : '0';
          DIMOUSESTATE mouse{};
          // This read takes the mouse motion counted so far, but it must leave the button for the
          // second round.
          EXPECT_EQ(host::ReadMouseDevice(mouse_, mouse), kInputOk);
          reads += mouse.rgbButtons[1] != 0 ? '1' : '0';
          break;
        }
        case Control::kStickButton: {
          host::JoystickPosition position;
          EXPECT_TRUE(host::ReadJoystickPosition(0, position));
          reads += (position.buttons & 2) != 0 ? '1' : '0';
          host::JoystickReading reading;
          EXPECT_EQ(host::ReadJoystickDevice(stick_, reading), kInputOk);
          reads += reading.buttons[1] != 0 ? '1' : '0';
          break;
        }
      }
    }
    // A disagreement fails the test without stopping it; the script then goes on with the
    // snapshot's first answer.
    EXPECT_TRUE(reads == "0000" || reads == "1111") << "the readers disagree: " << reads;
    return reads[0] == '1';
  }

  // Plays `script`: d down, u up, B a poll begins, R every reader reads (one character of
  // the result each, 1 = down), blanks for reading.
  std::string Play(Control control, std::string_view script) {
    std::string readings;
    for (char step : script) {
      switch (step) {
        case 'd':
          Set(control, true);
          break;
        case 'u':
          Set(control, false);
          break;
        case 'B':
          host::BeginInputPoll();
          break;
        case 'R':
          readings += Read(control) ? '1' : '0';
          break;
        default:
          break;
      }
    }
    return readings;
  }

  // Attached while the fixture is constructed, so before SetUp creates stick_, and destroyed only
  // after TearDown has released that device.
  qrvtest::VirtualJoystick joystick_;
  host::InputDevice* keyboard_ = nullptr;
  host::InputDevice* mouse_ = nullptr;
  host::InputDevice* stick_ = nullptr;
};

// How often the readings go from up to down.
int Presses(const std::string& readings) {
  int presses = 0;
  // Starting from up makes a control that is down in the first reading count as a press: "11100"
  // has one press, "01010" has two.
  char before = '0';
  for (char reading : readings) {
    if (before == '0' && reading == '1') ++presses;
    before = reading;
  }
  return presses;
}

TEST_F(InputPollTest, EveryPressIsSeenOnceHoweverShort) {
  struct Case {
    const char* name;
    const char* script;
    const char* readings;
    int presses;
  };
  // The readings follow one rule: each poll takes at most one waiting change, in order, and holds
  // it until the next poll. For "dudu" the four polls after it give 1, 0, 1, 0. For "du BR du BR
  // BR BR" the first poll takes the d, leaving u, d, u for the others, hence "1010". A change made
  // between B and R does not show in that R.
  const Case cases[] = {
      {"nothing", "BR BR", "00", 0},
      {"one tap between polls", "BR du BR BR", "010", 1},
      {"two taps between polls", "BR dudu BR BR BR BR", "01010", 2},
      {"three taps between polls", "BR dududu BR BR BR BR BR BR", "0101010", 3},
      {"held over polls", "d BR BR BR u BR BR", "11100", 1},
      {"released and pressed again between polls", "d BR ud BR BR BR u BR", "10110", 2},
      {"two taps, then a press held", "dudud BR BR BR BR BR BR u BR", "1010110", 3},
      {"a tap in each of two polls", "du BR du BR BR BR", "1010", 2},
      {"released while the poll reads", "d BR u R BR", "110", 1},
      {"pressed while the poll reads", "BR d R BR u BR", "0010", 1},
      {"a tap while the poll reads", "BR du R BR BR", "0010", 1},
  };
  for (Control control : {Control::kKey, Control::kMouseButton, Control::kStickButton}) {
    // The cases share one fixture, so a new script must end with the control up and enough polls
    // to play out its changes; leftovers would shift the next case's readings.
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(NameOf(control)) + ": " + c.name);
      const std::string readings = Play(control, c.script);
      EXPECT_EQ(readings, c.readings);
      EXPECT_EQ(Presses(readings), c.presses);
      // Nothing is left for later polls.
      EXPECT_EQ(Play(control, "BR BR"), "00");
    }
  }
}

TEST_F(InputPollTest, ReadsGiveWhatIsHeldUntilTheFirstPoll) {
  for (Control control : {Control::kKey, Control::kMouseButton, Control::kStickButton}) {
    SCOPED_TRACE(NameOf(control));
    // Without a B there is no queue. The tap is already over at the first R and reads 0; then the
    // held control reads 1 and the released one 0.
    EXPECT_EQ(Play(control, "du R d R u R"), "010");
  }
}

TEST_F(InputPollTest, LosingTheFocusForgetsPressesNoPollHasSeen) {
  for (Control control : {Control::kKey, Control::kMouseButton}) {
    SCOPED_TRACE(NameOf(control));
    // Leaves four changes waiting. If the focus loss did not drop them, the next two polls would
    // read "10".
    Play(control, "BR dudu");
    qrvtest::LoseFocus();
    qrvtest::GainFocus();
    // The focus loss also took the acquired devices, and Read expects kInputOk from them.
    ASSERT_EQ(host::AcquireInputDevice(keyboard_), kInputOk);
    ASSERT_EQ(host::AcquireInputDevice(mouse_), kInputOk);
    EXPECT_EQ(Play(control, "BR BR"), "00");
  }
}

}  // namespace
