// Projectiles thrown from the acting unit at its first target: a straight shot, a boomerang
// that sweeps out and back, and a thrown weapon that sticks and strikes. Each drags a trail of
// fading afterimages behind it and leaves hit or miss to the engine's blow.
#include <cmath>
#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/rounding.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"

namespace {

// Poses on the thrower's facing: raised, then letting go.
constexpr std::int32_t kProjRaised = 16;
constexpr std::int32_t kProjRelease = 17;
// On the layered chip map a flying actor is drawn above the layers.
constexpr std::int32_t kProjAboveLayers = 0x2000;
constexpr std::int32_t kProjShotSound = 0x7014;
constexpr std::int32_t kProjWhooshSound = 0x701C;
constexpr std::int32_t kProjThrowSound = 0x702F;
constexpr std::int32_t kProjStickSound = 0x7030;
constexpr std::int32_t kProjStrikeSound = 0x7015;
// The game frame clock's units of a frame, and of the boomerang's whoosh period (12 frames).
constexpr std::uint32_t kProjFrameUnits = 256;
constexpr std::uint32_t kProjWhooshUnits = 3072;
// Tested against the actor's own clock, while the whoosh period is tested against the frame clock.
constexpr std::uint32_t kProjPuffUnits = 512;
// This is 256 / (2 * pi), the steps of a full turn per radian: a quarter turn of pi / 2 comes to
// 64.
constexpr double kProjStepsPerRadian = 40.74366543152252;

void ProjFacingPose(BattleUnit* unit, std::int32_t offset) {
  if (unit != nullptr) unit->SetPattern(unit->Direction() + offset);
}

// Overwrites the lean instead of adding to it, so a call with three zeros undoes any earlier one.
// A handler that leans its caster has to make that call on each way out.
void ProjLean(BattleUnit* unit, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  if (unit == nullptr) return;
  unit->actor.actor.Vector[0] = dx;
  unit->actor.actor.Vector[1] = dy;
  unit->actor.actor.Vector[2] = dz;
}

// Holds only when the clock stands on a multiple of 256, so a step taken between whole frames adds
// no point to the trail.
bool ProjWholeFrame() { return EffectFrameClock() % kProjFrameUnits == 0; }

void ProjShowFlying(BattleEffects& effects, EffectActor& actor) {
  effects.Show(actor);
  const Game* game = Game::Instance();
  if (game != nullptr && game->sceneKind == 0) actor.actor.Status |= kProjAboveLayers;
}

// An angle in 256 steps of a turn, 0..255, from the nearest whole step (halves away from 0).
std::int32_t ProjAngle(double dy, double dx) {
  const auto steps =
      static_cast<std::int32_t>(RoundHalfAway(std::atan2(dy, dx) * kProjStepsPerRadian));
  // The mask wraps negative angles into the range: dy = -1 with dx = 0 gives -64 steps, which
  // becomes 192.
  return steps & 255;
}

// The shot's pattern among 16 directions: the angle truncated, or the nearest direction.
std::int32_t ShotPatternOf(std::int32_t angle, bool nearest) {
  // Adding 8 moves the border to halfway between two directions, and the last % 16 closes the
  // circle. Angle 250 gives 258 / 16 = 16, so pattern 0, where truncation gives 15.
  return nearest ? ((angle + 8) / 16) % 16 : angle / 16;
}

// The shot sets off from the caster toward the target's display point; the two trail images
// show the shot's pattern faded.
void ProjLaunchShot(BattleEffects& effects, EffectActor& actor, bool nearest) {
  const BattleUnit* caster = EffectUnitAt(effects, actor.owner);
  const BattleUnit* target = EffectUnitAt(effects, EffectFirstTarget(actor));
  ProjShowFlying(effects, actor);
  // A missing caster is replaced by the actor's own position and a missing target by the start
  // point. In the second case the shot has no distance to cover and its angle is 0.
  const Actor& from = caster != nullptr ? caster->actor.actor : actor.actor;
  const Actor& to = target != nullptr ? target->actor.actor : from;
  // The vertical difference is negated, so a target with a smaller DispPosY lies at a positive
  // angle. One straight up that way is at 64, which is pattern 4 with either rounding.
  const std::int32_t angle =
      ProjAngle(-static_cast<double>(to.DispPosY - from.DispPosY), to.DispPosX - from.DispPosX);
  const std::int32_t pattern = ShotPatternOf(angle, nearest);
  actor.actor.PtnNo = pattern;
  // The drawn position and the start of the move are set together, so the first image of the shot
  // stands where its path begins.
  actor.actor.DispPosX = actor.move.fromX = from.DispPosX;
  actor.actor.DispPosY = actor.move.fromY = from.DispPosY;
  actor.actor.DispPosZ = actor.move.fromZ = from.DispPosZ;
  actor.move.toX = to.DispPosX;
  actor.move.toY = to.DispPosY;
  actor.move.toZ = to.DispPosZ;
  effects.BeginMove(actor, EffectFirstTarget(actor), 2, 8, 0);
  effects.ResetTrail(actor, 2);
  constexpr std::int32_t kImageBlend[2] = {12, 24};
  for (int i = 0; i < 2; ++i) {
    if (EffectActor* image = actor.children[i]; image != nullptr) {
      // The 16 faded patterns follow the 16 solid ones in the same order: a shot with pattern 4
      // has images with pattern 20.
      image->actor.PtnNo = pattern + 16;
      image->actor.Blend = kImageBlend[i];
    }
  }
  PlayEffectSound(effects, kProjShotSound);
}

// One frame of the shot's flight; true on arrival.
bool ProjFlyShot(BattleEffects& effects, EffectActor& actor) {
  // Arrival returns before the trail is touched, since the caller frees the images in its next
  // phase. Until then the images are placed on each call, but a new point is pushed only on whole
  // frames.
  if (effects.StepLinear(actor)) return true;
  effects.PlaceTrailImage(actor, 0, 1);
  effects.PlaceTrailImage(actor, 1, 2);
  if (ProjWholeFrame()) effects.PushTrail(actor);
  return false;
}

}  // namespace

// A case that breaks reaches SetPhase(-1) and goes on to the next phase. One that returns 1
// directly is run again in the same phase, and 0 ends the effect. Phases 0 to 2 pose the caster
// and launch, 3 flies, 4 strikes and 5 recovers.
std::int32_t BattleEffects::ShotHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  switch (actor.phase) {
    case 0:
      // Without its trail images the effect ends here, before any pose, sound or blow.
      if (!CreateTrail(actor, 2)) return 0;
      ProjFacingPose(caster, 0);
      Wait(actor, 30);
      break;
    case 1:
      ProjFacingPose(caster, kProjRaised);
      Wait(actor, 15);
      break;
    case 2:
      ProjFacingPose(caster, kProjRelease);
      ProjLaunchShot(*this, actor, false);
      break;
    case 3:
      if (!ProjFlyShot(*this, actor)) return 1;
      break;
    case 4:
      Hide(actor);
      FreeTrailImages(actor, 2);
      // The blow falls once, because this phase is left in the same call. By then the shot and its
      // images are already gone from the screen.
      AttackHit(actor, 2, false);
      Wait(actor, 15);
      break;
    case 5:
      ProjFacingPose(caster, 0);
      Wait(actor, 30);
      break;
    default:
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Shares launch and flight with ShotHandler but skips the raised and release poses and picks the
// nearest of the 16 directions: angle 12 gives pattern 1 here and 0 there.
std::int32_t BattleEffects::QuickShotHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  switch (actor.phase) {
    case 0:
      if (!CreateTrail(actor, 2)) return 0;
      ProjFacingPose(EffectUnitAt(*this, actor.owner), 0);
      Wait(actor, 30);
      break;
    case 1:
      ProjLaunchShot(*this, actor, true);
      break;
    case 2:
      if (!ProjFlyShot(*this, actor)) return 1;
      break;
    case 3:
      Hide(actor);
      FreeTrailImages(actor, 2);
      AttackHit(actor, 2, false);
      Wait(actor, 4);
      break;
    case 4:
      Wait(actor, 30);
      break;
    default:
      return 0;
  }
  SetPhase(-1);
  return 1;
}

namespace {

// True when the point lies in the box the boomerang swept moving from (x0, y0) to (x1, y1).
bool BoomerangSweeps(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     std::int32_t px, std::int32_t py) {
  // Sorting the ends makes the test work for both legs of the flight. Covering the whole step
  // keeps a fast boomerang from jumping over the point. Right and bottom are exclusive: resting at
  // x = 100, the box takes px from 92 to 123.
  const std::int32_t left = (x0 < x1 ? x0 : x1) - 8;
  const std::int32_t right = (x0 < x1 ? x1 : x0) + 24;
  const std::int32_t top = (y0 < y1 ? y0 : y1) - 24;
  const std::int32_t bottom = (y0 < y1 ? y1 : y0) + 8;
  return px >= left && px < right && py >= top && py < bottom;
}

}  // namespace

// Phases 0 to 2 pose and throw, 3 flies out and back, and 4 to 6 catch the boomerang and let the
// caster recover. The blow falls during the flight, when the swept box meets the target, so
// work[0] has to remember that it was dealt.
std::int32_t BattleEffects::BoomerangHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  constexpr std::int32_t kImages = 3;
  constexpr std::int32_t kImageDelay[kImages] = {3, 5, 6};
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  Actor& self = actor.actor;
  switch (actor.phase) {
    case 0:
      if (!CreateTrail(actor, kImages)) return 0;
      ProjFacingPose(caster, 0);
      Wait(actor, 15);
      break;
    case 1:
      ProjFacingPose(caster, kProjRaised);
      Wait(actor, 15);
      break;
    case 2:
      ProjFacingPose(caster, kProjRelease);
      ProjShowFlying(*this, actor);
      PlayMotion(actor, 2, 2, 24, 27);
      // Unlike the straight shot, the flight starts from the actor's own display position, not
      // from one copied off the caster.
      actor.move.fromX = self.DispPosX;
      actor.move.fromY = self.DispPosY;
      actor.move.fromZ = self.DispPosZ;
      BeginMove(actor, EffectFirstTarget(actor), 1, 35, 0);
      actor.work[0] = 0;
      ResetTrail(actor, kImages);
      for (int i = 0; i < kImages; ++i) {
        if (actor.children[i] != nullptr) PlayMotion(*actor.children[i], 2, 2, 40, 43);
      }
      break;
    case 3: {
      // The old position has to be read before StepLunge moves the actor: the spark's heading and
      // the hit test both need the two ends of the step.
      const std::int32_t x0 = self.DispPosX;
      const std::int32_t y0 = self.DispPosY;
      const bool over = StepLunge(actor);
      if (!over) {
        if (EffectFrameClock() % kProjWhooshUnits == 0) PlayEffectSound(*this, kProjWhooshSound);
        for (int i = 0; i < kImages; ++i) PlaceTrailImage(actor, i, kImageDelay[i]);
        if (ProjWholeFrame()) {
          PushTrail(actor);
          for (int i = 0; i < kImages; ++i) {
            if (EffectActor* image = actor.children[i]; image != nullptr) {
              // Each image runs i patterns ahead of the boomerang within 40 to 43: with PtnNo 27
              // and i = 2, 5 % 4 = 1 gives 41. The second modulo keeps the result in range should
              // PtnNo be below 24.
              image->actor.PtnNo = (((self.PtnNo + i - 24) % 4) + 4) % 4 + 40;
            }
          }
        }
        if (actor.clock % kProjPuffUnits == 0 && battle != nullptr) {
          if (SpriteEffectPool* pool = battle->EffectPool(); pool != nullptr) {
            const Game* game = Game::Instance();
            const Map* map = game != nullptr ? game->scene : nullptr;
            const POINT at =
                MapToScreen(self.DispPosX, self.DispPosY, map != nullptr ? map->scrollX : 0,
                            map != nullptr ? map->scrollY : 0);
            const std::int32_t chip = host::NextRandom() % 2 == 0 ? 16 : 24;
            // The heading follows this step's movement, with the vertical difference not negated
            // as it is for the shot's pattern. A step without movement gives 0.
            const std::int32_t heading =
                ProjAngle(static_cast<double>(self.DispPosY - y0), self.DispPosX - x0);
            pool->Spawn(FallingSpark, 0, static_cast<float>(at.x), static_cast<float>(at.y), chip,
                        heading);
          }
        }
      }
      // Stands outside the block above so that the last step of the flight is tested too. Once
      // work[0] is 1, the way back cannot strike a second time.
      if (actor.work[0] == 0) {
        if (const BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor));
            target != nullptr) {
          const Actor& t = target->actor.actor;
          if (BoomerangSweeps(x0, y0, self.DispPosX, self.DispPosY, t.DispPosX + 16,
                              t.DispPosY - 8)) {
            AttackHit(actor, 2, false);
            actor.work[0] = 1;
          }
        }
      }
      if (!over) return 1;
      break;
    }
    case 4: {
      constexpr std::int32_t kPushBack[4][2] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}};
      ProjFacingPose(caster, kProjRaised);
      if (caster != nullptr) {
        // Halving the direction gives an odd facing the row of the even one below it: direction 5
        // takes row 2, a push of (-2, 0). Phase 5 takes the push away again after the short wait.
        const std::int32_t* back = kPushBack[(caster->Direction() >> 1) & 3];
        ProjLean(caster, back[0], back[1], 0);
      }
      Hide(actor);
      FreeTrailImages(actor, kImages);
      Wait(actor, 2);
      break;
    }
    case 5:
      ProjLean(caster, 0, 0, 0);
      Wait(actor, 11);
      break;
    case 6:
      ProjFacingPose(caster, 0);
      return 0;
    default:
      // Phase 6 ends the effect by itself, so this serves any other phase value and clears a lean
      // that phase 4 may have left.
      ProjLean(caster, 0, 0, 0);
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Phases 0 to 2 light up the caster, 3 throws, 4 flies and rolls the outcome, 5 and 6 play the
// strike and show the result, and 7 waits for the animation. The roll comes on arrival, ahead of
// the shown result, because it decides whether the later phases run at all.
std::int32_t BattleEffects::ThrowHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  constexpr std::int32_t kImages = 3;
  constexpr std::int32_t kImageDelay[kImages] = {4, 7, 9};
  // (c, b, a) by facing 0, 2, 4, 6: the sideways and depth lean, and whether the images go
  // behind the caster (throwing upward) or in front.
  constexpr std::int32_t kLeanTable[4][3] = {{-1, 0, 1}, {0, -1, -1}, {1, 0, 1}, {0, 1, 1}};
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  const std::int32_t target = EffectFirstTarget(actor);
  switch (actor.phase) {
    case 0:
      if (!CreateTrail(actor, kImages)) return 0;
      BeginSpotlight(actor, 16, nullptr, 0, nullptr);
      actor.work[0] = 0;
      break;
    case 1:
      // A glow that builds up over 15 steps, one every 2 frames.
      ++actor.work[0];
      // The counter is raised before this call, so the first step passed is 1. Returning 1 instead
      // of breaking repeats the phase after the wait; with no caster the glow is skipped.
      if (caster != nullptr && FadeUnitColour(*caster, 0x6802, 0x106802, 15, actor.work[0], 6, 2)) {
        Wait(actor, 2);
        return 1;
      }
      break;
    case 2:
      if (caster != nullptr) caster->RequestColour(0x187FFF, 6, 5);
      Wait(actor, 5);
      break;
    case 3: {
      ProjShowFlying(*this, actor);
      PlayMotion(actor, 2, 4, 6, 9);
      // An odd facing throws as the even one below it.
      const std::int32_t facing = caster != nullptr ? caster->Direction() & ~1 : 0;
      const std::int32_t* lean = kLeanTable[(facing >> 1) & 3];
      const Actor& from = caster != nullptr ? caster->actor.actor : actor.actor;
      // The weapon starts beside the caster, not on it: facing 0 has lean[0] = -1 and so starts 12
      // to the left, while facings 2 and 6 have 0 and start level with it.
      actor.actor.DispPosX = actor.move.fromX = from.DispPosX + 12 * lean[0];
      actor.actor.DispPosY = actor.move.fromY = from.DispPosY - 12;
      actor.actor.DispPosZ = actor.move.fromZ = from.DispPosZ + 12;
      const BattleUnit* victim = EffectUnitAt(*this, target);
      const Actor& to = victim != nullptr ? victim->actor.actor : from;
      actor.move.toX = to.DispPosX;
      actor.move.toY = to.DispPosY;
      actor.move.toZ = to.DispPosZ;
      BeginMove(actor, target, 2, 4, 0);
      ResetTrail(actor, kImages);
      for (int i = 0; i < kImages; ++i) {
        EffectActor* image = actor.children[i];
        if (image == nullptr) continue;
        image->actor.PtnNo = 4 - 2 * i;
        PlayMotion(*image, 1, 4, 0, 0);
        // With a caster priority of 100, facing 2 puts the images at 84 and the other three
        // facings at 116.
        image->actor.Priority = from.Priority + 16 * lean[2];
      }
      // The lean has its own timer because the flight's length depends on the move. The next phase
      // ends the lean when the timer runs out or the weapon arrives, whichever comes first.
      StartTimer(6);
      ProjLean(caster, -4 * lean[0], -4 * lean[1], 0);
      PlayEffectSound(*this, kProjThrowSound);
      break;
    }
    case 4: {
      if (TimerElapsed()) ProjLean(caster, 0, 0, 0);
      if (!StepLinear(actor)) {
        for (int i = 0; i < kImages; ++i) PlaceTrailImage(actor, i, kImageDelay[i]);
        if (ProjWholeFrame()) PushTrail(actor);
        return 1;
      }
      // Needed for a flight shorter than the timer, and it must come before the return below,
      // which ends the effect without passing through the default case.
      ProjLean(caster, 0, 0, 0);
      FreeTrailImages(actor, kImages);
      // Any outcome other than kStatusTaken ends the effect here, so the sticking, the strike and
      // the knockback follow only a successful roll.
      if (battle == nullptr ||
          RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, 0) != kStatusTaken) {
        return 0;
      }
      // The flying animation is stopped before the weapon is tied to the target, which it then
      // follows at a small offset until the effect ends.
      battle->StopMotion(actor.actor, 0);
      Follow(actor, target);
      SetFollowOffset(actor, 0, 4, -4);
      PlayEffectSound(*this, kProjStickSound);
      break;
    }
    case 5:
      PlayMotion(actor, 7, 5, 10, 17);
      Wait(actor, 2);
      break;
    case 6:
      PlayEffectSound(*this, kProjStrikeSound);
      ShowResult(*this, actor, target, 1, -1);
      if (battle != nullptr) Knockback(*battle, actor.owner, target, 2);
      Wait(actor, 28);
      break;
    case 7:
      // Stays in this phase until the strike animation begun in phase 5 has run out, then ends the
      // effect directly.
      return EffectMotionRuns(*this, actor.actor) ? 1 : 0;
    default:
      // Ended early: the caster stands straight again.
      ProjLean(caster, 0, 0, 0);
      return 0;
  }
  SetPhase(-1);
  return 1;
}
