// Revival, healing and drain: fallen units brought back, HP restored at once or over time,
// and HP taken from a target into the caster.
#include "game/battle/effects/revival_handlers.h"

#include <algorithm>
#include <cstdint>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/game_state.h"
#include "game/core/world/effect_amount.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

// Magic record words of the healing over time: a percent of the maximum HP and the frames
// between two heals.
constexpr int kRevivalPercentWord = 5;
constexpr int kRevivalIntervalWord = 6;

constexpr std::int32_t kRevivalSpotlight = 16;
// The clock advances by this much a frame, so a difference of 7680 means 30 frames.
constexpr std::int32_t kRevivalFramePeriod = 256;
// The unit's actor Status bit of its fallen pose.
constexpr std::int32_t kFallenPoseStatus = 0x20;
// Set on a unit while RegenHandler is healing it, and cleared when that effect ends or is
// interrupted.
constexpr std::uint32_t kUnitRegenerating = 0x800;
constexpr std::int32_t kRevivalMotionThread = 1;

// Sounds.
constexpr std::int32_t kHaloSound = 0x7022;
constexpr std::int32_t kLightArrivedSound = 0x706F;
constexpr std::int32_t kRaiseSound = 0x713C;
constexpr std::int32_t kRegenSound = 0x70C8;
constexpr std::int32_t kDrainSound = 0x7065;
constexpr std::int32_t kDrainPulseSound = 0x7008;

// Unit flashes: the glow ramps and what they ask for.
constexpr std::uint32_t kGlowDark = 0x100000;
constexpr std::uint32_t kGlowWhite = 0x207FFF;
constexpr std::uint32_t kGlowGone = 0x7FFF;
// At two frames a step a ramp lasts about 60 frames. RecallHandler also uses this number as a
// plain wait in frames.
constexpr std::int32_t kGlowSteps = 30;
constexpr std::int32_t kGlowStepFrames = 2;
constexpr std::int32_t kGlowPriority = 64;
// A step's colour lasts until the next step has asked for its own.
constexpr std::int32_t kGlowLength = 4;

// Revive: the parent's three words the children share.
constexpr int kHaloDoneWord = 0;
// These words index the parent's work array, while the child constants after them index its
// children array. The halo word runs from parent to child; the other two are written by the
// children.
constexpr int kLightArrivedWord = 1;
constexpr int kGlowDoneWord = 2;
constexpr int kHaloChild = 0;
constexpr int kLightfallChild = 1;
constexpr int kRiseGlowChild = 2;
// First phase of the failed branch. SetPhase(-1) counts on from here, so its phases 100 to 103
// stay clear of the successful ones, 1 to 5.
constexpr std::int32_t kReviveFailed = 100;
constexpr std::int32_t kReviveLinger = 60;

// The halo.
constexpr std::int32_t kHaloStepFrames = 4;
constexpr std::int32_t kHaloFadeSteps = 28;
constexpr std::int32_t kHaloLastPattern = 7;
constexpr std::int32_t kHaloCloseFrames = 10;
constexpr std::int32_t kHaloColour = 0x207FFF;
constexpr std::int32_t kHaloSceneStatus = 0x2000;

// The falling light.
constexpr std::int32_t kLightGlideFrames = 45;
constexpr std::int32_t kLightFirstPattern = 7;
constexpr std::int32_t kLightLastPattern = 12;
constexpr std::int32_t kLightStepFrames = 4;
constexpr std::int32_t kLightWatchFrames = 2;

// The rising glow.
constexpr std::int32_t kGlowGlideFrames = 55;
constexpr std::int32_t kGlowDonePattern = 22;
constexpr std::int32_t kRisenPattern = 6;

// Recall.
constexpr std::int32_t kRecallHeal = 999;
constexpr std::int32_t kRecallInterval = 12800;
constexpr std::int32_t kDownDirection = 6;

// Raise.
constexpr std::int32_t kRaiseFirstSlot = 11;
constexpr std::int32_t kRaiseFadeInFrames = 30;
constexpr std::int32_t kRaiseDarkFrames = 60;
// Strength 32 in the high half over colour 0. It equals the first value of the ramp in
// RaiseChild's phase 3, so the silhouette does not jump when that ramp begins.
constexpr std::int32_t kRaiseSilhouette = 0x200000;
constexpr std::int32_t kRaiseHealDigits = 176;
constexpr std::int32_t kRaiseLinger = 30;

// Regeneration and renewal.
constexpr std::int32_t kRegenFirstWait = 30;
constexpr std::int32_t kRegenGlowOffsetY = -64;
constexpr std::int32_t kRegenGlowOffsetZ = 64;
constexpr std::int32_t kRenewFirstWait = 180;

// Drain.
constexpr std::int32_t kDrainFirstWait = 30;
constexpr std::int32_t kDrainPulses = 10;
constexpr std::int32_t kDrainLeanFrames = 16;
constexpr std::int32_t kDrainPulseFrames = 8;
constexpr std::int32_t kDrainCasterFlash = 0x7FFF;
constexpr std::int32_t kDrainTargetFlash = 16;
constexpr std::int32_t kDrainFlashPriority = 512;
constexpr std::int32_t kDrainFlashLength = 24;
constexpr std::int32_t kDrainLinger = 30;
// Neither this phase nor kDrainEnd has a case of its own in DrainHandler. Both land in its
// default, which goes straight to the closing steps.
constexpr std::int32_t kDrainMissed = 100;
constexpr std::int32_t kDrainEnd = 200;

// An offset for the first two components of the caster's Vector.
struct RevivalStep {
  std::int32_t x;
  std::int32_t y;
};
// The caster's lunge by its facing 0..7, two facings a row.
constexpr RevivalStep kDrainLunge[4] = {{-8, 0}, {0, -8}, {8, 0}, {0, 8}};

// Frames of the game frame clock since `since`.
std::int32_t RevivalFramesSince(std::int32_t since) {
  // Subtracting as unsigned keeps the result right when the counter wraps: from 0xFFFFFF00 to
  // 0x100 is 0x200, which is 2 frames.
  const Game* game = Game::Instance();
  const std::uint32_t now = game != nullptr ? game->frameCounterA : 0;
  return static_cast<std::int32_t>((now - static_cast<std::uint32_t>(since)) / kRevivalFramePeriod);
}

// Returns the raw counter, not frames; RevivalFramesSince does the division, so the two must be
// used together.
std::int32_t RevivalFrameClock() {
  const Game* game = Game::Instance();
  return game != nullptr ? static_cast<std::int32_t>(game->frameCounterA) : 0;
}

// The screen point of a display position with the map's current scroll.
POINT RevivalScreenPoint(std::int32_t x, std::int32_t y) {
  // With no game or no map the scroll counts as 0.
  const Game* game = Game::Instance();
  const Map* map = game != nullptr ? game->scene : nullptr;
  return MapToScreen(x, y, map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
}

// A colour word with its colour in the screen's pixel format and its strength kept.
std::int32_t RevivalScreenColour(std::int32_t colour) {
  // Because the strength stays apart in the high half, HaloChild can go on lowering it after the
  // conversion without disturbing the pixel.
  auto pixel = static_cast<std::uint16_t>(colour & 0xFFFF);
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(colour) & 0xFFFF0000u) | pixel);
}

// A percent of the maximum HP to the nearest whole HP, halves up.
std::int32_t RevivalPercentOf(std::int32_t maxHp, std::int32_t percent) {
  // Adding 50 before dividing rounds: 5 percent of 250 gives 1300 / 100 = 13, while 1 percent of
  // 49 gives 0. The product is taken in 64 bits so that a large maximum cannot overflow it.
  return static_cast<std::int32_t>((std::int64_t{percent} * maxHp + 50) / 100);
}

// A child that has ended (its handler returned 0, or it was never made) counts as one that is
// done: a parent waiting for its word or its pause would otherwise wait for ever.
bool RevivalChildDone(const EffectActor* child) {
  // The children here pause themselves when finished, but ReviveHandler also creates them paused.
  // A child must therefore be released before this is asked, or it reads as done before it has
  // begun.
  return child == nullptr || (child->flags & kEffectPaused) != 0 ||
         (child->flags & kEffectRunning) == 0 || (child->flags & kEffectFree) != 0;
}

// Accepts null, so a phase can release a child without testing for it first.
void RevivalRelease(EffectActor* child) {
  if (child != nullptr) child->flags &= ~kEffectPaused;
}

// The unit stands up from its fallen pose.
void RevivalStandUp(BattleUnit& unit) {
  // Pose, fallen flag and status bit are changed together here, so that the three revival effects
  // leave a unit in the same state.
  unit.PlayIdle(1.0F);
  unit.flags &= ~kUnitFallen;
  unit.actor.actor.Status &= ~kFallenPoseStatus;
}

}  // namespace

// Stats and action-list words a raised enemy takes on: its wait and chant rate, its first
// two actions with their weights, and the AI weight of its first magic.
const std::array<RaisedStatWord, kRaisedStatWords> kRaisedStatValues = {{
    {CharacterStats::kWaitWord, 80},
    {CharacterStats::kChantRateWord, 80},
    {CharacterStats::kActionListWord + 0, 22},
    {CharacterStats::kActionListWord + 1, 50},
    {CharacterStats::kActionListWord + 2, 1},
    {CharacterStats::kActionListWord + 3, 4},
    {CharacterStats::kActionListWord + 4, 50},
    {CharacterStats::kActionListWord + 5, 1},
    {CharacterStats::kMagicListWord + 1, 50},
}};

// Directs three children that are created paused and released in turn: the halo opens, the light
// falls from it, and the glow lifts the unit. The status roll picks the branch. A failed revival
// shows the halo and the light but does not release the glow, and the unit stays down.
std::int32_t BattleEffects::ReviveHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr || actor.phase >= kPhaseInterrupt) return 0;
  std::int32_t* words = actor.work;
  EffectActor*& halo = actor.children[kHaloChild];
  EffectActor*& light = actor.children[kLightfallChild];
  EffectActor*& glow = actor.children[kRiseGlowChild];
  switch (actor.phase) {
    case 0: {
      words[kHaloDoneWord] = 0;
      words[kLightArrivedWord] = 0;
      words[kGlowDoneWord] = 0;
      halo = CreateChildFor(actor, target, &BattleEffects::HaloChild, 0, 0);
      if (halo == nullptr) return 0;
      // The pointer leads into the parent's own work words, which are cleared above before a child
      // can read them.
      halo->argA = &words[kHaloDoneWord];
      // Held until its phase comes. The children are made together up front, so a shortage ends
      // the effect before something is shown or rolled.
      halo->flags |= kEffectPaused;
      light = CreateChildFor(actor, target, &BattleEffects::LightfallChild, 0, 0);
      if (light == nullptr) return 0;
      light->argA = &words[kLightArrivedWord];
      // The light starts from the halo's position, so the halo has to exist before its index can
      // be handed over.
      light->argB = EffectActorIndex{IndexOf(*halo)};
      light->flags |= kEffectPaused;
      glow = CreateChildFor(actor, target, &BattleEffects::RiseGlowChild, 0, 0);
      if (glow == nullptr) return 0;
      glow->argA = &words[kGlowDoneWord];
      glow->flags |= kEffectPaused;
      // Rolled once, after the children exist; the result survives as the phase chosen on the next
      // line.
      const bool taken = RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, 0) > 0;
      SetPhase(taken ? 1 : kReviveFailed);
      BeginSpotlight(actor, kRevivalSpotlight, nullptr, 0, nullptr);
      return 1;
    }
    case 1:
      PlayEffectSound(*this, kHaloSound);
      RevivalRelease(halo);
      SetPhase(-1);
      return 1;
    case 2:
      // The halo passes patterns 0 to 3 while it opens, and 4 first appears in its steady loop.
      // The light waits for that, or for a halo that has ended.
      if (halo != nullptr && !RevivalChildDone(halo) && halo->actor.PtnNo < 4) return 1;
      RevivalRelease(light);
      SetPhase(-1);
      return 1;
    case 3:
      // The word is set when the light reaches the unit, while it is still fading out, so the glow
      // can start without waiting for the fade.
      if (words[kLightArrivedWord] == 0 && !RevivalChildDone(light)) return 1;
      PlayEffectSound(*this, kLightArrivedSound);
      RevivalRelease(glow);
      SetPhase(-1);
      return 1;
    case 4:
      // A glow that stopped without saying so is done all the same.
      if (words[kGlowDoneWord] == 0 && !RevivalChildDone(glow)) return 1;
      // Tells the halo to leave its loop and close. The glow may still be ramping; the next phase
      // waits for that.
      words[kHaloDoneWord] = 1;
      SetPhase(-1);
      return 1;
    case 5:
      if (!RevivalChildDone(glow)) return 1;
      // The fallen flag has to go before the heal, because this HealHp gives a fallen target
      // nothing.
      RevivalStandUp(*unit);
      HealHp(*this, actor, target, -1);
      // After this pause the phase is 6, which has no case, and the default ends the effect.
      Wait(actor, kReviveLinger);
      SetPhase(-1);
      return 1;
    // The failed branch opens the halo without its sound and then follows the same order as phases
    // 2 and 3.
    case kReviveFailed:
      RevivalRelease(halo);
      SetPhase(-1);
      return 1;
    case kReviveFailed + 1:
      // RevivalChildDone is true for null, so the test stops before the halo is dereferenced.
      if (!RevivalChildDone(halo) && halo->actor.PtnNo < 4) return 1;
      RevivalRelease(light);
      SetPhase(-1);
      return 1;
    case kReviveFailed + 2:
      if (words[kLightArrivedWord] == 0 && !RevivalChildDone(light)) return 1;
      // With no glow to wait for, the halo is told to close as soon as the light has arrived.
      words[kHaloDoneWord] = 1;
      SetPhase(-1);
      return 1;
    case kReviveFailed + 3:
      // The halo pauses itself after closing, and that ends the effect.
      return RevivalChildDone(halo) ? 0 : 1;
    default:
      return 0;
  }
}

// Draws the halo over the unit: a flickering fade-in, patterns 3 and 4 in turn until the parent
// sets the done word, then patterns 5 to 7 and out. It uses StartTimer with its own test instead
// of Wait, so that the position is refreshed on calls where the phases stand still.
std::int32_t BattleEffects::HaloChild(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* unit = EffectUnitAt(*this, EffectFirstTarget(actor));
  std::int32_t* done = EffectArgAs<std::int32_t*>(actor.argA);
  if (unit == nullptr || done == nullptr || actor.phase >= kPhaseInterrupt) return 0;
  Actor& self = actor.actor;
  const Actor& over = unit->actor.actor;
  const auto t = static_cast<std::int32_t>(actor.clock / kRevivalFramePeriod);
  // The index is masked to 255 to wrap. 5t comes round about every 51 frames and 3t about every
  // 85, so the sideways sway drifts against the bobbing.
  const std::int32_t swing = SineTable[(5 * t) & 255];
  self.DispPosX = over.DispPosX + ((4 * SineTable[(3 * t + 64) & 255]) >> 16);
  self.DispPosY = over.DispPosY - 64 - ((2 * swing) >> 16);
  // The same swing is taken from Y and added to Z, so the two move in opposite senses.
  self.DispPosZ = over.DispPosZ + 64 + ((2 * swing) >> 16);
  // Calls before the timer runs out stop here, after the position has been updated.
  if (!TimerElapsed()) return 1;
  std::int32_t& counter = actor.spare;
  switch (actor.phase) {
    case 0: {
      Show(actor);
      const Game* game = Game::Instance();
      if (game != nullptr && game->sceneKind == 0) self.Status |= kHaloSceneStatus;
      self.Blend = 32;
      self.Color = RevivalScreenColour(kHaloColour);
      // The position is written directly on each call, so the follow offset is switched off.
      self.Status &= ~kEffectFollowOffset;
      self.Status |= kEffectMoving;
      self.PtnNo = 0;
      counter = 0;
      SetPhase(-1);
      return 1;
    }
    case 1:
      if (counter < kHaloFadeSteps) {
        // Flips between patterns 0 and 1 on each of the 28 steps.
        self.PtnNo ^= 1;
        if (self.Blend > 0) {
          // Blend and colour strength both start at 32 and fall by 2, reaching 0 after 16 steps.
          // The test above keeps the strength from borrowing out of the high half; the remaining
          // 12 steps just flicker.
          self.Blend -= 2;
          self.Color -= 2 << 16;
        }
        ++counter;
        StartTimer(kHaloStepFrames);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    case 2:
      self.PtnNo = 2;
      // Starting again at 0 makes the loop open on pattern 3.
      counter = 0;
      SetPhase(3);
      return 1;
    case 3:
      self.PtnNo = 3 + counter;
      // The request is honoured only when pattern 4 is showing, so that closing runs on smoothly
      // through 5, 6 and 7. One that comes during pattern 3 waits for the next step.
      if (*done != 0 && counter == 1) {
        SetPhase(-1);
      } else {
        counter ^= 1;
      }
      StartTimer(kHaloStepFrames);
      return 1;
    default:
      // From pattern 4 this takes three steps of 10 frames, after which the halo is hidden.
      if (self.PtnNo < kHaloLastPattern) {
        ++self.PtnNo;
        StartTimer(kHaloCloseFrames);
        return 1;
      }
      Hide(actor);
      // This is the sign RevivalChildDone looks for; the handler does not return 0 here.
      actor.flags |= kEffectPaused;
      return 1;
  }
}

// Drops a light from the halo to the unit. A glide child carries the sprite and its position,
// while this actor changes the patterns, watches for the arrival, fades the light and pauses
// itself.
std::int32_t BattleEffects::LightfallChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  std::int32_t* arrived = EffectArgAs<std::int32_t*>(actor.argA);
  const EffectActorIndex haloIndex = EffectArgAs<EffectActorIndex>(actor.argB);
  if (unit == nullptr || arrived == nullptr || haloIndex.index < 0 ||
      haloIndex.index >= kEffectActors || actor.phase >= kPhaseInterrupt) {
    return 0;
  }
  const Actor& over = unit->actor.actor;
  EffectActor*& glide = actor.children[0];
  switch (actor.phase) {
    case 0: {
      // The halo's position is read once, so its later swaying does not bend the fall.
      const Actor& halo = ActorAt(haloIndex.index).actor;
      glide = CreateChildFor(actor, target, &BattleEffects::GlideChild, kLightGlideFrames, 0);
      if (glide == nullptr) return 0;
      glide->move.fromX = halo.DispPosX;
      glide->move.fromY = halo.DispPosY;
      glide->move.fromZ = halo.DispPosZ + 64;
      // Start and end share the halo's X, which makes the fall straight down the screen to the
      // unit's Y.
      glide->move.toX = halo.DispPosX;
      glide->move.toY = over.DispPosY;
      glide->move.toZ = over.DispPosZ + 64;
      // Placed at the start of its path before Show, so that it does not appear elsewhere first.
      glide->actor.DispPosX = glide->move.fromX;
      glide->actor.DispPosY = glide->move.fromY;
      glide->actor.DispPosZ = glide->move.fromZ;
      Show(*glide);
      glide->actor.PtnNo = kLightFirstPattern;
      SetPhase(-1);
      Wait(actor, kLightStepFrames);
      return 1;
    }
    case 1:
      // Five steps from pattern 7 to 12, four frames apart. After that PlayMotion takes the
      // patterns over.
      if (glide->actor.PtnNo < kLightLastPattern) {
        ++glide->actor.PtnNo;
        Wait(actor, kLightStepFrames);
        return 1;
      }
      PlayMotion(*glide, 4, 4, kLightLastPattern, kLightLastPattern + 1);
      SetPhase(-1);
      Wait(actor, kLightWatchFrames);
      return 1;
    default:
      Wait(actor, kLightWatchFrames);
      // A glide that has come to its end has arrived, even when the target moved on below it.
      if (glide->actor.DispPosY < over.DispPosY - 32 && (glide->flags & kEffectPaused) == 0) {
        return 1;
      }
      *arrived = 1;
      // Runs every two frames and adds 2 up to the cap of 32, so the fade takes 16 steps from a
      // blend of 0. The arrived word is simply set again meanwhile.
      glide->actor.Blend = std::min(glide->actor.Blend + 2, 32);
      if (glide->actor.Blend >= 32) actor.flags |= kEffectPaused;
      return 1;
  }
}

// Ramps the unit's colour up to white, changes its pattern at the peak, then ramps the white away
// while a glow glides upwards. The change of pattern is hidden under the brightest colour.
std::int32_t BattleEffects::RiseGlowChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  std::int32_t* done = EffectArgAs<std::int32_t*>(actor.argA);
  if (unit == nullptr || done == nullptr || actor.phase >= kPhaseInterrupt) return 0;
  std::int32_t& step = actor.spare;
  EffectActor*& glide = actor.children[0];
  const Actor& over = unit->actor.actor;
  switch (actor.phase) {
    case 0:
      if (FadeUnitColour(*unit, kGlowDark, kGlowWhite, kGlowSteps, step, kGlowPriority,
                         kGlowLength)) {
        ++step;
        Wait(actor, kGlowStepFrames);
        return 1;
      }
      // Falls through in the same call, so the pattern changes while the last white step is still
      // in force.
      SetPhase(-1);
      [[fallthrough]];
    case 1: {
      unit->SetPattern(kRisenPattern);
      unit->StopMotion(kRevivalMotionThread);
      glide = CreateChildFor(actor, target, &BattleEffects::GlideChild, kGlowGlideFrames, 0);
      if (glide == nullptr) return 0;
      glide->move.fromX = over.DispPosX;
      // Starts 16 below the unit's position and ends 16 above it, a rise of 32 in 55 frames.
      glide->move.fromY = over.DispPosY + 16;
      glide->move.fromZ = over.DispPosZ;
      glide->move.toX = over.DispPosX;
      glide->move.toY = over.DispPosY - 16;
      glide->move.toZ = over.DispPosZ + 16;
      glide->actor.DispPosX = glide->move.fromX;
      glide->actor.DispPosY = glide->move.fromY;
      glide->actor.DispPosZ = glide->move.fromZ;
      glide->actor.Priority = over.Priority + 1;
      Show(*glide);
      PlayMotion(*glide, 7, 5, 16, 27);
      // The burst only draws: the glow goes on without it.
      if (EffectActor* burst = CreateChildFor(actor, target, &BattleEffects::BurstChild, 0, 0)) {
        const POINT at = RevivalScreenPoint(over.DispPosX + 16, over.DispPosY + 8);
        burst->argA = &kBurstRowsA[5];
        burst->move.fromX = at.x;
        burst->move.fromY = at.y;
        actor.children[1] = burst;
      }
      // The second ramp uses the same counter and would otherwise begin where the first one ended.
      step = 0;
      SetPhase(-1);
      return 1;
    }
    default: {
      const bool ramping = FadeUnitColour(*unit, kGlowWhite, kGlowGone, kGlowSteps, step,
                                          kGlowPriority, kGlowLength);
      if (ramping) ++step;
      // Reported before the ramp is over, so ReviveHandler can close the halo while the glow
      // finishes.
      if (glide->actor.PtnNo > kGlowDonePattern) *done = 1;
      // Both the ramp and the glide must have ended. Pausing then lets the parent's phase 5 go on
      // and stand the unit up.
      if (!ramping && (glide->flags & kEffectPaused) != 0) {
        actor.flags |= kEffectPaused;
        return 1;
      }
      Wait(actor, kGlowStepFrames);
      return 1;
    }
  }
}

// Brings a unit back beside its caster, with no status roll. It is placed, healed and shown in
// white on the first call, and the white then fades before the unit stands up.
std::int32_t BattleEffects::RecallHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  Game* game = Game::Instance();
  if (unit == nullptr || caster == nullptr || game == nullptr || actor.phase >= kPhaseInterrupt) {
    return 0;
  }
  Actor& recalled = unit->actor.actor;
  switch (actor.phase) {
    case 0: {
      const Actor& from = caster->actor.actor;
      // One cell further in Y than the caster. The distances below are measured from this new
      // place, so the move has to come before the pushing.
      game->SetActorPos(recalled, from.X, from.Y + 1, from.Z, -1, true);
      recalled.Status &= ~kHiddenStatus;
      unit->SetBlend(0);
      unit->SetPattern(kRisenPattern);
      unit->StopMotion(kRevivalMotionThread);
      // Whoever stands on the arrival cell makes room for the recalled unit.
      for (std::int32_t slot = 0; slot < kBattleSlots; ++slot) {
        const BattleUnit* other = battle->units[slot];
        // Passes over the recalled unit itself, empty slots and absent units.
        if (slot == target || other == nullptr || (other->flags & kUnitAbsent) != 0) continue;
        // A distance below 1 means the two share a cell; the other unit is pushed one step down.
        if (battle->UnitDistance(slot, target, 0) < 1) battle->PushUnit(slot, kDownDirection, 1);
      }
      // Goes through the unit's own HealHp, since the unit may still be flagged as fallen until
      // the last phase.
      unit->HealHp(kRecallHeal);
      Actor& self = actor.actor;
      Show(actor);
      // The sprite's old place is one cell greater in Y than the unit and its new place one less,
      // so it travels upwards across it. BaseTime falls back to 0 when there is no state.
      self.OldX = recalled.X;
      self.OldY = recalled.Y + 1;
      self.OldZ = recalled.Z;
      self.X = recalled.X;
      self.Y = recalled.Y - 1;
      self.Z = recalled.Z + 1;
      self.Priority = recalled.Priority + 1;
      self.BaseTime = game->state != nullptr ? static_cast<std::int32_t>(game->state->Time) : 0;
      self.Interval = kRecallInterval;
      PlayMotion(actor, 7, 4, 0, 11);
      // Used as the ramp step in the next phase, so it must start at 0.
      actor.spare = 0;
      SetPhase(-1);
      return 1;
    }
    case 1:
      if (FadeUnitColour(*unit, kGlowWhite, kGlowGone, kGlowSteps, actor.spare, kGlowPriority,
                         kGlowLength)) {
        ++actor.spare;
        Wait(actor, kGlowStepFrames);
        return 1;
      }
      // Holds the unit for another 30 frames after the white has gone before it stands up.
      Wait(actor, kGlowSteps);
      SetPhase(-1);
      return 1;
    default:
      RevivalStandUp(*unit);
      return 0;
  }
}

// Makes one RaiseChild for each accepted target and then waits until none is busy. If no target
// qualifies it still plays its sound and ends on the next call.
std::int32_t BattleEffects::RaiseAlliesHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase >= kPhaseInterrupt) return 0;
  if (actor.phase == 0) {
    BeginSpotlight(actor, kRevivalSpotlight, nullptr, 0, nullptr);
    int made = 0;
    // targets[0] is the count and the slots follow it. Clamping keeps the loop inside the children
    // array and turns a negative count into 0.
    const std::int32_t count = std::clamp(actor.targets[0], 0, kEffectChildren);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t slot = actor.targets[1 + i];
      if (slot < kRaiseFirstSlot || EffectUnitAt(*this, slot) == nullptr) continue;
      EffectActor* child = CreateChildFor(actor, slot, &BattleEffects::RaiseChild, 0, 0);
      if (child == nullptr) return 0;
      // Packed without gaps: targets 4, 12 and 15 give children for 12 and 15 at places 0 and 1.
      actor.children[made++] = child;
    }
    PlayEffectSound(*this, kRaiseSound);
    SetPhase(-1);
    return 1;
  }
  return AnyChildBusy(actor) ? 1 : 0;
}

std::int32_t BattleEffects::RaiseChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t slot = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, slot);
  if (unit == nullptr || actor.phase >= kPhaseInterrupt) return 0;
  Actor& self = actor.actor;
  Actor& risen = unit->actor.actor;
  std::int32_t& since = actor.spare;
  switch (actor.phase) {
    case 0: {
      const POINT at = RevivalScreenPoint(risen.DispPosX + 16, risen.DispPosY + 8);
      // The implosion keeps a pointer to its record, so the record lives in an entry belonging to
      // this actor and not on the stack.
      BurstParams& record = raiseBursts[IndexOf(actor)];
      record = BurstParams{at.x, at.y, 70, 196, 60, 112, 0, 255, 0, 0, 0, 64, 0, 50, 0};
      EffectActor* implode = CreateChildFor(actor, slot, &BattleEffects::ImplodeChild, 0, 0);
      if (implode != nullptr) {
        implode->argA = &record;
        implode->move.fromX = at.x;
        implode->move.fromY = at.y;
        actor.children[0] = implode;
      }
      SetPhase(-1);
      return 1;
    }
    case 1:
      // The implosion is decoration; if it could not be made, the silhouette follows without it.
      if (AnyChildBusy(actor)) return 1;
      // Borrows the unit's chips, so that this sprite draws the unit's shape while the unit stays
      // hidden.
      self.actorChips = risen.actorChips;
      self.ChipLine = risen.ChipLine;
      self.PtnNo = 0;
      Show(actor);
      Follow(actor, slot);
      self.Color = kRaiseSilhouette;
      self.Blend = 32;
      since = RevivalFrameClock();
      SetPhase(-1);
      return 1;
    case 2: {
      const std::int32_t t = std::min(RevivalFramesSince(since), kRaiseFadeInFrames);
      // Falls from 32 at frame 0 to 16 at frame 15 and 0 at frame 30. Capping t keeps a late call
      // from taking it below 0.
      self.Blend = 32 - t * 32 / kRaiseFadeInFrames;
      if (t < kRaiseFadeInFrames) return 1;
      // The next ramp measures from here, not from the start of the fade-in.
      since = RevivalFrameClock();
      SetPhase(-1);
      return 1;
    }
    case 3: {
      const std::int32_t t = std::min(RevivalFramesSince(since), kRaiseDarkFrames);
      // Lowers just the strength, from 32 at frame 0 through 16 at frame 30 to 0 at frame 60. The
      // colour half stays 0.
      self.Color = (32 - t * 32 / kRaiseDarkFrames) << 16;
      if (t < kRaiseDarkFrames) return 1;
      const std::int32_t before = unit->Hp();
      // A quarter rounded down: a maximum of 90 restores 22.
      unit->HealHp(unit->MaxHp() / 4);
      if (battle->spritePool != nullptr) {
        battle->spritePool->Spawn(HealDigits, 0, 0.0F, 0.0F, slot, kRaiseHealDigits,
                                  unit->Hp() - before);
      }
      Wait(actor, kRaiseLinger);
      SetPhase(-1);
      return 1;
    }
    default:
      // The unit is stood up and unhidden in the call that ends this sprite, so there is no gap
      // between the two.
      RevivalStandUp(*unit);
      risen.Status &= ~kHiddenStatus;
      unit->SetBlend(0);
      unit->actor.tail[BattleActor::kColour] = 0;
      unit->actor.tail[BattleActor::kColourFrames] = 0;
      // Clears what is left of an earlier flash. The priority of -1 is below those requested by
      // the effects here.
      unit->actor.tail[BattleActor::kColourPriority] = -1;
      // Overwrites these stats for good; RaiseAlliesHandler's slot test keeps lower slots from
      // getting them.
      for (const RaisedStatWord& entry : kRaisedStatValues) {
        unit->stats.SetWord(entry.word, entry.value);
      }
      return 0;
  }
}

std::int32_t BattleEffects::TenthHealHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  const BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr) return 0;
  // A tenth rounded up: 101 gives 11 and 1 gives 1. A maximum of 0 gives 0, and then no heal is
  // made.
  const std::int32_t amount = (unit->MaxHp() + 9) / 10;
  if (amount > 0) HealHp(*this, actor, target, amount);
  return 0;
}

// Shows two sprites on the target, fades them in and out, then hides them and heals at intervals.
// The healing ends when half the maximum HP has been given or the unit is full.
std::int32_t BattleEffects::RegenHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr) return 0;
  EffectActor*& glow = actor.children[0];
  std::int32_t& restored = actor.work[0];
  // Set once the unit carries the regenerating mark, which only this effect takes away.
  std::int32_t& marked = actor.work[1];
  if (actor.phase >= kPhaseInterrupt) {
    // An interruption before phase 4 finds the word at 0 and leaves the flag alone, since this
    // effect has not set it yet.
    if (marked != 0) unit->flags &= ~kUnitRegenerating;
    return 0;
  }
  switch (actor.phase) {
    case 0: {
      glow = CreateCompanion(actor, target, 0, 0);
      if (glow == nullptr) return 0;
      glow->parent = &Root(actor);
      for (EffectActor* part : {&actor, glow}) {
        Show(*part);
        Follow(*part, target);
        part->actor.Blend = 32;
      }
      SetFollowOffset(*glow, 0, kRegenGlowOffsetY, kRegenGlowOffsetZ);
      actor.actor.PtnNo = 0;
      glow->actor.PtnNo = 1;
      if (BattleUnit* caster = EffectUnitAt(*this, actor.owner)) caster->actor.actor.PtnNo = 0;
      restored = 0;
      marked = 0;
      Wait(actor, kRegenFirstWait);
      SetPhase(-1);
      return 1;
    }
    case 1:
      PlayEffectSound(*this, kRegenSound);
      SetPhase(-1);
      return 1;
    case 2:
      // Down by 1 every two frames, 64 frames from 32 to 0. The second sprite copies the value so
      // that the pair stays in step.
      actor.actor.Blend = std::max(actor.actor.Blend - 1, 0);
      glow->actor.Blend = actor.actor.Blend;
      if (actor.actor.Blend == 0) SetPhase(-1);
      Wait(actor, 2);
      return 1;
    case 3:
      // Back up by 2 a step, so the fade-out takes half as long as the fade-in.
      actor.actor.Blend = std::min(actor.actor.Blend + 2, 32);
      glow->actor.Blend = actor.actor.Blend;
      if (actor.actor.Blend < 32) {
        Wait(actor, 2);
        return 1;
      }
      Wait(actor, kRegenFirstWait);
      SetPhase(-1);
      return 1;
    case 4:
      Hide(actor);
      Hide(*glow);
      // Flag and work word are set together, so that an interruption from now on takes the flag
      // away.
      unit->flags |= kUnitRegenerating;
      marked = 1;
      // Released before the first heal, so the action is not held while the healing goes on.
      ReleaseAction(actor);
      SetPhase(-1);
      [[fallthrough]];
    default: {
      const std::int32_t maxHp = unit->MaxHp();
      // With a maximum of 100 and 20 percent a time, heals come at totals of 0, 20 and 40, and the
      // 60 then reached stops them. The last heal can thus pass the half. The total counts the
      // amounts asked for, not the HP gained.
      if (std::int64_t{restored} * 2 < maxHp && unit->HpPercent() < 100) {
        const MagicCopy record = EffectMagicRecord(actor.magic);
        const std::int32_t amount = RevivalPercentOf(maxHp, record.words[kRevivalPercentWord]);
        // A fallen target takes nothing, and nothing counts toward the total.
        if (HealHp(*this, actor, target, amount)) restored += amount;
        Wait(actor, record.words[kRevivalIntervalWord]);
        return 1;
      }
      // Reached only through phase 4, so the flag is known to be this effect's to clear.
      unit->flags &= ~kUnitRegenerating;
      return 0;
    }
  }
}

// Heals at intervals like RegenHandler but keeps no total and sets no flag. It has no end of its
// own: it runs until it is interrupted or its target is gone.
std::int32_t BattleEffects::RenewHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  const BattleUnit* unit = EffectUnitAt(*this, target);
  if (unit == nullptr || actor.phase >= kPhaseInterrupt) return 0;
  if (actor.phase == 0) {
    ReleaseAction(actor);
    Wait(actor, kRenewFirstWait);
    SetPhase(-1);
    return 1;
  }
  const MagicCopy record = EffectMagicRecord(actor.magic);
  // A unit at full HP is not healed, but the waiting goes on and later losses are made good.
  if (unit->Hp() < unit->MaxHp()) {
    HealHp(*this, actor, target,
           RevivalPercentOf(unit->MaxHp(), record.words[kRevivalPercentWord]));
  }
  Wait(actor, record.words[kRevivalIntervalWord]);
  return 1;
}

// Moves HP from the target to the caster after ten alternating lunges. The caster's Vector is
// changed throughout, so each way out that still has a caster passes the reset at the bottom.
std::int32_t BattleEffects::DrainHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t target = EffectFirstTarget(actor);
  BattleUnit* caster = EffectUnitAt(*this, actor.owner);
  BattleUnit* victim = EffectUnitAt(*this, target);
  if (caster == nullptr) return 0;
  Actor& leaning = caster->actor.actor;
  // Halving the facing picks the row: facing 5 gives row 2, {8, 0}.
  const RevivalStep lunge = kDrainLunge[(caster->Direction() >> 1) & 3];
  const auto lean = [&leaning](std::int32_t x, std::int32_t y) {
    leaning.Vector[0] = x;
    leaning.Vector[1] = y;
    leaning.Vector[2] = 0;
  };
  std::int32_t& taken = actor.work[0];
  std::int32_t& pulse = actor.work[1];
  // Sent to the end phase instead of returning, because the caster may be leaning and must be put
  // straight.
  if (victim == nullptr || actor.phase >= kPhaseInterrupt) actor.phase = kDrainEnd;
  switch (actor.phase) {
    case 0:
      BeginSpotlight(actor, kRevivalSpotlight, nullptr, 0, nullptr);
      lean(lunge.x, lunge.y);
      // Rolled at the start and kept in a work word; the miss is not shown until the first wait is
      // over.
      taken = RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, 0) > 0 ? 1 : 0;
      if (taken != 0) PlayEffectSound(*this, kDrainSound);
      pulse = 0;
      Wait(actor, kDrainFirstWait);
      SetPhase(-1);
      return 1;
    case 1:
      if (taken == 0) {
        ShowMiss(*this, target);
        Wait(actor, 1);
        SetPhase(kDrainMissed);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    case 2:
      if (pulse < kDrainPulses) {
        const std::int32_t k = pulse++;
        // Even pulses strike and odd ones draw back to the shorter lean. That makes five strikes
        // of 8 frames and five returns of 16, or 120 frames.
        if (k % 2 == 1) {
          lean(lunge.x, lunge.y);
          Wait(actor, kDrainLeanFrames);
          return 1;
        }
        // Grows with the strikes in whole numbers: 2 at k = 0, 12 at k = 4 and 21 at k = 8. It is
        // placed in the high half of the colour word.
        const std::int32_t strength = (k * 24 + 24) / 10;
        caster->RequestColour(kDrainCasterFlash | (strength << 16), kDrainFlashPriority,
                              kDrainFlashLength);
        victim->RequestColour(kDrainTargetFlash | (strength << 16), kDrainFlashPriority,
                              kDrainFlashLength);
        // Half as far again as the resting lean: 8 becomes 12.
        lean(lunge.x * 3 / 2, lunge.y * 3 / 2);
        PlayEffectSound(*this, kDrainPulseSound);
        Wait(actor, kDrainPulseFrames);
        return 1;
      }
      SetPhase(-1);
      [[fallthrough]];
    case 3: {
      const MagicCopy record = EffectMagicRecord(actor.magic);
      const std::int32_t amount =
          CalcEffectAmount(caster->stats, victim->stats, record, actor.mode);
      // Limited to the HP the victim has left, so 80 against a victim with 50 gives the caster 50.
      // A negative amount is shown as 0 and heals nothing.
      const std::int32_t dealt = std::min(
          ApplyDamageRules(*battle, actor.owner, target, actor.magic, amount), victim->Hp());
      ShowResult(*this, actor, target, 1, std::max(dealt, 0));
      if (dealt > 0) HealHp(*this, actor, actor.owner, dealt);
      break;
    }
    default:
      break;
  }
  // Shared by the hit, the miss and the interruption; without it the caster would keep its offset.
  lean(0, 0);
  // Raises the linger to 30 at least and leaves a longer one alone.
  lingerFrames = std::max(lingerFrames, kDrainLinger);
  return 0;
}
