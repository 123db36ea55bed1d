#pragma once

#include <cstdint>

#include "host/device3d/device3d_raster.h"

// The SSE2 span loops: the covered run of one triangle row, eight pixels at a time, giving the
// same bytes as the portable per-pixel loop (every step is the same integer arithmetic).

namespace host::device3d_detail {

struct SpanRow;

// A row's loop: `room` is how many pixels from `pixel` lie within the view port (at least count).
using SpanLoop = void (*)(const RasterSetup& setup, const SpanRow& row, std::uint16_t* pixel,
                          std::int64_t count, std::int64_t room);

// One row's covered run as the span loops take it: each plane's 64-bit value at the first pixel
// and its step per pixel, both scaled by 2^20 (red, green, blue, alpha, u, v), and the flat
// colour used when the row is not Gouraud-shaded.
struct SpanRow {
  std::int64_t value[6];
  std::int64_t step[6];
  bool gouraud;
  bool textured;
  int flat[4];  // red, green, blue, alpha
  // Filled once per triangle by PrepareSpans: whether the colour steps are small enough to
  // step eight pixels in 32 bits, then k x step for lanes k = 0..7, and the loop for the
  // triangle's states.
  bool narrowColour;
  SpanLoop loop;
  alignas(16) std::int32_t laneSteps[4][8];
  // The texture positions' k x step (u, v) split at bit 20: the bits above (low 16) and below.
  alignas(16) std::uint16_t lanePositionWhole[2][8];
  alignas(16) std::int32_t lanePositionFraction[2][8];
};

#if defined(__SSE2__)
// Sets the row's per-triangle fields from its steps and the states.
void PrepareSpans(const RasterSetup& setup, SpanRow& row);
#endif

}  // namespace host::device3d_detail
