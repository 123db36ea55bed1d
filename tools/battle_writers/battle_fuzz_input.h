#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game/core/base/file_id.h"

// The battle_setup fuzz target's input: what a battle reads from data, in seven parts. Seven
// u16 lengths come first (little-endian), then the parts back to back; a length that runs past
// the input is cut at its end, and missing parts are empty.
//   0 the battle record (102 bytes read as battle 0 of the battle table)
//   1..4 the enemy kind records at kBattleFuzzKindFiles[0..3]
//   5 the spirit record (file 8688)
//   6 the magic table
namespace qrvtools {

inline constexpr std::size_t kBattleFuzzParts = 7;
inline constexpr std::size_t kBattleFuzzRecordPart = 0;
inline constexpr std::size_t kBattleFuzzFirstKindPart = 1;
inline constexpr std::size_t kBattleFuzzSpiritPart = 5;
inline constexpr std::size_t kBattleFuzzMagicPart = 6;

// Where the target serves the four enemy kind records; kind k's sheet is k + 1 chips wide
// (chips at file + 1, patterns at file + 2), so a record names a narrow or a wide sheet.
inline constexpr FileId kBattleFuzzKindFiles[4] = {0x2330, 0x2333, 0x2336, 0x2339};

using BattleFuzzParts = std::array<std::vector<std::uint8_t>, kBattleFuzzParts>;

std::vector<std::uint8_t> JoinBattleFuzzInput(const BattleFuzzParts& parts);
BattleFuzzParts SplitBattleFuzzInput(std::span<const std::uint8_t> input);

}  // namespace qrvtools
