/*
 * Keeps one process-wide atomic flag that decides whether the device's triangles take the SSE2 or
 * the portable span loops.
 */
#include "host/device3d/raster_path.h"

#include <atomic>

namespace host {
namespace {

std::atomic<bool> gPortable{false};

}  // namespace

bool UseSse2DeviceSpans() {
#if defined(__SSE2__)
  return !gPortable.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void UsePortableDeviceSpansForTests(bool portable) { gPortable.store(portable); }

}  // namespace host
