/*
 * Feeds made-up input to the host so that tests can drive it without hardware. Key, mouse and
 * focus functions each fill in an SDL event and queue it through detail::PushAndNotify, whose
 * result they return. The joystick functions work on one virtual SDL joystick instead, which must
 * be attached before its axes or buttons can be set. EndInputPolls clears the poll state in the
 * shared snapshot.
 */
#include "host/input_injection.h"

#include <SDL.h>

#include "host/input_state.h"
#include "host/messages.h"

namespace host {
namespace {

// The test's own handle on the virtual joystick; window thread only.
SDL_Joystick* gVirtualJoystick = nullptr;

// SDL's device indexes shift as joysticks come and go, while an instance id stays with its device,
// so the index is looked up just before use. Gives -1 when the device is gone.
int DeviceIndexOf(SDL_JoystickID instance) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == instance) return index;
  }
  return -1;
}

}  // namespace

bool PushKeyEvent(const char* keyName, bool down, bool repeat) {
  const SDL_Scancode scancode = SDL_GetScancodeFromName(keyName);
  // A name SDL does not know queues nothing.
  if (scancode == SDL_SCANCODE_UNKNOWN) return false;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  // The key code follows SDL's current keyboard layout; the scancode names the physical key.
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  return detail::PushAndNotify(event);
}

bool PushMouseMotion(std::int32_t dx, std::int32_t dy) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  return detail::PushAndNotify(event);
}

bool PushMouseWheel(std::int32_t notches, bool flipped) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = notches;
  event.wheel.preciseY = static_cast<float>(notches);
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return detail::PushAndNotify(event);
}

bool PushMouseButton(MouseButton button, bool down) {
  // Indexed by the value of MouseButton, so the order here must match its enumerators, and a new
  // one needs an entry.
  static constexpr Uint8 kSdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE,
                                          SDL_BUTTON_X1};
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = kSdlButtons[static_cast<int>(button)];
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  return detail::PushAndNotify(event);
}

bool PushFocusEvent(bool gained) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return detail::PushAndNotify(event);
}

void EndInputPolls() {
  // Held across all the resets, so a reader on another thread cannot see polling ended for the
  // keys but not yet for the buttons.
  std::lock_guard lock(detail::InputMutex());
  detail::InputSnapshot& snapshot = detail::Snapshot();
  snapshot.polled = false;
  snapshot.keys.ForgetPolls();
  snapshot.mouseButtons.ForgetPolls();
  snapshot.joystick.buttons.ForgetPolls();
}

bool AttachVirtualJoystick(int axes, int buttons) {
  // Only one virtual joystick can exist at a time; a second attach fails and leaves the first
  // alone.
  if (gVirtualJoystick != nullptr || !detail::StartJoysticks()) return false;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
  if (index < 0) return false;
  gVirtualJoystick = SDL_JoystickOpen(index);
  if (gVirtualJoystick == nullptr) {
    // Without this, a joystick that could not be opened would stay attached with no handle left to
    // detach it by.
    SDL_JoystickDetachVirtual(index);
    return false;
  }
  return true;
}

bool SetVirtualJoystickAxis(int axis, std::int16_t value) {
  return gVirtualJoystick != nullptr &&
         SDL_JoystickSetVirtualAxis(gVirtualJoystick, axis, value) == 0;
}

bool SetVirtualJoystickButton(int button, bool down) {
  return gVirtualJoystick != nullptr &&
         SDL_JoystickSetVirtualButton(gVirtualJoystick, button,
                                      down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

void DetachVirtualJoystick() {
  if (gVirtualJoystick == nullptr) return;
  // The id must be read while the handle is still open, since closing it ends its use. The pointer
  // is then cleared so that later axis and button calls return false, and a new attach can
  // succeed.
  const SDL_JoystickID instance = SDL_JoystickInstanceID(gVirtualJoystick);
  SDL_JoystickClose(gVirtualJoystick);
  gVirtualJoystick = nullptr;
  const int index = DeviceIndexOf(instance);
  if (index >= 0) SDL_JoystickDetachVirtual(index);
}

}  // namespace host
