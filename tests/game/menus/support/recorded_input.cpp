/*
 * Plays a parsed recording by replacing driver table entries with static functions that find their
 * object through `Playing`. BeginFrame moves due events into the key, button, pointer and wheel
 * state; the next driver reads hand that state out and clear the taps and wheel turns. Events must
 * therefore be applied before the poll, as PollFrame does.
 */
#include "tests/game/menus/support/recorded_input.h"

#include <algorithm>

#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"

namespace menutest {
namespace {

RecordedInput* Playing = nullptr;

}  // namespace

RecordedInput::RecordedInput(const std::string& text) {
  if (!host::ParseReplay(text, events_, error_)) {
    // Drops events parsed before the error, so nothing is replayed; the fallback text matters
    // because Ok() tests for an empty message.
    events_.clear();
    if (error_.empty()) error_ = "the recording does not parse";
  }
  // Events of one frame keep their order; frames are taken in order.
  std::stable_sort(
      events_.begin(), events_.end(),
      [](const host::ReplayEvent& a, const host::ReplayEvent& b) { return a.frame < b.frame; });
  savedInput_ = InputTable;
  savedGetCurPos_ = ScreenTable.GetCurPos;
  savedSetCurPos_ = ScreenTable.SetCurPos;
  InputTable.GetKeyboard = &ReadKeyboard;
  InputTable.GetMouse = &ReadMouse;
  ScreenTable.GetCurPos = &ReadPointer;
  ScreenTable.SetCurPos = &WritePointer;
  Playing = this;
}

RecordedInput::~RecordedInput() {
  InputTable = savedInput_;
  ScreenTable.GetCurPos = savedGetCurPos_;
  ScreenTable.SetCurPos = savedSetCurPos_;
  Playing = nullptr;
}

// The comparison is strict: an event of frame 3 is applied by BeginFrame(4). Skipped frames are
// caught up in order.
void RecordedInput::BeginFrame(std::uint64_t frame) {
  while (next_ < events_.size() && events_[next_].frame < frame) Apply(events_[next_++]);
}

void RecordedInput::PollFrame(std::uint64_t frame) {
  BeginFrame(frame);
  Input.UpdatePointer(16, 0);
  Input.Poll();
}

void RecordedInput::Apply(const host::ReplayEvent& event) {
  switch (event.kind) {
    case host::ReplayEvent::Kind::kKey:
      if (event.a >= 0 && event.a < static_cast<std::int32_t>(kKeyboardStateSize)) {
        keysDown_[event.a] = event.down;
        // A release leaves this set, so a short tap survives until the next read.
        if (event.down) keysTapped_[event.a] = true;
      }
      break;
    case host::ReplayEvent::Kind::kButton:
      if (event.a >= 0 && event.a < 4) {
        buttonsDown_[event.a] = event.down;
        if (event.down) buttonsTapped_[event.a] = true;
      }
      break;
    case host::ReplayEvent::Kind::kPointer:
      // If the recording goes from x 100 to 130 while the device is at 200, it moves to 230.
      // `recorded_` keeps the unclamped position for the next difference.
      device_.x = std::clamp(device_.x + event.a - recorded_.x, 0, 639);
      device_.y = std::clamp(device_.y + event.b - recorded_.y, 0, 479);
      recorded_ = POINT{event.a, event.b};
      break;
    case host::ReplayEvent::Kind::kWheel:
      wheel_ += event.a;
      break;
    case host::ReplayEvent::Kind::kClose:
      break;
  }
}

bool RecordedInput::ReadKeyboard(InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
  std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
  if (Playing == nullptr) return true;
  for (std::size_t k = 0; k < kKeyboardStateSize; ++k) {
    if (Playing->keysDown_[k] || Playing->keysTapped_[k]) keys[k] = kKeyHeld;
  }
  // Cleared once reported: a key already released reads as up at the next poll, a held one stays
  // in keysDown_.
  Playing->keysTapped_.fill(false);
  return true;
}

bool RecordedInput::ReadMouse(InputDevices*, DIMOUSESTATE* out) {
  *out = DIMOUSESTATE{};
  if (Playing == nullptr) return true;
  for (int b = 0; b < 4; ++b) {
    if (Playing->buttonsDown_[b] || Playing->buttonsTapped_[b]) out->rgbButtons[b] = kKeyHeld;
  }
  Playing->buttonsTapped_.fill(false);
  out->lZ = Playing->wheel_;
  // Turns add up between reads and are reported once.
  Playing->wheel_ = 0;
  return true;
}

POINT* RecordedInput::ReadPointer(ScreenRecord*, POINT* out) {
  *out = Playing != nullptr ? Playing->device_ : POINT{0, 0};
  return out;
}

bool RecordedInput::WritePointer(ScreenRecord*, const POINT* point) {
  if (Playing != nullptr && point != nullptr) Playing->device_ = *point;
  return true;
}

}  // namespace menutest
