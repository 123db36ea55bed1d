#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

class Battle;

// What the command input shows on the HUD and the gauges while the player gives orders.
namespace input_hud {

// Rows the input marks: the unit being ordered and the unit under the field cursor.
inline constexpr std::int32_t kChosenBit = 0;
inline constexpr std::int32_t kTargetBit = 1;

// Marks `slot`'s row with `bit`, taking the mark off every other row; -1 clears it.
void Highlight(Battle& battle, std::int32_t slot, std::int32_t bit = kChosenBit);
// Takes both marks off every row.
void ClearHighlight(Battle& battle);
// True when `point` lies on the HUD row of `slot`.
bool HitTest(const Battle& battle, std::int32_t slot, POINT point);
// Shows (or hides again) the HP gauges of the standing enemies.
void ShowEnemyGauges(Battle& battle, bool show);

}  // namespace input_hud
