// Enemy and spirit stats grow with the level along the stat curve of the party.
#include "game/battle/units/unit_scaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/battle/units/enemy_unit.h"
#include "game/battle/units/spirit_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/level_rules.h"

namespace {

using namespace unit_words;

CharacterStats ScalingRecord(std::uint16_t value) {
  CharacterStats record;
  std::memset(record.Bytes(), 0, CharacterStats::kSize);
  for (const std::int32_t word : {kMaxHp, kExp, kSpoils, kAttack, kDefence, kMagicAttack,
                                  kMagicDefence, kSpeed, kHit, kEvasion, kWait}) {
    SetStatsWord(record, word, value);
  }
  // The chant rate and the unit kind are not scaled.
  SetStatsWord(record, 28, 80);
  SetStatsWord(record, 34, 1);
  return record;
}

// The stat curve of the party, for values that fit 16 bits.
std::uint16_t Curve(std::uint16_t r, int b, int m, int level) {
  return StatCurve(r * b / 100, r * m / 100, 0.005, level);
}

TEST(UnitScaling, EnemiesFollowThePartysCurveAtEveryLevel) {
  const struct {
    std::int32_t word, b, m;
  } rows[] = {{kExp, 3, 105},      {kSpoils, 7, 75},        {kAttack, 28, 264},
              {kDefence, 12, 125}, {kMagicAttack, 14, 220}, {kMagicDefence, 11, 90},
              {kSpeed, 16, 36},    {kHit, 50, 100},         {kEvasion, 5, 15},
              {kWait, 140, 140}};
  const CharacterStats record = ScalingRecord(200);
  for (const int level : {1, 10, 40, 50}) {
    CharacterStats stats;
    ScaleEnemyStats(stats, record, level);
    EXPECT_EQ(StatsWord(stats, kLevel), level);
    for (const auto& row : rows) {
      EXPECT_EQ(StatsWord(stats, row.word), Curve(200, row.b, row.m, level))
          << "level " << level << " word " << row.word;
    }
    const std::uint16_t hp = RoundEnemyHp(Curve(200, 58, 440, level));
    EXPECT_EQ(StatsWord(stats, kMaxHp), hp) << level;
    EXPECT_EQ(StatsWord(stats, kHp), hp) << level;
    EXPECT_EQ(StatsWord(stats, kMaxMp), 999);
    EXPECT_EQ(StatsWord(stats, kMp), 999);
    EXPECT_EQ(StatsWord(stats, 28), 80);
    EXPECT_EQ(StatsWord(stats, 34), 1);
  }
}

TEST(UnitScaling, LargeEnemyValuesStopAtTheTopInsteadOfWrapping) {
  // Level 50 of 20000: HP runs to 97550 and stops at 65535 before its rounding; attack and
  // speed stay below the top.
  CharacterStats stats;
  ScaleEnemyStats(stats, ScalingRecord(20000), 50);
  EXPECT_EQ(StatsWord(stats, kMaxHp), 65500);
  EXPECT_EQ(StatsWord(stats, kHp), 65500);
  EXPECT_EQ(StatsWord(stats, kExp), 23550);
  EXPECT_EQ(StatsWord(stats, kWait), 28000);
  EXPECT_EQ(StatsWord(stats, kAttack), 58700);
  EXPECT_EQ(StatsWord(stats, kSpeed), 7700);
  // Only the level's low 16 bits count.
  CharacterStats wrapped;
  ScaleEnemyStats(wrapped, ScalingRecord(200), 0x10000 + 10);
  EXPECT_EQ(StatsWord(wrapped, kLevel), 10);
}

TEST(UnitScaling, EnemyHpIsRoundedByItsSize) {
  const struct {
    std::uint16_t hp, rounded;
  } cases[] = {{999, 990}, {1234, 1200}, {99, 99}, {100, 100}, {1000, 1000}, {65535, 65500}};
  for (const auto& c : cases) EXPECT_EQ(RoundEnemyHp(c.hp), c.rounded) << c.hp;
}

TEST(UnitScaling, SpiritsTakeTheirLevelFromGradeAndOwner) {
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
  CharacterStats record = ScalingRecord(300);
  SetStatsWord(record, kLevel, 4);
  CharacterStats stats;
  ScaleSpiritStats(stats, record, 10);
  EXPECT_EQ(StatsWord(stats, kLevel), 18);
  EXPECT_EQ(StatsWord(stats, kMaxHp), Curve(300, 39, 320, 18));
  EXPECT_EQ(StatsWord(stats, kHp), Curve(300, 39, 320, 18));
  EXPECT_EQ(StatsWord(stats, kAttack), Curve(300, 26, 230, 18));
  EXPECT_EQ(StatsWord(stats, kWait), Curve(300, 110, 110, 18));
  EXPECT_EQ(StatsWord(stats, kSpeed), Curve(300, 20, 42, 10));
  EXPECT_NE(Curve(300, 20, 42, 10), Curve(300, 20, 42, 18));
  EXPECT_EQ(StatsWord(stats, kMaxMp), 999);
  EXPECT_EQ(StatsWord(stats, kMp), 999);
  EXPECT_EQ(StatsWord(stats, kExp), 0);
  EXPECT_EQ(StatsWord(stats, kSpoils), 0);
  EXPECT_EQ(StatsWord(stats, 28), 80);
}

TEST(UnitScaling, SetStatsScalesByKindAndKeepsTheBaseCopy) {
  ArenaInit();
  const CharacterStats record = ScalingRecord(200);
  EnemyUnit enemy;
  enemy.SetStats(40, record);
  SpiritUnit spirit;
  spirit.SetStats(40, record);
  for (const BattleUnit* unit :
       {static_cast<const BattleUnit*>(&enemy), static_cast<const BattleUnit*>(&spirit)}) {
    EXPECT_EQ(std::memcmp(unit->stats.Bytes(), unit->baseStats.Bytes(), CharacterStats::kSize), 0);
    EXPECT_EQ(unit->MaxMp(), 999);
  }
  EXPECT_EQ(enemy.MaxHp(), RoundEnemyHp(Curve(200, 58, 440, 40)));
  EXPECT_EQ(spirit.Hp(), Curve(200, 39, 320, SpiritLevel(0, 40)));
}

}  // namespace
