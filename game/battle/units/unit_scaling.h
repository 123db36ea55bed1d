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
