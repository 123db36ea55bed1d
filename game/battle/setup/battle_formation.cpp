// The battle's opening: the enemies' entrances, their announcement and the party's walk into
// its formation.
#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/setup/battle_setup.h"
#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/data/data_records.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/party.h"
#include "game/core/world/game.h"

namespace {

constexpr std::int32_t kMovingStatus = 0x20;
constexpr std::int32_t kAnnouncementFrames = 120;
constexpr std::uint32_t kEntryPauseFrames = 60;
constexpr std::uint32_t kFormationPauseFrames = 20;
constexpr std::int32_t kWalkFramesPerCell = 15;
constexpr float kIdleSpeed = 1.0f;

// Whole frames between two readings of a clock that counts 256 a frame and may wrap.

bool IsPresent(const BattleUnit* unit) {
  return unit != nullptr && (unit->flags & kUnitAbsent) == 0;
}

// The grid cell a unit stands on.
GridPos GridPosOf(const BattleGrid& grid, const Actor& actor) {
  return GridPos{actor.X - grid.originX, actor.Y + actor.Z - grid.originY};
}

}  // namespace

void Battle::EnemyEntry(const std::int32_t* params) {
  Game& game = *Game::Instance();
  // A frame of the opening: the clock runs, the units' parts follow them, every other frame
  // is drawn.
  const auto openingFrame = [this] {
    TickColourRequests();
    FrameUpdate(true);
    TickUnitFrames();
    FramePresent(2);
  };
  openingFrame();
  for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (!IsPresent(unit)) continue;
    unit->BeginEntry(params[slot - 8]);
    while (unit->EntryBusy()) openingFrame();
  }
  const std::uint32_t start = game.state->Time;
  const std::uint32_t pause = BattleTesting.shortOpening ? 0 : kEntryPauseFrames;
  while (FramesSince(game.state->Time, start) < pause) openingFrame();
  for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
    if (IsPresent(units[slot])) units[slot]->PlayIdle(kIdleSpeed);
  }
}

void Battle::AnnounceEnemies() {
  const BattleRecord* record = Game::Instance()->GetBattleRecord(battleId);
  if (record == nullptr) return;
  char text[256];
  FormatEnemyAnnouncement(text, sizeof text, *record, enemyKinds);
  ShowMessage(text, kAnnouncementFrames, false);
}

std::int32_t Battle::FormParty(const std::int32_t* params) {
  Game& game = *Game::Instance();
  if (grid.rows <= 0 || grid.cells == nullptr) return -1;
  // A search buffer and a grid copy.
  const auto cellCount = static_cast<std::size_t>(grid.rows) * kGridColumns;
  TempBlock block(cellCount * (sizeof(SearchCell) + sizeof(GridCell)));
  auto* search = static_cast<SearchCell*>(block.Get());
  BattleGrid copy = grid;
  copy.cells = reinterpret_cast<GridCell*>(search + cellCount);
  const auto searchAt = [&](GridPos pos) -> SearchCell& {
    return search[static_cast<std::size_t>(pos.row) * kGridColumns + pos.column];
  };

  // The anchor nearest the leader that the leader can walk to and the members fit around.
  const Actor& leader = game.state->Actor[0];
  const GridPos leaderPos = GridPosOf(grid, leader);
  const std::int32_t angle = FormationAngle(facing);
  BattleCell cells[Party::kSlots];
  bool placed = false;
  if (grid.At(leaderPos.column, leaderPos.row) != nullptr) {
    for (const std::int32_t back : kAnchorRows) {
      for (const std::int32_t side : kAnchorColumns) {
        const GridPos anchor = AnchorCandidate(leaderPos, back, side, angle);
        const GridCell* cell = grid.At(anchor.column, anchor.row);
        if (cell == nullptr || cell->height == 0) continue;
        ClearSearch(search, grid);
        if (!FindPath(search, grid, anchor, leaderPos, facing)) continue;
        if (searchAt(anchor).steps > kMaxAnchorSteps) continue;
        if (PlaceMembers(BattleCell{anchor.column, anchor.row, cell->height}, params, cells)) {
          placed = true;
          break;
        }
      }
      if (placed) break;
    }
  }
  if (!placed) return -1;

  // The party shows itself and enters.
  for (std::int32_t slot = 0; slot < Party::kSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (!IsPresent(unit)) continue;
    unit->ClearActorStatus(kHiddenStatus);
    unit->PlayIdle(kIdleSpeed);
  }
  for (std::int32_t slot = 0; slot < Party::kSlots; ++slot) {
    if (IsPresent(units[slot])) units[slot]->BeginEntry(params[slot]);
  }

  // The walk, one step a pass for every member between steps.
  const auto walkFrame = [this] {
    FrameUpdate(true);
    TickUnitFrames();
    FramePresent(2);
  };
  bool done[Party::kSlots] = {};
  for (;;) {
    bool all = true;
    for (std::int32_t slot = 0; slot < Party::kSlots; ++slot) {
      if (done[slot]) continue;
      BattleUnit* unit = units[slot];
      if (!IsPresent(unit) || params[slot] >= 0) {
        done[slot] = true;
        continue;
      }
      Actor& actor = unit->actor.actor;
      const GridPos at = GridPosOf(grid, actor);
      const BattleCell& goal = cells[slot];
      if (at.column == goal.x && at.row == goal.y && actor.Z == goal.z) {
        unit->Face(facing);
        done[slot] = true;
        continue;
      }
      all = false;
      if (actor.Interval != 0) continue;
      // The path avoids what the step itself refuses to enter (field actors in the way), so
      // that every step it names is taken.
      std::copy(grid.cells, grid.cells + cellCount, copy.cells);
      PrepareGrid(copy, slot, unit->command.targetSlot, -1);
      if (unit->Width() > 2) RemoveForWidth(copy, slot);
      RemoveBounds(copy, slot);
      ClearSearch(search, copy);
      if (copy.At(at.column, at.row) == nullptr ||
          !FindPath(search, copy, GridPos{goal.x, goal.y}, at, actor.PtnNo & 6)) {
        // No way to its place: the member fights from where it stands rather than waiting
        // for a path that never comes.
        unit->Face(facing);
        done[slot] = true;
        continue;
      }
      const std::int32_t direction = searchAt(at).direction;
      actor.Vec = direction;
      StepUnit(slot, kWalkFramesPerCell);
      unit->Face(direction);
    }
    if (all) break;
    walkFrame();
  }

  // A short pause in formation.
  for (std::int32_t slot = 0; slot < Party::kSlots; ++slot) {
    if (units[slot] != nullptr) units[slot]->ClearActorStatus(kMovingStatus);
  }
  const std::uint32_t start = game.frameCounterA;
  const std::uint32_t pause = BattleTesting.shortOpening ? 0 : kFormationPauseFrames;
  while (FramesSince(game.frameCounterA, start) < pause) walkFrame();
  return 0;
}

bool Battle::PlaceMembers(const BattleCell& anchor, const std::int32_t* params,
                          BattleCell (&cells)[4]) {
  const Party& party = Game::Instance()->state->Party;
  const std::int32_t angle = FormationAngle(facing);
  // The member holding each formation cell; -1 free.
  std::int32_t holder[kFormationCells];
  std::fill(std::begin(holder), std::end(holder), -1);
  for (std::int32_t i = 0; i < Party::kSlots; ++i) {
    cells[i] = BattleCell{-1, -1, -1};
    if (party.Position[i] < kFormationCells) holder[party.Position[i]] = i;
  }
  for (std::int32_t i = 0; i < Party::kSlots; ++i) {
    if (!IsPresent(units[i]) || params[i] >= 0) continue;
    const std::int32_t own = party.Position[i];
    std::int32_t ownRow = 0;
    std::int32_t ownColumn = 0;
    if (own < kFormationCells) {
      if (holder[own] == i) holder[own] = -1;
      ownRow = own / 3;
      ownColumn = own % 3;
    }
    bool found = false;
    for (const std::int32_t row : kFormationSearchOrder[ownRow]) {
      for (const std::int32_t column : kFormationSearchOrder[ownColumn]) {
        const std::int32_t d = row * 3 + column;
        if (holder[d] >= 0) continue;
        const GridPos pos = FormationCellAt(GridPos{anchor.x, anchor.y}, d, angle);
        const GridCell* cell = grid.At(pos.column, pos.row);
        if (cell == nullptr || cell->height == 0) continue;
        if (!FormationPlaceFree(i, pos.column + grid.originX, grid.originY + pos.row - anchor.z,
                                anchor.z)) {
          continue;
        }
        cells[i] = BattleCell{pos.column, pos.row, cell->height};
        holder[d] = i;
        found = true;
        break;
      }
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

bool Battle::FormationPlaceFree(std::int32_t slot, std::int32_t x, std::int32_t y,
                                std::int32_t z) const {
  if (Occupant(slot, x, y, z) < 0) return true;
  // Occupant names units by slot and field actors by number, which overlap; so look again.
  // The party's own units are about to walk to their own places and hold none.
  const BattleUnit& unit = *units[slot];
  const BattleCell place{x - grid.originX, y + z - grid.originY, z};
  const auto blocks = [&](const Actor& actor, std::int32_t width, std::int32_t height) {
    if ((actor.Status & (kHiddenStatus | kMovingStatus)) != 0) return false;
    const BattleCell at{actor.X - grid.originX, actor.Y + actor.Z - grid.originY, actor.Z};
    return Distance(place, at, unit.Width(), width, unit.Height(), height, 0) <= 0;
  };
  for (std::int32_t other = 8; other < kBattleSlots; ++other) {
    const BattleUnit* enemy = units[other];
    if (enemy != nullptr && blocks(enemy->actor.actor, enemy->Width(), enemy->Height())) {
      return false;
    }
  }
  const Game& game = *Game::Instance();
  for (std::int32_t a = 0; a < actorBase && game.actors != nullptr; ++a) {
    const Actor* actor = game.actors[a];
    if (actor != nullptr && blocks(*actor, kFieldActorWidth, kFieldActorHeight)) return false;
  }
  return true;
}
