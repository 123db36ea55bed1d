/*
 * Cuts rectangles to each other and to surfaces, and draws chips and patterns under such a cut
 * clip. The two draw functions read the chip set's clip, reduce it to the layer and install the
 * result through ChipClipScope for the length of the call. The chip set is shared state, so its
 * old clip returns when the scope ends.
 */
#include "game/menus/layer_clip.h"

#include <algorithm>

#include "game/core/graphics/chip_set.h"

// Rectangles that do not meet give an inverted result, such as left 30 and right 20, so callers
// test it with IsEmptyRect before use.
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

// Scopes on one chip set must end in reverse order, as nested blocks do, for the first clip to
// come back.
ChipClipScope::ChipClipScope(ChipSet& chips, const RECT& clip)
    : chips_(chips), saved_{chips.clipLeft, chips.clipTop, chips.clipRight, chips.clipBottom} {
  chips.clipLeft = clip.left;
  chips.clipTop = clip.top;
  chips.clipRight = clip.right;
  chips.clipBottom = clip.bottom;
}

ChipClipScope::~ChipClipScope() {
  chips_.clipLeft = saved_.left;
  chips_.clipTop = saved_.top;
  chips_.clipRight = saved_.right;
  chips_.clipBottom = saved_.bottom;
}

namespace {

// The chip set's own clip cut to the layer.
RECT ChipClipOnLayer(const ChipSet& chips, const LockInfo& layer) {
  return ClipToSurface(layer,
                       RECT{chips.clipLeft, chips.clipTop, chips.clipRight, chips.clipBottom});
}

}  // namespace

void DrawLayerChip(ChipSet& chips, LockInfo* layer, std::int32_t x, std::int32_t y,
                   std::int32_t chip, std::uint32_t alpha, std::uint32_t fill) {
  const RECT clip = ChipClipOnLayer(chips, *layer);
  const ChipClipScope scope(chips, clip);
  // An empty or inverted clip is not handed to the drawing call.
  if (!IsEmptyRect(clip)) {
    chips.DrawClipped(layer, x, y, chip, nullptr, 0, alpha, fill);
  }
}

void DrawLayerPattern(ChipSet& chips, LockInfo* layer, std::int32_t x, std::int32_t y,
                      std::int32_t pattern, std::uint32_t alpha) {
  const RECT clip = ChipClipOnLayer(chips, *layer);
  const ChipClipScope scope(chips, clip);
  if (!IsEmptyRect(clip)) {
    chips.DrawPatternClipped(layer, x, y, pattern, 0, nullptr, 0, alpha, 0, nullptr, nullptr,
                             nullptr, 0, 0);
  }
}
