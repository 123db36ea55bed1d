#pragma once

#include "host/export.h"

// Which span loops the device's triangles take. Builds for x86-64 have SSE2 loops beside the
// portable ones and use them; tests switch to the portable loops to check that both give the
// same pixels, and the benchmark times both.

namespace host {

// True on builds with the SSE2 loops, unless a test asked for the portable ones.
QRV_HOST_API bool UseSse2DeviceSpans();
QRV_HOST_API void UsePortableDeviceSpansForTests(bool portable);

}  // namespace host
