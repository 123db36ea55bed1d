#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "game/battle/control/battle.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/sine_table.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "tests/game/battle/grid/grid_fixture.h"
#include "tests/game/core/fake_tables.h"

namespace {

// A flat hand-made grid at height 2 and a party whose members stand at the leader's cell; the
// formation faces down (facing 6), so formation cell (x, y) lies at anchor column + 2x, row + y.
class FormationTest : public gridtest::GridTest {
 protected:
  static constexpr std::int32_t kAnchorColumn = 30;
  static constexpr std::int32_t kAnchorRow = 10;
  static constexpr std::int32_t kFloor = 2;

  FormationTest() {
    BuildSineTable();
    HandGrid(20);
    Fill(0, 0, kGridColumns - 1, 19, kFloor);
    battle_->facing = 6;
    Party& party = game_->state->Party;
    // Empty slots keep formation cells of their own too.
    const std::uint8_t positions[Party::kSlots] = {0, 2, 3, 5};
    for (int i = 0; i < Party::kSlots; ++i) {
      party.Who[i] = Party::kEmptySlot;
      party.Position[i] = positions[i];
    }
  }

  // A present member in party slot `slot` with formation cell `position`, waiting at the
  // leader's cell (20, 15).
  void Member(std::int32_t slot, std::uint8_t position) {
    game_->state->Party.Who[slot] = static_cast<std::uint8_t>(slot);
    game_->state->Party.Position[slot] = position;
    PlaceUnit(slot, 20, 15);
  }

  bool Place(const std::int32_t (&params)[4]) {
    for (BattleCell& cell : cells_) cell = BattleCell{-7, -7, -7};
    return battle_->PlaceMembers(BattleCell{kAnchorColumn, kAnchorRow, kFloor}, params, cells_);
  }

  void ExpectCell(std::int32_t slot, std::int32_t column, std::int32_t row) {
    EXPECT_EQ(cells_[slot].x, column) << "slot " << slot;
    EXPECT_EQ(cells_[slot].y, row) << "slot " << slot;
    EXPECT_EQ(cells_[slot].z, column < 0 ? -1 : kFloor) << "slot " << slot;
  }

  static constexpr std::int32_t kAllWalk[4] = {-1, -1, -1, -1};
  BattleCell cells_[4];
};

TEST_F(FormationTest, EachWalkingMemberTakesItsOwnFormationCell) {
  Member(0, 7);  // (0, 0)
  Member(1, 1);  // (0, 2)
  Member(2, 8);  // (1, 0)
  ASSERT_TRUE(Place(kAllWalk));
  ExpectCell(0, 30, 10);
  ExpectCell(1, 30, 12);
  ExpectCell(2, 32, 10);
  ExpectCell(3, -1, -1);  // no member
}

TEST_F(FormationTest, AMemberWithAnEntryValueKeepsItsCellAndDoesNotWalk) {
  Member(0, 7);
  Member(1, 6);  // (-1, 0), entering in place
  // An enemy on cell 7: member 0 looks along its own row, middle first, then by T.
  PlaceUnit(9, 30, 10);
  const std::int32_t params[4] = {-1, 4, -1, -1};
  ASSERT_TRUE(Place(params));
  ExpectCell(0, 32, 10);  // cell 8; cell 6 is held by member 1
  ExpectCell(1, -1, -1);
}

TEST_F(FormationTest, PartyUnitsHoldNoPlaceButEnemiesAndFieldActorsDo) {
  struct Case {
    const char* what;
    bool enemy;
    bool fieldActor;
    bool partyUnit;
    std::int32_t column;
  };
  const Case cases[] = {
      {"free", false, false, false, 30},
      {"a party unit about to walk", false, false, true, 30},
      {"an enemy", true, false, false, 28},
      {"a field actor", false, true, false, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (BattleUnit*& unit : battle_->units) unit = nullptr;
    for (Actor& actor : fieldActors_) actor.Status = 0x80;
    Member(0, 7);
    // Slot 1 and field actor 1 share a number: the two numberings must not be confused.
    if (c.partyUnit) PlaceUnit(1, 30, 10);
    if (c.enemy) PlaceUnit(8, 30, 10);
    if (c.fieldActor) PlaceFieldActor(1, 30, 10, kFloor);
    ASSERT_TRUE(Place(kAllWalk));
    ExpectCell(0, c.column, 10);
  }
}

TEST_F(FormationTest, CellsOffTheGridOrWithoutGroundAreSkipped) {
  Member(0, 7);
  // Cell 7 has no ground and cell 6 lies left of column 0 once the anchor sits at column 1.
  battle_->grid.At(1, kAnchorRow)->height = 0;
  for (BattleCell& cell : cells_) cell = BattleCell{};
  ASSERT_TRUE(battle_->PlaceMembers(BattleCell{1, kAnchorRow, kFloor}, kAllWalk, cells_));
  ExpectCell(0, 3, 10);  // cell 8
}

TEST_F(FormationTest, AnEmptySlotKeepsItsCell) {
  Member(0, 7);
  game_->state->Party.Position[3] = 6;  // slot 3 is empty
  PlaceUnit(9, 30, 10);                 // an enemy on cell 7
  ASSERT_TRUE(Place(kAllWalk));
  ExpectCell(0, 32, 10);  // cell 8
}

TEST_F(FormationTest, NoPlaceForEveryMemberFails) {
  // Ground only under the anchor: the first member takes it, the second finds nothing.
  HandGrid(20);
  Fill(kAnchorColumn, kAnchorRow, kAnchorColumn, kAnchorRow, kFloor);
  Member(0, 7);
  Member(1, 4);
  EXPECT_FALSE(Place(kAllWalk));
}

TEST_F(FormationTest, AWalledInLeaderFindsNoFormation) {
  // The leader's cell alone: every anchor but its own cell lacks ground, and there the second
  // member has no place.
  HandGrid(20);
  Fill(20, 15, 20, 15, kFloor);
  game_->state->Actor[0].X = 20;
  game_->state->Actor[0].Y = 15 - kFloor;
  game_->state->Actor[0].Z = kFloor;
  Member(0, 7);
  Member(1, 4);
  const std::int32_t params[4] = {-1, -1, -1, -1};
  EXPECT_EQ(battle_->FormParty(params), -1);
  // A leader off the grid finds none either.
  game_->state->Actor[0].X = 200;
  EXPECT_EQ(battle_->FormParty(params), -1);
}

// The walk into formation runs whole battle frames: a screen that draws nothing and a
// keyboard with no key down stand in for the devices.
class FormationWalkTest : public FormationTest {
 protected:
  FormationWalkTest() {
    qrvtest::FakeScreen::Reset();
    ScreenTable = qrvtest::FakeScreen::Table();
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = qrvtest::FakeScreen::record;
    ScreenHandles.front = &qrvtest::FakeScreen::front;
    ScreenHandles.back = &qrvtest::FakeScreen::back;
    InputTable = qrvtest::FakeInput::Table();
    SharedLock.Lock();
    // The units stand in the game's actor table after the field's, as in a battle.
    game_->actorCount = gridtest::kFieldActors + kBattleSlots;
    game_->state->ActorCount = game_->actorCount;
    Actor& leader = game_->state->Actor[0];
    SetGridPlace(leader, 20, 15, kFloor);
    Battle::ComputeStepMasks(battle_->grid);
  }
  ~FormationWalkTest() override {
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
    InputTable = {};
    ScreenHandles = ScreenHandleSet{};
  }

  // A member as the set-up leaves it: shown, and marked as moving, so that members walk
  // through one another.
  void Enter(std::int32_t slot, std::uint8_t position) {
    Member(slot, position);
    battle_->units[slot]->actor.actor.Status = 0x8031;
    table_[static_cast<std::size_t>(gridtest::kFieldActors + slot)] =
        &battle_->units[slot]->actor.actor;
  }
};

TEST_F(FormationWalkTest, MembersWalkToTheirCellsAndFaceTheBattle) {
  Enter(0, 7);
  Enter(1, 1);  // two rows in front
  Enter(2, 3);  // a column left, a row in front
  const std::int32_t params[4] = {-1, -1, -1, -1};
  ASSERT_EQ(battle_->FormParty(params), 0);
  const BattleCell goals[] = {{20, 15, kFloor}, {20, 17, kFloor}, {18, 16, kFloor}};
  for (int slot = 0; slot < 3; ++slot) {
    const BattleCell at = GridOf(battle_->units[slot]->actor.actor);
    EXPECT_EQ(at.x, goals[slot].x) << slot;
    EXPECT_EQ(at.y, goals[slot].y) << slot;
    EXPECT_EQ(at.z, goals[slot].z) << slot;
    const auto& unit = static_cast<const gridtest::GridTestUnit&>(*battle_->units[slot]);
    ASSERT_FALSE(unit.faced.empty()) << slot;
    EXPECT_EQ(unit.faced.back(), 6) << slot;
    EXPECT_EQ(battle_->units[slot]->actor.actor.Status & 0xA0, 0) << slot;
  }
}

TEST_F(FormationWalkTest, AMemberWithAnEntryValueStaysWhereItEnters) {
  Enter(0, 7);
  Enter(1, 1);
  const std::int32_t params[4] = {-1, 2, -1, -1};
  ASSERT_EQ(battle_->FormParty(params), 0);
  const BattleCell at = GridOf(battle_->units[1]->actor.actor);
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 15);
}

TEST_F(FormationWalkTest, AMemberWithNoWayToItsPlaceStaysInsteadOfWalkingForever) {
  // Member 1's cell two rows ahead is an island: a ditch of removed cells runs across the
  // field between it and the party.
  Enter(0, 7);
  Enter(1, 1);
  for (std::int32_t c = 0; c < kGridColumns; ++c) Battle::RemoveCell(battle_->grid, c, 16);
  const std::int32_t params[4] = {-1, -1, -1, -1};
  ASSERT_EQ(battle_->FormParty(params), 0);
  const BattleCell at = GridOf(battle_->units[1]->actor.actor);
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 15);
  const auto& unit = static_cast<const gridtest::GridTestUnit&>(*battle_->units[1]);
  ASSERT_FALSE(unit.faced.empty());
  EXPECT_EQ(unit.faced.back(), 6);
}

TEST_F(FormationWalkTest, MembersWalkRoundAFieldActorInTheirWay) {
  Enter(0, 7);
  Enter(1, 1);
  // Straight ahead between member 1 and its cell: the step would never enter it.
  PlaceFieldActor(2, 20, 16, kFloor);
  const std::int32_t params[4] = {-1, -1, -1, -1};
  ASSERT_EQ(battle_->FormParty(params), 0);
  const BattleCell at = GridOf(battle_->units[1]->actor.actor);
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 17);
}

// The leader at (20, 10) on ground of single cells: a corridor from it to (24, 10), where the
// formation fits with the island (24, 12); nothing fits around the leader.
class FormationAnchorTest : public FormationWalkTest {
 protected:
  void Ground(std::initializer_list<GridPos> cells) {
    HandGrid(20);
    for (const GridPos& cell : cells) Fill(cell.column, cell.row, cell.column, cell.row, kFloor);
    Battle::ComputeStepMasks(battle_->grid);
    SetGridPlace(game_->state->Actor[0], 20, 10, kFloor);
    Enter(0, 7);
    Enter(1, 1);
    for (const std::int32_t slot : {0, 1}) {
      SetGridPlace(battle_->units[slot]->actor.actor, 20, 10, kFloor);
    }
  }
};

TEST_F(FormationAnchorTest, AnAnchorMoreThanEightStepsAwayIsNotUsed) {
  // Fourteen steps round by row 5 to (24, 10).
  Ground({{20, 10},
          {20, 9},
          {20, 8},
          {20, 7},
          {20, 6},
          {20, 5},
          {21, 5},
          {22, 5},
          {23, 5},
          {24, 5},
          {24, 6},
          {24, 7},
          {24, 8},
          {24, 9},
          {24, 10},
          {24, 12}});
  const std::int32_t params[4] = {-1, -1, -1, -1};
  EXPECT_EQ(battle_->FormParty(params), -1);
}

TEST_F(FormationAnchorTest, TheNearestAnchorTheLeaderReachesIsUsed) {
  // Six steps by row 9 to (24, 10); member 1's cell (24, 12) is an island it cannot reach.
  Ground({{20, 10}, {20, 9}, {21, 9}, {22, 9}, {23, 9}, {24, 9}, {24, 10}, {24, 12}});
  const std::int32_t params[4] = {-1, -1, -1, -1};
  ASSERT_EQ(battle_->FormParty(params), 0);
  const BattleCell first = GridOf(battle_->units[0]->actor.actor);
  EXPECT_EQ(first.x, 24);
  EXPECT_EQ(first.y, 10);
  const BattleCell second = GridOf(battle_->units[1]->actor.actor);
  EXPECT_EQ(second.x, 20);
  EXPECT_EQ(second.y, 10);
}

// Enemies of kind 1 on an empty sheet for the entrances; the frames are the walk's.
class EnemyEntryTest : public FormationWalkTest {
 protected:
  EnemyEntryTest() {
    std::fill(std::begin(pattern_.cells), std::end(pattern_.cells), kEmptyCell);
    sheet_.Attach(nullptr, &pattern_, 0, 1);
  }

  BattleUnit& Enemy(std::int32_t slot, std::int32_t column) {
    BattleUnit* unit = CreateBattleUnit(slot, 1);
    unit->actor = BattleActor{};
    unit->flags = kUnitEnemySide;
    SetGridPlace(unit->actor.actor, column, 5, kFloor);
    unit->actor.actor.Status = 0x8091;
    unit->actor.actor.actorChips = &sheet_;
    battle_->units[slot] = unit;
    table_[static_cast<std::size_t>(gridtest::kFieldActors + slot)] = &unit->actor.actor;
    return *unit;
  }

  ChipPattern pattern_{};
  ChipSet sheet_;
};

TEST_F(EnemyEntryTest, EntrancesWithoutAFieldActorLeaveTheFieldActorsAlone) {
  for (std::int32_t a = 0; a < gridtest::kFieldActors; ++a) PlaceFieldActor(a, 10 + 3 * a, 8, 2);
  Enemy(8, 30);
  Enemy(9, 34);
  BattleUnit& taker = Enemy(10, 38);
  const std::array<Actor, gridtest::kFieldActors> before = fieldActors_;
  const std::uint32_t start = game_->state->Time;
  // A zone's -1, a number past the field's actors, and field actor 2 taken over.
  const std::int32_t params[6] = {-1, 500, 2, -1, -1, -1};
  battle_->EnemyEntry(params);

  // The frames move the field actors' sort keys and clocks; what an entrance could change of
  // them stays.
  for (std::int32_t a = 0; a < gridtest::kFieldActors; ++a) {
    if (a == 2) continue;
    EXPECT_EQ(fieldActors_[a].Status, before[a].Status) << a;
    EXPECT_EQ(GridOf(fieldActors_[a]).x, GridOf(before[a]).x) << a;
    EXPECT_EQ(GridOf(fieldActors_[a]).y, GridOf(before[a]).y) << a;
    EXPECT_EQ(fieldActors_[a].PtnNo, before[a].PtnNo) << a;
  }
  EXPECT_EQ(fieldActors_[2].Status & 0x80, 0x80);
  EXPECT_EQ(GridOf(taker.actor.actor).x, GridOf(before[2]).x);
  EXPECT_GE((game_->state->Time - start) >> 8, 60u);
}

}  // namespace
