#pragma once

// Magic records of the two summon set pieces: the twin pillars raised on an area and the
// creature summoned around its caster. Both deal the caster's damage to every target at the
// end and hold the turn loop until then.

#include <cstdint>

#include "tools/data_tables/table_writers.h"

namespace qrvtools {

inline constexpr std::uint16_t kTwinPillarHandler = 19;
inline constexpr std::uint16_t kSummonHandler = 24;

// Twin pillars on an area of `area` cells around the chosen cell, `reach` cells away.
MagicSpec TwinPillarMagic(std::uint16_t power, std::uint16_t area = 1, std::uint16_t reach = 4);
// The orbiting creature on every target within `area` cells of the caster.
MagicSpec SummonMagic(std::uint16_t power, std::uint16_t area = 3);

}  // namespace qrvtools
