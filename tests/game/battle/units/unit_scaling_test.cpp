// Enemy and spirit stats grow with the level along the stat curve of the party.
#include "game/battle/units/unit_scaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/units/enemy_unit.h"
#include "game/battle/units/spirit_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/level_rules.h"
#include "tools/battle_writers/battle_records.h"

namespace {

using S = CharacterStats;

// Reads a written record as the battle does: its first 430 bytes are the stats.
CharacterStats ReadUnitRecord(const std::vector<std::uint8_t>& bytes) {
  CharacterStats record;
  // The copy takes kSize bytes without looking at the vector's length, so a writer must return at
  // least that many; anything after them in the record is ignored.
  std::memcpy(record.Bytes(), bytes.data(), CharacterStats::kSize);
  return record;
}

// Every scaled value of the record is `value`; the chant rate and the unit kind are not scaled.
template <typename Spec>
Spec ScalingSpec(std::uint16_t value) {
  // Both spec types share these member names, which lets one template fill either. The ninth stat,
  // 80, is the chant rate, set apart from `value` so that a scaled chant rate would show.
  Spec spec;
  spec.maxHp = spec.hp = spec.exp = spec.spoils = value;
  spec.stats = {value, value, value, value, value, value, value, value, 80};
  return spec;
}

CharacterStats ScalingRecord(std::uint16_t value) {
  return ReadUnitRecord(
      qrvtools::WriteEnemyKindRecord(ScalingSpec<qrvtools::EnemyKindSpec>(value)));
}

CharacterStats SpiritRecord(std::uint16_t value, std::uint16_t grade) {
  auto spec = ScalingSpec<qrvtools::SpiritSpec>(value);
  // The record's level field carries a spirit's grade, not its final level; scaling combines it
  // with the owner's level through SpiritLevel.
  spec.level = grade;
  return ReadUnitRecord(qrvtools::WriteSpiritRecord(spec));
}

// The stat curve of the party, for values that fit 16 bits.
std::uint16_t Curve(std::uint16_t r, int b, int m, int level) {
  // Both percentages are taken in integers and truncated before the curve runs: 200 with b 28 and
  // m 264 enters it as 56 and 528. The return narrows to 16 bits without a cap, so this helper
  // can't stand in for results above 65535.
  return StatCurve(r * b / 100, r * m / 100, 0.005, level);
}

TEST(UnitScaling, EnemiesFollowThePartysCurveAtEveryLevel) {
  // b and m are percentages of the record's value that give the curve its two inputs. Wait has the
  // same figure twice, which makes it flat: 200 gives 280 at each level tested.
  const struct {
    std::int32_t word, b, m;
  } rows[] = {{S::kExpWord, 3, 105},          {S::kSpoilsWord, 7, 75},
              {S::kAttackWord, 28, 264},      {S::kDefenceWord, 12, 125},
              {S::kMagicAttackWord, 14, 220}, {S::kMagicDefenceWord, 11, 90},
              {S::kSpeedWord, 16, 36},        {S::kHitWord, 50, 100},
              {S::kEvasionWord, 5, 15},       {S::kWaitWord, 140, 140}};
  const CharacterStats record = ScalingRecord(200);
  for (const int level : {1, 10, 40, 50}) {
    CharacterStats stats;
    ScaleEnemyStats(stats, record, level);
    EXPECT_EQ(stats.Word(S::kLevelWord), level);
    for (const auto& row : rows) {
      EXPECT_EQ(stats.Word(row.word), Curve(200, row.b, row.m, level))
          << "level " << level << " word " << row.word;
    }
    // HP stays out of the table because it is rounded after the curve. Maximum and current HP get
    // the same value, so an enemy starts at full health.
    const std::uint16_t hp = RoundEnemyHp(Curve(200, 58, 440, level));
    EXPECT_EQ(stats.Word(S::kMaxHpWord), hp) << level;
    EXPECT_EQ(stats.Word(S::kHpWord), hp) << level;
    EXPECT_EQ(stats.Word(S::kMaxMpWord), 999);
    EXPECT_EQ(stats.Word(S::kMpWord), 999);
    EXPECT_EQ(stats.Word(S::kChantRateWord), 80);
    EXPECT_EQ(stats.Word(S::kUnitKindWord), 1);
  }
}

TEST(UnitScaling, LargeEnemyValuesStopAtTheTopInsteadOfWrapping) {
  // Level 50 of 20000: HP runs to 97550 and stops at 65535 before its rounding; attack and
  // speed stay below the top.
  CharacterStats stats;
  // The figures below equal the first input plus 1.125 times the gap between the two. For HP that
  // is 11600 + 76400 * 1.125 = 97550, which would wrap to 32014 if it were cut to 16 bits.
  ScaleEnemyStats(stats, ScalingRecord(20000), 50);
  EXPECT_EQ(stats.Word(S::kMaxHpWord), 65500);
  EXPECT_EQ(stats.Word(S::kHpWord), 65500);
  EXPECT_EQ(stats.Word(S::kExpWord), 23550);
  EXPECT_EQ(stats.Word(S::kWaitWord), 28000);
  // 5600 + 47200 * 1.125 = 58700 lies above 32767, so this also fails if a word is read back as
  // signed.
  EXPECT_EQ(stats.Word(S::kAttackWord), 58700);
  EXPECT_EQ(stats.Word(S::kSpeedWord), 7700);
  // Only the level's low 16 bits count.
  CharacterStats wrapped;
  ScaleEnemyStats(wrapped, ScalingRecord(200), 0x10000 + 10);
  EXPECT_EQ(wrapped.Word(S::kLevelWord), 10);
}

TEST(UnitScaling, EnemyHpIsRoundedByItsSize) {
  // Rounding goes down: 99 stays whole, 999 drops to tens and 1234 to hundreds. 100 and 1000 must
  // come through unchanged.
  const struct {
    std::uint16_t hp, rounded;
  } cases[] = {{999, 990}, {1234, 1200}, {99, 99}, {100, 100}, {1000, 1000}, {65535, 65500}};
  for (const auto& c : cases) EXPECT_EQ(RoundEnemyHp(c.hp), c.rounded) << c.hp;
}

TEST(UnitScaling, SpiritsTakeTheirLevelFromGradeAndOwner) {
  // The grade is no fixed bonus: grade 4 adds 8 levels for an owner at 10 but 10 for an owner at
  // 0.
  const struct {
    std::uint16_t grade;
    std::int32_t owner, level;
  } cases[] = {{0, 10, 10},
               {1, 10, 11},
               {3, 1, 9},
               {4, 10, 18},
               {4, 0, 10},
               // Grades past the table count as the highest one.
               {5, 10, 18},
               {0xFFFF, 10, 18}};
  for (const auto& c : cases) {
    EXPECT_EQ(SpiritLevel(c.grade, c.owner), c.level) << c.grade << " " << c.owner;
  }
}

TEST(UnitScaling, ASpiritScalesToItsLevelAndItsSpeedToTheOwners) {
  const CharacterStats record = SpiritRecord(300, 4);
  CharacterStats stats;
  // The 10 is the owner's level; with grade 4 the spirit itself comes out at 18, the level its
  // other curve values use.
  ScaleSpiritStats(stats, record, 10);
  EXPECT_EQ(stats.Word(S::kLevelWord), 18);
  // Spirit HP is the bare curve value, without the rounding enemies get.
  EXPECT_EQ(stats.Word(S::kMaxHpWord), Curve(300, 39, 320, 18));
  EXPECT_EQ(stats.Word(S::kHpWord), Curve(300, 39, 320, 18));
  EXPECT_EQ(stats.Word(S::kAttackWord), Curve(300, 26, 230, 18));
  EXPECT_EQ(stats.Word(S::kWaitWord), Curve(300, 110, 110, 18));
  EXPECT_EQ(stats.Word(S::kSpeedWord), Curve(300, 20, 42, 10));
  // Guards the speed check above: if levels 10 and 18 gave the same speed, it could not tell whose
  // level was used.
  EXPECT_NE(Curve(300, 20, 42, 10), Curve(300, 20, 42, 18));
  EXPECT_EQ(stats.Word(S::kMaxMpWord), 999);
  EXPECT_EQ(stats.Word(S::kMpWord), 999);
  // The record holds 300 for both experience and spoils, so these zeros show that scaling clears
  // them.
  EXPECT_EQ(stats.Word(S::kExpWord), 0);
  EXPECT_EQ(stats.Word(S::kSpoilsWord), 0);
  EXPECT_EQ(stats.Word(S::kChantRateWord), 80);
}

TEST(UnitScaling, SetStatsScalesByKindAndKeepsTheBaseCopy) {
  ArenaInit();
  const CharacterStats record = ScalingRecord(200);
  EnemyUnit enemy;
  // The same call reads 40 differently by kind: as the enemy's own level, but as the owner's level
  // for the spirit, whose grade comes from the record's level word.
  enemy.SetStats(40, record);
  SpiritUnit spirit;
  spirit.SetStats(40, record);
  for (const BattleUnit* unit :
       {static_cast<const BattleUnit*>(&enemy), static_cast<const BattleUnit*>(&spirit)}) {
    // Comparing all the bytes means the base copy must be taken after scaling, not from the raw
    // record.
    EXPECT_EQ(std::memcmp(unit->stats.Bytes(), unit->baseStats.Bytes(), CharacterStats::kSize), 0);
    EXPECT_EQ(unit->MaxMp(), 999);
  }
  EXPECT_EQ(enemy.MaxHp(), RoundEnemyHp(Curve(200, 58, 440, 40)));
  EXPECT_EQ(spirit.Hp(), Curve(200, 39, 320, SpiritLevel(record.Word(S::kLevelWord), 40)));
}

}  // namespace
