#pragma once

#include <cstdint>

// The ripple's grid: 21 rows of 33 points, 16 pixels apart, centred on the view.
inline constexpr std::int32_t kRippleRows = 21;
inline constexpr std::int32_t kRippleColumns = 33;

// The diagonal displacement of the grid point (x, y) from the view's centre at time t (0..1).
std::int32_t RippleDisplacement(std::int32_t x, std::int32_t y, double t);

// One step of the ripple at time t: the grid (kRippleRows x kRippleColumns words) for t, then
// the 20 x 32 warped cells of the two planes (B at +0x28000 pixels) blended by round(256 t) into
// the back buffer at (16, 16).
void DrawRippleStep(const std::uint16_t* planes, std::int32_t* grid, double t);
