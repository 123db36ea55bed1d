#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "game/core/state/character_stats.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/data_tables/table_writers.h"

// The records a battle reads, written by name so that a battle test states what it means:
// enemy kinds, the spirit record, battle records and the battle words of magic records.
//
// A battle test fills an EnemyKindSpec (its level, stats, unit kind, AI type, sheets, action
// and magic lists), writes it with WriteEnemyKindRecord and puts it in the archives through
// BattleArchiveSet::AddEnemyKind; it then names the kind's file id in a BattleSpec with
// SetEnemyKind and places it with SetPlacement. Any word not named here is reached through
// `words` (by word number, applied last, so it wins over the named fields).
namespace qrvtools {

// Word numbers of the stats record (the 430-byte layout of CharacterStats).
inline constexpr int kStatsLevelWord = 0;
inline constexpr int kStatsMaxHpWord = 1;
inline constexpr int kStatsMaxMpWord = 2;
inline constexpr int kStatsHpWord = 3;
inline constexpr int kStatsMpWord = 4;
inline constexpr int kStatsExpWord = 5;
inline constexpr int kStatsEquipTypeWord = 6;   // 4 words
inline constexpr int kStatsEquipmentWord = 10;  // 4 words
inline constexpr int kStatsSpecialWord = 14;    // 2 words, low first
inline constexpr int kStatsUseFlagWord = 16;    // 2 words, low first
inline constexpr int kStatsBattleWord = 20;     // attack .. wait, then chant rate at 28
inline constexpr int kStatsChantRateWord = 28;
inline constexpr int kStatsAffinityWord = 29;  // 4 words
inline constexpr int kStatsStatusAffinityWord = 33;
inline constexpr int kStatsUnitKindWord = 34;
inline constexpr int kStatsChipFileWord = 35;
inline constexpr int kStatsPatternFileWord = 36;
inline constexpr int kStatsDuelChipWord = 37;
inline constexpr int kStatsDuelFramesWord = 39;
inline constexpr int kStatsAiTypeWord = 40;
inline constexpr int kStatsAttackStyleWord = 41;
inline constexpr int kStatsChantStyleWord = 42;
inline constexpr int kStatsSpoilsWord = 43;
inline constexpr int kStatsCommandSetWord = 44;
inline constexpr int kStatsDropTableWord = 45;  // up to word 59
inline constexpr int kStatsDropTableWords = 15;
inline constexpr int kStatsActionWord = 60;  // 32 entries of 3 words
inline constexpr int kStatsActionEntries = 32;
inline constexpr int kStatsMagicListWord = 156;  // 10 entries of 5 words
inline constexpr int kStatsMagicListEntries = 10;
inline constexpr int kStatsNameByte = 412;
// The enemy kind's extra word after the 428 bytes of stats the battle copies; it shares the
// last two bytes of the name field, so a name is at most 15 bytes.
inline constexpr int kEnemyExtraWord = 214;
inline constexpr std::size_t kEnemyNameBytes = 15;

inline constexpr std::size_t kEnemyKindRecordSize = CharacterStats::kSize;  // 430
inline constexpr std::size_t kSpiritRecordSize = 432;
inline constexpr int kSpiritExtraWord = 215;  // the spirit record's last word, after the stats

// The battle stats in the record's order.
struct BattleStats {
  std::uint16_t attack = 0;
  std::uint16_t defence = 0;
  std::uint16_t magicPower = 0;
  std::uint16_t magicDefence = 0;
  std::uint16_t speed = 0;
  std::uint16_t hit = 0;
  std::uint16_t evasion = 0;
  std::uint16_t wait = 0;
  std::uint16_t chantRate = 100;  // percent
};

// {action id (a magic number), AI weight, spare}; entry 0 is the default action.
struct ActionEntry {
  std::uint16_t action = 0;
  std::uint16_t weight = 0;
  std::uint16_t spare = 0;
};

// The fields an enemy kind and a spirit share: a stats record by name.
struct UnitRecordSpec {
  std::uint16_t level = 1;
  std::uint16_t maxHp = 100;
  std::uint16_t maxMp = 0;
  std::uint16_t hp = 100;
  std::uint16_t mp = 0;
  std::uint16_t exp = 0;
  std::array<std::int16_t, 4> equipment{-1, -1, -1, -1};
  std::uint32_t special = 0;
  std::uint32_t magicUseFlag = 0xFFFFFFFF;
  BattleStats stats;
  std::array<std::uint16_t, 4> affinities{100, 100, 100, 100};
  std::uint16_t statusAffinity = 0;
  std::uint16_t unitKind = 1;
  std::uint16_t chipFile = 0xFFFF;
  std::uint16_t patternFile = 0xFFFF;
  std::uint16_t duelChipFile = 0xFFFF;
  std::uint16_t duelFrameFile = 0xFFFF;
  std::uint16_t aiType = 1;
  std::uint16_t attackStyle = 0;
  std::uint16_t chantStyle = 0;
  std::uint16_t spoils = 0;
  std::uint16_t commandSet = 0;
  std::vector<std::uint16_t> dropTable;  // at most 15 words
  std::vector<ActionEntry> actions;      // at most 32; the rest stay zero
  std::vector<SpellEntry> magicList;     // at most 10; the rest are none (magic 0xFFFF)
  std::string name;                      // GBK bytes, at most 15
  // Any word by number (0..214 of an enemy kind, 0..215 of a spirit), written last.
  std::map<int, std::uint16_t> words;
};

// On the fixture enemy sheet unless told otherwise.
struct EnemyKindSpec : UnitRecordSpec {
  EnemyKindSpec() {
    chipFile = static_cast<std::uint16_t>(kFixtureEnemyChipFile);
    patternFile = static_cast<std::uint16_t>(kFixtureEnemyPatternFile);
  }
  std::uint16_t extraWord = 0;
  // Not part of the record: the size of the unit sheet BattleArchiveSet writes at chipFile and
  // patternFile (columns and rows of chips in every pattern, 1..4).
  int sheetWidth = 1;
  int sheetHeight = 2;
};

// The level word holds the grade (0..4) that sets the spirit's level from its owner's. On the
// fixture unit sheet unless told otherwise.
struct SpiritSpec : UnitRecordSpec {
  SpiritSpec() {
    level = 0;
    unitKind = 2;
    chipFile = static_cast<std::uint16_t>(kFixtureUnitChipFile);
    patternFile = static_cast<std::uint16_t>(kFixtureUnitPatternFile);
  }
  std::uint16_t extraWord = 0;
};

// Throw std::length_error when a list or the name is longer than its field and
// std::out_of_range for a word number outside the record.
std::vector<std::uint8_t> WriteEnemyKindRecord(const EnemyKindSpec& spec);
std::vector<std::uint8_t> WriteSpiritRecord(const SpiritSpec& spec);

// ---- Battle records (the battle table's 51 words) ----

inline constexpr int kBattleViewXWord = 0;
inline constexpr int kBattleViewYWord = 1;
inline constexpr int kBattlePartySizeWord = 2;
inline constexpr int kBattleKindFileWord = 3;    // 4 words
inline constexpr int kBattleKindLevelWord = 7;   // 4 words
inline constexpr int kBattlePlacementWord = 11;  // 6 placements of 5 words
inline constexpr int kBattlePlacements = 6;
inline constexpr std::uint16_t kNoEnemyKind = 0xFFFF;

// One enemy placement: the cell, the facing (low 3 bits) and the kind index 0..3 (0xFFFF empty).
struct Placement {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t z = 0;
  std::uint16_t direction = 0;
  std::uint16_t kind = 0xFFFF;
};

// A record with no enemy kinds and six empty placements: a battle without enemies.
BattleSpec EmptyBattle(std::uint16_t viewX = 0, std::uint16_t viewY = 0,
                       std::uint16_t partySize = 1);
void SetView(BattleSpec& battle, std::uint16_t x, std::uint16_t y);
void SetPartySize(BattleSpec& battle, std::uint16_t size);
// Kind k (0..3): the enemy kind record's file id and the level it fights at.
void SetEnemyKind(BattleSpec& battle, int kind, std::uint16_t file, std::uint16_t level);
// Placement k (0..5) fills enemy slot 8 + k.
void SetPlacement(BattleSpec& battle, int k, const Placement& placement);
Placement GetPlacement(const BattleSpec& battle, int k);

// ---- The battle words of a magic record ----

enum class MagicWord : int {
  kTargetFlags = 0,
  kEffectKind = 1,
  kHandler = 2,
  kElement = 3,
  kPower = 4,
  kDuration = 5,
  kInterval = 6,
  kChained = 7,
  kRangeKind = 8,
  kArea = 9,
  kReach = 10,
  kChantAT = 11,  // bit 15: none
  kWaitAT = 12,   // bit 15: none
  kMpCost = 13,
  kSheetSlots = 14,
  kDuelChip = 15,
  kDuelExtraChip = 16,
  kDuelFrames = 17,
  kDuelExtraFrames = 18,
  kSheetChip = 19,
  kSheetPatterns = 20,
};

// Chant or wait AT "none".
inline constexpr std::uint16_t kNoAT = 0x8000;

// A magic record by its battle meaning; the duel and sheet files are none unless set.
struct BattleMagic {
  std::uint16_t targetFlags = 0;
  std::uint16_t effectKind = 0;
  std::uint16_t handler = 0;
  std::uint16_t element = 9;
  std::uint16_t power = 0;
  std::uint16_t duration = 0;
  std::uint16_t interval = 0;
  std::uint16_t chained = 0;
  std::uint16_t rangeKind = 1;
  std::uint16_t area = 0;
  std::uint16_t reach = 1;
  std::uint16_t chantAT = kNoAT;
  std::uint16_t waitAT = 0;
  std::uint16_t mpCost = 0;
  std::uint16_t sheetSlots = 0;
  std::uint16_t duelChip = 0xFFFF;
  std::uint16_t duelExtraChip = 0xFFFF;
  std::uint16_t duelFrames = 0xFFFF;
  std::uint16_t duelExtraFrames = 0xFFFF;
  std::uint16_t sheetChip = 0xFFFF;
  std::uint16_t sheetPatterns = 0xFFFF;
  std::string name;
  std::string description;
};

MagicSpec MakeMagic(const BattleMagic& magic);
void SetMagicWord(MagicSpec& magic, MagicWord word, std::uint16_t value);
std::uint16_t GetMagicWord(const MagicSpec& magic, MagicWord word);

}  // namespace qrvtools
