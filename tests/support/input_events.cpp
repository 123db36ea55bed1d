/*
 * Feeds made-up input to the host and has it handled before the test goes on. The key, mouse and
 * focus calls share PushAndPump, which starts video and input, queues one event and drains the
 * queue. VirtualJoystick changes a device's state instead and pumps after each change.
 */
#include "tests/support/input_events.h"

#include <gtest/gtest.h>

#include "host/input_snapshot.h"
#include "host/messages.h"
#include "host/video.h"

namespace qrvtest {

void PumpEvents() {
  host::Message message;
  // The messages are dropped; the loop is run for what the host does while fetching them.
  while (host::PeekMessage(message, true)) {
  }
}

namespace {

// Events can only be queued once SDL runs, and the host's input reads them only once it has
// started (which the first InitInput would do).
template <class Push>
void PushAndPump(Push push) {
  host::StartVideo();
  host::StartInput();
  // EXPECT_TRUE does not stop the test, so the queue is drained even when the push failed.
  EXPECT_TRUE(push()) << "the event could not be queued";
  PumpEvents();
}

}  // namespace

void PressKey(const char* keyName) {
  PushAndPump([&] { return host::PushKeyEvent(keyName, true); });
}
void ReleaseKey(const char* keyName) {
  PushAndPump([&] { return host::PushKeyEvent(keyName, false); });
}
void RepeatKey(const char* keyName) {
  PushAndPump([&] { return host::PushKeyEvent(keyName, true, true); });
}
void MoveMouse(std::int32_t dx, std::int32_t dy) {
  PushAndPump([&] { return host::PushMouseMotion(dx, dy); });
}
void TurnWheel(std::int32_t notches, bool flipped) {
  PushAndPump([&] { return host::PushMouseWheel(notches, flipped); });
}
void PressButton(host::MouseButton button) {
  PushAndPump([&] { return host::PushMouseButton(button, true); });
}
void ReleaseButton(host::MouseButton button) {
  PushAndPump([&] { return host::PushMouseButton(button, false); });
}
void LoseFocus() {
  PushAndPump([&] { return host::PushFocusEvent(false); });
}
void GainFocus() {
  PushAndPump([&] { return host::PushFocusEvent(true); });
}

VirtualJoystick::VirtualJoystick() {
  // The first pump clears what was already waiting, the second delivers what plugging in has
  // queued. If attaching fails, attached_ stays false and Detach does nothing.
  PumpEvents();
  attached_ = host::AttachVirtualJoystick(2, 32);
  PumpEvents();
}

VirtualJoystick::~VirtualJoystick() { Detach(); }

void VirtualJoystick::SetAxis(int axis, std::int16_t value) {
  EXPECT_TRUE(host::SetVirtualJoystickAxis(axis, value));
  PumpEvents();
}

void VirtualJoystick::SetButton(int button, bool down) {
  EXPECT_TRUE(host::SetVirtualJoystickButton(button, down));
  PumpEvents();
}

void VirtualJoystick::Detach() {
  if (!attached_) return;
  // Cleared so that the destructor, after a Detach by hand, does not unplug a second time.
  attached_ = false;
  host::DetachVirtualJoystick();
  PumpEvents();
}

}  // namespace qrvtest
