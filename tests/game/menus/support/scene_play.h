#pragma once

// The real game played from a recording, for the tests that run whole scenes: the in-process
// screen with the handles the game thread takes, and a run of the real frame step whose input
// poll is fed by a recording (recorded_input.h) frame by frame.

#include <cstdint>
#include <functional>
#include <string>

#include "drivers/contracts/input_driver.h"
#include "game/core/world/game.h"
#include "tests/game/menus/support/recorded_input.h"

namespace menutest {

// The in-process screen of one layout, cleared, with the front surface and the textures taken
// as the game thread takes them at its start; the destructor frees the field's view surfaces,
// then those handles as the thread's end frees them, and closes the screen.
class SceneScreen {
 public:
  explicit SceneScreen(bool rgb565 = true);
  ~SceneScreen();
  SceneScreen(const SceneScreen&) = delete;
  SceneScreen& operator=(const SceneScreen&) = delete;
};

// Plays recordings into `game`'s frames. While it lives the window manager is the game's. Play
// runs the real frame step; the keyboard read of the input poll counts the game's frames (each
// advances frameCounterA; the transitions poll without advancing it), calls onFrame at the
// first poll of each frame and plays the recording up to the frame. One at a time: the reads
// are the process-wide input table's, put back when Play ends.
class ScenePlay {
 public:
  explicit ScenePlay(Game& game);
  ~ScenePlay();
  ScenePlay(const ScenePlay&) = delete;
  ScenePlay& operator=(const ScenePlay&) = delete;

  // Runs frames from the first (counted from 1) until frame `last` has passed, with the input
  // of `recording`. Fails the test when the recording does not parse, when the run goes on 600
  // frames past `last` (a loop that never ends), and when events of the recording were left.
  void Play(const std::string& recording, std::uint64_t last);

  // The frame the run is at (0 before its first).
  std::uint64_t Frame() const { return frame_; }

  // Called with the frame's number at the first poll of each frame, before its input.
  std::function<void(std::uint64_t frame)> onFrame;

 private:
  static bool ReadKeyboard(InputDevices* devices, std::uint8_t keys[kKeyboardStateSize]);

  Game& game_;
  RecordedInput* input_ = nullptr;
  input_fn::GetKeyboard readKeys_ = nullptr;
  std::uint32_t lastCounter_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t last_ = 0;
};

}  // namespace menutest
