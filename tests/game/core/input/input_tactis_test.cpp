// The input state over the real DLL/Tactis.so, fed with events the test pushes through the
// host and SDL's virtual joystick, playing the window thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "host/input_injection.h"
#include "host/library.h"
#include "host/program_path.h"
#include "tests/support/driver_table.h"
#include "tests/support/input_events.h"

namespace {

using host::MouseButton;

// Only the address matters: it makes the front surface handle non-null, and the fake screen calls
// below never read through it.
int frontObject = 0;

// A free function, not a fixture member, so that the captureless lambdas of the case tables can
// call it. The event is pumped at once, so the next poll can see it.
void JoystickButton(int button, bool down) {
  ASSERT_TRUE(host::SetVirtualJoystickButton(button, down));
  qrvtest::PumpEvents();
}

// Takes the full signed 16-bit range: -32768 is the axis pushed fully to one end, 0 its centre.
void JoystickAxis(int axis, std::int16_t value) {
  ASSERT_TRUE(host::SetVirtualJoystickAxis(axis, value));
  qrvtest::PumpEvents();
}

// Runs each test on a freshly created input object from the real library, with only the screen
// calls faked. Events go in through the injection helpers, and Held() polls once to read the
// result.
class InputTactisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plugged in before the devices are made, so the input library finds it.
    joystick_ = std::make_unique<qrvtest::VirtualJoystick>();
    ASSERT_TRUE(joystick_->IsAttached());
    const std::string path = host::ProgramFolder() + "/../../../DLL/Tactis.so";
    ASSERT_TRUE(library_.Open(path)) << library_.Error();
    // The bound table points into library_, so the library has to stay open for as long as
    // InputTable is called.
    ASSERT_TRUE(qrvtest::BindTable(library_, kInputDriverNames, InputTable));
    ScreenTable = ScreenDriver{};
    ScreenTable.IsSurfaceLost = [](SurfaceHandle*) { return true; };
    // Reports the same fixed point that Held() passes to UpdatePointer, so both sources agree on
    // where the cursor is.
    ScreenTable.GetCurPos = [](ScreenRecord*, POINT* out) {
      *out = POINT{100, 100};
      return out;
    };
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.front = reinterpret_cast<SurfaceHandle*>(&frontObject);
    Settings = SettingsRecord{};
    // Losing and then gaining the focus ends in the focused state whatever the test before left
    // behind.
    qrvtest::LoseFocus();
    qrvtest::GainFocus();
    Devices = DeviceObjects{};
    Devices.input = InputTable.InitInput(nullptr, true);
    ASSERT_NE(Devices.input, nullptr);
  }
  // This runs even when an assertion in SetUp failed, hence the null check. The input object is
  // freed while its table is still bound, and the joystick is unplugged only after that.
  void TearDown() override {
    if (Devices.input != nullptr) InputTable.FreeInput(Devices.input);
    Devices = DeviceObjects{};
    InputTable = InputDriver{};
    ScreenTable = ScreenDriver{};
    ScreenHandles = ScreenHandleSet{};
    joystick_.reset();
  }

  // Polls exactly once and returns the complete held mask. The pointer direction is cleared
  // between the pointer update and the poll, so that the mouse position adds no direction to the
  // injected input.
  KeyMask Held() {
    input_.UpdatePointer(100, 100);
    input_.pointerDirection = InputState::kNoDirection;
    input_.Poll();
    return input_.held;
  }

  // Declared first and therefore destroyed last, after the joystick and the input state.
  host::Library library_;
  std::unique_ptr<qrvtest::VirtualJoystick> joystick_;
  InputState input_;
};

TEST_F(InputTactisTest, KeysButtonsAndTheWheelGiveTheirLogicalKeys) {
  struct Case {
    const char* name;
    void (*press)();
    void (*release)();
    // Compared for equality, so a stray extra key fails the case too; keypad 7 has to give up and
    // left together.
    KeyMask held;
  };
  const Case cases[] = {
      {"cursor up", [] { qrvtest::PressKey("Up"); }, [] { qrvtest::ReleaseKey("Up"); },
       kKeyMasks.up},
      {"keypad 7", [] { qrvtest::PressKey("Keypad 7"); }, [] { qrvtest::ReleaseKey("Keypad 7"); },
       kKeyMasks.up | kKeyMasks.left},
      {"keypad 3", [] { qrvtest::PressKey("Keypad 3"); }, [] { qrvtest::ReleaseKey("Keypad 3"); },
       kKeyMasks.down | kKeyMasks.right},
      {"return", [] { qrvtest::PressKey("Return"); }, [] { qrvtest::ReleaseKey("Return"); },
       kKeyMasks.decide},
      {"keypad enter", [] { qrvtest::PressKey("Keypad Enter"); },
       [] { qrvtest::ReleaseKey("Keypad Enter"); }, kKeyMasks.decide},
      {"right shift", [] { qrvtest::PressKey("Right Shift"); },
       [] { qrvtest::ReleaseKey("Right Shift"); }, kKeyMasks.cancel},
      {"left mouse button", [] { qrvtest::PressButton(MouseButton::kLeft); },
       [] { qrvtest::ReleaseButton(MouseButton::kLeft); }, kKeyMasks.leftButton},
      {"right mouse button", [] { qrvtest::PressButton(MouseButton::kRight); },
       [] { qrvtest::ReleaseButton(MouseButton::kRight); }, kKeyMasks.rightButton},
      {"middle mouse button", [] { qrvtest::PressButton(MouseButton::kMiddle); },
       [] { qrvtest::ReleaseButton(MouseButton::kMiddle); }, kKeyMasks.middleButton},
      {"wheel forward", [] { qrvtest::TurnWheel(1); }, [] {}, kWheelForward},
      {"wheel back", [] { qrvtest::TurnWheel(-1); }, [] {}, kWheelBack},
      {"joystick button 0", [] { JoystickButton(0, true); }, [] { JoystickButton(0, false); },
       kKeyMasks.decide},
      {"joystick left", [] { JoystickAxis(0, -32768); }, [] { JoystickAxis(0, 0); },
       kKeyMasks.left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.press();
    EXPECT_EQ(Held(), c.held);
    c.release();
    // The wheel cases have an empty release, so for them this checks that a notch lasts for one
    // poll only.
    EXPECT_EQ(Held(), 0u);
  }
}

// Press and release both happen before any poll, so reading only the current key state would miss
// the tap. Several taps in a row must stay separate presses.
TEST_F(InputTactisTest, QuickTapsArePressedOnceEach) {
  struct Case {
    const char* name;
    void (*tap)();
    KeyMask mask;
  };
  const Case cases[] = {
      {"return",
       [] {
         qrvtest::PressKey("Return");
         qrvtest::ReleaseKey("Return");
       },
       kKeyMasks.decide},
      {"left mouse button",
       [] {
         qrvtest::PressButton(MouseButton::kLeft);
         qrvtest::ReleaseButton(MouseButton::kLeft);
       },
       kKeyMasks.leftButton},
      // The joystick is read twice a poll; both reads see the tap.
      {"joystick button 0",
       [] {
         JoystickButton(0, true);
         JoystickButton(0, false);
       },
       kKeyMasks.decide},
  };
  for (const Case& c : cases) {
    for (int taps = 1; taps <= 3; ++taps) {
      SCOPED_TRACE(std::string(c.name) + ", taps " + std::to_string(taps));
      for (int tap = 0; tap < taps; ++tap) c.tap();
      int pressed = 0;
      int released = 0;
      // Leaves one poll for each press, one for each release and two spare ones that would show an
      // extra edge: 3 taps get 8 polls.
      for (int poll = 0; poll < 2 * taps + 2; ++poll) {
        Held();
        if ((input_.pressed & c.mask) == c.mask) ++pressed;
        if ((input_.released & c.mask) == c.mask) ++released;
      }
      EXPECT_EQ(pressed, taps);
      EXPECT_EQ(released, taps);
      EXPECT_EQ(input_.held, 0u);
    }
  }
}

TEST_F(InputTactisTest, LosingTheFocusReleasesEverything) {
  qrvtest::PressKey("Left");
  EXPECT_EQ(Held(), kKeyMasks.left);
  qrvtest::LoseFocus();
  // No release of Left was injected, so the loss of focus alone has to clear it and report it as
  // released in the same poll.
  EXPECT_EQ(Held(), 0u);
  EXPECT_EQ(input_.released, kKeyMasks.left);
  qrvtest::GainFocus();
  qrvtest::PressKey("Escape");
  // Equality with cancel alone also shows that Left does not come back with the focus.
  EXPECT_EQ(Held(), kKeyMasks.cancel);
  qrvtest::ReleaseKey("Escape");
}

}  // namespace
