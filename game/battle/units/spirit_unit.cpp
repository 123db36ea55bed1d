/*
 * Binds a spirit to its slot and scales its stats, keeping the scaled result, not the raw record,
 * as the base stats.
 */
#include "game/battle/units/spirit_unit.h"

#include "game/battle/units/unit_scaling.h"

void SpiritUnit::Bind(std::int32_t battleSlot) {
  slot = battleSlot;
  motion = -1;
}

void SpiritUnit::SetStats(std::int32_t level, const CharacterStats& record) {
  ScaleSpiritStats(stats, record, level);
  baseStats = stats;
}

std::int32_t SpiritUnit::CurrentMotion() const { return motion; }

std::int32_t SpiritUnit::ResultEffectId() const { return 105; }
