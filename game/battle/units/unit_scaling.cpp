/*
 * Turns a unit's record into its battle stats at a given level. Enemies and spirits take the same
 * path: the whole record is copied, the level word is replaced, then a table of percent rows sends
 * the chosen words through ScaleWord. A word without a row keeps the record's value unless a later
 * step overwrites it. ScaleWord is always fed from the record, not from the half-built result.
 */
#include "game/battle/units/unit_scaling.h"

#include <algorithm>
#include <cmath>

#include "game/core/data/level_rules.h"

namespace {

using S = CharacterStats;

// Every stat level scaling uses the same first-order share of the span per level.
constexpr double kCurveFactor = 0.005;

constexpr ScaledWord kEnemyRows[] = {
    {S::kMaxHpWord, 58, 440},       {S::kExpWord, 3, 105},      {S::kSpoilsWord, 7, 75},
    {S::kAttackWord, 28, 264},      {S::kDefenceWord, 12, 125}, {S::kMagicAttackWord, 14, 220},
    {S::kMagicDefenceWord, 11, 90}, {S::kSpeedWord, 16, 36},    {S::kHitWord, 50, 100},
    {S::kEvasionWord, 5, 15},       {S::kWaitWord, 140, 140},
};

constexpr ScaledWord kSpiritRows[] = {
    {S::kMaxHpWord, 39, 320},       {S::kAttackWord, 26, 230},       {S::kDefenceWord, 17, 220},
    {S::kMagicAttackWord, 18, 183}, {S::kMagicDefenceWord, 18, 216}, {S::kHitWord, 50, 100},
    {S::kEvasionWord, 15, 30},      {S::kWaitWord, 110, 110},
};
// The spirit's speed grows with its owner, not with its own level.
constexpr ScaledWord kSpiritSpeed = {S::kSpeedWord, 20, 42};

constexpr std::int32_t kSpiritGradeLevels[] = {2, 3, 4, 8, 10};

// Maximum MP of every scaled unit.
constexpr std::uint16_t kScaledMp = 999;

}  // namespace

// Both ends are cut to whole numbers before the curve runs: a record value of 250 with the row 58,
// 440 runs from 145 to 1100, and 33 with the row 3, 105 starts at 0.
std::uint16_t ScaleWord(std::uint16_t recordValue, const ScaledWord& row, std::int32_t level) {
  const std::int32_t base = recordValue * row.base / 100;
  const std::int32_t max = recordValue * row.max / 100;
  return static_cast<std::uint16_t>(
      std::clamp(StatCurveWide(base, max, kCurveFactor, level), 0, 0xFFFF));
}

// Integer division rounds down: 1234 gives 1200, 987 gives 980, 99 stays.
std::uint16_t RoundEnemyHp(std::uint16_t hp) {
  if (hp >= 1000) return static_cast<std::uint16_t>(hp / 100 * 100);
  if (hp >= 100) return static_cast<std::uint16_t>(hp / 10 * 10);
  return hp;
}

std::int32_t SpiritLevel(std::uint16_t grade, std::int32_t ownerLevel) {
  // Grades past the table are data errors of the spirit record; the highest grade stands in.
  const std::int32_t g = kSpiritGradeLevels[std::min<std::int32_t>(grade, 4)];
  // Adding 0.5 before the cut rounds to the nearest level: grade 2 with an owner at level 5 gives
  // 4 + 3.75 + 0.5 = 8.25, so 8.
  return static_cast<std::int32_t>(std::trunc(g + 0.75 * ownerLevel + 0.5));
}

void ScaleEnemyStats(CharacterStats& stats, const CharacterStats& record, std::int32_t level) {
  const std::int32_t l = level & 0xFFFF;
  stats = record;
  stats.SetWord(S::kLevelWord, static_cast<std::uint16_t>(l));
  for (const ScaledWord& row : kEnemyRows) {
    stats.SetWord(row.word, ScaleWord(record.Word(row.word), row, l));
  }
  // Rounding comes after scaling, and current HP takes the rounded maximum so that the two match.
  const std::uint16_t hp = RoundEnemyHp(stats.Word(S::kMaxHpWord));
  stats.SetWord(S::kMaxHpWord, hp);
  stats.SetWord(S::kHpWord, hp);
  stats.SetWord(S::kMaxMpWord, kScaledMp);
  stats.SetWord(S::kMpWord, kScaledMp);
}

void ScaleSpiritStats(CharacterStats& stats, const CharacterStats& record,
                      std::int32_t ownerLevel) {
  // The grade must be read before the level word is overwritten below.
  const std::int32_t l = SpiritLevel(record.Word(S::kLevelWord), ownerLevel);
  stats = record;
  stats.SetWord(S::kLevelWord, static_cast<std::uint16_t>(l));
  for (const ScaledWord& row : kSpiritRows) {
    stats.SetWord(row.word, ScaleWord(record.Word(row.word), row, l));
  }
  stats.SetWord(S::kSpeedWord, ScaleWord(record.Word(S::kSpeedWord), kSpiritSpeed, ownerLevel));
  stats.SetWord(S::kHpWord, stats.Word(S::kMaxHpWord));
  stats.SetWord(S::kMaxMpWord, kScaledMp);
  stats.SetWord(S::kMpWord, kScaledMp);
  // The copy brought in the record's values, and kSpiritRows has no rows for these two words.
  stats.SetWord(S::kExpWord, 0);
  stats.SetWord(S::kSpoilsWord, 0);
}
