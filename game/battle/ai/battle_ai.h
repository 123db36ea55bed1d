#pragma once

#include <cstdint>

struct BattleCommand;
class BattleUnit;
struct MagicCopy;

// Battle slots an AI may choose among.
struct CandidateList {
  std::int32_t count = 0;
  std::int32_t slots[17] = {};
};

// The decision maker of a unit that is not steered by the player. The battle clears the fixed
// targets, lets the type decide what is allowed, draws an action by weight and asks
// ChooseTarget for it. The strategies of this base find no target; the AI types override them.
class BattleAI {
 public:
  virtual ~BattleAI() = default;

  // Binds the AI to the unit of `slot`.
  virtual void Init(std::int32_t slot);
  // Target strategies by the action's category, filling `command` on success.
  virtual bool ChooseAttackTarget(BattleCommand& command, CandidateList& candidates,
                                  const MagicCopy& action);
  virtual bool ChooseMagicTarget(BattleCommand& command, CandidateList& candidates,
                                 const MagicCopy& action);
  virtual bool ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                                    const MagicCopy& action);
  virtual bool ChooseCureTarget(BattleCommand& command, CandidateList& candidates,
                                const MagicCopy& action);
  virtual bool ChooseKind4Target(BattleCommand& command, CandidateList& candidates,
                                 const MagicCopy& action);
  virtual bool ChooseBuffTarget(BattleCommand& command, CandidateList& candidates,
                                const MagicCopy& action);
  virtual bool ChooseDebuffTarget(BattleCommand& command, CandidateList& candidates,
                                  const MagicCopy& action);
  virtual bool ChooseSpecialTarget(BattleCommand& command, CandidateList& candidates,
                                   const MagicCopy& action);
  // Sets how the unit moves toward its chosen target.
  virtual bool Approach(BattleCommand& command, CandidateList& candidates, const MagicCopy& action);
  // Told when the unit starts the action.
  virtual void OnAction(std::int32_t slot, const MagicCopy& action);
  virtual void ClearFixedTargets();
  // Sets the allowed kinds, the movement wish and whether the magic list may be used.
  virtual void Decide() = 0;

  // Chooses a target for action `actionId`; on success the command holds its slot, target
  // mode and cell.
  bool ChooseTarget(BattleCommand& command, std::int32_t actionId);

  std::int32_t slot = -1;
  // The motion routine last started on the unit's thread 1; -1 none.
  std::int32_t posture = -1;
  // Frames before kinds other than the physical attack are allowed again.
  std::int32_t delay = 0;
  std::uint8_t noDelay = 0;
  // The movement wish copied into the command's target mode.
  std::int32_t targetMode = 0;
  // Bit k: command kind k may be chosen.
  std::int32_t allowedKinds = 0;
  std::uint8_t useMagic = 0;
  std::int32_t lastAction = -1;
  BattleUnit* unit = nullptr;
  CandidateList fixedTargets;
};
