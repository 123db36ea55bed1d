#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/battle/grid/battle_grid.h"
#include "game/battle/units/battle_unit.h"

struct BattleRecord;
class CharacterStats;

// Set-up, formation and entry are Battle members (battle.h; bodies in setup/battle_setup.cpp,
// setup/battle_formation.cpp and setup/spirit_recall.cpp). This header holds the factories the
// set-up uses, what it shares with its callers and the rules its members are built from.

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
inline constexpr int kEnemyKinds = 4;
// A file number or kind index that names nothing.
inline constexpr std::uint16_t kRecordNone = 0xFFFF;

// The spirit record every spirit slot is summoned from, and its size.
inline constexpr std::int32_t kSpiritRecordFile = 8688;
inline constexpr std::size_t kSpiritRecordSize = 432;
// The auto rule of spirits by their command skill row.
inline constexpr std::int32_t kSpiritSkills[5] = {0, 2, 5, 1, 1};

// ---- Enemy kinds and their announcement (setup/enemy_kinds.cpp).

// The level of an enemy kind against a party smaller than the battle expects: one level less
// per missing member, never below 0.
std::int32_t LoweredEnemyLevel(std::int32_t level, std::int32_t expectedPartySize,
                               std::int32_t partyCount);

// The kind index placement `k` (0..5) of the record names, -1 for an empty placement: an index
// outside 0..3, or a kind without a record file.
std::int32_t PlacementKind(const BattleRecord& record, std::int32_t k);

// Reads `size` bytes of record `file` into `out`. A shorter entry is read zero-padded and
// reported once on stderr; a longer one gives its beginning.
void ReadBattleRecordEntry(void* out, std::size_t size, std::int32_t file);

// The enemy announcement: the heading, then a line per enemy kind some placement uses, in kind
// order, each name padded to 14 bytes. Always NUL-terminated within `size`; returns the length.
std::size_t FormatEnemyAnnouncement(char* out, std::size_t size, const BattleRecord& record,
                                    const CharacterStats (&kinds)[kEnemyKinds]);

// ---- The formation (setup/formation_rules.cpp).

// The nine formation cells (a party member's Position byte) as cell offsets before rotation.
struct FormationOffset {
  std::int32_t x;
  std::int32_t y;
};
inline constexpr int kFormationCells = 9;
inline constexpr FormationOffset kFormationOffsets[kFormationCells] = {
    {-1, 2}, {0, 2}, {1, 2}, {-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}};

// The turn (256 a full turn) that orients a formation for the leader's facing 0, 2, 4 or 6.
std::int32_t FormationAngle(std::int32_t facing);

// The grid cell of formation cell `cell` (0..8) around the anchor, turned by `angle`; a
// column offset counts twice, as units are two cells wide.
GridPos FormationCellAt(GridPos anchor, std::int32_t cell, std::int32_t angle);

// The anchor candidate `back` rows behind and `side` columns beside the leader, turned by
// `angle`.
GridPos AnchorCandidate(GridPos leader, std::int32_t back, std::int32_t side, std::int32_t angle);

// The rows (and the columns) of the formation in the order a member looks for a place, by
// its own row (column) 0..2.
inline constexpr std::int32_t kFormationSearchOrder[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};

// The anchor candidates, nearest first: rows behind the leader, then columns beside it.
inline constexpr std::int32_t kAnchorRows[5] = {0, -1, -2, -3, -4};
inline constexpr std::int32_t kAnchorColumns[9] = {0, -1, 1, -2, 2, -3, 3, -4, 4};
// The longest walk from the leader to a usable anchor, in cells.
inline constexpr std::int32_t kMaxAnchorSteps = 8;

// Whether a spirit whose command skill row is `row` is on auto; a row outside the table
// names no skill and leaves it manual.
bool SpiritIsAuto(std::int32_t row);
