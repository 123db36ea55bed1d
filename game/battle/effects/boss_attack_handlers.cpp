// The four attacks of the two-armed boss. Each plays a motion of the effect-motion file on the
// boss's parts while its own children draw: a strike with a flare, a rain of showers from the
// right arm's claw, a carry of the target to the upper right of the field and back, and a
// volley of shots from both arms. The boss's arms are its halves in slots 8 and 9.
#include <cmath>
#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/constants.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "host/random.h"

namespace {

constexpr std::int32_t kBossSpotlight = 16;
// The boss's halves stay lit beside the action's own units.
constexpr std::int32_t kBossHalves[2] = {8, 9};
constexpr std::int32_t kBossMovingBit = 0x20000;
constexpr std::int32_t kBossOffsetBit = 0x8000;
constexpr std::int32_t kBossCarriedBit = 0x10000;
constexpr std::int32_t kBossImpactSound = 0x7015;
constexpr std::int32_t kBossKnock = 2;
constexpr std::int32_t kBossOnceRoutine = 7;
constexpr std::int32_t kBossLoopRoutine = 4;
// The horizontal jolt after a blow: the picture's left edge 16, 0, 8, 0.
constexpr std::int32_t kBossJolts[4] = {16, 0, 8, 0};
constexpr std::int32_t kBossJoltFrames = 2;

// The strike.
constexpr std::int32_t kBossStrikeMotion = 0;
constexpr std::int32_t kBossStrikeSwingSound = 0x712C;
constexpr std::int32_t kBossStrikeHitSound = 0x712D;
constexpr std::int32_t kBossStrikeKnock = 4;
constexpr int kBossStrikeMotionChild = 0;
constexpr int kBossStrikeFlareChild = 1;

// The rain.
constexpr std::int32_t kBossRainLeftMotion = 1;
constexpr std::int32_t kBossRainRightMotion = 6;
constexpr std::size_t kBossRainLeftRow = 8;
constexpr std::size_t kBossRainRightRow = 9;
// A target cell left of this screen x is rained on from the left half.
constexpr std::int32_t kBossRainSideX = 324;
// The waits after showers 1, 2 and 3. The showers start at 0, 90 and 135 frames, and the blow in
// phase 4 falls at 225, once the third shower has had its 45 frames of fall and its burst.
constexpr std::int32_t kBossRainShowerGaps[3] = {90, 45, 90};
constexpr std::int32_t kBossShowerFallSound = 0x712E;
constexpr std::int32_t kBossShowerBurstSound = 0x712F;
constexpr std::int32_t kBossShowerSplashSound = 0x7130;
constexpr int kBossShowerBurstChild = 0;
constexpr int kBossShowerSplashes = 10;

// The carry.
constexpr std::int32_t kBossCarryMotion = 2;
constexpr std::int32_t kBossCarryGoal[3] = {752, 144, 192};
constexpr std::int32_t kBossCarryCallSound = 0x7143;
constexpr std::int32_t kBossCarryLiftSound = 0x7134;
constexpr std::int32_t kBossCarryReturnSound = 0x712C;
// Keep this even: the shudder moves the unit by +2 and -2 in turn, so ten steps cancel out and the
// unit is back on its saved x when the lift begins.
constexpr std::int32_t kBossCarryShudders = 10;
constexpr int kBossCarryMotionChild = 0;
constexpr int kBossCarryBlastChild = 1;
// Phases after the blast: the return, the blow and its jolts, the end.
constexpr std::int32_t kBossCarryReturnPhase = 10;
constexpr std::int32_t kBossCarryBlowPhase = 12;

// The grid blast.
constexpr std::int32_t kBossGridCorners[4][3] = {
    {720, 120, 216}, {784, 120, 216}, {720, 184, 152}, {784, 184, 152}};
constexpr std::int32_t kBossGridOpenSound = 0x7135;
constexpr std::int32_t kBossGridBurstSound = 0x7136;
constexpr std::int32_t kBossGridBursts = 5;
constexpr int kBossGridImages = 4;
// Children 0..3 are the images; the bursts follow them.
constexpr int kBossGridFirstBurst = kBossGridImages;

// The volley.
constexpr std::int32_t kBossVolleyMotion = 3;
constexpr std::uint32_t kBossVolleySeed = 3991;
constexpr std::int32_t kBossVolleyGlowSound = 0x712E;
constexpr std::int32_t kBossVolleyShotSound = 0x7132;
constexpr std::int32_t kBossVolleyImpactSound = 0x7133;
// Keep this even as well. Even steps push the picture to 6 and odd ones put it back to 0, so step
// 15, the last, leaves the picture at rest.
constexpr std::int32_t kBossVolleyJolts = 16;
constexpr std::int32_t kBossVolleyJoltX = 6;
constexpr std::int32_t kBossVolleyRests[2] = {28, 30};
constexpr std::int32_t kBossShotSpeed = 10;
constexpr std::int32_t kBossShotStartZ = 192;
constexpr std::int32_t kBossShotEndZ = 128;
constexpr int kBossVolleyMotionChild = 0;
constexpr int kBossVolleyFirstHalf = 1;
// The shots fill children 0 to kVolleyShots - 1, so the glow takes the first slot after them.
constexpr int kBossVolleyGlowChild = BattleEffects::kVolleyShots;
constexpr int kBossShotBurstChild = 0;

// Moves the left edge alone; the other three values stay those of the whole picture, so a call
// with 0 undoes an earlier jolt.
void BossRect(std::int32_t left) {
  SetPictureRect(left, kEffectWholePicture[1], kEffectWholePicture[2], kEffectWholePicture[3]);
}

void BossPreload(std::initializer_list<std::int32_t> sounds) {
  for (const std::int32_t id : sounds) Mixer.LoadSound(id);
}

// With no game or no map the scroll counts as 0, so callers get a usable point and need no check
// of their own.
POINT BossScreenPoint(std::int32_t x, std::int32_t y) {
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  return MapToScreen(x, y, map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
}

// The way back from BossScreenPoint. With no map to ask, the screen point is returned unchanged.
POINT BossMapPoint(std::int32_t x, std::int32_t y) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr) return POINT{x, y};
  return game->scene->ScreenToMap(x, y);
}

// The arm's muzzle on the screen; slot 8 is arm 0, slot 9 arm 1.
ArmPoint BossMuzzle(std::int32_t slot) {
  // Any slot other than 9 is taken as arm 0, so a wrong slot is not reported but aims from the
  // first arm.
  const std::int32_t arm = slot == kBossHalves[1] ? 1 : 0;
  return ArmUnit::ArmTip(arm, ArmUnit::kTipLength[arm]);
}

std::int32_t BossAim(std::int32_t slot) {
  return ArmUnit::ArmAngle(slot == kBossHalves[1] ? 1 : 0);
}

// Clears the slot after freeing, so a second call does nothing and later checks of the children do
// not meet a freed actor.
void BossFreeChild(BattleEffects& effects, EffectActor& actor, int slot) {
  if (actor.children[slot] != nullptr) effects.FreeTree(actor.children[slot]);
  actor.children[slot] = nullptr;
}

// An image of the action, freed with the action's tree.
EffectActor* BossImage(BattleEffects& effects, EffectActor& actor, std::int32_t target) {
  EffectActor* image = effects.CreateCompanion(actor, target, 0, 0);
  // The parent is the root of the action, not the child effect that asked for the image. Children
  // that want their images gone sooner, such as the shower and the grid blast, free them through
  // their own slots.
  if (image != nullptr) image->parent = &effects.Root(actor);
  return image;
}

// Every target takes the action's amount and is pushed back, under one impact sound.
void BossHitAll(BattleEffects& effects, const EffectActor& actor) {
  // Leaves before the sound, so an action without targets makes no impact noise.
  if (actor.targets[0] <= 0) return;
  PlayEffectSound(effects, kBossImpactSound);
  // Entry 0 is the count and the targets start at 1. The second bound stops the loop before
  // kEffectTargetCell, where the same array holds the coordinates of the target cell.
  for (std::int32_t i = 1; i <= actor.targets[0] && i < kEffectTargetCell; ++i) {
    ShowResult(effects, actor, actor.targets[i], 1, -1);
    if (effects.battle != nullptr) {
      Knockback(*effects.battle, actor.owner, actor.targets[i], kBossKnock);
    }
  }
}

// A missing image counts as finished, so a phase that waits on it moves on instead of hanging.
bool BossMotionRuns(const BattleEffects& effects, const EffectActor* image) {
  return image != nullptr && EffectMotionRuns(effects, image->actor);
}

// The motion of the effect-motion file played on the boss's parts, as child `slot`.
bool BossStartMotion(BattleEffects& effects, EffectActor& actor, int slot, std::int32_t motion) {
  EffectActor* child =
      effects.CreateChildFor(actor, actor.owner, &BattleEffects::MotionSetChild, motion, 0);
  actor.children[slot] = child;
  return child != nullptr;
}

// Step `step` of the jolt after a blow: the picture's left edge, held two frames.
void BossJolt(BattleEffects& effects, EffectActor& actor, std::int32_t step) {
  BossRect(kBossJolts[step]);
  effects.Wait(actor, kBossJoltFrames);
  effects.SetPhase(-1);
}

// The carried unit's straight flight of `frames` frames from its move's start to its end,
// timed by the game frame clock; true once it stands on the end. A flight of no length
// arrives at once.
bool BossCarryStep(BattleUnit& unit, std::int32_t frames) {
  Actor& self = unit.actor.actor;
  const EffectMove& move = unit.actor.move;
  if (frames > 0 && !BattleEffects::StepLinearGlobal(self, move)) return false;
  // Writing the end outright puts the unit exactly on it, whatever the last step of the flight
  // left. The cell is synced afterwards because it has to follow the new position.
  self.DispPosX = move.toX;
  self.DispPosY = move.toY;
  self.DispPosZ = move.toZ;
  SyncMoveCell(self);
  return true;
}

// The flight lives in the unit's own move. The carry keeps the starting point in the move of the
// action instead, so loading a new flight here does not lose the place to return to.
void BossBeginCarry(BattleUnit& unit, const std::int32_t (&from)[3], const std::int32_t (&to)[3],
                    std::int32_t frames) {
  EffectMove& move = unit.actor.move;
  move.fromX = from[0];
  move.fromY = from[1];
  move.fromZ = from[2];
  move.toX = to[0];
  move.toY = to[1];
  move.toZ = to[2];
  BattleEffects::SetMoveTimeGlobal(unit.actor.actor, frames);
}

}  // namespace

// ---- The strike.

std::int32_t BattleEffects::BossStrikeHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  switch (actor.phase) {
    case 0:
      if (!BossStartMotion(*this, actor, kBossStrikeMotionChild, kBossStrikeMotion)) return 0;
      BeginSpotlight(actor, kBossSpotlight, nullptr, 2, kBossHalves);
      BossPreload({kBossStrikeSwingSound, kBossStrikeHitSound});
      Wait(actor, 211);
      SetPhase(-1);
      return 1;
    case 1:
      PlayEffectSound(*this, kBossStrikeSwingSound);
      Wait(actor, 4);
      SetPhase(-1);
      return 1;
    case 2: {
      // The hit sound depends on the result of AttackHit, while the flare and the jolt follow in
      // either case.
      if (AttackHit(actor, kBossStrikeKnock, false)) PlayEffectSound(*this, kBossStrikeHitSound);
      const BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor));
      const Actor* at = target != nullptr ? &target->actor.actor : nullptr;
      // Without a target the point is zero, so the flare is drawn at (16, -8) rather than the
      // strike breaking off.
      const POINT screen = at != nullptr ? BossScreenPoint(at->DispPosX, at->DispPosY) : POINT{};
      EffectActor* flare = CreateChildFor(actor, kBossHalves[0], &BattleEffects::FlareChild,
                                          screen.x + 16, screen.y - 8);
      if (flare == nullptr) return 0;
      actor.children[kBossStrikeFlareChild] = flare;
      BossJolt(*this, actor, 0);
      return 1;
    }
    case 3:
    case 4:
    case 5:
      // Phase 2 has already played step 0, so phases 3, 4 and 5 play steps 1, 2 and 3, with left
      // edges 0, 8 and 0.
      BossJolt(*this, actor, actor.phase - 2);
      return 1;
    default:
      return AnyChildBusy(actor) ? 1 : 0;
  }
}

// ---- The rain.

std::int32_t BattleEffects::BossRainHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // Chosen once in phase 0 and kept in the action's work, so the three showers use the same burst
  // row even if the view scrolls in between.
  std::int32_t& row = actor.work[0];
  switch (actor.phase) {
    case 0: {
      BeginSpotlight(actor, kBossSpotlight, nullptr, 2, kBossHalves);
      // Cells are 16 units wide: cell (10, 5) becomes map point (176, 112) before it is turned
      // into a screen point. The side is judged on the screen, so the same cell can fall on either
      // side as the map scrolls.
      const POINT cell = BossScreenPoint((actor.targets[kEffectTargetCell] + 1) * 16,
                                         (actor.targets[kEffectTargetCell + 1] + 2) * 16);
      const bool left = cell.x < kBossRainSideX;
      row = static_cast<std::int32_t>(left ? kBossRainLeftRow : kBossRainRightRow);
      if (!BossStartMotion(*this, actor, 0, left ? kBossRainLeftMotion : kBossRainRightMotion))
        return 0;
      BossPreload({kBossShowerFallSound, kBossShowerBurstSound, kBossShowerSplashSound});
      Wait(actor, 178);
      SetPhase(-1);
      return 1;
    }
    case 1:
    case 2:
    case 3: {
      // The phase number doubles as the child slot. Slot 0 holds the motion, so showers take slots
      // 1 to 3 and read the gap at shower - 1.
      const int shower = actor.phase;
      EffectActor* child = CreateChild(actor, actor.targets, &BattleEffects::ShowerChild, row, 0);
      if (child == nullptr) return 0;
      // The shower does not use this row itself; it hands the pointer on to the burst it creates
      // in its second phase.
      child->argA = &kBurstRowsA[static_cast<std::size_t>(row)];
      actor.children[shower] = child;
      Wait(actor, kBossRainShowerGaps[shower - 1]);
      SetPhase(-1);
      return 1;
    }
    case 4:
      BossHitAll(*this, actor);
      SetPhase(-1);
      return 1;
    default:
      return AnyChildBusy(actor) ? 1 : 0;
  }
}

// One shower in three stages: its own picture plays at the claw, a burst takes over from it, and
// then ten splashes appear around the target cell. It ends with the splashes.
std::int32_t BattleEffects::ShowerChild(EffectActor& actor, std::int32_t, std::int32_t) {
  switch (actor.phase) {
    case 0: {
      // Arm 1 is used whichever side the rain was chosen for. The muzzle is a screen point, while
      // the actor is placed in map coordinates, hence the conversion.
      const ArmPoint muzzle = BossMuzzle(kBossHalves[1]);
      const POINT at = BossMapPoint(muzzle.x, muzzle.y);
      actor.actor.DispPosX = at.x;
      actor.actor.DispPosY = at.y + 16;
      actor.actor.Status |= kBossMovingBit;
      Show(actor);
      PlayMotion(actor, kBossOnceRoutine, 3, 64, 80);
      PlayEffectSound(*this, kBossShowerFallSound);
      Wait(actor, 45);
      SetPhase(-1);
      return 1;
    }
    case 1: {
      Hide(actor);
      EffectActor* burst = CreateChildFor(actor, 0, &BattleEffects::BurstChild, 0, 0);
      if (burst == nullptr) return 0;
      burst->argA = EffectArgAs<const BurstParams*>(actor.argA);
      actor.children[kBossShowerBurstChild] = burst;
      PlayEffectSound(*this, kBossShowerBurstSound);
      Wait(actor, 4);
      SetPhase(-1);
      return 1;
    }
    case 2: {
      const std::int32_t* cell = &actor.targets[kEffectTargetCell];
      for (int i = 0; i < kBossShowerSplashes; ++i) {
        EffectActor* splash = BossImage(*this, actor, EffectFirstTarget(actor));
        if (splash == nullptr) return 0;
        actor.children[1 + i] = splash;
        const int column = i % 2;
        const int r = i / 2;
        // The ten splashes form five pairs, one to each side of the target cell. The first pair
        // plays pictures from sets 0 and 1, the later pairs from sets 2 and 3. For i = 5, column
        // is 1, r is 2 and u is 3: the splash stands 2 cells to the right, 8 cells less in y and 8
        // more in z, and plays 48 to 60.
        const std::int32_t u = (r == 0 ? 0 : 2) + column;
        splash->actor.DispPosX = (cell[0] + (column == 0 ? -2 : 2)) * 16;
        splash->actor.DispPosY = (cell[1] - 4 * r) * 16;
        splash->actor.DispPosZ = (cell[2] + 4 * r) * 16;
        splash->actor.Status |= kBossMovingBit;
        Show(*splash);
        PlayMotion(*splash, kBossOnceRoutine, 4, 16 * u, 16 * u + 12);
      }
      PlayEffectSound(*this, kBossShowerSplashSound);
      SetPhase(-1);
      return 1;
    }
    default:
      // The first splash stands for all ten, since they start together and each plays a range of
      // 12 at the same rate. The burst in slot 0 is freed with them and is not waited for.
      if (BossMotionRuns(*this, actor.children[1])) return 1;
      for (int i = 0; i < kEffectChildren; ++i) BossFreeChild(*this, actor, i);
      return 0;
  }
}

// ---- The carry.

std::int32_t BattleEffects::BossCarryHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // Looked up afresh on each call, so the carry ends at once if there is no unit. The first target
  // alone is carried and hit.
  BattleUnit* unit = EffectUnitAt(*this, EffectFirstTarget(actor));
  if (unit == nullptr) return 0;
  Actor& carried = unit->actor.actor;
  std::int32_t& count = actor.work[0];
  std::int32_t& frames = actor.work[1];
  // Where the unit stood when the carry began.
  const std::int32_t start[3] = {actor.move.fromX, actor.move.fromY, actor.move.fromZ};
  // The flight time is a share of the distance on the ground; height does not count. From (352,
  // 444) the differences are 400 and -300, so the distance is 500: the lift at 0.5 takes 250
  // frames and the return at 0.2 takes 100. A unit already above the goal gets 0 frames.
  const auto flightFrames = [&start](double share) {
    const double dx = static_cast<double>(kBossCarryGoal[0]) - start[0];
    const double dy = static_cast<double>(kBossCarryGoal[1]) - start[1];
    return static_cast<std::int32_t>(std::trunc(share * std::hypot(dx, dy)));
  };
  // Without the motion or the blast the carry cannot go on: the unit is put back where it
  // stood, as it was, and takes nothing.
  const auto abandon = [&carried, &start] {
    carried.DispPosX = start[0];
    carried.DispPosY = start[1];
    carried.DispPosZ = start[2];
    SyncMoveCell(carried);
    carried.Status = (carried.Status | kBossOffsetBit) & ~kBossMovingBit;
    return 0;
  };
  switch (actor.phase) {
    case 0:
      // Must be saved before the shudder moves the unit. The copy in `start` was made before these
      // lines ran, so it is good from phase 1 on and must not be used in this phase.
      actor.move.fromX = carried.DispPosX;
      actor.move.fromY = carried.DispPosY;
      actor.move.fromZ = carried.DispPosZ;
      BeginSpotlight(actor, kBossSpotlight, nullptr, 2, kBossHalves);
      BossPreload(
          {kBossCarryLiftSound, kBossGridOpenSound, kBossGridBurstSound, kBossCarryReturnSound});
      PlayEffectSound(*this, kBossCarryCallSound);
      carried.Status = (carried.Status | kBossMovingBit) & ~kBossOffsetBit;
      count = 0;
      SetPhase(-1);
      return 1;
    case 1:
      // The unit shudders in place before it is taken.
      carried.DispPosX += count % 2 == 0 ? 2 : -2;
      // Stays in this phase until the tenth step, with two frames between steps. The lift then
      // starts on the same call as the last step.
      if (++count < kBossCarryShudders) {
        Wait(actor, 2);
        return 1;
      }
      PlayEffectSound(*this, kBossCarryLiftSound);
      frames = flightFrames(0.5);
      BossBeginCarry(*unit, start, kBossCarryGoal, frames);
      SetPhase(-1);
      return 1;
    case 2:
      if (!BossCarryStep(*unit, frames)) return 1;
      Wait(actor, 20);
      SetPhase(-1);
      return 1;
    case 3:
      if (!BossStartMotion(*this, actor, kBossCarryMotionChild, kBossCarryMotion)) return abandon();
      // The return time can overwrite the lift time here because phase 2, which reads it, is over.
      // It has to be set before phase 11 tests it.
      frames = flightFrames(0.2);
      Wait(actor, 160);
      SetPhase(-1);
      return 1;
    case 4: {
      EffectActor* blast = CreateChildFor(actor, 0, &BattleEffects::GridBlastChild, 0, 0);
      if (blast == nullptr) return abandon();
      actor.children[kBossCarryBlastChild] = blast;
      Wait(actor, 355);
      // The jump is needed: a plain step would lead to phase 5, which falls into the default case
      // and would end the action without bringing the unit back.
      SetPhase(kBossCarryReturnPhase);
      return 1;
    }
    case kBossCarryReturnPhase:
      PlayEffectSound(*this, kBossCarryReturnSound);
      // The way back is timed from its own start: the blast has long outlasted any flight.
      BossBeginCarry(*unit, kBossCarryGoal, start, frames);
      SetPhase(-1);
      return 1;
    case kBossCarryReturnPhase + 1:
      if (!BossCarryStep(*unit, frames)) return 1;
      // The phase must be 12 before the fall-through, because BossJolt steps on from the current
      // one. Left at 11, it would lead to 12 and the blow would be dealt a second time.
      SetPhase(kBossCarryBlowPhase);
      [[fallthrough]];
    case kBossCarryBlowPhase:
      PlayEffectSound(*this, kBossImpactSound);
      ShowResult(*this, actor, EffectFirstTarget(actor), 1, -1);
      BossJolt(*this, actor, 0);
      return 1;
    case kBossCarryBlowPhase + 1:
    case kBossCarryBlowPhase + 2:
    case kBossCarryBlowPhase + 3:
      BossJolt(*this, actor, actor.phase - kBossCarryBlowPhase);
      return 1;
    default:
      if (AnyChildBusy(actor)) return 1;
      // The status bits are put back only after the children have finished, so the unit counts as
      // moving through the blow and its jolts.
      carried.Status = (carried.Status | kBossOffsetBit) & ~(kBossMovingBit | kBossCarriedBit);
      return 0;
  }
}

// Four images open at the corners and then loop while five bursts go off one after another;
// afterwards the images close again. Phases 2 and 3 take turns, with `burst` counting the rounds.
std::int32_t BattleEffects::GridBlastChild(EffectActor& actor, std::int32_t, std::int32_t) {
  std::int32_t& burst = actor.work[0];
  Game* game = Game::Instance();
  switch (actor.phase) {
    case 0:
      for (int k = 0; k < kBossGridImages; ++k) {
        EffectActor* image = BossImage(*this, actor, actor.owner);
        if (image == nullptr) return 0;
        actor.children[k] = image;
        image->actor.DispPosX = kBossGridCorners[k][0];
        image->actor.DispPosY = kBossGridCorners[k][1];
        image->actor.DispPosZ = kBossGridCorners[k][2];
        image->actor.Status |= kBossMovingBit;
        Show(*image);
        PlayMotion(*image, kBossOnceRoutine, 6, 8 * k, 8 * k + 4);
      }
      PlayEffectSound(*this, kBossGridOpenSound);
      burst = 0;
      SetPhase(-1);
      return 1;
    case 1:
      // The four images start together with ranges of equal length, so the first one speaks for
      // the rest. Phase 0 ends the child if an image is missing, so the pointers used below are
      // set.
      if (BossMotionRuns(*this, actor.children[0])) return 1;
      for (int k = 0; k < kBossGridImages; ++k) {
        PlayMotion(*actor.children[k], kBossLoopRoutine, 4, 32 + 8 * k, 35 + 8 * k);
      }
      SetPhase(-1);
      return 1;
    case 2: {
      EffectActor* child = CreateChildFor(actor, 0, &BattleEffects::BurstChild, 0, 0);
      if (child == nullptr) return 0;
      // Bursts 0 to 4 take rows 0 to 4 and child slots 4 to 8, behind the images. Row 5 of the
      // same table belongs to the shots of the volley.
      child->argA = &kBurstRowsB[static_cast<std::size_t>(burst)];
      actor.children[kBossGridFirstBurst + burst] = child;
      if (game != nullptr) {
        game->screenFlash = 1;
        game->screenFlashColour = 0x7FFF;
      }
      PlayEffectSound(*this, kBossGridBurstSound);
      Wait(actor, 2);
      SetPhase(3);
      return 1;
    }
    case 3:
      if (game != nullptr) game->screenFlash = 0;
      // The flash is on for 2 frames and off for 8, so bursts come 10 frames apart. After the
      // fifth, the loop is left and the images hold for another 40.
      if (++burst < kBossGridBursts) {
        Wait(actor, 8);
        SetPhase(2);
        return 1;
      }
      Wait(actor, 40);
      SetPhase(-1);
      return 1;
    case 4:
      for (int k = 0; k < kBossGridImages; ++k) {
        // The opening range played backwards: image 1 opened from 8 to 12 and now closes from 12
        // to 8.
        PlayMotion(*actor.children[k], kBossOnceRoutine, 6, 8 * k + 4, 8 * k);
      }
      SetPhase(-1);
      return 1;
    default:
      // Waits for the bursts as well as for the closing images, so nothing is cut short when the
      // slots are freed.
      if (BossMotionRuns(*this, actor.children[0]) || AnyChildBusy(actor)) return 1;
      for (int i = 0; i < kEffectChildren; ++i) BossFreeChild(*this, actor, i);
      return 0;
  }
}

// ---- The volley.

std::int32_t BattleEffects::BossVolleyHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  std::int32_t& step = actor.work[0];
  switch (actor.phase) {
    case 0:
      BeginSpotlight(actor, kBossSpotlight, nullptr, 2, kBossHalves);
      BossPreload({kBossVolleyGlowSound, kBossVolleyShotSound, kBossVolleyImpactSound});
      if (!BossStartMotion(*this, actor, kBossVolleyMotionChild, kBossVolleyMotion)) return 0;
      Wait(actor, 185);
      SetPhase(-1);
      return 1;
    case 1: {
      // The landing points come out the same in every volley: the scatter in y is drawn from
      // a fixed seed (the small one in x from the game's generator).
      EffectRandomSeed = kBossVolleySeed;
      // The points lie in storage of the effects object, picked by the action's index, because the
      // two children keep reading them long after this call. Each row holds x and y in turn for
      // one half.
      std::int32_t(&points)[2][2 * kVolleyShots] = volleyPoints[IndexOf(actor)];
      for (int k = 0; k < kVolleyShots; ++k) {
        // The division drops the remainder, so the bands are uneven: k = 1, 2, 3 give 16, 48, 80.
        // The first half's shots spread rightwards from 544 and the second's leftwards from 912;
        // at k = 3 the bases are 624 and 832.
        const std::int32_t band = (23 * k / 12) * 16;
        points[0][2 * k] = host::NextRandom() % 32 + band + 544;
        points[1][2 * k] = host::NextRandom() % 32 - band + 912;
        // Keep the order of these two draws. They share the seeded sequence, so swapping them or
        // adding another would move the landing points.
        points[0][2 * k + 1] = NextRandom() % 128 + 208;
        points[1][2 * k + 1] = NextRandom() % 128 + 208;
      }
      for (int half = 0; half < 2; ++half) {
        EffectActor* child =
            CreateChildFor(actor, kBossHalves[half], &BattleEffects::VolleyChild, 0, 0);
        if (child == nullptr) return 0;
        child->argA = points[half];
        // Both halves are made at once but held back, so that phases 2 and 3 can let them go in
        // turn.
        child->flags |= kEffectPaused;
        actor.children[kBossVolleyFirstHalf + half] = child;
      }
      SetPhase(-1);
      return 1;
    }
    case 2:
    case 3:
      // Phase 2 releases the first half and phase 3 the second, 55 frames later. The jolts begin
      // 43 frames after that.
      actor.children[kBossVolleyFirstHalf + actor.phase - 2]->flags &= ~kEffectPaused;
      Wait(actor, actor.phase == 2 ? 55 : 43);
      step = 0;
      SetPhase(-1);
      return 1;
    case 4:
    case 5:
      // Phases 4 and 5 each shake the picture 16 times, two frames a step, and then rest for 28
      // and 30 frames. `step` goes back to 0 in between so that the second bout runs in full.
      BossRect(step % 2 == 0 ? kBossVolleyJoltX : 0);
      if (++step < kBossVolleyJolts) {
        Wait(actor, kBossJoltFrames);
        return 1;
      }
      Wait(actor, kBossVolleyRests[actor.phase - 4]);
      step = 0;
      SetPhase(-1);
      return 1;
    case 6:
      BossHitAll(*this, actor);
      SetPhase(-1);
      return 1;
    default:
      return AnyChildBusy(actor) ? 1 : 0;
  }
}

std::int32_t BattleEffects::VolleyChild(EffectActor& actor, std::int32_t, std::int32_t) {
  std::int32_t& shot = actor.work[0];
  const std::int32_t* points = EffectArgAs<std::int32_t*>(actor.argA);
  if (points == nullptr) return 0;
  // The half is the slot the volley gave as this child's target, so one routine serves both arms.
  const std::int32_t half = EffectFirstTarget(actor);
  switch (actor.phase) {
    case 0: {
      const ArmPoint muzzle = BossMuzzle(half);
      // The child keeps a pointer to these values, so they need storage that outlasts the call.
      // The shots use the same array under their own indexes.
      BurstParams& glow = volleyBursts[IndexOf(actor)];
      // The half's aim stands in the inner colour's blue word.
      glow = {muzzle.x + 16, muzzle.y + 16, 70, 128, 90, 0, 0, 0, 64, 32,
              BossAim(half), 128,           0,  50,  1};
      EffectActor* child = CreateChildFor(actor, half, &BattleEffects::ImplodeChild, 0, 0);
      if (child == nullptr) return 0;
      child->argA = static_cast<const BurstParams*>(&glow);
      actor.children[kBossVolleyGlowChild] = child;
      PlayEffectSound(*this, kBossVolleyGlowSound);
      shot = 0;
      Wait(actor, 90);
      SetPhase(-1);
      return 1;
    }
    case 1: {
      EffectActor* child = CreateChildFor(actor, half, &BattleEffects::ShotChild, points[2 * shot],
                                          points[2 * shot + 1]);
      if (child == nullptr) return 0;
      actor.children[shot] = child;
      // There is no wait here, so one shot is created per call until the count is reached. Each
      // gets its landing point as its two arguments.
      if (++shot == kVolleyShots) SetPhase(-1);
      return 1;
    }
    default:
      if (AnyChildBusy(actor)) return 1;
      // The bound is inclusive because the glow sits in the slot just past the last shot.
      for (int i = 0; i <= kBossVolleyGlowChild; ++i) BossFreeChild(*this, actor, i);
      return 0;
  }
}

std::int32_t BattleEffects::ShotChild(EffectActor& actor, std::int32_t x, std::int32_t y) {
  BurstParams& impact = volleyBursts[IndexOf(actor)];
  switch (actor.phase) {
    case 0: {
      // A private copy of the row, because each shot writes its own landing point into it. The
      // burst is made now but paused, so it is ready when the shot lands.
      impact = kBurstRowsB[5];
      EffectActor* burst = CreateChildFor(actor, 0, &BattleEffects::BurstChild, 0, 0);
      if (burst == nullptr) return 0;
      burst->argA = static_cast<const BurstParams*>(&impact);
      burst->flags |= kEffectPaused;
      actor.children[kBossShotBurstChild] = burst;
      Show(actor);
      PlayMotion(actor, kBossLoopRoutine, 4, 0, 3);
      SetPhase(-1);
      return 1;
    }
    case 1: {
      const BattleUnit* half = EffectUnitAt(*this, EffectFirstTarget(actor));
      // The shot leaves from the position of the half, not from its muzzle. If the unit is not
      // found, it starts from where the shot's own actor stands.
      const Actor& from = half != nullptr ? half->actor.actor : actor.actor;
      actor.actor.DispPosX = actor.move.fromX = from.DispPosX;
      actor.actor.DispPosY = actor.move.fromY = from.DispPosY;
      actor.actor.DispPosZ = actor.move.fromZ = kBossShotStartZ;
      actor.move.toX = x;
      actor.move.toY = y;
      actor.move.toZ = kBossShotEndZ;
      BeginMove(actor, -1, 2, kBossShotSpeed, 0);
      PlayEffectSound(*this, kBossVolleyShotSound);
      SetPhase(-1);
      return 1;
    }
    case 2: {
      if (!StepLinear(actor)) return 1;
      const POINT screen = BossScreenPoint(x + 16, y + 8);
      impact = kBurstRowsB[5];
      // The landing point goes in before the burst is released below, so the burst does not run
      // with the position of the table row. It is worked out on landing, with the scroll of that
      // moment.
      impact.x = screen.x;
      impact.y = screen.y;
      if (EffectActor* burst = actor.children[kBossShotBurstChild]; burst != nullptr) {
        burst->flags &= ~kEffectPaused;
        Show(*burst);
        Follow(*burst, ActorNumber(actor));
        SetFollowOffset(*burst, 0, -64, 64);
        PlayMotion(*burst, kBossOnceRoutine, 4, 8, 12);
      }
      PlayMotion(actor, kBossOnceRoutine, 4, 16, 20);
      PlayEffectSound(*this, kBossVolleyImpactSound);
      SetPhase(-1);
      return 1;
    }
    default:
      // The end waits on the shot's own picture, not on the burst. Both play a range of 4 at the
      // same rate from the same call, so the burst's picture has had its time when it is freed.
      if (EffectMotionRuns(*this, actor.actor)) return 1;
      BossFreeChild(*this, actor, kBossShotBurstChild);
      return 0;
  }
}
