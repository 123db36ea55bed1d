/*
 * Writes start-up problems to stderr and remembers a failed start until it is asked for.
 */
#include "game/core/program/start_failure.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> startFailed{false};

}  // namespace

void PrintStartProblem(const std::string& problem) {
  const std::string line = "qrvwin: " + problem + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ReportStartFailure(const std::string& problem) {
  PrintStartProblem(problem);
  startFailed.store(true);
}

// Reads and clears in one atomic step.
bool TakeStartFailure() { return startFailed.exchange(false); }
