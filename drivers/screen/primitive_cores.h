#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/pixel_layout.h"

// The testable cores of the software primitive entry points: they draw a list into any 16-bit
// target through a clip rectangle, without locking. DrawPrimitivesEmu, DrawLines and
// DrawConnectLines lock the back buffer and call them with the view rectangle; tests, the
// benchmark and the fuzz target call them on images of their own. Each build instantiates
// them for its layout.

namespace screen {

// The list's triangles: vertices 3k, 3k + 1, 3k + 2, or those the indices 3k, 3k + 1, 3k + 2
// name (a triangle naming a vertex at or past vertexCount is skipped).
template <class Layout>
void RasterizeList(LockInfo* target, const PrimitiveList* list, const RECT* clip);

// The list's lines: vertex 2k to 2k + 1, or with `strip` vertex k to k + 1.
template <class Layout>
void DrawLineList(LockInfo* target, const PrimitiveList* list, bool strip, const RECT* clip);

}  // namespace screen
