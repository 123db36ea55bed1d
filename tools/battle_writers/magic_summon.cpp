#include "tools/battle_writers/magic_summon.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

namespace {

// Effect kind 1: magic damage. Range kinds: centred on the caster, an area around a cell.
constexpr std::uint16_t kSummonDamageKind = 1;
constexpr std::uint16_t kSummonCentreRange = 4;
constexpr std::uint16_t kSummonAreaRange = 5;

}  // namespace

MagicSpec TwinPillarMagic(std::uint16_t power, std::uint16_t area, std::uint16_t reach) {
  MagicSpec magic = PresetMagic(kTwinPillarHandler, kPresetFoeTargets, kSummonDamageKind, power,
                                kSummonAreaRange, reach, "twin pillars");
  magic.words[kPresetAreaWord] = area;
  return magic;
}

MagicSpec SummonMagic(std::uint16_t power, std::uint16_t area) {
  MagicSpec magic = PresetMagic(kSummonHandler, kPresetFoeTargets, kSummonDamageKind, power,
                                kSummonCentreRange, 0, "summon");
  magic.words[kPresetAreaWord] = area;
  return magic;
}

}  // namespace qrvtools
