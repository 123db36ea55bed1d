/*
 * Builds an AI, hands it to the slot's unit, then initialises it.
 */
#include "game/battle/ai/ai_types.h"
#include "game/battle/control/battle.h"
#include "game/battle/setup/battle_setup.h"
#include "game/battle/units/battle_unit.h"

void CreateBattleAI(std::int32_t slot, std::int32_t aiType) {
  // The unit must already be in its slot, or no AI is built.
  if (CurrentBattle == nullptr || !IsBattleSlot(slot) || CurrentBattle->units[slot] == nullptr)
    return;
  BattleAI* ai = NewBattleAI(aiType);
  CurrentBattle->units[slot]->ai = ai;
  ai->Init(slot);
}
