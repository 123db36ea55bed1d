/*
 * Checks the amounts that actions produce, from hand-computed bases. Stats and Action build the
 * raw records that the calculations read, and Spread works out what the random spread makes of a
 * base. To compare a spread amount, the test and the code under test must draw from the same
 * generator state, so the seed is set again before each such call. Further tests check the spread
 * alone: its floor, its exact band and its repeatability.
 */
#include "game/core/world/effect_amount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "game/core/base/byte_fields.h"
#include "game/core/base/sine_table.h"
#include "host/random.h"

namespace {

// Every field defaults to 0, so a case names just the values its formula should use.
struct Words {
  std::uint16_t maxHp = 0;
  std::uint16_t attack = 0;
  std::uint16_t defence = 0;
  std::uint16_t magicAttack = 0;
  std::uint16_t magicDefence = 0;
  std::uint16_t aiType = 0;
};

CharacterStats Stats(const Words& w) {
  CharacterStats stats;
  // The whole record is cleared first, so words that aren't stored below read as 0 and not as
  // leftover memory.
  std::memset(stats.Bytes(), 0, CharacterStats::kSize);
  StoreU16(stats.Bytes() + 2 * 1, w.maxHp);
  StoreU16(stats.Bytes() + 2 * 20, w.attack);
  StoreU16(stats.Bytes() + 2 * 21, w.defence);
  StoreU16(stats.Bytes() + 2 * 22, w.magicAttack);
  StoreU16(stats.Bytes() + 2 * 23, w.magicDefence);
  StoreU16(stats.Bytes() + 2 * 40, w.aiType);
  return stats;
}

MagicCopy Action(std::uint16_t kind, std::uint16_t power) {
  MagicCopy action;
  action.words[1] = kind;
  action.words[4] = power;
  return action;
}

constexpr std::uint32_t kSeed = 12345;

// What AddSpread makes of `amount` with the generator at kSeed; the generator is left at kSeed.
std::int32_t Spread(std::int32_t amount) {
  host::SeedRandom(kSeed);
  const std::int32_t spread = AddSpread(amount);
  // Reseeding lets the caller's next calculation draw the same numbers. This works only while the
  // calculation draws nothing before its own spread.
  host::SeedRandom(kSeed);
  return spread;
}

class EffectAmountTest : public ::testing::Test {
 protected:
  // The damage bonus takes a sine, so the table has to exist before any calculation. TearDown
  // reseeds to keep a test's fixed seed from reaching the next test.
  void SetUp() override { BuildSineTable(); }
  void TearDown() override { host::SeedRandom(1); }
};

TEST_F(EffectAmountTest, KindsChooseTheirFormula) {
  // The fixed attack and magic cases give the user 999, which would show at once if mode 1 read
  // the user's stats. The largest revive checks the width of the product: 65535 * 65535 / 100 =
  // 42948362, with a product too big for a signed 32-bit integer.
  const struct {
    const char* name;
    std::uint16_t kind;
    int mode;
    Words user;
    Words target;
    std::uint16_t power;
    std::int32_t base;  // before the spread
    bool spread;
  } cases[] = {
      // Target MaxHP 0: the full fifth of the attack as bonus. 50 + 10 - 0.75 * 40 = 30.
      {"attack, fixed", 0, 1, {.attack = 999}, {.defence = 40}, 50, 30, true},
      {"attack from the user", 0, 0, {.attack = 30}, {.defence = 40}, 20, 30, true},
      {"kind 20 as an attack", 20, 1, {}, {.defence = 40}, 50, 30, true},
      // 3 * 20 = 60, + 12, - 30.
      {"magic, fixed", 1, 1, {.magicAttack = 999}, {.magicDefence = 40}, 20, 42, true},
      {"magic from the user", 1, 0, {.magicAttack = 40}, {.magicDefence = 40}, 20, 42, true},
      // An excess of half the maximum HP leaves trunc(100 * 0.2 * (1 - sin 45°)) = 5.
      {"bonus at its least", 0, 1, {}, {.maxHp = 100, .defence = 40}, 100, 75, true},
      {"hit far below the defence", 0, 1, {}, {.maxHp = 100, .defence = 100}, 60, 0, false},
      {"heal, fixed", 2, 1, {.magicAttack = 200}, {}, 40, 40, false},
      {"full heal, fixed", 3, 1, {}, {}, 9, 9, false},
      {"revive, fixed", 6, 1, {}, {.maxHp = 300}, 40, 40, false},
      {"revive, cast", 6, 0, {}, {.maxHp = 250}, 30, 75, false},
      {"revive of the largest", 6, 0, {}, {.maxHp = 65535}, 65535, 42948362, false},
      {"status", 9, 1, {}, {}, 12, 12, false},
      {"status, AI type 1", 9, 0, {.aiType = 1}, {}, 12, 22, false},
      {"status, AI type 2", 19, 1, {.aiType = 2}, {}, 12, 12, false},
      {"status, other mode", 13, 2, {.aiType = 1}, {}, 12, 33, false},
      {"kind 27", 27, 0, {}, {}, 12, 0, false},
      {"kind 5", 5, 0, {}, {}, 12, 12, false},
      {"kind 31", 31, 2, {}, {}, 12, 12, false},
      {"kind 32", 32, 0, {}, {}, 12, 0, false},
      {"kind 40", 40, 1, {}, {}, 12, 0, false},
  };
  for (const auto& c : cases) {
    const std::int32_t expected = c.spread ? Spread(c.base) : c.base;
    host::SeedRandom(kSeed);
    EXPECT_EQ(CalcEffectAmount(Stats(c.user), Stats(c.target), Action(c.kind, c.power), c.mode),
              expected)
        << c.name;
  }
}

TEST_F(EffectAmountTest, HealingRateFollowsTheMagicAttack) {
  const struct {
    std::uint16_t magicAttack;
    std::int32_t base;
  } cases[] = {{0, 40}, {50, 48}, {100, 56}, {150, 58}, {200, 60}, {300, 60}, {65535, 60}};
  // For a power of 40 the rate climbs from 100 % to 140 % at a magic attack of 100, then more
  // slowly to 150 % at 200, where it stays: 40 * 1.5 = 60.
  for (const auto& c : cases) {
    const std::int32_t expected = Spread(c.base);
    EXPECT_EQ(CalcRateAmount(Stats({.magicAttack = c.magicAttack}), Stats({}), Action(2, 40)),
              expected)
        << c.magicAttack;
    // The call above used up random numbers, so the seed is set again before the same amount is
    // asked for through kind 3.
    host::SeedRandom(kSeed);
    EXPECT_EQ(CalcEffectAmount(Stats({.magicAttack = c.magicAttack}), Stats({}), Action(3, 40), 0),
              expected)
        << c.magicAttack;
  }
}

TEST_F(EffectAmountTest, DamageBonus) {
  const struct {
    const char* name;
    std::uint16_t maxHp;
    std::int32_t attack, defence;
    std::int32_t base;  // before the spread; 0: no damage
  } cases[] = {
      {"MaxHP 0 takes the full 20 %", 0, 100, 0, 120},
      {"an excess of 1 % of the maximum is still at angle 0", 10000, 100, 0, 120},
      // Between 0.625 and 0.75 of the defence the bonus still makes damage: 70 + 14 - 75.
      {"attack at 0.7 of the defence", 1000, 70, 100, 9},
      {"attack at 0.64 of the defence", 1000, 64, 100, 1},
      {"attack at 0.62 of the defence", 1000, 62, 100, 0},
      {"nothing against nothing", 1000, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // No damage must stay 0. Spread can't be applied there, since it lifts its result to at least
    // 1. At 62 against 100 the sum is 62 + 12 - 75 = -1, so nothing is dealt, while 64 leaves 1.
    const std::int32_t expected = c.base > 0 ? Spread(c.base) : 0;
    EXPECT_EQ(CalcDamage(Stats({.maxHp = c.maxHp}), c.attack, c.defence), expected) << c.name;
  }
}

TEST_F(EffectAmountTest, SpreadIsAtLeastOne) {
  for (int i = 0; i < 1000; ++i) {
    EXPECT_GE(AddSpread(0), 1);
    EXPECT_GE(AddSpread(-7), 1);
    EXPECT_GE(AddSpread(1), 1);
  }
  EXPECT_EQ(AddSpread(-2000000000), 1);
  // Adding to the largest 32-bit value could wrap to a negative number; the result must stay
  // positive.
  EXPECT_GT(AddSpread(0x7FFFFFFF), 0);
}

TEST_F(EffectAmountTest, SpreadStaysInItsBand) {
  // Up to 50 the band is 2 either way, and from 51 to 100 it is 5. Above that it starts a
  // twentieth below and spans a tenth of the amount, so 1000 gives 950 to 1049 and 101 gives 96 to
  // 105.
  const struct {
    std::int32_t amount;
    std::int32_t low, high;
  } cases[] = {{1000, 950, 1049}, {101, 96, 105}, {100, 95, 105}, {51, 46, 56},
               {50, 48, 52},      {30, 28, 32},   {3, 1, 5}};
  host::SeedRandom(99);
  for (const auto& c : cases) {
    std::set<std::int32_t> seen;
    // The widest band has 100 values, so 10000 draws practically reach them all, and the fixed
    // seed makes the outcome the same on each run.
    for (int i = 0; i < 10000; ++i) {
      const std::int32_t value = AddSpread(c.amount);
      ASSERT_GE(value, c.low) << c.amount;
      ASSERT_LE(value, c.high) << c.amount;
      seen.insert(value);
    }
    // Every value of the band comes up.
    EXPECT_EQ(*seen.begin(), c.low) << c.amount;
    EXPECT_EQ(*seen.rbegin(), c.high) << c.amount;
    EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1) << c.amount;
  }
}

TEST_F(EffectAmountTest, ASeededGeneratorRepeatsTheAmounts) {
  const auto draw = [] {
    host::SeedRandom(777);
    std::vector<std::int32_t> amounts;
    // The loop covers a power of 0 and attacks too weak to do damage as well, so the sequence
    // mixes amounts with and without a spread.
    for (int i = 0; i < 200; ++i) {
      amounts.push_back(CalcEffectAmount(Stats({.magicAttack = 120}), Stats({}),
                                         Action(2, static_cast<std::uint16_t>(i)), 0));
      amounts.push_back(CalcEffectAmount(Stats({.attack = static_cast<std::uint16_t>(i)}),
                                         Stats({.maxHp = 300, .defence = 50}), Action(0, 20), 0));
    }
    return amounts;
  };
  EXPECT_EQ(draw(), draw());
}

}  // namespace
