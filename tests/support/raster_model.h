#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"

// Reference model of the software triangle rasteriser, one pixel at a time. It shares no code
// with the library: its own corner set-up, the general chain walk for every triangle (clipped
// or not), edge and span values in closed form, and one generic pixel rule per member with
// pairs formed from each span's first pixel.

namespace pixel_model {

// The member a list's fields choose, by name ("FillFlat", "FillGouraudTextureAdd", ...).
const char* RasterMemberName(const PrimitiveList& list);

// Draws the list's triangles into `target` through `clip` as RasterizeList does.
void RasterizeList(Layout layout, const LockInfo& target, const PrimitiveList& list,
                   const RECT& clip);

}  // namespace pixel_model
