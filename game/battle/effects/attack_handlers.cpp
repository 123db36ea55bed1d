// Units' plain attacks: the attacker's own actor is animated, and at the strike frame the blow
// is rolled, knocks its target back, throws debris and shows its damage.
#include "game/battle/effects/attack_handlers.h"

#include <cstdlib>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/magic_rules.h"
#include "game/field/script/script_engine.h"

namespace {

// Pose offsets on the attacker's facing.
constexpr std::int32_t kRaised = 16;
// The raised and struck poses interleave by facing: direction 2 gives patterns 18 and 19,
// direction 4 gives 20 and 21.
constexpr std::int32_t kStruck = 17;
// The routine the swing sprites and the images play, and its arguments.
constexpr std::int32_t kFadeRoutine = 8;
constexpr std::int32_t kAttackMotionThread = 0;

struct AttackOffset {
  std::int32_t x;
  std::int32_t y;
};

// Index of the unit's facing into the four-entry offset tables.
std::int32_t AttackFacingIndex(const BattleUnit& unit) { return (unit.Direction() >> 1) & 3; }

// A fixed pattern whatever way the unit faces, unlike AttackFacingPose, which adds the direction.
void AttackPose(BattleUnit& unit, std::int32_t pose) { unit.SetPattern(pose); }

void AttackFacingPose(BattleUnit& unit, std::int32_t offset) {
  unit.SetPattern(unit.Direction() + offset);
}

// The unit's actor drawn shifted by an offset (its lean or step).
void AttackLean(BattleUnit& unit, std::int32_t dx, std::int32_t dy, std::int32_t dz = 0) {
  // The offset is set, not added to, so leans do not pile up and a call with zeros puts the unit
  // back in place.
  unit.actor.actor.Vector[0] = dx;
  unit.actor.actor.Vector[1] = dy;
  unit.actor.actor.Vector[2] = dz;
}

// Without a battle no motion is started.
void AttackUnitMotion(BattleEffects& effects, BattleUnit& unit, std::int32_t routine,
                      std::int32_t a1, std::int32_t a2, std::int32_t a3) {
  if (effects.battle != nullptr) {
    effects.battle->PlayMotion(unit.actor.actor, routine, false, a1, a2, a3);
  }
}

// Starts a move of the unit's actor from where it is drawn to (x, y, z) in 12 frames.
void AttackBeginLeap(BattleUnit& unit, std::int32_t x, std::int32_t y, std::int32_t z) {
  constexpr std::int32_t kLeapFrames = 12;
  Actor& actor = unit.actor.actor;
  // This is the unit's own move record. AttackJump keeps the way home in the attack actor's
  // record, which this leaves untouched.
  EffectMove& move = unit.actor.move;
  move.fromX = actor.DispPosX;
  move.fromY = actor.DispPosY;
  move.fromZ = actor.DispPosZ;
  move.toX = x;
  move.toY = y;
  move.toZ = z;
  BattleEffects::SetMoveTimeGlobal(actor, kLeapFrames);
}

}  // namespace

// Maps an attack kind to a variant and its timings; party and enemy kinds are separate number
// ranges. A kind with no case, such as 1 for the party or 115 for an enemy, returns the choice
// just as it was constructed.
AttackChoice ChooseAttack(bool partySide, std::int32_t attackKind) {
  AttackChoice choice;
  // Sets the variant and its three parameters together, so no swing is left with a timing missing.
  const auto swing = [&choice](std::int32_t windUp, std::int32_t strike, bool step) {
    choice.variant = AttackVariant::kSwing;
    choice.windUp = windUp;
    choice.strike = strike;
    choice.step = step;
  };
  if (partySide) {
    switch (attackKind) {
      case 0:
      case 7:
        swing(15, 25, false);
        break;
      case 2:
        choice.variant = AttackVariant::kHeavySwing;
        break;
      case 3:
        choice.variant = AttackVariant::kFlurry;
        break;
      case 4:
        choice.variant = AttackVariant::kSlowSwing;
        break;
      case 5:
      case 6:
      case 8:
      case 9:
      case 11:
      case 12:
        swing(15, 15, false);
        break;
      default:
        break;
    }
    return choice;
  }
  if (attackKind >= 101 && attackKind <= 105) {
    choice.variant = AttackVariant::kTwinImages;
    // Kinds 101 to 105 become image sets 0 to 4, which AttackTwinImages turns into pattern
    // numbers.
    choice.images = attackKind - 101;
    return choice;
  }
  switch (attackKind) {
    case 106:
      choice.variant = AttackVariant::kSpin;
      break;
    case 107:
      choice.variant = AttackVariant::kPoses;
      break;
    case 108:
      choice.variant = AttackVariant::kMotion;
      break;
    case 109:
      choice.variant = AttackVariant::kJump;
      break;
    case 110:
      choice.variant = AttackVariant::kTriple;
      break;
    case 111:
      choice.variant = AttackVariant::kCrossImages;
      break;
    case 112:
      swing(16, 24, false);
      break;
    case 113:
      swing(20, 10, false);
      break;
    case 114:
      swing(10, 18, false);
      break;
    case 116:
      // The one kind whose swing also steps forward.
      swing(12, 18, true);
      break;
    case 117:
      swing(12, 24, false);
      break;
    default:
      break;
  }
  return choice;
}

// Width 3 and up is thrown 4, anything narrower 2. AttackLunge passes 0 for a missing target,
// which gives 2.
std::int32_t LungeKnock(std::int32_t targetWidth) { return targetWidth >= 3 ? 4 : 2; }

// Called again and again while the attack lasts, returning 1 as long as it must be kept alive. The
// chosen variant advances actor.phase; once it returns 0 the phase becomes kPhaseEndRequest, so
// later calls skip the variant and only wait for the children.
std::int32_t BattleEffects::AttackHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase < kPhaseEndRequest) {
    const BattleUnit* unit = EffectUnitAt(*this, actor.owner);
    // An attacker that is gone has nothing to animate.
    if (unit == nullptr) return 0;
    // The choice is worked out on each call and not stored. A phase number has meaning only within
    // its variant, so the unit's side and style must hold still during the attack.
    const AttackChoice choice =
        ChooseAttack((unit->flags & kUnitPlayerSide) != 0, unit->AttackStyle());
    std::int32_t running = 0;
    switch (choice.variant) {
      case AttackVariant::kSwing:
        running = AttackSwing(actor, choice.windUp, choice.strike, choice.step);
        break;
      case AttackVariant::kHeavySwing:
        running = AttackHeavySwing(actor);
        break;
      case AttackVariant::kFlurry:
        running = AttackFlurry(actor);
        break;
      case AttackVariant::kSlowSwing:
        running = AttackSlowSwing(actor);
        break;
      case AttackVariant::kLunge:
        running = AttackLunge(actor);
        break;
      case AttackVariant::kTwinImages:
        running = AttackTwinImages(actor, choice.images);
        break;
      case AttackVariant::kCrossImages:
        running = AttackCrossImages(actor);
        break;
      case AttackVariant::kSpin:
        running = AttackSpin(actor);
        break;
      case AttackVariant::kPoses:
        running = AttackPoses(actor);
        break;
      case AttackVariant::kMotion:
        running = AttackMotion(actor);
        break;
      case AttackVariant::kJump:
        running = AttackJump(actor);
        break;
      case AttackVariant::kTriple:
        running = AttackTriple(actor);
        break;
    }
    if (running != 0) return 1;
    // Set in the same call that ends the variant, so the checks on the children below follow at
    // once.
    actor.phase = kPhaseEndRequest;
  }
  // A target still stepping aside would be left out of place, turned away, with no miss
  // shown, were the attack freed under it.
  const EffectActor* sidestep = actor.children[kSidestepChild];
  if (sidestep != nullptr && IsBusy(*sidestep)) return 1;
  return AnyChildBusy(actor) ? 1 : 0;
}

// Facing, raise, strike, blow and recovery, one phase each. Each case sets its wait and the shared
// SetPhase(-1) moves on to the next phase; phase 5 has no case and ends the swing. The unit is
// dereferenced unchecked because AttackHandler has already turned away an attacker that is gone, a
// precondition shared by the other variants.
std::int32_t BattleEffects::AttackSwing(EffectActor& actor, std::int32_t windUp,
                                        std::int32_t strike, bool step) {
  // Indexed by half the direction: direction 0 steps 16 towards smaller x and direction 4 towards
  // larger x, while 2 and 6 stay in place.
  constexpr std::int32_t kStepX[4] = {-16, 0, 16, 0};
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  switch (actor.phase) {
    case 0:
      AttackFacingPose(unit, 0);
      Wait(actor, 30);
      break;
    case 1:
      AttackFacingPose(unit, kRaised);
      Wait(actor, windUp);
      break;
    case 2:
      AttackFacingPose(unit, kStruck);
      PlayEffectSound(*this, kAttackSwingSound);
      if (step) AttackLean(unit, kStepX[AttackFacingIndex(unit)], 0);
      Wait(actor, 6);
      break;
    case 3:
      AttackHit(actor, 2, true);
      // Six of the strike frames were already spent before the blow, so only the rest is waited
      // for: a strike of 25 leaves 19. The lower bound keeps a short strike from giving a negative
      // wait.
      Wait(actor, strike > 6 ? strike - 6 : 0);
      break;
    case 4:
      // Cleared whether or not the swing stepped; without a step the offset is zero already.
      AttackLean(unit, 0, 0);
      AttackFacingPose(unit, 0);
      Wait(actor, 20);
      break;
    default:
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Like the plain swing, but the blow comes 4 frames after the struck pose, which is held 15 in
// all, and the weapon pose goes back through the raised one for 9 frames. The facing pose returns
// in the closing phase, with no wait after it.
std::int32_t BattleEffects::AttackHeavySwing(EffectActor& actor) {
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  switch (actor.phase) {
    case 0:
      AttackFacingPose(unit, 0);
      Wait(actor, 30);
      break;
    case 1:
      AttackFacingPose(unit, kRaised);
      Wait(actor, 15);
      break;
    case 2:
      AttackFacingPose(unit, kStruck);
      PlayEffectSound(*this, kAttackSwingSound);
      Wait(actor, 4);
      break;
    case 3:
      AttackHit(actor, 2, true);
      Wait(actor, 11);
      break;
    case 4:
      AttackFacingPose(unit, kRaised);
      Wait(actor, 9);
      break;
    default:
      AttackFacingPose(unit, 0);
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Phases 1 to 10 alternate raised (odd) and struck (even) for 3 frames each, five swings in 30
// frames. Only phase 7 deals a blow, so the flurry rolls and shows damage once.
std::int32_t BattleEffects::AttackFlurry(EffectActor& actor) {
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  const std::int32_t phase = actor.phase;
  if (phase == 0) {
    AttackFacingPose(unit, 0);
    Wait(actor, 30);
  } else if (phase >= 11) {
    AttackFacingPose(unit, 0);
    return 0;
  } else if (phase % 2 == 1) {
    // The blow lands on the fourth raise; every raise swings.
    if (phase == 7) AttackHit(actor, 2, true);
    AttackFacingPose(unit, kRaised);
    PlayEffectSound(*this, kAttackSwingSound);
    Wait(actor, 3);
  } else {
    AttackFacingPose(unit, kStruck);
    Wait(actor, 3);
  }
  SetPhase(-1);
  return 1;
}

// A long 45-frame stand, then short 6 and 3 frame poses, with the blow 3 frames after the struck
// pose appears.
std::int32_t BattleEffects::AttackSlowSwing(EffectActor& actor) {
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  switch (actor.phase) {
    case 0:
      AttackFacingPose(unit, 0);
      Wait(actor, 45);
      break;
    case 1:
    // The raised pose is used twice, on the way up and on the way back after the blow. The sound
    // belongs to the struck pose, so it plays once.
    case 4:
      AttackFacingPose(unit, kRaised);
      Wait(actor, 6);
      break;
    case 2:
      AttackFacingPose(unit, kStruck);
      PlayEffectSound(*this, kAttackSwingSound);
      Wait(actor, 3);
      break;
    case 3:
      AttackHit(actor, 2, true);
      Wait(actor, 3);
      break;
    case 5:
      AttackFacingPose(unit, 0);
      Wait(actor, 15);
      break;
    default:
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Moves the drawn unit without changing its pattern: it draws back by half, then fully, passes its
// own place and thrusts forward by the same distance. For direction 0 the x offsets run 2, 4, 0,
// -4, 0.
std::int32_t BattleEffects::AttackLunge(EffectActor& actor) {
  // These offsets point away from the facing, which is why the thrust uses their negative.
  constexpr AttackOffset kLean[4] = {{4, 0}, {0, 4}, {-4, 0}, {0, -4}};
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  const AttackOffset lean = kLean[AttackFacingIndex(unit)];
  switch (actor.phase) {
    case 0:
      Wait(actor, 30);
      break;
    case 1:
      AttackLean(unit, lean.x / 2, lean.y / 2);
      Wait(actor, 4);
      break;
    case 2:
      AttackLean(unit, lean.x, lean.y);
      Wait(actor, 30);
      break;
    case 3:
      AttackLean(unit, 0, 0);
      PlayEffectSound(*this, kAttackSwingSound);
      Wait(actor, 2);
      break;
    case 4: {
      AttackLean(unit, -lean.x, -lean.y);
      // A broad target is thrown further.
      const BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor));
      // The target is looked up before the blow because its width decides the knock; AttackHit
      // makes its own check for a missing target.
      AttackHit(actor, LungeKnock(target != nullptr ? target->Width() : 0), true);
      Wait(actor, 4);
      break;
    }
    case 5:
      AttackLean(unit, 0, 0);
      Wait(actor, 5);
      break;
    default:
      return 0;
  }
  SetPhase(-1);
  return 1;
}

namespace {

// One image of the twin or cross images: shown beside the owner with a pattern, fading out.
struct AttackImage {
  AttackOffset offset;
  std::int32_t dz;
  std::int32_t pattern;
};

// What differs between the image attacks; AttackImagesStep supplies the phases, so a new image
// attack needs only another plan.
struct AttackImagesPlan {
  AttackImage images[2];
  // False: only the first image shows and the blow follows it.
  bool second;
  // Frames between the first image and the second.
  std::int32_t firstWait;
  // Handed on to AttackHit, where a value of 0 or less means no knockback.
  std::int32_t knock;
};

// The phases the twin and cross images share.
std::int32_t AttackImagesStep(BattleEffects& effects, EffectActor& actor,
                              const AttackImagesPlan& plan) {
  const AttackImage(&images)[2] = plan.images;
  constexpr int kImages = 2;
  // Phase 0 makes both images, 1 and 2 show one each, 3 deals the blow, 4 waits for the fades, and
  // the next one ends the attack.
  switch (actor.phase) {
    case 0: {
      for (int i = 0; i < kImages; ++i) {
        EffectActor* image = effects.CreateCompanion(actor, actor.owner, 0, 0);
        // Without both images there is no attack to show.
        if (image == nullptr) return 0;
        // The parent is the root of the attack, while the children slots let the later phases find
        // the images by index.
        image->parent = &effects.Root(actor);
        actor.children[i] = image;
      }
      effects.Wait(actor, 30);
      effects.SetPhase(-1);
      return 1;
    }
    case 1:
    case 2: {
      const int i = actor.phase - 1;
      // Dereferenced without a check, which holds because phase 0 moves on only when both images
      // were made.
      EffectActor& image = *actor.children[i];
      effects.Show(image);
      effects.Follow(image, actor.owner);
      effects.SetFollowOffset(image, images[i].offset.x, images[i].offset.y, images[i].dz);
      image.actor.PtnNo = images[i].pattern;
      image.actor.Blend = 0;
      effects.PlayMotion(image, kFadeRoutine, 32, 30, 0);
      PlayEffectSound(effects, kAttackSwingSound);
      // A plan with one image jumps over phase 2. Its second image still exists but is never
      // shown.
      if (i == 0 && !plan.second) {
        effects.SetPhase(3);
        effects.Wait(actor, 10);
        return 1;
      }
      // After the first image comes the plan's own gap; after the second, a fixed 10 frames before
      // the blow.
      effects.Wait(actor, i == 0 ? plan.firstWait : 10);
      effects.SetPhase(-1);
      return 1;
    }
    case 3:
      effects.AttackHit(actor, plan.knock, true);
      // The phase moves on before the fall-through. When the loop below returns early, the next
      // call enters at phase 4 and the blow is not dealt twice.
      effects.SetPhase(-1);
      [[fallthrough]];
    case 4:
      for (int i = 0; i < kImages; ++i) {
        const EffectActor* image = actor.children[i];
        // The attack stays in this phase until neither image's fade is running, then waits 5 more
        // frames.
        if (image != nullptr && EffectMotionRuns(effects, image->actor, kAttackMotionThread))
          return 1;
      }
      effects.Wait(actor, 5);
      effects.SetPhase(-1);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::int32_t BattleEffects::AttackTwinImages(EffectActor& actor, std::int32_t variant) {
  constexpr AttackOffset kOffsets[4] = {{-32, 0}, {0, -16}, {32, 0}, {0, 16}};
  const BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  const std::int32_t facing = AttackFacingIndex(unit);
  // Each image set takes 8 patterns, two per facing: set 2 with facing index 3 gives 16 + 6 = 22,
  // and 23 for the second image.
  const std::int32_t pattern = variant * 8 + facing * 2;
  // Both images share one offset and differ only in pattern. Set 0 alone shows the second, 5
  // frames after the first; the other sets strike after a single image.
  const AttackImagesPlan plan = {
      {{kOffsets[facing], 0, pattern}, {kOffsets[facing], 0, pattern + 1}}, variant == 0, 5, 2};
  return AttackImagesStep(*this, actor, plan);
}

std::int32_t BattleEffects::AttackCrossImages(EffectActor& actor) {
  constexpr AttackOffset kFirst[4] = {{-36, -22}, {0, -3}, {36, -22}, {0, -7}};
  constexpr AttackOffset kSecond[4] = {{-35, -22}, {-3, -3}, {35, -22}, {0, -7}};
  const BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  const std::int32_t facing = AttackFacingIndex(unit);
  // The height offset is the negative of the y offset, so the two cancel in y + z: for facing
  // index 0 they are -22 and 22. The patterns are 0 to 7, a pair per facing, and the blow knocks
  // back by 4.
  const AttackImagesPlan plan = {{{kFirst[facing], -kFirst[facing].y, facing * 2},
                                  {kSecond[facing], -kSecond[facing].y, facing * 2 + 1}},
                                 true,
                                 10,
                                 4};
  return AttackImagesStep(*this, actor, plan);
}

std::int32_t BattleEffects::AttackSpin(EffectActor& actor) {
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  switch (actor.phase) {
    case 0:
      AttackPose(unit, 0);
      Wait(actor, 30);
      SetPhase(-1);
      return 1;
    case 1:
      PlayEffectSound(*this, kAttackSwingSound);
      AttackUnitMotion(*this, unit, 4, 3, 32, 35);
      // The spin is timed by this fixed wait; its motion is not asked whether it has finished.
      Wait(actor, 36);
      SetPhase(-1);
      return 1;
    case 2:
      // The motion is stopped before the idle one starts and before the blow, so the spin does not
      // run on through the recovery.
      unit.StopMotion(0);
      unit.PlayIdle(1.0f);
      AttackHit(actor, 2, true);
      Wait(actor, 12);
      // Phase 4 has no case, so after the 12-frame wait the next call ends the attack.
      SetPhase(4);
      return 1;
    default:
      return 0;
  }
}

// Table driven: the phase is the row to play. The blow sits in the third row, 30 + 8 = 38 frames
// in, and the whole attack takes 86 frames.
std::int32_t BattleEffects::AttackPoses(EffectActor& actor) {
  struct Step {
    std::int32_t pose;
    bool sound;
    bool hit;
    std::int32_t wait;
  };
  constexpr Step kSteps[] = {{0, false, false, 30}, {32, true, false, 8},  {33, false, true, 20},
                             {34, false, false, 8}, {35, false, false, 8}, {0, false, false, 12}};
  constexpr std::int32_t kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);
  // Phase 6 is past the last row and ends the attack; the test must come before the row is read.
  if (actor.phase < 0 || actor.phase >= kStepCount) return 0;
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  const Step& step = kSteps[actor.phase];
  AttackPose(unit, step.pose);
  if (step.sound) PlayEffectSound(*this, kAttackSwingSound);
  if (step.hit) AttackHit(actor, 2, true);
  Wait(actor, step.wait);
  SetPhase(-1);
  return 1;
}

// Unlike the spin, the blow here waits for the motion itself to end, however long it runs.
std::int32_t BattleEffects::AttackMotion(EffectActor& actor) {
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  switch (actor.phase) {
    case 0:
      AttackPose(unit, 0);
      Wait(actor, 30);
      SetPhase(-1);
      return 1;
    case 1:
      PlayEffectSound(*this, kAttackSwingSound);
      AttackUnitMotion(*this, unit, 7, 6, 32, 35);
      // Advancing first means a return of 1 from the check below resumes in phase 2, without
      // playing the sound or starting the motion again.
      SetPhase(-1);
      [[fallthrough]];
    case 2:
      if (EffectMotionRuns(*this, unit.actor.actor, kAttackMotionThread)) return 1;
      // Pose and blow follow in the same call that finds the motion over.
      AttackPose(unit, 0);
      SetPhase(-1);
      [[fallthrough]];
    case 3:
      AttackHit(actor, 2, true);
      Wait(actor, 12);
      SetPhase(-1);
      return 1;
    default:
      return 0;
  }
}

// Five motions in a row, each started only when the one before has ended: an opening one, three
// swings with a sound each, and a closing one. The single blow comes after the third swing.
std::int32_t BattleEffects::AttackTriple(EffectActor& actor) {
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  switch (actor.phase) {
    case 0:
      AttackUnitMotion(*this, unit, 7, 6, 16, 20);
      // Moves on at once, so that the opening motion is started once and the next calls only poll
      // it.
      SetPhase(-1);
      [[fallthrough]];
    case 1:
    case 2:
    case 3:
      // Phases 1 to 3 share this code: each waits for the previous motion, then starts one swing.
      // The phase number does the counting.
      if (EffectMotionRuns(*this, unit.actor.actor, kAttackMotionThread)) return 1;
      PlayEffectSound(*this, kAttackSwingSound);
      AttackUnitMotion(*this, unit, 7, 3, 32, 34);
      SetPhase(-1);
      return 1;
    case 4:
      if (EffectMotionRuns(*this, unit.actor.actor, kAttackMotionThread)) return 1;
      AttackHit(actor, 2, true);
      AttackUnitMotion(*this, unit, 7, 6, 20, 16);
      SetPhase(-1);
      [[fallthrough]];
    default:
      // The attack stays alive until the closing motion has ended.
      return EffectMotionRuns(*this, unit.actor.actor, kAttackMotionThread) ? 1 : 0;
  }
}

// The unit leaps above its target, strikes downwards, rises and leaps back. Two move records are
// in play: the unit's drives the current leap, and the attack actor's remembers the starting
// point.
std::int32_t BattleEffects::AttackJump(EffectActor& actor) {
  constexpr std::int32_t kAboveX = 8;
  constexpr std::int32_t kAboveY = -32;
  constexpr std::int32_t kAboveZ = 32;
  constexpr std::int32_t kDip = 12;
  BattleUnit& unit = *EffectUnitAt(*this, actor.owner);
  Actor& self = unit.actor.actor;
  switch (actor.phase) {
    case 0:
      AttackPose(unit, 0);
      Wait(actor, 30);
      SetPhase(-1);
      return 1;
    case 1: {
      PlayEffectSound(*this, kAttackSwingSound);
      // Saved before AttackBeginLeap; phase 6 reads it as the destination of the return leap.
      actor.move.fromX = self.DispPosX;
      actor.move.fromY = self.DispPosY;
      actor.move.fromZ = self.DispPosZ;
      const BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor));
      // With no target the unit leaps above its own place, so the remaining phases still have
      // valid positions to work with.
      const Actor& goal = target != nullptr ? target->actor.actor : self;
      AttackBeginLeap(unit, goal.DispPosX + kAboveX, goal.DispPosY + kAboveY,
                      goal.DispPosZ + kAboveZ);
      // Marks the unit as moving for the leap; the closing phase puts these bits back, so the jump
      // has to run through to it.
      self.Status = (self.Status & ~kLeapOffsetBit) | kLeapMovingBit;
      SetPhase(-1);
      [[fallthrough]];
    }
    case 2:
      // Steps the leap once per call and stays in this phase until it has arrived.
      if (!StepLinearGlobal(self, unit.actor.move)) return 1;
      Wait(actor, 15);
      SetPhase(-1);
      return 1;
    case 3:
      AttackPose(unit, 33);
      // The strike lowers the height by 12 and adds 12 to y, leaving y + z unchanged. Phase 4
      // reverses exactly these amounts; change both together, or the unit ends up off its hovering
      // point.
      self.DispPosY += kDip;
      self.DispPosZ -= kDip;
      AttackHit(actor, 2, true);
      Wait(actor, 12);
      SetPhase(-1);
      return 1;
    case 4:
      AttackPose(unit, 34);
      self.DispPosY -= kDip;
      self.DispPosZ += kDip;
      Wait(actor, 6);
      SetPhase(-1);
      return 1;
    case 5:
      AttackPose(unit, 0);
      Wait(actor, 15);
      SetPhase(-1);
      return 1;
    case 6:
      PlayEffectSound(*this, kAttackSwingSound);
      // Starts from wherever the unit is drawn now, so only the destination needs to be given.
      AttackBeginLeap(unit, actor.move.fromX, actor.move.fromY, actor.move.fromZ);
      SetPhase(-1);
      [[fallthrough]];
    case 7:
      if (!StepLinearGlobal(self, unit.actor.move)) return 1;
      Wait(actor, 15);
      SetPhase(-1);
      return 1;
    default:
      // Undoes the leap's status: the offset bit returns, the held and moving bits go, and the
      // unit is no longer hidden.
      self.Status = (self.Status | kLeapOffsetBit) & ~(kLeapHeldBit | kLeapMovingBit);
      self.Status &= ~kHiddenStatus;
      return 0;
  }
}

// Resolves one blow against the attack's first target and returns true only if it landed. A miss
// leaves before any knockback, debris, spark, added effect or damage; a missing battle, attacker
// or victim does nothing at all.
bool BattleEffects::AttackHit(EffectActor& actor, std::int32_t knock, bool showSpark) {
  if (battle == nullptr) return false;
  const std::int32_t user = actor.owner;
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* attacker = EffectUnitAt(*this, user);
  BattleUnit* victim = EffectUnitAt(*this, target);
  if (attacker == nullptr || victim == nullptr) return false;
  if (!RollHit(*battle, user, target, actor.magic, -1)) {
    // An earlier sidestep of this attack is over by now; its actor goes back to the pool.
    if (actor.children[kSidestepChild] != nullptr) FreeTree(actor.children[kSidestepChild]);
    // The slot is overwritten here, so an earlier child must be released first or it would be
    // lost. AttackHandler watches this same slot to keep the attack alive until the step is over.
    actor.children[kSidestepChild] =
        CreateChildFor(actor, target, &BattleEffects::SidestepChild, 0, 0);
    return false;
  }
  // Comes before the debris and the result, and is skipped for a knock of 0 or less.
  if (knock > 0) Knockback(*battle, user, target, knock);
  const bool party = (attacker->flags & kUnitPlayerSide) != 0;
  if (SpriteEffectPool* pool = battle->EffectPool(); pool != nullptr) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The point asked for is the attacker's, not the target's, and the debris is given the
    // attacker's facing index as its direction. No point means no debris, but the blow still
    // counts.
    if (pool->UnitPoint(user, x, y)) {
      const std::int32_t direction = AttackFacingIndex(*attacker);
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      pool->Spawn(DebrisEmitter, 0, fx, fy, kAttackDebrisChips[party ? 0 : 1], kAttackDebrisCount,
                  direction);
      pool->Spawn(DebrisBurst, 0, fx, fy, kAttackShardChips[party ? 0 : 1], kAttackShardCount,
                  direction);
    }
  }
  if (showSpark) {
    // The spark is the attack's own actor, made visible on the target, so no further actor is
    // needed for it.
    Show(actor);
    Follow(actor, target);
    actor.actor.PtnNo = kAttackSparkPattern;
    actor.actor.Blend = 0;
    PlayMotion(actor, kFadeRoutine, 32, 30, 0);
  }
  // The attacker's equipment may add a further effect to the blow; 0 or less means none.
  const std::int32_t added = GetEquipmentEffect(attacker->stats, 0);
  if (added > 0) {
    MagicCopy record;
    if (const DataTables* tables = DataTables::Current(); tables != nullptr) {
      tables->GetMagic(record, added);
    }
    // Starts the effect only if it would bring a status the victim lacks: status bits 0x5 against
    // flags 0x1 leave 0x4, so it goes ahead, while flags 0x5 leave nothing.
    if ((Battle::ActionStatus(record) & ~victim->flags) != 0) {
      // With no actor free the added effect is skipped.
      if (EffectActor* effect = AllocActor(user, added); effect != nullptr) {
        TargetList targets;
        targets.count = 1;
        targets.slots[0] = target;
        EffectStart start;
        start.actor = effect;
        start.owner = user;
        start.targets = &targets;
        start.magic = added;
        start.mode = 2;
        start.flags = kEffectTopLevel;
        StartActor(start);
        effect->notifyOwner = 0;
        // Holds the added effect back so that it follows the blow instead of covering it.
        Wait(*effect, kAddedEffectDelay);
        battle->focusDuringAction = 0;
      }
    }
  }
  PlayEffectSound(*this, kAttackHitSound);
  ShowResult(*this, actor, target, 1, -1);
  return true;
}

// The target's dodge: it turns to the attacker, leans aside for 6 frames, comes back, takes up its
// old facing and shows the miss. It ends at once if the target is gone.
std::int32_t BattleEffects::SidestepChild(EffectActor& actor, std::int32_t, std::int32_t) {
  constexpr AttackOffset kSidestep[4] = {{0, -8}, {8, 0}, {0, 8}, {-8, 0}};
  BattleUnit* unit = EffectUnitAt(*this, EffectFirstTarget(actor));
  if (unit == nullptr) return 0;
  switch (actor.phase) {
    case 0: {
      // Kept in the actor because the facing is changed below and restored several calls later.
      actor.work[0] = unit->Direction();
      std::int32_t facing = unit->Direction();
      if (const BattleUnit* attacker = EffectUnitAt(*this, actor.owner); attacker != nullptr) {
        const Actor& self = unit->actor.actor;
        const Actor& other = attacker->actor.actor;
        const std::int32_t across = std::abs(other.X - self.X);
        // Y and height are added, so a difference in height counts as vertical distance too.
        const std::int32_t down = std::abs((other.Y + other.Z) - (self.Y + self.Z));
        // The larger distance decides the axis, a tie going to the vertical one. An attacker 40 to
        // the left and 10 lower gives 40 > 10 and facing 0.
        if (across > down) {
          facing = other.X < self.X ? 0 : 4;
        } else {
          facing = other.Y + other.Z < self.Y + self.Z ? 2 : 6;
        }
      }
      unit->Face(facing);
      // The step is at right angles to the facing: facing 0 moves 8 up in y, facing 2 moves 8
      // along x.
      const AttackOffset step = kSidestep[(facing >> 1) & 3];
      AttackLean(*unit, step.x, step.y);
      Wait(actor, 6);
      SetPhase(-1);
      return 1;
    }
    case 1:
      AttackLean(*unit, 0, 0);
      Wait(actor, 1);
      SetPhase(-1);
      return 1;
    default:
      // The old facing and the miss come only in this last phase, which is why the attack must not
      // be freed before the child has finished.
      unit->Face(actor.work[0]);
      ShowMiss(*this, EffectFirstTarget(actor));
      return 0;
  }
}
