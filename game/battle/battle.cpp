#include "game/battle/battle.h"

Battle* CurrentBattle = nullptr;

// No battle can run yet, and outside a battle the hooks have nothing to draw.
void DrawBattleLayers() {}

void DrawBattlePanels() {}

void DrawBattleOverlays() {}

// The battles come later; until then no battle has actors, which script operands treat as no
// battle at all.
std::int32_t Battle::GetActorBase() const { return -1; }
