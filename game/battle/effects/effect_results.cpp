/*
 * Works out what a battle action does to a unit and makes the outcome visible. RollHit, RollStatus
 * and ApplyDamageRules decide by the stats and state flags of both units, drawing random numbers
 * only where the outcome is open. ShowResult turns an amount into a reaction effect started on a
 * free display actor, or falls back to DealDamage when there is none. DealDamage, HealHp,
 * RestoreMp and DrainMp change the unit and then ask the sprite pool for a number. Units are
 * looked up again by slot on every call, and an empty slot ends the work quietly.
 */
#include "game/battle/effects/effect_results.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/rules/target_rules.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/directions.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/effect_amount.h"
#include "game/core/world/magic_rules.h"
#include "host/random.h"

namespace {

// Element affinity codes of a unit's stats.
constexpr std::uint16_t kResultAffinityWeak = 0;
constexpr std::uint16_t kResultAffinitySensitive = 1;
// Code 2 has no constant. It lands in the default branches, which leave an amount or a chance
// unchanged.
constexpr std::uint16_t kResultAffinityResistant = 3;
constexpr std::uint16_t kResultAffinityImmune = 4;
constexpr int kResultNoWeaponElement = 9;

constexpr std::uint32_t kResultMagicProof = 0x2000;
// Units under these conditions cannot dodge.
constexpr std::uint32_t kResultCannotDodge = kUnitHeld | kUnitStopped | 0x1000000;
// Actor Status bits of a unit that is out of sight or out of play.
constexpr std::int32_t kResultUnreachableStatus = kHiddenStatus | 0x2;
// Unit state bits that make it immune to one status each.
constexpr std::uint32_t kResultPoisonProof = 0x20;
// The same bit as kResultUnmovable, so a unit proof against being stopped is not pushed by
// Knockback either.
constexpr std::uint32_t kResultStopProof = 0x40;
constexpr std::uint32_t kResultConfusionProof = 0x80;
constexpr std::uint32_t kResultPoisoned = 0x20000;
constexpr std::uint32_t kResultStopBit = kUnitStopped;
constexpr std::uint32_t kResultConfusedBit = kUnitConfused;
// A unit with this state bit stands its ground.
constexpr std::uint32_t kResultUnmovable = 0x40;

// The category whose actions take by chance.
constexpr std::int32_t kResultChanceCategory = 6;
constexpr std::int32_t kResultMaxDamage = 999;
// An evasive unit dodges a hit when a draw of 100 falls below this.
constexpr int kResultDodgePercent = 33;
// A lethal hit of at least this percent of the maximum is softened when 90 % of it leaves the
// member standing.
constexpr std::int64_t kResultLethalPercent = 30;
constexpr std::int32_t kResultLowHpPercent = 30;
constexpr std::int32_t kResultEvasionBonus = 10;

// Chip bases of the numbers in the HUD sheet.
constexpr std::int32_t kResultEnemyDamageDigits = 144;
constexpr std::int32_t kResultPartyDamageDigits = 160;
constexpr std::int32_t kResultHealDigits = 176;
constexpr std::int32_t kResultMpDigits = 192;
constexpr std::int32_t kResultMissLetters = 208;
constexpr std::int32_t kResultDrainDigits = 240;
// Flashes: colour, priority, frames.
constexpr std::int32_t kResultDamageFlash = 0x107FE0;
constexpr std::int32_t kResultDamageFlashPriority = 16;
constexpr std::int32_t kResultDamageFlashFrames = 4;
constexpr std::int32_t kResultHealFlash = 0x1023FF;
constexpr std::int32_t kResultHealFlashPriority = 32;
constexpr std::int32_t kResultMpFlash = 0x1023F0;
constexpr std::int32_t kResultMpFlashPriority = 28;
constexpr std::int32_t kResultRecoveryFlashFrames = 16;

// Without loaded tables the caller gets a default record and no sign of failure.
MagicCopy ResultMagic(std::int32_t magic) {
  MagicCopy action;
  if (const DataTables* tables = DataTables::Current(); tables != nullptr) {
    tables->GetMagic(action, magic);
  }
  return action;
}

BattleUnit* ResultUnitAt(Battle& battle, std::int32_t slot) {
  return IsBattleSlot(slot) ? battle.units[slot] : nullptr;
}

// The affinities are consecutive stat words indexed by element, so the caller must keep `element`
// within them.
std::uint16_t ResultElementAffinity(const BattleUnit& unit, int element) {
  return unit.stats.Word(CharacterStats::kAffinityWord + element);
}

// Weakness and sensitivity raise both magic and weapon amounts, while resistance and immunity only
// count against magic. Fractions are dropped: a sensitive target turns 33 into 46.
std::int32_t ResultScaleByAffinity(std::int32_t amount, std::uint16_t affinity, bool magic) {
  switch (affinity) {
    case kResultAffinityWeak:
      return amount * 3;
    case kResultAffinitySensitive:
      return static_cast<std::int32_t>(amount * 1.4);
    case kResultAffinityResistant:
      return magic ? amount / 2 : amount;
    case kResultAffinityImmune:
      return magic ? 0 : amount;
    default:
      return amount;
  }
}

// One 5-bit component or the intensity of a colour ramp at `step` of `steps`.
std::uint32_t ResultRampField(std::uint32_t from, std::uint32_t to, int shift, std::uint32_t mask,
                              std::int32_t steps, std::int32_t step) {
  // Signed 64-bit values let a field fall as well as rise: from 31 to 0 at step 1 of 4 gives 31 -
  // 7 = 24. `steps` must not be 0, which FadeUnitColour sees to.
  const std::int64_t a = (from >> shift) & mask;
  const std::int64_t b = (to >> shift) & mask;
  const std::int64_t value = a + (b - a) * step / steps;
  return (static_cast<std::uint32_t>(value) & mask) << shift;
}

BattleUnit* ResultShownUnit(const BattleEffects& effects, std::int32_t slot) {
  return effects.battle != nullptr ? ResultUnitAt(*effects.battle, slot) : nullptr;
}

bool ResultOutOfPlay(const BattleUnit& unit) {
  return (unit.flags & (kUnitAbsent | kUnitFallen)) != 0;
}

// The action's own amount from its owner's stats on the target.
std::int32_t ResultActionAmount(const BattleEffects& effects, const EffectActor& actor,
                                const BattleUnit& target) {
  // An owner slot without a unit still yields an amount, computed from default stats.
  const BattleUnit* owner = ResultShownUnit(effects, actor.owner);
  const CharacterStats none{};
  return CalcEffectAmount(owner != nullptr ? owner->stats : none, target.stats,
                          ResultMagic(actor.magic), actor.mode);
}

void ResultSpawnPopup(const BattleEffects& effects, SpriteMotion motion, std::int32_t slot,
                      std::int32_t chipBase, std::int32_t value) {
  if (effects.battle == nullptr || effects.battle->spritePool == nullptr) return;
  effects.battle->spritePool->Spawn(motion, 0, 0.0f, 0.0f, slot, chipBase, value);
}

}  // namespace

// The order of the rules matters. Softening looks at the amount after affinity and defending, the
// minimum of 1 lifts an immune target's 0 back to 1, and the dodge comes after that minimum so
// that its 0 stands. A magic-proof target leaves early and really takes 0.
std::int32_t ApplyDamageRules(Battle& battle, std::int32_t user, std::int32_t target,
                              std::int32_t magic, std::int32_t amount) {
  const BattleUnit* victim = ResultUnitAt(battle, target);
  if (victim == nullptr) return 0;
  const MagicCopy action = ResultMagic(magic);
  const bool isMagic = action.EffectKind() != 0;
  if (isMagic && (victim->flags & kResultMagicProof) != 0) return 0;
  if (isMagic) {
    const std::uint16_t element = action.Element();
    // Only elements 0 to 3 are looked up as affinities for magic; a higher one leaves the amount
    // as it is.
    if (element <= 3)
      amount = ResultScaleByAffinity(amount, ResultElementAffinity(*victim, element), true);
  } else if (const BattleUnit* attacker = ResultUnitAt(battle, user); attacker != nullptr) {
    // An action of effect kind 0 takes its element from the attacker's weapon instead of the magic
    // record. With no attacker in the slot, no affinity applies.
    const int element = GetWeaponElement(attacker->stats);
    if (element != kResultNoWeaponElement) {
      amount = ResultScaleByAffinity(amount, ResultElementAffinity(*victim, element), false);
    }
  }
  if ((victim->flags & kUnitStandingBy) != 0) amount /= 2;
  const std::int32_t hp = victim->Hp();
  const std::int64_t maxHp = victim->MaxHp();
  // The percentage is rounded up. With a maximum of 200, a hit of 59 counts as 30 and qualifies,
  // while 58 counts as 29 and does not.
  if ((victim->flags & kUnitPlayerSide) != 0 && amount >= hp && maxHp != 0 &&
      (maxHp + amount * std::int64_t{100} - 1) / maxHp >= kResultLethalPercent) {
    // With 55 HP left, a hit of 59 is cut to 53 and the member survives with 2. With 50 HP left
    // the cut would still fell the member, so the full 59 stays.
    const auto cut = static_cast<std::int32_t>(amount * 0.9);
    if ((cut & 0xFFFF) < hp) amount = cut;
  }
  if (amount == 0) amount = 1;
  // The flag is tested first, so a unit that is not evasive uses up no random number.
  if ((victim->flags & kUnitEvasive) != 0 && host::NextRandom() % 100 < kResultDodgePercent)
    return 0;
  // The cap comes last, so the softening above has judged the uncapped amount.
  return std::min(amount, kResultMaxDamage);
}

// The certain outcomes are settled first: missing, fallen, unreachable or too distant targets are
// missed, and helpless ones are hit, all without a draw. Only then do hit and evasion skill
// decide.
bool RollHit(Battle& battle, std::int32_t user, std::int32_t target, std::int32_t magic,
             std::int32_t reach) {
  const BattleUnit* attacker = ResultUnitAt(battle, user);
  const BattleUnit* victim = ResultUnitAt(battle, target);
  if (attacker == nullptr || victim == nullptr) return false;
  if ((victim->flags & (kUnitAbsent | kUnitFallen)) != 0) return false;
  if ((victim->actor.actor.Status & kResultUnreachableStatus) != 0) return false;
  if (reach < 0) {
    const MagicCopy action = ResultMagic(magic);
    reach = battle.AreaSize(user, action) + battle.Reach(user, action);
  }
  if (battle.UnitDistance(user, target, -1) > reach) return false;
  if ((victim->flags & kResultCannotDodge) != 0) return true;
  std::int32_t evasion = victim->stats.Word(CharacterStats::kEvasionWord);
  // The two bonuses add up: a defending party member at 30 % HP or less gains 20 evasion.
  if ((victim->flags & kUnitStandingBy) != 0) evasion += kResultEvasionBonus;
  if ((victim->flags & kUnitPlayerSide) != 0 && victim->HpPercent() <= kResultLowHpPercent) {
    evasion += kResultEvasionBonus;
  }
  const std::int32_t sum = attacker->stats.Word(CharacterStats::kHitWord) + evasion;
  // Neither side has any skill: nothing to dodge with, so the blow lands.
  if (sum <= 0) return true;
  // The chance to hit is the attacker's share of the sum. Hit 60 against evasion 20 draws from 0
  // to 79 and lands on 20 or more, 60 cases in 80. With evasion 0 every draw lands.
  return host::NextRandom() % sum >= evasion;
}

// The checks run from side, through the status already present, to the immunities, and the first
// that applies gives the answer. Only actions of the chance category reach the draw; others take
// as soon as the checks are passed.
std::int32_t RollStatus(Battle& battle, std::int32_t user, std::int32_t target, std::int32_t mode,
                        std::int32_t magic, std::uint32_t statusBit) {
  const BattleUnit* caster = ResultUnitAt(battle, user);
  const BattleUnit* victim = ResultUnitAt(battle, target);
  if (caster == nullptr || victim == nullptr) return kStatusResisted;
  const MagicCopy action = ResultMagic(magic);
  const TargetSideMasks masks = battle.TargetSides(user, action.TargetFlags());
  const std::uint32_t flags = victim->flags;
  // A single forbidden bit rules the target out, whereas the required bits must all be present.
  if ((flags & masks.forbidden) != 0 || (flags & masks.required) != masks.required) {
    return kStatusResisted;
  }
  // Tested before the immunities, so a unit that has the status and is also proof against it
  // answers kStatusAlreadySet.
  if ((flags & statusBit) != 0) return kStatusAlreadySet;
  if (((flags & kResultPoisonProof) != 0 && (statusBit & kResultPoisoned) != 0) ||
      ((flags & kResultStopProof) != 0 && (statusBit & kResultStopBit) != 0) ||
      ((flags & kResultConfusionProof) != 0 && (statusBit & kResultConfusedBit) != 0)) {
    return kStatusResisted;
  }
  // Magic-proofing stops only mode 0. An item or a weapon's added effect goes on to the remaining
  // checks.
  if ((flags & kResultMagicProof) != 0 && mode == 0) return kStatusResisted;
  if ((flags & kUnitSpirit) != 0 && (action.TargetFlags() & kTargetOwnSide) != 0) {
    return kStatusResisted;
  }
  if (ActionCategory(action) != kResultChanceCategory) return kStatusTaken;
  // For this category the calculated amount serves as a percentage, which the target's status
  // affinity then shifts or replaces.
  std::int32_t chance = CalcEffectAmount(caster->stats, victim->stats, action, mode);
  switch (victim->stats.Word(CharacterStats::kStatusAffinityWord)) {
    case kResultAffinityWeak:
      chance = 100;
      break;
    case kResultAffinitySensitive:
      chance += 30;
      break;
    case kResultAffinityResistant:
      chance -= 30;
      break;
    case kResultAffinityImmune:
      chance = -1;
      break;
    default:
      break;
  }
  // The draw runs from 0 to 99 and an equal value still takes. An amount of 50 on a resistant
  // target becomes 20 and takes on 0 to 20, 21 cases in 100. The weak target's 100 cannot fail and
  // the immune target's -1 cannot succeed, yet both use up a draw.
  return chance >= host::NextRandom() % 100 ? kStatusTaken : kStatusResisted;
}

void Knockback(Battle& battle, std::int32_t fromSlot, std::int32_t unitSlot,
               std::int32_t strength) {
  BattleUnit* unit = ResultUnitAt(battle, unitSlot);
  const BattleUnit* from = ResultUnitAt(battle, fromSlot);
  if (unit == nullptr || from == nullptr || (unit->flags & kResultUnmovable) != 0) return;
  const Actor& a = unit->actor.actor;
  const Actor& b = from->actor.actor;
  // The delta runs from the pusher to the unit, so the push leads away. Height is added to Y, so a
  // difference in Z counts like one in Y.
  const int direction = DirectionFromDelta(a.X - b.X, (a.Y + a.Z) - (b.Y + b.Z));
  battle.PushUnit(unitSlot, direction, strength);
  unit->turnWord = 0;
}

bool FadeUnitColour(BattleUnit& unit, std::uint32_t from, std::uint32_t to, std::int32_t steps,
                    std::int32_t step, std::int32_t priority, std::int32_t length) {
  // Step equal to `steps` is still shown and gives exactly `to`; the first step beyond it requests
  // nothing and returns false.
  if (steps < step) return false;
  std::uint32_t colour = to;
  // A ramp without steps is already at its end.
  if (steps > 0) {
    // Each field is blended by itself, so one component cannot carry or borrow into its neighbour.
    // Bit 15 belongs to no field and comes out as 0 here.
    colour = ResultRampField(from, to, 0, 0x1F, steps, step) |
             ResultRampField(from, to, 5, 0x1F, steps, step) |
             ResultRampField(from, to, 10, 0x1F, steps, step) |
             ResultRampField(from, to, 16, 0xFFFF, steps, step);
  }
  unit.RequestColour(static_cast<std::int32_t>(colour), priority, length);
  return true;
}

// An amount of 0 or more is taken as final and skips the damage rules; a negative one asks for the
// action's own amount to be worked out.
void ShowResult(BattleEffects& effects, const EffectActor& actor, std::int32_t targetSlot,
                std::int32_t divisor, std::int32_t amount) {
  BattleUnit* unit = ResultShownUnit(effects, targetSlot);
  if (unit == nullptr || ResultOutOfPlay(*unit)) return;
  // `base` keeps the amount from before the rules and the division, so that the test hook can
  // report both values.
  const std::int32_t base = amount < 0 ? ResultActionAmount(effects, actor, *unit) : amount;
  if (amount < 0) {
    amount = ApplyDamageRules(*effects.battle, actor.owner, targetSlot, actor.magic, base);
  }
  // `divisor` must not be 0. The minimum of 1 is not applied again, so a damage of 1 split by 2
  // becomes 0.
  amount /= divisor;
  if (BattleTesting.onResult != nullptr) {
    BattleTesting.onResult(BattleTesting.context, targetSlot, base, amount);
  }
  EffectActor* display = effects.AllocResultDisplay();
  if (display == nullptr) {
    // No display is free to play the reaction: the damage still counts, and a unit it fells
    // falls at once so that the battle can end.
    DealDamage(effects, targetSlot, amount);
    if (unit->Hp() == 0 && (unit->flags & kUnitFallen) == 0) effects.battle->MarkFallen(targetSlot);
    return;
  }
  // This list lives only until the function returns, so nothing started here may hold on to the
  // pointer.
  TargetList targets;
  targets.count = 1;
  targets.slots[0] = targetSlot;
  EffectStart start;
  start.actor = display;
  start.owner = actor.owner;
  start.targets = &targets;
  // The effect to play comes from the unit that is struck, not from the action that struck it. The
  // finished amount travels along in paramA.
  start.magic = unit->ResultEffectId();
  start.mode = actor.mode;
  start.flags = kEffectTopLevel;
  start.paramA = amount;
  effects.StartActor(start);
}

// A negative amount is ignored, but 0 still shows its number and flash and breaks a hold. Marking
// a unit as fallen is left to the caller, as ShowResult does.
void DealDamage(BattleEffects& effects, std::int32_t targetSlot, std::int32_t amount) {
  BattleUnit* unit = ResultShownUnit(effects, targetSlot);
  if (unit == nullptr || amount < 0) return;
  // The gauge hears of the hit first, while the unit still has its earlier HP.
  if (unit->gauge != nullptr) unit->gauge->OnDamage(amount);
  unit->DamageHp(amount);
  const bool enemy = (unit->flags & kUnitEnemySide) != 0;
  // The number is the whole amount, not the HP actually lost: a hit of 50 on a unit with 20 HP
  // shows 50.
  ResultSpawnPopup(effects, DamageDigits, targetSlot,
                   enemy ? kResultEnemyDamageDigits : kResultPartyDamageDigits, amount);
  unit->RequestColour(kResultDamageFlash, kResultDamageFlashPriority, kResultDamageFlashFrames);
  unit->flags &= ~kUnitHeld;
  // Clearing the flag frees the unit; the effects tied to the same bit on this slot have to be
  // interrupted as well.
  effects.InterruptEffects(targetSlot, kUnitHeld);
}

bool HealHp(BattleEffects& effects, const EffectActor& actor, std::int32_t targetSlot,
            std::int32_t amount) {
  BattleUnit* unit = ResultShownUnit(effects, targetSlot);
  if (unit == nullptr || ResultOutOfPlay(*unit)) return false;
  if (amount < 0) amount = ResultActionAmount(effects, actor, *unit);
  // The gain is measured around the call, so the popup shows the real change: if HP goes from 90
  // to 100, it shows 10 even when 30 was offered.
  const std::int32_t before = unit->Hp();
  unit->HealHp(amount);
  ResultSpawnPopup(effects, HealDigits, targetSlot, kResultHealDigits, unit->Hp() - before);
  unit->RequestColour(kResultHealFlash, kResultHealFlashPriority, kResultRecoveryFlashFrames);
  return true;
}

// There is no way to pass in an amount; it always comes from the owner's stats and the action. As
// with healing, the damage rules are not applied.
void RestoreMp(BattleEffects& effects, const EffectActor& actor, std::int32_t targetSlot) {
  BattleUnit* unit = ResultShownUnit(effects, targetSlot);
  if (unit == nullptr || ResultOutOfPlay(*unit)) return;
  const std::int32_t before = unit->Mp();
  unit->HealMp(ResultActionAmount(effects, actor, *unit));
  ResultSpawnPopup(effects, DamageDigits, targetSlot, kResultMpDigits, unit->Mp() - before);
  unit->RequestColour(kResultMpFlash, kResultMpFlashPriority, kResultRecoveryFlashFrames);
}

// Unlike RestoreMp, this also works on a fallen or absent unit still in its slot, and the number
// shown is the amount asked for, not a measured change.
void DrainMp(BattleEffects& effects, const EffectActor&, std::int32_t targetSlot,
             std::int32_t amount) {
  BattleUnit* unit = ResultShownUnit(effects, targetSlot);
  if (unit == nullptr) return;
  unit->SpendMp(amount);
  ResultSpawnPopup(effects, DrainDigits, targetSlot, kResultDrainDigits, amount);
}

// Only the popup is requested; the unit's stats and colour are left alone.
void ShowMiss(BattleEffects& effects, std::int32_t targetSlot) {
  if (ResultShownUnit(effects, targetSlot) == nullptr) return;
  ResultSpawnPopup(effects, MissLetters, targetSlot, kResultMissLetters, 0);
}
