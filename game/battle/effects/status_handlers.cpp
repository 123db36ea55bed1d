// Status effects: the ailments that mark a unit while they last, the cures that take them
// away, and the lasting raises shown as an aura.
#include "game/battle/effects/status_handlers.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_results.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/field/script/script_engine.h"

namespace {

// The magic record word that holds a status's duration in frames.
constexpr int kStatusDurationWord = 5;
// This value goes into the effect's own Blend; ShowAilmentOverlay then copies it to the unit's
// mark.
constexpr std::int32_t kAilmentBlend = 12;
// The effect climbs kAilmentRise units over these frames: at frame 12 it stands 16 units up.
constexpr std::int32_t kAilmentRiseFrames = 24;
constexpr std::int32_t kAilmentRise = 32;
constexpr std::int32_t kAilmentWatchFrames = 4;
constexpr std::int32_t kAilmentLinger = 20;
constexpr std::int32_t kSpotlightOfStatus = 16;
// The cure's flash on the target: colour, intensity and the effect's own blend by step.
constexpr std::int32_t kCureSteps = 8;
// The three step tables are read with one index, so they must stay the same length.
constexpr std::int32_t kCureColours[kCureSteps] = {0x03EC, 0x0FF2, 0x27F5, 0x37F6,
                                                   0x4BF8, 0x5BFA, 0x6BFC, 0x7FFF};
constexpr std::int32_t kCureIntensities[kCureSteps] = {0, 0, 6, 12, 16, 20, 24, 28};
constexpr std::int32_t kCureBlends[kCureSteps] = {8, 0, 4, 8, 12, 16, 20, 24};
constexpr std::int32_t kCureFlashPriority = 32;
constexpr std::int32_t kCureFlashFrames = 16;
constexpr std::int32_t kCureFirstWait = 6;
constexpr std::int32_t kCureStepWait = 4;
// The poison's own sub-states, kept in the ring word.
constexpr std::int32_t kPoisonFailed = 100;
// In clock units, 256 to a frame, so 23040 is 90 frames.
constexpr std::uint32_t kPoisonTickPeriod = 23040;
constexpr std::int32_t kResistWait = 80;
constexpr std::int32_t kResistLingerWithoutTargets = 60;
// The motion routines of the status effects.
constexpr std::int32_t kStatusOnceRoutine = 7;
constexpr std::int32_t kStatusMotionThread = 0;

// Null covers a missing battle, a slot out of range and an empty slot, so callers test the result
// before use.
BattleUnit* StatusUnitAt(const BattleEffects& effects, std::int32_t slot) {
  if (effects.battle == nullptr || !IsBattleSlot(slot)) return nullptr;
  return effects.battle->units[slot];
}

// targets[0] holds the count and the slots follow it, so the first target is at index 1; -1 means
// there is none.
std::int32_t StatusFirstTarget(const EffectActor& actor) {
  return actor.targets[0] > 0 ? actor.targets[1] : -1;
}

void StatusSound(const BattleEffects& effects, std::int32_t id) {
  if (effects.battle != nullptr) effects.battle->PlaySe(id, 0);
}

// Follows the actor the effect was aimed at when it started.
void StatusFollowTarget(BattleEffects& effects, EffectActor& actor) {
  actor.actor.Status |= kEffectFollows;
  effects.SetFollowOffset(actor, 0, 0, 0);
}

bool StatusMotionRuns(const BattleEffects& effects, const Actor& actor) {
  if (effects.battle == nullptr) return false;
  const ScriptEngine* engine = effects.battle->MotionEngine();
  return engine != nullptr && engine->IsActorThreadRunning(actor, kStatusMotionThread);
}

// Returns 0 when no tables are loaded or the magic number is negative; otherwise the word goes to
// StartTimer unchanged.
std::int32_t StatusDuration(std::int32_t magic) {
  const DataTables* tables = DataTables::Current();
  if (tables == nullptr || magic < 0) return 0;
  MagicCopy record;
  tables->GetMagic(record, magic);
  return record.words[kStatusDurationWord];
}

// The cast keeps only the low 16 bits, so a scaled stat has to stay at or below 65535.
void SetStatWord(CharacterStats& stats, int word, std::int32_t value) {
  stats.SetWord(word, static_cast<std::uint16_t>(value));
}

// Puts a working stat back to the unit's placed value.
void RestoreStatWord(BattleUnit& unit, int word) {
  unit.stats.SetWord(word, unit.baseStats.Word(word));
}

}  // namespace

// Five percent of the maximum, rounded up for whole results through the 0.99: 100 gives 5 and 101
// gives 6. The cap at hp - 1 leaves the unit alive: with 4 HP of 100 it loses 3, with 1 HP it
// loses 0. The final max turns the -1 of a unit at 0 HP into 0.
std::int32_t PoisonTickAmount(std::int32_t hp, std::int32_t maxHp) {
  auto amount = static_cast<std::int32_t>(maxHp * 0.05 + 0.99);
  if (amount >= hp) amount = hp - 1;
  return std::max(amount, 0);
}

// The clock is first rounded down to a multiple of 1024, four frames, the same gap at which the
// ailment routine looks again, so a call need not hit the exact clock. A tick thus needs a
// multiple of both 1024 and 23040: clocks 0 to 1023 match, then 46080 to 47103, while 23040 rounds
// to 22528 and does not.
bool PoisonTicksAt(std::uint32_t clock) { return (clock & ~1023u) % kPoisonTickPeriod == 0; }

// Runs one ailment from roll to end, a phase or more per call, and returns 1 while it lasts and 0
// when it is over. The roll is made in phase 0 but read again in phases 2 and 3, so `result` must
// point to storage that survives between calls, such as a word of the actor; with null the spare
// word is used, and then the caller must leave that word alone.
std::int32_t BattleEffects::AilmentRoutine(std::int32_t* result, EffectActor& actor,
                                           std::uint32_t bit, std::int32_t patternBase) {
  std::int32_t& roll = result != nullptr ? *result : actor.spare;
  const std::int32_t target = StatusFirstTarget(actor);
  BattleUnit* unit = StatusUnitAt(*this, target);
  if (unit == nullptr) return 0;
  switch (actor.phase) {
    case 0:
      roll = RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, bit);
      BeginSpotlight(actor, kSpotlightOfStatus, nullptr, 0, nullptr);
      Show(actor);
      StatusFollowTarget(*this, actor);
      // The opening motion uses the five patterns after the base, and the base itself is the mark
      // shown later: for base 16 the motion runs 17 to 21 and the mark is 16.
      PlayMotion(actor, kStatusOnceRoutine, 6, patternBase + 1, patternBase + 5);
      StatusSound(*this, kAilmentSound);
      SetPhase(-1);
      [[fallthrough]];
    case 1:
      // Poison does not rise: its first call falls through phases 0, 1 and 2, so the bit is set at
      // once.
      if (bit != kStatusPoison) {
        const auto frames = static_cast<std::int32_t>(actor.clock >> 8);
        if (frames < kAilmentRiseFrames) {
          // The multiplication comes first because the division is integral: dividing first would
          // give 0 for all 24 frames.
          const std::int32_t rise = frames * kAilmentRise / kAilmentRiseFrames;
          SetFollowOffset(actor, 0, -rise, rise);
          return 1;
        }
      }
      SetPhase(-1);
      [[fallthrough]];
    case 2:
      Hide(actor);
      // Only a negative roll is a miss here. A roll of 0 still sets the bit and starts a timer,
      // whereas StatusBreakCommand asks for a positive one.
      if (roll < 0) {
        ShowMiss(*this, target);
        Wait(actor, 20);
      } else {
        // The bit must be on before phase 5, which takes a missing bit as the sign that something
        // else ended the status.
        unit->flags |= bit;
        Wait(actor, 10);
      }
      SetPhase(-1);
      return 1;
    case 3:
      // A miss ends here, one phase late, so that the wait of 20 frames passes first.
      if (roll < 0) return 0;
      StartTimer(StatusDuration(actor.magic));
      // Set before the overlay call, which copies the blend from this actor.
      actor.actor.Blend = kAilmentBlend;
      if (bit == kStatusStop) battle->StopMotion(unit->actor.actor, 0);
      ShowAilmentOverlay(target, actor, bit, patternBase);
      SetPhase(-1);
      return 1;
    case 4:
      // The acting unit may go on; the status keeps running in the background.
      ReleaseAction(actor);
      lingerFrames = kAilmentLinger;
      SetPhase(-1);
      [[fallthrough]];
    case 5:
      // Shown again at each check, so the mark comes back within a few frames once an ailment that
      // outranked it is gone.
      ShowAilmentOverlay(target, actor, bit, patternBase);
      // Time running out, the unit leaving or falling, and a bit cleared from outside all end the
      // status the same way, at the next check.
      if (!TimerElapsed() && (unit->flags & (kUnitAbsent | kUnitFallen)) == 0 &&
          (unit->flags & bit) != 0) {
        Wait(actor, kAilmentWatchFrames);
        return 1;
      }
      // The bit is shared by all effects of this kind on the unit, so another one still running
      // also ends at its next check.
      unit->flags &= ~bit;
      SetPhase(-1);
      [[fallthrough]];
    default:
      // Whoever interrupts takes the status away; the ending only takes its mark.
      ClearAilmentOverlay(target, &actor);
      // A fallen unit must not start moving, and a held one keeps the pose that HoldChild gave it.
      if (bit == kStatusStop && (unit->flags & (kUnitFallen | kUnitHeld)) == 0) {
        unit->PlayIdle(1.0F);
      }
      return 0;
  }
}

// A unit has room for one mark, so the ailments are ranked: stop, confusion, seal, poison,
// exposure, from highest to lowest. A unit both poisoned and sealed shows the seal, because the
// poison's call returns early. A bit outside these rules, stop included, is drawn unconditionally.
void BattleEffects::ShowAilmentOverlay(std::int32_t unitSlot, const EffectActor& actor,
                                       std::uint32_t bit, std::int32_t pattern) {
  BattleUnit* unit = StatusUnitAt(*this, unitSlot);
  if (unit == nullptr) return;
  const std::uint32_t flags = unit->flags;
  std::uint32_t hiddenBy = 0;
  if (bit == kStatusExposed) hiddenBy = kStatusPoison | kStatusSealed | kStatusConfusion;
  if (bit == kStatusPoison) hiddenBy = kStatusSealed | kStatusConfusion;
  if (bit == kStatusSealed) hiddenBy = kStatusConfusion;
  if ((bit & (kStatusExposed | kStatusPoison | kStatusSealed | kStatusConfusion)) != 0) {
    hiddenBy |= kStatusStop;
  }
  if ((flags & hiddenBy) != 0) return;
  Actor& shown = unit->actor.actor;
  shown.TexturePtnNo = pattern;
  shown.TextureChipLine = actor.actor.ChipLine;
  shown.TextureBlend = actor.actor.Blend;
  // The unit borrows the effect's sheet and does not own it, so the mark has to go before the
  // effect's sheet does; ClearAilmentOverlay compares this pointer to find out.
  shown.textureChips = actor.actor.actorChips;
}

// Call it after the status bit is cleared, or the ending status counts as one that remains. With a
// null `ending` the mark goes only when no kStatusMarked bit is left.
void BattleEffects::ClearAilmentOverlay(std::int32_t unitSlot, const EffectActor* ending) {
  BattleUnit* unit = StatusUnitAt(*this, unitSlot);
  if (unit == nullptr) return;
  Actor& shown = unit->actor.actor;
  // A mark drawn from the ending effect's sheet would be drawn from released memory until
  // the remaining status shows its own again.
  const bool fromEnding = ending != nullptr && shown.textureChips != nullptr &&
                          shown.textureChips == ending->actor.actorChips;
  if ((unit->flags & kStatusMarked) != 0 && !fromEnding) return;
  shown.TexturePtnNo = 0;
  shown.TextureChipLine = 0;
  shown.TextureBlend = 0;
  shown.textureChips = nullptr;
}

// Plays the cure once and removes the statuses in `mask` only when the motion is over and the roll
// was positive. After a failed roll the motion still plays, but without the flash and with nothing
// removed.
std::int32_t BattleEffects::CureRoutine(EffectActor& actor, std::uint32_t mask) {
  const std::int32_t target = StatusFirstTarget(actor);
  BattleUnit* unit = StatusUnitAt(*this, target);
  if (unit == nullptr) return 0;
  // The ring word keeps the roll, the spare word the flash step, work word 0 the frames
  // waited on the motion.
  std::int32_t& waited = actor.work[0];
  if (actor.phase == 0) {
    Show(actor);
    StatusFollowTarget(*this, actor);
    actor.ring = RollStatus(*battle, actor.owner, target, actor.mode, actor.magic, 0);
    PlayMotion(actor, kStatusOnceRoutine, 3, 0, 19);
    SetPhase(1);
    actor.spare = 0;
    waited = kCureFirstWait;
    StatusSound(*this, kCureSound);
    Wait(actor, kCureFirstWait);
    return 1;
  }
  bool over = !StatusMotionRuns(*this, actor.actor);
  // A motion that never ends is stopped at the limit, so the cure cannot hold the battle; it then
  // counts as finished normally.
  if (!over && waited >= kMotionWaitLimit) {
    battle->StopMotion(actor.actor, kStatusMotionThread);
    over = true;
  }
  if (over) {
    if (actor.ring > 0) {
      // The bits go first, then the effects that kept them, since ClearAilmentOverlay may leave a
      // mark in place while its bit is still set.
      unit->flags &= ~mask;
      InterruptEffects(target, mask);
    }
    return 0;
  }
  if (actor.ring > 0 && actor.spare < kCureSteps) {
    const std::int32_t step = actor.spare;
    // The colour fills the low 16 bits and the intensity sits above them: step 2 gives 0x0627F5.
    // Each request lasts 16 frames but the next comes after 4, so the flash has no gaps between
    // steps.
    unit->RequestColour(kCureColours[step] | (kCureIntensities[step] << 16), kCureFlashPriority,
                        kCureFlashFrames);
    actor.actor.Blend = kCureBlends[step];
    ++actor.spare;
  }
  // Counts the frames asked for, not the calls: the steps fall at 6, 10, 14 and so on, the eighth
  // at 34.
  waited += kCureStepWait;
  Wait(actor, kCureStepWait);
  return 1;
}

std::int32_t BattleEffects::MagicWardHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return AuraRoutine(actor, true, kStatusMagicWard, 0);
}

// Gives each target a child of its own, then only waits for them. The clamp keeps a negative count
// from being used and the children within the array. Each child's AilmentRoutine asks for the
// spotlight; the first request opens it and later ones return at once while it is open.
std::int32_t BattleEffects::StopHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase == 0) {
    const std::int32_t count = std::clamp(actor.targets[0], 0, kEffectChildren);
    for (std::int32_t i = 0; i < count; ++i) {
      actor.children[i] =
          CreateChildFor(actor, actor.targets[1 + i], &BattleEffects::StopChild, 0, 0);
      // The phase has not moved on yet; a child that cannot be made ends the whole handler instead
      // of waiting for the rest.
      if (actor.children[i] == nullptr) return 0;
    }
    SetPhase(-1);
  }
  return AnyChildBusy(actor) ? 1 : 0;
}

std::int32_t BattleEffects::ConfuseHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase == 0) {
    const std::int32_t count = std::clamp(actor.targets[0], 0, kEffectChildren);
    for (std::int32_t i = 0; i < count; ++i) {
      actor.children[i] =
          CreateChildFor(actor, actor.targets[1 + i], &BattleEffects::ConfuseChild, 0, 0);
      if (actor.children[i] == nullptr) return 0;
    }
    SetPhase(-1);
  }
  return AnyChildBusy(actor) ? 1 : 0;
}

namespace {

// Once the stop or confusion has taken, the unit drops its command and any chant it was
// charging.
void StatusBreakCommand(BattleEffects& effects, EffectActor& actor) {
  // The ring word makes this happen once, though the children call it every time. The roll is
  // already in the spare word after the routine's first call, so the command is dropped then,
  // before the status bit is set.
  if (actor.spare <= 0 || actor.ring != 0) return;
  actor.ring = 1;
  const std::int32_t target = StatusFirstTarget(actor);
  BattleUnit* unit = StatusUnitAt(effects, target);
  if (unit == nullptr) return;
  // The command is reset whether or not the unit was chanting; only the charge and the chant's
  // effects depend on the flag.
  effects.battle->ResetCommand(target);
  if ((unit->flags & kUnitChanting) == 0) return;
  unit->flags &= ~kUnitChanting;
  effects.InterruptEffects(target, kUnitChanting);
  effects.battle->SetATWait(target, 0, false);
}

}  // namespace

std::int32_t BattleEffects::StopChild(EffectActor& actor, std::int32_t, std::int32_t) {
  // The roll has to go into the spare word, since StatusBreakCommand reads it there.
  const std::int32_t running = AilmentRoutine(&actor.spare, actor, kStatusStop, 16);
  StatusBreakCommand(*this, actor);
  return running;
}

std::int32_t BattleEffects::ConfuseChild(EffectActor& actor, std::int32_t, std::int32_t) {
  const std::int32_t running = AilmentRoutine(&actor.spare, actor, kStatusConfusion, 32);
  StatusBreakCommand(*this, actor);
  return running;
}

std::int32_t BattleEffects::CureAllHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return CureRoutine(actor, kStatusCureAll);
}

std::int32_t BattleEffects::CurePoisonHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  return CureRoutine(actor, kStatusPoison);
}

std::int32_t BattleEffects::HasteHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* unit = StatusUnitAt(*this, StatusFirstTarget(actor));
  if (unit == nullptr) return 0;
  if (actor.phase == 0) {
    // Scaled from the placed value, not the current one, so a second haste does not compound: a
    // base of 55 gives 93 each time, the fraction dropped.
    const auto base = unit->baseStats.Word(CharacterStats::kSpeedWord);
    SetStatWord(unit->stats, CharacterStats::kSpeedWord, static_cast<std::int32_t>(base * 1.7));
  }
  // The restore below runs only once the aura reports its end, so each path that ends the aura
  // must pass through it.
  if (AuraRoutine(actor, false, kStatusHaste, 0) != 0) return 1;
  RestoreStatWord(*unit, CharacterStats::kSpeedWord);
  return 0;
}

std::int32_t BattleEffects::ResistHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  if (actor.phase == 0) {
    BeginSpotlight(actor, kSpotlightOfStatus, nullptr, 0, nullptr);
    if (actor.targets[0] < 1) {
      lingerFrames = kResistLingerWithoutTargets;
      return 0;
    }
    // The count is at least 1 here, so only the upper bound needs care.
    const std::int32_t count = std::min(actor.targets[0], kEffectChildren);
    for (std::int32_t i = 0; i < count; ++i) {
      actor.children[i] =
          CreateChildFor(actor, actor.targets[1 + i], &BattleEffects::ResistChild, 0, 0);
      if (actor.children[i] == nullptr) return 0;
    }
    SetPhase(-1);
    Wait(actor, kResistWait);
  } else if (actor.phase == 1) {
    // Reached after the 80 frames: the action is released while the children's auras go on, and
    // later calls only poll them.
    ReleaseAction(actor);
    SetPhase(-1);
  }
  return AnyChildBusy(actor) ? 1 : 0;
}

std::int32_t BattleEffects::ResistChild(EffectActor& actor, std::int32_t, std::int32_t) {
  BattleUnit* unit = StatusUnitAt(*this, StatusFirstTarget(actor));
  if (unit == nullptr) return 0;
  if (actor.phase == 0) {
    const auto defence = unit->baseStats.Word(CharacterStats::kMagicDefenceWord);
    // A base of 50 becomes 67. Both stats start from the placed values, so casting again does not
    // add up.
    SetStatWord(unit->stats, CharacterStats::kMagicDefenceWord,
                static_cast<std::int32_t>(defence * 1.35));
    const std::int32_t affinity = unit->baseStats.Word(CharacterStats::kStatusAffinityWord);
    // One step up, with 4 as the ceiling: 3 becomes 4 and 4 stays.
    SetStatWord(unit->stats, CharacterStats::kStatusAffinityWord, std::min(affinity + 1, 4));
  }
  if (AuraRoutine(actor, true, kStatusResistance, 32) != 0) return 1;
  RestoreStatWord(*unit, CharacterStats::kMagicDefenceWord);
  RestoreStatWord(*unit, CharacterStats::kStatusAffinityWord);
  return 0;
}

// Wraps AilmentRoutine with the spotlight's head start and the regular damage. Sub-states from 1
// on end in the shared call at the bottom, which moves the ailment's own phases; the ring word and
// the phase therefore advance separately.
std::int32_t BattleEffects::PoisonHandler(EffectActor& actor, std::int32_t, std::int32_t) {
  // The ring word keeps the poison's sub-state, the spare word the roll.
  switch (actor.ring) {
    case 0:
      BeginSpotlight(actor, kSpotlightOfStatus, nullptr, 0, nullptr);
      actor.ring = 1;
      Wait(actor, 2);
      return 1;
    case 1:
      actor.ring = 2;
      break;
    case 2:
      // The routine runs twice in this call. Here it is in phase 3, where a hit starts the timer
      // and a miss returns 0; the call at the bottom then goes on to phase 4 after a hit, or
      // returns 0 again after a miss.
      AilmentRoutine(&actor.spare, actor, kStatusPoison, 8);
      if (actor.spare < 0) {
        actor.ring = kPoisonFailed;
        break;
      }
      actor.ring = 3;
      [[fallthrough]];
    case 3: {
      const std::int32_t target = StatusFirstTarget(actor);
      BattleUnit* unit = StatusUnitAt(*this, target);
      // The flag is checked too, because a cure may have cleared it while the routine has yet to
      // notice.
      if (unit != nullptr && PoisonTicksAt(actor.clock) && (unit->flags & kStatusPoison) != 0) {
        const std::int32_t amount = PoisonTickAmount(unit->Hp(), unit->MaxHp());
        if (amount == 0) {
          // Poison never takes the last HP: it ends at the routine's next check.
          StartTimer(0);
          // Sub-state 4 has no case of its own, so no more ticks happen while the routine winds
          // down.
          actor.ring = 4;
        } else {
          StatusSound(*this, kPoisonTickSound);
          DealDamage(*this, target, amount);
        }
      }
      break;
    }
    default:
      break;
  }
  return AilmentRoutine(&actor.spare, actor, kStatusPoison, 8);
}
