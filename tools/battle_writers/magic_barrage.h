#pragma once

#include <cstdint>

#include "tools/data_tables/table_writers.h"

// Magic records of the barrage actions (meteors, missiles, rock rain, quake) for tests and
// sample data: the effect row in word 2, a foe's action of the given power, reach and range,
// no chant, no wait and no sheet of its own.
namespace qrvtools {

inline constexpr std::uint16_t kMeteorRow = 21;
inline constexpr std::uint16_t kMissileVolleyRow = 60;
inline constexpr std::uint16_t kRockRainRow = 67;
inline constexpr std::uint16_t kQuakeRow = 68;

MagicSpec BarrageMagic(std::uint16_t row, std::uint16_t power, std::uint16_t reach = 1,
                       std::uint16_t range = 5);
MagicSpec MeteorMagic(std::uint16_t power = 30);
MagicSpec MissileVolleyMagic(std::uint16_t power = 30);
MagicSpec RockRainMagic(std::uint16_t power = 30);
MagicSpec QuakeMagic(std::uint16_t power = 30);

}  // namespace qrvtools
