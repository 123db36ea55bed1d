#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/base/file_id.h"
#include "game/core/data/data_records.h"

inline constexpr FileId kPlaceTableFile = 0x1022;
inline constexpr FileId kCharacterTableFile = 0x2003;
inline constexpr FileId kExpTableFile = 0x1023;
inline constexpr FileId kSkillTableFile = 0x216E;
inline constexpr FileId kItemTableFile = 0x102B;
inline constexpr FileId kMagicTableFile = 0x1021;
inline constexpr FileId kBattleTableFile = 0x2101;

inline constexpr int kItemCategories = 18;

// The tables the party, the inventory and the menus read, loaded once from the archives.
// The game object owns one and installs it as the current tables; tests install their own.
// Without any installed, the current tables are empty ones.
//
// Every table is checked when it is attached: a table that would make a lookup read past its
// file throws DataError, the data-error path of a malformed archive entry.
class DataTables {
 public:
  // Never null.
  static DataTables* Current();
  // Null: the empty tables again.
  static void SetCurrent(DataTables* tables);

  // Reads the seven tables at the arena bottom, in the order place, battle, character,
  // experience, skill, magic, item.
  void Load();
  // Reads the item table at the arena bottom and builds its key index.
  void LoadItemTable();

  // Each takes a table file's bytes as they are, which must stay in place, and keeps what
  // the lookups need in permanent arena blocks.
  void AttachPlaces(const std::uint8_t* data, std::size_t size);
  void AttachCharacters(const std::uint8_t* data, std::size_t size);
  void AttachExperience(const std::uint8_t* data, std::size_t size);
  void AttachSkills(const std::uint8_t* data, std::size_t size);
  void AttachItems(const std::uint8_t* data, std::size_t size);
  void AttachMagic(const std::uint8_t* data, std::size_t size);
  void AttachBattles(const std::uint8_t* data, std::size_t size);

  // Places: the file size / 24 rows. Null outside.
  int PlaceCount() const { return placeCount_; }
  // The rows before the first caption text: the records proper.
  int PlaceRowCount() const { return placeRowCount_; }
  const PlaceRecord* GetPlace(int place) const;
  // Only the leading rows' captions are checked at load: never null, "" for a place outside
  // the table or a caption that is not a text inside the file.
  const char* GetPlaceCaption(int place) const;

  // Null outside 0..13 or before the table is attached.
  const CharacterRecord* GetCharacter(int charId) const;

  // Null before the table is attached.
  const ExpTable* GetExpTable() const { return expLoaded_ ? &exp_ : nullptr; }

  // Skills: the records in front of the first text. A number outside them is a data error
  // (a character's skill list names a skill the table lacks).
  int SkillCount() const { return skillCount_; }
  void GetSkill(SkillCopy& out, int skillNumber) const;

  // Magic: the records in front of the first text. Magic numbers come from items, character
  // lists and scripts, and every caller relies on getting a copy: a number outside the
  // records gives the zeroed copy, with one line on stderr.
  int MagicCount() const { return magicCount_; }
  void GetMagic(MagicCopy& out, int n) const;

  // Battles: the file size / 102 records. A number outside them is a data error.
  int BattleCount() const { return battleCount_; }
  const BattleRecord* GetBattleRecord(int n) const;

  // Items: the key index gives -1, null or false for a key that is not in the table.
  int ItemCount() const { return itemCount_; }
  int FindItemIndex(int key) const;
  // The key index: ItemSlotCount slots; the slot that names the key's record, -1 none.
  int ItemSlotCount() const { return itemSlotCount_; }
  int FindItemSlot(int key) const;
  const ItemRecord* GetItemRecord(int key) const;
  const ItemRecord* GetItemRecordAt(int index) const;
  bool GetItem(ItemCopy& out, int key) const;
  bool GetItemAt(ItemCopy& out, int index) const;

 private:
  const std::uint8_t* placeFile_ = nullptr;
  std::size_t placeFileSize_ = 0;
  const PlaceRecord* places_ = nullptr;
  int placeRowCount_ = 0;
  int placeCount_ = 0;

  const BattleRecord* battles_ = nullptr;
  int battleCount_ = 0;

  const CharacterRecord* characters_ = nullptr;

  ExpTable exp_{};
  bool expLoaded_ = false;

  const std::uint8_t* skillFile_ = nullptr;
  const SkillRecord* skills_ = nullptr;
  int skillCount_ = 0;

  const std::uint8_t* magicFile_ = nullptr;
  const MagicRecord* magic_ = nullptr;
  int magicCount_ = 0;

  const std::uint8_t* itemFile_ = nullptr;
  const ItemRecord* items_ = nullptr;
  int itemCount_ = 0;
  int maxItemKey_ = 0;
  const std::uint16_t* itemSlots_ = nullptr;
  int itemSlotCount_ = 0;
};

// The system chip showing an item category (or an EquipType word): 5 and 7 give 10, 8..16
// give category - 8, 0..4 give 12, anything else 9.
int GetMagicKindCode(int category);

// The current tables.
inline const DataTables& Tables() { return *DataTables::Current(); }
