#pragma once

#include "game/battle/ai/battle_ai.h"

// The AI a confused unit decides with, for one decision: it strikes anyone standing, friend
// or foe, but never itself.
class ConfusedAI : public BattleAI {
 public:
  void Decide() override;
  bool ChooseAttackTarget(BattleCommand& command, CandidateList& candidates,
                          const MagicCopy& action) override;
  bool ChooseMagicTarget(BattleCommand& command, CandidateList& candidates,
                         const MagicCopy& action) override;
  bool ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                            const MagicCopy& action) override;
};
