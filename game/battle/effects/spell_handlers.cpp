// Attack spells and the healing rain: homing bolts, the grid storm, pillars, curve shots and
// the wing strike, each a phase machine that ends by showing its result on the targets.
#include "game/battle/effects/spell_handlers.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"

namespace {

constexpr std::int32_t kSpellSpotlight = 16;
// The motion thread that SpellMotionRuns asks about and that HomingBolt stops on arrival; the two
// must name the same one.
constexpr std::int32_t kSpellMotionThread = 0;
constexpr std::int32_t kSpellImages = 3;
// Trail images take children 0 to 2, so the burst of a bolt or a curve shot is kept clear of them.
constexpr std::int32_t kSpellBurstSlot = 5;
// Shown over the still picture of the spotlight while the scene is a field.
constexpr std::int32_t kSpellOverPicture = 0x2000;
constexpr std::int32_t kSoundSpellEnd = 0x7015;
// Trail pushes and launches wait for whole 1/60 s steps of the game frame clock.
constexpr std::uint32_t kSpellFrameUnits = 256;

bool SpellFieldScene() {
  const Game* game = Game::Instance();
  return game != nullptr && game->sceneKind == 0;
}

// Turns a map position into a screen position with the current scroll. Without a game or a map the
// scroll counts as zero.
POINT SpellScreen(std::int32_t x, std::int32_t y) {
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  return MapToScreen(x, y, map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
}

std::int32_t SpellScrollY() {
  const Game* game = Game::Instance();
  return game != nullptr && game->scene != nullptr ? game->scene->scrollY : 0;
}

// A missing battle, actor or engine counts as a motion that is over, so a phase that waits on this
// goes on instead of waiting for good.
bool SpellMotionRuns(const BattleEffects& effects, const EffectActor* actor) {
  if (effects.battle == nullptr || actor == nullptr) return false;
  const ScriptEngine* engine = effects.battle->MotionEngine();
  return engine != nullptr && engine->IsActorThreadRunning(actor->actor, kSpellMotionThread);
}

void SpellShow(BattleEffects& effects, EffectActor& actor) {
  effects.Show(actor);
  // Outside a field the bit is left as it was, so callers need no test of the scene themselves.
  if (SpellFieldScene()) actor.actor.Status |= kSpellOverPicture;
}

// Shown where the handler puts it rather than where a follow or the grid would.
void SpellPlace(BattleEffects& effects, EffectActor& actor, std::int32_t x, std::int32_t y,
                std::int32_t z) {
  actor.actor.Status |= kEffectMoving;
  actor.actor.DispPosX = x;
  actor.actor.DispPosY = y;
  actor.actor.DispPosZ = z;
  SpellShow(effects, actor);
}

// Pushes a trail point only on ticks where the clock stands on a whole frame, so the points are
// spaced by time and not by how often the handler runs.
void SpellPushTrailOnStep(BattleEffects& effects, EffectActor& actor) {
  if ((EffectFrameClock() & 0xFFu) == 0) effects.PushTrail(actor);
}

void SpellFountain(const BattleEffects& effects, std::int32_t ownerSlot, std::int32_t target,
                   std::int32_t chip) {
  const BattleUnit* unit = EffectUnitAt(effects, target);
  const BattleUnit* owner = EffectUnitAt(effects, ownerSlot);
  // The target, the battle and its sprite pool are all needed. A missing owner is allowed and only
  // makes the angle 0.
  if (effects.battle == nullptr || effects.battle->spritePool == nullptr || unit == nullptr) return;
  const POINT at = SpellScreen(unit->actor.actor.DispPosX, unit->actor.actor.DispPosY);
  // The spray leans away from the caster.
  const std::int32_t angle = owner != nullptr ? (owner->Direction() ^ 4) * 32 : 0;
  // Flipping bit 2 of the direction turns it half way round: direction 1 becomes 5, and 5 * 32 is
  // angle 160 on a circle of 256.
  effects.battle->spritePool->Spawn(FountainEmitter, 0, static_cast<float>(at.x),
                                    static_cast<float>(at.y), chip, 24, angle);
}

// A companion that belongs to the spell's tree, so that it goes with the spell.
EffectActor* SpellCompanion(BattleEffects& effects, EffectActor& parent, std::int32_t target) {
  EffectActor* companion = effects.CreateCompanion(parent, target, 0, 0);
  // The parent is the root of the action and not the actor passed in, so even an image kept in a
  // holder's children belongs to the whole spell.
  if (companion != nullptr) companion->parent = &effects.Root(parent);
  return companion;
}

// Lets go a child that was made paused. Null is accepted, because a burst that could not be
// created leaves its slot empty and the spell goes on without it.
void SpellStart(EffectActor* child) {
  if (child != nullptr) child->flags &= ~kEffectPaused;
}

// The end of a spell: the closing sound, then each target's result and knockback.
std::int32_t SpellEnd(BattleEffects& effects, const EffectActor& actor, bool firstOnly) {
  PlayEffectSound(effects, kSoundSpellEnd);
  // Spells aimed at one unit pass firstOnly and stop after one target; the others go through the
  // whole list.
  const std::int32_t count = firstOnly ? std::min(actor.targets[0], 1) : actor.targets[0];
  // The slots start at entry 1, and the bound keeps the loop out of the target cell words that
  // follow them.
  for (std::int32_t i = 0; i < count && i + 1 < kEffectTargetCell; ++i) {
    const std::int32_t target = actor.targets[1 + i];
    ShowResult(effects, actor, target, 1, -1);
    if (effects.battle != nullptr) Knockback(*effects.battle, actor.owner, target, 2);
  }
  // Returning 0 here lets a handler show its results and end in one statement.
  return 0;
}

std::int32_t SpellTargetCount(const EffectActor& actor) {
  // Keeps the count within the part of the list that holds slots, whatever entry 0 says.
  return std::clamp(actor.targets[0], 0, kEffectTargetCell - 1);
}

// The status roll of every target as a mask: bit i for target i, or for its unit slot.
std::uint32_t SpellRollMask(BattleEffects& effects, const EffectActor& actor, bool bySlot) {
  std::uint32_t mask = 0;
  if (effects.battle == nullptr) return mask;
  for (std::int32_t i = 0; i < SpellTargetCount(actor); ++i) {
    const std::int32_t target = actor.targets[1 + i];
    // Each call rolls again, so the mask has to be kept by the caller if it is needed later.
    if (RollStatus(*effects.battle, actor.owner, target, actor.mode, actor.magic, 0) <= 0) {
      continue;
    }
    // With targets 2, 5 and 6 and only slot 5 passing, the mask is 1 << 5 = 32 by slot and 1 << 1
    // = 2 by position in the list.
    const std::int32_t bit = bySlot ? target : i;
    // Keeps the shift within the 32 bits of the mask.
    if (bit >= 0 && bit < 32) mask |= 1u << bit;
  }
  return mask;
}

// A burst child of the actor, paused until the actor starts it.
EffectActor* SpellBurst(BattleEffects& effects, EffectActor& parent, std::int32_t slot,
                        const BurstParams* record, POINT at) {
  EffectActor* burst =
      effects.CreateChild(parent, parent.targets, &BattleEffects::BurstChild, 0, 0);
  if (burst == nullptr) return nullptr;
  // Set right after creation so that the burst does not run before its record and place are filled
  // in, and then waits for SpellStart.
  burst->flags |= kEffectPaused;
  // Only the pointer is kept, so the record must live as long as the burst: callers pass a table
  // row or a record stored per actor.
  burst->argA = record;
  burst->move.fromX = at.x;
  burst->move.fromY = at.y;
  parent.children[slot] = burst;
  return burst;
}

POINT SpellUnitScreen(const BattleEffects& effects, std::int32_t slot, std::int32_t dx,
                      std::int32_t dy) {
  const BattleUnit* unit = EffectUnitAt(effects, slot);
  // Without a unit the result is just the offset, measured from the corner of the screen.
  if (unit == nullptr) return POINT{dx, dy};
  POINT at = SpellScreen(unit->actor.actor.DispPosX, unit->actor.actor.DispPosY);
  at.x += dx;
  at.y += dy;
  return at;
}

// ---- Homing bolts.

void HomingMotion(BattleEffects& effects, EffectActor& actor, const std::int32_t (&m)[7]) {
  effects.PlayMotion(actor, m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
}

// Both homing spells run through here and differ only in the numbers of the variant. The bolt
// charges at the caster in phases 0 and 1, is launched in 2, flies in 3 and, if the status roll
// passes, bursts on the target in 4 and after.
std::int32_t HomingBolt(BattleEffects& effects, EffectActor& actor, const HomingVariant& v) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* goal = EffectUnitAt(effects, target);
  BattleUnit* owner = EffectUnitAt(effects, actor.owner);
  // Looked up on every tick, so the spell ends without a result as soon as either unit is missing.
  if (goal == nullptr || owner == nullptr) return 0;
  switch (actor.phase) {
    case 0:
      if (!effects.CreateTrail(actor, kSpellImages)) return 0;
      effects.BeginSpotlight(actor, kSpellSpotlight, nullptr, 0, nullptr);
      // The burst is made now, at the target's present screen position, and stays paused until
      // phase 4.
      SpellBurst(effects, actor, kSpellBurstSlot,
                 &kBurstRowsA[static_cast<std::size_t>(v.burstRow)],
                 SpellUnitScreen(effects, target, 16, 8));
      SpellShow(effects, actor);
      effects.Follow(actor, actor.owner);
      effects.SetFollowOffset(actor, v.offset[0], v.offset[1], v.offset[2]);
      HomingMotion(effects, actor, v.firstMotion);
      // A phase of -1 means the next one in order, so the cases run on from here by number.
      effects.SetPhase(-1);
      effects.Wait(actor, v.firstWait);
      return 1;
    case 1:
      HomingMotion(effects, actor, v.secondMotion);
      effects.SetPhase(-1);
      effects.Wait(actor, v.secondWait);
      return 1;
    case 2: {
      // The follow and its offset must go first, or they would compete with the position set
      // below.
      effects.Unfollow(actor);
      effects.ClearFollowOffset(actor);
      const Actor& from = owner->actor.actor;
      const Actor& to = goal->actor.actor;
      // Cells become display units at 16 each: X 10 with an offset of 1 gives 176. The extra
      // fromDisplayY is already in display units and is added after the scaling.
      actor.move.fromX = (from.X + v.from[0]) * 16;
      actor.move.fromY = (from.Y + v.from[1]) * 16 + v.fromDisplayY;
      actor.move.fromZ = (from.Z + v.from[2]) * 16;
      actor.move.toX = (to.X + v.to[0]) * 16;
      actor.move.toY = (to.Y + v.to[1]) * 16;
      actor.move.toZ = (to.Z + v.to[2]) * 16;
      actor.actor.DispPosX = actor.move.fromX;
      actor.actor.DispPosY = actor.move.fromY;
      actor.actor.DispPosZ = actor.move.fromZ;
      effects.BeginMove(actor, target, 0, from.PtnNo, 0);
      // Done after the actor stands on the launch point, so the trail starts there and not where
      // the bolt was charging.
      effects.ResetTrail(actor, kSpellImages);
      for (std::int32_t i = 0; i < kSpellImages; ++i) {
        EffectActor* image = actor.children[i];
        if (image == nullptr) continue;
        image->actor.PtnNo = v.imagePatterns[i];
        if (v.imageMotion) effects.PlayMotion(*image, 1, 4, 0, 0);
      }
      // A negative number means the variant has no launch sound.
      if (v.launchSound >= 0) PlayEffectSound(effects, v.launchSound);
      effects.SetPhase(-1);
      return 1;
    }
    case 3:
      // StepHoming gives false while the bolt is still on its way. Each of those ticks moves the
      // trail images, which lag behind by the variant's delays.
      if (!effects.StepHoming(actor, v.speed, v.turn)) {
        for (std::int32_t i = 0; i < kSpellImages; ++i) {
          effects.PlaceTrailImage(actor, i, v.imageDelays[i]);
        }
        SpellPushTrailOnStep(effects, actor);
        return 1;
      }
      // The trail goes on arrival whether or not the spell takes hold.
      effects.FreeTrailImages(actor, kSpellImages);
      if (effects.battle == nullptr ||
          RollStatus(*effects.battle, actor.owner, target, actor.mode, actor.magic, 0) < 1) {
        // A failed roll ends the spell here, so there is no arrival sound, burst or result, and
        // the paused burst is never started.
        return 0;
      }
      // The flight motion is stopped before the arrival motion is started on the same actor in the
      // next phase.
      if (effects.battle != nullptr) effects.battle->StopMotion(actor.actor, kSpellMotionThread);
      // From here the bolt is tied to the target, so the arrival picture keeps to it if it moves.
      effects.Follow(actor, target);
      effects.SetFollowOffset(actor, v.arrivalOffset[0], v.arrivalOffset[1], v.arrivalOffset[2]);
      if (!v.fountain) actor.ring = 0;
      PlayEffectSound(effects, v.arrivalSound);
      effects.SetPhase(-1);
      return 1;
    case 4:
      if (v.fountain) SpellFountain(effects, actor.owner, target, 4);
      SpellStart(actor.children[kSpellBurstSlot]);
      effects.PlayMotion(actor, 7, v.arrivalMotion[0], v.arrivalMotion[1], v.arrivalMotion[2]);
      effects.SetPhase(-1);
      effects.Wait(actor, 2);
      return 1;
    case 5:
      effects.SetPhase(-1);
      // The phase has already moved on, so a variant with no settle time goes straight to waiting
      // for the motion.
      if (v.settleWait > 0) effects.Wait(actor, v.settleWait);
      return 1;
    default:
      if (actor.phase < kPhaseEndRequest && SpellMotionRuns(effects, &actor)) return 1;
      // An end request leaves without sound, result or knockback; only a motion that ran out
      // reaches SpellEnd.
      if (actor.phase >= kPhaseEndRequest) return 0;
      return SpellEnd(effects, actor, true);
  }
}

// ---- The grid storm.

constexpr std::int32_t kStormImagesPerLayer = 6;
// Three rows of three, stacked above the upper layer of the storm.
constexpr std::int32_t kStormSkyImages = 9;
// Children 0 to 2 hold the image layers, so the storm's working children start at 3.
constexpr std::int32_t kStormShakeChild = 4;
constexpr std::int32_t kStormSparkChild = 3;
constexpr std::int32_t kStormTransitionChild = 5;
constexpr std::int32_t kStormLoopSound = 0x702C;
constexpr std::int32_t kStormFreeActorsNeeded = 10;

// Calls apply on each image of a layer that exists; the holder or single images may be missing.
void StormEachImage(EffectActor& actor, int layer, int count, auto&& apply) {
  EffectActor* holder = actor.children[layer];
  if (holder == nullptr) return;
  for (int i = 0; i < count; ++i) {
    if (holder->children[i] != nullptr) apply(*holder->children[i]);
  }
}

// The shake's units go back to where they stood before it began.
void StormUndoShake(BattleEffects& effects, const EffectActor& shake) {
  // At phase 0 the shake has not moved anyone yet, so there is nothing to take back.
  if (shake.phase <= 0) return;
  const std::int32_t state = std::clamp(shake.ring, 0, 4);
  // The shake raises its phase after each step, so the step last applied has the parity of phase -
  // 1. Its state is the one kept in ring.
  const std::int32_t j = state * 2 + ((shake.phase - 1) & 1);
  for (std::int32_t slot = 0; slot < 32; ++slot) {
    // The mask goes by unit slot and is the one the shake was created with, so just the units it
    // moved are moved back.
    if ((static_cast<std::uint32_t>(shake.paramB) & (1u << slot)) == 0) continue;
    BattleUnit* unit = EffectUnitAt(effects, slot);
    if (unit != nullptr) unit->actor.actor.Vector[0] -= kShakeD[static_cast<std::size_t>(j)];
  }
}

// Puts back the full 512 by 320 picture, which ShakeChild replaces with its own rectangles.
void SpellDefaultPicture() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  game->pictureRect[0] = 0;
  game->pictureRect[1] = 0;
  game->pictureRect[2] = 512;
  game->pictureRect[3] = 320;
}

// ---- Curve shots.

constexpr std::int32_t kCurvePaths = 4;
constexpr std::int32_t kCurvePoints = 3;
// Template points (u, v) of each path in hundredths of the distance.
constexpr std::int32_t kCurveTemplates[kCurvePaths][kCurvePoints][2] = {
    {{0, 0}, {-30, -50}, {130, -10}},
    {{0, 0}, {-30, 50}, {105, -30}},
    {{0, 0}, {-30, -50}, {90, 32}},
    {{0, 0}, {-30, 50}, {70, 0}},
};
// Flight time for each hundredth of the distance: a distance of 160 gives 1.6 * 7680 = 12288 clock
// units, so longer shots take longer at the same pace.
constexpr double kCurveTimePerUnit = 7680.0;

// The parabola that is at p0 for s = 0, at p1 for s = 0.5 and at p2 for s = 1. The middle point
// lies on the curve: with 0, 10 and 0 the value at s = 0.25 is 7.5.
double CurveAt(double s, double p0, double p1, double p2) {
  return p0 + s * (s * 2 * (p2 + p0 - 2 * p1) + (4 * p1 - 3 * p0 - p2));
}

}  // namespace

// This handler and the next share all their code and take different rows of the variant table.
std::int32_t BattleEffects::HomingBoltHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return HomingBolt(*this, actor, kHomingVariants[0]);
}

std::int32_t BattleEffects::HomingBoltHandler2(EffectActor& actor, std::int32_t, std::int32_t) {
  return HomingBolt(*this, actor, kHomingVariants[1]);
}

std::int32_t BattleEffects::GridStormHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  Game* game = Game::Instance();
  // This word drives the shake: ShakeChild reads it through a pointer on each of its ticks. Apart
  // from 0, it also tells the early end that the loop sound may still be playing.
  std::int32_t& state = actor.spare;
  switch (actor.phase) {
    case 0: {
      const std::int32_t self = ActorNumber(actor);
      for (int c = 0; c < 3; ++c) {
        actor.children[c] = SpellCompanion(*this, actor, self);
        if (actor.children[c] == nullptr) return 0;
      }
      const std::int32_t cx = actor.targets[kEffectTargetCell] * 16;
      const std::int32_t cy = actor.targets[kEffectTargetCell + 1] * 16;
      // If the target is in the upper part of the screen the grid is moved down by 32, otherwise
      // up by 80.
      const std::int32_t lift = SpellScreen(cx, cy).y < 145 ? 32 : -80;
      for (int layer = 0; layer < 2; ++layer) {
        EffectActor& holder = *actor.children[layer];
        for (int r = 0; r < 2; ++r) {
          for (int i = 0; i < 3; ++i) {
            EffectActor* image = SpellCompanion(*this, holder, self);
            if (image == nullptr) return 0;
            holder.children[3 * r + i] = image;
            image->actor.Status |= kEffectMoving;
            // Three columns 64 apart, centred on the target: cx - 64, cx and cx + 64.
            image->actor.DispPosX = cx - 64 + 64 * i;
            image->actor.DispPosY = cy + 64 * r + lift;
            image->actor.DispPosZ = layer == 0 ? 1 : 1280;
            image->actor.Priority = layer;
            // One below the first pattern to show, because the later phases raise the number in
            // the same step that shows the image. Image 2 of layer 0 starts at 7 and shows 8 to
            // 11; in layer 1 it starts at 39 and shows 40 to 46.
            image->actor.PtnNo = layer == 0 ? 4 * (3 * r + i) - 1 : 8 * (3 * r + i) + 23;
          }
        }
      }
      EffectActor& sky = *actor.children[2];
      const EffectActor& first = *actor.children[1]->children[0];
      constexpr std::int32_t kSkyPatterns[3] = {71, 79, 87};
      for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 3; ++i) {
          EffectActor* image = SpellCompanion(*this, sky, self);
          if (image == nullptr) return 0;
          sky.children[3 * row + i] = image;
          image->actor.Status |= kEffectMoving;
          image->actor.DispPosX = actor.children[1]->children[i]->actor.DispPosX;
          // The rows climb from the top of layer 1 in steps of 64, using that layer's columns, so
          // layer 1 must be placed first.
          image->actor.DispPosY = first.actor.DispPosY - 64 * (row + 1);
          image->actor.DispPosZ = 1280;
          image->actor.Priority = 1;
          // One below the first pattern to show, as in the layers above.
          image->actor.PtnNo = kSkyPatterns[i];
        }
      }
      // The later phases still create the shake, the sparks and the transition. The storm starts
      // only with at least 11 free actors, and this is tested before the spotlight begins.
      if (CountFree() <= kStormFreeActorsNeeded) return 0;
      actor.ring = 0;
      SetPhase(-1);
      BeginSpotlight(actor, kSpellSpotlight, nullptr, 0, nullptr);
      return 1;
    }
    case 1:
      // Phase 1 is entered several times, and state 0 marks the first of them, so the roll, the
      // shake and the loop sound happen once.
      if (state == 0) {
        // Only units whose status roll passes are shaken; the mask goes by slot because ShakeChild
        // looks the units up by slot.
        const auto mask = static_cast<std::int32_t>(SpellRollMask(*this, actor, true));
        EffectActor* shake = CreateChildFor(actor, 0, &BattleEffects::ShakeChild, 0, mask);
        if (shake == nullptr) return 0;
        shake->argA = &state;
        actor.children[kStormShakeChild] = shake;
        state = 1;
        // Here timerStart keeps the voice of the loop sound so that it can be stopped later; -1
        // means there is none.
        actor.timerStart = battle != nullptr ? battle->PlaySe(kStormLoopSound, 1) : -1;
      }
      // Four pictures of the lower layer, each followed by a wait of 8. The fifth entry moves on
      // to the next phase.
      if (actor.ring <= 3) {
        StormEachImage(actor, 0, kStormImagesPerLayer, [this](EffectActor& image) {
          Show(image);
          ++image.actor.PtnNo;
        });
        ++actor.ring;
        Wait(actor, 8);
        return 1;
      }
      state = 2;
      // Counted again from 0 for the pictures of phase 2.
      actor.ring = 0;
      Wait(actor, 30);
      SetPhase(-1);
      return 1;
    case 2: {
      if (actor.ring < 7) {
        const auto advance = [this](EffectActor& image) {
          Show(image);
          ++image.actor.PtnNo;
        };
        StormEachImage(actor, 1, kStormImagesPerLayer, advance);
        StormEachImage(actor, 2, kStormSkyImages, advance);
        const std::int32_t before = actor.ring++;
        // The pictures speed up: the waits are 20, 17, 14, 11, 8, 5 and 2.
        Wait(actor, 20 - before * 18 / 6);
        return 1;
      }
      EffectActor* first = actor.children[1]->children[0];
      // The image is passed by its index in the pool. An index of -1 makes GridSparkChild end at
      // once.
      const EffectActorIndex image{first != nullptr ? IndexOf(*first) : -1};
      EffectActor* sparks = CreateChildFor(actor, 0, &BattleEffects::GridSparkChild, 0, 0);
      if (sparks == nullptr) return 0;
      // The sparks are given a pointer to the storm's own Blend and move their own Blend towards
      // whatever it holds.
      sparks->argA = &actor.actor.Blend;
      sparks->argB = image;
      actor.children[kStormSparkChild] = sparks;
      EffectActor* fade = CreateChildFor(actor, 0, &BattleEffects::TransitionChild, 0, 0);
      if (fade == nullptr) return 0;
      fade->argA = &actor.actor.Blend;
      fade->argB = image;
      actor.children[kStormTransitionChild] = fade;
      state = 3;
      Wait(actor, 120);
      SetPhase(-1);
      return 1;
    }
    case 3:
      state = 4;
      Wait(actor, 6);
      SetPhase(-1);
      return 1;
    case 4:
      if (game != nullptr) {
        game->screenFlash = 1;
        game->screenFlashColour = 0x7FFF;
      }
      // The voice is stopped together with the flash and its number forgotten, so the early end
      // does not stop a voice that may by then belong to another sound.
      if (actor.timerStart >= 0) Mixer.StopVoice(actor.timerStart);
      actor.timerStart = -1;
      state = 0;
      for (int layer = 0; layer < 3; ++layer) {
        StormEachImage(actor, layer, layer == 2 ? kStormSkyImages : kStormImagesPerLayer,
                       [](EffectActor& image) { image.actor.Blend = 32; });
      }
      Wait(actor, 20);
      SetPhase(-1);
      return 1;
    case 5:
      if (game != nullptr) game->screenFlash = 0;
      if (battle != nullptr) battle->UnblankField(31, 0, 60);
      Wait(actor, 30);
      SetPhase(-1);
      return 1;
    case 6:
      // SpellEnd plays its sound even for an empty list, so a storm with no targets ends here
      // without it.
      if (actor.targets[0] <= 0) return 0;
      return SpellEnd(*this, actor, false);
    default:
      // Ended early: nothing of the storm stays on the screen or in the mixer.
      if (actor.children[kStormShakeChild] != nullptr) {
        // Must come while the shake child still holds its phase, state and mask, since the shift
        // to take back is worked out from them.
        StormUndoShake(*this, *actor.children[kStormShakeChild]);
      }
      if (state != 0 && actor.timerStart >= 0) Mixer.StopVoice(actor.timerStart);
      if (game != nullptr) game->screenFlash = 0;
      // The shake may have left one of its own rectangles in place.
      SpellDefaultPicture();
      return 0;
  }
}

std::int32_t BattleEffects::GridSparkChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t* parentBlend = EffectArgAs<std::int32_t*>(actor.argA);
  const EffectActorIndex imageIndex = EffectArgAs<EffectActorIndex>(actor.argB);
  if (parentBlend == nullptr || imageIndex.index < 0 || imageIndex.index >= kEffectActors) {
    return 0;
  }
  // Read again through the index on each tick, so new sparks start from where the image stands at
  // that time.
  const Actor& image = ActorAt(imageIndex.index).actor;
  // The start delay of each spark, in steps of two frames.
  std::int32_t* delays[kGridSparks] = {&actor.work[0], &actor.work[1], &actor.work[2],
                                       &actor.work[3], &actor.ring,    &actor.spare};
  if (actor.phase == 0) {
    for (int i = 0; i < kGridSparks; ++i) {
      EffectActor* spark =
          CreateChildFor(actor, 0, &BattleEffects::GlideChild, kGridSparkPeriods[i], 0);
      if (spark == nullptr) return 0;
      // These first sparks only hold the places: they stay paused while their delays run and are
      // then replaced.
      spark->flags |= kEffectPaused;
      actor.children[i] = spark;
      *delays[i] = host::NextRandom() % kGridSparkPeriods[i];
    }
    actor.phase = 1;
  }
  for (int i = 0; i < kGridSparks; ++i) {
    EffectActor* spark = actor.children[i];
    // A spark that is no longer paused has been launched already and is left to its glide.
    if (spark == nullptr || (spark->flags & kEffectPaused) == 0) continue;
    // One count for each run of this child, which waits 2 between runs: a delay of 5 launches the
    // spark on the sixth run.
    if (*delays[i] > 0) {
      --*delays[i];
      continue;
    }
    // The placeholder is given back first, so the pool has at least that place for its
    // replacement.
    FreeTree(spark);
    actor.children[i] = nullptr;
    EffectActor* running =
        CreateChildFor(actor, 0, &BattleEffects::GlideChild, kGridSparkPeriods[i], 0);
    if (running == nullptr) continue;
    actor.children[i] = running;
    // Somewhere in the 112 columns from the image's left edge. The same x is used for the start
    // and the end, so the spark rises straight up.
    const std::int32_t x = image.DispPosX + host::NextRandom() % 112;
    running->move.fromX = x;
    running->move.fromY = image.DispPosY + 32;
    running->move.fromZ = 1280;
    running->move.toX = x;
    // 16 above the top of the view, so the spark leaves the screen before its glide ends.
    running->move.toY = SpellScrollY() - 16;
    running->move.toZ = 1280;
    SpellPlace(*this, *running, x, image.DispPosY + 32, 1280);
    running->actor.Priority = 0;
    running->actor.Blend = 32;
    // Two sparks share a pattern: 0 and 1 use 96, 2 and 3 use 97, 4 and 5 use 98.
    running->actor.PtnNo = 96 + i / 2;
    // Only the first spark has a sound, and only while the storm's Blend is still 0.
    if (i == 0 && *parentBlend == 0) PlayEffectSound(*this, 0x702D);
  }
  for (int i = 0; i < kGridSparks; ++i) {
    EffectActor* spark = actor.children[i];
    if (spark == nullptr) continue;
    std::int32_t& blend = spark->actor.Blend;
    // Moves by 2 at most and stops at the storm's value without passing it: from 32 to 0 takes 16
    // runs.
    if (blend < *parentBlend) blend = std::min(blend + 2, *parentBlend);
    if (blend > *parentBlend) blend = std::max(blend - 2, *parentBlend);
  }
  Wait(actor, 2);
  return 1;
}

// Sways the units in the mask and the picture from side to side. The strength comes from the
// storm's state word, so the storm can change it while the shake runs. The child has no end of its
// own and goes with the storm.
std::int32_t BattleEffects::ShakeChild(EffectActor& actor, std::int32_t, std::int32_t b) {
  const std::int32_t* stateWord = EffectArgAs<std::int32_t*>(actor.argA);
  if (stateWord == nullptr) return 0;
  const std::int32_t state = std::clamp(*stateWord, 0, kShakeSteps / 2 - 1);
  // The tables hold two entries for each state, one for each side of the sway. The parity of the
  // phase picks the side: state 2 uses rows 4 and 5 in turn.
  const std::int32_t j = state * 2 + (actor.phase & 1);
  const auto mask = static_cast<std::uint32_t>(b);
  const auto eachUnit = [this, mask](auto&& apply) {
    for (std::int32_t slot = 0; slot < 32; ++slot) {
      if ((mask & (1u << slot)) == 0) continue;
      if (BattleUnit* unit = EffectUnitAt(*this, slot)) apply(unit->actor.actor.Vector[0]);
    }
  };
  if (Game* game = Game::Instance()) {
    for (int k = 0; k < 4; ++k) game->pictureRect[k] = kShakeR[static_cast<std::size_t>(j)][k];
  }
  if (actor.phase == 0) {
    // Taken off once at the start, so that the double step below leaves the unit one D from where
    // it stood and not two.
    eachUnit([j](std::int32_t& x) { x -= kShakeD[static_cast<std::size_t>(j)]; });
    actor.ring = state;
  } else if (state != actor.ring) {
    // The row this tick would have used had the state not changed; the units still stand where
    // that strength left them.
    const std::int32_t old = actor.ring * 2 + (actor.phase & 1);
    eachUnit([old, j](std::int32_t& x) {
      // Swaps the old strength for the new one before the double step. With 2 before and 5 now, a
      // unit at -2 goes to -5, and the step below takes it to +5.
      x += kShakeD[static_cast<std::size_t>(old)] - kShakeD[static_cast<std::size_t>(j)];
    });
    actor.ring = state;
  }
  // On the first tick -D and then +2D leave a shift of D. That is the amount StormUndoShake takes
  // off again, so the two must change together.
  eachUnit([j](std::int32_t& x) { x += 2 * kShakeD[static_cast<std::size_t>(j)]; });
  // Used as a plain counter here, raised after the step; only its parity and whether it is still 0
  // matter.
  ++actor.phase;
  Wait(actor, 2);
  return 1;
}

std::int32_t BattleEffects::TransitionChild(EffectActor& actor, std::int32_t, std::int32_t) {
  constexpr std::int32_t kWaits[3] = {40, 15, 40};
  // Any phase outside the three waits ends the child, an end request included.
  if (actor.phase < 0 || actor.phase >= 3) return 0;
  // Called three times in all, with waits of 40 and 15 between the calls and 40 after the last.
  if (battle != nullptr) battle->UnblankField(31, 0, 10);
  Wait(actor, kWaits[actor.phase]);
  ++actor.phase;
  return 1;
}

std::int32_t BattleEffects::PillarHandler(EffectActor& actor, std::int32_t a, std::int32_t b) {
  constexpr std::int32_t kGridImages = 6;
  constexpr std::int32_t kImages = 8;
  constexpr std::int32_t kFlashChild = 2;
  constexpr std::int32_t kGridPatterns[kGridImages] = {24, 32, 40, 48, 56, 64};
  // Read once at the top, so it is still null in the tick that creates the holder. Phase 0 must
  // therefore return before phase 1 can use it.
  EffectActor* holder = actor.children[0];
  const auto eachImage = [holder](auto&& apply) {
    if (holder == nullptr) return;
    for (int i = 0; i < kImages; ++i) {
      if (holder->children[i] != nullptr) apply(*holder->children[i]);
    }
  };
  switch (actor.phase) {
    case 0:
      actor.children[0] = SpellCompanion(*this, actor, 0);
      if (actor.children[0] == nullptr) return 0;
      SetPhase(-1);
      BeginSpotlight(actor, kSpellSpotlight, nullptr, 0, nullptr);
      return 1;
    case 1: {
      for (int i = 0; i < kImages; ++i) {
        // Six images for the grid and two for the stack above it, kept in the holder so that the
        // actor's own children stay free for the flash and the bursts.
        holder->children[i] = SpellCompanion(*this, *holder, 0);
        if (holder->children[i] == nullptr) return 0;
      }
      actor.spare = static_cast<std::int32_t>(SpellRollMask(*this, actor, false));
      EffectActor* flash = CreateChildFor(actor, 0, &BattleEffects::FlashChild, 0, 256);
      if (flash == nullptr) return 0;
      flash->flags |= kEffectPaused;
      actor.children[kFlashChild] = flash;
      SpellShow(*this, actor);
      Actor& self = actor.actor;
      self.X = actor.targets[kEffectTargetCell];
      // Two rows above the target, but no lower than 14 rows below the top of the view: with a
      // scroll of 160 and a target in row 30, row 28 is cut to 10 + 14 = 24.
      self.Y = std::min(actor.targets[kEffectTargetCell + 1] - 2, SpellScrollY() / 16 + 14);
      self.Z = 76;
      // The old position is made equal to the new one, so the jump to this cell leaves no movement
      // between the two.
      self.OldX = self.X;
      self.OldY = self.Y;
      self.OldZ = self.Z;
      self.Blend = 32;
      PlayMotion(actor, 4, 2, 0, 1);
      PlayEffectSound(*this, 0x7033);
      SetPhase(-1);
      return 1;
    }
    case 2:
      // Sixteen steps from 32 down to 0, with a wait of 3 after each.
      if (actor.actor.Blend > 0) {
        actor.actor.Blend -= 2;
        Wait(actor, 3);
        return 1;
      }
      // There is no phase 3: the layout follows in the same tick.
      SetPhase(4);
      [[fallthrough]];
    case 4: {
      // The single image gives way to the eight of the holder, which take their places from its
      // cell.
      Hide(actor);
      const Actor& self = actor.actor;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) {
          Actor& image = holder->children[2 * r + c]->actor;
          // Two columns and three rows, 4 cells apart: with the actor at (20, 30) the columns are
          // 18 and 22 and the rows 27, 31 and 35.
          image.X = self.X - 2 + 4 * c;
          image.Y = self.Y - 3 + 4 * r;
          image.Z = 76;
        }
      }
      const Actor& first = holder->children[0]->actor;
      for (int k = 1; k <= 2; ++k) {
        Actor& image = holder->children[kGridImages + k - 1]->actor;
        // The two extra images stand midway between the columns, 4 and 8 cells above the top row.
        // In the same example they are at (20, 23) and (20, 19).
        image.X = first.X + 2;
        image.Y = first.Y - 4 * k;
        image.Z = first.Z;
      }
      actor.actor.Blend = 0;
      SetPhase(5);
      return 1;
    }
    case 5: {
      // Phase 5 is entered again for each strike, so the patterns are set back to their first
      // pictures here.
      for (int i = 0; i < kGridImages; ++i) holder->children[i]->actor.PtnNo = kGridPatterns[i];
      holder->children[6]->actor.PtnNo = 8;
      holder->children[7]->actor.PtnNo = 16;
      eachImage([this](EffectActor& image) { SpellShow(*this, image); });
      PlayEffectSound(*this, 0x7034);
      // Three slots used in turn, so up to three bursts can overlap. The fourth strike frees the
      // burst of the first before it takes its place.
      const std::int32_t slot = 3 + actor.ring % 3;
      if (actor.children[slot] != nullptr) {
        FreeTree(actor.children[slot]);
        actor.children[slot] = nullptr;
      }
      const POINT s = SpellScreen((actor.targets[kEffectTargetCell] + 1) * 16,
                                  (actor.targets[kEffectTargetCell + 1] - 3) * 16);
      EffectActor* burst = SpellBurst(*this, actor, slot, &kBurstRowsA[1], {s.x, s.y + 64});
      SpellStart(burst);
      if (EffectActor* flash = actor.children[kFlashChild]) {
        // The one flash child is used again for each strike, and going back to phase 0 makes it
        // play from the start.
        flash->phase = 0;
        SpellStart(flash);
      }
      SetPhase(-1);
      Wait(actor, 2);
      return 1;
    }
    case 6:
    case 7:
    case 8:
    case 9: {
      // Over the four phases the patterns go +1, +1, -2, +1, so an image that starts at 24 shows
      // 25, 26, 24 and 25.
      const std::int32_t step = actor.phase == 8 ? -2 : 1;
      eachImage([step](EffectActor& image) { image.actor.PtnNo += step; });
      SetPhase(-1);
      Wait(actor, 2);
      return 1;
    }
    case 10: {
      eachImage([this](EffectActor& image) { Hide(image); });
      const std::int32_t count = actor.ring++;
      // Running past the end of the table counts as -1, so the strikes stop even without an entry
      // that says so.
      const std::int32_t e = count >= 0 && count < static_cast<std::int32_t>(kPillarFlashes.size())
                                 ? kPillarFlashes[static_cast<std::size_t>(count)]
                                 : -1;
      // A negative entry leaves for the closing phase, 0 keeps the images hidden for another 4 and
      // reads the next entry, and a positive one strikes again.
      if (e < 0) {
        SetPhase(-1);
        Wait(actor, 30);
      } else if (e == 0) {
        Wait(actor, 4);
      } else {
        SetPhase(5);
        // Runs phase 5 at once, so the images that were just hidden come back in the same tick.
        return PillarHandler(actor, a, b);
      }
      return 1;
    }
    case 11:
      return SpellEnd(*this, actor, false);
    default:
      return 0;
  }
}

std::int32_t BattleEffects::CurveShotHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  switch (actor.phase) {
    case 0: {
      BeginSpotlight(actor, kSpellSpotlight, nullptr, 0, nullptr);
      const BattleUnit* owner = EffectUnitAt(*this, actor.owner);
      if (owner == nullptr) return 0;
      const Actor& from = owner->actor.actor;
      const double dx = actor.targets[kEffectTargetCell] * 16.0 - from.DispPosX;
      const double dy = actor.targets[kEffectTargetCell + 1] * 16.0 - from.DispPosY;
      // The angle is in 256ths of a turn, the unit of the sine table.
      const auto angle =
          static_cast<std::int64_t>(RoundHalfAway(std::atan2(dy, dx) * kHeadingPerRadian));
      const double g = std::hypot(dx, dy) * 0.01;
      // The cosine is the sine a quarter turn, or 64 entries, further on. The table holds values
      // scaled by 65536.
      const double c = SineTable[static_cast<std::size_t>((angle + 64) & 255)] / 65536.0;
      const double s = SineTable[static_cast<std::size_t>(angle & 255)] / 65536.0;
      // Stored per actor and not on the stack, because the shots read their paths through pointers
      // on later ticks.
      PathPoints* paths = &curvePaths[IndexOf(actor)][0];
      for (int k = 0; k < kCurvePaths; ++k) {
        for (int p = 0; p < kCurvePoints; ++p) {
          const double u = kCurveTemplates[k][p][0];
          const double v = kCurveTemplates[k][p][1];
          auto* point = paths[k].points[p];
          // Turns the template towards the target and scales it. For a target 200 straight to the
          // right g is 2, so the point (-30, -50) lands 60 behind the caster and 100 up.
          point[0] = static_cast<std::int16_t>(std::trunc((u * c - v * s) * g) + from.DispPosX);
          point[1] = static_cast<std::int16_t>(std::trunc((u * s + v * c) * g) + from.DispPosY);
          point[2] = static_cast<std::int16_t>(from.DispPosZ);
        }
        // The first point goes up by 32 in y and gains 32 in z, so the sum of the two, which
        // CurveShotChild follows, does not change.
        paths[k].points[0][1] = static_cast<std::int16_t>(paths[k].points[0][1] - 32);
        paths[k].points[0][2] = static_cast<std::int16_t>(paths[k].points[0][2] + 32);
      }
      const auto time = static_cast<std::int32_t>(std::trunc(g * kCurveTimePerUnit));
      for (int k = 0; k < kCurvePaths; ++k) {
        EffectActor* shot = CreateChildFor(actor, EffectFirstTarget(actor),
                                           &BattleEffects::CurveShotChild, k, time);
        if (shot == nullptr) return 0;
        // Held until phase 1, which lets the shots go one after another, 5 apart.
        shot->flags |= kEffectPaused;
        // Set before the shot's first tick, since a shot without a path ends at once.
        shot->argA = static_cast<const PathPoints*>(&paths[k]);
        actor.children[k] = shot;
      }
      actor.ring = 0;
      SetPhase(-1);
      return 1;
    }
    case 1:
      if (actor.ring < kCurvePaths) {
        SpellStart(actor.children[actor.ring]);
        ++actor.ring;
        Wait(actor, 5);
        return 1;
      }
      // Once the fourth shot is on its way the wait for the children begins in the same tick.
      SetPhase(-1);
      [[fallthrough]];
    case 2:
      // The results come only after the last shot has finished its burst motion, and then for all
      // the targets together.
      if (AnyChildBusy(actor)) return 1;
      return SpellEnd(*this, actor, false);
    default:
      return 0;
  }
}

std::int32_t BattleEffects::CurveShotChild(EffectActor& actor, std::int32_t, std::int32_t b) {
  const PathPoints* path = EffectArgAs<const PathPoints*>(actor.argA);
  if (path == nullptr) return 0;
  // Puts the shot at fraction s of its path, then moves the trail images and records a new trail
  // point if the clock allows one.
  const auto place = [this, &actor, path](double s) {
    const auto q = [s](int p0, int p1, int p2) { return CurveAt(s, p0, p1, p2); };
    const auto& pt = path->points;
    const double z = q(pt[0][2], pt[1][2], pt[2][2]);
    actor.actor.DispPosX = static_cast<std::int32_t>(q(pt[0][0], pt[1][0], pt[2][0]));
    actor.actor.DispPosZ = static_cast<std::int32_t>(z);
    // The curve is followed for y + z and the height is taken off again, using the already rounded
    // z, so rounding cannot pull the two apart.
    actor.actor.DispPosY = static_cast<std::int32_t>(
        q(pt[0][1] + pt[0][2], pt[1][1] + pt[1][2], pt[2][1] + pt[2][2]) - actor.actor.DispPosZ);
    constexpr std::int32_t kDelays[kSpellImages] = {4, 7, 9};
    for (std::int32_t i = 0; i < kSpellImages; ++i) PlaceTrailImage(actor, i, kDelays[i]);
    SpellPushTrailOnStep(*this, actor);
  };
  switch (actor.phase) {
    case 0: {
      if (!CreateTrail(actor, kSpellImages)) return 0;
      SpellShow(*this, actor);
      actor.actor.DispPosX = path->points[0][0];
      actor.actor.DispPosY = path->points[0][1];
      actor.actor.DispPosZ = path->points[0][2];
      // The shot is placed by its path, so the follow offset must no longer be added.
      actor.actor.Status = (actor.actor.Status & ~kEffectFollowOffset) | kEffectMoving;
      PlayMotion(actor, 6, 4, 3, 6, 5, 4);
      // The place of this burst is worked out at run time, so its record is kept per actor, where
      // it outlives this call.
      BurstParams& record = curveBursts[IndexOf(actor)];
      const POINT at = SpellScreen(path->points[2][0], path->points[2][1]);
      record = BurstParams{at.x + 16, at.y + 8, 70, 64, 30, 32, 12, 128, 0, 0, 0, 0, 0, 100, 1};
      SpellBurst(*this, actor, kSpellBurstSlot, &record, at);
      SetPhase(-1);
      Wait(actor, 12);
      return 1;
    }
    case 1:
      PlayMotion(actor, 2, 4, 0, 3);
      SetPhase(-1);
      Wait(actor, 20);
      return 1;
    case 2: {
      // Starts the trail afresh at launch, so nothing from the charge is left in it.
      ResetTrail(actor, kSpellImages);
      for (std::int32_t i = 0; i < kSpellImages; ++i) {
        if (actor.children[i] != nullptr) actor.children[i]->actor.PtnNo = 4 + i;
      }
      PlayEffectSound(*this, 0x702F);
      // The flight is timed from here. Without the reset the 32 spent charging would count as
      // flight already made.
      ResetClock();
      SetPhase(-1);
      [[fallthrough]];
    }
    case 3:
      // A target on the caster's own cell has no flight to make: the shot is there at once.
      if (b > 0 && actor.clock <= static_cast<std::uint32_t>(b)) {
        // With a flight time of 12288, a clock of 3072 puts the shot a quarter of the way along.
        place(static_cast<double>(actor.clock) / b);
        return 1;
      }
      if (b <= 0) place(1.0);
      // The flight ends here and the burst follows in the same tick through the fall into the next
      // case.
      FreeTrailImages(actor, kSpellImages);
      SetPhase(-1);
      [[fallthrough]];
    case 4:
      PlayEffectSound(*this, 0x7030);
      SpellStart(actor.children[kSpellBurstSlot]);
      PlayMotion(actor, 7, 6, 7, 15);
      SetPhase(-1);
      return 1;
    case 5:
      // Ending here is what lets the parent's AnyChildBusy come to rest.
      return SpellMotionRuns(*this, &actor) ? 1 : 0;
    default:
      return 0;
  }
}

std::int32_t BattleEffects::WingStrikeHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  constexpr std::int32_t kCarrier = 6;
  constexpr std::int32_t kCarriers = 3;
  constexpr std::int32_t kColumn = 5;
  constexpr std::int32_t kColumnImages = 6;
  constexpr std::int32_t kWingBurst = 13;
  const std::int32_t target = EffectFirstTarget(actor);
  const BattleUnit* goal = EffectUnitAt(*this, target);
  const BattleUnit* owner = EffectUnitAt(*this, actor.owner);
  if (goal == nullptr || owner == nullptr) return 0;
  EffectActor** child = actor.children;
  const Actor& to = goal->actor.actor;
  switch (actor.phase) {
    case 0: {
      // Children 0 to 5 are the wings, three left and three right, and 6 to 8 the carriers they
      // follow. Slots 5 to 10 are used again from phase 6 as the column, so the two uses must not
      // overlap in time.
      for (int i = 0; i < 11; ++i) {
        child[i] = SpellCompanion(*this, actor, i < 5 ? actor.owner : target);
        if (child[i] == nullptr) return 0;
      }
      BeginSpotlight(actor, kSpellSpotlight, nullptr, 0, nullptr);
      const Actor& from = owner->actor.actor;
      for (int i = 0; i < kCarriers; ++i) {
        EffectActor& carrier = *child[kCarrier + i];
        // Each carrier has one wing of either side: carrier 0 takes wings 0 and 3, carrier 1 takes
        // 1 and 4, carrier 2 takes 2 and 5.
        for (const int wing : {i, 3 + i}) {
          Follow(*child[wing], ActorNumber(carrier));
          SetFollowOffset(*child[wing], wing < 3 ? -32 : 32, 24, 0);
          // The three pairs have Blend 0, 10 and 20.
          child[wing]->actor.Blend = 10 * i;
          if (SpellFieldScene()) child[wing]->actor.Status |= kSpellOverPicture;
        }
        carrier.actor.Z = 1;
        carrier.actor.OldZ = 1;
        carrier.move.fromX = from.DispPosX;
        carrier.move.fromY = from.DispPosY;
        carrier.move.fromZ = 1;
        // The goal is fixed when the spell starts; the carriers wait at the caster until phase 5
        // launches them.
        carrier.move.toX = to.X * 16;
        carrier.move.toY = to.Y * 16;
        carrier.move.toZ = 1;
        carrier.actor.Status |= kEffectMoving;
        carrier.actor.DispPosX = from.DispPosX;
        carrier.actor.DispPosY = from.DispPosY;
        carrier.actor.DispPosZ = 1;
      }
      // Only the first pair shows while the wings open. The other two appear in phase 4, just
      // before the flight.
      SpellShow(*this, *child[0]);
      SpellShow(*this, *child[3]);
      PlayMotion(*child[0], 7, 4, 0, 7);
      PlayMotion(*child[3], 7, 4, 8, 15);
      // Made now at the target's screen position and held until the column strikes in phase 7.
      SpellBurst(*this, actor, kWingBurst, &kBurstRowsA[3], SpellUnitScreen(*this, target, 16, 8));
      PlayEffectSound(*this, 0x7031);
      SetPhase(-1);
      return 1;
    }
    case 1:
      if (SpellMotionRuns(*this, child[0])) return 1;
      SetPhase(-1);
      Wait(actor, 6);
      return 1;
    case 2:
      // The opening motion played backwards, over part of its range.
      PlayMotion(*child[0], 7, 4, 7, 4);
      PlayMotion(*child[3], 7, 4, 15, 12);
      SetPhase(-1);
      return 1;
    case 3:
      if (SpellMotionRuns(*this, child[0])) return 1;
      SetPhase(-1);
      Wait(actor, 10);
      return 1;
    case 4:
      // From here spare counts the carriers launched and ring holds the clock at the last launch.
      actor.spare = 0;
      actor.ring = static_cast<std::int32_t>(EffectFrameClock());
      for (const int wing : {1, 2, 4, 5}) {
        SpellShow(*this, *child[wing]);
        child[wing]->actor.PtnNo = wing < 3 ? 52 : 53;
      }
      PlayEffectSound(*this, 0x7041);
      SetPhase(-1);
      return 1;
    case 5: {
      const std::uint32_t now = EffectFrameClock();
      // The gap is counted in whole frames and must be more than 4, so a launch needs at least 5 *
      // 256 = 1280 clock units since the last one. This holds for the first carrier too.
      if ((now - static_cast<std::uint32_t>(actor.ring)) / kSpellFrameUnits > 4 &&
          actor.spare < kCarriers) {
        BeginMove(*child[kCarrier + actor.spare], target, 2, 8, 0);
        actor.ring = static_cast<std::int32_t>(now);
        ++actor.spare;
      }
      bool lastArrived = false;
      // Only carriers already launched are moved; the rest have no move begun.
      for (int i = 0; i < actor.spare; ++i) {
        const bool arrived = StepLinear(*child[kCarrier + i]);
        if (i == kCarriers - 1 && arrived) lastArrived = true;
      }
      // The last carrier decides. Pairs that arrived before it wait at the target.
      if (!lastArrived) return 1;
      SetPhase(-1);
      Wait(actor, 12);
      return 1;
    }
    // The wings are hidden and cut loose from the carriers first, because several of these actors
    // come back below as parts of the column and would otherwise still follow them.
    case 6: {
      for (int wing = 0; wing < 6; ++wing) {
        child[wing]->actor.Blend = 0;
        Hide(*child[wing]);
        ClearFollowOffset(*child[wing]);
        Unfollow(*child[wing]);
      }
      const std::int32_t y = to.Y * 16 + 24;
      // The spell's own actor and child 0 become the two halves at the target's sides, two cells
      // to the left and two to the right.
      SpellPlace(*this, actor, (to.X - 2) * 16, y, 0);
      actor.actor.PtnNo = 4;
      SpellPlace(*this, *child[0], (to.X + 2) * 16, y, 0);
      child[0]->actor.PtnNo = 12;
      for (int k = 0; k < kColumnImages; ++k) {
        EffectActor& image = *child[kColumn + k];
        // Each image is 64 up in y and 64 higher in z than the one before. All take their x from
        // the left half placed above, which is 32 left of the target.
        SpellPlace(*this, image, actor.actor.DispPosX + 32, actor.actor.DispPosY - 64 * k,
                   to.Z * 64 + 64 * k);
        // The lowest image has its own range of patterns; the five above it share another.
        if (k == 0) {
          PlayMotion(image, 7, 4, 16, 31);
        } else {
          PlayMotion(image, 7, 4, 32, 47);
        }
      }
      PlayEffectSound(*this, 0x7032);
      SetPhase(-1);
      Wait(actor, 12);
      return 1;
    }
    case 7: {
      actor.actor.PtnNo = 7;
      child[0]->actor.PtnNo = 15;
      // The lowest image of the column is the reference for the pieces placed around it.
      const Actor& top = child[kColumn]->actor;
      constexpr std::int32_t kLifts[4] = {6, 8, 12, 16};
      for (int k = 0; k < 4; ++k) {
        EffectActor& image = *child[1 + k];
        // The random part runs from -32 to 31, so the pieces scatter evenly about the middle of
        // the column.
        SpellPlace(*this, image, top.DispPosX + host::NextRandom() % 64 - 32, top.DispPosY,
                   top.DispPosZ + 1);
        // Puts the pieces well above the column in priority, whatever value it has.
        image.actor.Priority = top.Priority + 128;
        image.actor.PtnNo = 48 + k;
        // The lift goes into y and z in equal and opposite amounts, from 6 for the first piece to
        // 16 for the last.
        SetFollowOffset(image, 0, -kLifts[k], kLifts[k]);
      }
      SpellStart(child[kWingBurst]);
      SpellFountain(*this, actor.owner, target, 6);
      SetPhase(-1);
      Wait(actor, 12);
      return 1;
    }
    case 8:
      PlayMotion(actor, 7, 4, 7, 4);
      PlayMotion(*child[0], 7, 4, 15, 12);
      SetPhase(-1);
      return 1;
    case 9:
      // The halves close only after the lowest column image has played out.
      if (SpellMotionRuns(*this, child[kColumn])) return 1;
      PlayMotion(actor, 7, 4, 4, 0);
      PlayMotion(*child[0], 7, 4, 12, 8);
      SetPhase(-1);
      return 1;
    case 10:
      if (SpellMotionRuns(*this, &actor)) return 1;
      SetPhase(-1);
      Wait(actor, 4);
      return 1;
    case 11:
      // The strike has a single goal, so only the first target gets a result.
      return SpellEnd(*this, actor, true);
    default:
      return 0;
  }
}

std::int32_t BattleEffects::HealRainHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // Each drop needs a child slot and a bit in ring, so the count is limited by the number of
  // children as well as by the list.
  const std::int32_t count = std::min(SpellTargetCount(actor), kEffectChildren);
  if (actor.phase >= kPhaseEndRequest) return 0;
  if (actor.phase == 0) {
    actor.ring = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      EffectActor* drop =
          CreateChildFor(actor, actor.targets[1 + i], &BattleEffects::HealDropChild, 0, 0);
      if (drop == nullptr) return 0;
      // All drops are made in the first tick and held, and the clock then lets them go in turn.
      drop->flags |= kEffectPaused;
      actor.children[i] = drop;
      // A set bit marks a drop that has still to be started: three targets give 7.
      actor.ring |= 1 << i;
    }
    SetPhase(-1);
  }
  // Only the targets' own drops have a bit to test; later steps start nothing.
  const std::uint32_t i = actor.clock / kHealDropInterval;
  if (i < static_cast<std::uint32_t>(count) && (actor.ring & (1 << i)) != 0) {
    SpellStart(actor.children[i]);
    // Clearing the bit keeps a drop from being started again on later ticks of the same interval.
    actor.ring &= ~(1 << i);
  }
  return AnyChildBusy(actor) ? 1 : 0;
}

std::int32_t BattleEffects::HealDropChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  if (actor.phase == 0) {
    Show(actor);
    Follow(actor, target);
    SetFollowOffset(actor, 0, -24, 24);
    if (SpellFieldScene()) actor.actor.Status |= kSpellOverPicture;
    // One before the first picture, since the step below raises the number before it is shown.
    actor.actor.PtnNo = -1;
    actor.phase = 1;
    PlayEffectSound(*this, 0x7020);
    Wait(actor, 4);
    return 1;
  }
  const std::int32_t shown = actor.actor.PtnNo++;
  // The last pattern is still shown for its full wait; the drop ends on the step that would go
  // past it.
  if (actor.actor.PtnNo > kHealDropLastPattern) return 0;
  // The drop comes down in steps of 2 until y reaches 8. What y gains z loses, so their sum stays
  // the same.
  if (actor.actor.Vector[1] < 8) {
    actor.actor.Vector[1] += 2;
    actor.actor.Vector[2] -= 2;
  }
  // The pattern just left is compared, and each value comes up only once, so the target is rolled
  // for and healed at most one time per drop.
  if (shown == kHealDropHealPattern && battle != nullptr &&
      RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, 0) > 0) {
    HealHp(*this, actor, target, -1);
  }
  Wait(actor, 4);
  return 1;
}
