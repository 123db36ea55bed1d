/*
 * Runs one decision of a unit under a temporary AI that targets both sides at random.
 * ConfusedDecide builds that AI in the arena, installs it and calls AIDecide, while a scope object
 * undoes both steps on exit.
 */
#include "game/battle/ai/confused_ai.h"

#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"

void ConfusedAI::Decide() {
  // Either side bit qualifies a unit, so the list includes the unit itself until DropSlot removes
  // it.
  BuildCandidates(fixedTargets, kUnitPlayerSide | kUnitEnemySide);
  DropSlot(fixedTargets, slot);
  // The delay makes no difference here, as its fallback is also physical only.
  SetAllowedKinds(kAllowPhysical);
  targetMode = kModeApproach;
}

bool ConfusedAI::ChooseAttackTarget(BattleCommand& command, CandidateList& candidates,
                                    const MagicCopy& action) {
  return TargetRandom(command, candidates, action);
}

bool ConfusedAI::ChooseMagicTarget(BattleCommand& command, CandidateList& candidates,
                                   const MagicCopy& action) {
  return TargetRandom(command, candidates, action);
}

bool ConfusedAI::ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                                      const MagicCopy& action) {
  return TargetRandom(command, candidates, action);
}

namespace {

// Puts the unit's own AI back and gives the arena back, also when a thread exit passes.
class ConfusedAiScope {
 public:
  ConfusedAiScope(BattleUnit& unit, const void* mark) : unit_(unit), own_(unit.ai), mark_(mark) {}
  ConfusedAiScope(const ConfusedAiScope&) = delete;
  ConfusedAiScope& operator=(const ConfusedAiScope&) = delete;
  ~ConfusedAiScope() {
    // The pointer goes back first, so the unit never refers to released arena memory.
    unit_.ai = own_;
    ArenaRelease(mark_);
  }

 private:
  BattleUnit& unit_;
  BattleAI* own_;
  const void* mark_;
};

}  // namespace

void Battle::ConfusedDecide(std::int32_t slot) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  // The zero-size allocation marks where the arena stood before the AI was placed in it.
  const void* mark = ArenaAlloc(0);
  // Must precede the assignment to unit.ai, since it saves the current pointer.
  ConfusedAiScope scope(unit, mark);
  ConfusedAI* confused = ArenaNew<ConfusedAI>();
  confused->Init(slot);
  unit.ai = confused;
  AIDecide(slot);
}
