#pragma once

#include <cstdint>

#include "host/input_injection.h"

namespace qrvtest {

// Plays the user and the window thread in input tests: queues SDL events through the host's
// hooks and pumps them through the host's listener list, exactly as the window thread does.
// Call on the test's main thread, which becomes the window thread.

// Pumps every queued event (starting video on first use). The calls below also start the
// host's input, so that the snapshot sees their events.
void PumpEvents();

// Each queues one event and pumps it.
void PressKey(const char* keyName);
void ReleaseKey(const char* keyName);
void RepeatKey(const char* keyName);
void MoveMouse(std::int32_t dx, std::int32_t dy);
void TurnWheel(std::int32_t notches, bool flipped = false);
void PressButton(host::MouseButton button);
void ReleaseButton(host::MouseButton button);
void LoseFocus();
void GainFocus();

// SDL's virtual joystick with two axes and 32 buttons, plugged in for the object's life.
class VirtualJoystick {
 public:
  VirtualJoystick();
  ~VirtualJoystick();
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  bool IsAttached() const { return attached_; }
  // Each sets the value and pumps it through.
  void SetAxis(int axis, std::int16_t value);
  void SetButton(int button, bool down);
  // Unplugs it now.
  void Detach();

 private:
  bool attached_ = false;
};

}  // namespace qrvtest
