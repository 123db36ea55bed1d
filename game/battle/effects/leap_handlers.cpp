// Actions that carry images of the acting unit, or the unit itself, across the field: leaps
// onto each target, afterimages dashing in, a blink to a free cell beside the target, and
// relocations to the action's chosen cell.
#include <cstdint>
#include <cstdlib>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/grid/unit_movement.h"
#include "game/battle/shapes/quad_shapes.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/directions.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"

namespace {

constexpr std::int32_t kLeapAboveLayers = 0x2000;
// A unit actor's bit that the blink clears when the unit lands.
constexpr std::int32_t kLeapBlinkBit = 0x20;
constexpr std::int32_t kLeapWhite = 0x207FFF;
constexpr std::int32_t kLeapStrikeSound = 0x7015;
constexpr std::int32_t kLeapJumpSound = 0x7014;
constexpr std::int32_t kLeapLandSound = 0x702E;
constexpr std::int32_t kDashRiseSound = 0x7033;
constexpr std::int32_t kDashHitSound = 0x7034;
constexpr std::int32_t kBlinkSound = 0x7064;
// The magic whose effect follows a dash on the same target.
constexpr std::int32_t kDashFollowUpMagic = 4;
// Fifteen frames of own clock have passed once it is above this.
constexpr std::uint32_t kLeapFifteenFrames = 3839;
// Display units along one cell, used to turn cell coordinates into display positions: cell 10 lies
// at 160.
constexpr std::int32_t kLeapCell = 16;

// The layer bit is added only when sceneKind is 0; in other scenes, or with no Game, the actor is
// merely shown. It is set after Show, on top of whatever status Show leaves.
void LeapShowAboveLayers(BattleEffects& effects, EffectActor& actor) {
  effects.Show(actor);
  const Game* game = Game::Instance();
  if (game != nullptr && game->sceneKind == 0) actor.actor.Status |= kLeapAboveLayers;
}

// Displaces an actor without touching its display position. BlinkHandler lifts the caster this way
// and has to zero the offset again on both of its closing paths.
void LeapOffset(Actor& actor, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  actor.Vector[0] = dx;
  actor.Vector[1] = dy;
  actor.Vector[2] = dz;
}

// A companion image that belongs to the action's tree, so it is freed with it.
EffectActor* LeapCompanion(BattleEffects& effects, EffectActor& actor, std::int32_t target,
                           int child) {
  EffectActor* image = effects.CreateCompanion(actor, target, 0, 0);
  if (image == nullptr) return nullptr;
  // The parent is the root of the tree, while the slot in the actor's own children gives its
  // handler direct access to the image. On failure the slot keeps what it held.
  image->parent = &effects.Root(actor);
  actor.children[child] = image;
  return image;
}

void LeapMoveFrom(EffectMove& move, const Actor& actor) {
  move.fromX = actor.DispPosX;
  move.fromY = actor.DispPosY;
  move.fromZ = actor.DispPosZ;
}

}  // namespace

// Makes one paused LeapChild for each target, sets them off one after another, and waits for them
// all before any result is shown, so the blows count together at the end.
std::int32_t BattleEffects::LeapStrikeHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // Entry 0 of targets is the number of targets and the slots follow from entry 1. The number is
  // held between 0 and kEffectChildren because each target takes one place in children.
  const std::int32_t count =
      actor.targets[0] < 0
          ? 0
          : (actor.targets[0] > kEffectChildren ? kEffectChildren : actor.targets[0]);
  switch (actor.phase) {
    case 0:
      BeginSpotlight(actor, 16, nullptr, 0, nullptr);
      break;
    case 1:
      for (std::int32_t k = 0; k < count; ++k) {
        EffectActor* child =
            CreateChildFor(actor, actor.targets[1 + k], &BattleEffects::LeapChild, 0, 0);
        if (child == nullptr) return 0;
        // Each child waits here until phase 2 clears the bit, so no leap starts before all of them
        // have been made.
        child->flags |= kEffectPaused;
        actor.children[k] = child;
      }
      actor.work[0] = 0;
      break;
    case 2:
      // One leap set off every 12 frames.
      if (actor.work[0] < count) {
        if (EffectActor* child = actor.children[actor.work[0]]; child != nullptr) {
          child->flags &= ~kEffectPaused;
        }
        ++actor.work[0];
        // With three targets the leaps start at 0, 12 and 24 frames. After the last one there is
        // no wait, and the phase moves on at once.
        if (actor.work[0] < count) {
          Wait(actor, 12);
          return 1;
        }
      }
      break;
    case 3:
      if (AnyChildBusy(actor)) return 1;
      PlayEffectSound(*this, kLeapStrikeSound);
      for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t target = actor.targets[1 + k];
        ShowResult(*this, actor, target, 1, -1);
        if (battle != nullptr) Knockback(*battle, actor.owner, target, 2);
      }
      return 0;
    default:
      // Ended early: a leap may have been shaking the view.
      SetPictureRect(kEffectWholePicture);
      return 0;
  }
  // A case that breaks moves on to the next phase here. A case that returns 1 by itself is run
  // again in the same phase, or in the one it has set.
  SetPhase(-1);
  return 1;
}

// One leap: the actor gathers itself on the caster, climbs out with two companion images behind
// it, comes down on its first target, and shakes the view on landing. The parent shows the
// results, not this child.
std::int32_t BattleEffects::LeapChild(EffectActor& actor, std::int32_t, std::int32_t) {
  Actor& self = actor.actor;
  // Phase 0 fills these two slots after they are read here, so a and b may be used only from later
  // calls on.
  EffectActor* a = actor.children[0];
  EffectActor* b = actor.children[1];
  switch (actor.phase) {
    case 0:
      if (LeapCompanion(*this, actor, EffectFirstTarget(actor), 0) == nullptr ||
          LeapCompanion(*this, actor, EffectFirstTarget(actor), 1) == nullptr) {
        return 0;
      }
      Show(actor);
      Follow(actor, actor.owner);
      SetFollowOffset(actor, 0, -32, 32);
      // Phase 1 adds one before the pattern is shown, so -1 makes it start at 0. Patterns 0, 1 and
      // 2 stay for 4 frames each and pattern 3 for 10.
      self.PtnNo = -1;
      break;
    case 1:
      ++self.PtnNo;
      if (self.PtnNo < 3) {
        Wait(actor, 4);
        return 1;
      }
      Wait(actor, 10);
      break;
    case 2:
      SetFollowOffset(actor, 0, -24, 24);
      Wait(actor, 8);
      break;
    case 3: {
      ClearFollowOffset(actor);
      Unfollow(actor);
      self.Status |= kLeapMovingBit;
      // The images follow this actor by its own number instead of the caster, so StepLinear has to
      // move just the actor and both images come along at their offsets.
      const std::int32_t me = ActorNumber(actor);
      const std::int32_t offsets[2][3] = {{0, 24, -25}, {0, 48, -50}};
      EffectActor* images[2] = {a, b};
      for (int i = 0; i < 2; ++i) {
        Show(*images[i]);
        Follow(*images[i], me);
        SetFollowOffset(*images[i], offsets[i][0], offsets[i][1], offsets[i][2]);
        images[i]->actor.PtnNo = 19;
      }
      b->actor.Blend = 16;
      LeapMoveFrom(actor.move, self);
      actor.move.toX = self.DispPosX;
      // Height is gained by taking from y and adding the same to z, so the climb changes both by
      // 400 while x stays put.
      actor.move.toY = self.DispPosY - 400;
      actor.move.toZ = self.DispPosZ + 400;
      SetMoveTime(actor, 15);
      actor.work[0] = 0;
      PlayEffectSound(*this, kLeapJumpSound);
      break;
    }
    case 4: {
      // This phase sees two moves end, and work[0] tells them apart: 0 means the climb is done and
      // the fall is to be set up, 1 means the fall is done and the landing follows.
      if (!StepLinear(actor)) return 1;
      const BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor));
      // With no unit in the slot the goal is the actor itself, so the fall starts and ends where
      // the climb stopped.
      const Actor& goal = target != nullptr ? target->actor.actor : self;
      if (actor.work[0] == 0) {
        // Down from above the target.
        actor.move.fromX = goal.DispPosX;
        actor.move.fromY = self.DispPosY;
        actor.move.fromZ = self.DispPosZ;
        actor.move.toX = goal.DispPosX;
        actor.move.toY = goal.DispPosY;
        actor.move.toZ = goal.DispPosZ;
        SetMoveTime(actor, 15);
        // The signs are the reverse of those used for the climb: the images hung below the rising
        // actor and now hang above the falling one, so they trail it both ways.
        SetFollowOffset(*a, 0, -24, 23);
        SetFollowOffset(*b, 0, -48, 46);
        actor.work[0] = 1;
        return 1;
      }
      // The goal is read afresh on this call, so the actor lands where the target is now, even if
      // it has moved since the fall began.
      self.DispPosX = goal.DispPosX;
      self.DispPosY = goal.DispPosY;
      self.DispPosZ = goal.DispPosZ;
      PlayMotion(actor, 7, 4, 4, 8);
      PlayMotion(*a, 7, 4, 10, 14);
      Hide(*b);
      SetFollowOffset(*a, 0, -64, 64);
      PlayEffectSound(*this, kLeapLandSound);
      actor.work[1] = 0;
      break;
    }
    case 5: {
      // The landing shakes the view: up, down, then still.
      constexpr std::int32_t kShake[3][4] = {{0, 0, 512, 224}, {0, 96, 512, 320}, {0, 0, 512, 320}};
      // work[1] counts the rectangles shown, each held for 2 frames. After the third, the phase
      // waits for the landing motion and ends the child from here, without going through SetPhase.
      if (actor.work[1] < 3) {
        const std::int32_t* rect = kShake[actor.work[1]];
        SetPictureRect(rect[0], rect[1], rect[2], rect[3]);
        ++actor.work[1];
        Wait(actor, 2);
        return 1;
      }
      return EffectMotionRuns(*this, self) ? 1 : 0;
    }
    default:
      SetPictureRect(kEffectWholePicture);
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// The actor rises above the caster, then hands over to two images that dash at the first target
// one after the other. Phases 3 and 4 run once for each image, and the result, the knockback and
// the follow-up magic come after the second hit.
std::int32_t BattleEffects::DashHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  Actor& self = actor.actor;
  switch (actor.phase) {
    case 0:
      // The images come first, so running out of actors ends the action before the spotlight or
      // the sound has begun.
      for (int i = 0; i < 2; ++i) {
        EffectActor* image = LeapCompanion(*this, actor, actor.owner, i);
        if (image == nullptr) return 0;
        Follow(*image, actor.owner);
      }
      BeginSpotlight(actor, 16, nullptr, 0, nullptr);
      LeapShowAboveLayers(*this, actor);
      Follow(actor, actor.owner);
      PlayMotion(actor, 2, 4, 0, 3);
      ResetClock();
      PlayEffectSound(*this, kDashRiseSound);
      break;
    case 1:
      // 31 frames of rising above the caster.
      if (actor.clock < 7936) {
        // The clock runs 256 to a frame. The height goes from 16 at frame 0 through 32 at frame 15
        // to 48 at frame 30, the last frame below the limit of 7936.
        const std::int32_t h = static_cast<std::int32_t>(actor.clock / 256) * 32 / 30 + 16;
        SetFollowOffset(actor, 0, -h, h);
        return 1;
      }
      Wait(actor, 20);
      break;
    case 2:
      for (int i = 0; i < 2; ++i) {
        EffectActor& image = *actor.children[i];
        // Each image has to let go of the caster before it is given the risen actor's position.
        // The actor is hidden once both images stand in its place.
        Unfollow(image);
        image.actor.DispPosX = self.DispPosX;
        image.actor.DispPosY = self.DispPosY;
        image.actor.DispPosZ = self.DispPosZ;
        image.actor.Status |= kLeapMovingBit;
        Show(image);
        PlayMotion(image, 2, 4, 0, 3);
      }
      Hide(actor);
      // Picks the image that is dashing, 0 and then 1.
      actor.work[0] = 0;
      break;
    case 3: {
      EffectActor& image = *actor.children[actor.work[0]];
      ClearFollowOffset(image);
      // Both dashes start from the hidden actor, which stays at the top of the rise. With no unit
      // in the target slot it is the goal as well, and the image goes nowhere.
      LeapMoveFrom(image.move, self);
      const BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor));
      const Actor& goal = target != nullptr ? target->actor.actor : self;
      image.move.toX = goal.DispPosX;
      image.move.toY = goal.DispPosY;
      image.move.toZ = goal.DispPosZ;
      BeginMove(image, EffectFirstTarget(actor), 2, 12, 0);
      break;
    }
    case 4: {
      EffectActor& image = *actor.children[actor.work[0]];
      if (!StepLinear(image)) return 1;
      if (BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor)); target != nullptr) {
        target->RequestColour(kLeapWhite, 64, 3);
      }
      PlayEffectSound(*this, kDashHitSound);
      Hide(image);
      if (actor.work[0] == 0) {
        actor.work[0] = 1;
        // Goes back to aim the second image. Returning here matters, because the SetPhase below
        // the switch would move on from phase 3 at once.
        SetPhase(3);
        return 1;
      }
      Wait(actor, 30);
      break;
    }
    case 5: {
      const std::int32_t target = EffectFirstTarget(actor);
      PlayEffectSound(*this, kLeapStrikeSound);
      ShowResult(*this, actor, target, 1, -1);
      if (battle != nullptr) Knockback(*battle, actor.owner, target, 2);
      for (int i = 0; i < 2; ++i) {
        if (actor.children[i] != nullptr) FreeTree(actor.children[i]);
        // A cleared slot keeps later phases and the cleanup from reaching a freed image.
        actor.children[i] = nullptr;
      }
      // The follow-up runs on its own and reports its end to nobody; with no actor free it is
      // skipped (the blow has landed already).
      if (EffectActor* next = AllocActor(actor.owner, kDashFollowUpMagic); next != nullptr) {
        TargetList targets;
        targets.count = 1;
        targets.slots[0] = target;
        EffectStart start;
        start.actor = next;
        start.owner = actor.owner;
        start.targets = &targets;
        start.magic = kDashFollowUpMagic;
        start.mode = actor.mode;
        start.flags = kEffectTopLevel;
        StartActor(start);
        // Cleared after StartActor, so that whatever StartActor leaves in the field does not
        // stand.
        next->notifyOwner = 0;
      }
      Wait(actor, 30);
      break;
    }
    case 6:
      return AnyChildBusy(actor) ? 1 : 0;
    default:
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Gives the first candidate that is on the grid, has a usable height and is unoccupied, as x, y
// and height. On false the caller's cell is left as it was.
bool BattleEffects::FindBlinkCell(const EffectActor& actor, std::int32_t (&cell)[3]) const {
  // Right, down, then up of the target.
  constexpr std::int32_t kBlinkDirections[3] = {4, 6, 2};
  if (battle == nullptr) return false;
  const BattleUnit* target = EffectUnitAt(*this, EffectFirstTarget(actor));
  if (target == nullptr) return false;
  const Actor& at = target->actor.actor;
  const BattleGrid& grid = battle->grid;
  for (const std::int32_t direction : kBlinkDirections) {
    DirectionPair vector{};
    DirectionVector(vector, direction);
    // The sideways part of the step counts double, so a candidate to the right is further off in
    // columns than one above or below is in rows.
    const std::int32_t column = at.X - grid.originX + 2 * vector.dx;
    // A grid row is y plus height, and the height is taken off again below. With the origin at 0,
    // a target at Y 10 and Z 2 and a dy of 1 give row 13; a candidate of height 3 there has y 10.
    const std::int32_t row = at.Y + at.Z - grid.originY + vector.dy;
    // A candidate off the grid's columns or rows is no cell at all.
    const GridCell* candidate = grid.At(column, row);
    if (candidate == nullptr) continue;
    const std::int32_t h = candidate->height;
    // Height 0 is refused outright. Otherwise the cell may differ from the target by two levels at
    // most, so a target at Z 3 accepts heights 1 to 5.
    if (h == 0 || std::abs(h - at.Z) > 2) continue;
    const std::int32_t x = column + grid.originX;
    const std::int32_t y = grid.originY + row - h;
    if (battle->Occupant(actor.owner, x, y, h) >= 0) continue;
    cell[0] = x;
    cell[1] = y;
    cell[2] = h;
    return true;
  }
  return false;
}

// The caster is lifted and hidden while two white copies of it fly apart, then close in on a cell
// beside the target, where the caster is shown again. The cell is chosen once in phase 0 and
// carried in work[1] to work[3].
std::int32_t BattleEffects::BlinkHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  if (caster == nullptr) return 0;
  Actor& body = caster->actor.actor;
  // Taken before the switch, so a ResetClock inside a phase shows in this value from the next call
  // on.
  const auto frames = static_cast<std::int32_t>(actor.clock / 256);
  switch (actor.phase) {
    case 0: {
      std::int32_t cell[3] = {};
      // With no free cell the action ends before the caster has been changed in any way.
      if (!FindBlinkCell(actor, cell)) return 0;
      actor.work[1] = cell[0];
      actor.work[2] = cell[1];
      actor.work[3] = cell[2];
      if (LeapCompanion(*this, actor, EffectFirstTarget(actor), 0) == nullptr ||
          LeapCompanion(*this, actor, EffectFirstTarget(actor), 1) == nullptr) {
        return 0;
      }
      caster->StopMotion(0);
      ResetClock();
      SetPhase(-1);
      return 1;
    }
    case 1:
      if (actor.clock <= kLeapFifteenFrames) {
        // The limit lets frames reach 14 at most, so the lift ends at 22. Phase 2 starts the
        // images at the full 24.
        const std::int32_t v = frames * 24 / 15;
        LeapOffset(body, 0, -v, v);
        return 1;
      }
      Wait(actor, 15);
      break;
    case 2: {
      PlayEffectSound(*this, kBlinkSound);
      actor.move.fromX = body.DispPosX;
      actor.move.fromY = body.DispPosY - 24;
      actor.move.fromZ = body.DispPosZ + 24;
      for (int i = 0; i < 2; ++i) {
        EffectActor& image = *actor.children[i];
        // With the caster's chips and current pattern, each image shows the very stance the caster
        // was stopped in.
        image.actor.actorChips = body.actorChips;
        image.actor.PtnNo = body.PtnNo;
        image.actor.DispPosX = actor.move.fromX;
        image.actor.DispPosY = actor.move.fromY;
        image.actor.DispPosZ = actor.move.fromZ;
        image.actor.Color = kLeapWhite;
        image.actor.Status |= kLeapMovingBit;
        LeapShowAboveLayers(*this, image);
      }
      body.Status |= kHiddenStatus;
      ResetClock();
      break;
    }
    case 3:
    case 4: {
      // Both phases share one path: 3 spreads the images from the old place, and 4 runs the same
      // figures backwards around the new one.
      const bool apart = actor.phase == 3;
      if (actor.clock <= kLeapFifteenFrames) {
        // At frame 5 the spread is 106. Flying apart, that gives a distance of 106 and a blend of
        // 10; closing in, a distance of 214 and a blend of 21.
        const std::int32_t spread = frames * 320 / 15;
        const std::int32_t d = apart ? spread : 320 - spread;
        const std::int32_t blend = apart ? frames * 31 / 15 : 31 - frames * 31 / 15;
        actor.children[0]->actor.DispPosX = actor.move.fromX - d;
        actor.children[1]->actor.DispPosX = actor.move.fromX + d;
        for (int i = 0; i < 2; ++i) {
          actor.children[i]->actor.DispPosY = actor.move.fromY;
          actor.children[i]->actor.DispPosZ = actor.move.fromZ;
          actor.children[i]->actor.Blend = blend;
        }
        return 1;
      }
      if (apart) {
        // They close in on the cell found beside the target.
        actor.move.fromX = actor.work[1] * kLeapCell;
        actor.move.fromY = actor.work[2] * kLeapCell;
        actor.move.fromZ = actor.work[3] * kLeapCell;
        // Counting from frame 0 again, phase 4 opens with the images 320 to either side and a
        // blend of 31, which is where phase 3 was heading.
        ResetClock();
        break;
      }
      Hide(*actor.children[0]);
      Hide(*actor.children[1]);
      if (Game* game = Game::Instance(); game != nullptr) {
        game->SetActorPos(body, actor.work[1], actor.work[2], actor.work[3], -1, true);
      }
      // Shown again only after SetActorPos, so the caster does not flash up on the cell it left.
      body.Status &= ~kHiddenStatus;
      // A fallen caster is not put into its idle motion, and its blink bit stays as it is.
      if ((caster->flags & kUnitFallen) == 0) {
        caster->PlayIdle(1.0F);
        body.Status &= ~kLeapBlinkBit;
      }
      LeapOffset(body, 0, 0, 0);
      return 0;
    }
    default:
      // Ended early: the caster is shown where it stood.
      body.Status &= ~kHiddenStatus;
      LeapOffset(body, 0, 0, 0);
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Moves the caster to the action's chosen cell between two children: one plays the vanishing, the
// other, paused until the move is made, the return. The caster is both source and target of the
// status roll.
std::int32_t BattleEffects::RelocateHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  if (caster == nullptr || battle == nullptr) return 0;
  switch (actor.phase) {
    case 0: {
      // Any answer but kStatusTaken counts as a miss, and the action ends before a child exists or
      // the caster is touched.
      if (RollStatus(*battle, actor.owner, actor.owner, actor.mode, actor.magic, 0) !=
          kStatusTaken) {
        ShowMiss(*this, actor.owner);
        lingerFrames = 20;
        return 0;
      }
      // Read before either child has run. ReappearChild passes it on to the battle's PlayMotion,
      // while VanishChild ignores it.
      const std::int32_t blend = caster->actor.actor.Blend;
      EffectActor* vanish =
          CreateChildFor(actor, actor.owner, &BattleEffects::VanishChild, blend, 0);
      if (vanish == nullptr) return 0;
      actor.children[0] = vanish;
      EffectActor* reappear =
          CreateChildFor(actor, actor.owner, &BattleEffects::ReappearChild, blend, 0);
      if (reappear == nullptr) return 0;
      reappear->flags |= kEffectPaused;
      actor.children[1] = reappear;
      PlayEffectSound(*this, kBlinkSound);
      break;
    }
    case 1: {
      // The move waits for the vanishing to finish, and the second child is released only after
      // the move, because it takes its positions from the caster's new cell.
      if (IsBusy(*actor.children[0])) return 1;
      if (Game* game = Game::Instance(); game != nullptr) {
        game->SetActorPos(caster->actor.actor, actor.targets[kEffectTargetCell],
                          actor.targets[kEffectTargetCell + 1],
                          actor.targets[kEffectTargetCell + 2], -1, true);
      }
      actor.children[1]->flags &= ~kEffectPaused;
      PlayEffectSound(*this, kBlinkSound);
      break;
    }
    case 2:
      return AnyChildBusy(actor) ? 1 : 0;
    default:
      return 0;
  }
  SetPhase(-1);
  return 1;
}

// Plays its own motion over the caster while the battle plays one on the caster's actor. The child
// ends with its own motion and does not wait for the caster's.
std::int32_t BattleEffects::VanishChild(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  if (caster == nullptr || battle == nullptr) return 0;
  switch (actor.phase) {
    case 0: {
      const Actor& body = caster->actor.actor;
      actor.actor.DispPosX = body.DispPosX;
      actor.actor.DispPosY = body.DispPosY;
      actor.actor.DispPosZ = body.DispPosZ;
      actor.actor.Status |= kLeapMovingBit;
      Show(actor);
      PlayMotion(actor, 7, 5, 16, 24);
      battle->PlayMotion(caster->actor.actor, 8, false, 32, 32);
      SetPhase(-1);
      return 1;
    }
    default:
      return EffectMotionRuns(*this, actor.actor) ? 1 : 0;
  }
}

std::int32_t BattleEffects::ReappearChild(EffectActor& actor, std::int32_t a, std::int32_t) {
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  if (caster == nullptr || battle == nullptr) return 0;
  Actor& body = caster->actor.actor;
  switch (actor.phase) {
    case 0:
      PlayMotion(actor, 7, 5, 0, 8);
      battle->PlayMotion(body, 8, false, a, 32);
      // From here to the end of the descent the display position is written by hand. The last step
      // of phase 1 turns these two bits round again and clears the held bit too.
      body.Status = (body.Status | kLeapMovingBit) & ~kLeapOffsetBit;
      caster->SetBlend(0);
      actor.actor.DispPosX = body.DispPosX;
      actor.actor.DispPosY = body.DispPosY;
      actor.actor.DispPosZ = body.DispPosZ;
      actor.actor.Status |= kLeapMovingBit;
      Show(actor);
      ResetClock();
      SetPhase(-1);
      return 1;
    case 1: {
      // 33 frames of settling down onto the cell while the white glow fades.
      const bool settling = actor.clock < 8448;
      if (settling) {
        const auto t = static_cast<std::int32_t>(actor.clock / 256);
        // At t 0 the caster is 32 above its cell and at t 32 exactly on it: for Y 10, y runs from
        // 128 to 160 while z sinks by the same 32.
        body.DispPosY = kLeapCell * body.Y + t - 32;
        body.DispPosZ = kLeapCell * body.Z - t + 32;
        FadeUnitColour(*caster, kLeapWhite, 0, 32, t, 512, 2);
      }
      // A motion shorter than the descent would leave the caster hanging above its cell.
      if (settling || EffectMotionRuns(*this, actor.actor)) return 1;
      caster->PlayIdle(1.0F);
      body.Status = (body.Status | kLeapOffsetBit) & ~(kLeapHeldBit | kLeapMovingBit);
      return 0;
    }
    default:
      return 0;
  }
}

namespace {

// The portal's quad: the actor's block.
QuadShape* PortalQuad(const EffectActor& actor) {
  // The kind is checked before the cast, so a block of another kind gives null instead of being
  // taken for a quad.
  return actor.blockKind == EffectBlockKind::kOther ? static_cast<QuadShape*>(actor.block)
                                                    : nullptr;
}

// Clearing both the block and its kind means a second call finds no quad to release.
void PortalRelease(EffectActor& actor) {
  if (QuadShape* quad = PortalQuad(actor); quad != nullptr) quad->Release();
  actor.block = nullptr;
  actor.blockKind = EffectBlockKind::kNone;
}

// The screen point of the actor's display position; the quad stands 16 right and below it.
POINT PortalPoint(const Actor& actor) {
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  // Without a Game or a scene the scroll counts as 0.
  const POINT at = MapToScreen(actor.DispPosX, actor.DispPosY, map != nullptr ? map->scrollX : 0,
                               map != nullptr ? map->scrollY : 0);
  return POINT{at.x + 16, at.y + 16};
}

// Fifteen frames at 256 to a frame, used for the opening and once more for the closing.
constexpr std::int32_t kPortalOpening = 3840;
// Held on the caster from phase 0 until the portal has closed or the action is ended early.
constexpr std::int32_t kPortalCasterBit = 0x2;

}  // namespace

// A quad opens where the caster stands, the caster is moved to the chosen cell, and the quad
// closes at the new place. The caster is looked up on each call and may be missing after phase 0,
// so later phases test body and still close and release the quad.
std::int32_t BattleEffects::PortalHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  Actor* body = caster != nullptr ? &caster->actor.actor : nullptr;
  const auto t = static_cast<std::int32_t>(actor.clock);
  switch (actor.phase) {
    case 0: {
      if (body == nullptr) return 0;
      // Made before the caster's bit is set, so a failure here leaves nothing to undo.
      QuadShape* quad = QuadShape::Create(0, 0, 64, 128);
      if (quad == nullptr) return 0;
      actor.block = quad;
      actor.blockKind = EffectBlockKind::kOther;
      body->Status |= kPortalCasterBit;
      const POINT at = PortalPoint(*body);
      actor.work[0] = at.x;
      actor.work[1] = at.y;
      ResetClock();
      PlayEffectSound(*this, kBlinkSound);
      quad->Update(at.x, at.y, kPortalOpening, 0);
      break;
    }
    case 1:
      if (t <= kPortalOpening) {
        PortalQuad(actor)->Update(actor.work[0], actor.work[1], kPortalOpening, t);
        return 1;
      }
      if (Game* game = Game::Instance(); game != nullptr && body != nullptr) {
        game->SetActorPos(*body, actor.targets[kEffectTargetCell],
                          actor.targets[kEffectTargetCell + 1],
                          actor.targets[kEffectTargetCell + 2], -1, true);
      }
      if (body != nullptr) {
        // Worked out again because the caster has just moved; the closing quad stands at the new
        // point.
        const POINT at = PortalPoint(*body);
        actor.work[0] = at.x;
        actor.work[1] = at.y;
      }
      ResetClock();
      break;
    case 2:
      if (t <= kPortalOpening) {
        // The opening run backwards: t 960 gives 2880, and t 3840 gives 0.
        PortalQuad(actor)->Update(actor.work[0], actor.work[1], kPortalOpening, kPortalOpening - t);
        return 1;
      }
      if (body != nullptr) body->Status &= ~kPortalCasterBit;
      if (battle != nullptr && body != nullptr) {
        // Whoever overlaps the spot the caster arrived on makes way, one cell down. The push
        // finds its way on a grid without the caster: the caster's own footprint covers the
        // cell an overlapping unit starts from and would hold it where it stands.
        bool overlapping[kBattleSlots] = {};
        // All overlaps are noted before the first push, so a unit that has been moved cannot
        // change who is counted.
        for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
          overlapping[slot] = slot != actor.owner && battle->units[slot] != nullptr &&
                              battle->UnitDistance(actor.owner, slot, -1) <= 0;
        }
        // The whole status is saved and put back, so a kOutOfWay bit that was set beforehand
        // survives the pushes.
        const std::int32_t status = body->Status;
        body->Status |= kOutOfWay;
        for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
          if (overlapping[slot]) battle->PushUnit(slot, 6, 1);
        }
        body->Status = status;
      }
      PortalRelease(actor);
      return 0;
    default:
      // Ended early: the quad goes and the caster is itself again.
      if (body != nullptr) body->Status &= ~kPortalCasterBit;
      PortalRelease(actor);
      return 0;
  }
  SetPhase(-1);
  return 1;
}
