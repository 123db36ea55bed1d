#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// The one input state. Acquire and Unacquire are complete; the rest is filled in with the
// input state proper.
class InputState {
 public:
  // Game thread start.
  void Reset();
  // The input library's Acquire / Unacquire on the input object, when there is one (window
  // thread, pause protocol).
  void Acquire();
  void Unacquire();
  // Restores the pointer's background from cursor-save record `record` (0 or 1) inside
  // `clip`.
  void EraseCursor(LockInfo* lock, std::int32_t record, const RECT* clip);
};

extern InputState Input;
