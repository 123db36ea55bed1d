/*
 * Checks distances, single steps, pushes, goals and whole frames of movement. Moves write the
 * actor's place at once: StepUnit and PushUnit set the new position and an Interval, and
 * Interpolate shows the way there from the old one. StepUnit does nothing while Interval runs, so
 * tests set it to 0 to reach the next phase of a step. MoveUnits joins the parts, picking a
 * direction from the command and stepping units that may move. Positions are often compared as map
 * y plus height, the grid row, which a finished sideways climb or drop leaves unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/battle/grid/grid_fixture.h"

namespace gridtest {
namespace {

// ---- Distances and occupancy ---------------------------------------------------------------

struct DistanceCase {
  const char* name;
  BattleCell a;
  BattleCell b;
  std::int32_t widthA, widthB, heightA, heightB, extra;
  std::int32_t expected;
};

// The expected values are the column gap between the nearest edges, plus the row gap, less half
// the smaller of the two, plus the height gap. For widths 3 and 0 the footprints are 9..11 and
// 13..13: 2 + 4 - 1 = 5. With the other unit above, the lower one's top level is 2 + 3 - 1 = 4, so
// 8 - 4 = 4 joins the 4 rows to make 8, and an extra of 2 takes it to 6.
TEST(BattleDistanceTest, FootprintGapsAddRowsAndHeightsWithHalfTheDiagonalOff) {
  const DistanceCase cases[] = {
      {"same cell", {10, 5, 2}, {10, 5, 2}, 2, 2, 3, 3, 0, 0},
      {"overlapping by a column", {10, 5, 2}, {11, 5, 2}, 2, 2, 3, 3, 0, 0},
      {"side by side", {10, 5, 2}, {12, 5, 2}, 2, 2, 3, 3, 0, 1},
      {"width 1 left of width 4", {10, 5, 2}, {15, 5, 2}, 1, 4, 3, 3, 0, 4},
      {"width 1 right of width 4", {15, 5, 2}, {10, 5, 2}, 1, 4, 3, 3, 0, 3},
      {"width 3 and width 0, rows apart", {10, 5, 2}, {13, 9, 2}, 3, 0, 3, 3, 0, 5},
      {"above: the lower unit's height counts", {10, 5, 2}, {10, 9, 8}, 2, 2, 3, 5, 0, 8},
      {"extra reach in height", {10, 5, 2}, {10, 9, 8}, 2, 2, 3, 5, 2, 6},
      {"below: the other's height counts", {10, 5, 8}, {10, 9, 2}, 2, 2, 1, 5, 0, 6},
      {"negative extra on level ground", {10, 5, 2}, {12, 5, 2}, 2, 2, 3, 3, -1, 1},
  };
  for (const DistanceCase& c : cases) {
    EXPECT_EQ(Battle::Distance(c.a, c.b, c.widthA, c.widthB, c.heightA, c.heightB, c.extra),
              c.expected)
        << c.name;
  }
}

TEST(BattleDistanceTest, FootprintExtentsByWidth) {
  // Extents count columns beside the unit's own, and the uneven one goes right: width 2 covers x
  // and x + 1, width 4 covers x - 1 to x + 2. Widths 0 and 5 still keep the unit's own column.
  const std::int32_t left[] = {0, 0, 0, 1, 1, 0};
  const std::int32_t right[] = {0, 0, 1, 1, 2, 0};
  for (std::int32_t w = 0; w <= 5; ++w) {
    EXPECT_EQ(FootprintOf(w).left, left[w]) << w;
    EXPECT_EQ(FootprintOf(w).right, right[w]) << w;
  }
}

TEST_F(GridTest, OccupantNamesTheUnitOrFieldActorTouchingThePlace) {
  HandGrid(10);
  Fill(0, 0, 63, 9, 2);
  GridTestUnit& self = PlaceUnit(0, 5, 5);
  PlaceUnit(9, 20, 5);
  PlaceFieldActor(2, 40, 5, 2);
  const auto mapY = [&](std::int32_t row) { return row + battle_->grid.originY - 2; };
  // The mover would cover 19 and 20, and slot 9 stands on 20 and 21. The result is the unit's
  // slot, a field actor's own index as for 2 below, or -1 for a free place.
  EXPECT_EQ(battle_->Occupant(0, 19, mapY(5), 2), 9);
  EXPECT_EQ(battle_->Occupant(0, 17, mapY(5), 2), -1);
  EXPECT_EQ(battle_->Occupant(0, 39, mapY(5), 2), 2);
  EXPECT_EQ(battle_->Occupant(0, 30, mapY(5), 2), -1);
  // Its own place never counts.
  EXPECT_EQ(battle_->Occupant(0, 5, mapY(5), 2), -1);
  // A unit out of play blocks nothing and is blocked by nothing.
  self.actor.actor.Status = 0x20;
  EXPECT_EQ(battle_->Occupant(0, 19, mapY(5), 2), -1);
  self.actor.actor.Status = 0;
  battle_->units[9]->actor.actor.Status = 0x80;
  EXPECT_EQ(battle_->Occupant(0, 19, mapY(5), 2), -1);
}

TEST_F(GridTest, HiddenUnitsAreFarAway) {
  HandGrid(10);
  Fill(0, 0, 63, 9, 2);
  PlaceUnit(0, 5, 5);
  PlaceUnit(9, 10, 5);
  EXPECT_EQ(battle_->UnitDistance(0, 9, 0), 4);
  // A cell counts as a two-wide, one-high footprint; it is given as a map position.
  const BattleCell cell{8 + battle_->grid.originX, 5 + battle_->grid.originY - 2, 2};
  EXPECT_EQ(battle_->CellDistance(cell, 9), 1);
  battle_->units[9]->actor.actor.Status = 0x02;
  EXPECT_EQ(battle_->UnitDistance(0, 9, 0), kFarAway);
  battle_->units[9]->actor.actor.Status = 0x80;
  EXPECT_EQ(battle_->UnitDistance(9, 0, 0), kFarAway);
  EXPECT_EQ(battle_->UnitDistance(0, 14, 0), kFarAway);
}

// ---- Step times ----------------------------------------------------------------------------

struct FramesCase {
  const char* name;
  std::int32_t refSpeed;
  bool player;
  std::uint16_t speed;
  std::int32_t frames;
};

// The table fits 20 frames plus the speed shortfall as a share of the reference, times 20 for the
// party and 40 for enemies, rounded to the nearest four with halves up. Party speed 90 gives 22
// and so 24; enemy speed 143 gives 3 and so 4. Without a positive reference the result is 20.
TEST_F(GridTest, StepFramesScaleWithSpeedAndRoundToFourFrames) {
  HandGrid(1);
  const FramesCase cases[] = {
      {"equal speed", 100, true, 100, 20},
      {"a little slower rounds down", 100, true, 95, 20},
      {"slower rounds up", 100, true, 90, 24},
      {"fast party member", 100, true, 200, 4},
      {"slowest party member", 100, true, 0, 40},
      {"fast enemy clamped to 2", 100, false, 190, 4},
      {"fast enemy computing 3", 100, false, 143, 4},
      {"slowest enemy", 100, false, 0, 60},
      {"hero without speed", 0, true, 50, 20},
      {"negative reference", -5, false, 50, 20},
  };
  for (const FramesCase& c : cases) {
    for (BattleUnit*& unit : battle_->units) unit = nullptr;
    GridTestUnit& unit = PlaceUnit(c.player ? 0 : 8, 0, 0);
    unit.stats.SetStat(4, c.speed);
    battle_->refSpeed = c.refSpeed;
    EXPECT_EQ(battle_->StepFrames(unit.slot), c.frames) << c.name;
  }
}

// ---- Steps ---------------------------------------------------------------------------------

TEST_F(GridTest, AClimbMovesARowUpThenPausesFourFrames) {
  HandGrid(3);
  Fill(0, 1, 20, 1, 2);
  Fill(11, 1, 11, 1, 3);
  Battle::ComputeStepMasks(battle_->grid);
  GridTestUnit& unit = PlaceUnit(0, 10, 1);
  Actor& actor = unit.actor.actor;
  const std::int32_t x = actor.X;
  const std::int32_t y = actor.Y;
  actor.Vec = 4;
  game_->state->Time = 0x4000;
  battle_->StepUnit(0, 20);
  EXPECT_EQ(actor.X, x + 1);
  EXPECT_EQ(actor.Y, y - 1);
  EXPECT_EQ(actor.Z, 3);
  EXPECT_EQ(actor.Ground, 3);
  EXPECT_EQ(actor.VecZ, 1);
  // Interval counts 256 to a frame, so 20 frames are 5120 and the pause of 1024 below is four.
  EXPECT_EQ(actor.Interval, 20 * 256);
  EXPECT_EQ(actor.BaseTime, 0x4000);
  EXPECT_NE(unit.flags & kUnitStepping, 0U);
  // Nothing while the step runs.
  battle_->StepUnit(0, 20);
  EXPECT_EQ(actor.X, x + 1);
  // Stands in for Interpolate, which clears Interval once the step has been shown.
  actor.Interval = 0;
  battle_->StepUnit(0, 20);
  EXPECT_EQ(actor.VecZ, 0);
  EXPECT_EQ(actor.Interval, 1024);
  EXPECT_EQ(unit.flags & kUnitStepping, 0U);
  EXPECT_EQ(GridOf(actor).x, 11);
  EXPECT_EQ(GridOf(actor).y, 1);
}

TEST_F(GridTest, ADropFallsFasterEachFrameAndLandsOnItsRow) {
  HandGrid(3);
  Fill(0, 1, 10, 1, 6);
  Fill(11, 1, 20, 1, 2);
  Battle::ComputeStepMasks(battle_->grid);
  GridTestUnit& unit = PlaceUnit(0, 10, 1);
  Actor& actor = unit.actor.actor;
  const std::int32_t y = actor.Y;
  actor.Vec = 4;
  // A drop moves the unit sideways first and keeps its height; Ground takes the new floor at 2,
  // and the gap between Z and Ground is what the later calls close.
  battle_->StepUnit(0, 8);
  EXPECT_EQ(actor.Z, 6);
  EXPECT_EQ(actor.Ground, 2);
  EXPECT_EQ(actor.Interval, 8 * 256);
  EXPECT_NE(unit.flags & kUnitStepping, 0U);
  struct Fall {
    std::int32_t vecZ, dy, z, interval;
  };
  // -1: 5; -2: 3; -3 overshoots to 0 and lands on 2 after (-2 * 4) / -3 = 2 frames.
  const Fall falls[] = {{-1, 1, 5, 1024}, {-2, 3, 3, 1024}, {-3, 4, 2, 512}};
  // For each entry dy + z is 6, so the map row grows by what the height loses and the unit stays
  // on grid row 1.
  for (const Fall& f : falls) {
    actor.Interval = 0;
    battle_->StepUnit(0, 8);
    EXPECT_EQ(actor.VecZ, f.vecZ);
    EXPECT_EQ(actor.Y, y + f.dy);
    EXPECT_EQ(actor.Z, f.z);
    EXPECT_EQ(actor.Interval, f.interval);
  }
  EXPECT_EQ(GridOf(actor).y, 1);
  actor.Interval = 0;
  // Landing needs one more call for the pause, the fifth of this drop, and the stepping flag is
  // clear after it.
  battle_->StepUnit(0, 8);
  EXPECT_EQ(actor.VecZ, 0);
  EXPECT_EQ(actor.Interval, 1024);
  EXPECT_EQ(unit.flags & kUnitStepping, 0U);
}

// A unit at height 3 whose only way on is a cell another unit holds: the straight fallback
// would step onto the removed cell and leave the field; it waits instead.
TEST_F(GridTest, AUnitNeverStepsOntoARemovedCell) {
  HandGrid(3);
  Fill(10, 1, 15, 1, 3);
  Battle::ComputeStepMasks(battle_->grid);
  GridTestUnit& unit = PlaceUnit(0, 10, 1);
  // A one-wide unit on 12 takes 11 and 12 from a two-wide mover, so the very next cell is removed.
  // From 3 to its height of 0 is a drop within the limit of four, so the heights alone would let
  // the mover step there.
  PlaceUnit(1, 12, 1, 1);
  Actor& actor = unit.actor.actor;
  const Actor start = actor;
  unit.readiness = kMayMove;
  unit.command.kind = kCommandMove;
  unit.command.targetMode = kModeCell;
  unit.command.targetX = 14 + battle_->grid.originX;
  unit.command.targetY = 1 + battle_->grid.originY - 3;
  unit.command.targetZ = 3;
  for (int frame = 0; frame < 100; ++frame) {
    battle_->MoveUnits();
    EXPECT_EQ(actor.X, start.X) << frame;
    EXPECT_EQ(actor.Y, start.Y) << frame;
    EXPECT_EQ(actor.Z, 3) << frame;
    EXPECT_EQ(actor.Ground, 3) << frame;
    // Ends any wait at once, so none of the 100 frames can pass merely because a step was still
    // running.
    actor.Interval = 0;
  }
  EXPECT_EQ(actor.Vec, 4);
}

struct PushCase {
  const char* name;
  std::int32_t direction;
  std::int32_t cells;
  std::int32_t dx, dy, ground, interval;
};

TEST_F(GridTest, PushesPayDoubleForDiagonalsAndStopAtADrop) {
  // A push spends one of its cells on a straight move and two on a diagonal, and goes on while
  // some are left: 3 pays for a first diagonal, and the 1 left still buys a second, so 4 are timed
  // at 1536, six frames, each. Going left, the unit enters column 9 at level 2, then 8 at level 1,
  // and stops there with a cell unspent.
  const PushCase cases[] = {
      {"straight", 4, 3, 3, 0, 2, 3 * 1536},
      {"diagonal", 5, 3, 2, 2, 2, 4 * 1536},
      {"down a level", 0, 3, -2, 0, 1, 2 * 1536},
      {"into the edge", 2, 3, 0, 0, 2, 0},
  };
  for (const PushCase& c : cases) {
    HandGrid(10);
    Fill(0, 0, 30, 9, 2);
    Fill(0, 0, 8, 9, 1);
    Battle::ComputeStepMasks(battle_->grid);
    for (BattleUnit*& unit : battle_->units) unit = nullptr;
    GridTestUnit& unit = PlaceUnit(0, 10, 0);
    Actor& actor = unit.actor.actor;
    // A leftover value, so the blocked push shows that Interval is written even when the unit does
    // not move.
    actor.Interval = 99;
    if (c.direction != 2) SetGridPlace(actor, 10, 5, 2);
    const BattleCell from = GridOf(actor);
    battle_->PushUnit(0, c.direction, c.cells);
    EXPECT_EQ(actor.X - battle_->grid.originX, from.x + c.dx) << c.name;
    // The unit keeps its height and falls onto the cell's row.
    EXPECT_EQ(actor.Y + actor.Z - battle_->grid.originY, from.y + c.dy) << c.name;
    EXPECT_EQ(actor.Z, 2) << c.name;
    EXPECT_EQ(actor.Ground, c.ground) << c.name;
    EXPECT_EQ(actor.Interval, c.interval) << c.name;
    EXPECT_EQ((unit.flags & kUnitInterpolating) != 0, c.interval != 0) << c.name;
  }
}

TEST_F(GridTest, AStepPendingUnitIsNotPushed) {
  HandGrid(10);
  Fill(0, 0, 30, 9, 2);
  Battle::ComputeStepMasks(battle_->grid);
  GridTestUnit& unit = PlaceUnit(0, 10, 5);
  unit.flags |= kUnitStepping;
  const std::int32_t x = unit.actor.actor.X;
  battle_->PushUnit(0, 4, 3);
  EXPECT_EQ(unit.actor.actor.X, x);
}

// ---- Display interpolation -----------------------------------------------------------------

TEST_F(GridTest, InterpolationRunsOnTheActionClockAndShowsHeightAloneAtTheEnd) {
  // Elapsed time is the base plus frameCounterA less the actor's BaseTime, so 0, 512 and 1024 are
  // the start, half and end of the interval. Halfway, x is 10.5 cells of 16 pixels, 168, and z is
  // 2.5 levels, 40. Time gets an unrelated value because it serves as the new BaseTime at the end.
  battle_->actionClockBase = 1000;
  game_->state->Time = 0x7700;
  struct Phase {
    std::uint32_t counterA;
    std::int32_t x, z, zOnly;
  };
  // Old (10, 10, 2); new (11, 9, 3) for the climb, (10, 10, 3) for a change of height alone.
  const Phase phases[] = {{0, 160, 32, 32}, {512, 168, 40, 32}, {1024, 176, 48, 48}};
  for (const Phase& p : phases) {
    Actor climb{};
    climb.OldX = 10, climb.OldY = 10, climb.OldZ = 2;
    climb.X = 11, climb.Y = 9, climb.Z = 3, climb.Ground = 3;
    climb.BaseTime = 1000;
    climb.Interval = 1024;
    // The same change of height without a change of place: it shows the old 32 until the interval
    // is over, then 48.
    Actor lift = climb;
    lift.X = 10, lift.Y = 10;
    game_->frameCounterA = p.counterA;
    battle_->Interpolate(climb);
    battle_->Interpolate(lift);
    EXPECT_EQ(climb.DispPosX, p.x) << p.counterA;
    EXPECT_EQ(climb.DispPosZ, p.z) << p.counterA;
    EXPECT_EQ(lift.DispPosZ, p.zOnly) << p.counterA;
    const bool done = p.counterA >= 1024;
    EXPECT_EQ(climb.Interval, done ? 0 : 1024) << p.counterA;
    if (done) {
      EXPECT_EQ(climb.OldX, 11);
      EXPECT_EQ(climb.OldY, 9);
      EXPECT_EQ(climb.OldZ, 3);
      EXPECT_EQ(climb.OldGround, 3);
      EXPECT_EQ(climb.BaseTime, 0x7700);
    }
  }
}

// ---- Goals ---------------------------------------------------------------------------------

struct HomeCase {
  const char* name;
  std::int32_t facing;
  std::int32_t slot;
  // The unit's map x; the removed line: a map column (vertical false) or map row.
  std::int32_t unitX;
  bool removeRow;
  std::int32_t removed;
  BattleCell goal;
  bool holding;
};

TEST_F(GridTest, HomeCellScansLinesFromTheSidesDepthAndWrapsAsRemainders) {
  const HomeCase cases[] = {
      // Facing 0, player: column 23, rows upward from the unit's; past row 0 the rows go
      // negative, so the next line (column 24) finds row 0 after ten cells out of view.
      {"facing 0", 0, 0, 15, false, kViewX + 23, {kViewX + 24, kViewY, 2}, true},
      // Facing 2, slot 1: row 15 + 1, columns rightward wrapping to 0; the next line is row 17.
      {"facing 2", 2, 1, 15, true, kViewY + 16, {15, kViewY + 17, 2}, true},
      // Enemy of facing 0 (side 4), slot 9: column 9 - 2, rows downward; next line column 6.
      {"enemy, facing 0", 0, 9, 15, false, kViewX + 7, {kViewX + 6, 30, 2}, false},
      // Facing 6, slot 2: row 5 - 2, columns leftward into negative columns; 32 cells on the
      // next line (row 2) comes back to column 0.
      {"facing 6", 6, 2, 15, true, kViewY + 3, {kViewX, kViewY + 2, 2}, true},
  };
  for (const HomeCase& c : cases) {
    ArenaRelease(nullptr);
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->actorBase = kFieldActors;
    SetView(kViewX, kViewY);
    BuildFlatGrid();
    battle_->facing = c.facing;
    BattleGrid& grid = battle_->grid;
    for (std::int32_t r = 0; r < grid.rows; ++r) {
      for (std::int32_t col = 0; col < kGridColumns; ++col) {
        const std::int32_t x = col + grid.originX;
        const std::int32_t y = r + grid.originY - 2;
        // Takes the whole first line of the scan off the field, so the goal has to come from the
        // next one and shows in which order cells are tried there.
        if ((c.removeRow ? y : x) == c.removed) Battle::RemoveCell(grid, col, r);
      }
    }
    units_.clear();
    GridTestUnit& unit = PlaceUnit(c.slot, c.unitX - grid.originX, 30 + 2 - grid.originY);
    BattleCell out{};
    ASSERT_TRUE(battle_->HomeCell(out, c.slot)) << c.name;
    EXPECT_EQ(out.x, c.goal.x) << c.name;
    EXPECT_EQ(out.y, c.goal.y) << c.name;
    EXPECT_EQ(out.z, c.goal.z) << c.name;
    EXPECT_EQ((unit.flags & kUnitHolding) != 0, c.holding) << c.name;
  }
}

TEST_F(GridTest, ApproachTakesTheNearestFreeSideOfTheTarget) {
  HandGrid(12);
  Fill(0, 0, 63, 11, 2);
  Battle::ComputeStepMasks(battle_->grid);
  GridTestUnit& mover = PlaceUnit(0, 5, 6);
  PlaceUnit(9, 20, 6);
  mover.command.targetSlot = 9;
  const auto toGrid = [&](const BattleCell& cell) {
    return BattleCell{cell.x - battle_->grid.originX, cell.y + cell.z - battle_->grid.originY,
                      cell.z};
  };
  BattleCell out{};
  ASSERT_TRUE(battle_->ApproachCell(out, 0));
  // Left of the two-wide target, one column clear of the mover's right foot.
  EXPECT_EQ(toGrid(out).x, 18);
  EXPECT_EQ(toGrid(out).y, 6);
  // With the left side held the nearest of up and down wins; up comes first.
  PlaceUnit(1, 17, 6);
  ASSERT_TRUE(battle_->ApproachCell(out, 0));
  EXPECT_EQ(toGrid(out).x, 20);
  EXPECT_EQ(toGrid(out).y, 5);
  // A mover without a target has no approach.
  mover.command.targetSlot = -1;
  EXPECT_FALSE(battle_->ApproachCell(out, 0));
}

// ---- A frame of movement -------------------------------------------------------------------

struct MoveCase {
  const char* name;
  std::int32_t slot;
  std::int32_t goalColumn;
  std::int32_t goalRow;
  std::int32_t targetSlot;
  std::int32_t vec;
  std::int32_t dx;
  std::int32_t kind;  // the command kind afterwards
  std::int32_t faced;
};

TEST_F(GridTest, MoveUnitsFallsBackFromPreparedPathToPathToStraightStep) {
  // The wall on 13 takes 12 and 13 from the prepared grid, so column 16 is cut off there; the path
  // that ignores units still gives direction 4, and 11 is free to step on. With the goal on row 8
  // of a three-row grid both searches fail, the unit turns down and the missing cell keeps it in
  // place.
  const MoveCase cases[] = {
      // A unit on 13 walls the corridor: the path that ignores it leads on.
      {"walled off by a unit", 0, 16, 1, -1, 4, 1, kCommandMove, 4},
      // The goal lies off the field: straight toward it (down); the hole keeps the unit.
      {"no path at all", 0, 10, 8, -1, 6, 0, kCommandMove, 6},
      {"player at its goal", 0, 10, 1, -1, -1, 0, kCommandStandBy, -1},
      {"enemy at its goal", 8, 10, 1, -1, -1, 0, kCommandMove, -1},
      {"at its goal with a target", 0, 10, 1, 9, -1, 0, kCommandMove, 4},
  };
  for (const MoveCase& c : cases) {
    HandGrid(3);
    Fill(5, 1, 30, 1, 2);
    Battle::ComputeStepMasks(battle_->grid);
    for (BattleUnit*& unit : battle_->units) unit = nullptr;
    units_.clear();
    GridTestUnit& unit = PlaceUnit(c.slot, 10, 1);
    PlaceUnit(c.slot == 0 ? 1 : 2, 13, 1, 1);
    PlaceUnit(9, 25, 1);
    unit.readiness = kMayMove;
    unit.command = BattleCommand{kCommandMove,
                                 c.targetSlot >= 0 ? kModeCellHold : kModeCell,
                                 c.targetSlot,
                                 -1,
                                 -1,
                                 c.goalColumn + battle_->grid.originX,
                                 c.goalRow + battle_->grid.originY - 2,
                                 2};
    const std::int32_t x = unit.actor.actor.X;
    battle_->MoveUnits();
    EXPECT_EQ(unit.actor.actor.Vec, c.vec) << c.name;
    EXPECT_EQ(unit.actor.actor.X, x + c.dx) << c.name;
    EXPECT_EQ(unit.command.kind, c.kind) << c.name;
    // Arriving without a target turns nobody; with target slot 9 on column 25 the unit faces
    // right.
    if (c.faced < 0) {
      EXPECT_TRUE(unit.faced.empty()) << c.name;
    } else {
      EXPECT_EQ(unit.faced, std::vector<std::int32_t>{c.faced}) << c.name;
    }
  }
}

TEST_F(GridTest, UnitsThatMayNotMoveOnlyFinishTheirStep) {
  HandGrid(3);
  Fill(5, 1, 30, 1, 2);
  Battle::ComputeStepMasks(battle_->grid);
  GridTestUnit& unit = PlaceUnit(0, 10, 1);
  unit.readiness = kMayExecute | kMayDecide;
  unit.command = BattleCommand{kCommandMove,
                               kModeCell,
                               -1,
                               -1,
                               -1,
                               20 + battle_->grid.originX,
                               1 + battle_->grid.originY - 2,
                               2};
  // A direction set beforehand, on a unit with no step under way. Without kMayMove it is cleared
  // to -1 and the command's goal at column 20 is not followed.
  unit.actor.actor.Vec = 4;
  battle_->MoveUnits();
  EXPECT_EQ(unit.actor.actor.Vec, -1);
  EXPECT_EQ(unit.actor.actor.X, 10 + battle_->grid.originX);
}

}  // namespace
}  // namespace gridtest
