/*
 * Builds the records of the special effects on top of PresetMagic, which supplies no chant, no
 * wait and no sheet. The caption, cut scene and collapse act on the caster alone, with the self
 * range and reach 0, while the fountain, charge and plain rows aim a damage kind at foes. A value
 * that PresetMagic has no parameter for is written into its word afterwards.
 */
#include "tools/battle_writers/magic_specials.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

namespace {

// Effect kinds: none, magic damage. Range kinds: the caster alone, one unit, a chosen cell,
// every unit of the other side.
constexpr std::uint16_t kSpecialNoKind = 0;
constexpr std::uint16_t kSpecialDamageKind = 1;
constexpr std::uint16_t kSpecialSelfRange = 2;
constexpr std::uint16_t kSpecialUnitRange = 1;
constexpr std::uint16_t kSpecialCellRange = 7;
constexpr std::uint16_t kSpecialAllRange = 6;

}  // namespace

MagicSpec CaptionMagic() {
  return PresetMagic(kCaptionHandler, kPresetOwnTargets, kSpecialNoKind, 0, kSpecialSelfRange, 0,
                     "caption");
}

MagicSpec SpiritMagic(std::uint16_t spiritFile, std::uint16_t cost) {
  MagicSpec magic = PresetMagic(kSpiritHandler, kPresetOwnTargets, kSpecialNoKind, 0,
                                kSpecialCellRange, 3, "spirit");
  // For this row the power word holds the spirit's file number, replacing the 0 passed above, and
  // the percent word holds the MP cost.
  magic.words[kMagicPowerWord] = spiritFile;
  magic.words[kSpecialPercentWord] = cost;
  return magic;
}

MagicSpec ChargeChainMagic(std::uint16_t next) {
  MagicSpec magic = PresetMagic(kChargeChainHandler, kPresetFoeTargets, kSpecialDamageKind, 10,
                                kSpecialUnitRange, 4, "charge");
  magic.words[kSpecialChainWord] = next;
  return magic;
}

MagicSpec CutSceneMagic(const char* name) {
  return PresetMagic(kCutSceneHandler, kPresetOwnTargets, kSpecialNoKind, 0, kSpecialSelfRange, 0,
                     name);
}

MagicSpec FountainMagic(std::uint16_t power) {
  return PresetMagic(kFountainHandler, kPresetFoeTargets, kSpecialDamageKind, power,
                     kSpecialAllRange, 0, "fountain");
}

MagicSpec CollapseMagic() {
  return PresetMagic(kCollapseHandler, kPresetOwnTargets, kSpecialNoKind, 0, kSpecialSelfRange, 0,
                     "collapse");
}

// The row goes into the handler word unchecked, with power 0.
MagicSpec PlainRowMagic(std::uint16_t row) {
  return PresetMagic(row, kPresetFoeTargets, kSpecialDamageKind, 0, kSpecialUnitRange, 4, "plain");
}

}  // namespace qrvtools
