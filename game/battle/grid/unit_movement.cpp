// Footprint distances, occupancy, movement goals and the units' cell-by-cell steps.
#include "game/battle/grid/unit_movement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/battle/control/battle.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/directions.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/field/maps/map.h"

namespace {

// Actor status bits of a unit no distance is measured to.
constexpr std::int32_t kOutOfReach = 0x80 | 0x02;
// Clock units of a 4-frame pause and of a pushed cell.
constexpr std::int32_t kPauseUnits = 1024;
// StepUnit turns frames into units with a factor of 256, so at that rate a pushed cell takes 6
// frames.
constexpr std::int32_t kPushUnitsPerCell = 1536;
// The speed stat (record word 24).
constexpr int kSpeedStat = 4;

// This table and the next two are indexed by the side's facing halved: 0 left, 1 up, 2 right, 3
// down. Depths count cells from the view's left edge for left and right, from its top edge for up
// and down.
constexpr std::int32_t kHomeDepths[4] = {23, 15, 9, 5};
// HomeCell scans a line along entry i and changes lines along entry i + 1, which leads away from
// the middle of the view: a side facing left scans upward, then moves one column right.
constexpr DirectionPair kHomeScan[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr std::int32_t kHomeStep[4] = {2, 1, -2, -1};

// The row takes Y + Z because the grid is laid out as on screen, while z stays the map height.
// Turning a result back into a map position therefore needs y = row + originY - z.
BattleCell GridPosition(const BattleGrid& grid, const Actor& actor) {
  return BattleCell{actor.X - grid.originX, actor.Y + actor.Z - grid.originY, actor.Z};
}

// Answers one of the four straight directions: 0 left, 2 up, 4 right, 6 down. A tie goes to the
// vertical one, so dx 3, dy -3 gives 2, and no offset at all gives 6.
std::int32_t Toward(std::int32_t dx, std::int32_t dy) {
  if (std::abs(dy) < std::abs(dx)) return dx < 0 ? 0 : 4;
  return dy < 0 ? 2 : 6;
}

// The grid storage a movement step works on, freed with every younger temporary block.
struct GridWork {
  // Both arrays share one block, grid cells first. A row of 64 three-byte cells takes 192 bytes, a
  // multiple of 4, so the search cells behind them keep a 4-byte alignment. An empty grid still
  // reserves one row. copy.rows is 0 at this point, so copy.At answers null until the rows are
  // set.
  explicit GridWork(const BattleGrid& grid)
      : block(sizeof(GridCell) * kGridColumns * std::max(grid.rows, 1) +
              sizeof(SearchCell) * kGridColumns * std::max(grid.rows, 1)) {
    copy.cells = static_cast<GridCell*>(block.Get());
    search = reinterpret_cast<SearchCell*>(copy.cells + kGridColumns * std::max(grid.rows, 1));
  }
  TempBlock block;
  BattleGrid copy;
  SearchCell* search = nullptr;
};

}  // namespace

FootprintExtents FootprintOf(std::int32_t width) {
  switch (width) {
    case 2:
      return {0, 1};
    case 3:
      return {1, 1};
    case 4:
      return {1, 2};
    default:
      // Widths 0 and 1, and any width no unit has, cover their own column only.
      return {0, 0};
  }
}

// Measures the gap between two footprints, with rows and columns as on screen; half the shorter of
// the two is taken off for diagonal travel. Two width 2 units on one level at (0,0) and (5,2) have
// a column gap of 5 - 1 = 4 and a row gap of 2, which gives 2 + 4 - 1 = 5. Zero means same row,
// overlapping columns and overlapping heights, which is what Occupant tests for.
std::int32_t Battle::Distance(const BattleCell& a, const BattleCell& b, std::int32_t widthA,
                              std::int32_t widthB, std::int32_t heightA, std::int32_t heightB,
                              std::int32_t extra) {
  const FootprintExtents ea = FootprintOf(widthA);
  const FootprintExtents eb = FootprintOf(widthB);
  // The extents that face each other are the right one of the left unit and the left one of the
  // right unit; widths 2 and 4 are lopsided, so swapping them would shift the gap by a cell.
  const std::int32_t facing = a.x < b.x ? ea.right + eb.left : ea.left + eb.right;
  const std::int32_t g = std::max(std::abs(b.x - a.x) - facing, 0);
  const std::int32_t r = std::abs(b.y - a.y);
  // The lower unit's height counts, plus the caller's tolerance: with height 3 and no extra, a
  // difference of 2 levels still costs nothing and 3 levels cost 1.
  const std::int32_t h =
      std::max(std::abs(b.z - a.z) - extra - (a.z < b.z ? heightA : heightB) + 1, 0);
  return r + g + h - std::min(g, r) / 2;
}

// An empty slot, a slot out of range and a unit out of reach give the same kFarAway, so callers
// can compare the result with a range without checking the units first.
std::int32_t Battle::UnitDistance(std::int32_t slot, std::int32_t target,
                                  std::int32_t extra) const {
  if (slot < 0 || slot >= kBattleSlots || target < 0 || target >= kBattleSlots) return kFarAway;
  const BattleUnit* a = units[slot];
  const BattleUnit* b = units[target];
  if (a == nullptr || b == nullptr) return kFarAway;
  if ((a->actor.actor.Status & kOutOfReach) != 0 || (b->actor.actor.Status & kOutOfReach) != 0)
    return kFarAway;
  return Distance(GridPosition(grid, a->actor.actor), GridPosition(grid, b->actor.actor),
                  a->Width(), b->Width(), a->Height(), b->Height(), extra);
}

// Takes the cell in map coordinates and measures it as if something of width 2 and height 1 stood
// there.
std::int32_t Battle::CellDistance(const BattleCell& cell, std::int32_t slot) const {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return kFarAway;
  const BattleUnit& unit = *units[slot];
  const BattleCell at{cell.x - grid.originX, cell.y + cell.z - grid.originY, cell.z};
  return Distance(at, GridPosition(grid, unit.actor.actor), 2, unit.Width(), 1, unit.Height(), 0);
}

// Tells who would overlap the unit if it stood on the map position, with -1 for nobody. Battle
// units are tried before field actors, and the answer does not say whether it is a slot or an
// actor index; ApproachCell relies only on the -1.
std::int32_t Battle::Occupant(std::int32_t slot, std::int32_t x, std::int32_t y,
                              std::int32_t z) const {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return -1;
  const BattleUnit& self = *units[slot];
  // A unit that is itself out of the way blocks and is blocked by nothing, so the place counts as
  // free.
  if ((self.actor.actor.Status & kOutOfWay) != 0) return -1;
  const BattleCell place{x - grid.originX, y + z - grid.originY, z};
  const std::int32_t width = self.Width();
  const std::int32_t height = self.Height();
  for (std::int32_t s = 0; s < kBattleSlots; ++s) {
    const BattleUnit* other = units[s];
    if (s == slot || other == nullptr || (other->actor.actor.Status & kOutOfWay) != 0) continue;
    if (Distance(place, GridPosition(grid, other->actor.actor), width, other->Width(), height,
                 other->Height(), 0) <= 0)
      return s;
  }
  const Game& game = *Game::Instance();
  // Only actors below actorBase are looked at here; the battle units were handled by slot above,
  // where the unit itself is skipped.
  for (std::int32_t a = 0; a < actorBase && game.actors != nullptr; ++a) {
    const Actor* actor = game.actors[a];
    if (actor == nullptr || (actor->Status & kOutOfWay) != 0) continue;
    if (Distance(place, GridPosition(grid, *actor), width, kFieldActorWidth, height,
                 kFieldActorHeight, 0) <= 0)
      return a;
  }
  return -1;
}

std::int32_t Battle::DirectionToward(const Actor& from, const Actor& to) {
  return Toward(to.X - from.X, (to.Y + to.Z) - (from.Y + from.Z));
}

namespace {

// The facing of a unit's own side: the battle's for the player side, the opposite for enemies.
std::int32_t SideFacing(const Battle& battle, const BattleUnit& unit) {
  // Flipping bit 2 turns a direction round, 0 to 4 and 2 to 6. The mask then drops a diagonal to a
  // straight direction: facing 3 becomes 2 for the player side and 6 for enemies.
  const std::int32_t s = (unit.flags & kUnitPlayerSide) != 0 ? battle.facing : battle.facing ^ 4;
  return s & 6;
}

}  // namespace

std::int32_t Battle::HomeDepth(std::int32_t slot) const {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return kHomeDepths[0];
  return kHomeDepths[SideFacing(*this, *units[slot]) / 2];
}

// Tests the strip of the view behind the side's line. The view counts as 33 by 21 cells, and
// scroll pixels are divided by 16 to get its first cell. Facing left the strip is columns 23 to
// 32, facing right columns 0 to 9, facing up rows 15 to 20, facing down rows 0 to 5.
bool Battle::InHomeArea(std::int32_t slot) const {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return false;
  const Map& map = *Game::Instance()->scene;
  const std::int32_t vx = map.scrollX / 16;
  const std::int32_t vy = map.scrollY / 16;
  const Actor& actor = units[slot]->actor.actor;
  const std::int32_t depth = HomeDepth(slot);
  const bool wholeColumns = vx <= actor.X && actor.X < vx + 33;
  const bool wholeRows = vy <= actor.Y && actor.Y < vy + 21;
  switch (SideFacing(*this, *units[slot])) {
    case 0:
      return vx + depth <= actor.X && actor.X < vx + 33 && wholeRows;
    case 2:
      return wholeColumns && vy + depth <= actor.Y && actor.Y < vy + 21;
    case 4:
      return vx <= actor.X && actor.X < vx + depth + 1 && wholeRows;
    default:
      return wholeColumns && vy <= actor.Y && actor.Y < vy + depth + 1;
  }
}

// Finds a battlefield cell in the unit's own part of the view, and as a side effect sets
// kUnitHolding while the unit is outside its home area and clears it inside.
bool Battle::HomeCell(BattleCell& out, std::int32_t slot) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return false;
  BattleUnit& unit = *units[slot];
  if (InHomeArea(slot)) {
    unit.flags &= ~kUnitHolding;
  } else {
    unit.flags |= kUnitHolding;
  }
  const Map& map = *Game::Instance()->scene;
  const std::int32_t vx = map.scrollX / 16;
  const std::int32_t vy = map.scrollY / 16;
  const std::int32_t side = SideFacing(*this, unit) / 2;
  const std::int32_t first = (unit.flags & kUnitPlayerSide) != 0 ? 0 : 8;
  // Slots are staggered over three depths, each further from the middle: facing left gives 23, 25
  // and 27, facing right 9, 7 and 5. Enemy slots count from 8, so their stagger starts afresh.
  const std::int32_t depth = HomeDepth(slot) + ((slot - first) % 3) * kHomeStep[side];
  const Actor& actor = unit.actor.actor;
  const bool vertical = facing == 2 || facing == 6;
  // The unit keeps its own position along the line and takes only the depth from the table, so it
  // walks back more or less straight.
  std::int32_t column = vertical ? actor.X - vx : depth;
  std::int32_t row = vertical ? depth : actor.Y - vy;
  const std::int32_t perLine = vertical ? 32 : 20;
  const std::int32_t lines = vertical ? 3 : 4;
  const DirectionPair along = kHomeScan[side];
  const DirectionPair across = kHomeScan[(side + 1) % 4];
  std::int32_t lastColumn = column;
  std::int32_t lastRow = row;
  for (std::int32_t line = 0; line < lines; ++line) {
    for (std::int32_t i = 0; i < perLine; ++i) {
      const std::int32_t x = vx + column;
      const std::int32_t y = vy + row;
      // The grid row of a map cell depends on its height, so the top height has to be known before
      // the grid can be asked.
      const std::int32_t top = map.GetTopHeight(x, y);
      const GridCell* cell = grid.At(x - grid.originX, y + top - grid.originY);
      if (cell != nullptr && cell->height != 0) {
        // Keep the screen row of the cell found when its grid height differs from the top.
        out = BattleCell{x, y + top - cell->height, cell->height};
        return true;
      }
      lastColumn = column;
      lastRow = row;
      // Remainders as C takes them: a scan leftward or upward runs past the view's edge.
      column = (column + along.dx) % 32;
      row = (row + along.dy) % 20;
    }
    column = (column + across.dx) % 32;
    row = (row + across.dy) % 20;
  }
  // With no battlefield cell found, the last place tried becomes the goal at the unit's present
  // height. The answer is still true, and MoveUnits then deals with a goal that may have no path.
  out = BattleCell{vx + lastColumn, vy + lastRow, actor.Z};
  return true;
}

// Picks the nearest free cell on the four sides of the command's target. It answers false without
// a target or when both already stand on the same position.
bool Battle::ApproachCell(BattleCell& out, std::int32_t slot) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return false;
  const BattleUnit& unit = *units[slot];
  const std::int32_t targetSlot = unit.command.targetSlot;
  if (targetSlot < 0 || targetSlot >= kBattleSlots || units[targetSlot] == nullptr) return false;
  const BattleUnit& target = *units[targetSlot];
  const BattleCell self = GridPosition(grid, unit.actor.actor);
  const BattleCell at = GridPosition(grid, target.actor.actor);
  if (self.x == at.x && self.y == at.y && self.z == at.z) return false;
  const FootprintExtents mine = FootprintOf(unit.Width());
  const FootprintExtents theirs = FootprintOf(target.Width());
  // The left and right places leave room for both footprints: two width 2 units end up 2 columns
  // apart, so their cells touch without overlapping. The height is filled in once the cell is
  // known.
  const BattleCell sides[4] = {
      {at.x - theirs.left - mine.right - 1, at.y, 0},
      {at.x, at.y - 1, 0},
      {at.x + theirs.right + mine.left + 1, at.y, 0},
      {at.x, at.y + 1, 0},
  };
  bool found = false;
  BattleCell best{};
  std::int32_t bestDistance = 0;
  for (std::int32_t i = 0; i < 4; ++i) {
    // The first side tried depends on the slot. As a later side must be strictly nearer to win,
    // units with equal distances to several sides tend to spread around the target.
    BattleCell candidate = sides[(slot + i) % 4];
    const GridCell* cell = grid.At(candidate.x, candidate.y);
    // A side more than 2 levels above or below the target does not count as beside it.
    if (cell == nullptr || cell->height == 0 || std::abs(cell->height - at.z) > 2) continue;
    candidate.z = cell->height;
    const std::int32_t mapX = candidate.x + grid.originX;
    const std::int32_t mapY = candidate.y + grid.originY - candidate.z;
    if (Occupant(slot, mapX, mapY, candidate.z) != -1) continue;
    const std::int32_t d =
        Distance(self, candidate, unit.Width(), unit.Width(), unit.Height(), unit.Height(), 0);
    if (!found || d < bestDistance) {
      found = true;
      best = candidate;
      bestDistance = d;
    }
  }
  // When no side is usable the target's own cell is the goal, so the unit still heads its way.
  if (!found) best = at;
  out = BattleCell{best.x + grid.originX, best.y + grid.originY - best.z, best.z};
  return true;
}

// A false answer means the unit has nowhere to go, and MoveUnits leaves it without a direction.
bool Battle::MoveGoal(BattleCell& out, std::int32_t slot) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return false;
  const BattleCommand& command = units[slot]->command;
  switch (command.targetMode) {
    case kModeApproach:
      return ApproachCell(out, slot);
    case kModeCellHold:
    case kModeCell:
      out = BattleCell{command.targetX, command.targetY, command.targetZ};
      return true;
    case kModeReturnHome:
      return HomeCell(out, slot);
    default:
      return false;
  }
}

// Works in two passes: the first gives each unit its direction from the positions before the move,
// the second starts the steps. StepUnit builds its own grid again, since units stepped earlier in
// the second pass may have taken a cell meanwhile.
void Battle::MoveUnits() {
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    Actor& actor = unit->actor.actor;
    // A unit that gets no direction below still reaches StepUnit, which must be able to finish a
    // fall or a landing pause without starting a walk.
    actor.Vec = -1;
    BattleCell goal{};
    if ((unit->readiness & kMayMove) == 0 || !MoveGoal(goal, slot)) continue;
    GridWork work(grid);
    PrepareGrid(work.copy, slot, unit->command.targetSlot, -1);
    if (unit->Width() > 2) RemoveForWidth(work.copy, slot);
    RemoveBounds(work.copy, slot);
    const BattleCell from = GridPosition(grid, actor);
    const GridPos start{from.x, from.y};
    const GridPos to{goal.x - grid.originX, goal.y + goal.z - grid.originY};
    const std::int32_t startDirection = actor.PtnNo & 6;
    std::int32_t first = kNoDirection;
    // The search storage is used for up to two searches, so it has to be cleared before each one.
    ClearSearch(work.search, work.copy);
    if (FindPath(work.search, work.copy, to, start, startDirection)) {
      // After a successful search the entry at the unit's own cell holds the direction of its
      // first step; the rest of the path is searched anew at the next step.
      first = work.search[start.row * kGridColumns + start.column].direction;
    } else {
      // Other units may wall the goal off: a path that ignores them still leads the way.
      ClearSearch(work.search, grid);
      if (FindPath(work.search, grid, to, start, startDirection)) {
        first = work.search[start.row * kGridColumns + start.column].direction;
      } else {
        first = Toward(goal.x - actor.X, (goal.y + goal.z) - (actor.Y + actor.Z));
      }
    }
    // The search succeeded but leaves no step to take. The unit turns to its target if it has one;
    // otherwise its command is ended, by standing by on the player side and by a reset for
    // enemies.
    if (first == kNoDirection) {
      const std::int32_t targetSlot = unit->command.targetSlot;
      if (targetSlot < 0 || targetSlot >= kBattleSlots || units[targetSlot] == nullptr) {
        if ((unit->flags & kUnitPlayerSide) != 0) {
          SetCommand(slot, kCommandStandBy, -1, -1, -1, kModeIdle, 0, 0, 0);
        } else {
          ResetCommand(slot);
        }
      } else {
        unit->Face(DirectionToward(actor, units[targetSlot]->actor.actor));
      }
    } else {
      actor.Vec = first;
      unit->Face(first);
    }
  }
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    if (units[slot] == nullptr || (units[slot]->flags & kUnitAbsent) != 0) continue;
    StepUnit(slot, StepFrames(slot));
  }
}

// Gives the frames for one cell, in multiples of 4 from 4 to 100, with 20 at the reference speed.
// With refSpeed 100 and speed 50, a player unit gets 50 * 20 / 100 + 20 = 30, rounded to 32; an
// enemy, whose difference weighs double, gets 40.
std::int32_t Battle::StepFrames(std::int32_t slot) const {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return 20;
  const BattleUnit& unit = *units[slot];
  const bool player = (unit.flags & kUnitPlayerSide) != 0;
  // A hero without speed would divide by zero: every unit then walks at the normal pace.
  double x = 0.0;
  if (refSpeed > 0) {
    x = static_cast<double>(refSpeed - unit.stats.Stat(kSpeedStat)) * (player ? 20 : 40) / refSpeed;
  }
  const std::int32_t c =
      std::clamp(static_cast<std::int32_t>(x) + 20, player ? 4 : 2, std::int32_t{100});
  return (c + 2) / 4 * 4;
}

// Starts the unit's next movement phase once the previous one is over, that is, when Interval is 0
// again. On the ground this is a pause or a walk to the next cell, in the air one stage of a fall.
// The new position is set at once; Interpolate shows the way there.
void Battle::StepUnit(std::int32_t slot, std::int32_t frames) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  Actor& actor = unit.actor.actor;
  if (actor.Interval != 0) return;
  const std::uint32_t now = GameClock();
  if (actor.Z == actor.Ground) {
    if (actor.VecZ != 0) {
      // A 4-frame pause after a climb or a landing.
      actor.VecZ = 0;
      actor.BaseTime = static_cast<std::int32_t>(now);
      actor.Interval = kPauseUnits;
    } else if (actor.Vec >= 0) {
      GridWork work(grid);
      PrepareGrid(work.copy, slot, unit.command.targetSlot, -1);
      if (unit.Width() > 2) RemoveForWidth(work.copy, slot);
      RemoveBounds(work.copy, slot);
      DirectionPair step{};
      DirectionVector(step, actor.Vec);
      const BattleCell at = GridPosition(grid, actor);
      // The cell is checked again because the direction may come from a straight line or from a
      // search without other units, and others may have moved since.
      const GridCell* next = work.copy.At(at.x + step.dx, at.y + step.dy);
      const std::int32_t t = next != nullptr ? next->height : 0;
      // A removed or missing cell is never stepped onto, even by a straight step toward a
      // goal no path reaches: the unit waits on its cell and tries again.
      if (t != 0 && actor.Z - t < 5 && t - actor.Z <= 1) {
        // Y + Z is the grid row, so with Z unchanged Y moves by the grid step. A lower cell
        // changes only Ground here; the next calls then take the falling branch.
        actor.X += step.dx;
        actor.Y += step.dy;
        if (actor.Z < t) actor.VecZ = 1;
        actor.Ground = t;
        actor.BaseTime = static_cast<std::int32_t>(now);
        actor.Interval = frames * 256;
        if (actor.VecZ != 0) {
          // A climb moves one row up per level.
          actor.Y -= actor.VecZ;
          actor.Z += actor.VecZ;
        }
      }
    }
  } else {
    // The fall speeds up by one level a stage. Y rises by what Z loses, which keeps the grid row
    // fixed.
    actor.VecZ -= 1;
    actor.Y -= actor.VecZ;
    actor.Z += actor.VecZ;
    actor.BaseTime = static_cast<std::int32_t>(now);
    actor.Interval = kPauseUnits;
    if (actor.Z < actor.Ground) {
      // The last stage may go too far, and Y must give back the same amount as Z. From 4 levels up
      // the stages are 1, 2 and 3, reaching -2; Z returns to 0 and Y ends 4 higher, not 6.
      const std::int32_t overshoot = actor.Z - actor.Ground;
      actor.Z = actor.Ground;
      actor.Y += overshoot;
      actor.Interval = ((overshoot * 4) / actor.VecZ) * 256;
    }
  }
  // The flag marks a climb or fall not yet settled, including the landing until its pause has
  // cleared VecZ. A walk on level ground does not set it. PushUnit refuses units that carry it.
  if (actor.Z != actor.Ground || actor.VecZ != 0) {
    unit.flags |= kUnitStepping;
  } else {
    unit.flags &= ~kUnitStepping;
  }
}

// Slides the unit up to a number of cells over level ground, stopping before a climb, a drop of
// more than 4 levels or a cell off the battlefield.
void Battle::PushUnit(std::int32_t slot, std::int32_t direction, std::int32_t cells) {
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  if ((unit.flags & kUnitStepping) != 0) return;
  Actor& actor = unit.actor.actor;
  GridWork work(grid);
  PrepareGrid(work.copy, slot, -1, -1);
  if (unit.Width() > 2) RemoveForWidth(work.copy, slot);
  RemoveBounds(work.copy, slot);
  const std::int32_t d = direction & 7;
  DirectionPair step{};
  DirectionVector(step, d);
  BattleCell at = GridPosition(grid, actor);
  const GridCell* cell = work.copy.At(at.x, at.y);
  std::int32_t height = cell != nullptr ? cell->height : 0;
  std::int32_t budget = cells;
  bool moved = false;
  // Either direction of passage will do, so a push can also take a unit down where only the way up
  // is marked; the height test below still rules out climbs.
  while (budget > 0 && cell != nullptr && ((cell->stepOut | cell->stepIn) & (1 << d)) != 0) {
    const GridCell* next = work.copy.At(at.x + step.dx, at.y + step.dy);
    if (next == nullptr || next->height == 0) break;
    const std::int32_t t = next->height;
    if (t > height || height - t > 4) break;
    // A diagonal cell costs 2 and may overdraw the budget: 3 cells along a diagonal move the unit
    // twice and leave -1, so the slide lasts (3 + 1) * 6 = 24 frames.
    budget -= (d & 1) != 0 ? 2 : 1;
    at.x += step.dx;
    at.y += step.dy;
    cell = next;
    moved = true;
    const bool dropped = t != height;
    height = t;
    // A drop ends the slide, because the unit has to fall to that cell's height before moving on.
    if (dropped) break;
  }
  if (moved) {
    actor.X = at.x + grid.originX;
    // The unit keeps its height and falls from there; its screen row is the cell's.
    actor.Y = at.y + grid.originY - actor.Z;
    actor.Ground = height;
    actor.BaseTime = static_cast<std::int32_t>(GameClock());
    actor.Interval = (cells - budget) * kPushUnitsPerCell;
    unit.flags |= kUnitInterpolating;
  } else {
    actor.Interval = 0;
  }
}

// Interpolate comes first, as it may end the current phase and let StepUnit start a fall or pause
// in the same call. Vec is cleared so that no walk begins, which is why 0 frames can be passed.
void Battle::UpdateMovingUnits() {
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->flags & kUnitInterpolating) == 0) continue;
    Interpolate(unit->actor.actor);
    unit->actor.actor.Vec = -1;
    StepUnit(slot, 0);
  }
}

void Battle::Interpolate(Actor& actor) {
  const Game& game = *Game::Instance();
  const std::uint32_t clock = static_cast<std::uint32_t>(actionClockBase) + game.frameCounterA;
  // The unsigned difference stays right when the clock wraps between the start of the step and
  // now.
  const auto e = static_cast<std::int32_t>(clock - static_cast<std::uint32_t>(actor.BaseTime));
  // Progress runs from 0 to 65536. Shifted right by 12, a full step gives 16 display units a cell:
  // halfway over one cell, 32768 becomes 8.
  const std::int64_t t =
      e < actor.Interval ? std::int64_t{e} * 65536 / actor.Interval : std::int64_t{65536};
  actor.DispPosX = static_cast<std::int16_t>((t * (actor.X - actor.OldX)) >> 12) + actor.OldX * 16;
  actor.DispPosY = static_cast<std::int16_t>((t * (actor.Y - actor.OldY)) >> 12) + actor.OldY * 16;
  if (actor.Y != actor.OldY || actor.Z == actor.OldZ) {
    actor.DispPosZ =
        actor.OldZ * 16 + static_cast<std::int32_t>((t * (actor.Z - actor.OldZ)) >> 12);
  } else {
    // A change of height alone shows at the end of the step.
    actor.DispPosZ = t >= 65536 ? actor.Z * 16 : actor.OldZ * 16;
  }
  // The end of the phase becomes the start of the next one, and the cleared Interval is what lets
  // StepUnit act again.
  if (e >= actor.Interval) {
    actor.OldX = actor.X;
    actor.OldY = actor.Y;
    actor.OldZ = actor.Z;
    actor.OldGround = actor.Ground;
    actor.Interval = 0;
    actor.BaseTime = static_cast<std::int32_t>(game.state->Time);
  }
}
