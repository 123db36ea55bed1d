// The bosses' defeats: a unit that glows and fades under a ray burst and a white disc, the
// halves of the two-part boss bursting on their spots while the rest of the boss is rearranged,
// and the last boss collapsing under white flashes while the screen shakes. Each begins with the
// phases every result display shares. The shapes they draw come from the shape heap; when it
// has no room they keep their timing and draw nothing, and the unit still falls.
#include <cstdint>
#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/effects/result_handlers.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/ring_shape.h"
#include "game/battle/shapes/effect_curve.h"
#include "game/battle/shapes/fountain_shapes.h"
#include "game/battle/shapes/ring_shapes.h"
#include "game/battle/shapes/spark_shapes.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/state/character_stats.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

constexpr std::int32_t kDefeatSpotlight = 16;
constexpr std::uint32_t kDefeatWhite = 0xFFFFFF;
constexpr std::int32_t kDefeatRingSegments = 28;
constexpr std::int32_t kDefeatFrameUnits = 256;
// The shapes a defeat keeps in its actor's shape slots.
constexpr int kDefeatGlowPrim = 0;
constexpr int kDefeatRingPrim = 1;

// The ray defeat: the unit's flash fades to white in 30 steps of 2 frames, then rays rise
// from it; 45 frames later a white disc grows, and 20 frames after that the rays go.
constexpr std::int32_t kRayDefeatGlowSound = 0x7062;
constexpr std::int32_t kRayDefeatDiscSound = 0x718C;
constexpr std::uint32_t kRayDefeatFadeFrom = 0x7FFF;
constexpr std::uint32_t kRayDefeatFadeTo = 0x207FFF;
constexpr std::int32_t kRayDefeatFadeSteps = 30;
constexpr std::int32_t kRayDefeatFadePriority = 512;
constexpr std::uint32_t kRayDefeatDiscClock = 11'520;
constexpr std::uint32_t kRayDefeatGlowEndClock = 16'640;
constexpr std::uint32_t kRayDefeatHollowClock = 5'120;
constexpr std::int32_t kRayDefeatDiscRadius = 512;
constexpr std::int32_t kRayDefeatGlowOffset[2] = {16, -56};
constexpr std::int32_t kRayDefeatDiscOffset[2] = {16, -80};
// The disc's radius over its clock: it grows ever faster to 512 over 20 frames.
constexpr CurvePoint kRayDefeatDiscCurve[3] = {{0, 0}, {2560, 153.6}, {5120, 512}};

// The twin defeat.
constexpr std::int32_t kTwinDefeatBandSound = 0x713F;
constexpr std::int32_t kTwinDefeatFlashSound = 0x7140;
constexpr std::int32_t kTwinDefeatRingSound = 0x713C;
constexpr std::int32_t kTwinDefeatHalves[2] = {8, 9};
constexpr std::int32_t kTwinDefeatCore = 10;
// The spot each half bursts on and the band's two spreads.
constexpr std::int32_t kTwinDefeatSpot[2][4] = {{112, 105, 105, 34}, {410, 111, 70, 16}};
// The motion each half's fall plays.
constexpr std::int32_t kTwinDefeatMotion[2] = {9, 10};
constexpr std::int32_t kTwinDefeatBandFrames = 85;
constexpr std::int32_t kTwinDefeatCloseFrames = 50;
constexpr std::int32_t kTwinDefeatDiscFrames = 20;
constexpr std::int32_t kTwinDefeatHollowFrames = 20;
constexpr std::int32_t kTwinDefeatPause = 60;
// The sprite sheets the rest of the boss takes: after the first half at slot 8, after the
// first half at slot 9, after both.
constexpr std::uint16_t kTwinDefeatSheets[3][2] = {{8750, 8780}, {8749, 8779}, {8751, 8781}};
// The ring closes in from 250 while it brightens, then a disc flares out and is hollowed out.
constexpr CurvePoint kTwinDefeatCloseCurve[3] = {{0, 250}, {30, 75}, {60, 0}};
constexpr CurvePoint kTwinDefeatGreyCurve[3] = {{0, 0}, {30, 178.5}, {60, 255}};
constexpr CurvePoint kTwinDefeatDiscCurve[3] = {{0, 0}, {10, 153.6}, {20, 544}};
// The twin defeat's phases.
constexpr std::int32_t kTwinDefeatRearrangePhase = 10;
// Work words: the game frame clock a stage began at.
constexpr int kTwinDefeatStageWord = 0;

// The final defeat.
constexpr std::int32_t kFinalDefeatFlashSound = 0x7141;
constexpr std::int32_t kFinalDefeatEndSound = 0x7140;
constexpr std::int32_t kFinalDefeatQuakeSound = 0x7143;
constexpr std::int32_t kFinalDefeatRoutine = 7;
constexpr std::int32_t kFinalDefeatRoutineArgs[3] = {10, 96, 99};
constexpr std::int32_t kFinalDefeatFlashes = 4;
constexpr std::int32_t kFinalDefeatFlashPause[kFinalDefeatFlashes] = {60, 10, 60, 20};
constexpr std::size_t kFinalDefeatBurstRow = 7;
constexpr std::int32_t kFinalDefeatLastSlots[2] = {11, 12};
constexpr std::uint16_t kFinalDefeatFlashColour = 0x7FFF;
// Phases: the collapse, the flashes from 5, the quake's stop, the blank field, the end.
constexpr std::int32_t kFinalDefeatCollapsePhase = 4;
constexpr std::int32_t kFinalDefeatFlashPhase = 5;
constexpr std::int32_t kFinalDefeatStopPhase = kFinalDefeatFlashPhase + 2 * kFinalDefeatFlashes;
constexpr int kFinalDefeatQuakeChild = 0;
// Work words: the word the quake stops on.
constexpr int kFinalDefeatStopWord = 0;

// The quake: the view jumps 4 pixels down and back every 2 frames.
constexpr std::int32_t kFinalQuakeShift = 4;
constexpr std::int32_t kFinalQuakeFrames = 2;

// The screen point of a unit's display position with the map's current scroll.
POINT DefeatScreenPoint(const BattleUnit& unit) {
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  const Actor& actor = unit.actor.actor;
  return MapToScreen(actor.DispPosX, actor.DispPosY, map != nullptr ? map->scrollX : 0,
                     map != nullptr ? map->scrollY : 0);
}

std::int32_t DefeatCurve(const CurvePoint (&curve)[3], double t) {
  return static_cast<std::int32_t>(EffectCurve::Lagrange(curve, 3, t));
}

void DefeatPreload(std::initializer_list<std::int32_t> sounds) {
  for (const std::int32_t id : sounds) Mixer.LoadSound(id);
}

// A ring block from the shape heap, built only once it is set up; null when the heap is full.
RingShape* DefeatTakeRing() {
  void* block = EffectHeap.Alloc(kRingBlockBytes);
  return block != nullptr ? new (block) RingShape : nullptr;
}

RingShape* DefeatRing(FxPrim** prims) {
  return prims != nullptr ? static_cast<RingShape*>(prims[kDefeatRingPrim]) : nullptr;
}

void DefeatReleasePrim(FxPrim** prims, int which) {
  if (prims == nullptr || prims[which] == nullptr) return;
  prims[which]->Release();
  prims[which] = nullptr;
}

// Whole frames of the game frame clock since `start`.
std::int32_t DefeatFramesSince(std::int32_t start) {
  return static_cast<std::int32_t>((EffectFrameClock() - static_cast<std::uint32_t>(start)) /
                                   kDefeatFrameUnits);
}

// The twin band a twin defeat draws: the actor's block.
TwinBandShape* TwinDefeatBand(const EffectActor& actor) {
  return actor.blockKind == EffectBlockKind::kOther ? static_cast<TwinBandShape*>(actor.block)
                                                    : nullptr;
}

void TwinDefeatReleaseBand(EffectActor& actor) {
  if (TwinBandShape* band = TwinDefeatBand(actor)) band->Release();
  actor.block = nullptr;
  actor.blockKind = EffectBlockKind::kNone;
}

// The unit takes the sprite sheet pair: its stats name them and its actor draws from them.
// Returns true when the unit is there to take them.
bool TwinDefeatGiveSheets(Battle& battle, std::int32_t slot, const std::uint16_t (&sheets)[2]) {
  BattleUnit* unit = battle.units[slot];
  if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) return false;
  unit->stats.SetWord(CharacterStats::kChipFileWord, sheets[0]);
  unit->stats.SetWord(CharacterStats::kPatternFileWord, sheets[1]);
  battle.ReloadUnitSheet(slot);
  return true;
}

// What is left of the boss after a half fell: with both halves down the core changes alone;
// otherwise the core and the surviving half take the fallen side's sheets and the half stops
// charging. The unit changed last decides next.
void TwinDefeatRearrange(Battle& battle, std::int32_t fallen) {
  const auto down = [&battle](std::int32_t slot) {
    const BattleUnit* unit = battle.units[slot];
    return unit == nullptr || (unit->flags & (kUnitAbsent | kUnitFallen)) != 0;
  };
  BattleUnit* last = nullptr;
  if (down(kTwinDefeatHalves[0]) && down(kTwinDefeatHalves[1])) {
    if (TwinDefeatGiveSheets(battle, kTwinDefeatCore, kTwinDefeatSheets[2])) {
      last = battle.units[kTwinDefeatCore];
      last->flags &= ~kUnitChanting;
    }
  } else {
    const bool firstFell = fallen == kTwinDefeatHalves[0];
    const std::uint16_t(&sheets)[2] = kTwinDefeatSheets[firstFell ? 0 : 1];
    const std::int32_t survivor = kTwinDefeatHalves[firstFell ? 1 : 0];
    if (TwinDefeatGiveSheets(battle, kTwinDefeatCore, sheets)) last = battle.units[kTwinDefeatCore];
    if (TwinDefeatGiveSheets(battle, survivor, sheets)) {
      last = battle.units[survivor];
      last->flags &= ~kUnitChanting;
    }
  }
  if (last != nullptr) turns::MakeDue(*last);
}

// The half that falls: which of the two spots and motions are its own.
int TwinDefeatSide(std::int32_t slot) { return slot == kTwinDefeatHalves[0] ? 0 : 1; }

void FinalDefeatFlash(std::uint8_t on) {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  game->screenFlash = on;
  game->screenFlashColour = kFinalDefeatFlashColour;
}

void FinalQuakeShift(std::int32_t dy) {
  Game* game = Game::Instance();
  Map* map = game != nullptr ? game->scene : nullptr;
  if (map != nullptr) map->SetScroll(map->scrollX, map->scrollY + dy);
}

void FinalQuakeStopVoice(EffectActor& quake) {
  if (quake.spare >= 0) Mixer.StopVoice(quake.spare);
  quake.spare = -1;
}

}  // namespace

// ---- The ray defeat.

std::int32_t BattleEffects::RayResultHandler(EffectActor& actor, std::int32_t a, std::int32_t) {
  BattleUnit* unit = ResultTarget(*this, actor);
  FxPrim** prims = ChildPrims(actor);
  if (unit == nullptr || prims == nullptr || actor.phase >= kPhaseEndRequest) {
    ReleaseChildPrims(actor);
    return 0;
  }
  const std::int32_t common = ResultCommonPhases(*this, actor, *unit, a);
  if (common != 2) return common;
  auto* glow = static_cast<GlowShape*>(prims[kDefeatGlowPrim]);
  RingShape* ring = DefeatRing(prims);
  const POINT at = DefeatScreenPoint(*unit);
  std::int32_t& step = actor.spare;
  switch (actor.phase) {
    case kResultDefeatPhase:
      DefeatPreload({kRayDefeatGlowSound, kRayDefeatDiscSound});
      prims[kDefeatGlowPrim] = TakeShapeBlock<GlowShape>();
      prims[kDefeatRingPrim] = DefeatTakeRing();
      BeginSpotlight(actor, kDefeatSpotlight, nullptr, 0, nullptr);
      step = 1;
      SetPhase(-1);
      return 1;
    case kResultDefeatPhase + 1:
      if (FadeUnitColour(*unit, kRayDefeatFadeFrom, kRayDefeatFadeTo, kRayDefeatFadeSteps, step,
                         kRayDefeatFadePriority, -1)) {
        ++step;
        Wait(actor, 2);
        return 1;
      }
      ResetClock();
      if (glow != nullptr) glow->Setup();
      if (ring != nullptr) ring->SetupPlain(kDefeatRingSegments, 1);
      PlayEffectSound(*this, kRayDefeatGlowSound);
      SetPhase(-1);
      [[fallthrough]];
    case kResultDefeatPhase + 2: {
      const std::uint32_t clock = actor.clock;
      if (glow != nullptr) {
        glow->Update(at.x + kRayDefeatGlowOffset[0], at.y + kRayDefeatGlowOffset[1]);
      }
      if (clock >= kRayDefeatDiscClock) {
        const std::int32_t radius = DefeatCurve(kRayDefeatDiscCurve, clock - kRayDefeatDiscClock);
        if (ring != nullptr) {
          ring->SetFlat(at.x + kRayDefeatDiscOffset[0], at.y + kRayDefeatDiscOffset[1], radius, 0,
                        kDefeatWhite, kDefeatWhite, 1.0f);
        }
        // A deferred clock may step over the mark; then the disc grows in silence.
        if (clock == kRayDefeatDiscClock) PlayEffectSound(*this, kRayDefeatDiscSound);
      }
      if (clock < kRayDefeatGlowEndClock) return 1;
      DefeatReleasePrim(prims, kDefeatGlowPrim);
      Wait(actor, 90);
      SetPhase(-1);
      return 1;
    }
    case kResultDefeatPhase + 3:
      unit->SetBlend(32);
      battle->MarkFallen(actor.targets[1]);
      ResetClock();
      SetPhase(-1);
      [[fallthrough]];
    case kResultDefeatPhase + 4: {
      const std::uint32_t clock =
          actor.clock < kRayDefeatHollowClock ? actor.clock : kRayDefeatHollowClock;
      if (ring != nullptr) {
        ring->SetFlat(at.x + kRayDefeatDiscOffset[0], at.y + kRayDefeatDiscOffset[1],
                      kRayDefeatDiscRadius, DefeatCurve(kRayDefeatDiscCurve, clock), kDefeatWhite,
                      kDefeatWhite, 1.0f);
      }
      if (actor.clock < kRayDefeatHollowClock) return 1;
      SetPhase(-1);
      return 1;
    }
    case kResultDefeatPhase + 5:
      DefeatReleasePrim(prims, kDefeatRingPrim);
      Wait(actor, 60);
      SetPhase(-1);
      return 1;
    default:
      ReleaseChildPrims(actor);
      return 0;
  }
}

// ---- The twin defeat.

std::int32_t BattleEffects::TwinResultHandler(EffectActor& actor, std::int32_t a, std::int32_t) {
  BattleUnit* unit = ResultTarget(*this, actor);
  FxPrim** prims = ChildPrims(actor);
  if (unit == nullptr || prims == nullptr || actor.phase >= kPhaseEndRequest) {
    TwinDefeatReleaseBand(actor);
    ReleaseChildPrims(actor);
    return 0;
  }
  const std::int32_t common = ResultCommonPhases(*this, actor, *unit, a);
  if (common != 2) return common;
  const std::int32_t slot = actor.targets[1];
  const std::int32_t(&spot)[4] = kTwinDefeatSpot[TwinDefeatSide(slot)];
  RingShape* ring = DefeatRing(prims);
  TwinBandShape* band = TwinDefeatBand(actor);
  std::int32_t& stage = actor.work[kTwinDefeatStageWord];
  if (actor.phase >= kResultDefeatPhase + 2 && actor.phase <= kResultDefeatPhase + 4 &&
      band != nullptr) {
    band->Update();
  }
  switch (actor.phase) {
    case kResultDefeatPhase: {
      DefeatPreload({kTwinDefeatBandSound, kTwinDefeatFlashSound, kTwinDefeatRingSound});
      BeginSpotlight(actor, kDefeatSpotlight, nullptr, 2, kTwinDefeatHalves);
      prims[kDefeatRingPrim] = DefeatTakeRing();
      EffectActor* motion = CreateChildFor(actor, slot, &BattleEffects::MotionSetChild,
                                           kTwinDefeatMotion[TwinDefeatSide(slot)], 0);
      if (motion == nullptr) {
        // Without its motion the half still falls, unseen, so that the battle can be won.
        ReleaseChildPrims(actor);
        unit->SetActorStatus(kHiddenStatus);
        battle->MarkFallen(slot);
        SetPhase(kTwinDefeatRearrangePhase);
        break;
      }
      actor.children[0] = motion;
      SetPhase(-1);
      return 1;
    }
    case kResultDefeatPhase + 1:
      band = TwinBandShape::Create(spot[0], spot[1], spot[2], spot[3]);
      actor.block = band;
      actor.blockKind = band != nullptr ? EffectBlockKind::kOther : EffectBlockKind::kNone;
      stage = static_cast<std::int32_t>(EffectFrameClock());
      SetPhase(-1);
      return 1;
    case kResultDefeatPhase + 2:
      if (DefeatFramesSince(stage) < kTwinDefeatBandFrames) return 1;
      PlayEffectSound(*this, kTwinDefeatRingSound);
      if (ring != nullptr) ring->SetupPlain(kDefeatRingSegments, 1);
      stage = static_cast<std::int32_t>(EffectFrameClock());
      SetPhase(-1);
      [[fallthrough]];
    case kResultDefeatPhase + 3: {
      const std::int32_t t = DefeatFramesSince(stage);
      if (t < kTwinDefeatCloseFrames) {
        if (ring != nullptr) {
          const std::int32_t radius = DefeatCurve(kTwinDefeatCloseCurve, t);
          const std::uint32_t grey = GreyColour(DefeatCurve(kTwinDefeatGreyCurve, t));
          ring->SetFlat(spot[0], spot[1], radius, static_cast<std::int32_t>(0.8 * radius), grey,
                        grey, 1.0f);
        }
        return 1;
      }
      PlayEffectSound(*this, kTwinDefeatFlashSound);
      stage = static_cast<std::int32_t>(EffectFrameClock());
      SetPhase(-1);
      [[fallthrough]];
    }
    case kResultDefeatPhase + 4: {
      const std::int32_t t = DefeatFramesSince(stage);
      if (t < kTwinDefeatDiscFrames) {
        if (ring != nullptr) {
          ring->SetFlat(spot[0], spot[1], DefeatCurve(kTwinDefeatDiscCurve, t), 0, kDefeatWhite,
                        kDefeatWhite, 1.0f);
        }
        return 1;
      }
      TwinDefeatReleaseBand(actor);
      unit->SetActorStatus(kHiddenStatus);
      battle->MarkFallen(slot);
      Wait(actor, kTwinDefeatPause);
      SetPhase(-1);
      return 1;
    }
    case kResultDefeatPhase + 5:
      stage = static_cast<std::int32_t>(EffectFrameClock());
      SetPhase(-1);
      [[fallthrough]];
    case kResultDefeatPhase + 6: {
      // The flared disc is hollowed out from its centre as it grew.
      const std::int32_t t = DefeatFramesSince(stage);
      if (t < kTwinDefeatHollowFrames) {
        if (ring != nullptr) {
          ring->SetFlat(spot[0], spot[1], kRayDefeatDiscRadius,
                        DefeatCurve(kTwinDefeatDiscCurve, t), kDefeatWhite, kDefeatWhite, 1.0f);
        }
        return 1;
      }
      DefeatReleasePrim(prims, kDefeatRingPrim);
      SetPhase(kTwinDefeatRearrangePhase);
      break;
    }
    case kTwinDefeatRearrangePhase:
      break;
    default:
      return 0;
  }
  // Phase 10.
  TwinDefeatRearrange(*battle, slot);
  Wait(actor, kTwinDefeatPause);
  SetPhase(-1);
  return 1;
}

// ---- The final defeat.

std::int32_t BattleEffects::FinalResultHandler(EffectActor& actor, std::int32_t a, std::int32_t) {
  BattleUnit* unit = ResultTarget(*this, actor);
  EffectActor* quake = actor.children[kFinalDefeatQuakeChild];
  if (unit == nullptr || actor.phase >= kPhaseEndRequest) {
    // Ended early: the view, the flash and the quake's voice go back as they were.
    if (quake != nullptr && (quake->flags & kEffectRunning) != 0) {
      if (quake->phase == 2) FinalQuakeShift(-kFinalQuakeShift);
      FinalQuakeStopVoice(*quake);
    }
    if (actor.phase > kFinalDefeatCollapsePhase) FinalDefeatFlash(0);
    return 0;
  }
  const std::int32_t common = ResultCommonPhases(*this, actor, *unit, a);
  if (common != 2) return common;
  const std::int32_t phase = actor.phase;
  if (phase == kResultDefeatPhase) {
    EndSpotlight();
    DefeatPreload({kFinalDefeatFlashSound, kFinalDefeatEndSound, kFinalDefeatQuakeSound});
    battle->PlayMotion(unit->actor.actor, kFinalDefeatRoutine, false, kFinalDefeatRoutineArgs[0],
                       kFinalDefeatRoutineArgs[1], kFinalDefeatRoutineArgs[2]);
    actor.work[kFinalDefeatStopWord] = 0;
    SetPhase(-1);
    return 1;
  }
  if (phase == kFinalDefeatCollapsePhase) {
    if (EffectMotionRuns(*this, unit->actor.actor)) return 1;
    // Without a free actor the screen does not shake; the defeat goes on.
    quake = CreateChildFor(actor, 0, &BattleEffects::QuakeChild, 0, 0);
    if (quake != nullptr) quake->argA = &actor.work[kFinalDefeatStopWord];
    actor.children[kFinalDefeatQuakeChild] = quake;
    Wait(actor, 60);
    SetPhase(-1);
    return 1;
  }
  if (phase < kFinalDefeatStopPhase) {
    const std::int32_t flash = (phase - kFinalDefeatFlashPhase) / 2;
    if ((phase - kFinalDefeatFlashPhase) % 2 == 0) {
      FinalDefeatFlash(1);
      EffectActor* burst = CreateChildFor(actor, 0, &BattleEffects::BurstChild, 0, 0);
      if (burst != nullptr) burst->argA = &kBurstRowsA[kFinalDefeatBurstRow];
      actor.children[1 + flash] = burst;
      PlayEffectSound(*this, kFinalDefeatFlashSound);
      Wait(actor, 2);
    } else {
      FinalDefeatFlash(0);
      Wait(actor, kFinalDefeatFlashPause[flash]);
    }
    SetPhase(-1);
    return 1;
  }
  switch (phase - kFinalDefeatStopPhase) {
    case 0:
      actor.work[kFinalDefeatStopWord] = 1;
      Wait(actor, 4);
      SetPhase(-1);
      return 1;
    case 1:
      PlayEffectSound(*this, kFinalDefeatEndSound);
      battle->BlankField(0, 31, 60);
      Wait(actor, 60);
      SetPhase(-1);
      return 1;
    default:
      battle->MarkFallen(actor.targets[1]);
      for (const std::int32_t slot : kFinalDefeatLastSlots) {
        BattleUnit* last = battle->units[slot];
        if (last == nullptr || (last->flags & kUnitAbsent) != 0) continue;
        battle->MarkFallen(slot);
        last->SetActorStatus(kHiddenStatus);
      }
      return 0;
  }
}

std::int32_t BattleEffects::QuakeChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t* stop = EffectArgAs<std::int32_t*>(actor.argA);
  switch (actor.phase) {
    case 0:
      actor.spare = battle != nullptr ? battle->PlaySe(kFinalDefeatQuakeSound, 1) : -1;
      SetPhase(1);
      return 1;
    case 1:
      FinalQuakeShift(kFinalQuakeShift);
      Wait(actor, kFinalQuakeFrames);
      SetPhase(2);
      return 1;
    default:
      FinalQuakeShift(-kFinalQuakeShift);
      // Nobody could stop a quake without its word, so it stops at once.
      if (stop == nullptr || *stop != 0) {
        FinalQuakeStopVoice(actor);
        return 0;
      }
      Wait(actor, kFinalQuakeFrames);
      SetPhase(1);
      return 1;
  }
}
