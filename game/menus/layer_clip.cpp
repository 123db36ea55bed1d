#include "game/menus/layer_clip.h"

#include <algorithm>

#include "game/core/graphics/chip_set.h"

RECT IntersectRect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT SurfaceBounds(const LockInfo& surface) {
  return RECT{0, 0, static_cast<std::int32_t>(surface.width),
              static_cast<std::int32_t>(surface.height)};
}

RECT ClipToSurface(const LockInfo& surface, const RECT& clip) {
  return IntersectRect(clip, SurfaceBounds(surface));
}

void DrawLayerChip(ChipSet& chips, LockInfo* layer, std::int32_t x, std::int32_t y,
                   std::int32_t chip) {
  const RECT saved{chips.clipLeft, chips.clipTop, chips.clipRight, chips.clipBottom};
  const RECT clip = ClipToSurface(*layer, saved);
  chips.clipLeft = clip.left;
  chips.clipTop = clip.top;
  chips.clipRight = clip.right;
  chips.clipBottom = clip.bottom;
  if (!IsEmptyRect(clip)) chips.DrawClipped(layer, x, y, chip, nullptr, 0, 0, 0);
  chips.clipLeft = saved.left;
  chips.clipTop = saved.top;
  chips.clipRight = saved.right;
  chips.clipBottom = saved.bottom;
}
