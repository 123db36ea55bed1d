#pragma once

#include <cstdint>

#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/device_states.h"
#include "host/device3d/device3d.h"

namespace screen {

// The 3-D device of the record, made at the end of InitScreen and released first by
// ExitScreen. Any failing step of Setup3D turns the 3-D path off for good; what was made stays
// for Release3D.
template <class Layout>
void Setup3D(ScreenRecord* screen);
template <class Layout>
void Release3D(ScreenRecord* screen);

// The back surface as the device's target; false while it is locked (the device refuses a busy
// surface). `call` names the caller in the debug build's line.
template <class Layout>
bool DeviceTargetOf(ScreenRecord* screen, host::DeviceTarget* out, const char* call);

}  // namespace screen
