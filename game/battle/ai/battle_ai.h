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

// Command kinds an AI allows, as bits of `allowedKinds` (the AI category of an action).
inline constexpr std::int32_t kAllowPhysical = 0x1;
// Every kind but 4, which no AI chooses.
inline constexpr std::int32_t kAllowAllButKind4 = 0xEF;

// Distances at or beyond this are never taken by PickNearest.
inline constexpr std::int32_t kNearestLimit = 512;

// The decision maker of a unit that is not steered by the player. The battle clears the fixed
// targets, lets the type decide what is allowed, draws an action by weight and asks
// ChooseTarget for it. The base strategies below serve most types; the types override some.
class BattleAI {
 public:
  virtual ~BattleAI() = default;

  // Binds the AI to the unit of `slot` and draws the first delay.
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
  // Sends the unit to a free cell beside a candidate at least 9 away.
  virtual bool Approach(BattleCommand& command, CandidateList& candidates, const MagicCopy& action);
  // Told when the unit starts the action: anything but a plain attack restarts the delay.
  virtual void OnAction(std::int32_t slot, const MagicCopy& action);
  virtual void ClearFixedTargets();
  // Sets the allowed kinds, the movement wish and whether the magic list may be used.
  virtual void Decide() = 0;

  // Chooses a target for action `actionId`; on success the command holds its slot, target
  // mode and cell.
  bool ChooseTarget(BattleCommand& command, std::int32_t actionId);
  // The standing units (neither absent nor fallen) sharing a side bit with `sideMask`, in slot
  // order; hidden units only when they are this AI's own.
  void BuildCandidates(CandidateList& list, std::uint32_t sideMask) const;
  // The unit flag of this AI's side and of the other side.
  std::uint32_t OwnSideFlag() const;
  std::uint32_t OtherSideFlag() const;
  // The mask as given while the delay is over (or ignored), else physical attacks only.
  void SetAllowedKinds(std::int32_t mask);

  // Filters: keep the order, rewrite the list and answer whether any slot is left.
  bool KeepHpBelow(CandidateList& list, std::int32_t percent) const;
  bool KeepInRange(CandidateList& list, std::int32_t from, std::int32_t range) const;
  bool KeepWithFlags(CandidateList& list, std::uint32_t mask) const;
  bool DropWithFlags(CandidateList& list, std::uint32_t mask) const;
  bool DropSlot(CandidateList& list, std::int32_t dropped) const;
  bool DropWeakTo(CandidateList& list, std::int32_t element) const;

  // Pickers: false when nothing qualifies, else `out` is the chosen slot.
  bool PickNearest(const CandidateList& list, std::int32_t& out) const;
  bool PickLowestDefence(const CandidateList& list, std::int32_t& out) const;
  bool PickRandom(const CandidateList& list, std::int32_t& out) const;

  // Writes the chosen slot, its unit's position and the movement wish into the command.
  void FillCommand(BattleCommand& command, std::int32_t chosen, const MagicCopy& action) const;
  // Starts posture routine `routine` on the unit's thread 1 (negative: stops it) unless it
  // already runs.
  void SetPosture(std::int32_t routine);

  // Reused pieces of the base strategies.
  // An area action centred on the unit: itself when any candidate is within the area.
  bool TargetSelfIfAnyInArea(BattleCommand& command, CandidateList& candidates,
                             const MagicCopy& action);
  bool TargetSelf(BattleCommand& command, const MagicCopy& action);
  bool TargetNearest(BattleCommand& command, const CandidateList& candidates,
                     const MagicCopy& action);
  bool TargetRandom(BattleCommand& command, const CandidateList& candidates,
                    const MagicCopy& action);
  // HP% of the unit of `s`; 0 for an empty slot.
  static std::int32_t HpPercentOf(std::int32_t s);
  // The units of this AI's side that are neither absent nor fallen, itself included.
  std::int32_t StandingAllies() const;
  // Sets the weight of entry `i` of the action list or of the magic list of `target`.
  static void SetActionWeight(BattleUnit& target, std::int32_t i, std::uint16_t weight);
  static void SetMagicWeight(BattleUnit& target, std::int32_t i, std::uint16_t weight);
  // The game clock's frames since `since`.
  static std::uint32_t FramesSince(std::uint32_t since);
  static std::uint32_t Now();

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
