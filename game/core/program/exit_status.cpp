#include "game/core/program/exit_status.h"

#include "game/core/program/start_failure.h"

int ExitStatus(const ProgramEnd& end) {
  // A failed resume ends its pass as a closed window does (keeping slot 0), so only its flag
  // tells it from a player's close.
  return end.startFailed || end.resumeFailed ? kStartFailedStatus : 0;
}
