#pragma once

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/battle_writers/battle_records.h"

// The sample's battle set, drawn in the project's own shapes: the sheets, pictures and records
// a battle reads by fixed number (tools/battle_writers/battle_sheets.h names them), the two enemy
// kinds the town's battles name (tools/data_tables/table_writers.h), the spirit and their sheets,
// and the battle motion library (sample/battle/motions.qs) as the scenes' companions 0x1025 and
// 0x1026. No scene of the sample starts a battle yet.
namespace qrvtools {

// The enemy kinds' and the spirit's sheets in BATTLE.dat, beside the kind records.
inline constexpr FileId kSampleWalkerChipFile = 0x2301;
inline constexpr FileId kSampleWalkerPatternFile = 0x2302;
inline constexpr FileId kSampleBeastChipFile = 0x2304;
inline constexpr FileId kSampleBeastPatternFile = 0x2305;
inline constexpr FileId kSampleSpiritChipFile = 0x2306;
inline constexpr FileId kSampleSpiritPatternFile = 0x2307;
// The actions' effect sheet (kSampleEffectChipFile and kSampleEffectPatternFile): 64 glowing
// orbs, eight colours of eight sizes each, 32 x 32 pixels on four chips; pattern k shows orb
// k mod 64, so a run of eight patterns grows one colour's orb.
inline constexpr int kSampleEffectPatterns = 192;

// The HUD sheet (chips 8193 on the shared patterns 8194, pattern n showing chip n): what the
// sprite-effect pool draws from it.
inline constexpr int kHudSheetChips = 256;
inline constexpr int kHudDebrisChip = 0;  // 0..3, two tumbling pairs
// 32..95: two sets from 32 and 64, each 16 directions over half a turn and the same 16 faded.
inline constexpr int kHudShardChip = 32;
inline constexpr int kHudShardChips = 64;
// Digits 0..9 from each base: damage to an enemy, damage to the party, healing, MP restored,
// MP drained.
inline constexpr int kHudDigitBases[5] = {144, 160, 176, 192, 240};
inline constexpr int kHudMissChip = 208;        // 208..211 spell M, I, S, S
inline constexpr int kHudDrainLabelChip = 224;  // 224..226 spell M, P, -

// The marker sheet (chips 8832 on the same patterns): the large and small target rings, the
// shadows of wide enemies, the entrance burst and the AT-stop flash.
inline constexpr int kMarkerLargeRingChip = 0;    // 0..4
inline constexpr int kMarkerWideShadowChip = 11;  // 11, 12: left and right end
inline constexpr int kMarkerShadowChip = 13;      // 13, 14: left and right half
inline constexpr int kMarkerEntranceChip = 16;    // 16..19
inline constexpr int kMarkerSmallRingChip = 24;   // 24..28
inline constexpr int kMarkerFlashChip = 104;      // 104..110: the AT-stop flash, a growing star

// Patterns of the enemy and spirit sheets (24 each): the facing code f is 0 left, 2 up, 4 right,
// 6 down.
inline constexpr int kUnitIdlePattern = 0;       // f and f + 1: the two idle frames
inline constexpr int kUnitEntrancePattern = 8;   // 8 + f / 2: rising out of the ground
inline constexpr int kUnitCollapsePattern = 13;  // 13..15: sinking, down, lying
inline constexpr int kUnitStrikePattern = 16;    // 16 + f: winding up, 17 + f: the blow

// The walker: 2 x 3 chips, level-scaled stats of a weak foe, the sample's strike.
EnemyKindSpec SampleWalker();
// The beast: 3 x 3 chips, stronger.
EnemyKindSpec SampleBeast();
// The default spirit (record 8688): grade 0, 2 x 3 chips.
SpiritSpec SampleSpirit();

// The walker's sheet in a red cloak (chips, patterns), for the playable sample's archer.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> SampleArcherSheet();

// Every entry of the battle set but the motion library.
std::map<FileId, ArchiveEntry> SampleBattleEntries();
void AddSampleBattleEntries(std::map<FileId, ArchiveEntry>& entries);

// Companions 0x1025 and 0x1026 assembled from `sourceFolder`/battle/motions.qs (the project's
// sample/). Throws std::runtime_error when the source cannot be read or does not assemble.
void AddSampleMotionEntries(std::map<FileId, ArchiveEntry>& entries,
                            const std::filesystem::path& sourceFolder);

}  // namespace qrvtools
