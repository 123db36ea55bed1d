#pragma once

#include <cstdint>

#include "host/export.h"
#include "host/window_messages.h"

namespace host {

// Thread messages of the process service, next to kGameThreadEnded. 0 / 0.
// A close was asked for (SIGINT or SIGTERM): handled as the window's close button.
inline constexpr std::uint32_t kCloseRequest = kGameThreadEnded + 1;
// Another copy of the program asked this one to restore and raise its window.
inline constexpr std::uint32_t kRaiseRequest = kGameThreadEnded + 2;

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts later.
// Call it first thing in main, before any thread exists.
QRV_HOST_API void BlockCloseSignals();

// Set by the first close signal (or RequestClose) and never cleared, so a request that came
// before there was anything to close still counts.
QRV_HOST_API bool CloseRequested();
// What the first signal does: sets the flag and posts kCloseRequest.
QRV_HOST_API void RequestClose();
// Test hook: clears the flag.
QRV_HOST_API void ResetCloseRequestForTests();

// The process service thread: reads the blocked signals from a signalfd and the connections
// of the single-instance socket. The first signal requests a close; a second one ends the
// process with the signal's default action. Each connection posts kRaiseRequest.
// Start and Stop on the main thread; Stop wakes and joins the thread.
QRV_HOST_API bool StartProcessService();
QRV_HOST_API void StopProcessService();
// Watches a listening single-instance socket (a copy of it; the caller keeps its own).
// Ignored while the service does not run.
QRV_HOST_API void WatchInstanceSocket(int socket);

}  // namespace host
