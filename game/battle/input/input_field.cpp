/*
 * Links the field cursor's map and cell coordinates to the battle grid: one function looks up the
 * height of a cell, the other two position a marker from a unit or from a floor point.
 */
#include "game/battle/input/input_field.h"

#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_links.h"

namespace input_field {

std::int32_t CellHeight(const Battle& battle, std::int32_t x, std::int32_t y, std::int32_t top) {
  const std::int32_t column = x - battle.grid.originX;
  if (column < 0 || column >= kGridColumns) return -1;
  for (std::int32_t h = top - 1; h > 0; --h) {
    // A cell of height h is sought h rows below y: with y 10, height 2 is looked for in row 12.
    // Heights run from top - 1 down to 1, so the highest match wins.
    const GridCell* cell = battle.grid.At(column, y + h - battle.grid.originY);
    if (cell != nullptr && cell->height == h) return h;
  }
  return -1;
}

void PlaceMarker(Battle& battle, std::int32_t marker, std::int32_t slot) {
  Actor& actor = battle.markers[marker].actor;
  const Actor& unit = battle.units[slot]->actor.actor;
  actor.DispPosX = unit.DispPosX;
  actor.DispPosY = unit.DispPosY;
  actor.DispPosZ = unit.DispPosZ;
  actor.X = unit.X;
  actor.Y = unit.Y;
  actor.Z = unit.Z;
}

void PlacePreview(Battle& battle, std::int32_t marker, std::int32_t x, std::int32_t y) {
  Actor& actor = battle.markers[marker].actor;
  actor.X = x / 16;
  actor.Y = y / 16;
  actor.DispPosX = x;
  actor.DispPosY = y;
}

}  // namespace input_field
