#include "game/battle/battle.h"

#include <bitset>
#include <cstdio>

Battle* CurrentBattle = nullptr;

// No battle can run yet, and outside a battle the hooks have nothing to draw.
void DrawBattleLayers() {}

void DrawBattlePanels() {}

void DrawBattleOverlays() {}

// The battles come later; until then no battle has actors, which script operands treat as no
// battle at all.
std::int32_t Battle::GetActorBase() const { return -1; }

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
