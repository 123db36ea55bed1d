#include "game/battle/effects/effect_results.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/rules/target_rules.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/directions.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/effect_amount.h"
#include "game/core/world/magic_rules.h"
#include "host/random.h"

namespace {

// Element affinity codes of a unit's stats.
constexpr std::uint16_t kAffinityWeak = 0;
constexpr std::uint16_t kAffinitySensitive = 1;
constexpr std::uint16_t kAffinityResistant = 3;
constexpr std::uint16_t kAffinityImmune = 4;
constexpr int kNoWeaponElement = 9;

constexpr std::uint32_t kMagicProof = 0x2000;
// Units under these conditions cannot dodge.
constexpr std::uint32_t kCannotDodge = kUnitHeld | kUnitStopped | 0x1000000;
// Actor Status bits of a unit that is out of sight or out of play.
constexpr std::int32_t kUnreachableStatus = kHiddenStatus | 0x2;
// Unit state bits that make it immune to one status each.
constexpr std::uint32_t kPoisonProof = 0x20;
constexpr std::uint32_t kStopProof = 0x40;
constexpr std::uint32_t kConfusionProof = 0x80;
constexpr std::uint32_t kPoisoned = 0x20000;
constexpr std::uint32_t kStopBit = kUnitStopped;
constexpr std::uint32_t kConfusedBit = kUnitConfused;
// A unit with this state bit stands its ground.
constexpr std::uint32_t kUnmovable = 0x40;

// The category whose actions take by chance.
constexpr std::int32_t kChanceCategory = 6;
constexpr std::int32_t kMaxDamage = 999;
// An evasive unit dodges a hit when a draw of 100 falls below this.
constexpr int kDodgePercent = 33;
// A lethal hit of at least this percent of the maximum is softened when 90 % of it leaves the
// member standing.
constexpr std::int64_t kLethalPercent = 30;
constexpr std::int32_t kLowHpPercent = 30;
constexpr std::int32_t kEvasionBonus = 10;

MagicCopy ResultAction(std::int32_t magic) {
  MagicCopy action;
  if (const DataTables* tables = DataTables::Current(); tables != nullptr) {
    tables->GetMagic(action, magic);
  }
  return action;
}

BattleUnit* UnitAt(Battle& battle, std::int32_t slot) {
  return IsBattleSlot(slot) ? battle.units[slot] : nullptr;
}

std::uint16_t ElementAffinity(const BattleUnit& unit, int element) {
  return unit.stats.Word(CharacterStats::kAffinityWord + element);
}

std::int32_t ScaleByAffinity(std::int32_t amount, std::uint16_t affinity, bool magic) {
  switch (affinity) {
    case kAffinityWeak:
      return amount * 3;
    case kAffinitySensitive:
      return static_cast<std::int32_t>(amount * 1.4);
    case kAffinityResistant:
      return magic ? amount / 2 : amount;
    case kAffinityImmune:
      return magic ? 0 : amount;
    default:
      return amount;
  }
}

// One 5-bit component or the intensity of a colour ramp at `step` of `steps`.
std::uint32_t RampField(std::uint32_t from, std::uint32_t to, int shift, std::uint32_t mask,
                        std::int32_t steps, std::int32_t step) {
  const std::int64_t a = (from >> shift) & mask;
  const std::int64_t b = (to >> shift) & mask;
  const std::int64_t value = a + (b - a) * step / steps;
  return (static_cast<std::uint32_t>(value) & mask) << shift;
}

}  // namespace

std::int32_t ApplyDamageRules(Battle& battle, std::int32_t user, std::int32_t target,
                              std::int32_t magic, std::int32_t amount) {
  const BattleUnit* victim = UnitAt(battle, target);
  if (victim == nullptr) return 0;
  const MagicCopy action = ResultAction(magic);
  const bool isMagic = action.EffectKind() != 0;
  if (isMagic && (victim->flags & kMagicProof) != 0) return 0;
  if (isMagic) {
    const std::uint16_t element = action.Element();
    if (element <= 3) amount = ScaleByAffinity(amount, ElementAffinity(*victim, element), true);
  } else if (const BattleUnit* attacker = UnitAt(battle, user); attacker != nullptr) {
    const int element = GetWeaponElement(attacker->stats);
    if (element != kNoWeaponElement) {
      amount = ScaleByAffinity(amount, ElementAffinity(*victim, element), false);
    }
  }
  if ((victim->flags & kUnitStandingBy) != 0) amount /= 2;
  const std::int32_t hp = victim->Hp();
  const std::int64_t maxHp = victim->MaxHp();
  if ((victim->flags & kUnitPlayerSide) != 0 && amount >= hp && maxHp != 0 &&
      (maxHp + amount * std::int64_t{100} - 1) / maxHp >= kLethalPercent) {
    const auto cut = static_cast<std::int32_t>(amount * 0.9);
    if ((cut & 0xFFFF) < hp) amount = cut;
  }
  if (amount == 0) amount = 1;
  if ((victim->flags & kUnitEvasive) != 0 && host::NextRandom() % 100 < kDodgePercent) return 0;
  return std::min(amount, kMaxDamage);
}

bool RollHit(Battle& battle, std::int32_t user, std::int32_t target, std::int32_t magic,
             std::int32_t reach) {
  const BattleUnit* attacker = UnitAt(battle, user);
  const BattleUnit* victim = UnitAt(battle, target);
  if (attacker == nullptr || victim == nullptr) return false;
  if ((victim->flags & (kUnitAbsent | kUnitFallen)) != 0) return false;
  if ((victim->actor.actor.Status & kUnreachableStatus) != 0) return false;
  if (reach < 0) {
    const MagicCopy action = ResultAction(magic);
    reach = battle.AreaSize(user, action) + battle.Reach(user, action);
  }
  if (battle.UnitDistance(user, target, -1) > reach) return false;
  if ((victim->flags & kCannotDodge) != 0) return true;
  std::int32_t evasion = victim->stats.Word(CharacterStats::kEvasionWord);
  if ((victim->flags & kUnitStandingBy) != 0) evasion += kEvasionBonus;
  if ((victim->flags & kUnitPlayerSide) != 0 && victim->HpPercent() <= kLowHpPercent) {
    evasion += kEvasionBonus;
  }
  const std::int32_t sum = attacker->stats.Word(CharacterStats::kHitWord) + evasion;
  // Neither side has any skill: nothing to dodge with, so the blow lands.
  if (sum <= 0) return true;
  return host::NextRandom() % sum >= evasion;
}

std::int32_t RollStatus(Battle& battle, std::int32_t user, std::int32_t target, std::int32_t mode,
                        std::int32_t magic, std::uint32_t statusBit) {
  const BattleUnit* caster = UnitAt(battle, user);
  const BattleUnit* victim = UnitAt(battle, target);
  if (caster == nullptr || victim == nullptr) return kStatusResisted;
  const MagicCopy action = ResultAction(magic);
  const TargetSideMasks masks = battle.TargetSides(user, action.TargetFlags());
  const std::uint32_t flags = victim->flags;
  if ((flags & masks.forbidden) != 0 || (flags & masks.required) != masks.required) {
    return kStatusResisted;
  }
  if ((flags & statusBit) != 0) return kStatusAlreadySet;
  if (((flags & kPoisonProof) != 0 && (statusBit & kPoisoned) != 0) ||
      ((flags & kStopProof) != 0 && (statusBit & kStopBit) != 0) ||
      ((flags & kConfusionProof) != 0 && (statusBit & kConfusedBit) != 0)) {
    return kStatusResisted;
  }
  if ((flags & kMagicProof) != 0 && mode == 0) return kStatusResisted;
  if ((flags & kUnitSpirit) != 0 && (action.TargetFlags() & kTargetOwnSide) != 0) {
    return kStatusResisted;
  }
  if (ActionCategory(action) != kChanceCategory) return kStatusTaken;
  std::int32_t chance = CalcEffectAmount(caster->stats, victim->stats, action, mode);
  switch (victim->stats.Word(CharacterStats::kStatusAffinityWord)) {
    case kAffinityWeak:
      chance = 100;
      break;
    case kAffinitySensitive:
      chance += 30;
      break;
    case kAffinityResistant:
      chance -= 30;
      break;
    case kAffinityImmune:
      chance = -1;
      break;
    default:
      break;
  }
  return chance >= host::NextRandom() % 100 ? kStatusTaken : kStatusResisted;
}

void Knockback(Battle& battle, std::int32_t fromSlot, std::int32_t unitSlot,
               std::int32_t strength) {
  BattleUnit* unit = UnitAt(battle, unitSlot);
  const BattleUnit* from = UnitAt(battle, fromSlot);
  if (unit == nullptr || from == nullptr || (unit->flags & kUnmovable) != 0) return;
  const Actor& a = unit->actor.actor;
  const Actor& b = from->actor.actor;
  const int direction = DirectionFromDelta(a.X - b.X, (a.Y + a.Z) - (b.Y + b.Z));
  battle.PushUnit(unitSlot, direction, strength);
  unit->turnWord = 0;
}

bool FadeUnitColour(BattleUnit& unit, std::uint32_t from, std::uint32_t to, std::int32_t steps,
                    std::int32_t step, std::int32_t priority, std::int32_t length) {
  if (steps < step) return false;
  std::uint32_t colour = to;
  // A ramp without steps is already at its end.
  if (steps > 0) {
    colour = RampField(from, to, 0, 0x1F, steps, step) | RampField(from, to, 5, 0x1F, steps, step) |
             RampField(from, to, 10, 0x1F, steps, step) |
             RampField(from, to, 16, 0xFFFF, steps, step);
  }
  unit.RequestColour(static_cast<std::int32_t>(colour), priority, length);
  return true;
}
