#pragma once

#include "host/export.h"

namespace host {

// Starts SDL's video and event handling once per process, on the calling thread, which is
// the window thread from then on. Later calls only report whether it runs. SDL installs no
// signal handlers (SIGINT and SIGTERM belong to the program) and closing the last window does
// not end the event loop by itself. False, with the reason on stderr, when SDL cannot start.
QRV_HOST_API bool StartVideo();
// Ends it at the program's shutdown; windows must be gone by then. Also ends the subsystems
// StartDeviceSubsystemsEarly started, whether video ran or not.
QRV_HOST_API void StopVideo();
// Starts SDL's joystick and audio subsystems on a thread of their own, so that their device
// scans run while the program reads its data and loads its plug-ins. Call it once, first thing,
// before anything else touches SDL: every later start of SDL (video, joysticks, the audio
// device) waits until this one is done, since SDL's starts must not overlap.
QRV_HOST_API void StartDeviceSubsystemsEarly();

namespace detail {
// Waits for the early start of the device subsystems, when there is one (any thread).
void WaitForEarlyStart();
}  // namespace detail
QRV_HOST_API bool IsVideoStarted();
// True on the thread that started video (false while it has not started).
QRV_HOST_API bool IsWindowThread();

}  // namespace host
