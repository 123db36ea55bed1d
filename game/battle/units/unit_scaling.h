#pragma once

#include <cstdint>

#include "game/core/state/character_stats.h"

// How an enemy's or a spirit's record grows with its level: each scaled word runs along the
// stat curve from a share of the record's value at level 1 to another share at level 40.
struct ScaledWord {
  std::int32_t word;
  // Percent of the record's value at level 1 and at level 40.
  std::int32_t base;
  std::int32_t max;
};

// The curve's value for a record value, in 32 bits and stopped at 65535: a large record value
// must give the largest stat, never a wrapped small one.
std::uint16_t ScaleWord(std::uint16_t recordValue, const ScaledWord& row, std::int32_t level);

// Enemy maximum HP shown as a round number: to a multiple of 100 from 1000, of 10 from 100.
std::uint16_t RoundEnemyHp(std::uint16_t hp);

// The level of a spirit of `grade` (0..4; larger grades count as 4) with an owner at
// `ownerLevel`.
std::int32_t SpiritLevel(std::uint16_t grade, std::int32_t ownerLevel);

// Enemy scaling: the record at level `level` (its low 16 bits).
void ScaleEnemyStats(CharacterStats& stats, const CharacterStats& record, std::int32_t level);

// Spirit scaling: the record, whose level word is its grade, with an owner at `ownerLevel`.
void ScaleSpiritStats(CharacterStats& stats, const CharacterStats& record, std::int32_t ownerLevel);

// A u16 word of a stats record by word number.
std::uint16_t StatsWord(const CharacterStats& stats, std::int32_t word);
void SetStatsWord(CharacterStats& stats, std::int32_t word, std::uint16_t value);

// Word numbers of a stats record that the units read and write.
namespace unit_words {
inline constexpr std::int32_t kLevel = 0;
inline constexpr std::int32_t kMaxHp = 1;
inline constexpr std::int32_t kMaxMp = 2;
inline constexpr std::int32_t kHp = 3;
inline constexpr std::int32_t kMp = 4;
inline constexpr std::int32_t kExp = 5;
inline constexpr std::int32_t kAttack = 20;
inline constexpr std::int32_t kDefence = 21;
inline constexpr std::int32_t kMagicAttack = 22;
inline constexpr std::int32_t kMagicDefence = 23;
inline constexpr std::int32_t kSpeed = 24;
inline constexpr std::int32_t kHit = 25;
inline constexpr std::int32_t kEvasion = 26;
inline constexpr std::int32_t kWait = 27;
inline constexpr std::int32_t kAffinity = 29;
inline constexpr std::int32_t kAttackStyle = 41;
inline constexpr std::int32_t kChantStyle = 42;
inline constexpr std::int32_t kSpoils = 43;
}  // namespace unit_words
