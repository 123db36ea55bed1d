#pragma once

#include <cstddef>
#include <cstdint>

#include "game/battle/units/battle_unit.h"

// Set-up, formation and entry are Battle members (battle.h; bodies in setup/battle_setup.cpp).
// This header holds the factories the set-up uses and what it shares with its callers.

// Builds the AI of `aiType` for the unit of `slot` in the arena and stores it in the unit.
void CreateBattleAI(std::int32_t slot, std::int32_t aiType);

// Words of the battle record.
inline constexpr int kRecordViewX = 0;
inline constexpr int kRecordViewY = 1;
inline constexpr int kRecordPartySize = 2;
// Words 3..6: the file numbers of enemy kinds 0..3 (0xFFFF none).
inline constexpr int kRecordKindFiles = 3;
// Words 7..10: the levels of enemy kinds 0..3.
inline constexpr int kRecordKindLevels = 7;
// Words 11..40: six placements {x, y, z, direction, kind index} for slots 8..13.
inline constexpr int kRecordPlacements = 11;
inline constexpr int kPlacementWords = 5;
inline constexpr int kPlacements = 6;

// The spirit record every spirit slot is summoned from, and its size.
inline constexpr std::int32_t kSpiritRecordFile = 8688;
inline constexpr std::size_t kSpiritRecordSize = 432;
// The auto rule of spirits by their command skill row.
inline constexpr std::int32_t kSpiritSkills[5] = {0, 2, 5, 1, 1};
