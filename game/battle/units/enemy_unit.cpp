#include "game/battle/units/enemy_unit.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/unit_scaling.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"

namespace {

// The unit draws its own shadow while this is set.
constexpr std::int32_t kOwnShadow = 0x1;
// Followers copy the followed actor's position, shifted by their Vector.
constexpr std::int32_t kFollows = 0x4000;
constexpr std::int32_t kFollowOffset = 0x8000;
// The parts take over these bits of the unit: hidden, and hidden for the scene effects.
constexpr std::int32_t kSharedStatus = 0x82;

// The display object that plays an enemy's entrance when no field actor stood for it.
constexpr int kEntranceObject = 30;
constexpr std::int32_t kEntranceRoutine = 267;
constexpr std::int32_t kEntryPoseRoutine = 268;
constexpr std::int32_t kEntrancePriority = 132;

// An effect actor starts with the Actor record the game's actor drawing shows.
Actor& ActorOf(EffectActor* effect) { return *reinterpret_cast<Actor*>(effect); }

// Pattern 0 of a chip set: four columns of four chips, each column stored bottom chip first.
const ChipPattern* FirstPattern(const ChipSet* chips) {
  if (chips == nullptr || chips->patterns == nullptr || chips->patternCapacity < 1) return nullptr;
  return &chips->patterns[0];
}

bool CellUsed(const ChipPattern& pattern, int column, int row) {
  return pattern.cells[column * 4 + row] != kEmptyCell;
}

// The most chips in one row.
std::int32_t MeasureWidth(const ChipSet* chips) {
  const ChipPattern* pattern = FirstPattern(chips);
  if (pattern == nullptr) return 0;
  std::int32_t width = 0;
  for (int row = 0; row < 4; ++row) {
    std::int32_t count = 0;
    for (int column = 0; column < 4; ++column) count += CellUsed(*pattern, column, row) ? 1 : 0;
    width = std::max(width, count);
  }
  return width;
}

// The rows up to the highest one holding a chip.
std::int32_t MeasureHeight(const ChipSet* chips) {
  const ChipPattern* pattern = FirstPattern(chips);
  if (pattern == nullptr) return 0;
  for (int row = 3; row >= 0; --row) {
    for (int column = 0; column < 4; ++column) {
      if (CellUsed(*pattern, column, row)) return row + 1;
    }
  }
  return 0;
}

}  // namespace

void EnemyUnit::Bind(std::int32_t battleSlot) {
  slot = battleSlot;
  motion = -1;
  upperActor = nullptr;
}

void EnemyUnit::SetStats(std::int32_t level, const CharacterStats& record) {
  ScaleEnemyStats(stats, record, level);
  baseStats = stats;
}

std::int32_t EnemyUnit::Width() const { return width; }

std::int32_t EnemyUnit::Height() const { return height; }

std::int32_t EnemyUnit::CurrentMotion() const { return motion; }

bool EnemyUnit::BeginEntry(std::int32_t fieldActor) {
  bool entering = false;
  if (fieldActor >= 0) {
    TakeOverFieldActor(fieldActor);
  } else if (Battle* battle = CurrentBattle) {
    // No map actor stood for the enemy: it appears through the entrance effect.
    Actor& object = battle->markers[kEntranceObject].actor;
    object.Priority = kEntrancePriority;
    object.Status = (object.Status & ~kHiddenStatus) | kFollows;
    object.SyncActor = battle->GetActorBase() + slot;
    battle->PlayMotion(object, kEntranceRoutine, false);
    entering = true;
  }
  MeasureSize();
  CreateShadows();
  return entering;
}

bool EnemyUnit::EntryBusy() {
  Battle* battle = CurrentBattle;
  const Game* game = Game::Instance();
  if (battle == nullptr) return false;
  if (game != nullptr && game->scriptEngine != nullptr &&
      game->scriptEngine->IsActorThreadRunning(battle->markers[kEntranceObject].actor, 0)) {
    return true;
  }
  battle->PlayMotion(actor.actor, kEntryPoseRoutine, false);
  return false;
}

void EnemyUnit::RestoreFieldActors() {
  for (const std::int32_t n : hiddenFieldActors) {
    if (Actor* field = FieldActor(n)) field->Status &= ~kHiddenStatus;
  }
}

void EnemyUnit::HideFieldActors(std::int32_t a, std::int32_t b) {
  const std::int32_t numbers[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    Actor* field = FieldActor(numbers[i]);
    hiddenFieldActors[i] = field != nullptr ? numbers[i] : -1;
    if (field != nullptr) field->Status |= kHiddenStatus;
  }
}

void EnemyUnit::SyncParts() {
  const Actor& own = actor.actor;
  for (EffectActor* shadow : shadowActors) {
    if (shadow == nullptr) continue;
    Actor& part = ActorOf(shadow);
    part.Status = (part.Status & ~kSharedStatus) | (own.Status & kSharedStatus);
    part.Priority = own.Priority;
  }
}

void EnemyUnit::CreateShadows() {
  if (Width() <= 2) return;
  Battle* battle = CurrentBattle;
  Game* game = Game::Instance();
  if (battle == nullptr || game == nullptr || battle->effects == nullptr) return;
  // Without both the unit keeps drawing its own shadow; one alone is not taken, since the
  // pool has no way to take it back.
  if (battle->effects->CountFree() < 2) return;
  // The shadows belong to no magic.
  EffectActor* first = battle->effects->AllocActor(slot, -1);
  EffectActor* second = battle->effects->AllocActor(slot, -1);
  if (first == nullptr || second == nullptr) return;
  // A three-chip body casts two narrow halves; wider ones two wide halves around the centre.
  const bool narrow = Width() == 3;
  const std::int32_t patterns[2] = {narrow ? 13 : 11, narrow ? 14 : 12};
  const std::int32_t offsets[2] = {-16, narrow ? 0 : 16};
  EffectActor* shadows[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    Actor& shadow = ActorOf(shadows[i]);
    game->InitActor(shadow, 1, 1, 1, 0, 0, 0);
    shadow.SyncActor = battle->GetActorBase() + slot;
    shadow.Status |= kFollows | kFollowOffset;
    shadow.Vector[0] = offsets[i];
    shadow.Vector[1] = 0;
    shadow.Vector[2] = 0;
    shadow.PtnNo = patterns[i];
    // The second of the battle's shared sheets holds the shadow patterns.
    shadow.actorChips = battle->markerSheet;
    shadowActors[i] = shadows[i];
  }
  actor.actor.Status &= ~kOwnShadow;
}

void EnemyUnit::MeasureSize() {
  width = MeasureWidth(actor.actor.actorChips);
  height = MeasureHeight(actor.actor.actorChips);
  if (upperActor != nullptr) height += MeasureHeight(ActorOf(upperActor).actorChips);
}

EffectActor* EnemyUnit::TakeFollower() {
  Battle* battle = CurrentBattle;
  Game* game = Game::Instance();
  if (battle == nullptr || game == nullptr || battle->effects == nullptr) return nullptr;
  EffectActor* effect = battle->effects->AllocActor(slot, -1);
  if (effect == nullptr) return nullptr;
  Actor& follower = ActorOf(effect);
  game->InitActor(follower, 1, 1, 1, 0, 0, 0);
  follower.SyncActor = battle->GetActorBase() + slot;
  follower.Status |= kFollows | kFollowOffset;
  follower.Vector[0] = 0;
  follower.Vector[1] = 0;
  follower.Vector[2] = 0;
  return effect;
}
