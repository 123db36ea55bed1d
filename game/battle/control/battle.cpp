#include "game/battle/control/battle.h"

#include <bitset>
#include <cstdio>

#include "game/battle/control/battle_test_hooks.h"

Battle* CurrentBattle = nullptr;

BattleTestHooks BattleTesting;

// Every field not named here starts as its member initialiser says: no HUD, no duel, no
// latches, all remembered cursors 0, the queue indexes 0 and no units.
Battle::Battle() { CurrentBattle = this; }

std::int32_t Battle::GetActorBase() const { return actorBase; }

BattleEntries BattleSystem;

bool RunBattle(std::int32_t battle, std::int32_t music, std::int32_t victoryMusic,
               std::int32_t defeatMusic, std::int32_t flags, const std::int32_t (&params)[10],
               std::int32_t& outcome) {
  if (BattleSystem.run == nullptr) {
    // No outcome is made up: the caller goes on as if no battle had been asked for.
    static std::bitset<0x10000> reported;
    const auto key = static_cast<std::uint16_t>(battle);
    if (!reported.test(key)) {
      reported.set(key);
      std::fprintf(stderr, "battle %d: no battle system\n", battle);
    }
    return false;
  }
  outcome = BattleSystem.run(battle, music, victoryMusic, defeatMusic, flags, params);
  return true;
}
