#include "game/battle/ai/battle_ai.h"

#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_tables.h"
#include "host/random.h"

void BattleAI::Init(std::int32_t aiSlot) {
  slot = aiSlot;
  unit = CurrentBattle != nullptr && aiSlot >= 0 && aiSlot < kBattleSlots
             ? CurrentBattle->units[aiSlot]
             : nullptr;
  posture = -1;
  noDelay = 0;
  lastAction = -1;
  delay = host::NextRandom() % 90;
}

// The target strategies come with the AI types; until then no target is ever found.
bool BattleAI::ChooseAttackTarget(BattleCommand&, CandidateList&, const MagicCopy&) {
  return false;
}

bool BattleAI::ChooseMagicTarget(BattleCommand&, CandidateList&, const MagicCopy&) { return false; }

bool BattleAI::ChooseRecoveryTarget(BattleCommand&, CandidateList&, const MagicCopy&) {
  return false;
}

bool BattleAI::ChooseCureTarget(BattleCommand&, CandidateList&, const MagicCopy&) { return false; }

bool BattleAI::ChooseKind4Target(BattleCommand&, CandidateList&, const MagicCopy&) { return false; }

bool BattleAI::ChooseBuffTarget(BattleCommand&, CandidateList&, const MagicCopy&) { return false; }

bool BattleAI::ChooseDebuffTarget(BattleCommand&, CandidateList&, const MagicCopy&) {
  return false;
}

bool BattleAI::ChooseSpecialTarget(BattleCommand&, CandidateList&, const MagicCopy&) {
  return false;
}

bool BattleAI::Approach(BattleCommand&, CandidateList&, const MagicCopy&) { return false; }

void BattleAI::OnAction(std::int32_t, const MagicCopy&) {}

void BattleAI::ClearFixedTargets() { fixedTargets.count = 0; }

bool BattleAI::ChooseTarget(BattleCommand& command, std::int32_t actionId) {
  if (CurrentBattle == nullptr || slot < 0 || slot >= kBattleSlots) return false;
  const Battle& battle = *CurrentBattle;
  MagicCopy action;
  DataTables::Current()->GetMagic(action, actionId);
  const std::int32_t category = ActionCategory(action);
  CandidateList candidates;
  if (fixedTargets.count > 0) {
    candidates = fixedTargets;
  } else {
    // Opponents for attacks, magic attacks and debuffs; the own side for recovery, cures and
    // buffs; both sides for the rest.
    const bool playerSide = (battle.units[slot]->flags & kUnitPlayerSide) != 0;
    const std::uint32_t own = playerSide ? kUnitPlayerSide : kUnitEnemySide;
    const std::uint32_t other = playerSide ? kUnitEnemySide : kUnitPlayerSide;
    std::uint32_t sides = own | other;
    if (category == 0 || category == 1 || category == 6) sides = other;
    if (category == 2 || category == 3 || category == 5) sides = own;
    for (std::int32_t s = 0; s < kBattleSlots; ++s) {
      const BattleUnit* candidate = battle.units[s];
      if (candidate == nullptr || (candidate->flags & (kUnitAbsent | kUnitFallen)) != 0 ||
          (candidate->flags & sides) == 0) {
        continue;
      }
      if ((candidate->flags & kUnitHidden) != 0 && s != slot) continue;
      candidates.slots[candidates.count++] = s;
    }
  }
  using Strategy = bool (BattleAI::*)(BattleCommand&, CandidateList&, const MagicCopy&);
  static constexpr Strategy kStrategies[8] = {
      &BattleAI::ChooseAttackTarget, &BattleAI::ChooseMagicTarget,  &BattleAI::ChooseRecoveryTarget,
      &BattleAI::ChooseCureTarget,   &BattleAI::ChooseKind4Target,  &BattleAI::ChooseBuffTarget,
      &BattleAI::ChooseDebuffTarget, &BattleAI::ChooseSpecialTarget};
  return (this->*kStrategies[category])(command, candidates, action);
}
