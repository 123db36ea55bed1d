#pragma once

#include <cstdint>

#include "tools/data_tables/table_writers.h"

// Magic records of the duel action: a strike shown as a close-up duel, its damage scaled by a
// percent, with an optional follow-up magic on the targets it hit.
namespace qrvtools {

inline constexpr std::uint16_t kDuelHandler = 73;
inline constexpr int kDuelPercentWord = 5;
inline constexpr int kDuelKindWord = 6;
inline constexpr int kDuelChainedWord = 7;

struct DuelMagicSpec {
  // Word 1: 0 a physical strike, 1 magic damage, other kinds roll as statuses.
  std::uint16_t effectKind = 0;
  std::uint16_t power = 10;
  std::uint16_t percent = 100;
  // The attacker's duel script (0, 1 or 3; 2 is the defender's).
  std::uint16_t duelKind = 0;
  // 0: no follow-up.
  std::uint16_t chained = 0;
  std::uint16_t reach = 4;
};

MagicSpec DuelMagic(const DuelMagicSpec& spec);

}  // namespace qrvtools
