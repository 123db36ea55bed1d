/*
 * Checks how the battle grid is built, masked, thinned out and searched. The first group mostly
 * floods the fake map through BuildGrid; later tests lay heights by hand with HandGrid and Fill,
 * and those that read masks or search then call ComputeStepMasks, because Fill writes heights
 * alone. A cell of height 0 is off the field. PrepareGrid copies the battle's grid into storage
 * the test owns and removes what is in the mover's way, and FindPath searches either grid through
 * an array that ClearSearch has reset. Flood and search share battle_->searchQueue and must both
 * leave it empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/core/base/directions.h"
#include "tests/game/battle/grid/grid_fixture.h"

namespace gridtest {
namespace {

std::int32_t CountCells(const BattleGrid& grid) {
  std::int32_t n = 0;
  for (std::int32_t r = 0; r < grid.rows; ++r) {
    for (std::int32_t c = 0; c < kGridColumns; ++c) n += grid.At(c, r)->height != 0 ? 1 : 0;
  }
  return n;
}

// ---- The flood fill ------------------------------------------------------------------------

TEST_F(GridTest, FloodOfAFlatViewHoldsEveryCellAWalkerFitsOn) {
  BuildFlatGrid();
  const BattleGrid& grid = battle_->grid;
  // The work grid is 64 columns wide and centred on the leader: 20 - 32 = -12, so the leader
  // stands at column 32 and the view's left edge, map column 10, at column 22.
  EXPECT_EQ(grid.originX, kLeaderX - 32);
  // The view's rows 20..39 at level 2 are screen rows 22..41.
  EXPECT_EQ(grid.originY, kViewY + kLeaderZ);
  EXPECT_EQ(grid.rows, 20);
  for (std::int32_t r = 0; r < grid.rows; ++r) {
    for (std::int32_t c = 0; c < kGridColumns; ++c) {
      const std::int32_t x = c + grid.originX;
      // A two-wide walker needs both feet in the view: x0 <= x and x + 1 < x1.
      const bool inside = x >= kViewX && x + 1 < kViewX + 31;
      EXPECT_EQ(HeightAt(c, r), inside ? kLeaderZ : 0) << c << "," << r;
    }
  }
  const GridCell& middle = *grid.At(kLeaderX - grid.originX, 10);
  EXPECT_EQ(middle.stepOut, 0xFF);
  EXPECT_EQ(middle.stepIn, 0xFF);
  // The top-left corner has only its right, down-right and down neighbours.
  const GridCell& corner = *grid.At(kViewX - grid.originX, 0);
  // Bit d stands for direction d, with left 0, up 2, right 4 and down 6 and the diagonals between
  // them.
  EXPECT_EQ(corner.stepOut, (1 << 4) | (1 << 5) | (1 << 6));
  EXPECT_EQ(battle_->searchQueue.head, 0);
  EXPECT_EQ(battle_->searchQueue.tail, 0);
}

struct LevelCase {
  const char* name;
  std::int32_t leaderLevel;
  std::int32_t plateauLevel;
  bool reached;
};

TEST_F(GridTest, ClimbsOfOneAndDropsOfFourAreTheFieldsLimits) {
  const LevelCase cases[] = {
      {"climb 1", 2, 3, true},
      {"climb 2", 2, 4, false},
      {"drop 4", 6, 2, true},
      {"drop 5", 6, 1, false},
  };
  for (const LevelCase& c : cases) {
    // The plateau: every column from 30 on.
    for (std::int32_t r = 0; r < kScreenRows; ++r) {
      for (std::int32_t x = 0; x < kMapColumns; ++x)
        SetLevel(x, r, x >= 30 ? c.plateauLevel : c.leaderLevel);
    }
    ArenaRelease(nullptr);
    battle_ = new (ArenaAlloc(sizeof(Battle))) Battle;
    battle_->actorBase = kFieldActors;
    SetView(kViewX, kViewY);
    // The leader's map row shifts with its level so that row plus level stays 32: level 2 starts
    // on map row 30, level 6 on 26. Levels are stored by screen row, so the walk to the plateau
    // keeps its row.
    const std::int32_t screenRow = kLeaderY + kLeaderZ;
    battle_->BuildGrid(kLeaderX, screenRow - c.leaderLevel, c.leaderLevel);
    const BattleGrid& grid = battle_->grid;
    const std::int32_t row = screenRow - grid.originY;
    EXPECT_EQ(HeightAt(32 - grid.originX, row), c.reached ? c.plateauLevel : 0) << c.name;
    EXPECT_EQ(HeightAt(25 - grid.originX, row), c.leaderLevel) << c.name;
  }
}

TEST_F(GridTest, ATwoWideWalkerNeedsGroundUnderOneFootAndNoBlockedCell) {
  // A walker at x stands on x and x + 1. Cells 25 and 26 leave x = 25 without ground, while 24
  // still has 24 and 26 still has 27.
  OpenCell(25, 25);
  OpenCell(26, 25);
  OpenCell(30, 27);
  map_->Cell(34, 29).levelMask |= kBlockedCellBit;
  BuildFlatGrid();
  const BattleGrid& grid = battle_->grid;
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return HeightAt(x - grid.originX, y + kLeaderZ - grid.originY);
  };
  EXPECT_EQ(at(25, 25), 0) << "both feet over open cells";
  EXPECT_EQ(at(24, 25), kLeaderZ) << "one foot on ground";
  EXPECT_EQ(at(26, 25), kLeaderZ);
  EXPECT_EQ(at(30, 27), kLeaderZ) << "one open cell is stepped over";
  EXPECT_EQ(at(33, 29), 0) << "right foot on a blocked cell";
  EXPECT_EQ(at(34, 29), 0) << "left foot on a blocked cell";
  EXPECT_EQ(at(35, 29), kLeaderZ);
}

// A view far from the leader and a floor rising 60 levels toward the bottom of the view put
// cells outside the 64 x 80 work grid; they are not part of the field.
TEST_F(GridTest, CellsOutsideTheWorkGridAreLeftOut) {
  for (std::int32_t r = 0; r < kScreenRows; ++r) {
    for (std::int32_t x = 0; x < kMapColumns; ++x) {
      // With kLeaderY + kLeaderZ at 32 this is r - 30 held to 1..62: row 32 is level 2 and row 92
      // level 62. Going one row down climbs one level, which the flood allows, and the map row r -
      // level stays 30, so the view's bottom does not bound the slope.
      SetLevel(x, r, std::clamp(r - (kLeaderY + kLeaderZ) + kLeaderZ, 1, 62));
    }
  }
  battle_->view[0] = kLeaderX - 60;
  battle_->view[1] = kLeaderY - 40;
  battle_->view[2] = kLeaderX + 60;
  battle_->view[3] = kLeaderY + 40;
  BuildFlatGrid();
  const BattleGrid& grid = battle_->grid;
  EXPECT_LE(grid.rows, kWorkGridRows);
  EXPECT_GE(grid.originX, kLeaderX - 32);
  EXPECT_GE(grid.originY, kLeaderY + kLeaderZ - 40);
  EXPECT_LE(grid.originY + grid.rows, kLeaderY + kLeaderZ + 40);
  for (std::int32_t r = 0; r < grid.rows; ++r) {
    for (std::int32_t c = 0; c < kGridColumns; ++c) {
      const std::int32_t h = HeightAt(c, r);
      if (h != 0) {
        // The floor's level under the walker's two feet at that screen row.
        const std::int32_t x = c + grid.originX;
        const std::int32_t screenRow = r + grid.originY;
        EXPECT_EQ(h, std::max(Level(x, screenRow), Level(x + 1, screenRow))) << c << "," << r;
      }
    }
  }
  // Keeps the loop above from passing on an empty field, where it would have compared nothing.
  EXPECT_GT(CountCells(grid), 0);
}

TEST_F(GridTest, AFullQueueStopsTheFloodWithoutOverrunningIt) {
  battle_->view[0] = kLeaderX - 60;
  battle_->view[1] = kLeaderY - 60;
  battle_->view[2] = kLeaderX + 60;
  battle_->view[3] = kLeaderY + 60;
  BuildFlatGrid();
  const BattleGrid& grid = battle_->grid;
  // The field would fill all 64 x 80 cells; the ring of 256 entries overflows first.
  EXPECT_LT(CountCells(grid), kGridColumns * kWorkGridRows);
  EXPECT_GT(CountCells(grid), 255);
  EXPECT_LE(grid.rows, kWorkGridRows);
  EXPECT_EQ(battle_->searchQueue.head, 0);
  EXPECT_EQ(battle_->searchQueue.tail, 0);
}

// view[2] is the first column outside and view[3] the last row inside: with edges 41 and 39,
// column 40 and row 39 are in view, column 41 and row 40 are not.
TEST_F(GridTest, InViewTakesTheRightAndBottomEdgesDifferently) {
  EXPECT_TRUE(battle_->InView(kViewX, kViewY));
  EXPECT_FALSE(battle_->InView(kViewX - 1, kViewY));
  EXPECT_FALSE(battle_->InView(kViewX, kViewY - 1));
  EXPECT_FALSE(battle_->InView(kViewX + 31, kViewY));
  EXPECT_TRUE(battle_->InView(kViewX + 30, kViewY + 19));
  EXPECT_FALSE(battle_->InView(kViewX + 30, kViewY + 20));
}

// ---- Step masks and removal ----------------------------------------------------------------

TEST_F(GridTest, StepMasksFollowTheHeightDifference) {
  HandGrid(3);
  // Centre at 5; its eight neighbours at 5 + {-5, -4, -1, 0, 1, 2, 4, 0 (hole)}.
  const std::int32_t neighbour[8] = {0, 1, 4, 5, 6, 7, 9, 0};
  Fill(1, 1, 1, 1, 5);
  for (std::int32_t d = 0; d < 8; ++d) {
    const auto step = DirectionTable[static_cast<std::size_t>(d)];
    battle_->grid.At(1 + step.dx, 1 + step.dy)->height = static_cast<std::uint8_t>(neighbour[d]);
  }
  Battle::ComputeStepMasks(battle_->grid);
  const GridCell& centre = *battle_->grid.At(1, 1);
  // Out: -4..+1 (directions 1, 2, 3, 4); in: -1..+4 (2, 3, 4, 5, 6).
  EXPECT_EQ(centre.stepOut, 0b00011110);
  EXPECT_EQ(centre.stepIn, 0b01111100);
}

TEST_F(GridTest, ARemovedCellCannotBeEnteredFromAHigherNeighbour) {
  HandGrid(3);
  // A corridor: the mover's cell at 4, then cells at 2.
  Fill(10, 1, 10, 1, 4);
  Fill(11, 1, 15, 1, 2);
  Battle::ComputeStepMasks(battle_->grid);
  GridTestUnit& mover = PlaceUnit(0, 10, 1, 1);
  // A one-wide unit on 12 takes 11 and 12 from a two-wide mover.
  PlaceUnit(1, 12, 1, 1);
  std::vector<GridCell> storage(static_cast<std::size_t>(kGridColumns * 3));
  BattleGrid copy{0, 0, 0, storage.data()};
  battle_->PrepareGrid(copy, 0, -1, -1);
  EXPECT_EQ(copy.At(11, 1)->height, 0);
  // Height alone would still allow this step, as 4 down to a removed cell's 0 is a drop of 4.
  // Removal therefore has to clear the neighbour's bit toward the cell too.
  EXPECT_EQ(copy.At(10, 1)->stepOut & (1 << 4), 0) << "the drop onto the removed cell";
  EXPECT_EQ(copy.At(10, 1)->stepIn & (1 << 4), 0);
  std::vector<SearchCell> search(storage.size());
  Battle::ClearSearch(search.data(), copy);
  const BattleCell from = GridOf(mover.actor.actor);
  EXPECT_FALSE(battle_->FindPath(search.data(), copy, GridPos{11, 1}, GridPos{from.x, from.y}, 4));
  // The unprepared grid still leads there.
  Battle::ClearSearch(search.data(), battle_->grid);
  EXPECT_TRUE(
      battle_->FindPath(search.data(), battle_->grid, GridPos{11, 1}, GridPos{from.x, from.y}, 4));
}

TEST_F(GridTest, RemoveCellOutsideTheGridDoesNothing) {
  HandGrid(2);
  Fill(0, 0, 63, 1, 3);
  Battle::ComputeStepMasks(battle_->grid);
  const std::vector<GridCell> before = handCells_;
  // The grid is 64 columns by 2 rows, so each call is one step past one of its four edges. If rows
  // lie one after another in storage, an unchecked (64, 0) would hit (0, 1), which is why the
  // whole grid is compared.
  Battle::RemoveCell(battle_->grid, -1, 0);
  Battle::RemoveCell(battle_->grid, 64, 0);
  Battle::RemoveCell(battle_->grid, 0, 2);
  Battle::RemoveCell(battle_->grid, 0, -1);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(handCells_[i].height, before[i].height);
    EXPECT_EQ(handCells_[i].stepOut, before[i].stepOut);
    EXPECT_EQ(handCells_[i].stepIn, before[i].stepIn);
  }
}

struct WidthCase {
  std::int32_t width;
  std::int32_t from;  // removed columns around the unit's own, inclusive; from > to: none
  std::int32_t to;
};

TEST_F(GridTest, OtherUnitsTakeTheCellsWhereATwoWideMoverWouldOverlapThem) {
  // The ranges follow from the footprints. A unit of width 4 at column 30 covers 29 to 32, and a
  // mover on c covers c and c + 1, so c from 28 to 32 overlaps: -2 to 2. Widths 0 and 5 take
  // nothing.
  const WidthCase cases[] = {{0, 1, 0}, {1, -1, 0}, {2, -1, 1}, {3, -2, 1}, {4, -2, 2}, {5, 1, 0}};
  for (const WidthCase& c : cases) {
    HandGrid(3);
    Fill(0, 0, 63, 2, 2);
    Battle::ComputeStepMasks(battle_->grid);
    for (BattleUnit*& unit : battle_->units) unit = nullptr;
    PlaceUnit(0, 2, 0);
    PlaceUnit(9, 30, 1, c.width);
    std::vector<GridCell> storage(static_cast<std::size_t>(kGridColumns * 3));
    BattleGrid copy{0, 0, 0, storage.data()};
    battle_->PrepareGrid(copy, 0, -1, -1);
    for (std::int32_t column = 0; column < kGridColumns; ++column) {
      const bool removed = column - 30 >= c.from && column - 30 <= c.to;
      EXPECT_EQ(copy.At(column, 1)->height, removed ? 0 : 2) << c.width << " " << column;
    }
    EXPECT_EQ(copy.At(30, 0)->height, 2);
    EXPECT_EQ(copy.At(30, 2)->height, 2);
  }
}

TEST_F(GridTest, PreparedGridLeavesOutTheMoverItsTargetsAndUnitsOutOfPlay) {
  HandGrid(8);
  Fill(0, 0, 63, 7, 2);
  Battle::ComputeStepMasks(battle_->grid);
  PlaceUnit(0, 10, 0);
  PlaceUnit(1, 10, 1);                            // target
  PlaceUnit(2, 10, 2);                            // other
  PlaceUnit(3, 10, 3).flags |= kUnitAbsent;       // absent
  PlaceUnit(4, 10, 4).flags |= kUnitFallen;       // fallen
  PlaceUnit(8, 10, 5).actor.actor.Status = 0x80;  // hidden
  PlaceUnit(9, 10, 6);                            // in the way
  PlaceFieldActor(1, 40, 7, 2);
  std::vector<GridCell> storage(static_cast<std::size_t>(kGridColumns * 8));
  BattleGrid copy{0, 0, 0, storage.data()};
  battle_->PrepareGrid(copy, 0, 1, 2);
  for (std::int32_t row = 0; row < 6; ++row) EXPECT_EQ(copy.At(10, row)->height, 2) << row;
  EXPECT_EQ(copy.At(9, 6)->height, 0);
  EXPECT_EQ(copy.At(11, 6)->height, 0);
  // A field actor takes its own column and one each side.
  EXPECT_EQ(copy.At(38, 7)->height, 2);
  EXPECT_EQ(copy.At(39, 7)->height, 0);
  EXPECT_EQ(copy.At(41, 7)->height, 0);
  EXPECT_EQ(copy.At(42, 7)->height, 2);

  // A mover out of play walks through units, not through field actors.
  battle_->units[0]->actor.actor.Status = 0x20;
  // The same copy is prepared again, and row 6 is back at 2, so PrepareGrid has to reload the
  // cells from the battle's grid and not just remove more.
  battle_->PrepareGrid(copy, 0, 1, 2);
  EXPECT_EQ(copy.At(10, 6)->height, 2);
  EXPECT_EQ(copy.At(40, 7)->height, 0);
}

TEST_F(GridTest, WideUnitsKeepClearOfHolesAndHighCells) {
  // Column 5 a hole, or a cell above level 15; column 10 on is off the field.
  for (const std::int32_t width : {1, 2, 3, 4}) {
    for (const std::uint8_t beside : {0, 16}) {
      HandGrid(1);
      Fill(0, 0, 9, 0, 2);
      battle_->grid.At(5, 0)->height = beside;
      for (BattleUnit*& unit : battle_->units) unit = nullptr;
      PlaceUnit(0, 2, 0, width);
      battle_->RemoveForWidth(battle_->grid, 0);
      std::vector<std::int32_t> gone;
      for (std::int32_t c = 0; c < 10; ++c) {
        if (c != 5 && battle_->grid.At(c, 0)->height == 0) gone.push_back(c);
      }
      // A cell's height already vouches for columns c and c + 1. Width 3 also covers c - 1, so 6
      // goes because 5 is unfit; width 4 covers c - 1 to c + 2 and loses 4, 6 and 9, the last
      // because 10 is off the field. Column 0 stays, although column -1 is outside the grid.
      const std::vector<std::int32_t> expected =
          width == 3
              ? std::vector<std::int32_t>{6}
              : (width == 4 ? std::vector<std::int32_t>{4, 6, 9} : std::vector<std::int32_t>{});
      EXPECT_EQ(gone, expected) << width << " beside " << int{beside};
    }
  }
}

TEST_F(GridTest, MovementBoundsRemoveTheirEdges) {
  HandGrid(8);
  Fill(0, 0, 63, 7, 2);
  Battle::ComputeStepMasks(battle_->grid);
  battle_->unitBounds[3][0] = 2;
  battle_->unitBounds[3][1] = 3;
  battle_->unitBounds[3][2] = 6;
  battle_->unitBounds[3][3] = 5;
  battle_->RemoveBounds(battle_->grid, 3);
  std::vector<std::pair<int, int>> gone;
  for (std::int32_t r = 0; r < 8; ++r) {
    for (std::int32_t c = 0; c < 10; ++c) {
      if (battle_->grid.At(c, r)->height == 0) gone.emplace_back(c, r);
    }
  }
  // Listed row by row, as the loops collect them. The inside cells (3, 4) to (5, 4) stay, and so
  // does the corner (6, 5).
  const std::vector<std::pair<int, int>> expected = {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {2, 4},
                                                     {6, 4}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
  EXPECT_EQ(gone, expected);
  // No bounds: nothing.
  HandGrid(2);
  Fill(0, 0, 63, 1, 2);
  battle_->RemoveBounds(battle_->grid, 4);
  EXPECT_EQ(CountCells(battle_->grid), 128);
}

// ---- Path search ---------------------------------------------------------------------------

struct PathCase {
  const char* name;
  GridPos goal;
  std::int32_t facing;
  bool found;
  std::int32_t firstStep;
};

// Two columns right and one row up can begin either way at the same cost, so the facing decides
// the tie. With no tie it has no say: the goal straight below is reached through 6 although the
// unit faces 0.
TEST_F(GridTest, PathSearchTakesTheFacingFirstAndFailsCleanly) {
  HandGrid(12);
  Fill(0, 0, 20, 11, 3);
  // A second field that no step reaches.
  Fill(30, 0, 40, 11, 3);
  Battle::ComputeStepMasks(battle_->grid);
  const PathCase cases[] = {
      {"tie, facing right", {7, 4}, 4, true, 4},
      {"tie, facing up", {7, 4}, 2, true, 2},
      {"start is the goal", {5, 5}, 4, true, kNoDirection},
      {"straight ahead", {5, 9}, 0, true, 6},
      {"separate field", {35, 5}, 4, false, 0},
      {"outside the grid", {70, 5}, 4, false, 0},
  };
  std::vector<SearchCell> search(static_cast<std::size_t>(kGridColumns * 12));
  for (const PathCase& c : cases) {
    Battle::ClearSearch(search.data(), battle_->grid);
    const bool found =
        battle_->FindPath(search.data(), battle_->grid, c.goal, GridPos{5, 5}, c.facing);
    EXPECT_EQ(found, c.found) << c.name;
    if (found) {
      EXPECT_EQ(search[5 * kGridColumns + 5].direction, c.firstStep) << c.name;
    }
    // Checked on failed searches as well, since the next case uses the same queue.
    EXPECT_EQ(battle_->searchQueue.head, 0) << c.name;
    EXPECT_EQ(battle_->searchQueue.tail, 0) << c.name;
  }
}

// The field is two cells at most, so the goal is found exactly when the single step from 6 is
// allowed: 7 and 2 are the limits, 8 and 1 lie one level beyond.
TEST_F(GridTest, PathSearchClimbsOneAndDropsFour) {
  const struct {
    std::int32_t next;
    bool found;
  } cases[] = {{7, true}, {8, false}, {2, true}, {1, false}};
  std::vector<SearchCell> search(kGridColumns);
  for (const auto& c : cases) {
    HandGrid(1);
    Fill(0, 0, 0, 0, 6);
    Fill(1, 0, 1, 0, c.next);
    Battle::ComputeStepMasks(battle_->grid);
    Battle::ClearSearch(search.data(), battle_->grid);
    EXPECT_EQ(battle_->FindPath(search.data(), battle_->grid, GridPos{1, 0}, GridPos{0, 0}, 4),
              c.found)
        << c.next;
  }
}

}  // namespace
}  // namespace gridtest
