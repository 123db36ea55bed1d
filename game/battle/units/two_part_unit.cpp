/*
 * Runs the entrance, idle cycles and extra actors of enemies made of more than one actor or with a
 * raised hit stat. BeginEntry places the unit, borrows followers from the effect pool and, for
 * some kinds, multiplies the hit stat. From then on SyncParts copies the unit's look onto those
 * followers once a frame, while their position comes from the follow bits and Vector set when they
 * were taken. A follower the pool could not supply stays null, and the unit goes on without it.
 */
#include "game/battle/units/two_part_unit.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"

namespace {

// Parts take over the unit's hidden bits: hidden, and hidden for the scene effects.
constexpr std::int32_t kTwoPartSharedStatus = 0x82;
constexpr std::int32_t kTwoPartFallen = 0x8;
constexpr std::int32_t kUnitCycleRoutine = 4;
constexpr std::int32_t kTwoPartEntryPose = 268;
// The upper part's patterns follow the body's, 16 further on in the same sheet.
constexpr std::int32_t kUpperPartPatternStep = 16;
// The companion walks through these patterns of its own sheet.
constexpr std::int32_t kCompanionFirstPattern = 160;
constexpr std::int32_t kCompanionLastPattern = 163;
constexpr std::int32_t kCompanionSpeed = 8;

Actor& TwoPartActorOf(EffectActor* effect) { return *reinterpret_cast<Actor*>(effect); }

// Only the two shared bits change hands, so a follower keeps its follow bits: part 0xC002 with own
// 0x81 gives 0xC080.
void CopyUnitHiddenBits(Actor& part, const Actor& own) {
  part.Status = (part.Status & ~kTwoPartSharedStatus) | (own.Status & kTwoPartSharedStatus);
}

// Takes the upper part and places it above the unit, drawn from the unit's sheet.
void TakeUpperPart(EnemyUnit& unit, std::int32_t pattern) {
  unit.upperActor = unit.TakeFollower();
  if (unit.upperActor == nullptr) return;
  Actor& upper = TwoPartActorOf(unit.upperActor);
  const Actor& own = unit.actor.actor;
  upper.Vector[0] = 0;
  upper.Vector[1] = -64;
  upper.Vector[2] = 64;
  upper.PtnNo = pattern;
  upper.Color = own.Color;
  upper.Blend = own.Blend;
  upper.actorChips = own.actorChips;
}

void SyncUpperPart(EnemyUnit& unit) {
  if (unit.upperActor == nullptr) return;
  Actor& upper = TwoPartActorOf(unit.upperActor);
  const Actor& own = unit.actor.actor;
  upper.Color = own.Color;
  upper.Blend = own.Blend;
  CopyUnitHiddenBits(upper, own);
  // The pattern is derived afresh at each sync, so body pattern 3 shows upper pattern 19, and the
  // number given to TakeUpperPart lasts only until the first sync.
  upper.PtnNo = own.PtnNo + kUpperPartPatternStep;
  upper.DispPtnNo = upper.PtnNo;
}

void PlayUnitCycle(Actor& actor, std::int32_t speed, std::int32_t first, std::int32_t last) {
  if (CurrentBattle != nullptr) {
    CurrentBattle->PlayMotion(actor, kUnitCycleRoutine, false, speed, first, last);
  }
}

void PlayUnitEntryPose(Actor& actor) {
  if (CurrentBattle != nullptr) CurrentBattle->PlayMotion(actor, kTwoPartEntryPose, false);
}

// Only the script thread stops: the unit keeps the motion it was given.
void StopUnitThreadOnly(Actor& actor, std::int32_t thread) {
  if (CurrentBattle != nullptr) CurrentBattle->StopMotion(actor, thread);
}

}  // namespace

// Multiplies in 64 bits so the clamp sees the true product: 30000 times 3 is 90000 and is stored
// as 65535. Only the working stats change, and a repeated call multiplies again. SetStats has to
// come first, because it overwrites the word.
void MultiplyHitStat(BattleUnit& unit, std::int32_t factor) {
  const std::int64_t hit =
      static_cast<std::int64_t>(unit.stats.Word(CharacterStats::kHitWord)) * factor;
  unit.stats.SetWord(CharacterStats::kHitWord,
                     static_cast<std::uint16_t>(std::clamp<std::int64_t>(hit, 0, 0xFFFF)));
}

// ---- Kind 3.

void TwoPartUnit::PlayIdle(float speed) {
  PlayUnitCycle(actor.actor, static_cast<std::int32_t>(speed * 8), 0, 3);
}

void TwoPartUnit::StopMotion(std::int32_t thread) { StopUnitThreadOnly(actor.actor, thread); }

void TwoPartUnit::Face(std::int32_t direction) { facing = direction; }

std::int32_t TwoPartUnit::Direction() const { return facing; }

std::int32_t TwoPartUnit::ResultEffectId() const { return 101; }

bool TwoPartUnit::BeginEntry(std::int32_t fieldActor) {
  actor.actor.PtnNo = 0;
  // The upper part is taken before MeasureSize, which adds its height, and before CreateShadows,
  // so it has first claim on the pool.
  TakeUpperPart(*this, kUpperPartPatternStep);
  bool entering = false;
  if (fieldActor < 0) {
    PlayUnitEntryPose(actor.actor);
    if (upperActor != nullptr) PlayUnitEntryPose(TwoPartActorOf(upperActor));
    entering = true;
  } else {
    TakeOverFieldActor(fieldActor);
  }
  MeasureSize();
  CreateShadows();
  return entering;
}

// The entrance counts as over at the first poll, and the pose routine that EnemyUnit::EntryBusy
// would start is not played here.
bool TwoPartUnit::EntryBusy() { return false; }

void TwoPartUnit::SyncParts() {
  EnemyUnit::SyncParts();
  SyncUpperPart(*this);
}

// ---- Kind 4.

void FastTwoPartUnit::PlayIdle(float speed) {
  PlayUnitCycle(actor.actor, static_cast<std::int32_t>(speed * 16), 0, 3);
}

void FastTwoPartUnit::StopMotion(std::int32_t thread) { StopUnitThreadOnly(actor.actor, thread); }

void FastTwoPartUnit::Face(std::int32_t direction) { facing = direction; }

std::int32_t FastTwoPartUnit::Direction() const { return facing; }

std::int32_t FastTwoPartUnit::ResultEffectId() const { return 102; }

bool FastTwoPartUnit::BeginEntry(std::int32_t fieldActor) {
  const bool entering = EnemyUnit::BeginEntry(fieldActor);
  // Without a field actor of its own the unit stands for none: the next one belongs to
  // something else.
  if (fieldActor >= 0) HideFieldActors(fieldActor, fieldActor + 1);
  // A wide unit shows no shadow at all, since CreateShadows has already cleared its own shadow
  // bit. A unit that got no shadow actors keeps drawing its own.
  for (EffectActor* shadow : shadowActors) {
    if (shadow != nullptr) TwoPartActorOf(shadow).Status |= kHiddenStatus;
  }
  actor.actor.PtnNo = 0;
  TakeUpperPart(*this, kUpperPartPatternStep);
  // The base entry measured the body alone, so the size is taken again now that the upper part can
  // add its height.
  MeasureSize();
  return entering;
}

bool FastTwoPartUnit::EntryBusy() { return false; }

// The shadows stay hidden: only the upper part follows the unit.
void FastTwoPartUnit::SyncParts() { SyncUpperPart(*this); }

// ---- Kind 5.

void FourWayUnit::PlayIdle(float speed) {
  cycleSpeed = speed * 8;
  // The entrance already left the facing at 6, so without this reset Face would return early and
  // the cycle would never start.
  lastFacing = -1;
  Face(6);
}

void FourWayUnit::Face(std::int32_t direction) {
  if (direction == lastFacing) return;
  lastFacing = direction;
  // Directions 0, 2, 4 and 6 map to blocks of four patterns: 6 gives (6 >> 1) & 3 = 3, so first is
  // 12 and the cycle runs 12 to 15.
  const std::int32_t first = ((direction >> 1) & 3) * 4;
  if (cycleSpeed > 0) {
    PlayUnitCycle(actor.actor, static_cast<std::int32_t>(cycleSpeed), first, first + 3);
  } else {
    actor.actor.PtnNo = first;
  }
}

// Reverses the mapping in Face from the pattern now shown, not from the facing field: patterns 12
// to 15 give 6, and 4 to 7 give 2.
std::int32_t FourWayUnit::Direction() const { return (actor.actor.PtnNo >> 1) & 6; }

bool FourWayUnit::BeginEntry(std::int32_t fieldActor) {
  // With the speed at 0, Face(6) below sets pattern 12 directly instead of starting a cycle, so
  // the upper part is taken with pattern 28.
  cycleSpeed = 0;
  const bool entering = EnemyUnit::BeginEntry(fieldActor);
  if (fieldActor >= 0) {
    HideFieldActors(fieldActor, fieldActor + 1);
    if (Actor* third = FieldActor(fieldActor + 5)) third->Status |= kHiddenStatus;
  }
  Face(6);
  TakeUpperPart(*this, actor.actor.PtnNo + kUpperPartPatternStep);
  MultiplyHitStat(*this, 3);
  return entering;
}

// ---- Kind 9.

void CyclingUnit::PlayIdle(float speed) {
  PlayUnitCycle(actor.actor, static_cast<std::int32_t>(speed * 8), 0, 2);
}

// No upper part is taken, so upperActor stays null and the inherited SyncParts updates only the
// shadows.
bool CyclingUnit::BeginEntry(std::int32_t fieldActor) {
  actor.actor.PtnNo = 0;
  bool entering = false;
  if (fieldActor < 0) {
    PlayUnitEntryPose(actor.actor);
    entering = true;
  } else {
    TakeOverFieldActor(fieldActor);
  }
  MeasureSize();
  CreateShadows();
  MultiplyHitStat(*this, 2);
  return entering;
}

// ---- Kind 10.

bool CompanionUnit::BeginEntry(std::int32_t fieldActor) {
  const bool entering = EnemyUnit::BeginEntry(fieldActor);
  // Stops here because -1 + 1 would name field actor 0, which has nothing to do with this unit.
  if (fieldActor < 0) return entering;
  if (const Actor* source = FieldActor(fieldActor + 1)) {
    companionActor = TakeFollower();
    if (companionActor != nullptr) {
      Actor& companion = TwoPartActorOf(companionActor);
      companion.actorChips = source->actorChips;
      companion.ChipLine = source->ChipLine;
      PlayUnitCycle(companion, kCompanionSpeed, kCompanionFirstPattern, kCompanionLastPattern);
    }
  }
  HideFieldActors(fieldActor, fieldActor + 1);
  return entering;
}

void CompanionUnit::SyncParts() {
  EnemyUnit::SyncParts();
  if (companionActor == nullptr) return;
  Actor& companion = TwoPartActorOf(companionActor);
  const Actor& own = actor.actor;
  companion.Blend = own.Blend;
  CopyUnitHiddenBits(companion, own);
  // This has to follow the copy, which would clear the hidden bit again. Once the flag is gone,
  // the next sync shows the companion as the unit's own bits say.
  if ((flags & kTwoPartFallen) != 0) companion.Status |= kHiddenStatus;
}
