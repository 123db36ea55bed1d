/*
 * Carries a unit's ready command through to its finished effect. ExecuteReady picks the units that
 * may act, and StartAction turns each one to its target and either begins a chant or calls
 * ExecuteAction at once; a chanting unit comes back through ExecuteReady when its wait is 0.
 * ExecuteAction steps frames itself until the effect is over or has gone to the background, so its
 * callers reach the next slot only then. RunStartActions uses the same path for effects of worn
 * equipment.
 */
#include <cstdint>

#include "game/battle/ai/battle_ai.h"
#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/game_state.h"
#include "game/core/world/magic_rules.h"

namespace {

// The action whose name is always announced, and the caption effect that announces it.
constexpr std::int32_t kAnnouncedAction = 103;
constexpr std::int32_t kCaptionMagic = 104;
// Both are frame counts, multiplied by kFrameUnits to compare with counter A: the first passes
// before the caption appears, the second before the action starts.
constexpr std::int32_t kAnnounceLeadFrames = 45;
constexpr std::int32_t kAnnounceShowFrames = 25;
constexpr std::uint16_t kNoItemEffect = 0xFFFF;

// A stand-in actor at a cell, for turning toward it.
Actor ActorAt(const BattleCommand& command) {
  Actor at{};
  at.X = command.targetX;
  at.Y = command.targetY;
  at.Z = command.targetZ;
  return at;
}

}  // namespace

// Each slot is read afresh when its turn comes, since an action for an earlier slot may have run
// many frames.
void Battle::ExecuteReady() {
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->readiness & kMayExecute) == 0 || unit->command.actionId < 0) {
      continue;
    }
    // The range was tested before the chant began and is not tested again, so a target that has
    // since moved away does not stop the action.
    if ((unit->flags & kUnitChanting) != 0) {
      if (unit->atWait == 0) StartAction(slot);
      continue;
    }
    const MagicCopy action = turns::FetchAction(unit->command.actionId);
    const std::int32_t range = action.RangeKind();
    if (range != kRangeAll && range != kRangeCentre) {
      const BattleCommand& command = unit->command;
      const std::int32_t distance =
          turns::IsSlot(command.targetSlot) && units[command.targetSlot] != nullptr
              ? UnitDistance(slot, command.targetSlot, 0)
              : CellDistance(BattleCell{command.targetX, command.targetY, command.targetZ}, slot);
      // A unit out of reach keeps its readiness and command, so it is tested again on the next
      // call. A distance equal to the reach is enough.
      if (Reach(slot, action) < distance) continue;
    }
    StartAction(slot);
  }
}

void Battle::StartAction(std::int32_t slot) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  const BattleCommand command = unit.command;
  const MagicCopy action = turns::FetchAction(command.actionId);
  unit.readiness = 0;
  turns::MakeDue(unit);
  if (unit.ai != nullptr) unit.ai->lastAction = -1;
  if (turns::IsSlot(command.targetSlot) && units[command.targetSlot] != nullptr) {
    unit.Face(DirectionToward(unit.actor.actor, units[command.targetSlot]->actor.actor));
  } else {
    unit.Face(DirectionToward(unit.actor.actor, ActorAt(command)));
  }
  const std::int32_t chant = GetChantAT(action, unit.stats, (unit.flags & kUnitEnemySide) != 0);
  // The chanting flag here means the chant has just finished; without that test the unit would
  // start another one instead of acting.
  if (command.kind == kCommandItem || (unit.flags & kUnitChanting) != 0 || chant < 1) {
    ExecuteAction(slot, command.actionId, command.kind, true, true);
    return;
  }
  // Without a free actor for the chant the unit tries again when it is next ready.
  const std::int32_t variant = unit.ChantEffectVariant();
  EffectActor* indicator = effects != nullptr ? effects->AllocActor(slot, variant) : nullptr;
  if (indicator == nullptr) return;
  TargetList self;
  // The chant effect targets the caster, while the cell below carries the command's real target.
  self.count = 1;
  self.slots[0] = slot;
  EffectStart start;
  start.actor = indicator;
  start.owner = slot;
  start.targets = &self;
  start.magic = variant;
  start.flags = kEffectTopLevel | kEffectDeferred;
  start.paramA = chant;
  start.hasCell = true;
  start.cell[0] = command.targetX;
  start.cell[1] = command.targetY;
  start.cell[2] = command.targetZ;
  // The chant indicator stays out of the spotlight.
  start.spotlit = false;
  effects->StartActor(start);
  // Set only once the indicator exists. The flag sends the unit down the chanting branch of
  // ExecuteReady, which waits for atWait to reach 0.
  unit.atWait = chant;
  unit.flags |= kUnitChanting;
}

// Order matters here: targets, then the effect actor, then payment, then the caption, and last the
// effect itself. A failure in the first three steps resets the command and shows nothing.
void Battle::ExecuteAction(std::int32_t slot, std::int32_t actionId, std::int32_t kind,
                           bool announce, bool payCost) {
  if (!turns::IsSlot(slot) || units[slot] == nullptr) return;
  BattleUnit& unit = *units[slot];
  const MagicCopy action = turns::FetchAction(actionId);
  // The command as it stands now: the caption's end may already reset it.
  const BattleCommand command = unit.command;
  dimDuringAction = special != 0 ? 0 : 1;
  focusDuringAction = 1;

  TargetList targets;
  if (!CollectTargets(targets, slot, actionId, -1)) {
    ResetCommand(slot);
    return;
  }

  // The effect actor is secured before anything is paid, so that an action that cannot be
  // shown costs nothing.
  void* mark = ArenaAlloc(0);
  // The zero-byte allocation above marks the arena's position, so each early return from here on
  // has to release the mark.
  EffectActor* main = effects != nullptr ? effects->AllocActor(slot, actionId) : nullptr;
  if (main == nullptr) {
    ArenaRelease(mark);
    ResetCommand(slot);
    return;
  }
  const char* name = action.name;
  if ((unit.flags & kUnitPlayerSide) != 0) {
    if (kind == kCommandItem) {
      // The key is cleared in the live command before the removal. If the item record is not
      // found, the action's own name stays as the caption text.
      const std::int32_t key = unit.command.itemKey;
      unit.command.itemKey = -1;
      ItemCopy item{};
      if (DataTables::Current()->GetItem(item, key)) name = item.name;
      // With no such item left to remove, the actor secured above has to be given back before
      // leaving.
      if (!turns::LiveState().Inventory.Remove(key, 1)) {
        effects->FreeActor(main);
        ArenaRelease(mark);
        ResetCommand(slot);
        return;
      }
    } else if (kind == kCommandMagic) {
      unit.CountMagicUse(actionId);
    } else if (payCost && action.MpCost() > 0) {
      unit.SpendMp(action.MpCost());
    }
  }
  if ((unit.flags & kUnitChanting) != 0) {
    EffectActor* chant = effects->FindRunning(slot, unit.ChantEffectVariant());
    if (chant != nullptr) effects->EndActor(chant);
  }

  if (unit.ai != nullptr) unit.ai->OnAction(slot, action);

  EffectActor* caption = nullptr;
  if (announce && ((action.TargetFlags() & kTargetAnnounce) != 0 || actionId == kAnnouncedAction)) {
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200. Only deferred effects tick during this lead.
    const std::uint32_t lead = turns::CounterA();
    while (turns::CounterA() - lead < kAnnounceLeadFrames * turns::kFrameUnits) {
      effects->TickDeferred();
      StepFrame(true);
    }
    caption = effects->AllocActor(slot, kCaptionMagic);
    if (caption != nullptr) {
      EffectStart start;
      start.actor = caption;
      start.owner = slot;
      start.magic = kCaptionMagic;
      start.flags = kEffectTopLevel;
      start.text = name;
      effects->StartActor(start);
    }
    const std::uint32_t shown = turns::CounterA();
    // The caption is not deferred, so it needs Tick as well. The wait runs its full length even
    // when no caption actor was free.
    while (turns::CounterA() - shown < kAnnounceShowFrames * turns::kFrameUnits) {
      effects->Tick();
      effects->TickDeferred();
      StepFrame(true);
    }
  }

  // The action clock runs on frame counter A from the game clock of this moment, so moving
  // units glide on while the game clock stands.
  actionClockBase = static_cast<std::int32_t>(turns::Clock() - turns::CounterA());
  EffectStart start;
  start.actor = main;
  start.owner = slot;
  start.targets = &targets;
  start.magic = actionId;
  start.mode = kind == kCommandItem ? 1 : 0;
  start.flags = kEffectTopLevel;
  start.paramA = actionId;
  start.hasCell = true;
  start.cell[0] = command.targetX;
  start.cell[1] = command.targetY;
  start.cell[2] = command.targetZ;
  effects->StartActor(start);
  if ((action.TargetFlags() & kTargetDeferred) != 0) effects->SetDeferred(main);

  // A deferred main effect does not hold the loop, since it goes on in the background; result
  // displays do, whichever kind of effect runs.
  while (effects->AnyResultShowing() || (effects->InUse(main) && !effects->IsDeferred(main))) {
    effects->Tick();
    effects->TickDeferred();
    StepFrame(false);
  }
  if (effects->lingerFrames > 0) {
    const std::uint32_t linger = turns::CounterA();
    // The count is read once, so a change during the wait does not alter its length, and it is
    // zeroed afterwards so that the next action does not inherit it.
    const std::uint32_t frames = static_cast<std::uint32_t>(effects->lingerFrames);
    while (turns::CounterA() - linger < frames * turns::kFrameUnits) {
      effects->Tick();
      effects->TickDeferred();
      StepFrame(true);
    }
    effects->lingerFrames = 0;
  }

  // The turn loop ticks only background effects: the caption is handed to them, so that it
  // closes at the next frame instead of staying up until another action (or for good, after
  // the battle's last one).
  if (caption != nullptr && effects->InUse(caption)) {
    effects->EndActor(caption);
    effects->SetDeferred(caption);
  }
  effects->EndSpotlight();
  for (BattleUnit* each : units) {
    if (each != nullptr) each->flags &= ~kUnitInterpolating;
  }
  dimDuringAction = 1;
  focusDuringAction = 1;
  // A deferred effect still runs on the memory it took.
  if (!effects->IsDeferred(main)) ArenaRelease(mark);
}

void Battle::RunStartActions() {
  dimDuringAction = 0;
  for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
    BattleUnit* unit = units[slot];
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    // Equipment entry 0 is skipped; a negative key is an empty place.
    for (int equipment = 1; equipment <= 3; ++equipment) {
      const std::int16_t key = unit->stats.Status().Equipment[equipment];
      if (key < 0) continue;
      const ItemRecord* item = DataTables::Current()->GetItemRecord(key);
      if (item == nullptr || item->effect == kNoItemEffect) continue;
      // ExecuteAction takes no target argument, so the wearer has to be set as the command's
      // target before the call.
      unit->command.targetSlot = slot;
      ExecuteAction(slot, item->effect, -1, false, false);
      if (hud != nullptr) hud->UpdateStatusIcon(slot);
    }
  }
}
