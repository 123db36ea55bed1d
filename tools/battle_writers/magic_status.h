#pragma once

// Magic records for the stat-change, hold, seal, vanish and cure effects: one preset per
// handler, the handler's row in word 2, no sheet, no chant and no wait.

#include <cstdint>

#include "tools/battle_writers/magic_presets.h"
#include "tools/data_tables/table_writers.h"

namespace qrvtools {

// Effect rows of the family.
inline constexpr std::uint16_t kHoldRow = 22;
inline constexpr std::uint16_t kConditionCureRow = 27;
inline constexpr std::uint16_t kAttackUpRow = 28;
inline constexpr std::uint16_t kDefenceUpRow = 29;
inline constexpr std::uint16_t kExposeRow = 31;
inline constexpr std::uint16_t kSealRow = 32;
inline constexpr std::uint16_t kIronWallRow = 44;
inline constexpr std::uint16_t kAttackUpRow2 = 45;
inline constexpr std::uint16_t kMpRestoreRow = 47;
inline constexpr std::uint16_t kFullCureRow = 48;
inline constexpr std::uint16_t kIdleRow = 49;
inline constexpr std::uint16_t kSelfStatusRow = 50;
inline constexpr std::uint16_t kVanishRow = 53;

// Target word flag: the action runs in the background from its start.
inline constexpr std::uint16_t kStatusDeferred = 0x200;
// An effect kind whose amount is the power word itself and whose status always takes.
inline constexpr std::uint16_t kStatusPlainKind = 15;

struct StatusMagicSpec {
  std::uint16_t row = kAttackUpRow;
  std::uint16_t targets = kPresetFoeTargets;
  std::uint16_t kind = kStatusPlainKind;
  // Word 4: the amount (an aura's or vanish's frames, a cure's HP and MP, a self status's bits).
  std::uint16_t power = 0;
  // Word 5: an ailment's frames.
  std::uint16_t duration = 0;
  std::uint16_t interval = 0;
  std::uint16_t reach = 8;
  std::uint16_t range = 1;
  std::uint16_t chipFile = kPresetNoSheet;
  std::uint16_t patternFile = kPresetNoSheet;
};

MagicSpec StatusMagic(const StatusMagicSpec& spec, const char* name = "status");

}  // namespace qrvtools
