#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/data_tables/table_writers.h"

// The last boss and the party's special actions, on the battle fixture's own field: battle 0
// is the last boss (slot 8, a two-part unit whose result display is the final defeat) between
// its two guards (slots 11 and 12, which fall with it); it plays its fountain and its collapse.
// The party's magic holds a spirit, a duel strike with a follow-up (both figures written by
// the duel script builder), a charge that goes on as a bolt, and the enemies' fountain and the
// duel are announced in a caption. Battle 126, the special battle, pits the party against one
// foe whose only action is the cut scene; the party's magic holds the cut scene too.
//
//   qrvtest::BattleFixture fixture;                      // party of two
//   qrvtools::AddSpecialsBattles(fixture.archives(), 2);
//   fixture.options().command.battle = qrvtools::kSpecialBattle;   // or 0
namespace qrvtools {

// ---- Files.
inline constexpr FileId kFinalBossKindFile = 0x2360;
inline constexpr FileId kFinalGuardKindFile = 0x2361;
inline constexpr FileId kCutSceneFoeKindFile = 0x2362;
inline constexpr FileId kDuelFigureChipFile = 0x2365;
inline constexpr FileId kDuelFigureFrameFile = 0x2366;
// The duel figures deal this many hits.
inline constexpr int kDuelFigureHits = 3;

// ---- Magic records.
inline constexpr int kSpecialsMagicCount = 131;
inline constexpr int kFinalResultMagic = 101;  // the result display of a two-part unit
inline constexpr int kFinalFountainMagic = 120;
inline constexpr int kFinalCollapseMagic = 121;
inline constexpr int kPartySpiritMagic = 122;
inline constexpr int kPartyDuelMagic = 123;
inline constexpr int kPartyChargeMagic = 124;
inline constexpr int kPartyBoltMagic = 125;  // what the charge goes on as, and the duel's follow-up
inline constexpr int kCutSceneMagic = 127;
inline constexpr std::uint16_t kFinalResultRow = 81;
inline constexpr std::uint16_t kSpiritCost = 10;

// ---- Battles.
inline constexpr int kSpecialBattle = 126;
inline constexpr std::uint16_t kFinalLevel = 1;

EnemyKindSpec FinalBossKind();
EnemyKindSpec FinalGuardKind();
EnemyKindSpec CutSceneFoeKind();
// Battle 0: the boss on slot 8, its guards on slots 11 and 12.
BattleSpec FinalBossBattle(std::uint16_t partySize);
// Battle 126: one foe.
BattleSpec CutSceneBattle(std::uint16_t partySize);

// A whole magic table of kSpecialsMagicCount records: the chant indicators, the strike, the
// result displays (100, 101, 105), the caption (104) and the actions above.
std::vector<MagicSpec> SpecialsMagicTable();

// Points words 37 and 39 (the duel figure's chips and frame table) of every record of a
// character table at the given files.
void SetCharacterDuelFigures(std::string& characters, std::uint16_t chipFile,
                             std::uint16_t frameFile);

// Puts the kinds, the duel's figures and common entries, the magic table and the battles
// (0 the last boss, 126 the cut scene, the ones between without enemies) into `set`.
void AddSpecialsBattles(BattleArchiveSet& set, std::uint16_t partySize);

}  // namespace qrvtools
