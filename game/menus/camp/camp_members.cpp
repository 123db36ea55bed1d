/*
 * Reads the running game's party for the camp menus, answering -1 or 0 when there is no game or
 * state.
 */
#include "game/menus/camp/camp_members.h"

#include <algorithm>

#include "game/core/data/data_records.h"
#include "game/core/world/game.h"

std::int32_t PartySlotCharacter(std::int32_t slot) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || slot < 0 || slot >= Party::kSlots) return -1;
  const std::int32_t c = game->state->Party.Who[slot];
  return c < kCharacterCount ? c : -1;
}

std::int32_t PartyMemberCount() {
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return 0;
  return game->state->Party.Count();
}

std::int32_t ClampMember(std::int32_t member) {
  // The inner max keeps the upper bound at 0 for an empty party, as std::clamp is undefined for
  // bounds 0 and -1.
  return std::clamp(member, 0, std::max(0, PartyMemberCount() - 1));
}
