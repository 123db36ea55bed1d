// Barrages: many falling or flying objects, one child each, released on a schedule; the
// action's damage lands only after the last of them has finished.
#include <algorithm>
#include <cmath>

#include "game/battle/control/battle.h"
#include "game/battle/effects/barrage_tables.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/shapes/meteor_shapes.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/sine_table.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"

namespace {

constexpr std::int32_t kBarrageSpotlight = 16;
constexpr std::int32_t kBarrageImpactSound = 0x7015;
constexpr std::int32_t kBarrageKnock = 2;
// MissileChild and RockChild end on EffectMotionRuns after playing this routine; the looping one
// below is never waited for, but kept for a counted Wait and then replaced by the next PlayMotion.
constexpr std::int32_t kOnceRoutine = 7;
constexpr std::int32_t kLoopRoutine = 4;
// Drawn above the field's layers while the scene is a plain field.
constexpr std::int32_t kBarrageOnTop = 0x2000;
constexpr std::int32_t kBarrageMotionThread = 0;

constexpr std::int32_t kMeteors = 10;
// Checked once, before the meteor takes any actor. It then uses three for the fall and, after
// freeing those, four for the explosion.
constexpr std::int32_t kMeteorFreeNeeded = 5;
constexpr std::int32_t kMeteorFallFrames = 12;
// The display units are 16 to a cell, so this is 20 cells, the same height the glide's start adds
// to the caster's Z.
constexpr std::int32_t kMeteorLift = 320;
constexpr std::int32_t kMeteorTrailStep = 62;
constexpr std::int32_t kMeteorPattern = 64;
constexpr std::int32_t kMeteorSound = 0x7035;
// Compared with the actor's clock, like the rock and pillar units below, and not counted down by
// Wait.
constexpr std::int32_t kMeteorGlowUnits = 7680;
// Children slots of a meteor: the glide and its two trail images, then the four quarters of
// the explosion.
constexpr int kMeteorGlide = 0;
constexpr int kMeteorQuarters = 3;

constexpr std::int32_t kMissiles = 4;
constexpr std::int32_t kMissileGap = 5;
constexpr std::int32_t kMissileLaunchSound = 0x7070;
constexpr std::int32_t kMissileHitSound = 0x7071;
// Clock units of flight for every 100 display units between caster and target, so that far targets
// take longer to reach. A distance of 200 gives 15360.
constexpr std::int32_t kMissileUnitsPerStep = 7680;

constexpr std::int32_t kRocks = 20;
// Half of kRocks, so each child slot serves two rocks in a row: rock 3 and rock 13 both use slot
// 3.
constexpr std::int32_t kRockSlots = 10;
constexpr std::int32_t kRockFreeNeeded = 10;
constexpr std::int32_t kRockDrop = 220;
constexpr std::uint32_t kRockFadeUnits = 5120;
constexpr std::uint32_t kRockFallUnits = 2560;
constexpr std::int32_t kRockLandSound = 0x702E;

constexpr std::int32_t kQuakePillars = 12;
constexpr std::int32_t kQuakeChildren = 4;
// The slot right behind the pillars' 0..3.
constexpr int kQuakeBurst = kQuakeChildren;
constexpr std::int32_t kQuakeSound = 0x7072;
constexpr std::int32_t kQuakePillarSound = 0x703F;
constexpr std::uint32_t kQuakeSeed = 452;
constexpr std::int32_t kQuakeFadeSteps = 30;
constexpr std::int32_t kQuakePillarUnits = 5120;
// A pillar that has risen for the last time is never due again.
constexpr std::int32_t kQuakeRetired = -1;

// Yields 0 outside a plain field or without a game, so callers can OR it into Status
// unconditionally.
std::int32_t OnTopBit() {
  const Game* game = Game::Instance();
  return game != nullptr && game->sceneKind == 0 ? kBarrageOnTop : 0;
}

// Every target takes the action's amount and is pushed back.
void BarrageDamage(BattleEffects& effects, const EffectActor& actor) {
  // Word 0 holds the number of targets and the slots follow from word 1; the clamp keeps the loop
  // inside that list whatever the count says.
  const std::int32_t count = std::clamp(actor.targets[0], 0, kBattleSlots);
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::int32_t target = actor.targets[i];
    ShowResult(effects, actor, target, 1, -1);
    if (effects.battle != nullptr) Knockback(*effects.battle, actor.owner, target, kBarrageKnock);
  }
}

// A companion in the parent's tree: freed with the action like any child.
EffectActor* BarrageCompanion(BattleEffects& effects, EffectActor& actor) {
  EffectActor* companion = effects.CreateCompanion(actor, actor.owner, 0, 0);
  // The parent is the root of the tree and not the given actor, so a meteor's images and quarters
  // do not name the meteor as their parent. The meteor finds them through its own children slots.
  if (companion != nullptr) companion->parent = &effects.Root(actor);
  return companion;
}

void FreeChildSlot(BattleEffects& effects, EffectActor& actor, int slot) {
  if (actor.children[slot] != nullptr) effects.FreeTree(actor.children[slot]);
  // Clearing the slot lets this be called again on it, and keeps later code from reaching a freed
  // actor.
  actor.children[slot] = nullptr;
}

// The result points into the battle unit and is null when the slot holds no unit; handlers look it
// up again on each call instead of keeping it.
const Actor* CasterActor(const BattleEffects& effects, const EffectActor& actor) {
  const BattleUnit* unit = EffectUnitAt(effects, actor.owner);
  return unit != nullptr ? &unit->actor.actor : nullptr;
}

// The cell clamped into the field's cells, so that a cell off the map lands on its edge.
BarrageCell ClampToField(BarrageCell cell) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr) return cell;
  const Map& map = *game->scene;
  // The map's own limits are narrowed to the grid of kMapColumns by kMapRows first. std::clamp
  // needs the lower bound not to exceed the upper, so the map's limits must overlap the grid. Z
  // passes through unchanged.
  cell.x = std::clamp(cell.x, std::max(map.minCellX, 0), std::min(map.maxCellX, kMapColumns - 1));
  cell.y = std::clamp(cell.y, std::max(map.minCellY, 0), std::min(map.maxCellY, kMapRows - 1));
  return cell;
}

void ReleaseBarrageShape(FxPrim*& shape) {
  if (shape != nullptr) shape->Release();
  shape = nullptr;
}

// The meteor's shard and column, both or neither.
void CreateMeteorShapes(FxPrim** shapes) {
  ShardShape* shard = ShardShape::Create();
  ColumnShape* column = ColumnShape::Create();
  shapes[0] = shard;
  shapes[1] = column;
  // If one creation failed, the other shape is given back, and both entries end up null.
  // DrawMeteorShapes then draws nothing and the later releases do nothing.
  if (shard == nullptr || column == nullptr) {
    ReleaseBarrageShape(shapes[0]);
    ReleaseBarrageShape(shapes[1]);
  }
}

// Both drawn on the landing point's screen position, 8 pixels to the left.
void DrawMeteorShapes(FxPrim** shapes, std::int32_t x, std::int32_t y) {
  if (shapes[0] == nullptr || shapes[1] == nullptr) return;
  // Without a scene there is no scroll to subtract, and the map position is used as the screen
  // position.
  POINT screen{x, y};
  if (const Game* game = Game::Instance(); game != nullptr && game->scene != nullptr) {
    screen = MapToScreen(x, y, game->scene->scrollX, game->scene->scrollY);
  }
  static_cast<ShardShape*>(shapes[0])->Update(screen.x - 8, screen.y);
  static_cast<ColumnShape*>(shapes[1])->Update(screen.x - 8, screen.y);
}

}  // namespace

void BattleEffects::EndBarrage(EffectActor& root) {
  // The glow shapes sit in meteorShapes, indexed by actor number and outside the actor tree, so
  // they have to be released here by hand. Parent and handler are both checked, so that only this
  // root's meteors have their entry touched. No actor is freed here.
  for (EffectActor* child : root.children) {
    if (child == nullptr || child->parent != &root ||
        child->handler != &BattleEffects::MeteorChild) {
      continue;
    }
    const std::int32_t index = IndexOf(*child);
    for (FxPrim*& shape : meteorShapes[index]) ReleaseBarrageShape(shape);
  }
  // Meteors and rocks narrow the picture for a few frames; an action ended in that moment must not
  // leave it narrowed.
  SetPictureRect(kEffectWholePicture);
}

// ---- Meteors.

std::int32_t BattleEffects::MeteorHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // An action told to end skips the damage and only gives back what the meteors hold outside their
  // actors.
  if (actor.phase >= kPhaseEndRequest) {
    EndBarrage(actor);
    return 0;
  }
  std::int32_t& k = actor.work[0];
  std::int32_t& counter = actor.work[1];
  switch (actor.phase) {
    case 0: {
      const Actor* caster = CasterActor(*this, actor);
      if (caster == nullptr) return 0;
      // One random start walks through both tables. With k % 8 at 6 the meteors take offset rows
      // 6, 7, 0, 1 and so on, and the last two reuse the first two rows. After the ten steps k %
      // 10 is back at its starting value, so the ten releases use each delay row once. The value
      // must not be negative, as it becomes an index.
      k = host::NextRandom();
      for (int i = 0; i < kMeteors; ++i) {
        const BarrageOffset& offset = kMeteorOffsets[static_cast<std::size_t>(k % 8)];
        // The random part shifts the cell by +1, 0 or -1. For a caster at X 10, an offset of 2 and
        // a remainder of 2, the cell is 11 and x is 176.
        const std::int32_t x = (caster->X + offset.x - host::NextRandom() % 3 + 1) * 16;
        const std::int32_t y = (caster->Y + offset.y - host::NextRandom() % 3 + 1) * 16;
        EffectActor* child =
            CreateChildFor(actor, actor.targets[1], &BattleEffects::MeteorChild, x, y);
        // The meteors created before this one already have cleared shape entries, so EndBarrage
        // can go through them.
        if (child == nullptr) {
          EndBarrage(actor);
          return 0;
        }
        // All ten are created up front and held paused, so a shortage of actors shows before the
        // first one falls. Phase 1 lets them go one at a time.
        child->flags |= kEffectPaused;
        actor.children[i] = child;
        // Whatever an earlier user of this actor left in its entry is not this meteor's.
        meteorShapes[IndexOf(*child)][0] = nullptr;
        meteorShapes[IndexOf(*child)][1] = nullptr;
        ++k;
      }
      counter = 0;
      BeginSpotlight(actor, kBarrageSpotlight, nullptr, 0, nullptr);
      SetPhase(-1);
      [[fallthrough]];
    }
    case 1:
      // One meteor is released per pass, followed by its delay. Only when all ten are running does
      // the wait for the children begin.
      if (counter < kMeteors) {
        actor.children[counter]->flags &= ~kEffectPaused;
        ++counter;
        Wait(actor, kMeteorDelays[static_cast<std::size_t>(k % 10)]);
        ++k;
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    case 2:
      if (AnyChildBusy(actor)) return 1;
      SetPhase(-1);
      [[fallthrough]];
    default:
      // Reached once, after the last meteor has finished: one impact sound and one round of damage
      // for the whole barrage, not one for each meteor.
      PlayEffectSound(*this, kBarrageImpactSound);
      BarrageDamage(*this, actor);
      return 0;
  }
}

// The arguments are the landing point in display units, handed over at creation and the same on
// each call. The phases run: fall, wait for arrival, explosion quarters, glow shapes, clean-up. A
// return of 0 ends the meteor, and the handler still deals the damage if a meteor gives up early.
std::int32_t BattleEffects::MeteorChild(EffectActor& actor, std::int32_t x, std::int32_t y) {
  const Actor* caster = CasterActor(*this, actor);
  const std::int32_t casterZ = caster != nullptr ? caster->Z : 0;
  FxPrim** shapes = meteorShapes[IndexOf(actor)];
  switch (actor.phase) {
    case 0: {
      if (CountFree() < kMeteorFreeNeeded) return 0;
      EffectActor* glide =
          CreateChildFor(actor, actor.targets[1], &BattleEffects::GlideChild, kMeteorFallFrames, 0);
      if (glide == nullptr) return 0;
      actor.children[kMeteorGlide] = glide;
      // The start lies 320 units to the right, 320 back in Y and 320 up in Z from the landing
      // point, so Y and Z cancel in their sum.
      glide->move.fromX = x + kMeteorLift;
      glide->move.fromY = y - kMeteorLift;
      glide->move.fromZ = (casterZ + 20) * 16;
      glide->move.toX = x;
      glide->move.toY = y;
      glide->move.toZ = casterZ * 16;
      // The position is also set directly, so that the glide is shown at its start even before
      // GlideChild has moved it.
      glide->actor.DispPosX = glide->move.fromX;
      glide->actor.DispPosY = glide->move.fromY;
      glide->actor.DispPosZ = glide->move.fromZ;
      glide->actor.PtnNo = kMeteorPattern;
      glide->actor.Status |= OnTopBit();
      Show(*glide);
      for (std::int32_t j = 1; j <= 2; ++j) {
        EffectActor* image = BarrageCompanion(*this, actor);
        if (image == nullptr) return 0;
        actor.children[kMeteorGlide + j] = image;
        Follow(*image, ActorNumber(*glide));
        // The offsets point back along the path towards its start: image 1 sits at (62, -62, 62)
        // from the glide and image 2 at (124, -124, 124). They use patterns 67 and 68.
        SetFollowOffset(*image, kMeteorTrailStep * j, -kMeteorTrailStep * j, kMeteorTrailStep * j);
        image->actor.PtnNo = kMeteorPattern + 2 + j;
        image->actor.Status |= OnTopBit();
        Show(*image);
      }
      PlayEffectSound(*this, kMeteorSound);
      SetPhase(-1);
      return 1;
    }
    case 1:
      // The glide's paused flag is taken as the sign that it has arrived; until then the meteor
      // only polls.
      if ((actor.children[kMeteorGlide]->flags & kEffectPaused) == 0) return 1;
      SetPhase(-1);
      [[fallthrough]];
    case 2: {
      // Slots 0 to 2 are freed before the quarters are requested, so their actors are available
      // again. kMeteorQuarters serves as the loop bound because it is the first slot after them.
      for (int j = 0; j < kMeteorQuarters; ++j) FreeChildSlot(*this, actor, kMeteorGlide + j);
      // The quarters follow the child, which stands where the explosion's corner is.
      actor.actor.DispPosX = x - 64;
      actor.actor.DispPosY = y - 32;
      actor.actor.DispPosZ = (casterZ + 4) * 16;
      actor.actor.Status |= kEffectMoving;
      static constexpr std::int32_t kQuarterOffsets[4][3] = {
          {0, 0, 0}, {64, 0, 0}, {0, 64, -64}, {64, 64, -64}};
      static constexpr std::int32_t kQuarterPatterns[4][2] = {{0, 8}, {32, 40}, {16, 24}, {48, 56}};
      for (int q = 0; q < 4; ++q) {
        EffectActor* quarter = BarrageCompanion(*this, actor);
        if (quarter == nullptr) return 0;
        actor.children[kMeteorQuarters + q] = quarter;
        Follow(*quarter, ActorNumber(actor));
        SetFollowOffset(*quarter, kQuarterOffsets[q][0], kQuarterOffsets[q][1],
                        kQuarterOffsets[q][2]);
        quarter->actor.Status |= kEffectMoving | OnTopBit();
        Show(*quarter);
        PlayMotion(*quarter, kOnceRoutine, 2, kQuarterPatterns[q][0], kQuarterPatterns[q][1]);
      }
      // The picture is narrowed for two frames and restored in the next phase. EndBarrage covers
      // an end in between.
      SetPictureRect(0, 0, 512, 288);
      Wait(actor, 2);
      SetPhase(-1);
      return 1;
    }
    case 3:
      SetPictureRect(kEffectWholePicture);
      // Without heap room the meteor shows no glow and keeps its timing all the same.
      CreateMeteorShapes(shapes);
      // The glow is timed from here; without the reset, the clock units of the fall would count
      // towards it.
      ResetClock();
      SetPhase(-1);
      return 1;
    case 4:
      if (actor.clock < kMeteorGlowUnits) {
        DrawMeteorShapes(shapes, x, y);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    default:
      // Clearing the shape entries matters beyond this meteor, because EndBarrage may look at the
      // same index later and would release them a second time.
      for (int q = 0; q < 4; ++q) FreeChildSlot(*this, actor, kMeteorQuarters + q);
      ReleaseBarrageShape(shapes[0]);
      ReleaseBarrageShape(shapes[1]);
      return 0;
  }
}

// ---- Missiles.

std::int32_t BattleEffects::MissileVolleyHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase >= kPhaseEndRequest) {
    // No missile matches the MeteorChild test, so for this action the call only restores the
    // picture.
    EndBarrage(actor);
    return 0;
  }
  std::int32_t& counter = actor.work[0];
  switch (actor.phase) {
    case 0: {
      BeginSpotlight(actor, kBarrageSpotlight, nullptr, 0, nullptr);
      const Actor* caster = CasterActor(*this, actor);
      const BattleUnit* target = EffectUnitAt(*this, actor.targets[1]);
      if (caster == nullptr || target == nullptr || actor.targets[0] < 1) return 0;
      const Actor& aim = target->actor.actor;
      const std::int32_t dx = aim.DispPosX - caster->DispPosX;
      const std::int32_t dy = aim.DispPosY - caster->DispPosY;
      const std::int32_t dz = aim.DispPosZ - caster->DispPosZ;
      // A hundredth of the ground distance: the bends are percentages of the way to the target,
      // and e scales them to display units.
      const double e = std::hypot(static_cast<double>(dx), static_cast<double>(dy)) / 100;
      const auto theta = static_cast<std::int32_t>(std::lround(
          std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kHeadingPerRadian));
      // Headings have 256 steps to a turn, so adding 64, a quarter turn, reads the cosine from the
      // sine table. The mask wraps negative headings: -64 becomes 192. Table values are scaled by
      // 65536.
      const double cosine = SineTable[static_cast<std::size_t>((theta + 64) & 255)] / 65536.0;
      const double sine = SineTable[static_cast<std::size_t>(theta & 255)] / 65536.0;
      PathPoints* paths = missilePaths[IndexOf(actor)];
      for (int m = 0; m < kMissiles; ++m) {
        for (int p = 0; p < 3; ++p) {
          const BarrageCell& bend = kMissileBends[static_cast<std::size_t>(m)][p];
          // The bend is rotated from the caster-to-target direction into map directions. With the
          // target 200 units straight along X, e is 2, and a bend of (50, 20) would land 100 units
          // ahead of the caster and 40 to the side. Each product is truncated separately.
          const auto x = static_cast<std::int32_t>(std::trunc(e * bend.x * cosine)) -
                         static_cast<std::int32_t>(std::trunc(e * bend.y * sine)) +
                         caster->DispPosX;
          const auto y = static_cast<std::int32_t>(std::trunc(e * bend.y * cosine)) +
                         static_cast<std::int32_t>(std::trunc(e * bend.x * sine)) +
                         caster->DispPosY;
          // Height needs no rotation: it is a percentage of the height difference, in whole
          // numbers.
          const std::int32_t z = bend.z * dz / 100 + caster->DispPosZ;
          // Path points are stored in 16 bits, so display coordinates have to stay within
          // -32768..32767.
          paths[m].points[p][0] = static_cast<std::int16_t>(x);
          paths[m].points[p][1] = static_cast<std::int16_t>(y);
          paths[m].points[p][2] = static_cast<std::int16_t>(z);
        }
      }
      const auto flight = static_cast<std::int32_t>(std::trunc(e * kMissileUnitsPerStep));
      for (int m = 0; m < kMissiles; ++m) {
        EffectActor* child =
            CreateChildFor(actor, actor.targets[1], &BattleEffects::MissileChild, flight, 0);
        if (child == nullptr) return 0;
        // The child only points at its path. The entry in missilePaths belongs to this actor's
        // index and must stay unchanged until the last missile has landed.
        child->argA = static_cast<const PathPoints*>(&paths[m]);
        child->flags |= kEffectPaused;
        actor.children[m] = child;
      }
      counter = 0;
      SetPhase(-1);
      [[fallthrough]];
    }
    case 1:
      if (counter < kMissiles) {
        actor.children[counter]->flags &= ~kEffectPaused;
        ++counter;
        Wait(actor, kMissileGap);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    default:
      // The missiles all fly at the first target, and only that one takes the amount, once. Phase
      // 0 has already made sure that it exists.
      if (AnyChildBusy(actor)) return 1;
      PlayEffectSound(*this, kBarrageImpactSound);
      ShowResult(*this, actor, actor.targets[1], 1, -1);
      if (battle != nullptr) Knockback(*battle, actor.owner, actor.targets[1], kBarrageKnock);
      return 0;
  }
}

std::int32_t BattleEffects::MissileChild(EffectActor& actor, std::int32_t flight, std::int32_t) {
  // The path is fetched anew on each call. A missile without one ends before it takes any actor.
  const PathPoints* path = EffectArgAs<const PathPoints*>(actor.argA);
  if (path == nullptr) return 0;
  const auto& p = path->points;
  EffectActor* shadow = actor.children[0];
  switch (actor.phase) {
    case 0:
      // Created at launch but shown only at the hit, so the burst does not depend on an actor
      // being free at that moment.
      shadow = BarrageCompanion(*this, actor);
      if (shadow == nullptr) return 0;
      actor.children[0] = shadow;
      Follow(*shadow, ActorNumber(actor));
      SetFollowOffset(*shadow, 0, -64, 64);
      shadow->actor.Status |= OnTopBit();
      actor.actor.Status |= kEffectMoving | OnTopBit();
      Show(actor);
      PlayMotion(actor, kOnceRoutine, 4, 0, 7);
      // The missile starts on the path's first point, which comes from the bend table and need not
      // be the caster's own position.
      actor.actor.DispPosX = p[0][0];
      actor.actor.DispPosY = p[0][1];
      actor.actor.DispPosZ = p[0][2];
      PlayEffectSound(*this, kMissileLaunchSound);
      SetPhase(-1);
      return 1;
    case 1:
      if (EffectMotionRuns(*this, actor.actor, kBarrageMotionThread)) return 1;
      PlayMotion(actor, kLoopRoutine, 8, 8, 11);
      Wait(actor, 20);
      SetPhase(-1);
      return 1;
    case 2:
      // The clock starts here, after the launch motion and the 20 frames of looping, so that
      // neither uses up part of the flight.
      ResetClock();
      SetPhase(-1);
      return 1;
    case 3:
      // A flight of no length (a target on the caster's own cell) lands at once.
      if (flight > 0 && actor.clock <= static_cast<std::uint32_t>(flight)) {
        const double s = static_cast<double>(actor.clock) / flight;
        // s is the share of the flight done, from 0 to 1, and the path's three points are blended
        // by it.
        const double x = BarrageQuadratic(p[0][0], p[1][0], p[2][0], s);
        // Y and Z are interpolated as a sum, and Y is what remains after the truncated Z. The sum
        // is thus rounded only once: with Y 10.6 and Z 5.6 it stays 16 (Z 5, Y 11), where
        // truncating each would give 15.
        const double yz =
            BarrageQuadratic(p[0][1] + p[0][2], p[1][1] + p[1][2], p[2][1] + p[2][2], s);
        const double z = BarrageQuadratic(p[0][2], p[1][2], p[2][2], s);
        actor.actor.DispPosX = static_cast<std::int32_t>(x);
        actor.actor.DispPosZ = static_cast<std::int32_t>(z);
        actor.actor.DispPosY = static_cast<std::int32_t>(yz) - actor.actor.DispPosZ;
        return 1;
      }
      // The flight ends on its end point also when its last frame fell short of it.
      actor.actor.DispPosX = p[2][0];
      actor.actor.DispPosY = p[2][1];
      actor.actor.DispPosZ = p[2][2];
      SetPhase(-1);
      [[fallthrough]];
    case 4:
      PlayMotion(actor, kOnceRoutine, 8, 16, 21);
      if (shadow != nullptr) {
        Show(*shadow);
        PlayMotion(*shadow, kOnceRoutine, 8, 24, 29);
      }
      PlayEffectSound(*this, kMissileHitSound);
      SetPhase(-1);
      return 1;
    default:
      // Only the missile's own motion is awaited; the second actor's burst has the same number of
      // patterns and the same pace.
      return EffectMotionRuns(*this, actor.actor, kBarrageMotionThread) ? 1 : 0;
  }
}

// ---- Rock rain.

std::int32_t BattleEffects::RockRainHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase >= kPhaseEndRequest) {
    EndBarrage(actor);
    return 0;
  }
  std::int32_t& count = actor.work[0];
  // The shuffled cell order is kept outside the actor, in the entry of its index, because it has
  // to last over all twenty releases.
  std::uint8_t* order = rockOrder[IndexOf(actor)];
  switch (actor.phase) {
    case 0:
      if (CountFree() < kRockFreeNeeded) return 0;
      BeginSpotlight(actor, kBarrageSpotlight, nullptr, 0, nullptr);
      // Entries and counter are 8 bits wide, so kRockCells must have fewer than 256 cells for this
      // loop to end. It also needs at least kRocks of them, since phase 1 reads the first twenty
      // entries.
      for (std::uint8_t i = 0; i < kRockCells.size(); ++i) order[i] = i;
      // Swapping keeps the list a permutation, so no two rocks of one rain are given the same
      // table entry.
      for (std::size_t i = 0; i < kRockCells.size(); ++i) {
        std::swap(order[i], order[static_cast<std::size_t>(NextRandom()) % kRockCells.size()]);
      }
      count = 0;
      SetPhase(-1);
      [[fallthrough]];
    case 1:
      if (count < kRocks) {
        const int slot = count % kRockSlots;
        // The parent keeps only ten rocks; one still falling in the slot would run on without
        // its parent, so it goes now as it would at the parent's end.
        if (EffectActor* old = actor.children[slot]; old != nullptr) {
          if (old->phase == 3 || old->phase == 4) SetPictureRect(kEffectWholePicture);
          FreeChildSlot(*this, actor, slot);
        }
        const BarrageCell& cell = kRockCells[order[count]];
        // Each rock gets its own copy of the target words, with the cell replaced. RockChild reads
        // its landing cell from there, and the parent's words stay as they were.
        std::int32_t words[kEffectTargetWords];
        std::copy(std::begin(actor.targets), std::end(actor.targets), words);
        words[kEffectTargetCell] = cell.x;
        words[kEffectTargetCell + 1] = cell.y;
        words[kEffectTargetCell + 2] = cell.z;
        EffectActor* rock = CreateChild(actor, words, &BattleEffects::RockChild, 0, 0);
        if (rock == nullptr) {
          EndBarrage(actor);
          return 0;
        }
        actor.children[slot] = rock;
        ++count;
        // The gap between rocks is 7 to 14 frames.
        Wait(actor, host::NextRandom() % 8 + 7);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    default:
      if (AnyChildBusy(actor)) return 1;
      // The rain also runs without any target; then it ends with neither sound nor damage.
      if (actor.targets[0] > 0) {
        PlayEffectSound(*this, kBarrageImpactSound);
        BarrageDamage(*this, actor);
      }
      return 0;
  }
}

std::int32_t BattleEffects::RockChild(EffectActor& actor, std::int32_t, std::int32_t) {
  // The cell is worked out again on each call from words that do not change, so all phases agree
  // on the same clamped cell.
  const BarrageCell cell =
      ClampToField({actor.targets[kEffectTargetCell], actor.targets[kEffectTargetCell + 1],
                    actor.targets[kEffectTargetCell + 2]});
  Game* game = Game::Instance();
  switch (actor.phase) {
    case 0:
      actor.actor.Status |= kEffectMoving | 0x1;
      Show(actor);
      actor.actor.X = cell.x;
      actor.actor.Y = cell.y;
      actor.actor.Z = cell.z;
      if (game != nullptr) game->CheckFloor(actor.actor);
      // The rock hangs 220 units up, with Y reduced by as much as Z is raised, so the sum of the
      // two is already that of the landing cell.
      actor.actor.DispPosX = 16 * cell.x;
      actor.actor.DispPosY = 16 * cell.y - kRockDrop;
      actor.actor.DispPosZ = 16 * cell.z + kRockDrop;
      actor.actor.PtnNo = 0;
      SetPhase(-1);
      [[fallthrough]];
    case 1:
      if (actor.clock < kRockFadeUnits) {
        // Black in every screen format is 0: only the strength changes.
        actor.actor.Color = static_cast<std::int32_t>((32 - actor.clock / 160) << 16);
        return 1;
      }
      actor.actor.Color = 0;
      ResetClock();
      SetPhase(-1);
      return 1;
    case 2:
      if (actor.clock < kRockFallUnits) {
        const double s = static_cast<double>(actor.clock) / kRockFallUnits;
        const auto d = static_cast<std::int32_t>(BarrageQuadratic(-kRockDrop, -154, 0, s));
        // Taking off the remainder makes the height move in whole steps of 16. For d = -220 the
        // remainder is -12, so Y is 208 less and Z 208 more than at the landing cell, and their
        // sum stays constant.
        const std::int32_t e = d % 16;
        actor.actor.DispPosY = 16 * cell.y + d - e;
        actor.actor.DispPosZ = 16 * cell.z + e - d;
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    case 3:
      SetPictureRect(0, 0, 512, 296);
      // Puts the rock exactly on its cell, as the last falling step may have been short of it.
      if (game != nullptr) game->SetActorPos(actor.actor, cell.x, cell.y, cell.z, -1, true);
      PlayEffectSound(*this, kRockLandSound);
      PlayMotion(actor, kOnceRoutine, 6, 1, 4);
      Wait(actor, 2);
      SetPhase(4);
      return 1;
    case 4:
      SetPictureRect(0, 12, 512, 320);
      Wait(actor, 2);
      SetPhase(-1);
      return 1;
    case 5:
      SetPictureRect(kEffectWholePicture);
      SetPhase(-1);
      [[fallthrough]];
    default: {
      if (EffectMotionRuns(*this, actor.actor, kBarrageMotionThread)) return 1;
      // The rock frees itself; its slot in the parent must not name the freed actor.
      if (actor.parent != nullptr) {
        // An emptied slot also tells the rain handler that there is no older rock to free before
        // it reuses the slot.
        for (EffectActor*& child : actor.parent->children) {
          if (child == &actor) child = nullptr;
        }
      }
      // The actor is gone after this call; nothing may read it before the return.
      FreeActor(&actor);
      return 0;
    }
  }
}

// ---- Quake.

std::int32_t BattleEffects::QuakeHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase >= kPhaseEndRequest) {
    EndBarrage(actor);
    return 0;
  }
  // Step and counter live in spare and ring because work words 0 to 3 hold the clock value at
  // which each pillar is next due.
  std::int32_t& step = actor.spare;
  std::int32_t& counter = actor.ring;
  const Actor* caster = CasterActor(*this, actor);
  if (caster == nullptr) return 0;
  switch (actor.phase) {
    case 0:
      for (int i = 0; i < kQuakeChildren; ++i) {
        EffectActor* pillar = BarrageCompanion(*this, actor);
        if (pillar == nullptr) return 0;
        actor.children[i] = pillar;
        pillar->actor.Status |= kEffectMoving | OnTopBit();
        // Due at 0 means at once, so the first four starts are spaced only by the random waits of
        // phase 3.
        actor.work[i] = 0;
      }
      BeginSpotlight(actor, kBarrageSpotlight, nullptr, 0, nullptr);
      PlayEffectSound(*this, kQuakeSound);
      step = 1;
      SetPhase(-1);
      return 1;
    case 1:
      // The caster's colour changes by one step every four frames until FadeUnitColour reports
      // that it is done; then the eruption begins.
      if (BattleUnit* unit = EffectUnitAt(*this, actor.owner);
          unit != nullptr &&
          FadeUnitColour(*unit, 0x100000, 0x207FFF, kQuakeFadeSteps, step, 512, -1)) {
        ++step;
        Wait(actor, 4);
        return 1;
      }
      PlayMotion(actor, kOnceRoutine, 2, 0, 5);
      Show(actor);
      // The due values of the pillars are compared with this clock, so it has to start from 0
      // before phase 3.
      ResetClock();
      counter = 0;
      // Set before phase 3 draws the pauses between pillars with NextRandom.
      EffectRandomSeed = kQuakeSeed;
      SetPhase(-1);
      return 1;
    case 2: {
      // The target cell in display units, one column to the right and half a cell down: cell (5,
      // 7) gives (96, 120).
      const std::int32_t x = (actor.targets[kEffectTargetCell] + 1) * 16;
      const std::int32_t y = actor.targets[kEffectTargetCell + 1] * 16 + 8;
      EffectActor* burst = CreateChildFor(actor, 0, &BattleEffects::BurstChild, 0, 0);
      if (burst == nullptr) return 0;
      burst->argA = &kBurstRowsA[6];
      burst->move.fromX = x;
      burst->move.fromY = y;
      actor.children[kQuakeBurst] = burst;
      PlayEffectSound(*this, kQuakeSound);
      SetPhase(-1);
      return 1;
    }
    case 3:
      // At most one pillar is handled per call, the lowest due slot first, since each branch
      // returns after its work.
      for (int i = 0; i < kQuakeChildren; ++i) {
        std::int32_t& due = actor.work[i];
        if (due == kQuakeRetired || actor.clock < static_cast<std::uint32_t>(due)) continue;
        EffectActor& pillar = *actor.children[i];
        // Once twelve have risen, a pillar that comes due is hidden and retired instead of rising
        // again.
        if (counter >= kQuakePillars) {
          Hide(pillar);
          due = kQuakeRetired;
          return 1;
        }
        Show(pillar);
        PlayMotion(pillar, kOnceRoutine, 4, 0, 5);
        // The order table picks an entry of the ring table, which gives the pillar's cell relative
        // to the caster.
        const BarrageOffset& offset =
            kQuakeRing[static_cast<std::size_t>(kQuakeOrder[static_cast<std::size_t>(counter)])];
        if (Game* game = Game::Instance(); game != nullptr) {
          game->SetActorPos(pillar.actor, caster->X + offset.x, caster->Y + offset.y, caster->Z, -1,
                            true);
        }
        // The pillar is free again 5120 units after this start: started at 1200, it is due at
        // 6320.
        due = static_cast<std::int32_t>(actor.clock) + kQuakePillarUnits;
        PlayEffectSound(*this, kQuakePillarSound);
        ++counter;
        Wait(actor, NextRandom() % 5 + 2);
        return 1;
      }
      // Reached when no pillar was due in this call; before the twelfth start, it simply tries
      // again on the next.
      if (counter < kQuakePillars) return 1;
      Wait(actor, 30);
      SetPhase(-1);
      return 1;
    default:
      if (actor.targets[0] > 0) {
        PlayEffectSound(*this, kBarrageImpactSound);
        BarrageDamage(*this, actor);
      }
      if (BattleUnit* unit = EffectUnitAt(*this, actor.owner); unit != nullptr) {
        // After the targets, the caster gets a result of its own, with its current Hp() in the
        // place where the targets' call passes -1.
        ShowResult(*this, actor, actor.owner, 1, unit->Hp());
      }
      return 0;
  }
}
