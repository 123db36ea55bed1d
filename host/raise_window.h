#pragma once

#include "drivers/contracts/window_messages.h"
#include "host/export.h"

namespace host {

// Restores the window if it is minimised and brings it to the front (window thread only).
// A destroyed window is ignored.
QRV_HOST_API void RaiseWindow(WindowHandle window);

}  // namespace host
