// Marker placement and the grid's cell queries, shared by the selectors and the command input.
#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/actor.h"

namespace {

constexpr std::int32_t kMarkerCellPixels = 16;
// Motion routines of the battle's motion library: the cursor's pattern cycle and the
// preview's bob.
constexpr std::int32_t kMarkerCycleRoutine = 2;
constexpr std::int32_t kMarkerCycleSpeed = 10;
constexpr std::int32_t kMarkerPreviewRoutine = 261;
// First cursor frame of the large and the small cursor.
constexpr std::int32_t kMarkerLargeCursorFrame = 0;
constexpr std::int32_t kMarkerSmallCursorFrame = 24;
constexpr std::int32_t kMarkerCursorFrames = 4;
// The top level a cell search starts below.
constexpr std::int32_t kMarkerSearchTop = 78;

bool IsSelectorMarker(std::int32_t object) { return object >= 0 && object < kBattleMarkers; }

void PutMarkerAt(Actor& actor, std::int32_t x, std::int32_t y) {
  actor.X = actor.OldX = x / kMarkerCellPixels;
  actor.Y = actor.OldY = y / kMarkerCellPixels;
  actor.DispPosX = x;
  actor.DispPosY = y;
}

}  // namespace

void Battle::PlaceMarker(std::int32_t object, std::int32_t unit, std::int32_t x, std::int32_t y,
                         bool animate) {
  if (!IsSelectorMarker(object)) return;
  Actor& marker = markers[object].actor;
  std::int32_t width = 2;
  std::int32_t height = 3;
  if (IsBattleSlot(unit) && units[unit] != nullptr) {
    const BattleUnit& u = *units[unit];
    width = u.Width();
    height = u.Height();
    // The mark stands at the unit's level, so it sorts with the unit.
    marker.Z = marker.OldZ = u.actor.actor.Z;
    marker.DispPosZ = u.actor.actor.DispPosZ;
  }
  // A wide unit's mark sits over its middle.
  PutMarkerAt(marker, width >= 4 ? x + ((width - 3) * kMarkerCellPixels) / 2 : x, y);
  if (animate) {
    const bool large = width > 2 && height > 2;
    const std::int32_t first = large ? kMarkerLargeCursorFrame : kMarkerSmallCursorFrame;
    PlayMotion(marker, kMarkerCycleRoutine, false, kMarkerCycleSpeed, first,
               first + kMarkerCursorFrames);
  }
}

void Battle::PlacePreview(std::int32_t object, std::int32_t x, std::int32_t y, bool animate) {
  if (!IsSelectorMarker(object)) return;
  Actor& marker = markers[object].actor;
  PutMarkerAt(marker, x, y);
  if (animate) PlayMotion(marker, kMarkerPreviewRoutine, false);
}

std::int32_t Battle::FindCellHeight(std::int32_t column, std::int32_t row, std::int32_t top) const {
  const std::int32_t gx = column - grid.originX;
  if (gx < 0 || gx >= kGridColumns || grid.cells == nullptr) return -1;
  for (std::int32_t h = top - 1; h >= 1; --h) {
    const GridCell* cell = grid.At(gx, row + h - grid.originY);
    if (cell != nullptr && cell->height == h) return h;
  }
  return -1;
}

bool Battle::CellExists(std::int32_t x, std::int32_t y) const {
  return FindCellHeight(x / kMarkerCellPixels, y / kMarkerCellPixels, kMarkerSearchTop) >= 0;
}
