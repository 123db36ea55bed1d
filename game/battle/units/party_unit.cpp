#include "game/battle/units/party_unit.h"

#include "game/core/state/game_state.h"
#include "game/core/world/game.h"

namespace {

// Character numbers that have an attack style of their own.
constexpr std::int32_t kLastStyledCharacter = 12;

}  // namespace

void PartyUnit::Bind(std::int32_t battleSlot) {
  slot = battleSlot;
  motion = -1;
}

void PartyUnit::SetStats(std::int32_t, const CharacterStats& record) {
  stats = record;
  baseStats = record;
}

std::int32_t PartyUnit::CurrentMotion() const { return motion; }

std::int32_t PartyUnit::AttackStyle() const {
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return -1;
  if (slot < 0 || slot >= Party::kSlots) return -1;
  const std::int32_t who = game->state->Party.Who[slot];
  return who <= kLastStyledCharacter ? who : -1;
}

bool PartyUnit::BeginEntry(std::int32_t fieldActor) {
  if (fieldActor >= 0) TakeOverFieldActor(fieldActor);
  return false;
}

// A member's field actor is hidden for the battle only; the restored state shows it again.
void PartyUnit::HideFieldActors(std::int32_t a, std::int32_t b) {
  for (const std::int32_t n : {a, b}) {
    if (Actor* field = FieldActor(n)) field->Status |= 0x80;
  }
}
