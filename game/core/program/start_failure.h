#pragma once

#include <string>

// The exit status of a program whose start-up failed, so that a launcher or a script can tell
// it from a clean end (0).
inline constexpr int kStartFailedStatus = 1;

// One stderr line "qrvwin: <problem>" in English beside the game's own message, naming the file
// or folder and the cause.
void PrintStartProblem(const std::string& problem);

// PrintStartProblem, and marks the start as failed.
void ReportStartFailure(const std::string& problem);

// True when a failed start was reported since the last call; clears the mark.
bool TakeStartFailure();
