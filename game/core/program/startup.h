#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/core/base/program_folder.h"

// The program's start-up and restart loop, in the role of WinMain.

// True: every processor the program builds for can run its drawing code.
bool CheckMmx();
// Test hook: CheckMmx answers `answer` (nothing: the real answer).
void SetCheckMmxOverride(std::optional<bool> answer);

// One pass of the game for a start mode; the game thread's exit code.
using RunFunction = std::function<int(int startMode)>;

// Start-up steps 1 to 14: one copy per user and settings store, the working folder, the
// processor and installation checks, the data disc, the command line (args without the
// program name), the settings, then passes of `run` until an exit code other than 2 or 4.
// Returns the process's exit status (ExitStatus): kStartFailedStatus when the program ends
// because its start-up failed (here, or in a pass, which reports it with ReportStartFailure) or
// because a resume from save slot 0 failed, else 0.
int WinMain(std::span<const std::string> args, const RunFunction& run);
