#include "host/device3d/device3d_raster.h"

namespace host::device3d_detail {

void DrawTriangle(const RasterSetup&, const DeviceVertex&, const DeviceVertex&,
                  const DeviceVertex&) {}
void DrawLine(const RasterSetup&, const DeviceVertex&, const DeviceVertex&) {}

}  // namespace host::device3d_detail
