// The aura of a lasting raise: the effect rises over its target, then circles it, in front of
// and behind the unit by turns, for as long as the status lasts.
#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/effects/status_handlers.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/effect_amount.h"
#include "game/field/script/script_engine.h"

namespace {

constexpr std::int32_t kAuraSpotlight = 16;
constexpr std::int32_t kAuraLinger = 20;
constexpr std::int32_t kAuraStepFrames = 4;
// Patterns of the circling aura follow the rising ones; eight steps make a turn, the first
// four in front of the unit.
constexpr std::int32_t kAuraTurnSteps = 8;
constexpr std::int32_t kAuraPriorityShift = 5;
constexpr std::int32_t kAuraReleaseStep = 7;

BattleUnit* AuraUnitAt(const BattleEffects& effects, std::int32_t slot) {
  if (effects.battle == nullptr || !IsBattleSlot(slot)) return nullptr;
  return effects.battle->units[slot];
}

bool AuraMotionRuns(const BattleEffects& effects, const Actor& actor) {
  if (effects.battle == nullptr) return false;
  const ScriptEngine* engine = effects.battle->MotionEngine();
  return engine != nullptr && engine->IsActorThreadRunning(actor, 0);
}

// The frames the raise lasts: the action's amount from the caster on the target.
std::int32_t AuraDuration(const BattleEffects& effects, const EffectActor& actor,
                          const BattleUnit& target) {
  const BattleUnit* caster = AuraUnitAt(effects, actor.owner);
  const DataTables* tables = DataTables::Current();
  if (caster == nullptr || tables == nullptr || actor.magic < 0) return 0;
  MagicCopy record;
  tables->GetMagic(record, actor.magic);
  return CalcEffectAmount(caster->stats, target.stats, record, actor.mode);
}

}  // namespace

std::int32_t BattleEffects::AuraRoutine(EffectActor& actor, bool keepVisible, std::uint32_t bit,
                                        std::int32_t patternBase) {
  const std::int32_t target = actor.targets[0] > 0 ? actor.targets[1] : -1;
  BattleUnit* unit = AuraUnitAt(*this, target);
  if (unit == nullptr) return 0;
  // Work word 0 keeps the roll, word 1 the aura's steps.
  std::int32_t& roll = actor.work[0];
  std::int32_t& steps = actor.work[1];
  switch (actor.phase) {
    case 0:
      roll = RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, bit);
      BeginSpotlight(actor, kAuraSpotlight, nullptr, 0, nullptr);
      PlayMotion(actor, 7, 5, patternBase, patternBase + 7);
      Show(actor);
      actor.actor.Status |= kEffectFollows;
      SetFollowOffset(actor, unit->Width() == 3 ? -8 : 0, 0, 0);
      if (battle != nullptr) battle->PlaySe(kAuraSound, 0);
      SetPhase(-1);
      return 1;
    case 1:
      if (AuraMotionRuns(*this, actor.actor)) return 1;
      if (roll < 0) {
        ShowMiss(*this, target);
        lingerFrames = kAuraLinger;
        return 0;
      }
      StartTimer(AuraDuration(*this, actor, *unit));
      if (!keepVisible) Hide(actor);
      unit->flags |= bit;
      steps = 0;
      SetPhase(-1);
      return 1;
    case 2: {
      ++steps;
      const std::int32_t k = steps % kAuraTurnSteps;
      actor.actor.PtnNo = patternBase + 8 + k;
      actor.actor.Priority = unit->actor.actor.Priority +
                             (k < kAuraTurnSteps / 2 ? kAuraPriorityShift : -kAuraPriorityShift);
      if (steps == kAuraReleaseStep) ReleaseAction(actor);
      if (!TimerElapsed() && (unit->flags & kUnitFallen) == 0 && (unit->flags & bit) != 0) {
        Wait(actor, kAuraStepFrames);
        return 1;
      }
      unit->flags &= ~bit;
      return 0;
    }
    default:
      return 0;
  }
}
