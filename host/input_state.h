#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/input_device.h"

namespace host {

class InputDevice {
 public:
  InputDeviceKind kind = InputDeviceKind::kKeyboard;
  InputDeviceState state = InputDeviceState::kUnacquired;
  std::int32_t joystickInstance = -1;  // the SDL instance a joystick device reads
};

namespace detail {

// Keys or buttons as the polls see them. Each read of one poll gives the state fixed when the
// poll began, so every reader of a poll agrees. Every press shows as down in one poll and its
// release in a later one, even when it came and went between two polls: presses that came
// quicker than the polls are played out one a poll, each followed by a poll that reads the
// key up. Before the first poll, reads give what is held now.
template <std::size_t N>
struct PolledButtons {
  static constexpr std::uint8_t kDown = 0x80;
  bool held[N] = {};
  std::uint8_t unseen[N] = {};  // presses no poll has shown yet
  bool shown[N] = {};           // down in the current poll

  void Set(std::size_t i, bool down) {
    held[i] = down;
    if (down && unseen[i] < 255) ++unseen[i];
  }
  void BeginPoll() {
    for (std::size_t i = 0; i < N; ++i) {
      if (unseen[i] == 0) {
        shown[i] = held[i];
      } else if (shown[i]) {
        // The press shown before has to end before the next one can show.
        shown[i] = false;
      } else {
        shown[i] = true;
        --unseen[i];
      }
    }
  }
  // Writes N bytes, 0x80 = down.
  void Read(std::uint8_t* out, bool polled) const {
    for (std::size_t i = 0; i < N; ++i) out[i] = (polled ? shown[i] : held[i]) ? kDown : 0;
  }
  void Clear() { *this = {}; }
  // Keeps what is held.
  void ForgetPolls() {
    for (std::size_t i = 0; i < N; ++i) {
      unseen[i] = 0;
      shown[i] = false;
    }
  }
};

struct JoystickSnapshot {
  bool present = false;
  std::int32_t instance = -1;
  std::int16_t axes[2] = {};
  PolledButtons<32> buttons;
};

struct InputSnapshot {
  PolledButtons<256> keys;
  bool foreground = true;
  std::int64_t mouseX = 0;
  std::int64_t mouseY = 0;
  std::int64_t mouseWheel = 0;
  PolledButtons<4> mouseButtons;
  JoystickSnapshot joystick;
  bool polled = false;  // a poll has begun: reads give the polls' state
  std::vector<InputDevice*> devices;
};

// The snapshot; touch it only with InputMutex() held.
std::mutex& InputMutex();
InputSnapshot& Snapshot();

// Starts SDL's joystick support once (window thread). False when it cannot start.
bool StartJoysticks();

}  // namespace detail
}  // namespace host
