/*
 * Builds three defeat records that differ only in effect row and name, all through one helper over
 * PresetMagic.
 */
#include "tools/battle_writers/magic_defeats.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

namespace {

// Effect kind 0: damage; range kind 1: a single target.
constexpr std::uint16_t kDefeatDamageKind = 0;
constexpr std::uint16_t kDefeatSingleRange = 1;

// Power and reach are both passed as 0, so a caller chooses nothing but the row and the name.
MagicSpec DefeatMagic(std::uint16_t row, const char* name) {
  return PresetMagic(row, kPresetFoeTargets, kDefeatDamageKind, 0, kDefeatSingleRange, 0, name);
}

}  // namespace

MagicSpec RayDefeatMagic() { return DefeatMagic(kRayDefeatRow, "ray defeat"); }

MagicSpec TwinDefeatMagic() { return DefeatMagic(kTwinDefeatRow, "twin defeat"); }

MagicSpec FinalDefeatMagic() { return DefeatMagic(kFinalDefeatRow, "final defeat"); }

}  // namespace qrvtools
