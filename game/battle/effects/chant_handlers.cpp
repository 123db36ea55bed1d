// The chant indicator: while a unit charges an action, poses, a quiet mark or the unit's own
// motion show it, until the battle runs the action or a status breaks the chant.
#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/status_handlers.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/ring_shape.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"

namespace {

// Runs a chant indicator as a phase machine on an effect actor: the owner's chant style picks one
// of three handlers, and each starts with a sound, idles while the unit charges and closes on the
// end request. The unit's kUnitChanting flag ties them together, since a handler clears it in its
// last phase and both the usual return value and the range ring depend on it. UpdateRangeRing
// therefore runs after the phase switch, so the call that clears the flag also releases the ring.
// Ring pointers live in chantRings, indexed by effect actor.
constexpr std::int32_t kChantStartSound = 0x7018;
constexpr std::int32_t kChantEndSound = 0x7019;
// Chant styles of a unit.
constexpr std::int32_t kChantStyleQuietA = 5;
constexpr std::int32_t kChantStyleQuietB = 6;
constexpr std::int32_t kChantStyleMotion = 7;
// Phases of the indicator: charging, then the action runs and the closing motion plays.
constexpr std::int32_t kChantCharging = 1;
// Directly follows the end request because SetPhase(-1) steps on to the next phase.
constexpr std::int32_t kChantClosing = kPhaseEndRequest + 1;
constexpr std::int32_t kChantQuietCloseWait = 20;
// A large unit's indicator is in two halves, one above the other.
constexpr std::int32_t kChantHalfShift = 64;
constexpr std::int32_t kChantCompanionColour = 0x207FFF;
// Motion routines of the indicator.
constexpr std::int32_t kChantCycleRoutine = 2;
constexpr std::int32_t kChantOnceRoutine = 7;
constexpr std::int32_t kChantFadeRoutine = 8;
// The range ring of a chanted centre or area action.
constexpr std::uint16_t kChantCentreRange = 4;
constexpr std::uint16_t kChantAreaRange = 5;
constexpr std::int32_t kChantRingSegments = 16;
constexpr std::uint32_t kChantRingColour = 0x80;
constexpr std::uint32_t kChantRingEnemyColour = 0x800000;

// Gives null for a missing battle, a slot out of range or an empty slot, so callers need only one
// test.
BattleUnit* ChantUnitAt(const BattleEffects& effects, std::int32_t slot) {
  if (effects.battle == nullptr || !IsBattleSlot(slot)) return nullptr;
  return effects.battle->units[slot];
}

// The flag decides, not the phase: if it is cleared elsewhere during charging, the handler's next
// call returns 0.
std::int32_t ChantGoesOn(const BattleUnit& unit) {
  return (unit.flags & kUnitChanting) != 0 ? 1 : 0;
}

void ChantSound(const BattleEffects& effects, std::int32_t id) {
  if (effects.battle != nullptr) effects.battle->PlaySe(id, 0);
}

// A missing battle or engine counts as not running, so the closing phase ends at once instead of
// waiting.
bool ChantMotionRuns(const BattleEffects& effects, const Actor& actor) {
  if (effects.battle == nullptr) return false;
  const ScriptEngine* engine = effects.battle->MotionEngine();
  return engine != nullptr && engine->IsActorThreadRunning(actor, 0);
}

// The closing motion holds the phase while it runs, but never longer than the limit: a
// routine that never ends must not leave the unit chanting. Work word 3 counts the frames.
bool ChantClosingMotionOver(const BattleEffects& effects, EffectActor& indicator, Actor& moving) {
  if (!ChantMotionRuns(effects, moving)) return true;
  // Counting from zero with a limit of N, the first N - 1 calls keep waiting and the Nth stops the
  // motion. The battle pointer needs no test below, because ChantMotionRuns returned true.
  if (++indicator.work[3] < kMotionWaitLimit) return false;
  effects.battle->StopMotion(moving, 0);
  return true;
}

std::int32_t ChantActionOf(const BattleUnit& unit) { return unit.command.actionId; }

}  // namespace

std::int32_t BattleEffects::ChantIndicator(EffectActor& actor, std::int32_t a, std::int32_t b) {
  const BattleUnit* unit = ChantUnitAt(*this, actor.owner);
  if (unit == nullptr) return 0;
  switch (unit->ChantStyle()) {
    case kChantStyleQuietA:
    case kChantStyleQuietB:
      return ChantQuiet(actor, a, b);
    case kChantStyleMotion:
      return ChantMotion(actor, a, b);
    default:
      return ChantPoses(actor, a, b);
  }
}

std::int32_t BattleEffects::ChantPoses(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* unit = ChantUnitAt(*this, actor.owner);
  if (unit == nullptr) return 0;
  // Stays null for a narrow unit, and the later phases use that to tell one pose from two halves.
  EffectActor* companion = actor.children[0];
  switch (actor.phase) {
    case 0:
      actor.actor.Status |= kEffectFollows;
      SetFollowOffset(actor, 0, 0, 0);
      Show(actor);
      if (unit->Width() > 2) {
        companion = CreateCompanion(actor, actor.owner, 0, 0);
        if (companion == nullptr) return 0;
        // The companion belongs to the indicator's tree, so it is freed with it.
        companion->parent = &Root(actor);
        actor.children[0] = companion;
        Follow(*companion, ActorNumber(actor));
        Show(*companion);
        // The two halves get opposite offsets, (0, 64, -64) here and (0, -64, 64) for the
        // indicator, which replace the zero offset set above.
        SetFollowOffset(*companion, 0, kChantHalfShift, -kChantHalfShift);
        SetFollowOffset(actor, 0, -kChantHalfShift, kChantHalfShift);
        PlayMotion(actor, kChantCycleRoutine, 8, 0, 7);
        PlayMotion(*companion, kChantCycleRoutine, 8, 8, 15);
      } else {
        PlayMotion(actor, kChantCycleRoutine, 8, 16, 23);
      }
      ChantSound(*this, kChantStartSound);
      SetPhase(-1);
      break;
    // Nothing changes while charging, but the break still leads to UpdateRangeRing, so the ring
    // keeps up with the unit and the map scroll.
    case kChantCharging:
      break;
    case kPhaseEndRequest:
      ChantSound(*this, kChantEndSound);
      if (companion != nullptr) {
        actor.actor.Color = kChantCompanionColour;
        companion->actor.Color = kChantCompanionColour;
        PlayMotion(actor, kChantFadeRoutine, 32, 30, 0);
        PlayMotion(*companion, kChantFadeRoutine, 32, 30, 0);
      } else {
        PlayMotion(actor, kChantOnceRoutine, 6, 0, 5);
      }
      SetPhase(-1);
      [[fallthrough]];
    case kChantClosing:
      // Only the indicator's motion is awaited; the companion's was started in the same call with
      // the same arguments. While it runs the flag stays set, so the handler returns 1.
      if (!ChantClosingMotionOver(*this, actor, actor.actor)) break;
      SetPhase(-1);
      [[fallthrough]];
    default:
      // Must come before UpdateRangeRing and ChantGoesOn below: both read this flag, to release
      // the ring and to return 0.
      unit->flags &= ~kUnitChanting;
      Hide(actor);
      if (companion != nullptr) Hide(*companion);
      break;
  }
  UpdateRangeRing(actor, actor.owner, ChantActionOf(*unit));
  return ChantGoesOn(*unit);
}

std::int32_t BattleEffects::ChantQuiet(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* unit = ChantUnitAt(*this, actor.owner);
  if (unit == nullptr) return 0;
  switch (actor.phase) {
    case 0:
      ChantSound(*this, kChantStartSound);
      SetPhase(-1);
      break;
    case kChantCharging:
      break;
    case kPhaseEndRequest:
      ChantSound(*this, kChantEndSound);
      SetPhase(-1);
      // With no closing motion to watch, a fixed wait holds the end back. The early return leaves
      // the flag set and the ring as last drawn; the default phase then clears both.
      Wait(actor, kChantQuietCloseWait);
      return 1;
    default:
      unit->flags &= ~kUnitChanting;
      break;
  }
  UpdateRangeRing(actor, actor.owner, ChantActionOf(*unit));
  return ChantGoesOn(*unit);
}

// Works on the unit's own actor; the effect actor supplies only the phase, the wait counter and
// the ring. No charging motion is started here, just the closing one.
std::int32_t BattleEffects::ChantMotion(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* unit = ChantUnitAt(*this, actor.owner);
  if (unit == nullptr) return 0;
  Actor& own = unit->actor.actor;
  switch (actor.phase) {
    case 0:
      ChantSound(*this, kChantStartSound);
      SetPhase(-1);
      break;
    case kChantCharging:
      break;
    case kPhaseEndRequest:
      ChantSound(*this, kChantEndSound);
      battle->PlayMotion(own, kChantOnceRoutine, false, 6, 128, 134);
      SetPhase(-1);
      [[fallthrough]];
    case kChantClosing:
      if (!ChantClosingMotionOver(*this, actor, own)) break;
      SetPhase(-1);
      [[fallthrough]];
    default:
      unit->flags &= ~kUnitChanting;
      // The closing motion replaced whatever the unit was playing, so it is put back to idle.
      unit->PlayIdle(1.0F);
      break;
  }
  UpdateRangeRing(actor, actor.owner, ChantActionOf(*unit));
  return ChantGoesOn(*unit);
}

void BattleEffects::ReleaseRangeRing(EffectActor& actor) {
  const std::int32_t index = IndexOf(actor);
  // An empty entry returns early, so repeated calls do nothing. Clearing the entry after the
  // release lets a later chant build a new ring.
  if (index < 0 || index >= kEffectActors || chantRings[index] == nullptr) return;
  chantRings[index]->Release();
  chantRings[index] = nullptr;
  actor.ring = 0;
}

// Called on nearly every handler call: it builds the ring when first needed, then moves and
// resizes it, and releases it once the unit is gone or no longer chanting.
void BattleEffects::UpdateRangeRing(EffectActor& actor, std::int32_t unitSlot, std::int32_t magic) {
  const BattleUnit* unit = ChantUnitAt(*this, unitSlot);
  const std::int32_t index = IndexOf(actor);
  if (index < 0 || index >= kEffectActors) return;
  if (unit == nullptr || (unit->flags & kUnitChanting) == 0) {
    ReleaseRangeRing(actor);
    return;
  }
  const DataTables* tables = DataTables::Current();
  // Without tables or with a negative action number, an existing ring is left untouched rather
  // than released.
  if (tables == nullptr || magic < 0) return;
  MagicCopy record;
  tables->GetMagic(record, magic);
  const std::uint16_t rangeKind = record.RangeKind();
  // A reference to the array entry, so the assignment below also stores the new ring for later
  // calls.
  RingShape*& ring = chantRings[index];
  if (ring == nullptr) {
    // The range kind is tested only before building, so actions of other kinds never allocate a
    // ring.
    if (rangeKind != kChantCentreRange && rangeKind != kChantAreaRange) return;
    void* block = EffectHeap.Alloc(sizeof(RingShape));
    // A full heap leaves the chant without its ring.
    if (block == nullptr) return;
    ring = new (block) RingShape;
    ring->SetupPlain(kChantRingSegments, 0);
    ring->registeredFlag = 1;
    actor.ring = 1;
  }
  std::uint32_t colour = kChantRingColour;
  if ((unit->flags & kUnitPlayerSide) == 0) colour |= kChantRingEnemyColour;
  // Sixteen pixels per size step plus a half step: size 3 gives 3 * 16 + 8 = 56, or 64 with the
  // enemy side flag. The band drawn below is 5 wide, so 56 pairs with 51.
  std::int32_t radius = battle->AreaSize(unitSlot, record) * 16 + 8;
  if ((unit->flags & kUnitEnemySide) != 0) radius += 8;
  std::int32_t x = unit->actor.actor.DispPosX;
  std::int32_t y = unit->actor.actor.DispPosY;
  // An area action is centred on its target cell, not on the unit; cell (10, 6) becomes map point
  // (160, 96).
  if (rangeKind == kChantAreaRange) {
    x = actor.targets[kEffectTargetCell] * 16;
    y = actor.targets[kEffectTargetCell + 1] * 16;
  }
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  const POINT at =
      MapToScreen(x, y, map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
  // The screen point is recomputed from the current scroll on each update, which keeps the ring
  // fixed to the map as the view moves.
  ring->SetFlat(at.x + 16, at.y + 8, radius, radius - 5, colour, 0, 1.0F);
}
