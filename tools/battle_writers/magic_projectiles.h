#pragma once

#include <cstdint>

#include "tools/data_tables/table_writers.h"

namespace qrvtools {

// Magic records for the thrown and leaping actions: the handler row in word 2, an enemy target
// within 16 cells, no chant, no wait and no sheet of their own. None of them runs deferred.

// Handler rows of the thrown actions.
inline constexpr std::uint16_t kShotRow = 25;
inline constexpr std::uint16_t kShotRowAlt = 40;
inline constexpr std::uint16_t kQuickShotRow = 75;
inline constexpr std::uint16_t kBoomerangRow = 26;
inline constexpr std::uint16_t kThrowRow = 38;
// Handler rows of the leaps, the dash and the relocations.
inline constexpr std::uint16_t kLeapStrikeRow = 23;
inline constexpr std::uint16_t kDashRow = 39;
inline constexpr std::uint16_t kBlinkRow = 35;
inline constexpr std::uint16_t kRelocateRow = 52;
inline constexpr std::uint16_t kPortalRow = 61;

// A thrown action on one enemy: row `row`, effect kind `kind` (0 a blow; a kind of the chance
// category, e.g. 9, rolls its power as the chance), power `power`, reach and range 16.
MagicSpec ProjectileMagic(std::uint16_t row, std::uint16_t power, std::uint16_t kind = 0);

// A leap, dash, blink or relocation: on the enemies (`own` false) or on the caster's side and
// cells (`own` true: the relocations, which test the caster itself).
MagicSpec LeapMagic(std::uint16_t row, std::uint16_t power, bool own = false,
                    std::uint16_t kind = 0);

}  // namespace qrvtools
