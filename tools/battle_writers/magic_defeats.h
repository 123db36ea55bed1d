#pragma once

#include <cstdint>

#include "tools/data_tables/table_writers.h"

// Magic records of the bosses' result displays: the record a boss unit names as its result
// effect runs the defeat row in word 2. A result display takes its amount from the damage, so
// the records carry nothing else.
namespace qrvtools {

inline constexpr std::uint16_t kRayDefeatRow = 59;
inline constexpr std::uint16_t kTwinDefeatRow = 80;
inline constexpr std::uint16_t kFinalDefeatRow = 81;

// The records the boss units name: the arms' (113) and the body's (114).
inline constexpr std::uint16_t kTwinDefeatRecord = 113;
inline constexpr std::uint16_t kRayDefeatRecord = 114;

// The glow under rays and a white disc (the boss body).
MagicSpec RayDefeatMagic();
// The burst of one half of the two-part boss (the arms).
MagicSpec TwinDefeatMagic();
// The last boss's collapse under white flashes while the screen shakes.
MagicSpec FinalDefeatMagic();

}  // namespace qrvtools
