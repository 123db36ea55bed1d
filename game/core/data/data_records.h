#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/core/data/character_status.h"

// Records of the data tables, decoded field by field from their little-endian file bytes.

struct ItemBonus {
  std::uint16_t kind;  // which stat the value goes to (Party::ApplyEquipment)
  std::int16_t value;
};

struct ItemRecord {
  std::uint16_t key;
  std::uint16_t effect;    // magic used when the item is used, 0xFFFF none
  std::uint16_t flags;     // 0x10: outside the 64-kind limit; 0xF00: equipment slots
  std::uint16_t category;  // 0..17
  std::uint16_t field8;
  std::uint8_t elements[4];  // added to a wearer's Elements for categories 14..16
  ItemBonus bonus[4];
  std::uint16_t nameOffset;  // from the start of the item file, count word included
  std::uint16_t descriptionOffset;
};
static_assert(sizeof(ItemRecord) == 34);

// An item as the accessors hand it out: the record up to its text offsets, then the texts.
struct ItemCopy {
  std::uint16_t key;
  std::uint16_t effect;
  std::uint16_t flags;
  std::uint16_t category;
  std::uint16_t field8;
  std::uint8_t elements[4];
  ItemBonus bonus[4];
  const char* name;
  const char* description;
};

struct CharacterRecord {
  CharacterStatus status;    // the starting status
  std::uint16_t statLow[9];  // the stat curves at level 1
  std::uint8_t fixed[354];   // copied into CharacterStats unchanged, with the name
  char name[20];             // GBK, up to a NUL (CharacterName)
  std::uint16_t hpHigh;      // the HP and MP curves at level 40; their low ends are
  std::uint16_t mpHigh;      // the starting MaxHP and MaxMP
  std::uint8_t bytes436[34];
  std::uint16_t statHigh[9];  // the stat curves at level 40
  std::uint8_t bytes488[372];
  std::int8_t skills[8];  // a negative number ends the list
};
static_assert(sizeof(CharacterRecord) == 868);
static_assert(offsetof(CharacterRecord, fixed) == 58);
static_assert(offsetof(CharacterRecord, name) == 412);
static_assert(offsetof(CharacterRecord, hpHigh) == 432);
static_assert(offsetof(CharacterRecord, statHigh) == 470);
static_assert(offsetof(CharacterRecord, skills) == 860);

inline constexpr int kCharacterCount = 14;
// A magic-list entry that holds no magic.
inline constexpr std::uint16_t kNoMagic = 0xFFFF;
inline bool IsCharacter(std::int32_t who) { return who >= 0 && who < kCharacterCount; }

struct PlaceRecord {
  std::int16_t worldMapX;  // both above 0 when the place is marked on the world map
  std::int16_t worldMapY;
  std::int16_t frameStyle;  // window frame style while a scene of the place is current
  char name[16];
  std::uint16_t captionOffset;  // from the start of the place table
};
static_assert(sizeof(PlaceRecord) == 24);

struct SkillRecord {
  std::uint16_t fields[25];
  std::uint16_t nameOffset;  // both from the start of the skill table
  std::uint16_t descriptionOffset;
};
static_assert(sizeof(SkillRecord) == 54);

// A skill as the accessors hand it out: the whole record, then its texts.
struct SkillCopy {
  SkillRecord record;
  const char* name;
  const char* description;
};

struct MagicRecord {
  std::uint16_t words[21];
  std::uint16_t nameOffset;  // both from the start of the magic table
  std::uint16_t descriptionOffset;
};
static_assert(sizeof(MagicRecord) == 46);

// A magic as the accessors hand it out: its 21 words, then its texts. A number outside the
// table gives the zeroed copy with empty texts.
struct MagicCopy {
  std::uint16_t words[21] = {};
  const char* name = "";
  const char* description = "";

  // Bit 1: castable from the camp menu.
  std::uint16_t TargetFlags() const { return words[0]; }
  // Word 1 chooses the amount formula and what the camp menu does with the magic.
  std::uint16_t EffectKind() const { return words[1]; }
  std::uint16_t Element() const { return words[3]; }
  std::uint16_t Power() const { return words[4]; }
  std::uint16_t RangeKind() const { return words[8]; }
  // The chant and wait AT; bit 15 set: none.
  std::uint16_t ChantAT() const { return words[11]; }
  std::uint16_t WaitAT() const { return words[12]; }
  std::uint16_t MpCost() const { return words[13]; }
};

// The battle reads its own words; the game only hands the record out.
struct BattleRecord {
  std::uint16_t words[51];
};
static_assert(sizeof(BattleRecord) == 102);

inline constexpr int kMaxLevel = 50;

// Experience thresholds: entry n is the threshold of level n (0..49).
struct ExpTable {
  std::uint16_t threshold[kMaxLevel];
};
static_assert(sizeof(ExpTable) == 100);

ItemRecord ReadItemRecord(const std::uint8_t* bytes);
CharacterRecord ReadCharacterRecord(const std::uint8_t* bytes);
PlaceRecord ReadPlaceRecord(const std::uint8_t* bytes);
SkillRecord ReadSkillRecord(const std::uint8_t* bytes);
MagicRecord ReadMagicRecord(const std::uint8_t* bytes);
BattleRecord ReadBattleRecord(const std::uint8_t* bytes);
ExpTable ReadExpTable(const std::uint8_t* bytes);

// The name of a character record, up to its NUL or the end of the field.
std::string_view CharacterName(const CharacterRecord& record);
