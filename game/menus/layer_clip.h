#pragma once

#include "drivers/contracts/screen_records.h"

// Windows draw into the locked layer with clips that come from their layouts, which come from
// data; every clip is cut to the surface's bounds first, so nothing is written outside it.

RECT IntersectRect(const RECT& a, const RECT& b);
bool IsEmptyRect(const RECT& r);
// The surface's bounds (0, 0, width, height).
RECT SurfaceBounds(const LockInfo& surface);
// `clip` cut to the surface.
RECT ClipToSurface(const LockInfo& surface, const RECT& clip);
