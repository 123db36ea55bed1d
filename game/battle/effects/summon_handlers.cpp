// The two summon set pieces: twin pillars of images raised beside the target cell with
// rising sparks, motes and imploding rings, and a creature that circles the caster, lifts
// each target, swings it up and slams it down. Both deal the action's damage at the very end.
// Children read their parent's words (a blend to follow, a stop word) every call; they are
// children of the same action, so those words outlive every read.
#include <cmath>
#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/ring_shape.h"
#include "game/battle/shapes/ring_shapes.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/sine_table.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"

namespace {

constexpr std::int32_t kSummonSpotlight = 16;
constexpr std::int32_t kSummonMovingBit = 0x20000;
// Drawn in front on the field's own scene kind.
constexpr std::int32_t kSummonFrontBit = 0x2000;
constexpr std::int32_t kSummonLiftedBit = 0x1;
constexpr std::int32_t kSummonMotionThread = 0;
constexpr std::int32_t kSummonHitSound = 0x7015;
constexpr std::int32_t kSummonKnock = 2;

// Twin pillars.
constexpr int kPillarImages = 6;
constexpr int kPillarHolderL = 0;
constexpr int kPillarHolderR = 1;
constexpr int kPillarMotes = 2;
constexpr int kPillarSparks = 3;
constexpr int kPillarImplodes = 4;
constexpr int kPillarMarker = 5;
// Fewer free actors than this after the first spawns leave no room for the rest.
constexpr std::int32_t kPillarMinFree = 13;
constexpr std::int32_t kPillarRiseSound = 0x7036;
constexpr std::int32_t kPillarStepFrames = 4;
constexpr std::int32_t kPillarSteps = 72;
// Counted in steps of phase 3: the blend of 16 first drops on step 16 and reaches 0 on step 23, so
// most of the 72 steps run with the pillars at blend 0.
constexpr std::int32_t kPillarFadeAfter = 15;
constexpr std::int32_t kPillarRise = 384;
constexpr int kStreamPairs = 4;
constexpr int kMotes = 4;
// One glide length per mote slot; unequal lengths keep the four motes from starting over together.
constexpr std::int32_t kMoteFrames[kMotes] = {30, 50, 70, 90};
constexpr int kImplodeSlots = 3;
// The burst record of the imploding rings.
constexpr std::size_t kImplodeRow = 4;

// The summon.
constexpr int kSummonImages = 4;
// Grab children first, so that the wait for busy children sees every one of them.
constexpr int kSummonOrbitL = 14;
// The grabs fill the child slots from 0 up, so the first orbit slot is also the bound of the loops
// that signal them.
constexpr int kSummonOrbitR = 15;
constexpr int kSummonPulse = 16;
constexpr std::int32_t kSummonMinFree = 9;
constexpr std::int32_t kSummonAppearSound = 0x7037;
constexpr std::int32_t kSummonImageOffsets[kSummonImages][3] = {
    {-32, -64, 64}, {32, -64, 64}, {-32, 0, 0}, {32, 0, 0}};
constexpr std::int32_t kSummonPatternsL[kSummonImages] = {0, 4, 8, 12};
constexpr std::int32_t kSummonPatternsR[kSummonImages] = {24, 28, 32, 36};
constexpr std::int32_t kGrabSlamSound = 0x702E;
constexpr std::int32_t kGrabSlamRect[4] = {0, 0, 512, 244};
constexpr std::int32_t kGrabLiftFrames = 121;
// At t = 90 the growing radius 128 * 90 / 90 is already 128, so the change to the fixed radius on
// frame 91 makes no jump.
constexpr std::int32_t kGrabSpreadFrames = 91;
constexpr std::int32_t kGrabFallFrames = 10;
constexpr std::int32_t kGrabFallHeight = 320;
// Index of the work word used as a signal. A grab reads it in its own words; the pillar handler
// uses the same index in its words as the stop word of two children.
constexpr std::int32_t kGrabSignal = 3;
// The grab child's phases: 50 shudders without lifting, 100 puts the target back.
constexpr std::int32_t kGrabLargePhase = 50;
constexpr std::int32_t kGrabEndPhase = 100;
constexpr std::int32_t kGrabDonePhase = 101;
constexpr std::int32_t kGrabLargeWidth = 3;
// The ring block a grab holds: the plain ring's block, or more where a ring is larger here.
constexpr std::size_t kGrabRingBytes = sizeof(RingShape) > static_cast<std::size_t>(kBurstRingBytes)
                                           ? sizeof(RingShape)
                                           : static_cast<std::size_t>(kBurstRingBytes);
// Orbit times are in clock units of 256 to a frame: this one is frame 301, the spiral ends at
// frame 121 and the closing in begins at frame 211.
constexpr std::int32_t kOrbitPauseClock = 77056;
constexpr std::int32_t kOrbitSpiralClock = 30976;
constexpr std::int32_t kOrbitHoldClock = 54016;

bool SceneFront() {
  const Game* game = Game::Instance();
  return game != nullptr && game->sceneKind == 0;
}

// Shown in front of the field and marked as moving.
void ShowMoving(BattleEffects& effects, EffectActor& image) {
  effects.Show(image);
  image.actor.Status |= kSummonMovingBit;
  if (SceneFront()) image.actor.Status |= kSummonFrontBit;
}

POINT ScreenPoint(std::int32_t x, std::int32_t y) {
  const Game* game = Game::Instance();
  // Without a game or a scene the scroll counts as 0, so the conversion still gives a point.
  const Map* map = game != nullptr ? game->scene : nullptr;
  return MapToScreen(x, y, map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
}

// Moves by at most one step and lands exactly on the goal: from 17 toward 16 by 2 gives 16, not
// 15. Without the clamp an odd distance would swing around the goal for good.
std::int32_t StepToward(std::int32_t value, std::int32_t goal, std::int32_t step) {
  if (value < goal) return value + step < goal ? value + step : goal;
  if (value > goal) return value - step > goal ? value - step : goal;
  return value;
}

// A companion image of the action, kept in the holder's child list.
EffectActor* MakeImage(BattleEffects& effects, EffectActor& root, EffectActor& holder, int index) {
  EffectActor* image = effects.CreateCompanion(holder, holder.owner, 0, 0);
  if (image == nullptr) return nullptr;
  // The parent word names the root of the action and not the holder; the holder's child list is
  // the way the handlers reach the image.
  image->parent = &effects.Root(root);
  holder.children[index] = image;
  return image;
}

bool IsPaused(const EffectActor* actor) {
  // A null child counts as not paused. A caller that wants to refill empty slots has to test for
  // null itself, as MoteChild does.
  return actor != nullptr && (actor->flags & kEffectPaused) != 0;
}

// Sets a paused child going.
void Release(EffectActor* actor) {
  if (actor != nullptr) actor->flags &= ~kEffectPaused;
}

void Pause(EffectActor* actor) {
  // The flag works in two directions: a handler sets it on children that must wait for their cue,
  // and OrbitChild sets it on itself to tell the summon that its circling is over.
  if (actor != nullptr) actor->flags |= kEffectPaused;
}

// A glide rising 384 pixels from (x, y, z), shown at blend 32.
EffectActor* SpawnRise(BattleEffects& effects, EffectActor& parent, std::int32_t frames,
                       std::int32_t x, std::int32_t y, std::int32_t z) {
  EffectActor* glide =
      effects.CreateChild(parent, parent.targets, &BattleEffects::GlideChild, frames, 0);
  if (glide == nullptr) return nullptr;
  glide->move.fromX = x;
  glide->move.fromY = y;
  glide->move.fromZ = z;
  glide->move.toX = x;
  // Y falls by as much as Z rises, the same pairing that the pillar images and the lift use for
  // height.
  glide->move.toY = y - kPillarRise;
  glide->move.toZ = z + kPillarRise;
  // The image is put at the start of its path before it is shown, so it does not appear elsewhere
  // first.
  glide->actor.DispPosX = x;
  glide->actor.DispPosY = y;
  glide->actor.DispPosZ = z;
  glide->actor.Blend = 32;
  ShowMoving(effects, *glide);
  return glide;
}

void StepBlends(EffectActor& actor, int first, int count, std::int32_t goal) {
  for (int i = first; i < first + count; ++i) {
    EffectActor* image = actor.children[i];
    // Each call moves an image 2 closer to the goal. A glide that starts at 32 needs eight calls
    // to reach a pillar blend of 16, and then follows it down to 0.
    if (image != nullptr) image->actor.Blend = StepToward(image->actor.Blend, goal, 2);
  }
}

std::int32_t FollowedWord(const EffectActor& actor) {
  // The word is read afresh through the pointer, so a child sees a change its parent made since
  // the last call. With no word set the result is 0: blend goal 0, or no stop.
  const std::int32_t* word = EffectArgAs<std::int32_t*>(actor.argA);
  return word != nullptr ? *word : 0;
}

// Three words, x, y and z, in map cells; the handlers multiply them by 16 to get display pixels.
const std::int32_t* CellOf(const EffectActor& actor) { return &actor.targets[kEffectTargetCell]; }

// Every target shows the blow's result and is knocked back, under one hit sound.
void SummonHitTargets(BattleEffects& effects, const EffectActor& actor) {
  // With an empty target list there is no hit sound either.
  if (actor.targets[0] <= 0) return;
  PlayEffectSound(effects, kSummonHitSound);
  // Word 0 is the number of targets and the targets start at word 1. The second bound keeps the
  // loop from reading the cell words behind them as targets.
  for (std::int32_t i = 1; i <= actor.targets[0] && i < kEffectTargetCell; ++i) {
    ShowResult(effects, actor, actor.targets[i], 1, -1);
    Knockback(*effects.battle, actor.owner, actor.targets[i], kSummonKnock);
  }
}

// The grab's phase 3: the target's place t frames into the lift.
struct GrabPlace {
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
};

GrabPlace GrabLiftPlace(const std::int32_t* cell, std::int32_t startZ, std::int32_t t) {
  const auto angle = [](std::int32_t a) { return static_cast<std::size_t>(a & 255); };
  const auto sine = [&angle](std::int32_t a) { return SineTable[angle(a)] / 65536.0; };
  const auto cosine = [&angle](std::int32_t a) { return SineTable[angle(a + 64)] / 65536.0; };
  // The angle runs over nearly half a turn, so the rise starts slowly, is fastest in the middle
  // and eases out. The angle is cut to a whole number: t = 60 gives 31 and a lift of 88, t = 120
  // gives 63 and a lift of 312.
  const auto lift =
      static_cast<std::int32_t>(320.0 * (1.0 - cosine(static_cast<std::int32_t>(0.5333 * t))));
  // The circle widens from nothing: at t = 45 it is 64 wide and 8 deep, at t = 90 it has its full
  // 128 and 16.
  const std::int32_t rx = t < kGrabSpreadFrames ? 128 * t / 90 : 128;
  const std::int32_t ry = t < kGrabSpreadFrames ? 16 * t / 90 : 16;
  // The angle grows by 16 a frame, a full turn of 256 in 16 frames. The 4 frames added for x are a
  // quarter turn, which makes x the cosine to the sine in y. The lift is taken from y and added to
  // z, so the target goes up over the same ground.
  return GrabPlace{cell[0] * 16 - static_cast<std::int32_t>(rx * sine(16 * (t + 4))),
                   cell[1] * 16 + static_cast<std::int32_t>(ry * sine(16 * t)) - lift,
                   startZ + lift};
}

}  // namespace

// ---- Twin pillars.

std::int32_t BattleEffects::TwinPillarHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // Returning 1 keeps the handler going, 0 ends it. Phase 0 builds the parts, 1 raises the
  // pillars, 2 starts their loop and the sparks, 3 counts the steps and fades, 4 waits for the
  // closing motion, and the last phase deals the results.
  const std::int32_t* cell = CellOf(actor);
  const std::int32_t x = cell[0];
  const std::int32_t y = cell[1];
  const std::int32_t z = cell[2];
  const auto image = [&actor](int side, int j) -> EffectActor& {
    // Nothing is checked for null here: phase 0 goes on to the next phase only once both holders
    // and their twelve images exist.
    return *actor.children[side]->children[j];
  };
  switch (actor.phase) {
    case 0: {
      for (const int side : {kPillarHolderL, kPillarHolderR}) {
        EffectActor* holder = CreateCompanion(actor, actor.owner, 0, 0);
        if (holder == nullptr) return 0;
        holder->parent = &Root(actor);
        actor.children[side] = holder;
        for (int j = 0; j < kPillarImages; ++j) {
          // A failed spawn ends the handler at once, so the last phase with its results is not
          // reached.
          if (MakeImage(*this, actor, *holder, j) == nullptr) return 0;
        }
      }
      // One image's blend can stand for all twelve, because phases 2 and 3 set and lower them
      // together.
      std::int32_t* blend = &image(kPillarHolderL, 0).actor.Blend;
      for (const auto& [slot, handler] :
           {std::pair{kPillarMotes, &BattleEffects::MoteChild},
            std::pair{kPillarSparks, &BattleEffects::SparkStreamChild}}) {
        EffectActor* child = CreateChild(actor, actor.targets, handler, 0, 0);
        if (child == nullptr) return 0;
        child->argA = blend;
        Pause(child);
        actor.children[slot] = child;
      }
      if (CountFree() < kPillarMinFree) return 0;
      for (const auto& [slot, handler] :
           {std::pair{kPillarImplodes, &BattleEffects::ImplodeSeriesChild},
            std::pair{kPillarMarker, &BattleEffects::PillarMarkerChild}}) {
        EffectActor* child = CreateChild(actor, actor.targets, handler, 0, 0);
        if (child == nullptr) return 0;
        // For these two children argA is a stop word and not a blend. It is raised when the
        // pillars begin to close.
        child->argA = &actor.work[kGrabSignal];
        Pause(child);
        actor.children[slot] = child;
      }
      BeginSpotlight(actor, kSummonSpotlight, nullptr, 0, nullptr);
      SetPhase(-1);
      return 1;
    }
    case 1: {
      // Chosen by side, then by whether the image is the lowest one or one of the five above it.
      // The right pillar's image 3 takes 24 and plays patterns 24 to 29.
      static constexpr std::int32_t kFirst[2][2] = {{0, 16}, {8, 24}};
      for (const int side : {kPillarHolderL, kPillarHolderR}) {
        const std::int32_t column = side == kPillarHolderL ? x - 2 : x + 2;
        for (int j = 0; j < kPillarImages; ++j) {
          EffectActor& part = image(side, j);
          ShowMoving(*this, part);
          part.actor.DispPosX = column * 16;
          // Each image stands 4 cells, 64 pixels, above the one before. With y = 10, z = 0 and j =
          // 2 the row is 10 - 8 + 2 = 4, so Y is 64 and Z is 128.
          part.actor.DispPosY = (y - 4 * j + 2) * 16;
          part.actor.DispPosZ = (z + 4 * j) * 16;
          const std::int32_t first = kFirst[side][j > 0 ? 1 : 0];
          PlayMotion(part, 7, 6, first, first + 5);
        }
      }
      PlayEffectSound(*this, kPillarRiseSound);
      Release(actor.children[kPillarImplodes]);
      Release(actor.children[kPillarMarker]);
      SetPhase(-1);
      return 1;
    }
    case 2: {
      // The twelve motions started in the same call with the same settings and length, so watching
      // one of them is enough.
      if (EffectMotionRuns(*this, image(kPillarHolderL, 0).actor, kSummonMotionThread)) return 1;
      static constexpr std::int32_t kFirst[2][2] = {{32, 48}, {36, 52}};
      for (const int side : {kPillarHolderL, kPillarHolderR}) {
        for (int j = 0; j < kPillarImages; ++j) {
          EffectActor& part = image(side, j);
          const std::int32_t first = kFirst[side][j > 0 ? 1 : 0];
          PlayMotion(part, 4, 6, first, first + 3);
          part.actor.Blend = 16;
        }
      }
      // These start only after the blend they follow has been set to 16; released earlier they
      // would head for another value.
      Release(actor.children[kPillarSparks]);
      Release(actor.children[kPillarMotes]);
      actor.work[0] = 0;
      SetPhase(-1);
      return 1;
    }
    case 3: {
      // Steps 1 to 71 wait 4 frames each, 284 in all; step 72 goes on to the closing motion.
      const std::int32_t step = ++actor.work[0];
      if (step > kPillarFadeAfter && image(kPillarHolderL, 0).actor.Blend > 0) {
        for (const int side : {kPillarHolderL, kPillarHolderR}) {
          for (int j = 0; j < kPillarImages; ++j) image(side, j).actor.Blend -= 2;
        }
      }
      if (step < kPillarSteps) {
        Wait(actor, kPillarStepFrames);
        return 1;
      }
      static constexpr std::int32_t kFirst[2][2] = {{40, 56}, {44, 60}};
      for (const int side : {kPillarHolderL, kPillarHolderR}) {
        for (int j = 0; j < kPillarImages; ++j) {
          const std::int32_t first = kFirst[side][j > 0 ? 1 : 0];
          PlayMotion(image(side, j), 7, 6, first, first + 3);
        }
      }
      // The ring series and the marker see this on their next call and end themselves; the series
      // frees its rings first.
      actor.work[kGrabSignal] = 1;
      for (const int slot : {kPillarSparks, kPillarMotes}) {
        // Sparks and motes follow a blend and have no stop word, so they run until they are freed
        // from here. The slots are cleared so that no pointer to a freed actor stays behind.
        FreeTree(actor.children[slot]);
        actor.children[slot] = nullptr;
      }
      SetPhase(-1);
      return 1;
    }
    case 4:
      if (EffectMotionRuns(*this, image(kPillarHolderL, 0).actor, kSummonMotionThread)) return 1;
      for (const int side : {kPillarHolderL, kPillarHolderR}) {
        for (int j = 0; j < kPillarImages; ++j) Hide(image(side, j));
      }
      // The screen stays without pillars for a moment before the results appear.
      Wait(actor, 60);
      SetPhase(-1);
      return 1;
    default:
      SummonHitTargets(*this, actor);
      return 0;
  }
}

std::int32_t BattleEffects::SparkStreamChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t* cell = CellOf(actor);
  if (actor.phase == 0) {
    for (int i = 0; i < 2 * kStreamPairs; ++i) {
      EffectActor* slot = CreateCompanion(actor, actor.owner, 0, 0);
      if (slot == nullptr) return 0;
      slot->parent = &Root(actor);
      // Paused placeholders look like glides that have finished, so the first turn of each pair
      // finds its slots ready to be replaced.
      Pause(slot);
      actor.children[i] = slot;
    }
    actor.work[0] = 0;
    actor.work[1] = 0;
    SetPhase(1);
  }
  if (actor.work[0] > 0) {
    --actor.work[0];
  } else {
    // The pairs take turns. Slots 0 to 3 are the left column and 4 to 7 the right, so pair 1 is
    // slots 1 and 5. Testing the left glide is enough, as both start together and take 40 frames.
    // If it is still rising, the count stays at 0 and the next call tries again.
    const int pair = actor.work[1] % kStreamPairs;
    if (IsPaused(actor.children[pair])) {
      for (int side = 0; side < 2; ++side) {
        EffectActor*& slot = actor.children[pair + side * kStreamPairs];
        FreeTree(slot);
        const std::int32_t column = side == 0 ? cell[0] - 2 : cell[0] + 2;
        slot = SpawnRise(*this, actor, 40, column * 16, (cell[1] + 4) * 16, (cell[2] + 4) * 16);
        if (slot != nullptr) PlayMotion(*slot, 4, 2, 64 + 4 * side, 67 + 4 * side);
      }
      ++actor.work[1];
      // A pause of at most 32 calls, counted down above by one a call, so the sparks come at
      // uneven times.
      actor.work[0] = host::NextRandom() % 25 + 8;
    }
  }
  // Runs on calls that spawn nothing too, or the blends would only move when a new pair starts.
  StepBlends(actor, 0, 2 * kStreamPairs, FollowedWord(actor));
  Wait(actor, 2);
  return 1;
}

std::int32_t BattleEffects::MoteChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t* cell = CellOf(actor);
  for (int i = 0; i < kMotes; ++i) {
    EffectActor*& mote = actor.children[i];
    // A mote still rising is left alone. An empty slot, whether new or left by a failed spawn, is
    // filled like a finished one.
    if (mote != nullptr && !IsPaused(mote)) continue;
    FreeTree(mote);
    // The remainder is 0 to 95, so the mote starts between 32 pixels left of the cell's edge and
    // 63 right of it.
    const std::int32_t x = static_cast<std::int32_t>(host::NextRandom() % 96) + 16 * cell[0] - 32;
    mote = SpawnRise(*this, actor, kMoteFrames[i], x, (cell[1] + 4) * 16, (cell[2] + 4) * 16);
    if (mote != nullptr) mote->actor.PtnNo = 72 + i;
  }
  StepBlends(actor, 0, kMotes, FollowedWord(actor));
  Wait(actor, 2);
  return 1;
}

std::int32_t BattleEffects::ImplodeSeriesChild(EffectActor& actor, std::int32_t, std::int32_t) {
  if (FollowedWord(actor) != 0) {
    // A finished series no longer ticks its rings; left alone they would stand frozen on the
    // screen until the whole action ends.
    for (int i = 0; i < kImplodeSlots; ++i) {
      FreeTree(actor.children[i]);
      actor.children[i] = nullptr;
    }
    return 0;
  }
  const std::int32_t* cell = CellOf(actor);
  for (int i = 0; i < kImplodeSlots; ++i) {
    EffectActor*& slot = actor.children[i];
    // Only the first slot without a running ring is refilled in a call, since the loop body
    // returns. That spaces the rings 13 frames apart; with three running, the series looks again
    // after 41 frames.
    if (slot != nullptr && (slot->flags & kEffectRunning) != 0) continue;
    FreeTree(slot);
    slot = CreateChildFor(actor, 0, &BattleEffects::ImplodeChild, 0, 0);
    if (slot != nullptr) {
      slot->argA = &kBurstRowsA[kImplodeRow];
      // The place is turned into screen coordinates once, when the ring is made, so it does not
      // follow a later scroll.
      const POINT at = ScreenPoint((cell[0] + 1) * 16, (cell[1] + 2) * 16);
      slot->move.fromX = at.x;
      slot->move.fromY = at.y;
    }
    // Also reached when no actor was free: the slot is then null and is tried again after the
    // wait.
    Wait(actor, 13);
    return 1;
  }
  Wait(actor, 41);
  return 1;
}

std::int32_t BattleEffects::PillarMarkerChild(EffectActor& actor, std::int32_t, std::int32_t) {
  // Draws and moves nothing; it just stays alive until the stop word is raised.
  return FollowedWord(actor) != 0 ? 0 : 1;
}

// ---- The summon.

std::int32_t BattleEffects::SummonHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  std::int32_t* cell = &actor.targets[kEffectTargetCell];
  // Both are null until phase 1 has made the orbits, which is why that phase reads the left one
  // again before using it.
  EffectActor* orbitL = actor.children[kSummonOrbitL];
  EffectActor* orbitR = actor.children[kSummonOrbitR];
  const auto images = [](EffectActor* holder, int j) { return holder->children[j]; };
  switch (actor.phase) {
    case 0: {
      if (CountFree() < kSummonMinFree) return 0;
      BeginSpotlight(actor, kSummonSpotlight, nullptr, 0, nullptr);
      const BattleUnit* caster = EffectUnitAt(*this, actor.owner);
      if (caster != nullptr) {
        // The action's cell is overwritten with the caster's, so the orbits and the pulse centre
        // on the caster and the grabs pull their targets there. The display height is in pixels
        // and is brought back to cells. Without a caster unit the cell stays as it was.
        cell[0] = caster->actor.actor.X;
        cell[1] = caster->actor.actor.Y;
        cell[2] = caster->actor.actor.DispPosZ / 16;
      }
      SetPhase(-1);
      return 1;
    }
    case 1: {
      for (const int slot : {kSummonOrbitL, kSummonOrbitR}) {
        EffectActor* orbit = CreateChild(actor, actor.targets, &BattleEffects::OrbitChild, 0, 0);
        if (orbit == nullptr) return 0;
        actor.children[slot] = orbit;
        orbit->actor.Status |= kSummonMovingBit;
        orbit->actor.DispPosX = cell[0] * 16;
        orbit->actor.DispPosY = cell[1] * 16;
        orbit->actor.DispPosZ = cell[2] * 16;
        Pause(orbit);
      }
      EffectActor* pulse = CreateChild(actor, actor.targets, &BattleEffects::RingPulseChild, 0, 0);
      if (pulse == nullptr) return 0;
      actor.children[kSummonPulse] = pulse;
      // The ring pulse follows this handler's own blend word, which the later phases move together
      // with the left images.
      pulse->argA = &actor.actor.Blend;
      Pause(pulse);
      const POINT at = ScreenPoint(cell[0] * 16, cell[1] * 16);
      pulse->move.fromX = at.x + 16;
      pulse->move.fromY = at.y + 8;
      for (const int slot : {kSummonOrbitL, kSummonOrbitR}) {
        EffectActor& holder = *actor.children[slot];
        const std::int32_t* patterns = slot == kSummonOrbitL ? kSummonPatternsL : kSummonPatternsR;
        for (int j = 0; j < kSummonImages; ++j) {
          EffectActor* image = MakeImage(*this, actor, holder, j);
          if (image == nullptr) return 0;
          // The images hang on the holder at fixed offsets, so OrbitChild moves all four by moving
          // the holder alone.
          Follow(*image, ActorNumber(holder));
          SetFollowOffset(*image, kSummonImageOffsets[j][0], kSummonImageOffsets[j][1],
                          kSummonImageOffsets[j][2]);
          PlayMotion(*image, 4, 4, patterns[j], patterns[j] + 3);
          if (slot == kSummonOrbitL) {
            Show(*image);
          } else {
            Hide(*image);
          }
        }
      }
      // Set before the pulse is released: at 32 its strength is 0, so the rings grow in with the
      // creature instead of starting at full strength.
      actor.actor.Blend = 32;
      orbitL = actor.children[kSummonOrbitL];
      for (int j = 0; j < kSummonImages; ++j) images(orbitL, j)->actor.Blend = 32;
      PlayEffectSound(*this, kSummonAppearSound);
      Release(pulse);
      SetPhase(-1);
      return 1;
    }
    case 2:
      // Sixteen steps bring the blend from 32 to 0; the circling and the grabs start only then.
      actor.actor.Blend -= 2;
      for (int j = 0; j < kSummonImages; ++j) images(orbitL, j)->actor.Blend = actor.actor.Blend;
      if (actor.actor.Blend > 0) {
        Wait(actor, 2);
        return 1;
      }
      for (int j = 0; j < kSummonImages; ++j) Show(*images(orbitR, j));
      Release(orbitL);
      {
        int grabs = 0;
        for (std::int32_t i = 1; i <= actor.targets[0] && i < kEffectTargetCell; ++i) {
          const std::int32_t target = actor.targets[i];
          // A target that fails the roll is not grabbed but stays in the target list, so the last
          // phase still hits it.
          if (RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, 0) <= 0) continue;
          EffectActor* grab = CreateChildFor(actor, target, &BattleEffects::GrabChild, 0, 0);
          // Without a free actor the target is not lifted; the damage still reaches it.
          if (grab == nullptr) continue;
          // The grab reads the caster's cell from its own target words, so it has to be copied
          // into them.
          for (int k = 0; k < 3; ++k) grab->targets[kEffectTargetCell + k] = cell[k];
          // Grabs are packed from slot 0 without gaps, which lets phases 4 and 9 stop at the first
          // null slot.
          actor.children[grabs++] = grab;
        }
      }
      // Both orbits run the same path, so this short wait makes the right holder trail the left
      // one by 3 frames.
      Wait(actor, 3);
      SetPhase(-1);
      return 1;
    case 3:
      Release(orbitR);
      Wait(actor, 97);
      actor.work[0] = 0;
      SetPhase(-1);
      return 1;
    case 4:
      if (actor.work[0] < kSummonOrbitL && actor.children[actor.work[0]] != nullptr) {
        // First signal: the grab stops shuddering and draws its target in. One grab is signalled
        // per call, so the targets set off one after another.
        actor.children[actor.work[0]++]->work[kGrabSignal] = 1;
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    case 5:
      // The left orbit pauses itself at the end of its path; until then this phase waits.
      if (!IsPaused(orbitL)) return 1;
      for (int j = 0; j < kSummonImages; ++j) Hide(*images(orbitR, j));
      SetPhase(-1);
      return 1;
    case 6:
      actor.actor.Blend += 4;
      for (int j = 0; j < kSummonImages; ++j) images(orbitL, j)->actor.Blend = actor.actor.Blend;
      if (actor.actor.Blend < 32) {
        Wait(actor, 3);
        return 1;
      }
      Wait(actor, 20);
      SetPhase(-1);
      return 1;
    case 7:
      // This reaches RingPulseChild as its b and makes it let go of the rings. It must come no
      // later than the blend reset below, since the pulse would read a blend of 0 as full
      // strength.
      actor.children[kSummonPulse]->paramB = 1;
      Hide(*images(orbitL, 0));
      Hide(*images(orbitL, 1));
      PlayMotion(*images(orbitL, 2), 7, 4, 16, 19);
      PlayMotion(*images(orbitL, 3), 7, 4, 20, 23);
      // Moves the holder, and the two images still shown move with it.
      orbitL->actor.DispPosY += 16;
      actor.actor.Blend = 0;
      images(orbitL, 2)->actor.Blend = 0;
      images(orbitL, 3)->actor.Blend = 0;
      SetPhase(-1);
      return 1;
    case 8:
      actor.actor.Blend += 8;
      images(orbitL, 2)->actor.Blend = actor.actor.Blend;
      images(orbitL, 3)->actor.Blend = actor.actor.Blend;
      if (actor.actor.Blend < 32) {
        Wait(actor, 4);
        return 1;
      }
      Wait(actor, 25);
      // The count starts over because phase 9 goes through the same grabs again with the second
      // signal, the one that lets the targets fall.
      actor.work[0] = 0;
      SetPhase(-1);
      return 1;
    case 9:
      if (actor.work[0] < kSummonOrbitL && actor.children[actor.work[0]] != nullptr) {
        actor.children[actor.work[0]++]->work[kGrabSignal] = 1;
        // The wait spaces the falls 8 frames apart, unlike the first round of signals.
        Wait(actor, 8);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    default:
      // Holds back the results until the grabs have set their targets down and restored them.
      if (AnyChildBusy(actor)) return 1;
      SummonHitTargets(*this, actor);
      return 0;
  }
}

std::int32_t BattleEffects::OrbitChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const auto clock = static_cast<std::int32_t>(actor.clock);
  if (clock >= kOrbitPauseClock) {
    // From here on the holder keeps its last place; the summon reads the pause as the end of the
    // circling.
    Pause(&actor);
    return 1;
  }
  const std::int32_t t = clock / 256;
  std::int32_t rx = 64;
  std::int32_t ry = 48;
  if (clock < kOrbitSpiralClock) {
    // Spirals outward: at frame 60 the radii are 32 and 24, at frame 120 they reach the 64 and 48
    // of the steady circle.
    rx = 8 * t / 15;
    ry = 2 * t / 5;
  } else if (clock >= kOrbitHoldClock) {
    // Closes in again: frame 211 gives 64 * 90 / 90 = 64, so it joins the steady circle without a
    // jump, and frame 300 gives 0.
    rx = 64 * (301 - t) / 90;
    ry = 48 * (301 - t) / 90;
  }
  // Ten units of 256 a frame make one turn in about 26 frames.
  const std::int32_t theta = (10 * t) & 255;
  const double cosine = SineTable[static_cast<std::size_t>((theta + 64) & 255)] / 65536.0;
  const double sine = SineTable[static_cast<std::size_t>(theta)] / 65536.0;
  const std::int32_t* cell = CellOf(actor);
  actor.actor.DispPosX = cell[0] * 16 - static_cast<std::int32_t>(rx * cosine);
  actor.actor.DispPosY = cell[1] * 16 + static_cast<std::int32_t>(ry * sine);
  actor.actor.DispPosZ = cell[2] * 16;
  return 1;
}

std::int32_t BattleEffects::GrabChild(EffectActor& actor, std::int32_t, std::int32_t) {
  // Looked up on each call; if the unit is gone, the ring block is given back and the grab ends
  // without touching any target.
  BattleUnit* unit = EffectUnitAt(*this, EffectFirstTarget(actor));
  if (unit == nullptr) {
    ReleaseRangeRing(actor);
    return 0;
  }
  Actor& target = unit->actor.actor;
  const std::int32_t* cell = CellOf(actor);
  // The summon sets this twice, to pull the target in and to drop it. Each wait clears it on use;
  // a signal that comes early stays set until the phase that waits for it.
  std::int32_t& signal = actor.work[kGrabSignal];
  EffectMove& move = actor.move;
  // Frames on the own clock, which the flight, the lift and the fall restart.
  const auto elapsed = [&actor]() { return static_cast<std::int32_t>(actor.clock / 256); };
  // Two frames at the home X, then two frames 2 pixels to the right, always counted from the kept
  // X so that the shaking does not add up to a drift.
  const auto shudder = [&]() { target.DispPosX = move.toX + (((elapsed() / 2) & 1) != 0 ? 2 : 0); };
  switch (actor.phase) {
    case 0: {
      // The block is taken as the lift always took it; it is kept in the actor's ring slot so
      // that it goes back to the heap with the actor, however the actor ends.
      const std::int32_t index = IndexOf(actor);
      if (index >= 0 && index < kEffectActors && chantRings[index] == nullptr) {
        void* block = EffectHeap.Alloc(kGrabRingBytes);
        // If the heap has no room, the grab goes on without the block; the phases below do not
        // read it.
        if (block != nullptr) {
          chantRings[index] = new (block) RingShape;
          actor.ring = 1;
        }
      }
      // The whole status word is kept and put back in the end phase, which undoes the moving,
      // front and lifted changes in one go.
      actor.spare = target.Status;
      target.Status |= kSummonMovingBit;
      if (SceneFront()) target.Status |= kSummonFrontBit;
      // The "to" place is the target's home and is not changed again; the "from" place is the
      // start of the flight and later the top of the fall.
      move.fromX = move.toX = target.DispPosX;
      move.fromY = move.toY = target.DispPosY;
      move.fromZ = move.toZ = target.DispPosZ;
      SetPhase(-1);
      return 1;
    }
    case 1: {
      if (signal == 0) {
        shudder();
        return 1;
      }
      // The flight is timed from the signal and not from the start of the shudder.
      ResetClock();
      signal = 0;
      target.DispPosX = move.toX;
      const double dx = cell[0] * 16 - move.fromX;
      const double dy = cell[1] * 16 - move.fromY;
      // The flight takes 0.4 frames a pixel, so the speed is about the same from near and far: 160
      // pixels take 64 frames. Under 2.5 pixels the length is 0.
      actor.timerLength = static_cast<std::int32_t>(0.4 * std::sqrt(dx * dx + dy * dy));
      // Units 3 or more wide stay in their place: they shudder on in their own phase until the
      // second signal.
      if (unit->Width() >= kGrabLargeWidth) {
        SetPhase(kGrabLargePhase);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    }
    case 2: {
      const std::int32_t length = actor.timerLength;
      const std::int32_t frames = elapsed();
      // The test of the length also keeps the divisions below from dividing by zero.
      if (length > 0 && frames < length) {
        // From 100 to 260 with a length of 64, frame 32 gives 100 + 160 * 32 / 64 = 180.
        // Multiplying before dividing keeps the whole-number steps even.
        target.DispPosX = move.fromX + (cell[0] * 16 - move.fromX) * frames / length;
        target.DispPosY = move.fromY + (cell[1] * 16 - move.fromY) * frames / length;
        return 1;
      }
      // A target already standing on the caster's cell has no way to go.
      target.DispPosX = cell[0] * 16;
      target.DispPosY = cell[1] * 16;
      // The bit stays clear through the lift and the hang and is set again when the fall starts.
      target.Status &= ~kSummonLiftedBit;
      ResetClock();
      SetPhase(-1);
      return 1;
    }
    case 3: {
      const std::int32_t frames = elapsed();
      if (frames < kGrabLiftFrames) {
        const GrabPlace place = GrabLiftPlace(cell, move.fromZ, frames);
        target.DispPosX = place.x;
        target.DispPosY = place.y;
        target.DispPosZ = place.z;
        return 1;
      }
      // The target goes over to its home column, and the top of the fall is set 320 pixels
      // straight above home, Y less and Z more by the same amount.
      target.DispPosX = move.toX;
      move.fromX = move.toX;
      move.fromY = move.toY - kGrabFallHeight;
      move.fromZ = move.toZ + kGrabFallHeight;
      SetPhase(-1);
      return 1;
    }
    case 4:
      if (signal == 0) return 1;
      signal = 0;
      ResetClock();
      target.Status |= kSummonLiftedBit;
      SetPhase(-1);
      return 1;
    case 5: {
      const std::int32_t frames = elapsed();
      if (frames < kGrabFallFrames) {
        // Falls at an even speed: at frame 5 of 10 the target is still 160 pixels up. The exact
        // home place is set after the last frame, so rounding leaves nothing behind.
        target.DispPosY = move.fromY + (move.toY - move.fromY) * frames / kGrabFallFrames;
        target.DispPosZ = move.fromZ + (move.toZ - move.fromZ) * frames / kGrabFallFrames;
        return 1;
      }
      target.DispPosY = move.toY;
      target.DispPosZ = move.toZ;
      // The slam's picture rectangle holds for the 4 frames of the wait; the end phase puts the
      // whole picture back.
      SetPictureRect(kGrabSlamRect);
      PlayEffectSound(*this, kGrabSlamSound);
      Wait(actor, 4);
      SetPhase(kGrabEndPhase);
      return 1;
    }
    case kGrabLargePhase:
      if (signal == 0) {
        shudder();
        return 1;
      }
      signal = 0;
      target.DispPosX = move.toX;
      SetPhase(kGrabEndPhase);
      [[fallthrough]];
    case kGrabEndPhase:
      // Normal and large targets both end here, so a status bit changed in any phase above is
      // restored on either path.
      target.Status = actor.spare;
      SetPictureRect(kEffectWholePicture);
      ReleaseRangeRing(actor);
      // The grab stays alive for these frames, and the summon goes on waiting for it.
      Wait(actor, 8);
      SetPhase(kGrabDonePhase);
      return 1;
    default:
      ReleaseRangeRing(actor);
      return 0;
  }
}

std::int32_t BattleEffects::RingPulseChild(EffectActor& actor, std::int32_t, std::int32_t b) {
  auto* group = static_cast<RingGroupShape*>(actor.block);
  // Tested before b, which stays set: otherwise each call would start the closing wait again and
  // the child would not end.
  if (actor.phase == 2) {
    return 0;
  }
  if (b != 0) {
    if (group != nullptr) group->Release();
    // The block and its kind change together, so the kind never names a block that is already
    // released.
    actor.block = nullptr;
    actor.blockKind = EffectBlockKind::kNone;
    ResetClock();
    Wait(actor, 20);
    SetPhase(2);
    return 1;
  }
  if (actor.phase == 0) {
    group = RingGroupShape::Create();
    actor.block = group;
    actor.blockKind = group != nullptr ? EffectBlockKind::kOther : EffectBlockKind::kNone;
    // The phase moves on even if no group could be made, so creation is tried once and the child
    // then runs without drawing.
    SetPhase(1);
  }
  if (group != nullptr) {
    // Turns the followed blend into a strength: 32 gives 0, 16 gives 127 and 0 gives the full 255.
    group->Update(actor.move.fromX, actor.move.fromY, (32 - FollowedWord(actor)) * 255 / 32);
  }
  return 1;
}
