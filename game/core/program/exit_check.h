#pragma once

// The check at the very end of main for whole-program runs (only when the transcript is on):
// one thread left, and no plug-in but the script extension still loaded. Writes its line to the
// transcript; returns the exit status: 0, or 3 when the check failed.
int RunExitCheck();
