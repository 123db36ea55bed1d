#pragma once

#include <cstdint>
#include <limits>

#include "drivers/contracts/screen_records.h"

// Vertices and bad numbers of the seeds that draw transformed, lit vertices.

inline constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline D3DTLVERTEX Vertex(float x, float y, std::uint32_t colour = 0xFFFFFFFF, float tu = 0,
                          float tv = 0) {
  return D3DTLVERTEX{x, y, 0.5f, 1.0f, colour, 0, tu, tv};
}
