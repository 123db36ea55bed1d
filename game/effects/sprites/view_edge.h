#pragma once

#include <cstdint>

// A place on the ring just outside the view whose top-left map pixel is (sx, sy): 72 pixels
// beyond its left and right sides, 48 beyond its top and bottom. One random number picks the
// place along the ring, a second the heading (0..255) within the quarter turn of that side.
struct ViewEdgePlace {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int32_t heading = 0;
};

ViewEdgePlace RandomViewEdgePlace(std::int32_t sx, std::int32_t sy);
