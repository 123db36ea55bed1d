#include "tools/battle_writers/magic_boss.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

namespace {

// Effect kind 1: magic damage. Range kinds: one unit, an area around a cell, the whole side.
constexpr std::uint16_t kBossDamageKind = 1;
constexpr std::uint16_t kBossSingleRange = 1;
constexpr std::uint16_t kBossAreaRange = 5;
constexpr std::uint16_t kBossAllRange = 6;
// The boss reaches over the whole field.
constexpr std::uint16_t kBossReach = 64;

}  // namespace

MagicSpec BossStrikeMagic(std::uint16_t power) {
  return PresetMagic(kBossStrikeRow, kPresetFoeTargets, kBossDamageKind, power, kBossSingleRange,
                     kBossReach, "boss strike");
}

MagicSpec BossRainMagic(std::uint16_t power, std::uint16_t area) {
  MagicSpec magic = PresetMagic(kBossRainRow, kPresetFoeTargets, kBossDamageKind, power,
                                kBossAreaRange, kBossReach, "boss rain");
  magic.words[kPresetAreaWord] = area;
  return magic;
}

MagicSpec BossCarryMagic(std::uint16_t power) {
  return PresetMagic(kBossCarryRow, kPresetFoeTargets, kBossDamageKind, power, kBossSingleRange,
                     kBossReach, "boss carry");
}

MagicSpec BossVolleyMagic(std::uint16_t power) {
  return PresetMagic(kBossVolleyRow, kPresetFoeTargets, kBossDamageKind, power, kBossAllRange,
                     kBossReach, "boss volley");
}

}  // namespace qrvtools
