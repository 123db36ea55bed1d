/*
 * Turns an action's kind and power into one number. CalcEffectAmount picks the rule; CalcDamage
 * and CalcRateAmount compute their value and hand it to AddSpread, which draws one random number.
 * Plain powers, fixed values and damage that comes to zero return without a draw, so they leave
 * the generator where it was.
 */
#include "game/core/world/effect_amount.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "host/random.h"

namespace {

// Words of the action.
constexpr int kPowerWord = 4;

constexpr int kFirstKindWithoutAmount = 32;
constexpr std::int32_t kFixedStatusAmount = 33;

using Stats = CharacterStats;

}  // namespace

std::int32_t CalcEffectAmount(const CharacterStats& user, const CharacterStats& target,
                              const MagicCopy& action, int mode) {
  const int kind = action.EffectKind();
  const std::int32_t power = action.words[kPowerWord];
  if (kind >= kFirstKindWithoutAmount) return 0;
  switch (kind) {
    case 0:
    case 20:
    case 21:
      return CalcDamage(target, mode != 0 ? power : user.Word(Stats::kAttackWord) + power,
                        target.Word(Stats::kDefenceWord));
    case 1:
      return CalcDamage(target, mode != 0 ? 3 * power : user.Word(Stats::kMagicAttackWord) + power,
                        target.Word(Stats::kMagicDefenceWord));
    case 2:
    case 3:
      return mode != 0 ? power : CalcRateAmount(user, target, action);
    case 6:
      // 65535 HP times a power past 32767 does not fit 32 bits.
      return mode != 0 ? power
                       : static_cast<std::int32_t>(std::int64_t{target.Word(Stats::kMaxHpWord)} *
                                                   power / 100);
    case 9:
    case 11:
    case 13:
    case 14:
    case 18:
    case 19: {
      // With a power of 50, a user whose kAiTypeWord is 1 gets 60 in modes 0 and 1; modes past
      // those give 33 whatever the power.
      const std::int32_t boosted = user.Word(Stats::kAiTypeWord) == 1 ? power + 10 : power;
      return mode == 0 || mode == 1 ? boosted : kFixedStatusAmount;
    }
    case 27:
      return 0;
    default:
      return power;
  }
}

std::int32_t CalcDamage(const CharacterStats& target, std::int32_t attack, std::int32_t defence) {
  const double shield = 0.75 * defence;
  // Attack 100 against defence 80 has a shield of 60 and an excess of 40. With 1000 maximum HP
  // that is 4999 / 1000 = 4 percent, giving angle 2. The cap of 50 percent holds the angle to 32.
  const std::int64_t excess = std::max<std::int64_t>(0, static_cast<std::int64_t>(attack - shield));
  const std::int64_t maxHp = target.Word(Stats::kMaxHpWord);
  // The excess in percent of the maximum HP, rounded up, decides how much of the bonus is left.
  const std::int64_t percent =
      maxHp == 0 ? 0 : std::min<std::int64_t>((maxHp + excess * 100 - 1) / maxHp, 50);
  const int angle = static_cast<int>(percent * 64 / 100) & 255;
  const double sine = SineTable[angle] / 65536.0;
  const auto bonus = static_cast<std::int64_t>(attack * 0.2 * (1 - sine));
  const auto result = static_cast<std::int64_t>(static_cast<double>(attack + bonus) - shield);
  // Zero has to return here, because AddSpread would raise it to 1.
  return result <= 0 ? 0 : AddSpread(SaturateToI32(result));
}

std::int32_t CalcRateAmount(const CharacterStats& user, const CharacterStats& /*target*/,
                            const MagicCopy& action) {
  const std::int32_t magicAttack = user.Word(Stats::kMagicAttackWord);
  // The rate climbs to 1.4 at 100 magic attack, then more slowly: 150 gives 1.45.
  double rate = 1.5;
  if (magicAttack < 100) {
    rate = 1.0 + 0.4 * magicAttack / 100;
  } else if (magicAttack < 200) {
    rate = 1.4 + 0.1 * (magicAttack - 100) / 100;
  }
  return AddSpread(static_cast<std::int32_t>(rate * action.words[kPowerWord]));
}

std::int32_t AddSpread(std::int32_t amount) {
  const std::int64_t a = amount;
  std::int64_t spread;
  if (a > 100) {
    // An amount of 200 spreads by -10 to 9 when the random number is not negative. Above 100 the
    // divisor is at least 10, never zero.
    spread = host::NextRandom() % (a / 10) - a / 20;
  } else if (a > 50) {
    spread = host::NextRandom() % 11 - 5;
  } else {
    spread = host::NextRandom() % 5 - 2;
  }
  const std::int64_t result = a + spread;
  return result <= 0 ? 1 : SaturateToI32(result);
}
