#pragma once

#include "host/export.h"
#include "host/window_messages.h"

namespace host {

// Restores the window if it is minimised and brings it to the front (window thread only).
// A destroyed window is ignored.
QRV_HOST_API void RaiseWindow(WindowHandle window);

}  // namespace host
