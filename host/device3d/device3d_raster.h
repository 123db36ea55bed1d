#pragma once

#include <cstdint>

#include "host/device3d/device3d.h"
#include "host/device3d/device3d_observer.h"
#include "host/device3d/soft_device3d.h"

// The device's pipeline: one snapping to 1/16 pixel, then integer arithmetic only, so every build
// draws the same bytes.

namespace host::device3d_detail {

Device3DObserver* CurrentObserver();

struct RasterTexture {
  const std::uint16_t* texels = nullptr;
  bool argb4444 = false;
};

// One draw's fixed state: the target, the clip (view port within the target), the states and
// the bound texture (texels null: none).
struct RasterSetup {
  DeviceTarget target;
  DeviceRect clip;
  DeviceStates states;
  RasterTexture texture;
};

void DrawTriangle(const RasterSetup& setup, const DeviceVertex& v0, const DeviceVertex& v1,
                  const DeviceVertex& v2);
void DrawLine(const RasterSetup& setup, const DeviceVertex& v0, const DeviceVertex& v1);

}  // namespace host::device3d_detail
