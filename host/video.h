#pragma once

#include "host/export.h"

namespace host {

// Starts SDL's video and event handling once per process, on the calling thread, which is
// the window thread from then on. Later calls only report whether it runs. SDL installs no
// signal handlers (SIGINT and SIGTERM belong to the program) and closing the last window does
// not end the event loop by itself. False, with the reason on stderr, when SDL cannot start.
QRV_HOST_API bool StartVideo();
// Ends it at the program's shutdown; windows must be gone by then.
QRV_HOST_API void StopVideo();
QRV_HOST_API bool IsVideoStarted();
// True on the thread that started video (false while it has not started).
QRV_HOST_API bool IsWindowThread();

}  // namespace host
