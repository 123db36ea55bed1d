/*
 * Collects pause reasons as bits, and touches SharedLock and the input devices only when the set
 * becomes non-empty or empty again.
 */
#include "game/core/input/pause.h"

#include "game/core/input/input_state.h"
#include "game/core/state/pass_state.h"

void PauseGame(std::uint32_t reason) {
  if (PauseReasons == 0) {
    SharedLock.Lock();
    Input.Unacquire();
  }
  PauseReasons |= reason;
}

void ResumeGame(std::uint32_t reason) {
  if (PauseReasons != 0 && (PauseReasons & ~reason) == 0) {
    Input.Acquire();
    SharedLock.Unlock();
  }
  PauseReasons &= ~reason;
}
