#pragma once

#include <cstdint>

#include "tools/data_tables/table_writers.h"

// What the magic presets of the action families share: the target sides and the base record of
// an action, on which each family's preset sets its own words.
namespace qrvtools {

inline constexpr std::uint16_t kPresetFoeTargets = 0x11;
inline constexpr std::uint16_t kPresetOwnTargets = 0x05;
// Targets on the caster's side, fallen ones included (revivals).
inline constexpr std::uint16_t kPresetFallenTargets = 0x0D;
inline constexpr int kPresetAreaWord = 9;
inline constexpr int kPresetChipFileWord = 19;
inline constexpr int kPresetPatternFileWord = 20;
inline constexpr std::uint16_t kPresetNoSheet = 0xFFFF;
inline constexpr std::uint16_t kPresetNoChantOrWait = 0x8000;

// An action of effect row `row` on `targets` of effect kind `kind`: its power, range kind and
// reach; no chant, no wait, no cost and no sheet of its own.
inline MagicSpec PresetMagic(std::uint16_t row, std::uint16_t targets, std::uint16_t kind,
                             std::uint16_t power, std::uint16_t range, std::uint16_t reach,
                             const char* name) {
  MagicSpec record;
  record.words[kMagicTargetWord] = targets;
  record.words[kMagicKindWord] = kind;
  record.words[kMagicHandlerWord] = row;
  record.words[kMagicPowerWord] = power;
  record.words[kMagicRangeWord] = range;
  record.words[kMagicReachWord] = reach;
  record.words[kMagicChantWord] = kPresetNoChantOrWait;
  record.words[kMagicWaitWord] = kPresetNoChantOrWait;
  record.words[kPresetChipFileWord] = kPresetNoSheet;
  record.words[kPresetPatternFileWord] = kPresetNoSheet;
  record.name = name;
  record.description = "";
  return record;
}

}  // namespace qrvtools
