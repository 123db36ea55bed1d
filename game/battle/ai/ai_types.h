#pragma once

#include <cstdint>

#include "game/battle/ai/battle_ai.h"

// The AI types a unit's AI type word selects (1..25; any other number is PlainAI). Each sets
// what its unit may do at every decision; bosses also rewrite the weights of their action and
// magic lists to run their phases.

// Type 1: follows the tactic of the unit's command skill row.
class TacticsAI : public BattleAI {
 public:
  void Decide() override;
  bool ChooseMagicTarget(BattleCommand& command, CandidateList& candidates,
                         const MagicCopy& action) override;
  bool ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                            const MagicCopy& action) override;
  void OnAction(std::int32_t slot, const MagicCopy& action) override;
  // The tactic code 1..5 of the unit's command skill row; 0 none.
  std::int32_t TacticCode() const;
};

// Type 2 and every unknown type: anything, approaching.
class PlainAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 3: casts from a distance once hurt, fights again when healed.
class RetreatCasterAI : public BattleAI {
 public:
  void Decide() override;
  std::uint8_t hurt = 1;
};

// Type 4: strikes whoever comes close, casts otherwise.
class CloseGuardAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 5: goes for chanting opponents.
class ChantBreakerAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 6: withdraws when hurt.
class HurtWithdrawAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 7: casts only when hurt.
class LastResortCasterAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 8: waits until someone comes near or it is hurt.
class AmbushAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 9: advances and withdraws in turns of random length.
class AdvanceRetreatAI : public BattleAI {
 public:
  AdvanceRetreatAI();
  void Decide() override;
  std::uint8_t approaching = 0;
  std::uint32_t since = 0;
  std::uint32_t period = 0;
};

// Type 10: sleeps until its time is up or it is hurt.
class SentinelAI : public BattleAI {
 public:
  SentinelAI();
  void Decide() override;
  std::uint8_t awake = 0;
  std::uint32_t since = 0;
  std::uint32_t period = 0;
};

// Type 11: all units of the type hunt one shared target.
class PackHunterAI : public BattleAI {
 public:
  // Forgets the shared target: every new hunter starts a new hunt.
  PackHunterAI();
  void Decide() override;
  // The words all hunters share.
  static std::int32_t sharedTarget;
  static std::uint32_t sharedStamp;
  static std::uint32_t sharedInterval;
};

// Type 12: as PlainAI, striking the weakest armour.
class WeakPointAI : public PlainAI {
 public:
  bool ChooseAttackTarget(BattleCommand& command, CandidateList& candidates,
                          const MagicCopy& action) override;
};

// Type 13: a boss that turns to its finishing blow at falling HP thresholds.
class ThresholdBossAI : public BattleAI {
 public:
  void Init(std::int32_t slot) override;
  void Decide() override;
  bool ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                            const MagicCopy& action) override;
  std::int32_t phase = 0;
  std::int32_t step = 0;
};

// Type 14: a boss that blinks between five cells every 120 frames.
class BlinkBossAI : public BattleAI {
 public:
  void Init(std::int32_t slot) override;
  void Decide() override;
  bool ChooseSpecialTarget(BattleCommand& command, CandidateList& candidates,
                           const MagicCopy& action) override;
  std::uint32_t since = 0;
  std::int32_t lastCell = 0;
};

// Type 15: a boss that alternates two attacks once alone or hurt.
class AlternatingBossAI : public BattleAI {
 public:
  void Init(std::int32_t slot) override;
  void Decide() override;
  std::uint8_t toggle = 0;
  std::int32_t phase = 0;
};

// Type 16: a boss in five stages by HP.
class StagedBossAI : public BattleAI {
 public:
  void Init(std::int32_t slot) override;
  void Decide() override;
  std::int32_t phase = 0;
};

// Type 17: a boss that rallies its allies until pressed.
class RallyBossAI : public BattleAI {
 public:
  void Decide() override;
  bool ChooseBuffTarget(BattleCommand& command, CandidateList& candidates,
                        const MagicCopy& action) override;
};

// Type 18: as PlainAI, healing and buffing others.
class SupportAI : public PlainAI {
 public:
  bool ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                            const MagicCopy& action) override;
  bool ChooseBuffTarget(BattleCommand& command, CandidateList& candidates,
                        const MagicCopy& action) override;
};

// Type 19: casts only when hurt, always approaching.
class LateMagicAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 20: anything, holding its place.
class HoldAI : public BattleAI {
 public:
  void Decide() override;
};

// Type 21: a boss that switches to its magic once alone or hurt.
class SwitchBossAI : public BattleAI {
 public:
  void Init(std::int32_t slot) override;
  void Decide() override;
  std::uint8_t switched = 0;
};

// Type 22: a boss that warps about and chants faster once alone or hurt.
class WarpBossAI : public BattleAI {
 public:
  void Init(std::int32_t slot) override;
  void Decide() override;
  bool ChooseSpecialTarget(BattleCommand& command, CandidateList& candidates,
                           const MagicCopy& action) override;
  std::int32_t phase = 0;
};

// The parts of the three-part boss (slots 8..12): a phase word, and specials aimed at
// themselves.
class BossPartAIBase : public BattleAI {
 public:
  void Init(std::int32_t slot) override;
  bool ChooseSpecialTarget(BattleCommand& command, CandidateList& candidates,
                           const MagicCopy& action) override;
  std::int32_t phase = 0;
};

// Type 23: the arm in slot 8, watching the arm in slot 9.
class FirstArmAI : public BossPartAIBase {
 public:
  void Decide() override;
};

// Type 24: the arm in slot 9, watching the arm in slot 8.
class SecondArmAI : public BossPartAIBase {
 public:
  void Decide() override;
};

// Type 25: the core in slot 10, which wakes as its parts fall.
class BossCoreAI : public BossPartAIBase {
 public:
  void Decide() override;
  bool ChooseCureTarget(BattleCommand& command, CandidateList& candidates,
                        const MagicCopy& action) override;
};

// Builds the AI class of `aiType` (anything outside 1..25 is PlainAI) in the arena.
BattleAI* NewBattleAI(std::int32_t aiType);
