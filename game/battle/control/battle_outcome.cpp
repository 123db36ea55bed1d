#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/world/game.h"

namespace {

// A decided battle keeps running this long (one second of the game clock) so that the last
// blow's effects play out.
constexpr std::uint32_t kOutcomeLinger = 15360;

}  // namespace

std::int32_t Battle::CountStanding(std::int32_t side) const {
  const std::int32_t first = FirstSlot(side);
  std::int32_t standing = 0;
  for (std::int32_t slot = first; slot < first + SideCount(side); ++slot) {
    const BattleUnit* unit = units[slot];
    if (unit != nullptr && (unit->flags & (kUnitAbsent | kUnitFallen)) == 0) ++standing;
  }
  return standing;
}

std::int32_t Battle::CheckOutcome() {
  std::int32_t result = 0;
  if (CountStanding(kEnemySide) == 0) result = 1;
  // Defeat wins a tie.
  if (CountStanding(kPlayerSide) == 0) result = 2;
  if (result == 0) return 0;
  const GameState& live = *Game::Instance()->state;
  const std::uint32_t start = live.Time;
  const std::uint32_t linger = BattleTesting.shortOutcome ? 1 : kOutcomeLinger;
  while (live.Time - start < linger) {
    TickColourRequests();
    FrameUpdate(true);
    TickUnitFrames();
    FramePresent(2);
  }
  return result;
}
