/*
 * Passes the command input's row marks and hit tests to the battle HUD and switches the enemy
 * gauges. Without a HUD the marks do nothing and a hit test answers false.
 */
#include "game/battle/input/input_hud.h"

#include "game/battle/control/battle.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"

namespace input_hud {

void Highlight(Battle& battle, std::int32_t slot, std::int32_t bit) {
  if (battle.hud == nullptr) return;
  battle.hud->ClearHighlight(bit);
  if (slot >= 0) battle.hud->Highlight(slot, bit);
}

void ClearHighlight(Battle& battle) {
  if (battle.hud != nullptr) battle.hud->ClearHighlight(-1);
}

bool HitTest(const Battle& battle, std::int32_t slot, POINT point) {
  return battle.hud != nullptr && battle.hud->HitTest(slot, point);
}

void ShowEnemyGauges(Battle& battle, bool show) {
  // Enemies are handled from slot 8 up. An absent or fallen one gets its gauge hidden even when
  // `show` is true.
  for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = battle.units[slot];
    if (unit == nullptr || unit->gauge == nullptr) continue;
    const bool standing = (unit->flags & (kUnitAbsent | kUnitFallen)) == 0;
    unit->gauge->visible = show && standing ? 1 : 0;
  }
}

}  // namespace input_hud
