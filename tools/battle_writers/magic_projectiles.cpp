#include "tools/battle_writers/magic_projectiles.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

namespace {

// Shots, throws and leaps reach across the field: range kind and reach 16.
constexpr std::uint16_t kThrownReach = 16;

}  // namespace

MagicSpec ProjectileMagic(std::uint16_t row, std::uint16_t power, std::uint16_t kind) {
  return PresetMagic(row, kPresetFoeTargets, kind, power, kThrownReach, kThrownReach, "projectile");
}

MagicSpec LeapMagic(std::uint16_t row, std::uint16_t power, bool own, std::uint16_t kind) {
  return PresetMagic(row, own ? kPresetOwnTargets : kPresetFoeTargets, kind, power, kThrownReach,
                     kThrownReach, "leap");
}

}  // namespace qrvtools
