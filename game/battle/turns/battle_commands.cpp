/*
 * Stores a unit's order and keeps what depends on it in step: its flags, its readiness, the magic
 * mark and the command display. Orders go in through SetCommand, ResetCommand puts a unit back to
 * a neutral one, and SetWaitAfterAction sets the wait that follows an action before it decides
 * whether the order ends. The wait itself goes through SetATWait, which can refuse it.
 */
#include "game/battle/control/battle.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/actor.h"
#include "game/core/world/magic_rules.h"

namespace {

// The magic mark over a unit whose command is a magic.
constexpr std::int32_t kMagicMark = 45;
constexpr std::int32_t kMagicMarkPriority = 130;
constexpr std::int32_t kCycleMotion = 4;
// An item's wait when its action gives none.
constexpr std::int32_t kItemWait = 40;
constexpr std::uint16_t kNoEffect = 255;

}  // namespace

void Battle::SetCommand(std::int32_t slot, std::int32_t kind, std::int32_t actionId,
                        std::int32_t itemKey, std::int32_t targetSlot, std::int32_t targetMode,
                        std::int32_t x, std::int32_t y, std::int32_t z) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  const BattleCommand next{kind, targetMode, targetSlot, actionId, itemKey, x, y, z};
  BattleCommand& command = unit.command;
  // An identical order stops here with no side effects, so repeating it does not cancel a chant
  // under way.
  if (command.kind == next.kind && command.targetMode == next.targetMode &&
      command.targetSlot == next.targetSlot && command.actionId == next.actionId &&
      command.itemKey == next.itemKey && command.targetX == next.targetX &&
      command.targetY == next.targetY && command.targetZ == next.targetZ) {
    return;
  }
  command = next;

  if (kind == kCommandStandBy) {
    unit.flags |= kUnitStandingBy;
  } else {
    unit.flags &= ~kUnitStandingBy;
  }

  Actor& mark = markers[kMagicMark + slot].actor;
  if (kind == kCommandMagic) {
    mark.Status &= ~kHiddenStatus;
    mark.Priority = kMagicMarkPriority;
    mark.SyncActor = actorBase + slot;
    PlayMotion(mark, kCycleMotion, false, 6, 16, 23);
  } else {
    mark.Status |= kHiddenStatus;
  }

  // The readiness bits are cut at once so that the new order already counts before readiness is
  // next worked out; the holding flag then carries the execute limit over to UpdateReadiness.
  switch (targetMode) {
    case kModeCellHold:
      unit.flags |= kUnitHolding;
      unit.readiness &= ~kMayExecute;
      break;
    case kModeReturnHome:
      if (InHomeArea(slot)) {
        unit.flags &= ~kUnitHolding;
      } else {
        unit.flags |= kUnitHolding;
        unit.readiness &= ~kMayExecute;
      }
      break;
    case kModeIdle:
      unit.flags |= kUnitHolding;
      unit.readiness &= ~(kMayExecute | kMayMove);
      break;
    case kModeApproach:
    case kModeCell:
    case kModeStay:
      unit.flags &= ~kUnitHolding;
      unit.readiness &= ~kMayMove;
      break;
    default:
      break;
  }

  // A new order cancels a chant under way.
  if ((unit.flags & kUnitChanting) != 0) {
    unit.flags &= ~kUnitChanting;
    unit.atWait = 0;
  }
  if (hud != nullptr && (unit.flags & kUnitPlayerSide) != 0) hud->ShowCommand(slot, kind);
}

void Battle::ResetCommand(std::int32_t slot) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  // This comes before the early return so that enemies and units on auto, which keep their
  // command, are still made to decide again.
  turns::MakeDue(unit);
  if ((unit.flags & kUnitEnemySide) != 0 || unit.command.kind == kCommandAuto) return;
  SetCommand(slot, IsAuto(slot) ? kCommandAuto : kCommandNone, -1, -1, -1, kModeIdle, 0, 0, 0);
}

bool Battle::SetATWait(std::int32_t slot, std::int32_t frames, bool force) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return false;
  BattleUnit& unit = *units[slot];
  constexpr std::uint32_t kCannotWait = kUnitAbsent | kUnitFallen | kUnitHeld | kUnitStopped;
  if (!force && (unit.flags & kCannotWait) != 0) return false;
  if (frames <= 0) {
    frames = 0;
  } else {
    // Only a positive wait drops the saved one; a wait of 0 or less is stored as 0 and leaves
    // atSaved alone.
    unit.atSaved = 0;
  }
  unit.atWait = frames;
  return true;
}

void Battle::SetWaitAfterAction(std::int32_t slot, std::int32_t actionId) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  const MagicCopy action = turns::FetchAction(actionId);
  if (action.EffectKind() == kNoEffect) return;
  const bool enemy = (unit.flags & kUnitEnemySide) != 0;
  std::int32_t wait = 0;
  // An item waits by the action's chant value, or 40 when that is zero or less. The kind must be
  // read here, before ResetCommand can replace it.
  if (unit.command.kind == kCommandItem) {
    wait = GetChantAT(action, unit.stats, enemy);
    if (wait <= 0) wait = kItemWait;
  } else {
    wait = GetWaitAT(action, unit.stats, enemy);
  }
  SetATWait(slot, wait, false);
  // The default action leaves the order standing; any other action ends it.
  if (actionId != turns::DefaultAction(unit)) ResetCommand(slot);
}
