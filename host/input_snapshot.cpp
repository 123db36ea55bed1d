/*
 * Turns SDL events into the shared input state that the polls and reads give out. StartInput
 * registers OnInputEvent, which shows each event to the pointer code first, then offers it to a
 * running recording, and changes the snapshot only when the recording did not take it. Readers
 * call BeginInputPoll to fix the keys and buttons and then the Read functions. Both sides meet
 * under InputMutex; the joystick handle stays outside it because only the window thread uses it.
 */
#include "host/input_snapshot.h"

#include <SDL.h>

#include <algorithm>

#include "host/input_state.h"
#include "host/messages.h"
#include "host/pointer.h"
#include "host/replay.h"
#include "host/scan_codes.h"
#include "host/video.h"

namespace host {
namespace detail {

// Built on first use, so a call made during another file's static initialisation still finds it
// ready.
std::mutex& InputMutex() {
  static std::mutex mutex;
  return mutex;
}

InputSnapshot& Snapshot() {
  static InputSnapshot snapshot;
  return snapshot;
}

// The first result is kept: after a failure, later calls return false without trying again.
bool StartJoysticks() {
  static bool tried = false;
  static bool started = false;
  if (tried) return started;
  tried = true;
  // The early start may be scanning the devices still.
  WaitForEarlyStart();
  // Whether input counts is decided by the devices' acquisition, not by SDL's idea of focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  return started;
}

}  // namespace detail

namespace {

// Also the size of the snapshot's button array and the bit count of JoystickPosition::buttons; a
// larger value would index and shift past both.
constexpr int kJoystickButtons = 32;

// The joystick the snapshot reads; window thread only.
SDL_Joystick* gJoystick = nullptr;

// Does nothing while a joystick is open, so the first one stays. That also covers SDL announcing a
// device that StartInput has opened already.
void OpenJoystick(int deviceIndex) {
  if (gJoystick != nullptr) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (joystick == nullptr) return;
  gJoystick = joystick;
  std::lock_guard lock(detail::InputMutex());
  detail::JoystickSnapshot& snapshot = detail::Snapshot().joystick;
  snapshot = {};
  snapshot.present = true;
  snapshot.instance = SDL_JoystickInstanceID(joystick);
  // The snapshot holds two axes; a device with fewer leaves the rest at 0, the centre.
  const int axes = std::min(SDL_JoystickNumAxes(joystick), 2);
  for (int axis = 0; axis < axes; ++axis) snapshot.axes[axis] = SDL_JoystickGetAxis(joystick, axis);
  const int buttons = std::min(SDL_JoystickNumButtons(joystick), kJoystickButtons);
  for (int button = 0; button < buttons; ++button) {
    // Written straight to held, since Set would count a button already down at plug-in as a new
    // press.
    snapshot.buttons.held[button] = SDL_JoystickGetButton(joystick, button) != 0;
  }
}

void CloseJoystick(SDL_JoystickID instance) {
  // The removal may be for another joystick than the open one.
  if (gJoystick == nullptr || SDL_JoystickInstanceID(gJoystick) != instance) return;
  SDL_JoystickClose(gJoystick);
  gJoystick = nullptr;
  std::lock_guard lock(detail::InputMutex());
  // Clears present, so position reads fail and events still queued for the old instance are
  // dropped.
  detail::Snapshot().joystick = {};
}

void OnKey(const SDL_KeyboardEvent& event) {
  // Set counts every down as a press, so auto-repeats would play out as extra taps in later polls.
  if (event.repeat != 0) return;
  const std::uint8_t code = detail::KeyCodeFromScancode(event.keysym.scancode);
  if (code == 0) return;
  std::lock_guard lock(detail::InputMutex());
  detail::Snapshot().keys.Set(code, event.type == SDL_KEYDOWN);
}

// SDL numbers the buttons left 1, middle 2, right 3, X1 4; the snapshot keeps left, right,
// middle, X1.
int ButtonSlot(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    default:
      return -1;
  }
}

void OnFocus(bool gained) {
  std::lock_guard lock(detail::InputMutex());
  detail::InputSnapshot& snapshot = detail::Snapshot();
  snapshot.foreground = gained;
  if (gained) return;
  // Key-ups now go to another window: forget what is held, so nothing sticks.
  snapshot.keys.Clear();
  snapshot.mouseButtons.Clear();
  // The joystick's buttons stay as they are: its events are allowed in the background, so releases
  // still arrive. Acquired devices become lost, and regaining the focus does not undo that here.
  for (InputDevice* device : snapshot.devices) {
    if (device->state == InputDeviceState::kAcquired) device->state = InputDeviceState::kLost;
  }
}

void OnJoystickAxis(const SDL_JoyAxisEvent& event) {
  if (event.axis > 1) return;
  std::lock_guard lock(detail::InputMutex());
  detail::JoystickSnapshot& joystick = detail::Snapshot().joystick;
  if (joystick.present && joystick.instance == event.which) joystick.axes[event.axis] = event.value;
}

void OnJoystickButton(const SDL_JoyButtonEvent& event) {
  if (event.button >= kJoystickButtons) return;
  std::lock_guard lock(detail::InputMutex());
  detail::JoystickSnapshot& joystick = detail::Snapshot().joystick;
  if (joystick.present && joystick.instance == event.which) {
    joystick.buttons.Set(event.button, event.state == SDL_PRESSED);
  }
}

// Hands one key, wheel or button event to the recording.
void RecordInputEvent(ReplayEvent::Kind kind, std::int32_t a, bool down) {
  ReplayEvent event;
  event.kind = kind;
  event.a = a;
  event.down = down;
  detail::RecordEvent(event);
}

// While recording, the player's input reaches the snapshot through the recording, at the next
// frame's hand-over (host/replay.h). True for an event it took or drops.
bool RecordInput(const SDL_Event& event, bool warpMotion) {
  if (!RecordingActive()) return false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat != 0) return true;
      const std::uint8_t code = detail::KeyCodeFromScancode(event.key.keysym.scancode);
      if (code == 0) return true;
      RecordInputEvent(ReplayEvent::Kind::kKey, code, event.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_MOUSEMOTION: {
      const bool positioned = detail::TakeHeldPointer(x, y);
      // A warp is recorded for its position only, with zero motion.
      if (warpMotion) {
        if (positioned) detail::RecordPointer(true, x, y, 0, 0);
      } else {
        detail::RecordPointer(positioned, x, y, event.motion.xrel, event.motion.yrel);
      }
      return true;
    }
    case SDL_MOUSEWHEEL: {
      std::int32_t delta = event.wheel.y * 120;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      if (delta != 0) RecordInputEvent(ReplayEvent::Kind::kWheel, delta, false);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Recorded ahead of the button, so the press follows the pointer position it belongs to.
      if (detail::TakeHeldPointer(x, y)) detail::RecordPointer(true, x, y, 0, 0);
      const int slot = ButtonSlot(event.button.button);
      if (slot < 0) return true;
      RecordInputEvent(ReplayEvent::Kind::kButton, slot, event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) detail::RecordClose();
      // Both focus events stop here, so OnFocus does not run while recording: the foreground flag
      // and the device states keep their values.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        detail::RecordReleaseAll();
        return true;
      }
      return event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
    // Joystick values are dropped while recording, but plugging and unplugging take the default
    // branch, so gJoystick stays current.
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      return true;
    case SDL_QUIT:
      detail::RecordClose();
      return false;
    default:
      return false;
  }
}

void OnInputEvent(const SDL_Event& event) {
  // A pointer warp is no movement of the mouse: its motion adds nothing.
  const bool warpMotion = detail::OnPointerEvent(event);
  if (RecordInput(event, warpMotion)) return;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(event.key);
      break;
    case SDL_MOUSEMOTION: {
      if (warpMotion) break;
      std::lock_guard lock(detail::InputMutex());
      // Added up, so several motions between two reads all count: 3 then 5 moves the sum by 8.
      detail::Snapshot().mouseX += event.motion.xrel;
      detail::Snapshot().mouseY += event.motion.yrel;
      break;
    }
    case SDL_MOUSEWHEEL: {
      // 120 per notch, positive = away from the user, whatever the desktop's scroll direction.
      std::int64_t delta = std::int64_t{event.wheel.y} * 120;
      // Two notches forward on a flipped desktop arrive as y = -2, and -240 becomes 240.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
      std::lock_guard lock(detail::InputMutex());
      detail::Snapshot().mouseWheel += delta;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int slot = ButtonSlot(event.button.button);
      // Other buttons have no slot; -1 cast to size_t would index far outside the array.
      if (slot < 0) break;
      std::lock_guard lock(detail::InputMutex());
      detail::Snapshot().mouseButtons.Set(static_cast<std::size_t>(slot),
                                          event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) OnFocus(false);
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) OnFocus(true);
      break;
    // Here which is a device index; for a removal it is an instance id.
    case SDL_JOYDEVICEADDED:
      OpenJoystick(event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED:
      CloseJoystick(event.jdevice.which);
      break;
    case SDL_JOYAXISMOTION:
      OnJoystickAxis(event.jaxis);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      OnJoystickButton(event.jbutton);
      break;
    default:
      break;
  }
}

}  // namespace

void StartInput() {
  static bool started = false;
  // A second listener would count each press and motion twice.
  if (started) return;
  started = true;
  if (detail::StartJoysticks() && SDL_NumJoysticks() > 0) OpenJoystick(0);
  AddEventListener(OnInputEvent);
}

bool IsInputForeground() {
  std::lock_guard lock(detail::InputMutex());
  return detail::Snapshot().foreground;
}

// One lock covers all three sets, so no event can fall between them. Two quick taps of a key
// between polls leave two unseen presses and the key up: the next four polls read down, up, down,
// up.
void BeginInputPoll() {
  std::lock_guard lock(detail::InputMutex());
  detail::InputSnapshot& snapshot = detail::Snapshot();
  snapshot.polled = true;
  snapshot.keys.BeginPoll();
  snapshot.mouseButtons.BeginPoll();
  snapshot.joystick.buttons.BeginPoll();
}

void ReadKeyState(std::uint8_t keys[256]) {
  std::lock_guard lock(detail::InputMutex());
  detail::Snapshot().keys.Read(keys, detail::Snapshot().polled);
}

void ReadMouseButtonState(std::uint8_t buttons[4]) {
  std::lock_guard lock(detail::InputMutex());
  detail::Snapshot().mouseButtons.Read(buttons, detail::Snapshot().polled);
}

bool ReadJoystickPosition(std::int32_t id, JoystickPosition& out) {
  std::lock_guard lock(detail::InputMutex());
  const detail::JoystickSnapshot& joystick = detail::Snapshot().joystick;
  // On failure out is left untouched.
  if (id != 0 || !joystick.present) return false;
  // Shifts -32768..32767 to 0..65535, so a centred axis reads 32768. The sum is an int and cannot
  // overflow.
  out.x = static_cast<std::uint32_t>(joystick.axes[0] + 32768);
  out.y = static_cast<std::uint32_t>(joystick.axes[1] + 32768);
  std::uint8_t buttons[kJoystickButtons];
  joystick.buttons.Read(buttons, detail::Snapshot().polled);
  out.buttons = 0;
  for (int button = 0; button < kJoystickButtons; ++button) {
    // Buttons 0 and 3 down give 1 | 8 = 9.
    if (buttons[button] != 0) out.buttons |= std::uint32_t{1} << button;
  }
  return true;
}

}  // namespace host
