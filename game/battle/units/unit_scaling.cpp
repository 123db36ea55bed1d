#include "game/battle/units/unit_scaling.h"

#include <algorithm>
#include <cmath>

#include "game/core/base/byte_fields.h"

namespace {

using namespace unit_words;

// Every stat level scaling uses the same first-order share of the span per level.
constexpr double kCurveFactor = 0.005;

// The stat curve's rounded value without the 16-bit wrap.
double WideCurve(std::int64_t base, std::int64_t max, std::int32_t level) {
  const double d = static_cast<double>(max - base);
  double v;
  if (level >= 40) {
    v = static_cast<double>(max) + d * 0.0125 * (static_cast<double>(level) - 40);
  } else {
    const double h = d * kCurveFactor;
    const double q = (d - 39 * h) * (1.0 / 1521.0);
    const double steps = static_cast<double>(level) - 1;
    v = static_cast<double>(base) + h * steps + q * steps * steps;
  }
  return std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
}

constexpr ScaledWord kEnemyRows[] = {
    {kMaxHp, 58, 440},   {kExp, 3, 105},          {kSpoils, 7, 75},        {kAttack, 28, 264},
    {kDefence, 12, 125}, {kMagicAttack, 14, 220}, {kMagicDefence, 11, 90}, {kSpeed, 16, 36},
    {kHit, 50, 100},     {kEvasion, 5, 15},       {kWait, 140, 140},
};

constexpr ScaledWord kSpiritRows[] = {
    {kMaxHp, 39, 320},        {kAttack, 26, 230}, {kDefence, 17, 220}, {kMagicAttack, 18, 183},
    {kMagicDefence, 18, 216}, {kHit, 50, 100},    {kEvasion, 15, 30},  {kWait, 110, 110},
};
// The spirit's speed grows with its owner, not with its own level.
constexpr ScaledWord kSpiritSpeed = {kSpeed, 20, 42};

constexpr std::int32_t kSpiritGradeLevels[] = {2, 3, 4, 8, 10};

// Maximum MP of every scaled unit.
constexpr std::uint16_t kScaledMp = 999;

}  // namespace

std::uint16_t StatsWord(const CharacterStats& stats, std::int32_t word) {
  return LoadU16(stats.Bytes() + 2 * word);
}

void SetStatsWord(CharacterStats& stats, std::int32_t word, std::uint16_t value) {
  StoreU16(stats.Bytes() + 2 * word, value);
}

std::uint16_t ScaleWord(std::uint16_t recordValue, const ScaledWord& row, std::int32_t level) {
  const std::int64_t base = static_cast<std::int64_t>(recordValue) * row.base / 100;
  const std::int64_t max = static_cast<std::int64_t>(recordValue) * row.max / 100;
  const double v = WideCurve(base, max, level);
  if (!(v > 0)) return 0;
  return static_cast<std::uint16_t>(std::min(v, 65535.0));
}

std::uint16_t RoundEnemyHp(std::uint16_t hp) {
  if (hp >= 1000) return static_cast<std::uint16_t>(hp / 100 * 100);
  if (hp >= 100) return static_cast<std::uint16_t>(hp / 10 * 10);
  return hp;
}

std::int32_t SpiritLevel(std::uint16_t grade, std::int32_t ownerLevel) {
  // Grades past the table are data errors of the spirit record; the highest grade stands in.
  const std::int32_t g = kSpiritGradeLevels[std::min<std::int32_t>(grade, 4)];
  return static_cast<std::int32_t>(std::trunc(g + 0.75 * ownerLevel + 0.5));
}

void ScaleEnemyStats(CharacterStats& stats, const CharacterStats& record, std::int32_t level) {
  const std::int32_t l = level & 0xFFFF;
  stats = record;
  SetStatsWord(stats, kLevel, static_cast<std::uint16_t>(l));
  for (const ScaledWord& row : kEnemyRows) {
    SetStatsWord(stats, row.word, ScaleWord(StatsWord(record, row.word), row, l));
  }
  const std::uint16_t hp = RoundEnemyHp(StatsWord(stats, kMaxHp));
  SetStatsWord(stats, kMaxHp, hp);
  SetStatsWord(stats, kHp, hp);
  SetStatsWord(stats, kMaxMp, kScaledMp);
  SetStatsWord(stats, kMp, kScaledMp);
}

void ScaleSpiritStats(CharacterStats& stats, const CharacterStats& record,
                      std::int32_t ownerLevel) {
  const std::int32_t l = SpiritLevel(StatsWord(record, kLevel), ownerLevel);
  stats = record;
  SetStatsWord(stats, kLevel, static_cast<std::uint16_t>(l));
  for (const ScaledWord& row : kSpiritRows) {
    SetStatsWord(stats, row.word, ScaleWord(StatsWord(record, row.word), row, l));
  }
  SetStatsWord(stats, kSpeed, ScaleWord(StatsWord(record, kSpeed), kSpiritSpeed, ownerLevel));
  SetStatsWord(stats, kHp, StatsWord(stats, kMaxHp));
  SetStatsWord(stats, kMaxMp, kScaledMp);
  SetStatsWord(stats, kMp, kScaledMp);
  SetStatsWord(stats, kExp, 0);
  SetStatsWord(stats, kSpoils, 0);
}
