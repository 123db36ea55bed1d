// The input state over fake input and screen tables and the fake clock.
#include "game/core/input/input_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "host/clock.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/device_writers/cursor_sheet_writer.h"

namespace {

using Calls = std::vector<std::string>;

// What the fake libraries report, and what the input state asked of them.
struct FakeDevices {
  // One byte per key, indexed by scan code. Hold and the table tests store kKeyHeld in a byte for
  // a key that is down and leave zero for one that is up.
  std::uint8_t keys[kKeyboardStateSize] = {};
  DIMOUSESTATE mouse{};
  // Two entries, because a test may need the two joystick reads of one poll to differ. GetStick
  // hands them out in turn by the parity of stickReads.
  DIJOYSTATE sticks[2] = {};
  int stickReads = 0;
  bool frontIntact = true;
  bool fullScreen = false;
  POINT pointer{};
  Calls calls;
};
// The fake driver functions are lambdas without captures, so they reach their state through this
// one global. The fixture constructor replaces it whole before each test.
FakeDevices fake;

std::string Text(const POINT& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// These integers exist for their addresses. Cast to handle types, they give distinct non-null
// values that the fakes compare and do not look into.
int frontObject = 0;
int screenObject = 0;
int inputObject = 0;
SurfaceHandle* const kFront = reinterpret_cast<SurfaceHandle*>(&frontObject);
ScreenRecord* const kScreen = reinterpret_cast<ScreenRecord*>(&screenObject);

// Each table is first replaced by a default one, so nothing bound earlier survives and entries not
// set below keep their default values.
void BindFakes() {
  InputTable = InputDriver{};
  InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::memcpy(keys, fake.keys, kKeyboardStateSize);
    return true;
  };
  InputTable.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
    *out = fake.mouse;
    return true;
  };
  // The post-increment picks entry 0 on an even count and entry 1 on an odd one, and it also
  // counts the reads for the test that expects none.
  InputTable.GetStick = [](InputDevices*, DIJOYSTATE* out) {
    *out = fake.sticks[fake.stickReads++ % 2];
    return true;
  };
  ScreenTable = ScreenDriver{};
  // The result is true while the front surface is intact and false once a test clears frontIntact;
  // a handle other than kFront also gives false. Go by this sense and not by the entry's name when
  // adding tests.
  ScreenTable.IsSurfaceLost = [](SurfaceHandle* handle) {
    return handle == kFront && fake.frontIntact;
  };
  ScreenTable.GetCurPos = [](ScreenRecord* screen, POINT* out) {
    if (screen == kScreen) *out = fake.pointer;
    return out;
  };
  // Besides logging the call, this moves the fake device, so the next GetCurPos reports the
  // written position just as a real pointer would. The glide and clamp tests depend on that round
  // trip.
  ScreenTable.SetCurPos = [](ScreenRecord* screen, const POINT* point) {
    fake.calls.push_back("SetCurPos " + Text(*point));
    fake.pointer = *point;
    return screen == kScreen;
  };
  // The log holds the top-left corner handed to the driver, after the hot spot was subtracted, and
  // whether a save buffer was passed. The image itself is not recorded.
  ScreenTable.DrawCursor = [](LockInfo*, std::int32_t x, std::int32_t y, const CursorImage*,
                              CursorImage* save) {
    fake.calls.push_back("DrawCursor " + Text({x, y}) + (save != nullptr ? " save" : " null"));
  };
  ScreenTable.EraseCursor = [](LockInfo*, std::int32_t x, std::int32_t y, const CursorImage* save,
                               const RECT* area) {
    fake.calls.push_back("EraseCursor " + Text({x, y}) + (save != nullptr ? " save" : " null") +
                         (area != nullptr ? " area" : ""));
  };
  ScreenTable.IsFullScreen = [] { return fake.fullScreen; };
  // Marks converted pixels, so a test sees which ones were converted.
  ScreenTable.ConvertPixel = [](ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) pixels[i] |= 0x8000;
  };
}

// Members are built in the order they are declared and destroyed in reverse, so clock_ must stay
// above clockScope_, which takes its address, and both above input_.
class InputStateTest : public ::testing::Test {
 protected:
  // The body runs after input_ has been constructed, so the fakes are not yet bound during the
  // construction of input_. ApplyConfiguredFrame comes last because Settings has to be reset
  // before it.
  InputStateTest() : clockScope_(&clock_) {
    fake = FakeDevices{};
    BindFakes();
    Devices = DeviceObjects{};
    Devices.input = reinterpret_cast<InputDevices*>(&inputObject);
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.front = kFront;
    ScreenHandles.screen = kScreen;
    Settings = SettingsRecord{};
    ApplyConfiguredFrame();
  }
  // The tables and handles are process-wide, so they go back to defaults here; otherwise a later
  // test without this fixture would still reach the fakes.
  ~InputStateTest() override {
    InputTable = InputDriver{};
    ScreenTable = ScreenDriver{};
    Devices = DeviceObjects{};
    ScreenHandles = ScreenHandleSet{};
  }

  // The list is the whole keyboard, not an addition to it: a key left out counts as released at
  // the next poll. To keep a key down while pressing another, name both.
  static void Hold(std::initializer_list<std::uint8_t> codes) {
    std::memset(fake.keys, 0, sizeof fake.keys);
    for (std::uint8_t code : codes) fake.keys[code] = kKeyHeld;
  }
  // Buttons left, right, middle.
  static void Buttons(bool left, bool right, bool middle) {
    fake.mouse.rgbButtons[0] = left ? kKeyHeld : 0;
    fake.mouse.rgbButtons[1] = right ? kKeyHeld : 0;
    fake.mouse.rgbButtons[2] = middle ? kKeyHeld : 0;
  }
  // The same joystick state for both reads.
  static void Stick(std::int32_t x, std::int32_t y, bool button0, bool button1) {
    DIJOYSTATE stick{};
    stick.lX = x;
    stick.lY = y;
    stick.rgbButtons[0] = button0 ? kKeyHeld : 0;
    stick.rgbButtons[1] = button1 ? kKeyHeld : 0;
    fake.sticks[0] = fake.sticks[1] = stick;
  }
  // One frame: the pointer at (x, y) of the device, then the poll.
  void Frame(std::int32_t x = 100, std::int32_t y = 100) {
    fake.pointer = {x, y};
    input_.UpdatePointer(x, y);
    input_.Poll();
  }
  void At(std::uint32_t ms) { clock_.Set(ms); }

  // Time starts at 10,000 ms, so the times in the tests are absolute: 10,500 means half a second
  // after the start.
  host::FakeClock clock_{10'000};
  host::ScopedClock clockScope_;
  InputState input_;
};

// ---- Logical keys ----------------------------------------------------------------------------

TEST_F(InputStateTest, EachPhysicalInputHoldsItsLogicalKeys) {
  // KeyBits turns bit numbers into a mask, and one physical input sets several logical keys at
  // once. Bit 29 is in all four directions, so a diagonal such as up | left holds it just once.
  const KeyMask up = KeyBits({0, 4, 8, 29, 34});
  const KeyMask down = KeyBits({1, 5, 9, 29, 35});
  const KeyMask left = KeyBits({2, 6, 10, 29, 36});
  const KeyMask right = KeyBits({3, 7, 11, 29, 37});
  const KeyMask decide = KeyBits({16, 17, 18, 19, 21, 29, 33, 38});
  // Cancel shares bits 18, 29 and 33 with decide, so a test of one of them has to mask out the
  // common bits when the other may be down.
  const KeyMask cancel = KeyBits({18, 23, 24, 26, 27, 29, 33, 39});
  const KeyMask leftButton = KeyBits({18, 20, 22, 29, 30, 32, 33, 38});
  const KeyMask rightButton = KeyBits({18, 23, 25, 26, 27, 29, 33, 40});
  // Bit 28 belongs to the middle button, yet the last case below expects it as well when left and
  // right are held together, in addition to the bits of those two.
  const KeyMask middleButton = KeyBits({20, 28, 33, 38});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    bool left, right, middle;  // mouse buttons
    DIJOYSTATE stick;
    KeyMask held;
  };
  auto stick = [](std::int32_t x, std::int32_t y, bool b0, bool b1) {
    DIJOYSTATE s{};
    s.lX = x;
    s.lY = y;
    s.rgbButtons[0] = b0 ? kKeyHeld : 0;
    s.rgbButtons[1] = b1 ? kKeyHeld : 0;
    return s;
  };
  const DIJOYSTATE still{};
  const Case cases[] = {
      {"cursor up", {kDikUp}, false, false, false, still, up},
      {"keypad 8", {kDikNumpad8}, false, false, false, still, up},
      {"cursor down", {kDikDown}, false, false, false, still, down},
      {"keypad 2", {kDikNumpad2}, false, false, false, still, down},
      {"cursor left", {kDikLeft}, false, false, false, still, left},
      {"keypad 4", {kDikNumpad4}, false, false, false, still, left},
      {"cursor right", {kDikRight}, false, false, false, still, right},
      {"keypad 6", {kDikNumpad6}, false, false, false, still, right},
      {"keypad 7", {kDikNumpad7}, false, false, false, still, up | left},
      {"keypad 9", {kDikNumpad9}, false, false, false, still, up | right},
      {"keypad 1", {kDikNumpad1}, false, false, false, still, down | left},
      {"keypad 3", {kDikNumpad3}, false, false, false, still, down | right},
      {"return", {kDikReturn}, false, false, false, still, decide},
      {"space", {kDikSpace}, false, false, false, still, decide},
      {"keypad enter", {kDikNumpadEnter}, false, false, false, still, decide},
      {"escape", {kDikEscape}, false, false, false, still, cancel},
      {"left shift", {kDikLShift}, false, false, false, still, cancel},
      {"right shift", {kDikRShift}, false, false, false, still, cancel},
      {"keypad 0", {kDikNumpad0}, false, false, false, still, cancel},
      {"a key of no meaning", {0x10}, false, false, false, still, 0},
      {"joystick button 0", {}, false, false, false, stick(0, 0, true, false), decide},
      {"joystick button 1", {}, false, false, false, stick(0, 0, false, true), cancel},
      {"joystick up and left", {}, false, false, false, stick(-500, -500, false, false), up | left},
      {"joystick down and right",
       {},
       false,
       false,
       false,
       stick(500, 500, false, false),
       down | right},
      {"left mouse button", {}, true, false, false, still, leftButton},
      {"right mouse button", {}, false, true, false, still, rightButton},
      {"middle mouse button", {}, false, false, true, still, middleButton},
      {"left and right together",
       {},
       true,
       true,
       false,
       still,
       leftButton | rightButton | KeyBits({28})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state has no previous frame, so every held bit is also newly pressed. That is why
    // held and pressed are compared with the same mask below.
    InputState input;
    Hold({});
    for (std::uint8_t code : c.keys) fake.keys[code] = kKeyHeld;
    Buttons(c.left, c.right, c.middle);
    fake.sticks[0] = fake.sticks[1] = c.stick;
    fake.pointer = {100, 100};
    input.UpdatePointer(100, 100);
    // No pointer direction: only the buttons' own bits.
    input.pointerDirection = InputState::kNoDirection;
    input.Poll();
    EXPECT_EQ(input.held, c.held);
    EXPECT_EQ(input.pressed, c.held);
  }
}

TEST_F(InputStateTest, AHeldKeyRepeatsAfter500MsThenEvery66MsWithoutTheNeverRepeatingKeys) {
  Hold({kDikRight});
  const KeyMask first = KeyBits({3, 7, 11, 29, 37});
  // Bit 29 is missing here although it stays in held: it is one of the keys that report a press
  // once and do not repeat.
  const KeyMask repeat = KeyBits({3, 7, 11, 37});
  // The first repeat comes at 10,000 + 500 = 10,500, the next at 10,566 and 10,632, each 66 ms
  // later. The frames at 10,499, 10,540 and 10,600 fall in between and must report nothing.
  const struct {
    std::uint32_t at;
    KeyMask pressed;
  } frames[] = {
      {10'000, first}, {10'016, 0},      {10'499, 0}, {10'500, repeat},
      {10'540, 0},     {10'566, repeat}, {10'600, 0}, {10'632, repeat},
  };
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.at);
    At(frame.at);
    Frame();
    EXPECT_EQ(input_.pressed, frame.pressed);
    EXPECT_EQ(input_.held, first);
  }
}

TEST_F(InputStateTest, ANewPressRestartsTheRepeatTimer) {
  Hold({kDikDown});
  At(10'000);
  Frame();
  Hold({kDikDown, kDikReturn});
  At(10'300);
  Frame();
  // Return and cursor down have logical keys in common. Those were held already, so they are not a
  // new press and are taken out of the expected mask.
  EXPECT_EQ(input_.pressed, kKeyMasks.decide & ~kKeyMasks.down);
  At(10'500);
  Frame();
  // This is 500 ms after the first press but 200 ms after the second. The second press restarted
  // the timer, so nothing repeats until 10,300 + 500 = 10,800, when both keys repeat together.
  EXPECT_EQ(input_.pressed, 0u);
  At(10'800);
  Frame();
  EXPECT_EQ(input_.pressed, (kKeyMasks.down | kKeyMasks.decide) & ~kKeyMasks.neverRepeat);
}

TEST_F(InputStateTest, ASuppressedKeyIsHiddenUntilItIsPressedAgain) {
  Hold({kDikReturn, kDikUp});
  Frame();
  // Suppression acts at once on the masks of the current frame, without waiting for another poll.
  input_.SuppressKeys(kKeyMasks.decide);
  EXPECT_EQ(input_.held & kKeyMasks.decide, 0u);
  EXPECT_EQ(input_.pressed & kKeyMasks.decide, 0u);
  // Held on, also past the repeat delay: nothing of it comes through.
  for (std::uint32_t at : {10'100u, 10'600u}) {
    At(at);
    Frame();
    // Up is still down, but the bits it shares with decide stay hidden too, since suppression
    // works on logical keys and not on physical ones.
    EXPECT_EQ(input_.held, kKeyMasks.up & ~kKeyMasks.decide);
    EXPECT_EQ(input_.pressed & kKeyMasks.decide, 0u);
  }
  Hold({kDikUp});
  At(10'700);
  Frame();
  // Letting go of a suppressed key reports no release, because its press was hidden from the
  // caller as well.
  EXPECT_EQ(input_.released & kKeyMasks.decide, 0u);
  // The release lifts the suppression of the decide bits. Those shared with up are left out of the
  // check, as up still holds them down.
  EXPECT_EQ(input_.suppressed & kKeyMasks.decide & ~kKeyMasks.up, 0u);
  Hold({kDikUp, kDikReturn});
  At(10'710);
  Frame();
  EXPECT_EQ(input_.pressed & kKeyMasks.decide & ~kKeyMasks.up, kKeyMasks.decide & ~kKeyMasks.up);
}

TEST_F(InputStateTest, ALeftPressThatStartsOffScreenIsIgnoredUntilReleased) {
  Buttons(true, false, false);
  Frame(-10, 100);
  EXPECT_EQ(input_.held & kKeyMasks.leftButton, 0u);
  // State 2 marks a press that began off screen. Moving back on screen does not clear it; the
  // frame with the button up returns it to 0, and the next press then counts.
  EXPECT_EQ(input_.buttonStates[0], 2);
  Frame(100, 100);  // back on screen, still held
  EXPECT_EQ(input_.held & kKeyMasks.leftButton, 0u);
  Buttons(false, false, false);
  Frame(100, 100);
  EXPECT_EQ(input_.buttonStates[0], 0);
  Buttons(true, false, false);
  Frame(100, 100);
  EXPECT_EQ(input_.pressed & kKeyMasks.leftButton, kKeyMasks.leftButton);
}

// ---- Joystick and lost surfaces -----------------------------------------------------------------

TEST_F(InputStateTest, AJoystickFlagCountsOnlyWhenBothReadsAgree) {
  DIJOYSTATE leftward{};
  leftward.lX = -1000;
  fake.sticks[0] = leftward;
  // The first read of the poll sees left and the second sees a centred stick, so the flag is
  // dropped. Once both entries say left, the next poll reports it as held and pressed.
  fake.sticks[1] = DIJOYSTATE{};
  Frame();
  EXPECT_EQ(input_.stickHeld, 0u);
  fake.sticks[1] = leftward;
  Frame();
  EXPECT_EQ(input_.stickHeld, kKeyMasks.left);
  EXPECT_EQ(input_.stickPressed, kKeyMasks.left);
  Stick(0, 0, false, false);
  Frame();
  EXPECT_EQ(input_.stickReleased, kKeyMasks.left);
}

TEST_F(InputStateTest, WithoutEnablePadTheStickIsNotRead) {
  Stick(-1000, 0, true, false);
  Frame();
  EXPECT_NE(input_.stickHeld, 0u);
  Settings.EnablePad = false;
  // The count is taken after the setting changes, so an equal count after the next frame shows
  // that the poll did not read the stick at all.
  const int reads = fake.stickReads;
  Frame();
  EXPECT_EQ(fake.stickReads, reads);
  // The released mask is empty too: switching the pad off while the stick is pushed clears its
  // state without reporting a release.
  EXPECT_EQ(input_.stickHeld | input_.stickPressed | input_.stickReleased, 0u);
  EXPECT_EQ(input_.held, 0u);
}

TEST_F(InputStateTest, ALostFrontSurfaceEmptiesEveryMask) {
  Hold({kDikLeft});
  Stick(0, -1000, false, false);
  Buttons(false, true, false);
  Frame();
  // Makes sure there was mouse state to lose; without it the zero expected at the end could hold
  // for a poll that clears nothing.
  ASSERT_NE(input_.mousePrevious, 0u);
  fake.frontIntact = false;
  Frame();
  // The inputs are still physically held, and the released mask stays empty as well, so losing the
  // surface does not look like letting go of them.
  EXPECT_EQ(input_.held | input_.pressed | input_.released, 0u);
  EXPECT_EQ(input_.stickHeld | input_.keyboardHeld | input_.mouseHeld, 0u);
  EXPECT_EQ(input_.mousePrevious, 0u);
}

// ---- Wheel and steering ---------------------------------------------------------------------

TEST_F(InputStateTest, TheWheelGivesOneEventAPoll) {
  const struct {
    std::int32_t lZ;
    KeyMask bits;
  } cases[] = {
      {120, kWheelForward},
      {-120, kWheelBack},
      {240, kWheelForward},
      {-360, kWheelBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lZ);
    InputState input;
    fake.pointer = {100, 100};
    fake.mouse.lZ = c.lZ;
    input.UpdatePointer(100, 100);
    input.Poll();
    EXPECT_EQ(input.held & c.bits, c.bits);
    EXPECT_EQ(input.pressed & c.bits, c.bits);
    // A turn of 240 or -360 gives the same single event as 120 or -120, and no remainder stays in
    // the counter. The second poll, with no movement, therefore has to show neither wheel bit.
    EXPECT_EQ(input.wheelCounter, 0);
    fake.mouse.lZ = 0;
    input.UpdatePointer(100, 100);
    input.Poll();
    EXPECT_EQ(input.held & (kWheelForward | kWheelBack), 0u);
    EXPECT_EQ(input.pressed & (kWheelForward | kWheelBack), 0u);
  }
}

TEST_F(InputStateTest, ThePointerSteersOnlyWithTheLeftButtonOrWhenToldTo) {
  // The pointer straight right of the reference point: direction 4.
  fake.pointer = {200, 100};
  const struct {
    const char* name;
    bool leftButton;
    bool steerWithoutButton;
    KeyMask steering;
  } cases[] = {
      {"no button", false, false, 0},
      {"left button", true, false, kPointerRight},
      {"steer without button", false, true, kPointerRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputState input;
    input.steerWithoutButton = c.steerWithoutButton;
    Buttons(c.leftButton, false, false);
    EXPECT_EQ(input.UpdatePointer(100, 100), 4);
    input.Poll();
    // The mask keeps bits 0 to 3, the steering directions, and leaves out the bits the left button
    // sets for itself. The direction is 4 in every case; what differs is whether it reaches the
    // key mask.
    EXPECT_EQ(input.mouseHeld & KeyBits({0, 1, 2, 3}), c.steering);
  }
}

TEST_F(InputStateTest, MouseModeFollowsTheLastDeviceUsed) {
  Frame(100, 100);
  // The first frame moves the pointer from its initial position to (100, 100), which counts as
  // using the mouse.
  EXPECT_TRUE(input_.mouseMode);
  Hold({kDikDown});
  Frame(100, 100);
  EXPECT_FALSE(input_.mouseMode);
  Hold({});
  Frame(100, 100);
  // Releasing the key does not bring mouse mode back; the pointer has to move, as it does in the
  // next frame by 20 pixels.
  EXPECT_FALSE(input_.mouseMode);
  Frame(120, 100);
  EXPECT_TRUE(input_.mouseMode);
  Hold({});
  Stick(1000, 0, false, false);
  Frame(120, 100);
  EXPECT_FALSE(input_.mouseMode);
}

// ---- The pointer --------------------------------------------------------------------------

TEST_F(InputStateTest, UpdatePointerGivesTheDirectionFromTheReferencePoint) {
  // Directions count clockwise in eighths from left = 0 over up = 2 and right = 4 to down = 6,
  // with y growing downwards. Offsets between two directions go to the nearer one: (3, -1) lies
  // about 18 degrees above right and gives 4, while (1, -3) gives 2.
  const struct {
    std::int32_t dx, dy;
    std::int32_t direction;
  } cases[] = {
      {0, -10, 2},   {10, 0, 4},   {-10, 0, 0},  {0, 10, 6}, {10, 10, 5},
      {-10, -10, 1}, {10, -10, 3}, {-10, 10, 7}, {3, -1, 4}, {1, -3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    InputState input;
    fake.pointer = {300 + c.dx, 200 + c.dy};
    EXPECT_EQ(input.UpdatePointer(300, 200), c.direction);
    EXPECT_EQ(input.pointerDirection, c.direction);
  }
  InputState input;
  fake.pointer = {310, 210};
  input.UpdatePointer(300, 200);
  // The offset (10, 10) has a length of about 14.14, which is kept as the whole number 14.
  EXPECT_EQ(input.pointerDistance, 14);
}

TEST_F(InputStateTest, ThePointerThatDidNotMoveKeepsItsDirection) {
  fake.pointer = {310, 200};
  EXPECT_EQ(input_.UpdatePointer(300, 200), 4);
  input_.Poll();
  // Another reference point, the same pointer: nothing is computed.
  EXPECT_EQ(input_.UpdatePointer(400, 200), 4);
  // Setting the flag forces a new computation without any movement. The pointer at 310 is left of
  // the reference point at 400, so the direction becomes 0.
  input_.pointerChanged = true;
  EXPECT_EQ(input_.UpdatePointer(400, 200), 0);
}

TEST_F(InputStateTest, WithoutADirectionThePlainPointerIsReturned) {
  fake.pointer = {310, 200};
  // With no direction stored, the changed flag off and the last position equal to the device's,
  // there is neither a reason to compute nor an old direction to return.
  input_.pointerDirection = InputState::kNoDirection;
  input_.pointerChanged = false;
  input_.last = {310, 200};
  EXPECT_EQ(input_.UpdatePointer(300, 200), kPlainPointer);
}

TEST_F(InputStateTest, APointerOutsideTheClipRectangleIsClampedAndWrittenBack) {
  input_.clip = RECT{0, 0, 320, 240};
  fake.pointer = {400, -30};
  input_.UpdatePointer(0, 0);
  // The right and bottom edges are exclusive, so x = 400 becomes 320 - 1 = 319, while y = -30
  // becomes 0. A position inside the rectangle causes no write to the device, as the second half
  // checks.
  EXPECT_EQ(Text(input_.pointer), "319,0");
  EXPECT_EQ(fake.calls, Calls{"SetCurPos 319,0"});
  fake.calls.clear();
  fake.pointer = {100, 100};
  input_.UpdatePointer(0, 0);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(InputStateTest, MovePointerJumpsTheDeviceAndGlidesTheDrawnCursor) {
  input_.SetPointer({0, 0});
  fake.calls.clear();
  input_.MovePointer({200, 100}, 1000);
  EXPECT_EQ(fake.calls, Calls{"SetCurPos 200,100"});
  EXPECT_EQ(Text(input_.pointer), "200,100");
  // The drawn cursor covers the way from (0, 0) to (200, 100) in 1,000 ms and rounds down: at 999
  // ms, 199.8 and 99.9 become 199 and 99. Until the end the device is set back to the target each
  // frame; at 11,000 the player's position counts again.
  const struct {
    std::uint32_t at;
    POINT player;  // where the player pushes the device pointer meanwhile
    POINT drawn;
    POINT pointer;
  } frames[] = {
      {10'000, {200, 100}, {0, 0}, {200, 100}},
      {10'500, {250, 180}, {100, 50}, {200, 100}},
      {10'999, {250, 180}, {199, 99}, {200, 100}},
      {11'000, {250, 180}, {250, 180}, {250, 180}},
  };
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.at);
    At(frame.at);
    fake.pointer = frame.player;
    input_.UpdatePointer(0, 0);
    EXPECT_EQ(Text(POINT{input_.currentRecord->x, input_.currentRecord->y}), Text(frame.drawn));
    EXPECT_EQ(Text(input_.pointer), Text(frame.pointer));
    EXPECT_EQ(Text(fake.pointer), Text(frame.pointer));
  }
  EXPECT_EQ(input_.glideDuration, 0u);
}

// Without force the shift is dropped when both axes of the device differ from the stored pointer,
// since the player has then moved the mouse. If just one differs, the shift is applied to the
// stored pointer: (100, 100) plus (10, 5) gives (110, 105), although the device was at y = 160.
TEST_F(InputStateTest, ShiftPointer) {
  struct Case {
    const char* name;
    POINT pointer;
    POINT device;
    std::int32_t dx, dy;
    bool force;
    RECT clip;
    std::uint32_t duration;
    POINT expected;  // the pointer after; unchanged when the shift did nothing
    bool glides;
  };
  const RECT unlimited = InputState().clip;
  const Case cases[] = {
      {"the player moved the mouse",
       {100, 100},
       {150, 160},
       10,
       0,
       false,
       unlimited,
       0,
       {100, 100},
       false},
      {"forced anyway", {100, 100}, {150, 160}, 10, 0, true, unlimited, 0, {110, 100}, false},
      {"one axis unchanged", {100, 100}, {100, 160}, 10, 5, false, unlimited, 0, {110, 105}, false},
      {"no shift", {100, 100}, {100, 100}, 0, 0, true, unlimited, 0, {100, 100}, false},
      {"into the screen", {630, 10}, {630, 10}, 50, -50, false, unlimited, 0, {639, 0}, false},
      {"into the clip",
       {300, 10},
       {300, 10},
       50,
       0,
       false,
       RECT{0, 0, 320, 240},
       0,
       {319, 10},
       false},
      {"with a glide", {100, 100}, {100, 100}, 20, 20, false, unlimited, 400, {120, 120}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputState input;
    input.clip = c.clip;
    input.SetPointer(c.pointer);
    // Set after SetPointer, because that call may move the fake device; this is how the player's
    // own movement is simulated.
    fake.pointer = c.device;
    input.ShiftPointer(c.dx, c.dy, c.force, c.duration);
    EXPECT_EQ(Text(input.pointer), Text(c.expected));
    EXPECT_EQ(input.glideDuration != 0, c.glides);
    // A dropped shift leaves the device where the player put it, so the device is compared with
    // the expected point just when the pointer was meant to move.
    if (c.expected.x != c.pointer.x || c.expected.y != c.pointer.y) {
      EXPECT_EQ(Text(fake.pointer), Text(c.expected));
    }
  }
}

TEST_F(InputStateTest, SnapRectanglesPullThePointerAndAreClearedByEveryUpdate) {
  const RECT row{50, 50, 150, 70};
  const SnapRect* first = input_.AddSnapRect(100, -1, row);
  ASSERT_NE(first, nullptr);
  // Adding an identical rectangle returns the existing entry and takes no new slot, hence a count
  // of 2 after three calls.
  EXPECT_EQ(input_.AddSnapRect(100, -1, row), first);
  EXPECT_NE(input_.AddSnapRect(10, 20, RECT{0, 0, 640, 480}), nullptr);
  EXPECT_EQ(input_.snapCount, 2);
  fake.pointer = {60, 55};
  input_.UpdatePointer(0, 0);
  // The target y of -1 leaves that axis alone, so (60, 55) becomes (100, 55). The second rectangle
  // contains the pointer too, but the one added first decides.
  EXPECT_EQ(Text(input_.pointer), "100,55");
  EXPECT_EQ(input_.snapCount, 0);
  input_.UpdatePointer(0, 0);
  // The rectangles last for one update and have to be added again each frame. The pointer returns
  // to (60, 55) because the snap was not written to the device.
  EXPECT_EQ(Text(input_.pointer), "60,55");

  for (int i = 0; i < InputState::kMaxSnapRects; ++i) {
    EXPECT_NE(input_.AddSnapRect(i, i, RECT{i, 0, i + 1, 1}), nullptr);
  }
  EXPECT_EQ(input_.AddSnapRect(99, 99, RECT{0, 0, 1, 1}), nullptr);
  // With the table full a new rectangle gets null, but one that is already stored is still found
  // and its slot returned.
  EXPECT_EQ(input_.AddSnapRect(3, 3, RECT{3, 0, 4, 1}), &input_.snaps[3]);
  EXPECT_EQ(input_.snapCount, InputState::kMaxSnapRects);
}

// ---- List commands ------------------------------------------------------------------------

TEST(MenuCommandFromInput, ReadsTheMasksInOrder) {
  struct Case {
    const char* name;
    KeyMask pressed, held, released;
    std::int32_t mouseX;
    std::int32_t command;
  };
  // Presses give most commands, but cancel and the right button act on release. Left and right are
  // skipped while up or down is held, after which later checks still apply, so a moved mouse gives
  // 7. Decide is checked before the click.
  const Case cases[] = {
      {"nothing", 0, 0, 0, 0, 0},
      {"mouse moved", 0, 0, 0, 3, 7},
      {"up", KeyBits({4}), 0, 0, 0, 1},
      {"down", KeyBits({5}), 0, 0, 0, 2},
      {"up before down", KeyBits({4, 5}), 0, 0, 0, 1},
      {"left", KeyBits({6}), 0, 0, 0, 3},
      {"right", KeyBits({7}), 0, 0, 0, 4},
      {"left while up held", KeyBits({6}), KeyBits({4}), 0, 0, 0},
      {"right while down held, mouse moved", KeyBits({7}), KeyBits({5}), 0, 1, 7},
      {"decide", KeyBits({19}), 0, 0, 0, 5},
      {"cancel released", 0, 0, KeyBits({24}), 0, 6},
      {"click", KeyBits({20}), 0, 0, 0, 8},
      {"right button released", 0, 0, KeyBits({25}), 0, 9},
      {"wheel forward", KeyBits({12}), 0, 0, 0, 10},
      {"wheel back", KeyBits({13}), 0, 0, 0, 11},
      {"decide before click", KeyBits({19, 20}), 0, 0, 0, 5},
      {"cancel pressed is no command", KeyBits({24}), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function reads the global Input, so the masks are written there directly, with no poll
    // and no fake devices involved.
    Input.pressed = c.pressed;
    Input.held = c.held;
    Input.released = c.released;
    Input.mouse = DIMOUSESTATE{};
    Input.mouse.lX = c.mouseX;
    EXPECT_EQ(MenuCommandFromInput(), c.command);
  }
  Input.mouse = DIMOUSESTATE{};
  Input.mouse.lY = -2;
  Input.pressed = Input.held = Input.released = 0;
  EXPECT_EQ(MenuCommandFromInput(), 7);
}

// ---- The cursor ---------------------------------------------------------------------------

// A SYSTEM.dat whose cursor file holds `records` images (and `tail` further bytes).
class CursorTest : public InputStateTest {
 protected:
  void LoadCursors(int records, int tail = 0) {
    std::vector<qrvtools::CursorSheetImage> images(records);
    // Image i has one pixel of value i in its top row, at column i % 24, so a test can tell the
    // images apart after loading.
    for (int i = 0; i < records; ++i) images[i].Set(i % 24, 0, static_cast<std::uint16_t>(i));
    std::vector<std::uint8_t> sheet = qrvtools::BuildCursorSheet(images);
    sheet.insert(sheet.end(), tail, 0x44);
    qrvtools::WriteDataFolder(data_.Path(),
                              {{kCursorImageFile, qrvtools::ArchiveEntry::Packed(sheet)}});
    DataFolder = data_.Path();
    ArenaInit();
    ASSERT_TRUE(LoadArchiveTables());
    // Reset loads the cursor images from the archive, so the data folder, the arena and the
    // archive tables have to be ready before it.
    input_.Reset();
  }
  // One frame with the pointer at (x, y) that draws cursor `id`.
  void DrawAt(std::int32_t x, std::int32_t y, std::int32_t id, bool show = true) {
    Frame(x, y);
    input_.SetCursor(id);
    // Drops whatever the frame itself logged, such as pointer writes, so the log holds the drawing
    // calls alone.
    fake.calls.clear();
    LockInfo lock{};
    input_.DrawCursor(&lock, show);
  }

  qrvtest::TempFolder data_;
};

TEST_F(CursorTest, ResetLoadsAndConvertsTheWholeRecords) {
  LoadCursors(10, 100);
  EXPECT_EQ(input_.cursorImageCount, 10);
  for (int i = 0; i < 10; ++i) {
    const CursorImage& image = input_.cursorImages[i].image;
    // The fake conversion sets the top bit, so a value of 0x8000 | i shows both the right image
    // and a converted pixel. The last pixel of the last row is checked too, to prove the
    // conversion reaches the end. The 100 extra bytes add no image.
    EXPECT_EQ(image.rows[0].pixels[i % 24], 0x8000 | i) << i;
    EXPECT_EQ(image.rows[23].pixels[23], 0x8000) << i;
    // Bit 23 stands for the leftmost pixel, and a cleared bit marks a pixel that is drawn. For
    // image 3, bit 20 is cleared, which leaves 0xEFFFFF.
    EXPECT_EQ(image.rows[0].mask, 0xFFFFFFu & ~(1u << (23 - i % 24))) << i;
  }
  EXPECT_EQ(input_.cursorId, -1);
  EXPECT_EQ(input_.currentRecord, &input_.records[0]);
  for (const CursorSaveRecord& record : input_.records) {
    EXPECT_EQ(record.cursorId, -1);
    EXPECT_NE(record.buffer, nullptr);
  }
  EXPECT_NE(input_.records[0].buffer, input_.records[1].buffer);
}

TEST_F(CursorTest, DrawCursorDrawsAtTheHotSpotOnlyWhenItShould) {
  LoadCursors(28);
  struct Case {
    const char* name;
    std::int32_t id;
    bool mouseMode;
    bool show;
    const char* call;  // null: nothing drawn
  };
  const Case cases[] = {
      {"no cursor", -1, true, true, nullptr},
      {"keyboard mode", 2, false, true, nullptr},
      {"not shown", 2, true, false, nullptr},
      {"arrow up (hot spot 12, 0)", 2, true, true, "DrawCursor 88,100 save"},
      {"set 1, down right (hot spot 22, 21)", 13, true, true, "DrawCursor 78,79 save"},
      {"plain pointer", kPlainPointer, true, true, "DrawCursor 100,100 save"},
      {"active pointer", kActivePointer, true, true, "DrawCursor 100,100 save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame(100, 100);
    // Set after the frame, because the poll decides mouse mode itself and would overwrite it.
    input_.mouseMode = c.mouseMode;
    input_.SetCursor(c.id);
    fake.calls.clear();
    LockInfo lock{};
    input_.DrawCursor(&lock, c.show);
    EXPECT_EQ(fake.calls, c.call != nullptr ? Calls{c.call} : Calls{});
    // The record keeps the id of what was drawn, or -1 for nothing, and erasing relies on that to
    // know whether there is anything to restore.
    EXPECT_EQ(input_.currentRecord->cursorId, c.call != nullptr ? c.id : -1);
  }
}

TEST_F(CursorTest, EraseEmptiesOnlyTheCurrentRecord) {
  LoadCursors(28);
  fake.fullScreen = true;
  Settings.frame.sync = true;
  // The corner is (50 - 23, 60 - 11) = (27, 49), the position both erase calls have to use. Full
  // screen and frame sync were switched on first, because the records do not swap without them.
  DrawAt(50, 60, 4);  // hot spot (23, 11)
  input_.SwapCursorRecords();
  LockInfo lock{};
  const RECT area{0, 0, 640, 480};
  fake.calls.clear();
  // Argument 1 erases from the other record, which holds the cursor after the swap, and leaves it
  // filled, so a second call draws the background again. Argument 0 erases the current record and
  // empties it, so its second call does nothing.
  input_.EraseCursor(&lock, 1, &area);
  input_.EraseCursor(&lock, 1, &area);
  EXPECT_EQ(fake.calls, (Calls{"EraseCursor 27,49 save area", "EraseCursor 27,49 save area"}));
  EXPECT_EQ(input_.otherRecord->cursorId, 4);
  input_.SwapCursorRecords();
  fake.calls.clear();
  input_.EraseCursor(&lock, 0, &area);
  input_.EraseCursor(&lock, 0, &area);
  EXPECT_EQ(fake.calls, Calls{"EraseCursor 27,49 save area"});
  EXPECT_EQ(input_.currentRecord->cursorId, -1);
}

TEST_F(CursorTest, RecordsSwapOnlyInFullScreenWithFrameSync) {
  LoadCursors(28);
  const struct {
    bool fullScreen;
    bool sync;
    bool swaps;
  } cases[] = {
      {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fullScreen << c.sync);
    // Puts records[0] back in front, so the swap of one case cannot carry over into the next.
    input_.ResetCursorRecords();
    fake.fullScreen = c.fullScreen;
    Settings.frame.sync = c.sync;
    input_.SwapCursorRecords();
    EXPECT_EQ(input_.currentRecord, c.swaps ? &input_.records[1] : &input_.records[0]);
    EXPECT_EQ(input_.otherRecord, c.swaps ? &input_.records[0] : &input_.records[1]);
  }
  input_.ResetCursorRecords();
  EXPECT_EQ(input_.currentRecord, &input_.records[0]);
}

TEST_F(CursorTest, IdsWithoutALoadedImageDrawNothing) {
  LoadCursors(10);
  LockInfo lock{};
  const RECT area{0, 0, 640, 480};
  // Ten images are loaded, with ids 0 to 9, so all three ids lie past the end. The record stays at
  // -1, and the erase that follows has nothing to restore.
  for (const std::int32_t id : {23, 40, 18}) {
    SCOPED_TRACE(id);
    DrawAt(100, 100, id);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(input_.currentRecord->cursorId, -1);
    input_.EraseCursor(&lock, 0, &area);
    EXPECT_TRUE(fake.calls.empty());
  }
  // A valid id still draws afterwards, so the rejected ones left no state behind that blocks
  // drawing.
  DrawAt(100, 100, 2);
  EXPECT_EQ(fake.calls, Calls{"DrawCursor 88,100 save"});
}

}  // namespace
