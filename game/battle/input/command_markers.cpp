// The markers and the field marking the command input shows.
#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

constexpr std::int32_t kShownStatus = 0x30;
// The shown bits 0x30 plus 0xC000 for a marker that follows another actor.
constexpr std::int32_t kFollowStatus = 0xC030;
// A unit's footprint as the field marking measures it.
constexpr std::int32_t kMarkWidth = 2;
constexpr std::int32_t kMarkHeight = 3;
constexpr std::int32_t kMarkExtra = -1;

}  // namespace

// Status and SyncActor are overwritten here, so callers must add their own flags and the actor to
// follow after this call. A negative motion starts none.
void Battle::ShowMarker(std::int32_t marker, std::int32_t priority, bool follow, bool keep,
                        std::int32_t motion, std::int32_t a, std::int32_t b, std::int32_t c,
                        std::int32_t d, std::int32_t e) {
  if (marker < 0 || marker >= kBattleMarkers) return;
  Actor& actor = markers[marker].actor;
  actor.Priority = priority;
  actor.Status = follow ? kFollowStatus : kShownStatus;
  actor.Color = 0;
  actor.Blend = 0;
  actor.SyncActor = -1;
  std::fill(std::begin(actor.Vector), std::end(actor.Vector), 0);
  if (motion >= 0) PlayMotion(actor, motion, keep, a, b, c, d, e);
}

void Battle::HideMarker(std::int32_t marker) {
  if (marker < 0 || marker >= kBattleMarkers) return;
  Actor& actor = markers[marker].actor;
  // Assigned rather than added, so the layer and placing flags of the last use are dropped too.
  actor.Status = kHiddenStatus;
  StopAllMotions(actor);
}

void Battle::HighlightField(std::int32_t slot, std::int32_t radius, std::int32_t value,
                            std::int32_t bit, bool invert) {
  // The mask must fit the eight bits of a cell's flags, hence bits 0 to 7.
  if (special != 0 || bit < 0 || bit > 7) return;
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return;
  Map* map = Game::Instance()->scene;
  if (map == nullptr) return;
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  const Actor& actor = units[slot]->actor.actor;
  const BattleCell from{actor.X, actor.Y, actor.Z};
  const auto mark = [map, mask](std::int32_t x, std::int32_t y) {
    // The bounds test is needed because the right neighbour marked below can lie past the last
    // column.
    if (x >= 0 && y >= 0 && x < kMapColumns && y < kMapRows) map->Cell(x, y).cellFlags |= mask;
  };
  for (std::int32_t row = 0; row < grid.rows; ++row) {
    for (std::int32_t column = 0; column < kGridColumns; ++column) {
      const GridCell* cell = grid.At(column, row);
      if (cell == nullptr || cell->height == 0) continue;
      // Column = x - origin x, row = y + height - origin y.
      const BattleCell to{column + grid.originX, row + grid.originY - cell->height, cell->height};
      const std::int32_t d =
          Distance(from, to, kMarkWidth, kMarkWidth, kMarkHeight, kMarkHeight, kMarkExtra);
      if (d > radius) continue;
      mark(to.x, to.y);
      // The right neighbour is marked only one step further in. With radius 4, a cell at distance
      // 4 marks itself alone, and one at distance 3 marks both.
      if (d <= radius - 1) mark(to.x + 1, to.y);
    }
  }
  if (invert) {
    // Flips the bit over the whole map, not just the grid, so the marking then covers what lies
    // out of reach.
    for (MapCell& cell : map->cells) cell.cellFlags ^= mask;
  }
  map->highlightColour = static_cast<std::uint16_t>(value);
  // The flags and colour must be in place before the caches are reset and the map is redrawn.
  map->ResetCaches();
  map->Redraw();
}
