// The effects that each do one particular job: the caption that names an action, a member's
// spirit called onto the field and paid for, a charge that goes on as another magic, the cut
// scene of the special battle with its member glows, and the last boss's fountain and collapse.
#include <cstdio>
#include <cstring>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_access.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/shapes/fountain_shapes.h"
#include "game/battle/shapes/spark_shapes.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/notice_window.h"
#include "game/menus/text_panel.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::int32_t kSpecialSpotlight = 16;
// Words of the magic record the specials read.
constexpr int kSpecialPowerWord = 4;
// SpiritHandler uses this word as a plain amount of MP: it is compared directly with the owner's
// MP and passed unchanged to DrainMp.
constexpr int kSpecialPercentWord = 5;
// The number found here serves twice in ChargeChainHandler, as the magic to go on with and as the
// row of the handler that runs it.
constexpr int kSpecialChainWord = 7;

// The caption.
constexpr std::size_t kCaptionMaxBytes = 255;
// Texts of up to this many bytes get a space on both sides before they are measured and shown.
constexpr std::size_t kCaptionPadUpTo = 4;
constexpr std::int32_t kCaptionLongBytes = 25;
constexpr std::int32_t kCaptionShortFrames = 60;
constexpr std::int32_t kCaptionLongFrames = 120;
constexpr std::int32_t kCaptionLayerWidth = 512;
constexpr std::int32_t kCaptionTop = 48;

// The spirit: three companions, then the spirit's own actor spins and stays.
constexpr int kSpiritGlowA = 0;
// The glows' order matters: A is the one whose Blend paces the fade of the three, and A and B stay
// with the owner after C has been freed.
constexpr int kSpiritGlowB = 1;
constexpr int kSpiritGlowC = 2;
// A spirit stands four slots above its owner. The handler refuses a spirit slot of 8 or more, so
// only owners in slots 0 to 3 can call one.
constexpr std::int32_t kSpiritSlotOffset = 4;
constexpr std::int32_t kSpiritSpinningBit = 0x2;
constexpr std::int32_t kSpiritFrontBit = 0x2000;
constexpr std::int32_t kSpiritSound = 0x7023;
// Steps run from 0 to 36 inclusive, so the spirit makes 37 turns of two patterns. From facing 0
// that is 74 patterns, which leaves it at 74 % 8 = 2.
constexpr std::int32_t kSpiritLastStep = 36;
constexpr std::int32_t kSpiritPayFrames = 300;
constexpr std::int32_t kSpiritRecallDelay = 30;
// An owner with any of these (fallen, held, sealed, stopped, confused) lets its spirit go.
constexpr std::uint32_t kSpiritOwnerLost =
    kUnitFallen | kUnitHeld | 0x4000u | kUnitStopped | kUnitConfused;

// The charge.
constexpr std::int32_t kChargeSound = 0x7014;

// The cut scene.
constexpr int kCutCaption = 0;
constexpr int kCutGlows = 1;
constexpr int kCutMembers = 4;
// The seed is fixed, so effect random numbers drawn after it follow the same sequence whenever the
// scene is played.
constexpr std::uint32_t kCutSeed = 1959;
constexpr std::int32_t kCutGlowSound = 0x713C;
constexpr std::int32_t kCutFadeSound = 0x713E;
constexpr std::int32_t kCutPreloads[] = {kCutGlowSound, kCutFadeSound, AuraShape::kStartSound};
constexpr std::int32_t kMemberGlowSteps = 20;
constexpr std::int32_t kMemberGlowDx = 20;
constexpr std::int32_t kMemberGlowDy = -8;

// The fountain and the collapse.
constexpr int kFountainSpray = 0;
constexpr int kFountainBloom = 1;
constexpr int kFountainBurst = 2;
constexpr int kFountainFlashes = 3;
constexpr int kCollapseBurst = 0;
constexpr std::int32_t kFountainSounds[] = {0x713B, 0x713C, 0x7144, 0x7148, 0x7149};
constexpr std::int32_t kFountainBurstSound = 0x7144;
constexpr std::int32_t kFountainEndSound = 0x7149;
constexpr std::int32_t kFountainHitSound = 0x7015;
constexpr std::int32_t kCollapseSound = 0x7137;
constexpr std::int32_t kFountainX = 270;
constexpr std::int32_t kFountainY = 97;
constexpr std::int32_t kFountainDirection = 192;
constexpr std::size_t kFountainBurstRow = 10;
constexpr std::size_t kCollapseBurstRow = 11;
// Where the boss's image stands over the view: scroll + (240, 88), 256 high.
constexpr std::int32_t kSpecialImageDx = 240;
constexpr std::int32_t kSpecialImageDy = 88;
constexpr std::int32_t kSpecialImageHeight = 256;
// Frames before each flash, counted from the end of the one before it. The length of this table is
// also the number of flashes.
constexpr std::int32_t kFlashTimerGaps[] = {30, 60, 10, 10, 40, 10};
constexpr std::int32_t kFlashTimerSound = 0x7148;
constexpr std::int32_t kFlashTimerOnFrames = 4;
constexpr std::uint16_t kSpecialWhite = 0x7FFF;

// Gives null when the slot holds no unit, so callers must test the result before they read a
// position or chips.
Actor* SpecialUnitActor(const BattleEffects& effects, std::int32_t slot) {
  BattleUnit* unit = EffectUnitAt(effects, slot);
  return unit != nullptr ? &unit->actor.actor : nullptr;
}

Map* SpecialMap() {
  Game* game = Game::Instance();
  return game != nullptr ? game->scene : nullptr;
}

void SpecialPreload(const std::int32_t* ids, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) Mixer.LoadSound(ids[i]);
}

void SpecialRelease(EffectActor* actor) {
  if (actor != nullptr) actor->flags &= ~kEffectPaused;
}

// A null child, a freed one and one that no longer runs all count as done, so a parent waiting on
// this moves on in each of those cases.
bool SpecialChildRuns(const EffectActor* child) {
  return child != nullptr && (child->flags & kEffectFree) == 0 &&
         (child->flags & kEffectRunning) != 0;
}

// The colour is written only when the flash goes on. Switching it off clears the flag and leaves
// the last colour in place.
void SpecialFlash(bool on) {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  game->screenFlash = on ? 1 : 0;
  if (on) game->screenFlashColour = kSpecialWhite;
}

// White at `strength` (0..32) in the screen's pixel format, with the strength above it.
std::int32_t SpecialWhiteAt(std::int32_t strength) {
  std::uint16_t pixel = kSpecialWhite;
  // The conversion works in place on the one pixel. Without a converter the pixel stays 0x7FFF.
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
  // With no conversion, strength 16 gives 0x00107FFF: 16 in the upper half and the pixel in the
  // lower half.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(strength) << 16) | pixel);
}

// The boss's image: shown and moving at the view's scroll + (240, 88), 256 high.
void SpecialShowOverView(BattleEffects& effects, EffectActor& actor) {
  effects.Show(actor);
  Actor& self = actor.actor;
  self.Status |= kEffectMoving;
  // The scroll is read once, here. With a scroll of (100, 50) the image is put at (340, 138) and
  // keeps that map position afterwards; without a map the scroll counts as zero.
  const Map* map = SpecialMap();
  self.DispPosX = (map != nullptr ? map->scrollX : 0) + kSpecialImageDx;
  self.DispPosY = (map != nullptr ? map->scrollY : 0) + kSpecialImageDy;
  self.DispPosZ = kSpecialImageHeight;
}

// The targets' results with a knock of 2, under one hit sound.
void SpecialHitTargets(BattleEffects& effects, const EffectActor& actor) {
  // With no targets there is no hit sound either, since the sound is played once ahead of the
  // loop.
  if (actor.targets[0] <= 0 || effects.battle == nullptr) return;
  PlayEffectSound(effects, kFountainHitSound);
  // Entry 0 of the list is the count and the slots follow from entry 1. The words from
  // kEffectTargetCell on hold the target cell, so the loop must stop before them even if the count
  // is larger.
  for (std::int32_t i = 1; i <= actor.targets[0] && i < kEffectTargetCell; ++i) {
    ShowResult(effects, actor, actor.targets[i], 1, -1);
    Knockback(*effects.battle, actor.owner, actor.targets[i], 2);
  }
}

// The pointer is taken by reference and cleared in every case, so a second call for the same actor
// finds nothing to close.
void CloseCaptionWindow(NoticeWindow*& window) {
  if (window != nullptr && WindowManager::Instance() != nullptr) CloseWindow(window);
  window = nullptr;
}

}  // namespace

// ---- Caption.

std::int32_t BattleEffects::CaptionHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t index = IndexOf(actor);
  if (index < 0 || index >= kEffectActors) return 0;
  // A reference into the per-actor table, so the window opened in phase 0 is still known on later
  // ticks and DropSpecialResources can close it by the same index.
  NoticeWindow*& window = captionWindows[index];
  switch (actor.phase) {
    case 0: {
      // Only the battle hands a caption its text. A record that names this row for an action
      // of its own has none: there is nothing to show, and a caption held until the battle
      // ends it would hold that action for good.
      if (actor.text == nullptr) return 0;
      const char* text = actor.text;
      // The length is capped at 255, and it is the length of the text before padding that later
      // picks how long the caption shows.
      const std::size_t n = strnlen(text, kCaptionMaxBytes);
      if (n <= kCaptionPadUpTo) {
        // Kept with the actor rather than in the action's arena, which the battle may give
        // back while the caption still shows.
        std::snprintf(captionTexts[index], sizeof captionTexts[index], " %s ", text);
        text = captionTexts[index];
      }
      if (WindowManager::Instance() != nullptr) {
        const RECT box = MeasureText(text, 0, 0);
        // The text is centred in the 512 wide layer: a text 112 wide starts at (512 - 112) / 2 =
        // 200.
        window = NewWindow<NoticeWindow>(
            text, false, (kCaptionLayerWidth - (box.right - box.left)) / 2, kCaptionTop);
        if (window != nullptr) OpenWindow(window, -1);
      }
      // A text of 24 bytes shows for 60 frames, one of 25 bytes for 120. The timer starts even if
      // no window could be made, so the phases run the same way.
      StartTimer(static_cast<std::int32_t>(n) < kCaptionLongBytes ? kCaptionShortFrames
                                                                  : kCaptionLongFrames);
      SetPhase(1);
      return 1;
    }
    case 1:
      if (!TimerElapsed()) return 1;
      CloseCaptionWindow(window);
      SetPhase(2);
      return 1;
    // The window is gone but the actor stays until a phase set from outside, such as the end
    // request, takes it to the default case.
    case 2:
      return 1;
    default:
      CloseCaptionWindow(window);
      return 0;
  }
}

// ---- Spirit.

std::int32_t BattleEffects::SpiritHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t spiritSlot = actor.owner + kSpiritSlotOffset;
  BattleUnit* owner = EffectUnitAt(*this, actor.owner);
  BattleUnit* spirit = EffectUnitAt(*this, spiritSlot);
  // These conditions are tested on every tick, before the references below are taken, because the
  // units are looked up again each time.
  if (battle == nullptr || owner == nullptr || spirit == nullptr || spiritSlot >= 8) return 0;
  Actor& spiritActor = spirit->actor.actor;
  Actor& ownerActor = owner->actor.actor;
  // Null on the first tick, before phase 0 has made the glows. From phase 7 on glow C is null
  // again, so only phases 1 to 6 may use the whole array.
  EffectActor* glows[3] = {actor.children[kSpiritGlowA], actor.children[kSpiritGlowB],
                           actor.children[kSpiritGlowC]};
  switch (actor.phase) {
    case 0: {
      const std::int32_t target = EffectFirstTarget(actor);
      for (int i = 0; i < 3; ++i) {
        EffectActor* glow = CreateCompanion(actor, target, 0, 0);
        if (glow == nullptr) return 0;
        // The parent is set by hand to the action's root, which makes the companion part of that
        // tree and lets it go with it.
        glow->parent = &Root(actor);
        actor.children[i] = glow;
      }
      BeginSpotlight(actor, kSpecialSpotlight, nullptr, 0, nullptr);
      battle->SummonSpirit(spiritSlot, EffectMagicRecord(actor.magic).words[kSpecialPowerWord]);
      // The three words from kEffectTargetCell on are the x, y and z of the cell where the spirit
      // appears. It takes over the owner's pattern, so it starts out facing the same way.
      const std::int32_t* cell = &actor.targets[kEffectTargetCell];
      if (Game* game = Game::Instance(); game != nullptr) {
        game->SetActorPos(spiritActor, cell[0], cell[1], cell[2], ownerActor.PtnNo, true);
      }
      SetPhase(1);
      return 1;
    }
    case 1: {
      static constexpr std::int32_t kSpiritGlowMotions[3][3] = {
          {8, 24, 26}, {8, 32, 34}, {8, 40, 43}};
      for (int i = 0; i < 3; ++i) {
        PlayMotion(*glows[i], 4, kSpiritGlowMotions[i][0], kSpiritGlowMotions[i][1],
                   kSpiritGlowMotions[i][2]);
        Show(*glows[i]);
        // All three start at 32, and phase 2 brings them down to 0 in steps of 2.
        glows[i]->actor.Blend = 32;
      }
      Follow(*glows[kSpiritGlowA], actor.owner);
      SetFollowOffset(*glows[kSpiritGlowA], 0, 6, 0);
      Follow(*glows[kSpiritGlowB], actor.owner);
      SetFollowOffset(*glows[kSpiritGlowB], 0, 6, -6);
      // Glow B sits on the owner like glow A, but one priority below the owner and six lower in z.
      glows[kSpiritGlowB]->actor.Priority = ownerActor.Priority - 1;
      Actor& c = glows[kSpiritGlowC]->actor;
      c.Status |= kEffectMoving;
      if (Game* game = Game::Instance(); game != nullptr) {
        // Glow C does not follow a unit. It is put once, one row below the spirit's cell, so the
        // spirit must already have been placed in phase 0.
        game->SetActorPos(c, spiritActor.X, spiritActor.Y + 1, 1, -1, true);
        // The same bit as kSpellOverPicture of the attack spells, set here under the same
        // condition: only when the scene is a field.
        if (game->sceneKind == 0) c.Status |= kSpiritFrontBit;
      }
      SetPhase(2);
      return 1;
    }
    case 2:
      // Testing glow A alone is enough, because the three start at the same Blend and are lowered
      // together: 16 steps with a wait of 2 after each.
      if (glows[kSpiritGlowA]->actor.Blend > 0) {
        for (EffectActor* glow : glows) glow->actor.Blend -= 2;
        Wait(actor, 2);
        return 1;
      }
      SetPhase(3);
      return 1;
    case 3: {
      battle->ResetCommand(spiritSlot);
      // The spinning bit stays set through the whole of phase 4 and is cleared there once the last
      // step is done.
      spiritActor.Status |= kSpiritSpinningBit;
      const std::int32_t facing = owner->Direction();
      spiritActor.PtnNo = facing;
      actor.actor.PtnNo = facing;
      // With the spirit's chips the same pattern number picks the same picture for this actor as
      // for the spirit, so phase 4 can copy the pattern from one to the other at each step.
      actor.actor.actorChips = spiritActor.actorChips;
      Follow(actor, spiritSlot);
      Show(actor);
      actor.actor.Blend = 32;
      PlayMotion(actor, 8, 0, 90);
      PlayEffectSound(*this, kSpiritSound);
      // Holds the step number k of the spin in phase 4.
      actor.work[0] = 0;
      SetPhase(4);
      return 1;
    }
    case 4: {
      // Step k waits w(k), linear through (0, 0), (18, 3) and (36, 15): the spin slows down.
      const std::int32_t k = actor.work[0];
      // The pause after the spin is set on the extra tick at step 37, when the spirit no longer
      // turns.
      if (k > kSpiritLastStep) {
        spiritActor.Status &= ~kSpiritSpinningBit;
        Wait(actor, 30);
        SetPhase(5);
        return 1;
      }
      // Two patterns a step, wrapped at 8, so four steps make a full turn.
      spiritActor.PtnNo = (spiritActor.PtnNo + 2) % 8;
      actor.actor.PtnNo = spiritActor.PtnNo;
      actor.work[0] = k + 1;
      // Whole-number division: k = 9 waits 1, k = 18 waits 3, k = 27 waits 3 + 12 * 9 / 18 = 9 and
      // k = 36 waits 15.
      Wait(actor, k <= 18 ? 3 * k / 18 : 3 + 12 * (k - 18) / 18);
      return 1;
    }
    case 5: {
      Actor& c = glows[kSpiritGlowC]->actor;
      if (c.Blend < 32) {
        // Glow C goes the other way from phase 2, from 0 up to 32, and is freed as soon as it gets
        // there.
        c.Blend = c.Blend + 2 < 32 ? c.Blend + 2 : 32;
        Wait(actor, 2);
        return 1;
      }
      SetPhase(6);
      return 1;
    }
    case 6:
      FreeTree(actor.children[kSpiritGlowC]);
      // The pointer is cleared because the actor it named has just been given back.
      actor.children[kSpiritGlowC] = nullptr;
      EndSpotlight();
      battle->PlayMotion(glows[kSpiritGlowA]->actor, 4, true, 8, 24, 26);
      battle->PlayMotion(glows[kSpiritGlowB]->actor, 4, true, 8, 32, 34);
      // The actor is only hidden. It keeps ticking, since phase 7 needs it to collect the upkeep.
      Hide(actor);
      actor.actor.actorChips = glows[kSpiritGlowA]->actor.actorChips;
      owner->flags |= kUnitSpiritOut;
      // The action is released while this handler goes on, so the upkeep below runs on after the
      // call itself is finished. The first payment is due 300 frames from here.
      ReleaseAction(actor);
      StartTimer(kSpiritPayFrames);
      SetPhase(7);
      return 1;
    case 7: {
      // A spirit that has already left needs no recall, so the handler ends without going through
      // phase 8.
      if ((spirit->flags & kUnitAbsent) != 0) return 0;
      if ((owner->flags & kSpiritOwnerLost) != 0) {
        SetPhase(8);
        return 1;
      }
      if (!TimerElapsed()) return 1;
      StartTimer(kSpiritPayFrames);
      // Read before the drain, so the test below asks whether this payment could be met in full.
      // With a cost of 10, an owner with 10 MP pays and keeps the spirit, while one with 9 still
      // loses MP and the spirit leaves after 30 frames.
      const std::int32_t mp = owner->Mp();
      const std::int32_t cost = EffectMagicRecord(actor.magic).words[kSpecialPercentWord];
      DrainMp(*this, actor, actor.owner, cost);
      if (mp < cost) {
        Wait(actor, kSpiritRecallDelay);
        SetPhase(8);
      }
      return 1;
    }
    // Phase 8 and an end request both arrive here, so a spirit that is still out is recalled in
    // either case.
    default:
      battle->RecallSpirit(spiritSlot);
      return 0;
  }
}

// ---- Charge chain.

bool BattleEffects::TakeChainLink(EffectActor& actor) {
  // The count sits on the root, so all the actors of one action draw on the same allowance and a
  // magic that names itself as its next cannot go on for good.
  EffectActor& root = Root(actor);
  ++root.chainLinks;
  // The count is raised before the test, so one link fewer than the limit is granted: with a limit
  // of 4 the first three calls succeed and the fourth fails.
  return root.chainLinks < kChainLinksPerAction;
}

std::int32_t BattleEffects::ChargeChainHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* owner = EffectUnitAt(*this, actor.owner);
  Actor* ownerActor = owner != nullptr ? &owner->actor.actor : nullptr;
  const std::int32_t facing = owner != nullptr ? owner->Direction() : 0;
  // Sets the owner's pattern if there is an owner. The charge goes through its phases with or
  // without one.
  const auto pose = [ownerActor](std::int32_t pattern) {
    if (ownerActor != nullptr) ownerActor->PtnNo = pattern;
  };
  switch (actor.phase) {
    case 0:
      BeginSpotlight(actor, kSpecialSpotlight, nullptr, 0, nullptr);
      pose(facing);
      Wait(actor, 30);
      SetPhase(1);
      return 1;
    case 1:
      // The charge patterns lie 16 and 17 above the facing: an owner facing 3 shows 19, then 20,
      // then 3 again.
      pose(facing + 16);
      Wait(actor, 36);
      SetPhase(2);
      return 1;
    case 2:
      pose(facing + 17);
      PlayEffectSound(*this, kChargeSound);
      Wait(actor, 16);
      SetPhase(3);
      return 1;
    default: {
      // The normal stand is restored before the chain test, so the owner does not stay in the
      // charge pose when the chain ends here.
      pose(facing);
      if (!TakeChainLink(actor)) return 0;
      const std::int32_t next = EffectMagicRecord(actor.magic).words[kSpecialChainWord];
      // StartActor clears the list before it copies: it gets a copy.
      std::int32_t targets[kEffectTargetWords];
      std::memcpy(targets, actor.targets, sizeof targets);
      // Kept aside because the restart below runs on this same actor; the value is written back
      // once StartActor is done.
      EffectActor* const parent = actor.parent;
      EffectStart start;
      // The actor itself is started again instead of a new one, so pointers held to it by a parent
      // stay good.
      start.actor = &actor;
      start.owner = actor.owner;
      start.targetWords = targets;
      start.magic = next;
      start.mode = actor.mode;
      // A child of another action (a duel's follow-up) stays that action's child: as a
      // top-level actor it would be ticked twice a frame and outlive its parent's tree.
      start.flags = parent == nullptr ? kEffectTopLevel : 0;
      start.handler = GetEffectHandler(next);
      start.paramA = next;
      start.paramB = 0;
      start.text = actor.text;
      StartActor(start);
      actor.parent = parent;
      // The actor now belongs to the next magic. Returning 0 would end it before that magic had
      // run.
      return 1;
    }
  }
}

// ---- Cut scene.

std::int32_t BattleEffects::CutSceneHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // Outside the special battle the scene ends on its first tick and creates nothing.
  if (battle == nullptr || battle->special == 0) return 0;
  // An offset view of the children: glows[0] is child 1, since child 0 is the caption.
  EffectActor** glows = &actor.children[kCutGlows];
  switch (actor.phase) {
    case 0: {
      SpecialPreload(kCutPreloads, std::size(kCutPreloads));
      EffectActor* caption =
          CreateChild(actor, actor.targets, &BattleEffects::CaptionHandler, 0, 0);
      if (caption == nullptr) return 0;
      // The text must be set before the caption's first tick, because CaptionHandler ends at once
      // when it has none.
      caption->text = EffectMagicRecord(actor.magic).name;
      actor.children[kCutCaption] = caption;
      BeginSpotlight(actor, kSpecialSpotlight, nullptr, 0, nullptr);
      // Seeded ahead of the glows, so whatever they draw from the effect random numbers comes out
      // alike each time.
      EffectRandomSeed = kCutSeed;
      for (std::int32_t member = 0; member < kCutMembers; ++member) {
        EffectActor* glow = CreateChildFor(actor, member, &BattleEffects::MemberGlowChild, 0, 0);
        if (glow == nullptr) return 0;
        // The four glows are made together but held, so a failed creation shows up before any of
        // them starts. They are let go as 0, then 1, then 2 and 3 together.
        glow->flags |= kEffectPaused;
        glows[member] = glow;
      }
      SpecialRelease(glows[0]);
      PlayEffectSound(*this, kCutGlowSound);
      Wait(actor, 60);
      SetPhase(1);
      return 1;
    }
    case 1:
      SpecialRelease(glows[1]);
      PlayEffectSound(*this, kCutGlowSound);
      Wait(actor, 4);
      SetPhase(2);
      return 1;
    case 2:
      SpecialRelease(glows[2]);
      SpecialRelease(glows[3]);
      PlayEffectSound(*this, kCutGlowSound);
      Wait(actor, 133);
      SetPhase(3);
      return 1;
    case 3:
      PlayEffectSound(*this, kCutFadeSound);
      battle->BlankField(0, 31, 30);
      for (std::int32_t member = 0; member < kCutMembers; ++member) {
        // The glows are asked to end instead of being freed, so MemberGlowChild gets one more tick
        // in which it releases its aura and hides itself.
        if (glows[member] != nullptr) glows[member]->phase = kPhaseEndRequest;
      }
      Wait(actor, 120);
      SetPhase(4);
      return 1;
    case 4:
      battle->UnblankField(31, 0, 120);
      // Half of the 120 given to UnblankField: the scene's actor moves on to its end while the
      // field is still coming back.
      Wait(actor, 60);
      SetPhase(5);
      return 1;
    default:
      return 0;
  }
}

std::int32_t BattleEffects::MemberGlowChild(EffectActor& actor, std::int32_t, std::int32_t) {
  FxPrim** prims = ChildPrims(actor);
  if (prims == nullptr) return 0;
  const std::int32_t member = EffectFirstTarget(actor);
  Actor* memberActor = SpecialUnitActor(*this, member);
  // Tested ahead of the switch, because its default case is the running state and would carry on
  // after an end request.
  if (actor.phase >= kPhaseEndRequest) {
    ReleaseChildPrims(actor);
    Hide(actor);
    return 0;
  }
  switch (actor.phase) {
    case 0:
      // Without room in the heap the member still glows, with no aura.
      prims[0] = AuraShape::Create();
      Follow(actor, member);
      if (memberActor != nullptr) {
        // Chips and pattern are copied once, so the glow keeps the member's picture from this
        // moment even if the member changes pattern later.
        actor.actor.actorChips = memberActor->actorChips;
        actor.actor.PtnNo = memberActor->PtnNo;
      }
      Show(actor);
      actor.work[0] = 0;
      SetPhase(1);
      return 1;
    case 1: {
      const std::int32_t step = actor.work[0];
      if (step <= kMemberGlowSteps) {
        // The strength grows from 0 to 32 over 21 steps: step 5 gives 8, step 10 gives 16 and step
        // 20 gives 32.
        actor.actor.Color = SpecialWhiteAt(step * 32 / kMemberGlowSteps);
        actor.work[0] = step + 1;
        Wait(actor, 2);
        return 1;
      }
      Wait(actor, 1);
      SetPhase(2);
      return 1;
    }
    case 2:
      SetPhase(3);
      [[fallthrough]];
    default:
      if (prims[0] != nullptr && memberActor != nullptr) {
        const Map* map = SpecialMap();
        // Worked out again on each tick, so the aura keeps to the member when either the member or
        // the view moves.
        const POINT at =
            MapToScreen(memberActor->DispPosX, memberActor->DispPosY,
                        map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
        static_cast<AuraShape*>(prims[0])->Update(at.x + kMemberGlowDx, at.y + kMemberGlowDy);
      }
      return 1;
  }
}

// ---- Fountain.

std::int32_t BattleEffects::FountainHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t index = IndexOf(actor);
  if (index < 0 || index >= kEffectActors) return 0;
  // A reference into the per-actor table, which lets DropSpecialResources release the shape by
  // index if the actor ends early.
  FountainShape*& fountain = fountainShapes[index];
  switch (actor.phase) {
    case 0:
      BeginSpotlight(actor, kSpecialSpotlight, nullptr, 0, nullptr);
      SpecialPreload(kFountainSounds, std::size(kFountainSounds));
      Wait(actor, 40);
      SetPhase(1);
      return 1;
    case 1:
      BeginSpotlight(actor, kSpecialSpotlight, nullptr, 0, nullptr);
      // The image opens through patterns 0 to 11. Phase 11 plays the same range backwards to close
      // it.
      PlayMotion(actor, 7, 6, 0, 11);
      SpecialShowOverView(*this, actor);
      Wait(actor, 20);
      SetPhase(2);
      return 1;
    case 2: {
      EffectActor* spray = CreateChildFor(actor, EffectFirstTarget(actor),
                                          &BattleEffects::SparkSprayChild, kFountainX, kFountainY);
      if (spray == nullptr) return 0;
      actor.children[kFountainSpray] = spray;
      EffectActor* bloom = CreateChildFor(actor, EffectFirstTarget(actor),
                                          &BattleEffects::SpriteBloomChild, kFountainX, kFountainY);
      if (bloom == nullptr) return 0;
      actor.children[kFountainBloom] = bloom;
      Wait(actor, 20);
      SetPhase(3);
      return 1;
    }
    case 3: {
      // Only the spray is waited for. The bloom may still be running when the burst starts, and
      // phase 11 waits for it.
      if (SpecialChildRuns(actor.children[kFountainSpray])) return 1;
      EffectActor* burst =
          CreateChildFor(actor, EffectFirstTarget(actor), &BattleEffects::BurstChild, 0, 0);
      if (burst == nullptr) return 0;
      // The burst is given a pointer to a row of the table, not a copy, and must have it before
      // its first tick.
      burst->argA = &kBurstRowsA[kFountainBurstRow];
      actor.children[kFountainBurst] = burst;
      PlayEffectSound(*this, kFountainBurstSound);
      Wait(actor, 2);
      SetPhase(10);
      return 1;
    }
    case 10: {
      fountain = FountainShape::Create(kFountainX, kFountainY, kFountainDirection);
      EffectActor* flashes =
          CreateChildFor(actor, EffectFirstTarget(actor), &BattleEffects::FlashTimerChild, 0, 0);
      if (flashes == nullptr) return 0;
      actor.children[kFountainFlashes] = flashes;
      SetPhase(11);
      return 1;
    }
    case 11:
      // The shape has no actor of its own and advances only through this call. It may be null if
      // none could be created, and the flashes then run alone.
      if (fountain != nullptr) fountain->Update();
      if (AnyChildBusy(actor)) return 1;
      PlayEffectSound(*this, kFountainEndSound);
      if (fountain != nullptr) fountain->Release();
      // Cleared after the release, so the clean-up of an early end does not release it a second
      // time.
      fountain = nullptr;
      if (battle != nullptr) battle->UnblankField(31, 0, 60);
      PlayMotion(actor, 7, 4, 11, 0);
      SetPhase(13);
      return 1;
    default:
      // The targets' results wait until the closing motion of the image is over.
      if (EffectMotionRuns(*this, actor.actor)) return 1;
      SpecialHitTargets(*this, actor);
      return 0;
  }
}

std::int32_t BattleEffects::FlashTimerChild(EffectActor& actor, std::int32_t, std::int32_t) {
  // work 0: the mark on the game frame clock; work 1: the flashes so far.
  switch (actor.phase) {
    case 0:
      actor.work[0] = static_cast<std::int32_t>(EffectFrameClock());
      actor.work[1] = 0;
      SetPhase(1);
      return 1;
    case 1: {
      const std::int32_t flash = actor.work[1];
      // The subtraction is unsigned, so the elapsed time stays right when the clock wraps around.
      const auto elapsed = EffectFrameClock() - static_cast<std::uint32_t>(actor.work[0]);
      // The gaps are in frames and the clock counts 256 to a frame: the first flash comes after 30
      // * 256 = 7680 units.
      if (elapsed < static_cast<std::uint32_t>(kFlashTimerGaps[flash] * 256)) return 1;
      SpecialFlash(true);
      // The first flash is silent; the five after it have the sound.
      if (flash > 0) PlayEffectSound(*this, kFlashTimerSound);
      Wait(actor, kFlashTimerOnFrames);
      SetPhase(2);
      return 1;
    }
    default:
      SpecialFlash(false);
      // The mark is set again as the flash goes off, so the next gap does not include the frames
      // the flash was on.
      actor.work[0] = static_cast<std::int32_t>(EffectFrameClock());
      // Ends after the sixth flash, which also keeps the index into the gap table below its size.
      if (++actor.work[1] >= static_cast<std::int32_t>(std::size(kFlashTimerGaps))) return 0;
      SetPhase(1);
      return 1;
  }
}

// ---- Collapse.

std::int32_t BattleEffects::CollapseHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* owner = EffectUnitAt(*this, actor.owner);
  Actor* ownerActor = owner != nullptr ? &owner->actor.actor : nullptr;
  const auto ownerMotion = [this, ownerActor](std::int32_t a, std::int32_t b, std::int32_t c) {
    if (battle != nullptr && ownerActor != nullptr)
      battle->PlayMotion(*ownerActor, 7, false, a, b, c);
  };
  switch (actor.phase) {
    case 0:
      Wait(actor, 40);
      SetPhase(1);
      return 1;
    case 1:
      PlayEffectSound(*this, kCollapseSound);
      ownerMotion(8, 32, 39);
      Wait(actor, 30);
      SetPhase(2);
      return 1;
    case 2:
      PlayMotion(actor, 7, 6, 0, 11);
      SpecialShowOverView(*this, actor);
      SetPhase(3);
      return 1;
    case 3: {
      // The owner's motion from phase 1 must be over before the burst is made. With no owner there
      // is nothing to wait for.
      if (ownerActor != nullptr && EffectMotionRuns(*this, *ownerActor)) return 1;
      EffectActor* burst =
          CreateChildFor(actor, EffectFirstTarget(actor), &BattleEffects::TexturedBurstChild, 0, 0);
      if (burst == nullptr) return 0;
      burst->argA = &kBurstRowsA[kCollapseBurstRow];
      actor.children[kCollapseBurst] = burst;
      Wait(actor, 60);
      SetPhase(4);
      return 1;
    }
    case 4:
      // The image closes and the owner takes its last motion only once the burst is done.
      if (AnyChildBusy(actor)) return 1;
      ownerMotion(8, 64, 69);
      PlayMotion(actor, 7, 4, 11, 0);
      SetPhase(7);
      return 1;
    case 7:
      if (EffectMotionRuns(*this, actor.actor)) return 1;
      // The map's cells are changed after the image has closed, and the owner goes back to its
      // idle motion in the same tick.
      if (Map* map = SpecialMap(); map != nullptr) map->CopyCells(32, 80, 46, 2, 4, 4, 1);
      if (owner != nullptr) owner->PlayIdle(1.0f);
      Wait(actor, 90);
      SetPhase(8);
      return 1;
    default:
      if (owner != nullptr) {
        // Only these two words are put back to their base values, so changes to either made during
        // the battle are undone and the other stats stay as they are.
        for (const int word : {CharacterStats::kDefenceWord, CharacterStats::kMagicDefenceWord}) {
          owner->stats.SetWord(word, owner->baseStats.Word(word));
        }
      }
      return 0;
  }
}

// ---- Resources of an early end.

void BattleEffects::DropSpecialResources(EffectActor& actor) {
  // The tables are indexed by the actor's place in the pool, so what is left in them would be
  // taken over by the next actor in that place.
  const std::int32_t index = IndexOf(actor);
  if (index < 0 || index >= kEffectActors) return;
  // Called whatever handler the actor had, since an actor that opened no caption simply has a null
  // entry.
  CloseCaptionWindow(captionWindows[index]);
  if (fountainShapes[index] != nullptr) {
    fountainShapes[index]->Release();
    fountainShapes[index] = nullptr;
  }
  // A flash timer freed while its flash is on would leave the view white for good.
  if (actor.handler == &BattleEffects::FlashTimerChild && actor.phase == 2 &&
      (actor.flags & kEffectRunning) != 0) {
    SpecialFlash(false);
  }
}
