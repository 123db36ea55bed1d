// Result displays: each lowers its unit's HP with a number, waits for the gauge and, when the
// unit is left at 0 HP, plays its defeat.
#include "game/battle/effects/result_handlers.h"

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/field/script/script_engine.h"

namespace {

// The phase the defeats start at.
constexpr std::int32_t kDefeatPhase = 3;
// The motion thread polled to learn whether a defeat animation is still going.
constexpr std::int32_t kResultMotionThread = 0;

// Without a motion engine this answers false, so a defeat goes on to its next phase instead of
// waiting for an end nobody would report.
bool ResultMotionRuns(const BattleEffects& effects, const BattleUnit& unit) {
  const ScriptEngine* engine = effects.battle->MotionEngine();
  return engine != nullptr && engine->IsActorThreadRunning(unit.actor.actor, kResultMotionThread);
}

// A colour word with its colour in the screen's pixel format, as units' flashes are drawn.
std::int32_t ResultScreenColour(std::int32_t colour) {
  // Just the low half is a pixel. For 0x207FFF the 0x7FFF is converted while the 0x20 above it is
  // put back untouched.
  auto pixel = static_cast<std::uint16_t>(colour & 0xFFFF);
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(colour) & 0xFFFF0000u) | pixel);
}

}  // namespace

// targets[0] is the number of targets and targets[1] the first slot. The units entry may itself be
// null, so callers test the result.
BattleUnit* ResultTarget(const BattleEffects& effects, const EffectActor& actor) {
  if (effects.battle == nullptr || actor.targets[0] < 1 || !IsBattleSlot(actor.targets[1])) {
    return nullptr;
  }
  return effects.battle->units[actor.targets[1]];
}

// SetPhase(-1) steps to the next phase. Phase 2 steps to 3 before returning 2, so the calling
// handler's own switch lands on kDefeatPhase in the same call.
std::int32_t ResultCommonPhases(BattleEffects& effects, EffectActor& actor, BattleUnit& unit,
                                std::int32_t amount) {
  switch (actor.phase) {
    case 0:
      DealDamage(effects, actor.targets[1], amount);
      effects.Wait(actor, kDamagePause);
      effects.SetPhase(-1);
      return 1;
    case 1:
      // A unit with no gauge has nothing to wait for and is judged at once.
      if (unit.gauge != nullptr && unit.gauge->animating != 0) return 1;
      effects.SetPhase(-1);
      [[fallthrough]];
    case 2:
      // A unit already marked as fallen ends here too, so a second hit on it does not play the
      // defeat again.
      if (unit.Hp() > 0 || (unit.flags & kUnitFallen) != 0) return 0;
      effects.SetPhase(-1);
      return 2;
    default:
      return 2;
  }
}

std::int32_t BattleEffects::FallResultHandler(EffectActor& actor, std::int32_t a, std::int32_t) {
  BattleUnit* unit = ResultTarget(*this, actor);
  if (unit == nullptr || actor.phase >= kPhaseEndRequest) return 0;
  const std::int32_t common = ResultCommonPhases(*this, actor, *unit, a);
  if (common != 2) return common;
  switch (actor.phase) {
    case kDefeatPhase:
      // Marking the unit now does not cut its own display short: the fallen test sits in phase 2,
      // which is already behind.
      battle->MarkFallen(actor.targets[1]);
      // Brings the pattern down to its remainder by 8, for example 21 to 5, before the collapse
      // starts.
      unit->SetPattern(unit->Pattern() % 8);
      battle->PlayMotion(unit->actor.actor, kCollapseRoutine, false);
      SetPhase(-1);
      return 1;
    case kDefeatPhase + 1:
      if (ResultMotionRuns(*this, *unit)) return 1;
      // Units falling together make one sound.
      if (defeatSoundLatch == 0) {
        battle->PlaySe(kDefeatSound, 0);
        defeatSoundLatch = 1;
      }
      Wait(actor, kDefeatPause);
      SetPhase(-1);
      return 1;
    default:
      // Reopens the latch after the pause. A unit whose collapse ends while another's latch is
      // still set stays silent, and later defeats sound again.
      defeatSoundLatch = 0;
      return 0;
  }
}

std::int32_t BattleEffects::DismissResultHandler(EffectActor& actor, std::int32_t a, std::int32_t) {
  BattleUnit* unit = ResultTarget(*this, actor);
  if (unit == nullptr || actor.phase >= kPhaseEndRequest) return 0;
  const std::int32_t common = ResultCommonPhases(*this, actor, *unit, a);
  if (common != 2) return common;
  if (actor.phase == kDefeatPhase) {
    battle->RecallSpirit(actor.targets[1]);
    // Only spirits can be recalled; any other unit the data sends here would stand at 0 HP
    // for ever and the battle would never end.
    if ((unit->flags & kUnitFallen) == 0) battle->MarkFallen(actor.targets[1]);
    Wait(actor, kDefeatPause);
    SetPhase(-1);
    return 1;
  }
  // Reached in phase 4, once the pause set with the recall is over.
  return 0;
}

std::int32_t BattleEffects::FadeResultHandler(EffectActor& actor, std::int32_t a, std::int32_t) {
  BattleUnit* unit = ResultTarget(*this, actor);
  if (unit == nullptr || actor.phase >= kPhaseEndRequest) return 0;
  const std::int32_t common = ResultCommonPhases(*this, actor, *unit, a);
  if (common != 2) return common;
  switch (actor.phase) {
    case kDefeatPhase:
      battle->MarkFallen(actor.targets[1]);
      battle->PlaySe(kFadeDefeatSound, 0);
      unit->RequestColour(ResultScreenColour(kFadeDefeatFlash), kFadeDefeatFlashPriority, -1);
      unit->SetBlend(0);
      battle->PlayMotion(unit->actor.actor, kFadeDefeatRoutine, false, 32, 60);
      SetPhase(-1);
      return 1;
    case kDefeatPhase + 1:
      if (ResultMotionRuns(*this, *unit)) return 1;
      // Hidden after the fade motion has stopped; doing it earlier would cut the fade off.
      unit->SetActorStatus(kHiddenStatus);
      Wait(actor, kDefeatPause);
      SetPhase(-1);
      return 1;
    default:
      return 0;
  }
}
