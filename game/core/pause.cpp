/*
 * The first pause reason locks SharedLock, then gives up the input devices; clearing the last
 * undoes both in reverse order.
 */
#include "game/core/pause.h"

#include "game/core/input_state.h"
#include "game/core/pass_state.h"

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
