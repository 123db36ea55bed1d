#include "game/battle/input/input_hud.h"

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_hud.h"

namespace input_hud {

void Highlight(Battle& battle, std::int32_t slot, std::int32_t bit) {
  if (battle.hud != nullptr && slot >= 0 && bit == kChosenBit) battle.hud->Highlight(slot);
}

void ClearHighlight(Battle&) {}

bool HitTest(const Battle&, std::int32_t, POINT) { return false; }

void ShowEnemyGauges(Battle&, bool) {}

}  // namespace input_hud
