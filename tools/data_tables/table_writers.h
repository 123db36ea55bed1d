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

// A small valid set: 14 characters with stat curves, action lists and skills, their
// equipment parts taking categories 8, 14, 15 and 16; characters 0..3 with learned magic
// (spell lists, uses spent) and camp-castable actions enabled, character 2 with nothing
// castable; 50 rising thresholds; four places, three of them on the world picture's dots;
// skills; items in categories 0, 1, 2, 4, 5, 6, 8, 14, 16 and 17 (3 and 7 empty), each with a
// description; an attack (kind 0) and one magic of each kind the camp menu uses (2, 3, 6, 25,
// 26, in that order from number 1) with powers, MP costs, elements, ranges, chant and wait
// times and descriptions (the herb's and Full heal's with colour codes); three battles.
TableSet SampleTables();

// The fuzz input of the data tables: seven u16 lengths (places, characters, experience,
// skills, items, magic, battles), then the seven files back to back. Splitting cuts a length that
// runs past the input at its end.
std::string JoinTables(const TableSet& tables);
TableSet SplitTables(std::string_view input);

}  // namespace qrvtools
