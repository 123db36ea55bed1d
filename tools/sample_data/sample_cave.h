#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_writers.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/sample_data/sample_art.h"

// The playable sample's cave and its end, on top of the sample entries every test reads: the
// deep chamber (scene 0x403E, map 0x3005 from sample/maps/chamber.txt), the cave's two bands of
// creatures and the boss battle as battles 6..8 after the town's, the archer (a walker that
// shoots), the boss set of tools/battle_writers/boss_battle_set.h with its effect-motion file
// written from sample/battle/boss_motions.txt, the boss's magic as records 106..130 after the
// sample's, and the staff roll's credits picture.
namespace qrvtools {

inline constexpr FileId kChamberScene = 0x403E;
inline constexpr FileId kChamberMapFile = 0x3005;
inline constexpr FileId kSampleArcherKindFile = 0x2310;
inline constexpr FileId kSampleArcherChipFile = 0x2311;
inline constexpr FileId kSampleArcherPatternFile = 0x2312;
inline constexpr FileId kSampleCreditsFile = 0x602C;
// The party's battle patterns: the poses of a battle unit (the walker's 24, kUnitIdlePattern ...
// of tools/sample_data/sample_battle.h) over a member's battle chips, and the members' battle
// chip files: the chips of the member's field figure (those of the character's file,
// kSamplePortraitFiles), then those of the collapse's poses, which only the battle shows.
inline constexpr FileId kPartyBattlePatternFile = 0x2313;
inline constexpr int kPartyBattleMembers = 3;
inline constexpr FileId kPartyBattleChipFiles[kPartyBattleMembers] = {0x2314, 0x2315, 0x2316};

// Battles of the playable game after SampleTables()' six: the walkers with their archer, the
// beasts, the boss.
inline constexpr int kCaveBattles[2] = {6, 7};
inline constexpr int kBossBattleNumber = 8;
// The cave's battle field: its top-left cell (the passage's cell 24, the great hall east of it).
inline constexpr std::uint16_t kCaveFieldX = 24;
inline constexpr std::uint16_t kCaveFieldY = 3;
// The deep chamber's walking level (its floor's height 64): high enough that the jointed-arm
// effect's depth fog, which fogs sprites standing below level 65, leaves the actors and the
// boss battle's units as they are drawn.
inline constexpr std::uint16_t kChamberGround = 65;

// Tunes the battles play (the program folder's QRSnn): battle, victory, boss.
inline constexpr int kBattleTune = 3;
inline constexpr int kVictoryTune = 4;
inline constexpr int kBossTune = 5;

// The cave's walker and beast: the battle tests' kinds with less HP and weaker blows, for a
// party at level 1.
EnemyKindSpec CaveWalker();
EnemyKindSpec CaveBeast();
// The boss's arms (0 left, 1 right) and core as the chamber fields them: weaker blows than the
// boss tests' kinds.
EnemyKindSpec ChamberArmKind(int arm);
EnemyKindSpec ChamberCoreKind();
// The cave walker's stats in a red cloak, a bow's reach: its action is the sample's shot.
EnemyKindSpec SampleArcher();
// The three battles appended to the sample's battle table.
std::vector<BattleSpec> CaveBattles();
// The sample's magic records with the boss's after them (kBossMagicCount records).
std::vector<MagicSpec> CaveMagicTable();
// The tables of the playable game: SampleTables() with the battles and magic above, and the
// battle sheets of the party's members 0..2 (kPartyBattleChipFiles on kPartyBattlePatternFile).
TableSet CaveTables();
// A member's battle chips: the 32 chips of `figure` of the art (pose p on chips 4p .. 4p + 3),
// then four chips for each pose of the collapse (sinking, down, lying).
std::vector<ChipFields> PartyBattleChips(const ArtSource& art, const std::string& figure);
// The 24 battle patterns over those chips.
std::vector<PatternCells> PartyBattlePatternCells();
std::vector<std::uint8_t> PartyBattlePatterns();
// A 640-wide picture of the credits, white letters on black.
std::vector<std::uint8_t> SampleCreditsPicture();

// Throws std::runtime_error naming a source that does not build.
void AddSampleCaveEntries(std::map<FileId, ArchiveEntry>& entries,
                          const std::filesystem::path& sourceFolder);

}  // namespace qrvtools
