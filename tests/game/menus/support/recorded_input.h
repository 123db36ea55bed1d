#pragma once

// Recorded input for the menu tests: a recording in the replay line format (host/replay.h)
// played into the fake input driver, so that the real InputState::Poll, MenuCommandFromInput
// and window manager see it frame by frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/contracts/input_driver.h"
#include "drivers/contracts/screen_driver.h"
#include "host/input_records.h"
#include "host/replay.h"

namespace menutest {

// Installs itself as the keyboard and mouse reads of InputTable and the pointer reads and
// writes of ScreenTable; the destructor puts the earlier entries back. The events of frame n
// happen once frame n was shown, so the polls of frame n + 1 see them (as in a whole-game
// replay). A key or button pressed and released between two polls reads held at the next
// poll, once. Pointer lines move the device pointer by their difference to the last pointer
// line, inside the 640 x 480 screen; the game's own pointer moves are kept. One recording at a
// time.
class RecordedInput {
 public:
  explicit RecordedInput(const std::string& text);
  ~RecordedInput();
  RecordedInput(const RecordedInput&) = delete;
  RecordedInput& operator=(const RecordedInput&) = delete;

  // False, with the parser's message, for a recording that does not parse; it replays nothing.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Applies the events of the frames before `frame` (frames count from 1, as FakeFrame's do).
  void BeginFrame(std::uint64_t frame);
  // BeginFrame, then the input step of a frame as the game's frame services take it: the
  // pointer update (no scroll target) and Input.Poll.
  void PollFrame(std::uint64_t frame);
  // Every event was applied.
  bool Finished() const { return next_ >= events_.size(); }
  POINT DevicePointer() const { return device_; }

 private:
  static bool ReadKeyboard(InputDevices*, std::uint8_t keys[kKeyboardStateSize]);
  static bool ReadMouse(InputDevices*, DIMOUSESTATE* out);
  static POINT* ReadPointer(ScreenRecord*, POINT* out);
  static bool WritePointer(ScreenRecord*, const POINT* point);
  void Apply(const host::ReplayEvent& event);

  std::vector<host::ReplayEvent> events_;
  std::size_t next_ = 0;
  std::string error_;
  // Held now, and pressed since the last read (seen once even when already released).
  std::array<bool, kKeyboardStateSize> keysDown_{};
  std::array<bool, kKeyboardStateSize> keysTapped_{};
  std::array<bool, 4> buttonsDown_{};
  std::array<bool, 4> buttonsTapped_{};
  POINT recorded_{0, 0};
  POINT device_{0, 0};
  std::int32_t wheel_ = 0;  // turned since the last mouse read

  InputDriver savedInput_;
  decltype(ScreenDriver::GetCurPos) savedGetCurPos_ = nullptr;
  decltype(ScreenDriver::SetCurPos) savedSetCurPos_ = nullptr;
};

}  // namespace menutest
