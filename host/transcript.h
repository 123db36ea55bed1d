#pragma once

#include <string_view>

#include "host/export.h"

namespace host {

// The transcript of whole-program checks: when the environment value QRV_TRANSCRIPT names a
// file, every line is appended to it at once, in the order the threads of the process wrote
// them. Without the value nothing is written. With QRV_TRANSCRIPT_TIMES=1 as well, each line
// starts with the monotonic clock's time (CLOCK_MONOTONIC, which every process of the machine
// shares) in microseconds and a blank, so a parent can time the steps of a start.
QRV_HOST_API bool TranscriptEnabled();
QRV_HOST_API void Transcript(std::string_view line);

// The number of threads of this process (entries of /proc/self/task); -1 when unknown.
QRV_HOST_API int CountProcessThreads();

// CountProcessThreads once it is at most `count`, re-read every millisecond for up to
// `timeoutMs` of real time: a thread just joined can stay listed for a moment. The last count
// read when the time is up.
QRV_HOST_API int WaitForProcessThreads(int count, int timeoutMs);

}  // namespace host
