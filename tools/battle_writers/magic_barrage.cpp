/*
 * Builds the records of four actions through one shared helper, which fixes the foe targets, the
 * kind 1 and the name.
 */
#include "tools/battle_writers/magic_barrage.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

// The last two parameters change places in the call: the volley's 1, 6 goes on as 6, 1.
MagicSpec BarrageMagic(std::uint16_t row, std::uint16_t power, std::uint16_t reach,
                       std::uint16_t range) {
  return PresetMagic(row, kPresetFoeTargets, 1, power, range, reach, "barrage");
}

MagicSpec MeteorMagic(std::uint16_t power) { return BarrageMagic(kMeteorRow, power); }
MagicSpec MissileVolleyMagic(std::uint16_t power) {
  return BarrageMagic(kMissileVolleyRow, power, 1, 6);
}
MagicSpec RockRainMagic(std::uint16_t power) { return BarrageMagic(kRockRainRow, power, 8, 0); }
MagicSpec QuakeMagic(std::uint16_t power) { return BarrageMagic(kQuakeRow, power, 2, 0); }

}  // namespace qrvtools
