#include "game/battle/battle.h"

Battle* CurrentBattle = nullptr;

// No battle can run yet, and outside a battle the hooks have nothing to draw.
void DrawBattleLayers() {}

void DrawBattlePanels() {}

void DrawBattleOverlays() {}
