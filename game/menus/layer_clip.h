#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// Windows draw into the locked layer with clips that come from their layouts, which come from
// data; every clip is cut to the surface's bounds first, so nothing is written outside it.

RECT IntersectRect(const RECT& a, const RECT& b);
bool IsEmptyRect(const RECT& r);
// The surface's bounds (0, 0, width, height).
RECT SurfaceBounds(const LockInfo& surface);
// `clip` cut to the surface.
RECT ClipToSurface(const LockInfo& surface, const RECT& clip);

class ChipSet;
// A chip of `chips` at (x, y) of the locked layer, clipped to the chip set's own clip
// rectangle cut to the layer's bounds.
void DrawLayerChip(ChipSet& chips, LockInfo* layer, std::int32_t x, std::int32_t y,
                   std::int32_t chip);
