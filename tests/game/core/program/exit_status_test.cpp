#include "game/core/program/exit_status.h"

#include <gtest/gtest.h>

#include "game/core/program/start_failure.h"

namespace {

// Every way the program ends, with the status a launcher or script sees.
TEST(ExitStatus, TellsFailedStartsAndResumesFromEveryOtherEnd) {
  const struct {
    const char* name;
    ProgramEnd end;
    int status;
  } cases[] = {
      {"a quit command", {.lastPass = 0}, 0},
      {"the window closed", {.lastPass = 1}, 0},
      // The first close signal asks the window to close; the second ends the process at once
      // with the signal's own status, outside this choice.
      {"a close signal", {.lastPass = 1}, 0},
      {"another copy asked to come forward", {}, 0},
      {"an error a pass showed", {.lastPass = 0}, 0},
      {"a failed start before any pass", {.startFailed = true}, kStartFailedStatus},
      {"a failed start in a pass", {.lastPass = 0, .startFailed = true}, kStartFailedStatus},
      {"a failed resume from slot 0", {.lastPass = 1, .resumeFailed = true}, kStartFailedStatus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExitStatus(c.end), c.status);
  }
  EXPECT_EQ(kStartFailedStatus, 1);
}

}  // namespace
