#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/data/character_status.h"
#include "game/core/data/data_records.h"
#include "game/core/state/character_stats.h"

// Writers of the data tables the party, the inventory and the menus read: tests build their
// fixture tables with them, and the seed writers and archive fixtures use the same bytes.
// Texts are GBK bytes; each is written after the records with its NUL. A table whose texts
// would lie beyond the reach of a 16-bit offset throws std::length_error.
namespace qrvtools {

struct ItemSpec {
  std::uint16_t key = 0;
  std::uint16_t effect = 0xFFFF;
  std::uint16_t flags = 0;
  std::uint16_t category = 0;
  std::uint16_t field8 = 0;
  std::array<std::uint8_t, 4> elements{};
  std::array<ItemBonus, 4> bonus{};
  std::string name;
  std::string description;
};

// u16 count, the 34-byte records, then the texts (offsets from the file's start).
std::string WriteItemTable(std::span<const ItemSpec> items);

// A status with nothing equipped.
CharacterStatus EmptyStatus();

struct CharacterSpec {
  CharacterStatus status = EmptyStatus();
  std::array<std::uint16_t, 9> statLow{};
  std::array<std::uint16_t, 9> statHigh{};
  std::uint16_t hpHigh = 0;
  std::uint16_t mpHigh = 0;
  std::array<std::uint16_t, 4> elements{};
  // Entries 0..31; the entries after them are never learned (level 0xFFFF).
  std::vector<MagicEntry> magic;
  // The spell list at byte 312, entries 0..9; the entries after them are none (magic 0xFFFF).
  // Left empty, the ten entries stay zero bytes, as tables written before it had them.
  std::vector<SpellEntry> spells;
  std::string name;         // at most 17 bytes
  std::vector<int> skills;  // at most 8; the list ends with -1 when shorter
};

// The 868-byte records one after the other (the game reads 14).
std::string WriteCharacterTable(std::span<const CharacterSpec> characters);
// Names the sprite sheet (chip file, pattern file) a character's battle unit is drawn from in
// record `character` of a written character table; a record left alone names file 0 for both.
// Throws std::out_of_range when the table has no such record.
void SetCharacterBattleSheet(std::string& table, std::size_t character, std::uint16_t chipFile,
                             std::uint16_t patternFile);
// Names character `character` of a written character table (at most 16 bytes are kept).
// Throws std::out_of_range when the table has no such record.
void SetCharacterName(std::string& table, std::size_t character, const std::string& name);
// Entry `entry` of a character's action list: magic record `magic`, chosen by the battle's
// tactics with weight `weight` (entry 0 is also the action the command ring's Attack runs).
// Throws std::out_of_range when the table has no such record or entry.
void SetCharacterAction(std::string& table, std::size_t character, std::size_t entry,
                        std::uint16_t magic, std::uint16_t weight);

// The thresholds as u16 (the game reads 50).
std::string WriteExpTable(std::span<const std::uint16_t> thresholds);

struct PlaceSpec {
  std::int16_t worldMapX = 0;
  std::int16_t worldMapY = 0;
  std::int16_t frameStyle = 0;
  std::string name;  // at most 15 bytes
  std::string caption;
};

// The 24-byte records, then the captions (offsets from the table's start).
std::string WritePlaceTable(std::span<const PlaceSpec> places);

struct SkillSpec {
  std::array<std::uint16_t, 25> fields{};
  std::string name;
  std::string description;
};

// The 54-byte records, then the names and descriptions (offsets from the table's start).
std::string WriteSkillTable(std::span<const SkillSpec> skills);

struct MagicSpec {
  std::array<std::uint16_t, 21> words{};
  std::string name;
  std::string description;
};

// The 46-byte records, then the names and descriptions (offsets from the table's start).
std::string WriteMagicTable(std::span<const MagicSpec> magic);

struct BattleSpec {
  std::array<std::uint16_t, 51> words{};
};

// The 102-byte records one after the other.
std::string WriteBattleTable(std::span<const BattleSpec> battles);

// The seven table files.
struct TableSet {
  std::string places;
  std::string characters;
  std::string experience;
  std::string skills;
  std::string items;
  std::string magic;
  std::string battles;
};

// Words of a magic record.
inline constexpr int kMagicTargetWord = 0;
inline constexpr std::uint16_t kMagicCampUse = 0x2;  // target word: castable from the camp menu
inline constexpr int kMagicKindWord = 1;
inline constexpr int kMagicElementWord = 3;
inline constexpr int kMagicPowerWord = 4;
inline constexpr int kMagicRangeWord = 8;
inline constexpr int kMagicChantWord = 11;  // bit 15: no chant
inline constexpr int kMagicWaitWord = 12;   // bit 15: no wait
inline constexpr int kMagicCostWord = 13;
inline constexpr int kMagicHandlerWord = 2;  // the battle's effect handler row
inline constexpr int kMagicReachWord = 10;

// The sample's magic table: 106 records. 0..5 the camp menu's (0 also the chant indicator of
// units up to two chips wide), 6 the enemies' weapon strike, 7..11 battle actions of the effect
// families the camp's records leave out, 95 and 96 the chant indicators of
// units three and four chips wide, 100 and 105 the result displays of enemies and spirits, 104
// the action caption; every other record is a nameless action that ends at once.
inline constexpr int kSampleMagicCount = 106;
inline constexpr int kSampleStrikeMagic = 6;
inline constexpr int kSampleWideChantMagic = 95;
inline constexpr int kSampleWiderChantMagic = 96;
inline constexpr int kSampleResultMagic = 100;
inline constexpr int kSampleCaptionMagic = 104;
inline constexpr int kSampleSpiritResultMagic = 105;
// Handler rows the sample's records name.
inline constexpr std::uint16_t kChantHandlerRow = 0;
inline constexpr std::uint16_t kAttackHandlerRow = 3;
inline constexpr std::uint16_t kNoneHandlerRow = 36;
inline constexpr std::uint16_t kFallResultHandlerRow = 70;
inline constexpr std::uint16_t kCaptionHandlerRow = 74;
// The sample's battle actions of the effect families (one of each beside the camp menu's healing
// rain and revival): records 7..11, on the sample's effect sheet in BATTLE.dat.
inline constexpr int kSampleShotMagic = 7;
inline constexpr int kSampleMightMagic = 8;
inline constexpr int kSampleMeteorMagic = 9;
inline constexpr int kSampleLeapMagic = 10;
inline constexpr int kSamplePillarsMagic = 11;
inline constexpr std::uint16_t kSampleEffectChipFile = 0x2340;
inline constexpr std::uint16_t kSampleEffectPatternFile = 0x2341;

// The sample town's battles (after the three plain records 0..2): 3 one walker, 4 three
// walkers, 5 a stronger pair of beasts, on the town's grass north of the party's entry. The
// enemy kind records are in BATTLE.dat (tools/sample_data/sample_battle.h writes them).
inline constexpr int kSampleTownBattles[3] = {3, 4, 5};
inline constexpr std::uint16_t kSampleWalkerKindFile = 0x2300;
inline constexpr std::uint16_t kSampleBeastKindFile = 0x2303;

// A small valid set: 14 characters with stat curves, action lists and skills, their
// equipment parts taking categories 8, 14, 15 and 16; characters 0..3 with learned magic
// (spell lists, uses spent) and camp-castable actions enabled, character 2 with nothing
// castable; 50 rising thresholds; four places, three of them on the world picture's dots;
// skills; items in categories 0, 1, 2, 4, 5, 6, 8, 14, 16 and 17 (3 and 7 empty), each with a
// description; an attack (kind 0) and one magic of each kind the camp menu uses (2, 3, 6, 25,
// 26, in that order from number 1) with powers, MP costs, elements, ranges, chant and wait
// times and descriptions (the herb's and Full heal's with colour codes), then the battle's
// records up to 105 (above); three plain battles and the town's three.
TableSet SampleTables();
// The sample's magic records (kSampleMagicCount), for tables built on top of them.
std::vector<MagicSpec> SampleMagicRecords();
// The items of SampleTables(), for tables that build on them.
std::vector<ItemSpec> SampleItems();
// The four skill records of SampleTables() (battle-command codes 0..3), for tables that build
// on them.
std::vector<SkillSpec> SampleSkills();
// The same with only the camp menu's magic records (0..5), for inputs that must stay small.
inline constexpr int kSampleCampMagicCount = 6;
TableSet SampleCampTables();

// The fuzz input of the data tables: seven u16 lengths (places, characters, experience,
// skills, items, magic, battles), then the seven files back to back. Splitting cuts a length that
// runs past the input at its end.
std::string JoinTables(const TableSet& tables);
TableSet SplitTables(std::string_view input);

}  // namespace qrvtools
