#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// The software rasteriser's fixed-point triangle: corners converted from the list's vertices,
// culled, and the working record the fillers build their edge chains in.

namespace screen {

// One corner in fixed point. Colour channels are 5-bit values with 8 fraction bits, the weight
// 0..32 with 8 fraction bits; u and v have 24 fraction bits (1 << 24 is one texture width).
struct RasterVertex {
  std::uint8_t outcode;  // against the clip: 1 left, 2 above, 4 right, 8 below
  std::int16_t r;
  std::int16_t g;
  std::int16_t b;
  std::int16_t a;
  std::int32_t x;
  std::int32_t y;
  std::int32_t u;
  std::int32_t v;
};

// The vertices from the top row down along one side of a polygon; consecutive entries lie on
// rows further down, the last on the bottom row.
struct EdgeChain {
  // A clipped triangle has at most 16 corners, and the chain may be closed by one more.
  static constexpr int kMaxEntries = 18;
  const RasterVertex* entries[kMaxEntries];
  int count;
};

// The working record of one triangle, reused for every triangle of a list.
struct TriangleSetup {
  RasterVertex corners[3];
  // The triangle in clockwise order. `first` is always the list's first vertex, so flat members
  // take its colour and weight.
  const RasterVertex* first;
  const RasterVertex* second;
  const RasterVertex* third;
  const std::uint16_t* texels;  // 256 x 256, or null
  EdgeChain left;
  EdgeChain right;
  std::int32_t topRow;     // the first row drawn
  std::int32_t bottomRow;  // the first row not drawn
};

// The positions and texture coordinates the fixed point holds: every difference of two
// positions shifted by 16, and of two texture positions in 8.24, fits 32 bits.
inline constexpr std::int32_t kMinRasterPosition = -16384;
inline constexpr std::int32_t kMaxRasterPosition = 16383;
inline constexpr float kMaxTextureCoordinate = 63.0f;

// Converts the three vertices into the setup's corners and decides whether the triangle is
// drawn: false for a zero area, for a counter-clockwise one when culling, and for a corner
// outside the fixed point's limits (textured setups: also its texture coordinates). A drawn
// counter-clockwise triangle has its second and third corner exchanged.
bool SetupTriangle(TriangleSetup* setup, const D3DTLVERTEX* first, const D3DTLVERTEX* second,
                   const D3DTLVERTEX* third, bool cull);

// Whether a vertex coordinate truncates to a position within the limits (NaN is not).
inline bool InRasterLimits(float coordinate) {
  return coordinate > static_cast<float>(kMinRasterPosition - 1) &&
         coordinate < static_cast<float>(kMaxRasterPosition + 1);
}

}  // namespace screen
