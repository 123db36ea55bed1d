#pragma once

// Magic records of the two-armed boss's four attacks (for tests, fuzz seeds and the boss
// fixtures): the effect row in word 2, damage of the given power on the party's side, no chant,
// no wait and no sheet of its own. The strike and the carry take one target, the rain an area
// around the chosen cell and the volley every unit of the side.

#include <cstdint>

#include "tools/data_tables/table_writers.h"

namespace qrvtools {

inline constexpr std::uint16_t kBossStrikeRow = 54;
inline constexpr std::uint16_t kBossRainRow = 55;
inline constexpr std::uint16_t kBossCarryRow = 56;
inline constexpr std::uint16_t kBossVolleyRow = 57;

MagicSpec BossStrikeMagic(std::uint16_t power = 30);
MagicSpec BossRainMagic(std::uint16_t power = 30, std::uint16_t area = 2);
MagicSpec BossCarryMagic(std::uint16_t power = 30);
MagicSpec BossVolleyMagic(std::uint16_t power = 30);

}  // namespace qrvtools
