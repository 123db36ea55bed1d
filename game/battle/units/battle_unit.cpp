/*
 * Holds what units do unless their class overrides it, and builds the right class for a slot.
 * State lives in two main places: HP, MP and magic uses in the working stats, and position,
 * pattern, blend and status bits in the actor record. Motions are started through the current
 * battle, and the script engine is asked whether their thread still runs. CreateBattleUnit binds
 * the new object to its slot before handing it out.
 */
#include "game/battle/units/battle_unit.h"

#include <algorithm>
#include <cstdio>

#include "game/battle/control/battle.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/enemy_unit.h"
#include "game/battle/units/party_unit.h"
#include "game/battle/units/spirit_unit.h"
#include "game/battle/units/two_part_unit.h"
#include "game/core/base/arena.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/core/world/magic_rules.h"
#include "game/field/script/script_engine.h"

namespace {

// Absent, fallen and the two conditions that stop a unit: no motion starts on such a unit.
constexpr std::uint32_t kMotionBlocked = 0x9009;
constexpr std::int32_t kIdleRoutine = 1;

// Amounts below zero change nothing rather than wrapping into huge ones.
std::uint32_t Amount(std::int32_t n) { return static_cast<std::uint32_t>(std::max(n, 0)); }

// HP and MP change by the game's own rules on the unit's working stats.
template <typename Change>
void ChangeStatus(CharacterStats& stats, Change change) {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  // The change is made on a copy, which must be written back to take effect; without a Game the
  // stats stay as they were.
  CharacterStatus status = stats.Status();
  change(*game, status);
  stats.SetStatus(status);
}

std::int32_t HundredthsUp(std::int32_t value, std::int32_t max) {
  if (max == 0) return 0;
  // Adding max - 1 rounds up, so a value above zero shows as at least 1: 1 of 300 gives 399 / 300
  // = 1, and 300 of 300 gives 30299 / 300 = 100.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(max) + value * 100LL - 1) / max);
}

}  // namespace

Actor* BattleUnit::FieldActor(std::int32_t n) {
  Game* game = Game::Instance();
  if (CurrentBattle == nullptr || game == nullptr || game->actors == nullptr) return nullptr;
  // Actor numbers from the battle's actor base upward belong to the battle itself, so only those
  // below it count as field actors.
  if (n < 0 || n >= CurrentBattle->GetActorBase()) return nullptr;
  return game->actors[n];
}

void BattleUnit::TakeOverFieldActor(std::int32_t n) {
  Actor& own = actor.actor;
  // The unit shows even when the number names no field actor.
  own.Status &= ~kHiddenStatus;
  const Actor* field = FieldActor(n);
  if (field == nullptr) return;
  own.X = field->X;
  own.Y = field->Y;
  own.Z = field->Z;
  own.Ground = field->Ground;
  own.OldX = field->OldX;
  own.OldY = field->OldY;
  own.OldZ = field->OldZ;
  own.Blend = field->Blend;
  own.Color = field->Color;
  own.ShadowPtn = field->ShadowPtn;
  // Only the direction bits of the field pattern are taken over; the unit keeps the rest of its
  // own.
  Face(field->PtnNo);
  // The base HideFieldActors does nothing, so a class whose field actor must disappear has to
  // override it.
  HideFieldActors(n, -1);
}

void BattleUnit::PlayIdle(float speed) {
  if (CurrentBattle == nullptr) return;
  // Speed 1.0 becomes 8, and a fraction is cut off, so 0.3 becomes 2.
  CurrentBattle->PlayMotion(actor.actor, kIdleRoutine, false, static_cast<std::int32_t>(speed * 8));
}

bool BattleUnit::PlayMotion(std::int32_t routine) {
  if ((flags & kMotionBlocked) != 0) return false;
  // Asking for the motion that is still running does not restart it; once thread 1 has ended, the
  // same routine may start again.
  if (routine == motion && IsThreadRunning(1)) return false;
  if (CurrentBattle == nullptr) return false;
  CurrentBattle->PlayMotion1(actor.actor, routine);
  motion = routine;
  return true;
}

void BattleUnit::StopMotion(std::int32_t thread) {
  if (CurrentBattle != nullptr) CurrentBattle->StopMotion(actor.actor, thread);
  // The recorded motion belongs to thread 1, so stopping another thread keeps the record.
  if (thread == 1) motion = -1;
}

std::int32_t BattleUnit::CurrentMotion() const { return -1; }

void BattleUnit::SetActorStatus(std::int32_t bits) { actor.actor.Status |= bits; }

void BattleUnit::ClearActorStatus(std::int32_t bits) { actor.actor.Status &= ~bits; }

void BattleUnit::HealHp(std::int32_t amount) {
  ChangeStatus(stats, [&](Game& game, CharacterStatus& s) { game.HealHp(s, Amount(amount)); });
}

void BattleUnit::HealMp(std::int32_t amount) {
  ChangeStatus(stats, [&](Game& game, CharacterStatus& s) { game.HealMp(s, Amount(amount)); });
}

void BattleUnit::DamageHp(std::int32_t amount) {
  ChangeStatus(stats, [&](Game& game, CharacterStatus& s) { game.DamageHp(s, Amount(amount)); });
}

void BattleUnit::SpendMp(std::int32_t amount) {
  ChangeStatus(stats, [&](Game& game, CharacterStatus& s) { game.SpendMp(s, Amount(amount)); });
}

void BattleUnit::SetHp(std::int32_t value) {
  // This skips the game's rules and the maximum. The value is cut to 16 bits, so it must lie in
  // 0..65535: -1 would be stored as 65535.
  stats.SetWord(CharacterStats::kHpWord, static_cast<std::uint16_t>(value));
}

void BattleUnit::SetMp(std::int32_t value) {
  stats.SetWord(CharacterStats::kMpWord, static_cast<std::uint16_t>(value));
}

void BattleUnit::ClearMagicUses() { ::ClearMagicUses(stats); }

void BattleUnit::CountMagicUse(std::int32_t magic) {
  AddMagicUse(stats, FindMagicSlot(stats, magic));
}

void BattleUnit::Face(std::int32_t direction) {
  // Bits 1 and 2 of the pattern hold the direction and the others stay: pattern 17 with direction
  // 4 gives 21.
  actor.actor.PtnNo = (actor.actor.PtnNo & ~6) | (direction & 6);
}

void BattleUnit::RequestColour(std::int32_t colour, std::int32_t priority, std::int32_t frames) {
  // An equal priority replaces the standing request; a lower one is ignored.
  if (priority < actor.tail[BattleActor::kColourPriority]) return;
  actor.tail[BattleActor::kColour] = colour;
  actor.tail[BattleActor::kColourFrames] = frames;
  actor.tail[BattleActor::kColourPriority] = priority;
}

void BattleUnit::SetPattern(std::int32_t pattern) { actor.actor.PtnNo = pattern; }

void BattleUnit::SetBlend(std::int32_t blend) { actor.actor.Blend = blend; }

std::int32_t BattleUnit::Pattern() const { return actor.actor.PtnNo; }

std::int32_t BattleUnit::Blend() const { return actor.actor.Blend; }

std::int32_t BattleUnit::Hp() const { return stats.Word(CharacterStats::kHpWord); }

std::int32_t BattleUnit::Mp() const { return stats.Word(CharacterStats::kMpWord); }

std::int32_t BattleUnit::MaxHp() const { return stats.Word(CharacterStats::kMaxHpWord); }

std::int32_t BattleUnit::MaxMp() const { return stats.Word(CharacterStats::kMaxMpWord); }

std::int32_t BattleUnit::HpPercent() const { return HundredthsUp(Hp(), MaxHp()); }

std::int32_t BattleUnit::MpPercent() const { return HundredthsUp(Mp(), MaxMp()); }

std::int32_t BattleUnit::Width() const { return 2; }

std::int32_t BattleUnit::Height() const { return 3; }

std::int32_t BattleUnit::Direction() const { return actor.actor.PtnNo & 6; }

std::int32_t BattleUnit::ChantEffectVariant() const {
  // The base width of 2 falls to the default, so only units 3 or 4 wide get another variant.
  switch (Width()) {
    case 3:
      return 95;
    case 4:
      return 96;
    default:
      return 0;
  }
}

std::int32_t BattleUnit::ResultEffectId() const { return 100; }

std::int32_t BattleUnit::AttackStyle() const {
  return stats.Word(CharacterStats::kAttackStyleWord);
}

std::int32_t BattleUnit::ChantStyle() const { return stats.Word(CharacterStats::kChantStyleWord); }

std::int32_t BattleUnit::MagicUsesLeft(std::int32_t magic) const {
  return GetMagicUsesLeft(stats, FindMagicSlot(stats, magic));
}

std::int32_t BattleUnit::MagicRank(std::int32_t magic) const {
  return GetMagicRank(stats, FindMagicSlot(stats, magic));
}

// This and EntryBusy describe a unit with no entrance to wait for; BossBodyUnit overrides both to
// run one over several frames.
bool BattleUnit::BeginEntry(std::int32_t) { return false; }

bool BattleUnit::EntryBusy() { return false; }

void BattleUnit::RestoreFieldActors() {}

void BattleUnit::HideFieldActors(std::int32_t, std::int32_t) {}

void BattleUnit::SyncParts() {}

bool BattleUnit::IsThreadRunning(std::int32_t thread) const {
  const Game* game = Game::Instance();
  if (game == nullptr || game->scriptEngine == nullptr) return false;
  return game->scriptEngine->IsActorThreadRunning(actor.actor, thread);
}

std::int32_t BattleUnit::WeakestElement() const {
  std::int32_t weakest = 0;
  bool allEqual = true;
  const std::uint16_t first = stats.Word(CharacterStats::kAffinityWord);
  for (std::int32_t k = 1; k < 4; ++k) {
    const std::uint16_t value = stats.Word(CharacterStats::kAffinityWord + k);
    if (value != first) allEqual = false;
    if (value < stats.Word(CharacterStats::kAffinityWord + weakest)) weakest = k;
  }
  // The index is reversed for the result, and 9 stands for four equal affinities. Words 100, 80,
  // 120, 80 keep index 1, the first of the two lowest, and return 2.
  return allEqual ? 9 : 3 - weakest;
}

BattleUnit* CreateBattleUnit(std::int32_t slot, std::int32_t kind) {
  // Slots 8..13 hold enemies, the others the party and its spirits.
  const bool enemySlot = slot >= 8;
  std::int32_t built = kind;
  // A kind outside 0..10 is replaced according to the slot: kind -1 becomes a party unit in slot 3
  // and an enemy in slot 9.
  if (kind < 0 || kind > 10) {
    built = enemySlot ? kEnemyUnitKind : kPartyUnitKind;
    std::fprintf(stderr, "battle: slot %d has unit kind %d, built as kind %d\n", slot, kind, built);
  }
  BattleUnit* unit;
  switch (built) {
    case kPartyUnitKind:
      unit = ArenaNew<PartyUnit>();
      break;
    case kSpiritUnitKind:
      unit = ArenaNew<SpiritUnit>();
      break;
    case 3:
      unit = ArenaNew<TwoPartUnit>();
      break;
    case 4:
      unit = ArenaNew<FastTwoPartUnit>();
      break;
    case 5:
      unit = ArenaNew<FourWayUnit>();
      break;
    case 6:
    case 7:
      unit = ArenaNew<ArmUnit>();
      break;
    case 8:
      unit = ArenaNew<BossBodyUnit>();
      break;
    case 9:
      unit = ArenaNew<CyclingUnit>();
      break;
    case 10:
      unit = ArenaNew<CompanionUnit>();
      break;
    // An in-range kind with no case of its own becomes a plain enemy unit, whatever the slot.
    default:
      unit = ArenaNew<EnemyUnit>();
      break;
  }
  unit->Bind(slot);
  return unit;
}
