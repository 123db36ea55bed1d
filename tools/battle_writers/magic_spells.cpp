/*
 * Builds one spell record, letting the row alone decide between damage on foes and healing on the
 * caster's side.
 */
#include "tools/battle_writers/magic_spells.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

MagicSpec SpellMagic(std::uint16_t row, std::uint16_t power) {
  const bool heal = row == kHealRainRow || row == kHealRain2Row;
  MagicSpec record = PresetMagic(row, heal ? kPresetOwnTargets : kPresetFoeTargets, heal ? 2 : 1,
                                 power, 5, 5, heal ? "rain" : "spell");
  // Row 9 gets area 2, while row 2 keeps the area a fresh MagicSpec has.
  if (row == kGridStormRow || row == kPillarRow || row == kCurveShotRow || heal) {
    record.words[kPresetAreaWord] = 2;
  }
  return record;
}

}  // namespace qrvtools
