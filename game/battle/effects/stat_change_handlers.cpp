// Stat changes, holds, seals, vanishes and cures: effects that put a status on a unit for a
// while, raise or lower a stat while it lasts, or restore what an ailment took.
#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/effects/status_handlers.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/effect_amount.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"

namespace {

constexpr std::uint32_t kStatusAttackUp = 0x400000;
constexpr std::uint32_t kStatusDefenceUp = 0x800000;
constexpr std::uint32_t kStatusVanished = 0x40000;
// The ailments a full cure takes away.
constexpr std::uint32_t kFullCureMask = 0x1000 | 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x1000000;

constexpr std::int32_t kStatSpotlight = 16;
constexpr std::int32_t kStatMissLinger = 20;
constexpr std::int32_t kStatLongLinger = 60;
constexpr std::int32_t kRestoreSound = 0x7020;
constexpr std::int32_t kIronWallSound = 0x717A;
constexpr std::int32_t kStatOnceRoutine = 7;
constexpr std::int32_t kStatMotionThread = 0;

// A raise adds this share of the damage the opponent would take (attack) or deal (defence).
constexpr double kAttackRaiseShare = 0.3;
constexpr double kDefenceRaiseShare = 0.4;

// The iron wall: a white glow that fades over 60 frames, then the image fades in.
constexpr std::int32_t kIronWallColour = 0x207FFF;
constexpr std::int32_t kIronWallStrength = 32;
constexpr std::uint32_t kIronWallFadeClock = 15360;
constexpr std::int32_t kIronWallDefence = 999;

// The hold: 600..959 frames; the seal rises while its motion shows patterns 40..46, then
// cycles 48..51 on the game frame clock.
constexpr std::int32_t kHoldBaseFrames = 600;
constexpr std::int32_t kHoldSpreadFrames = 360;
constexpr std::int32_t kHoldLastRisePattern = 46;
constexpr std::int32_t kHoldCyclePattern = 48;
constexpr std::uint32_t kHoldCycleClock = 3072;
constexpr std::int32_t kHeldPose = 15;
constexpr std::int32_t kStandPose = 6;

constexpr std::int32_t kExposeWaitRaise = 60;

// Patterns at which the cures apply what they restore.
constexpr std::int32_t kRestorePattern = 9;
constexpr std::int32_t kFullCureHpPattern = 7;
constexpr std::int32_t kFullCureMpPattern = 35;
constexpr std::int32_t kFullCureSinkLimit = 8;

// A colour word with its colour in the screen's pixel format, as actors' colours are drawn.
std::int32_t StatScreenColour(std::int32_t colour) {
  auto pixel = static_cast<std::uint16_t>(colour & 0xFFFF);
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(colour) & 0xFFFF0000u) | pixel);
}

void StatRestore(BattleUnit& unit, int word) {
  unit.stats.SetWord(word, unit.baseStats.Word(word));
}

// The unit a raise on `target` is measured against: the first enemy for a party member, the
// first party member otherwise.
const BattleUnit* RepresentativeOpponent(const BattleEffects& effects, const BattleUnit& target) {
  return EffectUnitAt(effects, (target.flags & kUnitPlayerSide) != 0 ? 8 : 0);
}

// A raise of `word` on the first target, then the aura for as long as it lasts; the raise is
// taken back when the aura ends. Work word 2 says this effect made the raise: a target that
// already carries the status keeps the raise of the effect that gave it.
std::int32_t RaiseWithAura(BattleEffects& effects, EffectActor& actor, std::uint32_t bit,
                           std::int32_t patternBase, int word) {
  BattleUnit* unit = EffectUnitAt(effects, EffectFirstTarget(actor));
  if (unit == nullptr) return 0;
  std::int32_t& raised = actor.work[2];
  if (actor.phase == 0) raised = 0;
  if (actor.phase == 0 && (unit->flags & bit) == 0) {
    const BattleUnit* opponent = RepresentativeOpponent(effects, *unit);
    std::int32_t raise = 0;
    if (opponent != nullptr && word == CharacterStats::kAttackWord) {
      raise = static_cast<std::int32_t>(
          kAttackRaiseShare * CalcDamage(opponent->stats,
                                         unit->stats.Word(CharacterStats::kAttackWord),
                                         opponent->stats.Word(CharacterStats::kDefenceWord)));
    } else if (opponent != nullptr) {
      raise = static_cast<std::int32_t>(
          kDefenceRaiseShare * CalcDamage(unit->stats,
                                          opponent->stats.Word(CharacterStats::kAttackWord),
                                          unit->stats.Word(CharacterStats::kDefenceWord)));
    }
    unit->stats.SetWord(word, static_cast<std::uint16_t>(unit->baseStats.Word(word) + raise));
    raised = 1;
  }
  if (effects.AuraRoutine(actor, true, bit, patternBase) != 0) return 1;
  if (raised != 0) StatRestore(*unit, word);
  // An interrupted aura takes its status with it, as its timer's end would.
  if (actor.phase >= kPhaseInterrupt && actor.work[0] > 0) unit->flags &= ~bit;
  return 0;
}

// A charging unit drops its spell: the chant's effects end, its charge and command start over.
void BreakCharge(BattleEffects& effects, std::int32_t slot, BattleUnit& unit) {
  if ((unit.flags & kUnitChanting) == 0) return;
  unit.flags &= ~kUnitChanting;
  effects.InterruptEffects(slot, kUnitChanting);
  effects.battle->SetATWait(slot, 0, false);
  effects.battle->ResetCommand(slot);
}

// The shared opening of the restoring cures: the effect plays once over the target and the
// roll is kept in work word 0.
void BeginRestore(BattleEffects& effects, EffectActor& actor, std::int32_t target) {
  effects.BeginSpotlight(actor, kStatSpotlight, nullptr, 0, nullptr);
  effects.Show(actor);
  effects.Follow(actor, target);
  actor.work[3] = 0;
  actor.work[0] = RollStatus(*effects.battle, actor.owner, target, actor.mode, actor.magic, 0);
  effects.PlayMotion(actor, kStatOnceRoutine, 3, 0, 19);
  PlayEffectSound(effects, kRestoreSound);
}

// True while a cure's motion still runs; a motion from the data that never ends is stopped
// after a while so that it cannot hold the battle. Work word 3 counts the calls.
bool RestoreMotionRuns(BattleEffects& effects, EffectActor& actor) {
  if (!EffectMotionRuns(effects, actor.actor, kStatMotionThread)) return false;
  if (++actor.work[3] < kMotionWaitLimit) return true;
  effects.battle->StopMotion(actor.actor, kStatMotionThread);
  return false;
}

// The MP restore and the condition cure: `apply` once when the effect shows pattern 9 after a
// successful roll.
template <typename Apply>
std::int32_t RestoreAtPattern(BattleEffects& effects, EffectActor& actor, Apply apply) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(effects, target);
  if (unit == nullptr) return 0;
  if (actor.phase == 0) {
    BeginRestore(effects, actor, target);
    effects.SetPhase(-1);
    return 1;
  }
  if (actor.actor.PtnNo == kRestorePattern && actor.work[0] > 0) {
    apply(*unit, target);
    actor.work[0] = 0;
  }
  return RestoreMotionRuns(effects, actor) ? 1 : 0;
}

}  // namespace

std::int32_t BattleEffects::AttackUpHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return RaiseWithAura(*this, actor, kStatusAttackUp, 0, CharacterStats::kAttackWord);
}

std::int32_t BattleEffects::DefenceUpHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return RaiseWithAura(*this, actor, kStatusDefenceUp, 16, CharacterStats::kDefenceWord);
}

std::int32_t BattleEffects::IronWallHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr) return 0;
  EffectActor* image = actor.children[0];
  switch (actor.phase) {
    case 0: {
      BeginSpotlight(actor, kStatSpotlight, nullptr, 0, nullptr);
      image = CreateCompanion(actor, target, 0, 0);
      if (image == nullptr) return 0;
      // The image belongs to the wall's tree and is freed with it.
      image->parent = &Root(actor);
      actor.children[0] = image;
      Show(actor);
      Show(*image);
      Follow(actor, target);
      Follow(*image, target);
      SetFollowOffset(*image, 0, -64, 64);
      actor.actor.PtnNo = 2;
      image->actor.PtnNo = 3;
      if (BattleUnit* caster = EffectUnitAt(*this, actor.owner); caster != nullptr) {
        caster->SetPattern(0);
      }
      actor.actor.Color = StatScreenColour(kIronWallColour);
      image->actor.Color = actor.actor.Color;
      PlayEffectSound(*this, kIronWallSound);
      Wait(actor, 10);
      SetPhase(-1);
      return 1;
    }
    case 1:
    case 3:
      ResetClock();
      SetPhase(-1);
      [[fallthrough]];
    case 2:
    case 4: {
      const std::uint32_t t = actor.clock;
      if (actor.phase == 2) {
        if (t > kIronWallFadeClock) {
          Wait(actor, 30);
          SetPhase(-1);
          return 1;
        }
        const auto strength = kIronWallStrength -
                              static_cast<std::int32_t>(t * kIronWallStrength / kIronWallFadeClock);
        actor.actor.Color = (actor.actor.Color & 0xFFFF) | (strength << 16);
        if (image != nullptr) image->actor.Color = actor.actor.Color;
        return 1;
      }
      if (t <= kIronWallFadeClock) {
        const auto blend = static_cast<std::int32_t>(t * kIronWallStrength / kIronWallFadeClock);
        actor.actor.Blend = blend;
        if (image != nullptr) image->actor.Blend = blend;
        return 1;
      }
      // The wall stays for the rest of the battle: nothing takes it back.
      unit->flags |= kStatusDefenceUp;
      unit->stats.SetWord(CharacterStats::kDefenceWord, kIronWallDefence);
      return 0;
    }
    default:
      return 0;
  }
}

std::int32_t BattleEffects::HoldHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase == 0) {
    BeginSpotlight(actor, kStatSpotlight, nullptr, 0, nullptr);
    if (actor.targets[0] < 1) {
      lingerFrames = kStatLongLinger;
      return 0;
    }
    const std::int32_t count = std::min(actor.targets[0], kEffectChildren);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t frames = host::NextRandom() % kHoldSpreadFrames + kHoldBaseFrames;
      actor.children[i] =
          CreateChildFor(actor, actor.targets[1 + i], &BattleEffects::HoldChild, frames, 0);
      if (actor.children[i] == nullptr) return 0;
    }
    PlayEffectSound(*this, kAilmentSound);
    Wait(actor, 80);
    SetPhase(-1);
    return 1;
  }
  if (actor.phase == 1) {
    ReleaseAction(actor);
    SetPhase(-1);
  }
  return AnyChildBusy(actor) ? 1 : 0;
}

std::int32_t BattleEffects::HoldChild(EffectActor& actor, std::int32_t frames, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr) return 0;
  // Work word 0 counts the cycling patterns.
  switch (actor.phase) {
    case 0:
      if (RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, kUnitHeld) < 0) {
        ShowMiss(*this, target);
        return 0;
      }
      Show(actor);
      Follow(actor, target);
      PlayMotion(actor, kStatOnceRoutine, 4, 40, kHoldLastRisePattern);
      SetPhase(-1);
      return 1;
    case 1: {
      if (actor.actor.PtnNo != kHoldLastRisePattern) {
        const auto rise = static_cast<std::int32_t>((actor.clock >> 8) / 6);
        SetFollowOffset(actor, 0, -rise, rise);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    }
    case 2:
      if ((unit->flags & kUnitFallen) != 0) {
        unit->flags &= ~kUnitHeld;
        Hide(actor);
        return 0;
      }
      battle->StopMotion(unit->actor.actor, kStatMotionThread);
      unit->SetPattern(kHeldPose);
      unit->flags |= kUnitHeld;
      battle->ResetCommand(target);
      BreakCharge(*this, target, *unit);
      StartTimer(frames);
      actor.work[0] = 0;
      SetPhase(-1);
      return 1;
    case 3: {
      if (!TimerElapsed() && (unit->flags & kUnitHeld) != 0) {
        const Game* game = Game::Instance();
        if (game != nullptr && game->frameCounterA % kHoldCycleClock == 0) {
          actor.actor.PtnNo = kHoldCyclePattern + actor.work[0] % 4;
          ++actor.work[0];
        }
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    }
    default:
      // The end, also when a hit or a cure breaks the hold: the unit stands up again.
      if ((unit->flags & kUnitFallen) == 0) {
        if ((unit->flags & kUnitStopped) == 0) unit->PlayIdle(1.0F);
        unit->SetPattern(kStandPose);
      }
      unit->flags &= ~kUnitHeld;
      Hide(actor);
      return 0;
  }
}

std::int32_t BattleEffects::ExposeHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* unit = EffectUnitAt(*this, EffectFirstTarget(actor));
  if (unit == nullptr) return 0;
  // Work word 2 keeps the roll, word 3 says this effect lowered the guard.
  std::int32_t& roll = actor.work[2];
  std::int32_t& applied = actor.work[3];
  if (actor.phase == 0) applied = 0;
  const std::int32_t running = AilmentRoutine(&roll, actor, kStatusExposed, 0);
  if (roll > 0 && applied == 0 && running != 0) {
    applied = 1;
    unit->stats.SetWord(CharacterStats::kEvasionWord, 0);
    unit->stats.SetWord(CharacterStats::kWaitWord,
                        static_cast<std::uint16_t>(unit->baseStats.Word(CharacterStats::kWaitWord) +
                                                   kExposeWaitRaise));
  }
  if (running != 0) return 1;
  // A roll that found the status already on leaves the other effect's values alone.
  if (applied != 0) {
    StatRestore(*unit, CharacterStats::kEvasionWord);
    StatRestore(*unit, CharacterStats::kWaitWord);
  }
  return 0;
}

std::int32_t BattleEffects::SealHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr) return 0;
  std::int32_t& roll = actor.work[2];
  std::int32_t& applied = actor.work[3];
  if (actor.phase == 0) applied = 0;
  const std::int32_t running = AilmentRoutine(&roll, actor, kStatusSealed, 24);
  if (roll > 0 && applied == 0 && running != 0) {
    applied = 1;
    BreakCharge(*this, target, *unit);
  }
  return running;
}

std::int32_t BattleEffects::VanishHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr) return 0;
  switch (actor.phase) {
    case 0:
      if (RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, kStatusVanished) < 0) {
        ShowMiss(*this, target);
        lingerFrames = kStatMissLinger;
        return 0;
      }
      PlayEffectSound(*this, kAuraSound);
      unit->SetBlend(0);
      battle->PlayMotion(unit->actor.actor, 8, false, 16, 64);
      SetPhase(-1);
      return 1;
    case 1: {
      if (EffectMotionRuns(*this, unit->actor.actor, kStatMotionThread)) return 1;
      unit->flags |= kStatusVanished;
      battle->RevalidateTargets();
      const MagicCopy record = EffectMagicRecord(actor.magic);
      StartTimer(CalcEffectAmount(unit->stats, unit->stats, record, actor.mode));
      lingerFrames = kStatLongLinger;
      ReleaseAction(actor);
      SetPhase(-1);
      return 1;
    }
    default:
      if (actor.phase == 2 && !TimerElapsed() && (unit->flags & kUnitFallen) == 0 &&
          (unit->flags & kStatusVanished) != 0) {
        return 1;
      }
      unit->flags &= ~kStatusVanished;
      unit->SetBlend(0);
      return 0;
  }
}

std::int32_t BattleEffects::MpRestoreHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return RestoreAtPattern(*this, actor, [this, &actor](BattleUnit&, std::int32_t target) {
    RestoreMp(*this, actor, target);
  });
}

std::int32_t BattleEffects::ConditionCureHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return RestoreAtPattern(*this, actor,
                          [](BattleUnit& unit, std::int32_t) { unit.ClearMagicUses(); });
}

std::int32_t BattleEffects::FullCureHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr) return 0;
  EffectActor* image = actor.children[0];
  // Work word 1: bit 0 the HP restored, bit 1 the MP.
  std::int32_t& done = actor.work[1];
  if (actor.phase == 0) {
    image = CreateCompanion(actor, target, 0, 0);
    if (image == nullptr) return 0;
    image->parent = &Root(actor);
    actor.children[0] = image;
    done = 0;
    actor.work[3] = 0;
    BeginSpotlight(actor, kStatSpotlight, nullptr, 0, nullptr);
    Show(actor);
    Show(*image);
    Follow(actor, target);
    Follow(*image, target);
    SetFollowOffset(actor, 0, -24, 24);
    actor.work[0] = RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, 0);
    PlayMotion(actor, kStatOnceRoutine, 3, 0, 18);
    PlayMotion(*image, kStatOnceRoutine, 3, 24, 44);
    PlayEffectSound(*this, kRestoreSound);
    SetPhase(-1);
  }
  if (actor.actor.Vector[1] < kFullCureSinkLimit) {
    SetFollowOffset(actor, actor.actor.Vector[0], actor.actor.Vector[1] + 2,
                    actor.actor.Vector[2] - 2);
  }
  if (actor.work[0] > 0) {
    if ((done & 1) == 0 && actor.actor.PtnNo == kFullCureHpPattern) {
      done |= 1;
      unit->flags &= ~kFullCureMask;
      InterruptEffects(target, kFullCureMask);
      HealHp(*this, actor, target, -1);
    }
    if ((done & 2) == 0 && image != nullptr && image->actor.PtnNo == kFullCureMpPattern) {
      done |= 2;
      RestoreMp(*this, actor, target);
    }
  }
  const bool imageRuns =
      image != nullptr && EffectMotionRuns(*this, image->actor, kStatMotionThread);
  if (RestoreMotionRuns(*this, actor) || imageRuns) {
    Wait(actor, 3);
    return 1;
  }
  return 0;
}

std::int32_t BattleEffects::SelfStatusHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  if (caster == nullptr) return 0;
  caster->flags |= EffectMagicRecord(actor.magic).Power();
  return 0;
}
