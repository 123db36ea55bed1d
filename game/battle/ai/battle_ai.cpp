#include "game/battle/ai/battle_ai.h"

#include "game/battle/control/battle.h"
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
