#pragma once

// Magic records of the attack spells and the healing rain, by effect row.

#include <cstdint>

#include "tools/data_tables/table_writers.h"

namespace qrvtools {

// The effect rows the spells run on.
inline constexpr std::uint16_t kHomingBoltRow = 2;
inline constexpr std::uint16_t kGridStormRow = 9;
inline constexpr std::uint16_t kPillarRow = 10;
inline constexpr std::uint16_t kHomingBolt2Row = 11;
inline constexpr std::uint16_t kCurveShotRow = 12;
inline constexpr std::uint16_t kWingStrikeRow = 14;
inline constexpr std::uint16_t kHealRainRow = 18;
inline constexpr std::uint16_t kHealRain2Row = 41;

// A spell of `row` with `power`: damage on foes within reach 5 (the grid storm, the pillars
// and the curve shots on an area of 2 cells), or the healing rain on the caster's side. No
// chant, no wait, no cost, no sheet.
MagicSpec SpellMagic(std::uint16_t row, std::uint16_t power = 10);

}  // namespace qrvtools
