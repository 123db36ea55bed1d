#pragma once

#include <cstdint>

#include "host/device3d/device3d.h"
#include "host/device3d/device3d_observer.h"
#include "host/device3d/soft_device3d.h"

// The device's pipeline: one snapping to 1/16 pixel, then integer arithmetic only, so every build
// draws the same bytes. The rules an independent model must share:
// - Triangles: corners floor(v * 16 + 0.5); pixel (x, y) is sampled at (16x, 16y) with the
//   top-left rule. A plane (colour channel, or a texture position u * 65536) has base c0 << 16
//   and gradients floor(num * 65536 / area) per 1/16 pixel; a pixel's value is
//   (base + gx (16x - X0) + gy (16y - Y0) + 32768) >> 16 (floor), colours then held to 0..255.
// - Texture positions: u and v less floor(first vertex's), each floor(u' * 65536 + 0.5), so
//   texel units with 8 fraction bits; beyond 64 textures (or not finite) the primitive draws
//   untextured. Texture-map blend 2 is modulate, any other value modulate-alpha; filter state
//   17 (magnification) of 2 is bilinear, anything else nearest.
// - Lines: ends floor(v + 0.5); k-th pixel of the long axis has the short axis at
//   start + ((32768 + k * step) >> 16), step = delta * 65536 / length (toward zero); Gouraud
//   colour and texture positions (a0 * 65536 + k * ((a1 - a0) * 65536 / length)) >> 16 from the
//   starting end (the end with the smaller long-axis coordinate); flat colour the first vertex's.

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
