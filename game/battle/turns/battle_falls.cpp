#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"

namespace {

// The status bits whose effects end when the unit falls: hidden, cursed, chanting.
constexpr std::uint32_t kFallenInterrupts = (1u << 18) | (1u << 24) | (1u << 28);
constexpr std::int32_t kFallenPriority = 126;

}  // namespace

void Battle::MarkFallen(std::int32_t slot) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  unit.atWait = 0;
  unit.atSaved = 0;
  // A unit can fall while the units before it act in the same frame; its readiness from that
  // frame's count must not let it act on the floor. Enemies and members on auto keep their
  // command through ResetCommand, so the readiness is the only guard.
  unit.readiness = 0;
  unit.actor.actor.Vec = 0;
  unit.flags = (unit.flags & kUnitKeptWhenFallen) | kUnitFallen;
  unit.actor.actor.Priority = kFallenPriority;
  ResetCommand(slot);
  StopMotion(unit.actor.actor, 0);
  StopMotion(unit.actor.actor, 1);
  RevalidateTargets();
  if (effects != nullptr) effects->InterruptEffects(slot, kFallenInterrupts);
}

void Battle::RevalidateTargets() {
  if (CountStanding(kPlayerSide) == 0 || CountStanding(kEnemySide) == 0) {
    for (BattleUnit* unit : units) {
      if (unit != nullptr) unit->readiness = 0;
    }
    return;
  }
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->flags & (kUnitAbsent | kUnitFallen)) != 0) continue;
    turns::MakeDue(*unit);
    if (!TargetLost(slot)) continue;
    unit->readiness = 0;
    if (IsAuto(slot) && (unit->flags & kUnitChanting) != 0) {
      unit->flags &= ~kUnitChanting;
      SetATWait(slot, 0, true);
    } else {
      ResetCommand(slot);
    }
  }
}

bool Battle::TargetLost(std::int32_t slot) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return false;
  const BattleUnit& unit = *units[slot];
  if (unit.command.actionId < 0) return false;
  const MagicCopy action = turns::FetchAction(unit.command.actionId);
  const std::int32_t range = action.RangeKind();
  if (range != kRangeSingle && range != kRangeSingleOther) return false;
  const std::int32_t target = unit.command.targetSlot;
  if (!turns::IsSlot(target) || units[target] == nullptr) return true;
  const TargetSideMasks masks = TargetSides(slot, action.TargetFlags());
  const std::uint32_t flags = units[target]->flags;
  if ((flags & masks.required) != masks.required || (flags & masks.forbidden) != 0) return true;
  TargetList list;
  list.count = 1;
  list.slots[0] = target;
  DropHidden(list, slot);
  return list.count == 0;
}
