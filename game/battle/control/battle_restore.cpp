// The way out of a battle: what of the game state it keeps, and the field's actor table.
#include <iterator>

#include "game/battle/control/battle.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/game_state.h"
#include "game/core/state/party.h"
#include "game/core/world/game.h"

void Battle::RestoreGameState() {
  Game& game = *Game::Instance();
  GameState& live = *game.state;
  // Units, markers and effect actors; the field's own actors come back with the saved state.
  if (game.actors != nullptr) {
    for (std::int32_t n = actorBase; n < actorBase + kBattleActors; ++n) {
      if (n >= 0 && game.actors[n] != nullptr) StopAllMotions(*game.actors[n]);
    }
  }
  if (backupState == nullptr) return;
  GameState& backup = *backupState;
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    const BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    const auto who = static_cast<std::int8_t>(live.Party.Who[slot]);
    if (who < 0 || who >= static_cast<int>(std::size(backup.Party.CharacterStatus))) continue;
    backup.Party.CharacterStatus[who] = unit->stats.Status();
  }
  backup.Inventory.Restore(live.Inventory);
  backup.SystemFlag |= live.SystemFlag & kFieldHidden;
  backup.Turel = live.Turel;
  live.CopyFrom(backup);
}

void Battle::RestoreActorTable() {
  Game& game = *Game::Instance();
  // The set-up raised both counts to the enlarged table's.
  game.actorCount = actorBase;
  game.state->ActorCount = actorBase;
  if (savedActorTable != nullptr) game.SwapActorTable(savedActorTable);
  if (savedDrawList != nullptr) game.SwapDrawList(savedDrawList);
  savedActorTable = nullptr;
  savedDrawList = nullptr;
  game.BuildDrawList();
  game.ResetActorLinks();
  if (hud != nullptr) hud->Close();
  hud = nullptr;
  CurrentBattle = nullptr;
}
