#include "game/battle/control/battle.h"
#include "game/core/data/data_records.h"
#include "game/core/state/characters.h"
#include "game/core/world/game.h"

// Reads the party only, so the camp menu asks it as well as a running battle.
std::int32_t Battle::GetMemberCondition(std::int32_t position) {
  if (position > 3) return 3;
  const Game* game = Game::Instance();
  if (position < 0 || game == nullptr || game->state == nullptr) return 0;
  const std::int32_t who = game->state->Party.Who[position];
  return IsCharacter(who) ? CountCharacterSkills(who) : 0;
}
