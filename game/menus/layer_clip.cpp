#include "game/menus/layer_clip.h"

#include <algorithm>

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
