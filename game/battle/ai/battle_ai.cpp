/*
 * Supplies the shared base behaviour of the battle AIs: it turns an action id into a filled
 * BattleCommand and paces the unit between actions. ChooseTarget gathers candidate slots, from
 * fixedTargets when set and otherwise by side, then hands them to the strategy for the action's
 * category. The strategies narrow that list in place with the Keep and Drop filters, pick a slot,
 * and write the command through FillCommand or Approach. Init must run first, since slot and unit
 * drive the rest. OnAction sets the delay that SetAllowedKinds later reads to hold the unit to
 * physical actions.
 */
#include "game/battle/ai/battle_ai.h"

#include <cstdlib>

#include "game/battle/control/battle.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/magic_rules.h"
#include "host/random.h"

namespace {

// Unit flags the strategies look for.
constexpr std::uint32_t kPoisoned = 0x20000;
// Held, silenced, stopped, confused, asleep and cursed: what a kind-5 cure lifts.
constexpr std::uint32_t kCurable = 0x103D000;
// Effect kinds of the cure category.
constexpr std::uint16_t kCurePoison = 4;
constexpr std::uint16_t kCureStatus = 5;
constexpr std::uint16_t kRevive = 6;
// The effect kind of special moves that walk up to a target.
constexpr std::uint16_t kApproachSpecial = 22;
// Recovery goes to units below this HP%.
constexpr std::int32_t kRecoverBelow = 50;
// Approach skips candidates nearer than this.
constexpr std::int32_t kApproachMinDistance = 9;
// The AI's first delay, and the spread and base of the delay after an action.
constexpr std::int32_t kFirstDelaySpread = 90;
constexpr std::int32_t kActionDelaySpread = 60;
constexpr std::int32_t kActionDelayBase = 30;

// Gives null without a battle, for a number that is no battle slot, and for an empty slot, so
// callers test the result before using it.
BattleUnit* AiUnitAt(std::int32_t s) {
  if (CurrentBattle == nullptr || !IsBattleSlot(s)) return nullptr;
  return CurrentBattle->units[s];
}

// Keeps the listed slots `keep` says yes to, in their order.
template <typename Keep>
bool KeepAiSlots(CandidateList& list, Keep keep) {
  // Compacts in place: kept never passes i, so no unread entry is overwritten. Slots 2, 5, 9 with
  // 5 refused become 2, 9 and count 2. The result is false when nothing is left, also for a list
  // that came in empty.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < list.count; ++i) {
    if (keep(list.slots[i])) list.slots[kept++] = list.slots[i];
  }
  list.count = kept;
  return kept > 0;
}

bool IsAreaAction(const MagicCopy& action) { return action.RangeKind() == kRangeCentre; }

}  // namespace

void BattleAI::Init(std::int32_t aiSlot) {
  slot = aiSlot;
  unit = AiUnitAt(aiSlot);
  // -1 stands for no posture motion, so a first SetPosture(-1) changes nothing, while a first
  // routine of 0 or more does start a motion.
  posture = -1;
  noDelay = 0;
  lastAction = -1;
  delay = host::NextRandom() % kFirstDelaySpread;
}

bool BattleAI::ChooseAttackTarget(BattleCommand& command, CandidateList& candidates,
                                  const MagicCopy& action) {
  // An area action is centred on the unit itself and needs a candidate within its area. Other
  // attacks take the nearest candidate without a reach test here, unlike magic.
  if (IsAreaAction(action)) return TargetSelfIfAnyInArea(command, candidates, action);
  return TargetNearest(command, candidates, action);
}

bool BattleAI::ChooseMagicTarget(BattleCommand& command, CandidateList& candidates,
                                 const MagicCopy& action) {
  if (IsAreaAction(action)) return TargetSelfIfAnyInArea(command, candidates, action);
  if (CurrentBattle == nullptr) return false;
  // The result can be ignored: if nobody is in reach the list is empty, and TargetRandom then
  // returns false.
  KeepInRange(candidates, slot, CurrentBattle->Reach(slot, action));
  return TargetRandom(command, candidates, action);
}

bool BattleAI::ChooseRecoveryTarget(BattleCommand& command, CandidateList& candidates,
                                    const MagicCopy& action) {
  // The limit is strict: a unit at 49% qualifies, one at 50% does not.
  KeepHpBelow(candidates, kRecoverBelow);
  return TargetNearest(command, candidates, action);
}

bool BattleAI::ChooseCureTarget(BattleCommand& command, CandidateList& candidates,
                                const MagicCopy& action) {
  switch (action.EffectKind()) {
    case kCurePoison:
      KeepWithFlags(candidates, kPoisoned);
      break;
    case kCureStatus:
      KeepWithFlags(candidates, kCurable);
      break;
    case kRevive:
      KeepWithFlags(candidates, kUnitFallen);
      break;
    // Other effect kinds leave the candidates unfiltered, so the nearest one is taken whatever its
    // state.
    default:
      break;
  }
  return TargetNearest(command, candidates, action);
}

bool BattleAI::ChooseKind4Target(BattleCommand&, CandidateList&, const MagicCopy&) { return false; }

// Candidates that already carry the action's status are dropped first, and the unit then buffs
// itself if it is still listed. Other allies are never chosen here, so a unit that already has the
// status gets false; helping others takes an override.
bool BattleAI::ChooseBuffTarget(BattleCommand& command, CandidateList& candidates,
                                const MagicCopy& action) {
  DropWithFlags(candidates, Battle::ActionStatus(action));
  for (std::int32_t i = 0; i < candidates.count; ++i) {
    if (candidates.slots[i] == slot) return TargetSelf(command, action);
  }
  return false;
}

bool BattleAI::ChooseDebuffTarget(BattleCommand& command, CandidateList& candidates,
                                  const MagicCopy& action) {
  DropWithFlags(candidates, Battle::ActionStatus(action));
  // The qualified call skips virtual dispatch: a type that overrides ChooseMagicTarget still aims
  // its debuffs by the base rule unless it overrides this method too.
  return BattleAI::ChooseMagicTarget(command, candidates, action);
}

bool BattleAI::ChooseSpecialTarget(BattleCommand& command, CandidateList& candidates,
                                   const MagicCopy& action) {
  if (action.EffectKind() != kApproachSpecial) return false;
  return Approach(command, candidates, action);
}

// Looks for a free cell beside a distant candidate and aims the command at that cell. Candidates
// are tried from a random start and wrap round, so none is missed: with 3 candidates and a draw of
// 7 the order is index 1, 2, 0. An empty list skips the loop, so there is no remainder by zero.
bool BattleAI::Approach(BattleCommand& command, CandidateList& candidates,
                        const MagicCopy& action) {
  const std::int32_t r = host::NextRandom();
  if (CurrentBattle == nullptr) return false;
  const Battle& battle = *CurrentBattle;
  const BattleGrid& grid = battle.grid;
  for (std::int32_t i = 0; i < candidates.count; ++i) {
    const std::int32_t s = candidates.slots[(r + i) % candidates.count];
    const BattleUnit* candidate = AiUnitAt(s);
    if (candidate == nullptr || battle.UnitDistance(slot, s, 0) < kApproachMinDistance) continue;
    const Actor& at = candidate->actor.actor;
    const std::int32_t column = at.X - grid.originX;
    // A grid row combines Y and height: Y 10 at Z 3 with originY 2 is row 11. Going back, the
    // cell's own height is subtracted: row 11 at height 4 gives Y 9, and 9 + 4 is again 13.
    const std::int32_t row = at.Y + at.Z - grid.originY;
    // Two columns to the right (a unit is two cells wide), one row below, one row above.
    const GridPos beside[3] = {{column + 2, row}, {column, row + 1}, {column, row - 1}};
    for (const GridPos& pos : beside) {
      const GridCell* cell = grid.At(pos.column, pos.row);
      // Cells off the grid or of height 0 are refused, as are those more than 2 above or below the
      // candidate: at Z 3, heights 1 to 5 pass.
      if (cell == nullptr || cell->height == 0 || std::abs(cell->height - at.Z) > 2) continue;
      const std::int32_t z = cell->height;
      const std::int32_t x = pos.column + grid.originX;
      const std::int32_t y = pos.row + grid.originY - z;
      if (battle.Occupant(slot, x, y, z) != -1) continue;
      // The command is written only once a cell has passed all the tests, so a false result leaves
      // it untouched.
      command.targetX = x;
      command.targetY = y;
      command.targetZ = z;
      const std::int32_t range = action.RangeKind();
      if (range >= kRangeSingle && range <= kRangeSingleOther) command.targetSlot = 0;
      if (range >= kRangeCentre && range <= kRangePlace2) command.targetSlot = -1;
      return true;
    }
  }
  return false;
}

// Sets the pause after an action as its wait plus 30 to 89: a wait of 40 and a draw of 125 give 40
// + 5 + 30 = 75. Effect kind 0 keeps the delay as it was.
void BattleAI::OnAction(std::int32_t, const MagicCopy& action) {
  if (action.EffectKind() == 0 || unit == nullptr) return;
  const bool enemy = (unit->flags & kUnitEnemySide) != 0;
  const std::int32_t wait = GetWaitAT(action, unit->stats, enemy);
  const std::int32_t spread = host::NextRandom() % kActionDelaySpread;
  delay = wait + spread + kActionDelayBase;
}

// With the count at 0, ChooseTarget goes back to building candidates by side.
void BattleAI::ClearFixedTargets() { fixedTargets.count = 0; }

// A missing unit, or one without the player flag, counts as enemy side, so OwnSideFlag and
// OtherSideFlag always name opposite sides.
std::uint32_t BattleAI::OwnSideFlag() const {
  const BattleUnit* self = AiUnitAt(slot);
  return self != nullptr && (self->flags & kUnitPlayerSide) != 0 ? kUnitPlayerSide : kUnitEnemySide;
}

std::uint32_t BattleAI::OtherSideFlag() const {
  return OwnSideFlag() == kUnitPlayerSide ? kUnitEnemySide : kUnitPlayerSide;
}

// Lists slots in ascending order, which later decides ties in PickLowestDefence. The list needs
// room for kBattleSlots entries.
void BattleAI::BuildCandidates(CandidateList& list, std::uint32_t sideMask) const {
  list.count = 0;
  for (std::int32_t s = 0; s < kBattleSlots; ++s) {
    const BattleUnit* candidate = AiUnitAt(s);
    if (candidate == nullptr || (candidate->flags & (kUnitAbsent | kUnitFallen)) != 0 ||
        (candidate->flags & sideMask) == 0) {
      continue;
    }
    list.slots[list.count++] = s;
  }
  // Hidden units are dropped except the unit itself, which can thus still heal or buff itself
  // while hidden. The lambda needs no null test because the loop above listed only slots that hold
  // a unit.
  KeepAiSlots(list, [this](std::int32_t s) {
    return s == slot || (AiUnitAt(s)->flags & kUnitHidden) == 0;
  });
}

bool BattleAI::ChooseTarget(BattleCommand& command, std::int32_t actionId) {
  if (AiUnitAt(slot) == nullptr) return false;
  const MagicCopy action = turns::FetchAction(actionId);
  const std::int32_t category = ActionCategory(action);
  CandidateList candidates;
  if (fixedTargets.count > 0) {
    // Works on a copy, so the strategies' filters do not shrink fixedTargets for the next
    // decision. Fixed targets also bypass the side, fallen and hidden tests of BuildCandidates.
    candidates = fixedTargets;
  } else {
    // Opponents for attacks, magic attacks and debuffs; the own side for recovery, cures and
    // buffs; both sides for the rest.
    std::uint32_t sides = OwnSideFlag() | OtherSideFlag();
    if (category == 0 || category == 1 || category == 6) sides = OtherSideFlag();
    if (category == 2 || category == 3 || category == 5) sides = OwnSideFlag();
    BuildCandidates(candidates, sides);
  }
  using Strategy = bool (BattleAI::*)(BattleCommand&, CandidateList&, const MagicCopy&);
  // Indexed by category, so the order must match the category numbers used above and
  // ActionCategory must stay within 0..7. Calls through these pointers are still virtual, so a
  // derived type's override runs.
  static constexpr Strategy kStrategies[8] = {
      &BattleAI::ChooseAttackTarget, &BattleAI::ChooseMagicTarget,  &BattleAI::ChooseRecoveryTarget,
      &BattleAI::ChooseCureTarget,   &BattleAI::ChooseKind4Target,  &BattleAI::ChooseBuffTarget,
      &BattleAI::ChooseDebuffTarget, &BattleAI::ChooseSpecialTarget};
  return (this->*kStrategies[category])(command, candidates, action);
}

// While a delay is pending and noDelay is 0, only the physical part of the mask survives; a mask
// without it then allows nothing. The kind-4 bit is removed even when no delay applies.
void BattleAI::SetAllowedKinds(std::int32_t mask) {
  allowedKinds = noDelay != 0 || delay <= 0 ? mask & kAllowAllButKind4 : mask & kAllowPhysical;
}

bool BattleAI::KeepHpBelow(CandidateList& list, std::int32_t percent) const {
  return KeepAiSlots(list, [percent](std::int32_t s) { return HpPercentOf(s) < percent; });
}

bool BattleAI::KeepInRange(CandidateList& list, std::int32_t from, std::int32_t range) const {
  // Without a battle no distance can be measured, so the list is emptied rather than left
  // unfiltered.
  if (CurrentBattle == nullptr) return KeepAiSlots(list, [](std::int32_t) { return false; });
  const Battle& battle = *CurrentBattle;
  return KeepAiSlots(list, [&battle, from, range](std::int32_t s) {
    return battle.UnitDistance(from, s, 0) <= range;
  });
}

// One matching bit of the mask is enough. Slots without a unit are dropped here and in
// DropWithFlags alike, so the two are not exact opposites.
bool BattleAI::KeepWithFlags(CandidateList& list, std::uint32_t mask) const {
  return KeepAiSlots(list, [mask](std::int32_t s) {
    const BattleUnit* u = AiUnitAt(s);
    return u != nullptr && (u->flags & mask) != 0;
  });
}

bool BattleAI::DropWithFlags(CandidateList& list, std::uint32_t mask) const {
  return KeepAiSlots(list, [mask](std::int32_t s) {
    const BattleUnit* u = AiUnitAt(s);
    return u != nullptr && (u->flags & mask) == 0;
  });
}

bool BattleAI::DropSlot(CandidateList& list, std::int32_t dropped) const {
  return KeepAiSlots(list, [dropped](std::int32_t s) { return s != dropped; });
}

bool BattleAI::DropWeakTo(CandidateList& list, std::int32_t element) const {
  constexpr std::int32_t kNoWeakness = 9;
  return KeepAiSlots(list, [element](std::int32_t s) {
    const BattleUnit* u = AiUnitAt(s);
    if (u == nullptr) return false;
    const std::int32_t weakest = u->WeakestElement();
    // Units without a weakness are kept whatever element is asked for.
    return weakest == kNoWeakness || weakest != element;
  });
}

// Picks at random among the equally near. For distances 7, 4, 4 the first 4 clears the tie list,
// the second joins it, and a draw of 5 takes index 1. On false, out is left alone.
bool BattleAI::PickNearest(const CandidateList& list, std::int32_t& out) const {
  if (CurrentBattle == nullptr) return false;
  std::int32_t best = kNearestLimit;
  // Any number of listed slots may tie, so a list must not hold more than 17.
  std::int32_t ties[17];
  std::int32_t tieCount = 0;
  for (std::int32_t i = 0; i < list.count; ++i) {
    const std::int32_t d = CurrentBattle->UnitDistance(slot, list.slots[i], 0);
    // Without this skip, a unit at exactly kNearestLimit would equal the starting best and be
    // taken as a tie.
    if (d >= kNearestLimit) continue;
    if (d < best) {
      best = d;
      tieCount = 0;
    }
    if (d == best) ties[tieCount++] = list.slots[i];
  }
  if (tieCount == 0) return false;
  out = ties[host::NextRandom() % tieCount];
  return true;
}

bool BattleAI::PickLowestDefence(const CandidateList& list, std::int32_t& out) const {
  bool found = false;
  std::int32_t lowest = 0;
  for (std::int32_t i = 0; i < list.count; ++i) {
    const BattleUnit* u = AiUnitAt(list.slots[i]);
    if (u == nullptr) continue;
    const std::int32_t defence = u->stats.Word(CharacterStats::kDefenceWord);
    // The strict comparison lets the earliest listed slot win a tie; found makes the first unit
    // set the mark, so no starting value is needed.
    if (!found || defence < lowest) {
      found = true;
      lowest = defence;
      out = list.slots[i];
    }
  }
  return found;
}

bool BattleAI::PickRandom(const CandidateList& list, std::int32_t& out) const {
  // An empty list draws nothing: there is nothing to take a remainder by.
  if (list.count <= 0) return false;
  out = list.slots[host::NextRandom() % list.count];
  return true;
}

// Single-target ranges name the chosen slot and the centre and place ranges set -1; other range
// kinds keep the targetSlot the command came with. The position is copied in all cases, unless the
// chosen slot holds no unit.
void BattleAI::FillCommand(BattleCommand& command, std::int32_t chosen,
                           const MagicCopy& action) const {
  const std::int32_t range = action.RangeKind();
  if (range >= kRangeSingle && range <= kRangeSingleOther) command.targetSlot = chosen;
  if (range >= kRangeCentre && range <= kRangePlace2) command.targetSlot = -1;
  if (const BattleUnit* target = AiUnitAt(chosen)) {
    command.targetX = target->actor.actor.X;
    command.targetY = target->actor.actor.Y;
    command.targetZ = target->actor.actor.Z;
  }
  command.targetMode = targetMode;
}

void BattleAI::SetPosture(std::int32_t routine) {
  // Asking again for the current posture must not restart its motion, so callers may repeat the
  // request at each decision.
  if (routine == posture) return;
  if (CurrentBattle != nullptr && unit != nullptr) {
    if (routine < 0) {
      CurrentBattle->StopMotion(unit->actor.actor, 1);
    } else {
      CurrentBattle->PlayMotion1(unit->actor.actor, routine);
    }
  }
  posture = routine;
}

// Fires around the unit itself only if a candidate stands within the area; otherwise it returns
// false and the command stays unwritten.
bool BattleAI::TargetSelfIfAnyInArea(BattleCommand& command, CandidateList& candidates,
                                     const MagicCopy& action) {
  if (CurrentBattle == nullptr) return false;
  if (!KeepInRange(candidates, slot, CurrentBattle->AreaSize(slot, action))) return false;
  return TargetSelf(command, action);
}

bool BattleAI::TargetSelf(BattleCommand& command, const MagicCopy& action) {
  FillCommand(command, slot, action);
  return true;
}

bool BattleAI::TargetNearest(BattleCommand& command, const CandidateList& candidates,
                             const MagicCopy& action) {
  std::int32_t chosen = -1;
  if (!PickNearest(candidates, chosen)) return false;
  FillCommand(command, chosen, action);
  return true;
}

bool BattleAI::TargetRandom(BattleCommand& command, const CandidateList& candidates,
                            const MagicCopy& action) {
  std::int32_t chosen = -1;
  if (!PickRandom(candidates, chosen)) return false;
  FillCommand(command, chosen, action);
  return true;
}

// A missing unit reads as 0%, so KeepHpBelow would keep such a slot for any positive limit.
std::int32_t BattleAI::HpPercentOf(std::int32_t s) {
  const BattleUnit* u = AiUnitAt(s);
  return u != nullptr ? u->HpPercent() : 0;
}

std::int32_t BattleAI::StandingAllies() const {
  if (CurrentBattle == nullptr) return 0;
  return CurrentBattle->CountStanding(static_cast<std::int32_t>(OwnSideFlag()));
}

// Action entries are three words long with the weight in the second: entry 2 has its weight at
// offset 2 * 3 + 1 = 7. The index is not checked, so it must lie within the list.
void BattleAI::SetActionWeight(BattleUnit& target, std::int32_t i, std::uint16_t weight) {
  target.stats.SetWord(CharacterStats::kActionListWord + i * 3 + 1, weight);
}

// Magic entries are five words long, so the weight of entry 2 is at offset 11.
void BattleAI::SetMagicWeight(BattleUnit& target, std::int32_t i, std::uint16_t weight) {
  target.stats.SetWord(CharacterStats::kMagicListWord + i * 5 + 1, weight);
}

std::uint32_t BattleAI::Now() { return turns::Clock(); }

// The unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 units.
// The division drops any part of a frame.
std::uint32_t BattleAI::FramesSince(std::uint32_t since) {
  return (Now() - since) / turns::kFrameUnits;
}
