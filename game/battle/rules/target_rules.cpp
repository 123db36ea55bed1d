/*
 * Works out which battle units an action can land on and how far it carries. An action's target
 * flags become a required and a forbidden mask over the unit flags, CollectUnits turns those into
 * a slot list, and the filters then shrink that list in place. CanUse asks whether a unit could
 * choose an action at all, while CollectTargets resolves the command already stored in the unit,
 * so its target slot or coordinates must be set first for the ranges that read them.
 */
#include "game/battle/rules/target_rules.h"

#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_tables.h"
#include "host/random.h"

namespace {

constexpr std::uint32_t Bit(int n) { return 1u << n; }

// Action ids at or above this name no action.
constexpr std::int32_t kNoAction = 0xFFFF;
// The item bonus kind that lengthens a weapon's reach.
constexpr std::uint16_t kReachBonus = 7;

// The units a kind-5 (cure) action can work on: held, silenced, stopped, confused, asleep and
// cursed.
constexpr std::uint32_t kCurableStatus = Bit(12) | Bit(14) | Bit(15) | Bit(16) | Bit(17) | Bit(24);
constexpr std::uint32_t kSilenced = Bit(14);
constexpr std::uint32_t kAsleep = Bit(17);
constexpr std::uint32_t kLongReach = Bit(10);

constexpr std::uint16_t kWordArea = 9;
constexpr std::uint16_t kWordReach = 10;

MagicCopy FetchAction(std::int32_t actionId) {
  MagicCopy action;
  DataTables::Current()->GetMagic(action, actionId);
  return action;
}

// Keeps the listed units `keep` says yes to, in their order.
template <typename Keep>
void KeepUnits(TargetList& list, Keep keep) {
  // Compacts in place: kept never runs ahead of i, so no slot is overwritten before it is read.
  // Entries past the new count are stale.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < list.count; ++i) {
    if (keep(list.slots[i])) list.slots[kept++] = list.slots[i];
  }
  list.count = kept;
}

// Scales an enemy's reach or area: percent of the value, rounded half up, for values above 4.
std::int32_t ScaleForEnemy(std::int32_t value, std::int32_t percent) {
  // At 85 percent 10 becomes 900 / 100 = 9, and 5 becomes 475 / 100 = 4.
  return value > 4 ? (value * percent + 50) / 100 : value;
}

}  // namespace

std::int32_t ActionCategory(const MagicCopy& action) {
  return ActionKindOf(action.EffectKind()).category;
}

std::uint32_t Battle::ActionStatus(const MagicCopy& action) {
  const std::int32_t bit = ActionKindOf(action.EffectKind()).statusBit;
  // The -1 of a kind without a status must be caught here, since shifting by a negative count is
  // undefined.
  return bit < 0 ? 0 : Bit(bit);
}

TargetSideMasks Battle::TargetSides(std::int32_t slot, std::uint16_t flags) const {
  // Standing units are the default; the fallen flag moves that bit from forbidden to required, so
  // the list then holds fallen units only. With neither side flag set, both sides pass.
  TargetSideMasks masks{0, kUnitAbsent | kUnitFallen};
  if ((flags & kTargetFallen) != 0) {
    masks.required |= kUnitFallen;
    masks.forbidden &= ~kUnitFallen;
  }
  if ((flags & kTargetOwnSide) != 0) masks.required |= static_cast<std::uint32_t>(OwnSide(slot));
  if ((flags & kTargetOtherSide) != 0) {
    masks.required |= static_cast<std::uint32_t>(OppositeSide(slot));
  }
  return masks;
}

void Battle::CollectUnits(TargetList& list, std::uint32_t required, std::uint32_t forbidden) const {
  list.count = 0;
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    const BattleUnit* unit = units[slot];
    if (unit == nullptr) continue;
    // Every required bit must be set, but a single forbidden bit is enough to refuse the unit.
    if ((unit->flags & required) == required && (unit->flags & forbidden) == 0) {
      list.slots[list.count++] = slot;
    }
  }
}

// The slot in keep stays listed even when hidden, so a hidden unit can still target itself.
void Battle::DropHidden(TargetList& list, std::int32_t keep) const {
  KeepUnits(list, [this, keep](std::int32_t slot) {
    return slot == keep || (units[slot]->flags & kUnitHidden) == 0;
  });
}

// One wanted bit is enough to stay, and other kinds leave the list untouched. For kind 6 the masks
// must already have let fallen units in, because this step only removes.
void Battle::FilterByKind(TargetList& list, const MagicCopy& action) const {
  std::uint32_t wanted = 0;
  switch (action.EffectKind()) {
    case 4:
      wanted = kAsleep;
      break;
    case 5:
      wanted = kCurableStatus;
      break;
    case 6:
      wanted = kUnitFallen;
      break;
    default:
      return;
  }
  KeepUnits(list, [this, wanted](std::int32_t slot) { return (units[slot]->flags & wanted) != 0; });
}

bool Battle::CanUse(std::int32_t slot, std::int32_t actionId, bool checkCost,
                    bool checkStatus) const {
  if (actionId < 0 || actionId >= kNoAction || !IsBattleSlot(slot) || units[slot] == nullptr) {
    return false;
  }
  const BattleUnit& unit = *units[slot];
  const MagicCopy action = FetchAction(actionId);
  if ((action.TargetFlags() & kTargetUsable) == 0) return false;
  if (checkCost && unit.Mp() < action.MpCost()) return false;
  if (checkStatus && (unit.flags & kSilenced) != 0 && action.EffectKind() != 0) return false;
  const TargetSideMasks masks = TargetSides(slot, action.TargetFlags());
  TargetList list;
  // Neither distance nor hiding counts here: one fitting unit anywhere in the battle makes the
  // action usable.
  CollectUnits(list, masks.required, masks.forbidden);
  FilterByKind(list, action);
  return list.count > 0;
}

bool Battle::CollectTargets(TargetList& list, std::int32_t slot, std::int32_t actionId,
                            std::int32_t rangeKind) {
  list.count = 0;
  if (!IsBattleSlot(slot) || units[slot] == nullptr) return false;
  BattleUnit& unit = *units[slot];
  const MagicCopy action = FetchAction(actionId);
  if (rangeKind < 0) rangeKind = action.RangeKind();
  std::uint16_t flags = action.TargetFlags();
  if ((unit.flags & kUnitConfused) != 0) {
    // A confused unit aims at a side chosen afresh for every use.
    const std::uint16_t side = (host::NextRandom() & 1) != 0 ? kTargetOwnSide : kTargetOtherSide;
    // Both side bits are cleared first, because TargetSides would otherwise require a unit to
    // carry both at once.
    flags = static_cast<std::uint16_t>((flags & ~(kTargetOwnSide | kTargetOtherSide)) | side);
  }
  const TargetSideMasks masks = TargetSides(slot, flags);
  switch (rangeKind) {
    case kRangeSingle:
    case kRangeSelf:
    case kRangeSingleOther: {
      // A command without a target unit has nobody to land on.
      const std::int32_t target = unit.command.targetSlot;
      if (!IsBattleSlot(target) || units[target] == nullptr) return false;
      const std::uint32_t targetFlags = units[target]->flags;
      // Tested against the target's flags at the time of the call, so one that has fallen since it
      // was chosen is refused unless the action wants the fallen. A confused unit's random side
      // can refuse it too.
      if ((targetFlags & masks.forbidden) != 0 ||
          (targetFlags & masks.required) != masks.required) {
        return false;
      }
      list.count = 1;
      list.slots[0] = target;
      DropHidden(list, slot);
      return list.count > 0;
    }
    case kRangeCentre:
      // Overwrites the stored command with the unit's own cell, then shares the area code below.
      unit.command.targetX = unit.actor.actor.OldX;
      unit.command.targetY = unit.actor.actor.OldY;
      unit.command.targetZ = unit.actor.actor.OldZ;
      [[fallthrough]];
    case kRangeNone:
    case kRangeArea:
    case kRangePlace:
    case kRangePlace2: {
      // An empty area still counts: the action runs and is paid for.
      const BattleCell cell{unit.command.targetX, unit.command.targetY, unit.command.targetZ};
      const std::int32_t area = AreaSize(slot, action);
      CollectUnits(list, masks.required, masks.forbidden);
      KeepUnits(list,
                [this, &cell, area](std::int32_t s) { return CellDistance(cell, s) <= area; });
      return true;
    }
    case kRangeAll:
      CollectUnits(list, masks.required, masks.forbidden);
      return true;
    default:
      return false;
  }
}

std::int32_t Battle::Reach(std::int32_t slot, const MagicCopy& action) const {
  const BattleUnit& unit = *units[slot];
  const std::int32_t reach = action.words[kWordReach];
  if (action.EffectKind() == 0) {
    // A plain attack reaches as far as the equipment lets the weapon, at least one cell.
    std::int32_t bonus = 0;
    const CharacterStatus status = unit.stats.Status();
    for (const std::int16_t key : status.Equipment) {
      if (key < 0) continue;
      const ItemRecord* item = DataTables::Current()->GetItemRecord(key);
      if (item == nullptr) continue;
      for (const ItemBonus& pair : item->bonus) {
        if (pair.kind == kReachBonus) bonus += pair.value;
      }
    }
    // An equipment bonus replaces the base of one cell: bonus 3 with reach 2 gives 5, no bonus
    // gives 3.
    return (bonus > 0 ? bonus : 1) + reach;
  }
  std::int32_t r = reach;
  // Scaling comes before the flat 4, which stays whole: an enemy's reach of 10 becomes 9, then 13.
  if ((unit.flags & kUnitEnemySide) != 0) r = ScaleForEnemy(r, 85);
  if ((unit.flags & kLongReach) != 0) r += 4;
  return r;
}

std::int32_t Battle::AreaSize(std::int32_t slot, const MagicCopy& action) const {
  const std::int32_t area = action.words[kWordArea];
  return (units[slot]->flags & kUnitEnemySide) != 0 ? ScaleForEnemy(area, 75) : area;
}

std::int32_t Battle::OwnSide(std::int32_t slot) const {
  // A unit without the player bit counts as an enemy. The slot must hold a unit, as no null check
  // is made.
  return (units[slot]->flags & kUnitPlayerSide) != 0 ? kPlayerSide : kEnemySide;
}

std::int32_t Battle::OppositeSide(std::int32_t slot) const {
  return OwnSide(slot) == kPlayerSide ? kEnemySide : kPlayerSide;
}
