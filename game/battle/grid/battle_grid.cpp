// The battle grid: the flood fill from the leader, the step masks, the removal of blocked cells
// and the breadth-first path search over the battle's ring queue.
#include "game/battle/grid/battle_grid.h"

#include <algorithm>
#include <cstring>

#include "game/battle/control/battle.h"
#include "game/battle/grid/unit_movement.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/directions.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

// Wrapping by mask needs kSearchQueueSize to be a power of two.
constexpr std::int32_t kQueueMask = kSearchQueueSize - 1;
constexpr std::int32_t kWorkCentreColumn = 32;
constexpr std::int32_t kWorkCentreRow = 40;

// Both indices run downwards. From head = tail = 0, a push writes entry 0 and moves head to
// kQueueMask. One slot stays unused, because head == tail has to mean empty.
bool QueuePush(SearchQueue& queue, const SearchEntry& entry) {
  const std::int32_t next = (queue.head - 1) & kQueueMask;
  // A full queue drops the entry: the flood or search stops growing there.
  if (next == queue.tail) return false;
  queue.entries[queue.head] = entry;
  queue.head = next;
  return true;
}

// Takes the oldest entry, since tail follows head in the same direction; this first-in, first-out
// order is what makes FindPath breadth first.
bool QueuePop(SearchQueue& queue, SearchEntry& entry) {
  if (queue.head == queue.tail) return false;
  entry = queue.entries[queue.tail];
  queue.tail = (queue.tail - 1) & kQueueMask;
  return true;
}

// The map's run-time cell, clamped into the map's cell bounds and the cell grid.
const MapCell& BoundedCell(const Map& map, std::int32_t x, std::int32_t y) {
  // Bounds from a malformed scene may cross; the grid clamp comes last so it always holds.
  x = std::clamp(std::max(std::min(x, map.maxCellX), map.minCellX), 0, kMapColumns - 1);
  y = std::clamp(std::max(std::min(y, map.maxCellY), map.minCellY), 0, kMapRows - 1);
  return map.CellAt(x, y);
}

bool Blocked(const MapCell& cell) { return (cell.levelMask & kBlockedCellBit) != 0; }

// Whether a two-wide walker may stand with its left foot on (x, y).
bool Standable(const Battle& battle, const Map& map, std::int32_t x, std::int32_t y) {
  if (!battle.InView(x, y) || !battle.InView(x + 1, y)) return false;
  const MapCell& left = BoundedCell(map, x, y);
  const MapCell& right = BoundedCell(map, x + 1, y);
  if (Blocked(left) || Blocked(right)) return false;
  // One foot may hang over an empty cell, but not both, while a blocked cell under either foot
  // already failed above.
  return !(Map::IsEmptyCell(left) && Map::IsEmptyCell(right));
}

void RemoveIfPlaced(BattleGrid& grid, std::int32_t column, std::int32_t row) {
  const GridCell* cell = grid.At(column, row);
  // Height 0 marks a cell that is not part of the grid; heights above 15 are left alone here as
  // well.
  if (cell != nullptr && cell->height >= 1 && cell->height <= 15) {
    Battle::RemoveCell(grid, column, row);
  }
}

}  // namespace

bool Battle::InView(std::int32_t x, std::int32_t y) const {
  // The right edge is exclusive and the bottom edge inclusive: a view of 0, 0, 10, 10 holds x 0 to
  // 9 and y 0 to 10.
  return view[0] <= x && x < view[2] && view[1] <= y && y <= view[3];
}

// Floods outwards from (x, y) at level z into a zeroed work grid, then keeps only the span of rows
// that were reached. A cell's row is its map y plus its height, so a cell keeps its row when the
// walker climbs or drops on it. The queue is the one FindPath uses, so the two must not run inside
// each other.
void Battle::BuildGrid(std::int32_t x, std::int32_t y, std::int32_t z) {
  const Map& map = *Game::Instance()->scene;
  TempBlock block(sizeof(GridCell) * kGridColumns * kWorkGridRows);
  auto* work = static_cast<GridCell*>(block.Get());
  std::memset(work, 0, sizeof(GridCell) * kGridColumns * kWorkGridRows);
  // The origin is chosen so that the start falls on column 32, row 40: y + z - (y + z - 40) = 40.
  BattleGrid workGrid{x - kWorkCentreColumn, y + z - kWorkCentreRow, kWorkGridRows, work};

  workGrid.At(kWorkCentreColumn, kWorkCentreRow)->height = static_cast<std::uint8_t>(z);
  searchQueue.head = 0;
  searchQueue.tail = 0;
  QueuePush(searchQueue, SearchEntry{x, y, z, kNoDirection << 16});

  SearchEntry from{};
  while (QueuePop(searchQueue, from)) {
    const std::int32_t c = from.height;
    for (std::int32_t j = 0; j < 8; ++j) {
      DirectionPair step{};
      DirectionVector(step, j);
      const std::int32_t e = from.x + step.dx;
      std::int32_t f = from.y + step.dy;
      // Checked before the map is read, because BoundedCell would answer for an outside position
      // with a cell on the map's edge.
      if (!InView(e, f)) continue;
      // A unit is two cells wide: it needs ground under one of them.
      if (Map::IsEmptyCell(BoundedCell(map, e, f)) && Map::IsEmptyCell(BoundedCell(map, e + 1, f)))
        continue;
      // The left foot's mask sits four bits above the right foot's, so one test covers both. With
      // masks below 16, 0x77 looks at bits 0 to 2 of each foot and 0xEE at bits 1 to 3: left 1 and
      // right 0 give 0x10, which passes on to the step up.
      const std::int32_t m = map.GetPassMask(e, f, c) * 16 + map.GetPassMask(e + 1, f, c);
      std::int32_t o = 0;
      if ((m & 0x77) != 0) {
        // Only the walking level itself blocked: a step up of one level.
        if ((m & 0xEE) != 0) continue;
        // One row up and one level higher leave f + o equal to the old f + c, so the grid row does
        // not move.
        f -= 1;
        o = c + 1;
      } else {
        // The higher ground under the two feet carries the unit. A drop of more than 4 levels, or
        // no ground at all, ends this direction.
        o = std::max(map.ProbeHeight(e, f, c), map.ProbeHeight(e + 1, f, c));
        if (o == 0 || c - o > 4) continue;
        // Keeps the grid row through a drop: f 10 at level 5 landing on level 3 becomes f 12, and
        // 12 + 3 = 10 + 5.
        f += c - o;
      }
      // Looked up again because f may have changed since the first view test.
      if (!Standable(*this, map, e, f)) continue;
      // The view may lie far from the leader and heights far from its level: cells outside the
      // work grid are not part of the battlefield.
      GridCell* cell = workGrid.At(e - workGrid.originX, f + o - workGrid.originY);
      // A cell is entered again only at a greater height, so the highest level reached wins.
      // Heights only rise and stop at 255, the most the byte holds, which is why the flood ends.
      if (cell == nullptr || o > 255 || cell->height >= o) continue;
      cell->height = static_cast<std::uint8_t>(o);
      QueuePush(searchQueue, SearchEntry{e, f, o, j << 16});
    }
  }
  searchQueue.head = 0;
  searchQueue.tail = 0;

  // Finds the first and last rows in use; empty rows between them are kept. With rows 38 to 45 in
  // use, the grid gets 8 rows and its originY moves down by 38.
  std::int32_t first = -1;
  std::int32_t last = -1;
  for (std::int32_t row = 0; row < kWorkGridRows; ++row) {
    const GridCell* cells = work + row * kGridColumns;
    const bool any = std::any_of(cells, cells + kGridColumns,
                                 [](const GridCell& cell) { return cell.height != 0; });
    if (!any) continue;
    if (first < 0) first = row;
    last = row;
  }
  grid.originX = workGrid.originX;
  grid.rows = first < 0 ? 0 : last + 1 - first;
  grid.originY = workGrid.originY + std::max(first, 0);
  grid.cells = static_cast<GridCell*>(ArenaAlloc(sizeof(GridCell) * kGridColumns * grid.rows));
  // With no row in use, first is still -1 and would point before the work block.
  if (grid.rows > 0) {
    std::memcpy(grid.cells, work + first * kGridColumns,
                sizeof(GridCell) * kGridColumns * grid.rows);
  }
  // Needs the final cells, since each mask is read from the neighbours' heights.
  ComputeStepMasks(grid);
  // Zero bounds have no extent, so RemoveBounds takes nothing away until a slot's bounds are set.
  std::memset(unitBounds, 0, sizeof(unitBounds));
}

// Bit k stands for the neighbour in direction k: stepOut for walking from the cell to it, stepIn
// for walking from it to the cell. Walking climbs at most 1 level and drops at most 4. From height
// 5 to a neighbour at 2, d is -3, which sets only stepOut; the neighbour sees d 3 and sets only
// stepIn.
void Battle::ComputeStepMasks(BattleGrid& grid) {
  for (std::int32_t row = 0; row < grid.rows; ++row) {
    for (std::int32_t column = 0; column < kGridColumns; ++column) {
      GridCell& cell = *grid.At(column, row);
      cell.stepOut = 0;
      cell.stepIn = 0;
      if (cell.height == 0) continue;
      for (std::int32_t k = 0; k < 8; ++k) {
        const DirectionPair step = DirectionTable[static_cast<std::size_t>(k)];
        const GridCell* next = grid.At(column + step.dx, row + step.dy);
        if (next == nullptr || next->height == 0) continue;
        const auto d = static_cast<std::int8_t>(next->height - cell.height);
        if (d >= -4 && d <= 1) cell.stepOut |= static_cast<std::uint8_t>(1 << k);
        if (d >= -1 && d <= 4) cell.stepIn |= static_cast<std::uint8_t>(1 << k);
      }
    }
  }
}

void Battle::RemoveCell(BattleGrid& grid, std::int32_t column, std::int32_t row) {
  GridCell* cell = grid.At(column, row);
  // Positions outside the grid are ignored, so callers can pass offsets from a unit without
  // checking them.
  if (cell == nullptr) return;
  // Every neighbour forgets its steps onto this cell, whatever this cell's own mask allowed:
  // a neighbour higher up may drop onto it even when no climb leads back.
  for (std::int32_t i = 0; i < 8; ++i) {
    const DirectionPair step = DirectionTable[static_cast<std::size_t>(i)];
    GridCell* next = grid.At(column + step.dx, row + step.dy);
    if (next == nullptr) continue;
    // Flipping bit 2 gives the opposite direction, so the neighbour in direction 1 loses its bit
    // 5. This relies on DirectionTable holding opposites four entries apart.
    const auto keep = static_cast<std::uint8_t>(~(1 << (i ^ 4)));
    next->stepOut &= keep;
    next->stepIn &= keep;
  }
  *cell = GridCell{0, 0, 0};
}

// Copies the battle grid and takes out the cells that others occupy. The units in slot, targetSlot
// and otherSlot keep their cells. copy.cells must already have room for grid.rows full rows, as
// nothing is allocated here.
void Battle::PrepareGrid(BattleGrid& copy, std::int32_t slot, std::int32_t targetSlot,
                         std::int32_t otherSlot) {
  copy.originX = grid.originX;
  copy.originY = grid.originY;
  copy.rows = grid.rows;
  if (grid.rows > 0) {
    std::memcpy(copy.cells, grid.cells, sizeof(GridCell) * kGridColumns * grid.rows);
  }
  const Game& game = *Game::Instance();
  for (std::int32_t a = 0; a < actorBase && game.actors != nullptr; ++a) {
    const Actor* actor = game.actors[a];
    if (actor == nullptr || (actor->Status & kOutOfWay) != 0) continue;
    const std::int32_t column = actor->X - copy.originX;
    const std::int32_t row = actor->Y + actor->Z - copy.originY;
    // The same three cells as for a unit of width 2 below.
    for (std::int32_t dx = -1; dx <= 1; ++dx) RemoveCell(copy, column + dx, row);
  }
  const BattleUnit* mover = (slot >= 0 && slot < kBattleSlots) ? units[slot] : nullptr;
  // A mover that is itself out of the way is not hindered by other units; only the actors handled
  // above stay removed.
  if (mover != nullptr && (mover->actor.actor.Status & kOutOfWay) != 0) return;
  for (std::int32_t s = 0; s < kBattleSlots; ++s) {
    const BattleUnit* unit = units[s];
    if (unit == nullptr || s == slot || s == targetSlot || s == otherSlot) continue;
    if ((unit->actor.actor.Status & kOutOfWay) != 0) continue;
    if ((unit->flags & (kUnitAbsent | kUnitFallen)) != 0) continue;
    // The cells where a two-wide mover would overlap the unit's footprint.
    std::int32_t from = 0;
    // An empty range, so a width not listed below removes nothing.
    std::int32_t to = -1;
    // The mover stands on columns c and c + 1. A unit of width 3 covers X - 1 to X + 1, so the two
    // overlap for c from X - 2 to X + 1, which is the range -2 to 1.
    switch (unit->Width()) {
      case 1:
        from = -1, to = 0;
        break;
      case 2:
        from = -1, to = 1;
        break;
      case 3:
        from = -2, to = 1;
        break;
      case 4:
        from = -2, to = 2;
        break;
      default:
        break;
    }
    const Actor& actor = unit->actor.actor;
    const std::int32_t column = actor.X - copy.originX;
    const std::int32_t row = actor.Y + actor.Z - copy.originY;
    for (std::int32_t dx = from; dx <= to; ++dx) RemoveCell(copy, column + dx, row);
  }
}

// Narrows the grid for movers wider than the two cells it was built for. At a gap in a row, width
// 3 loses the cell to its right and width 4 also the one to its left. Heights 5 5 0 5 5 5 become 5
// 5 0 0 5 5 for width 3 and 5 0 0 0 5 5 for width 4.
void Battle::RemoveForWidth(BattleGrid& grid, std::int32_t slot) {
  const BattleUnit* unit = (slot >= 0 && slot < kBattleSlots) ? units[slot] : nullptr;
  if (unit == nullptr) return;
  const std::int32_t width = unit->Width();
  if (width <= 2) return;
  for (std::int32_t row = 0; row < grid.rows; ++row) {
    for (std::int32_t k = 0; k < kGridColumns - 2; ++k) {
      const std::uint8_t beside = grid.At(k + 1, row)->height;
      if (beside != 0 && beside <= 15) continue;
      if (width >= 4) RemoveIfPlaced(grid, k, row);
      if (width >= 3) {
        const std::uint8_t after = grid.At(k + 2, row)->height;
        if (after >= 1 && after <= 15) {
          RemoveCell(grid, k + 2, row);
          // Steps past the cell just removed; otherwise it would count as a new gap and the
          // removal would eat its way along the row.
          ++k;
        }
      }
    }
  }
}

// Takes out cells on the edges of the slot's rectangle and leaves its interior. The bounds are
// used directly as grid columns and rows, and a rectangle without extent in both directions
// removes nothing.
void Battle::RemoveBounds(BattleGrid& grid, std::int32_t slot) {
  if (slot < 0 || slot >= kBattleSlots) return;
  const std::int32_t x0 = unitBounds[slot][0];
  const std::int32_t y0 = unitBounds[slot][1];
  const std::int32_t x1 = unitBounds[slot][2];
  const std::int32_t y1 = unitBounds[slot][3];
  if (x1 > x0) {
    for (std::int32_t r = y0; r < y1; ++r) {
      RemoveCell(grid, x0, r);
      RemoveCell(grid, x1, r);
    }
  }
  if (y1 > y0) {
    for (std::int32_t c = x0; c < x1; ++c) {
      RemoveCell(grid, c, y0);
      RemoveCell(grid, c, y1);
    }
  }
}

void Battle::ClearSearch(SearchCell* buffer, const BattleGrid& grid) {
  // Bytes of 0xFF read as -1 in the signed step count, FindPath's mark for an unvisited cell.
  // Clear the buffer before each search, or old visits would block the new one.
  std::memset(buffer, 0xFF, sizeof(SearchCell) * kGridColumns * std::max(grid.rows, 0));
}

// Searches breadth first from start and records in buffer the step count and the direction by
// which each cell was entered. On success the start cell's direction is replaced by the first step
// to take; if goal equals start, it stays kNoDirection. A goal outside the grid is never reached
// and gives false.
bool Battle::FindPath(SearchCell* buffer, const BattleGrid& grid, GridPos goal, GridPos start,
                      std::int32_t startDirection) {
  const GridCell* startCell = grid.At(start.column, start.row);
  if (startCell == nullptr) return false;
  const auto index = [](std::int32_t column, std::int32_t row) {
    return row * kGridColumns + column;
  };
  buffer[index(start.column, start.row)] = SearchCell{0, kNoDirection, 0xFF};
  searchQueue.head = 0;
  searchQueue.tail = 0;
  QueuePush(searchQueue,
            SearchEntry{start.column, start.row, startCell->height, kNoDirection << 16});

  std::int32_t s = startDirection & 7;
  bool found = false;
  SearchEntry at{};
  while (QueuePop(searchQueue, at)) {
    if (at.x == goal.column && at.y == goal.row) {
      found = true;
      break;
    }
    const GridCell& cell = *grid.At(at.x, at.y);
    // An entry's info holds the direction back to the previous cell from bit 16 up and the step
    // count in the low 16 bits.
    const std::int32_t cameFrom = (at.info >> 16) & 0xFF;
    const std::int32_t steps = at.info & 0xFFFF;
    // Either mask admits a neighbour here; the height test below decides whether it can be walked
    // to in this direction. Cells taken out by RemoveCell appear in neither mask.
    const std::uint8_t mask = cell.stepOut | cell.stepIn;
    // Four of the eight directions are tried, all of the same parity as startDirection: 1 gives 1,
    // 3, 7, 5. Reversing s for the next cell changes the order, which settles ties between equally
    // short paths, but never the parity.
    const std::int32_t order[4] = {s, (s + 2) & 7, (s + 6) & 7, (s + 4) & 7};
    s = (s + 4) & 7;
    for (const std::int32_t l : order) {
      if (l == cameFrom || (mask & (1 << l)) == 0) continue;
      const DirectionPair step = DirectionTable[static_cast<std::size_t>(l)];
      const std::int32_t column = at.x + step.dx;
      const std::int32_t row = at.y + step.dy;
      const GridCell* next = grid.At(column, row);
      if (next == nullptr) continue;
      const std::int32_t u = next->height;
      // Climb at most 1, drop at most 4.
      if (at.height - u >= 5 || u - at.height > 1) continue;
      SearchCell& visit = buffer[index(column, row)];
      // The first visit comes by a shortest route, so later ones are ignored.
      if (visit.steps != -1) continue;
      visit.steps = static_cast<std::int16_t>(steps + 1);
      visit.direction = static_cast<std::uint8_t>(l);
      QueuePush(searchQueue, SearchEntry{column, row, u, ((l ^ 4) << 16) | (steps + 1)});
    }
  }
  searchQueue.head = 0;
  searchQueue.tail = 0;
  if (!found) return false;

  // Walk back to the start; the cell next to it tells the first step.
  std::int32_t column = goal.column;
  std::int32_t row = goal.row;
  std::uint8_t first = kNoDirection;
  while (column != start.column || row != start.row) {
    const std::uint8_t direction = buffer[index(column, row)].direction;
    if (direction == kNoDirection) break;
    // Overwritten at every cell on the way back, so it ends as the direction that entered the cell
    // next to the start.
    first = direction;
    const DirectionPair step = DirectionTable[direction & 7];
    column -= step.dx;
    row -= step.dy;
  }
  buffer[index(start.column, start.row)].direction = first;
  return true;
}
