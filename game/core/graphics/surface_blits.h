#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// Surface operations clipped on the game side, since the driver's blits and lines trust their
// rectangles.

// Blt of srcRect to (x, y) of dst, cut to the rectangle bound of dst.
void BltClipped(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                const RECT* srcRect, const RECT* bound);
// The same through BltThru with a 16-bit colour key.
void BltThruClipped(SurfaceHandle* dst, std::int32_t x, std::int32_t y, SurfaceHandle* src,
                    const RECT* srcRect, const RECT* bound, std::uint16_t colourKey);

// A two-coloured frame: colourB left and bottom, colourA top and right, drawn through clip.
void DrawFrameRect(LockInfo* surface, const RECT* rect, std::uint16_t colourA,
                   std::uint16_t colourB, const RECT* clip);
