/*
 * Reads the clock, counter and action records through the Game and data table singletons, which
 * must exist before a call.
 */
#include "game/battle/turns/turn_support.h"

#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"

namespace turns {

GameState& LiveState() { return *Game::Instance()->state; }

std::uint32_t Clock() { return LiveState().Time; }

std::uint32_t CounterA() { return Game::Instance()->frameCounterA; }

MagicCopy FetchAction(std::int32_t actionId) {
  MagicCopy action;
  DataTables::Current()->GetMagic(action, actionId);
  return action;
}

// At clock 10000 this stores 17680, and 10000 - 17680 wraps far above the 7680 that AITiming asks
// for.
void MakeDue(BattleUnit& unit) { unit.aiTime = Clock() + kDecisionFrames * kFrameUnits; }

std::int32_t DefaultAction(const BattleUnit& unit) { return unit.stats.Magic(0).magic; }

}  // namespace turns
