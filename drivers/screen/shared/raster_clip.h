#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/shared/raster_setup.h"

// The entry every triangle filler shares: the triangle against the clip rectangle, clipped as
// a polygon when it crosses an edge, and its two edge chains for the span loop.

namespace screen {

inline constexpr std::uint8_t kOutLeft = 1;
inline constexpr std::uint8_t kOutTop = 2;
inline constexpr std::uint8_t kOutRight = 4;
inline constexpr std::uint8_t kOutBottom = 8;

// A corner on the clip's right or bottom edge is inside: spans leave out their right end and
// the bottom row, so nothing at x >= right or y >= bottom is written.
inline std::uint8_t Outcode(std::int32_t x, std::int32_t y, const RECT& clip) {
  std::uint8_t code = x < clip.left ? kOutLeft : x > clip.right ? kOutRight : 0;
  code |= y < clip.top ? kOutTop : y > clip.bottom ? kOutBottom : 0;
  return code;
}

// Storage of the clipped polygons: one pass reads one half and writes the other. A triangle
// clipped against four edges keeps at most 7 corners; a pass that would need more than
// kMaxClipVertices drops the triangle.
inline constexpr int kMaxClipVertices = 16;
struct ClipStore {
  RasterVertex polygon[2][kMaxClipVertices];
};

// Fills the setup's chains, top row and bottom row for the part of its clockwise triangle
// (first, second, third) inside the clip; false when nothing of it is drawn. Chain entries may
// point into `store`, which must outlive the span loop.
bool PrepareTriangle(TriangleSetup* setup, const RECT& clip, ClipStore* store);

// The chains of the setup's triangle when all three corners are inside: the same chains the
// polygon walk builds, written directly.
void BuildEdgeChains(TriangleSetup* setup);

// The chains of a polygon of `count` corners (clockwise): from the top corner backwards for
// the left chain, forwards for the right, each closed at the bottom corner; false for fewer
// than 2 corners or a polygon on one row.
bool BuildPolygonChains(TriangleSetup* setup, const RasterVertex* polygon, int count);

}  // namespace screen
