// The game object's party resources and flags, on its live state and tables.
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"

// The leading :: is needed throughout these wrappers. Inside the class, the plain name would find
// the member itself and hide the free function that does the work.
void Game::AddMoney(std::uint32_t n) { ::AddMoney(*state, n); }

bool Game::SpendMoney(std::uint32_t n, bool all) { return ::SpendMoney(*state, n, all); }

void Game::AddTurel(std::uint32_t n) { ::AddTurel(*state, n); }

std::int32_t Game::TurelValue() const { return ::TurelValue(*state); }

// The HP and MP wrappers work on the status passed in and do not touch the game's state, so the
// caller chooses whose record changes.
void Game::DamageHp(CharacterStatus& status, std::uint32_t n) { ::DamageHp(status, n); }

void Game::SpendMp(CharacterStatus& status, std::uint32_t n) { ::SpendMp(status, n); }

void Game::HealHp(CharacterStatus& status, std::uint32_t n) { ::HealHp(status, n); }

void Game::HealMp(CharacterStatus& status, std::uint32_t n) { ::HealMp(status, n); }

std::uint32_t Game::GetMagicTargets(int magic) const {
  return ::GetMagicTargets(*state, tables, magic);
}

std::uint16_t Game::ApplyMagicToMember(int caster, int target, int magic, int mode) {
  return ::ApplyMagicToMember(*state, tables, caster, target, magic, mode);
}

int Game::GetFlag(int n) const { return ::GetFlag(*state, n); }

void Game::SetFlag(int n, bool on) { ::SetFlag(*state, n, on); }
