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

// Sets a chip set's clip rectangle while it lives and puts back the one it found.
class ChipClipScope {
 public:
  ChipClipScope(ChipSet& chips, const RECT& clip);
  ~ChipClipScope();
  ChipClipScope(const ChipClipScope&) = delete;
  ChipClipScope& operator=(const ChipClipScope&) = delete;

 private:
  ChipSet& chips_;
  RECT saved_;
};

// A chip of `chips` at (x, y) of the locked layer, clipped to the chip set's own clip
// rectangle cut to the layer's bounds; `alpha` 0 is opaque, 16 half, a `fill` draws it flat.
void DrawLayerChip(ChipSet& chips, LockInfo* layer, std::int32_t x, std::int32_t y,
                   std::int32_t chip, std::uint32_t alpha = 0, std::uint32_t fill = 0);
// A pattern of `chips` anchored at (x, y) of the layer, clipped the same way.
void DrawLayerPattern(ChipSet& chips, LockInfo* layer, std::int32_t x, std::int32_t y,
                      std::int32_t pattern, std::uint32_t alpha);
