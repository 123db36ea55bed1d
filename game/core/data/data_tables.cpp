/*
 * Turns packed table files into arrays of decoded records and answers lookups on them. Load
 * fetches each file and hands its bytes to the matching Attach method, which checks them, decodes
 * the records into arena blocks and stores pointers and counts in the object. Texts are not
 * copied: lookups give out pointers into the file bytes, so those bytes must outlive the tables
 * and the copies taken from them. Items are found by key through a slot index built over the
 * decoded records, the other tables by record number.
 */
#include "game/core/data/data_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"

namespace {

// Until the game installs its tables every lookup finds nothing.
DataTables emptyTables;
// SetCurrent replaces null with the empty tables, so Tables() can dereference this without a test.
DataTables* currentTables = &emptyTables;

// Sizes and field offsets are bytes in the files, not sizeof of the decoded records.
constexpr std::size_t kItemRecordSize = 34;
constexpr std::size_t kCharacterRecordSize = 868;
constexpr std::size_t kPlaceRecordSize = 24;
constexpr std::size_t kSkillRecordSize = 54;
constexpr std::size_t kExpTableSize = 100;
constexpr std::size_t kPlaceCaptionField = 22;
constexpr std::size_t kSkillNameField = 50;
constexpr std::size_t kSkillDescriptionField = 52;
constexpr std::size_t kMagicRecordSize = 46;
constexpr std::size_t kMagicNameField = 42;
constexpr std::size_t kMagicDescriptionField = 44;
constexpr std::size_t kBattleRecordSize = 102;
// The item count is a 16-bit number, so record numbers end at 65534 and cannot collide with this
// marker.
constexpr std::uint16_t kEmptySlot = 0xFFFF;
constexpr int kSlotsPerRow = 256;

[[noreturn]] void Refuse(FileId table, const std::string& reason) { ThrowDataError(table, reason); }

// A text must start inside its file and end with a NUL inside it.
bool IsText(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  // The offset is tested first because size - offset would wrap for an offset past the end and
  // send memchr out of the file.
  return offset < size && std::memchr(data + offset, 0, size - offset) != nullptr;
}

void CheckText(FileId table, const std::uint8_t* data, std::size_t size, std::size_t offset,
               int record) {
  if (!IsText(data, size, offset)) {
    Refuse(table, "record " + std::to_string(record) + ": text offset " + std::to_string(offset) +
                      " is not a text inside the file");
  }
}

// Tables whose texts follow their records never say how many records they have: the records
// are the rows in front of the first text that any of them names. Checks those rows' texts and
// returns their number.
int CheckLeadingRecords(FileId table, const std::uint8_t* data, std::size_t size,
                        std::size_t recordSize, std::initializer_list<std::size_t> textFields) {
  // Starting at the file size keeps the first rows inside the file before any text is known; after
  // that the limit only falls. With 54-byte records and a lowest text offset of 162, three rows
  // pass (3 * 54 <= 162) and a fourth, which would need 216 bytes, ends the loop.
  std::size_t textStart = size;
  int count = 0;
  while ((static_cast<std::size_t>(count) + 1) * recordSize <= textStart) {
    const std::uint8_t* record = data + count * recordSize;
    for (const std::size_t field : textFields) {
      const std::size_t offset = LoadU16(record + field);
      CheckText(table, data, size, offset, count);
      textStart = std::min(textStart, offset);
    }
    ++count;
  }
  return count;
}

const char* TextAt(const std::uint8_t* file, std::uint16_t offset) {
  return reinterpret_cast<const char*>(file + offset);
}

template <typename Record, typename Reader>
Record* DecodeRecords(const std::uint8_t* data, int count, std::size_t recordSize, Reader read) {
  // The arena block is raw memory, so each record is constructed in place. The reader gets no file
  // size: callers must make sure that count * recordSize bytes are there.
  auto* records = static_cast<Record*>(ArenaAlloc(sizeof(Record) * count));
  for (int i = 0; i < count; ++i) new (&records[i]) Record(read(data + i * recordSize));
  return records;
}

// The finished index as AttachItems stores it. The largest key belongs to it because a lookup must
// scale keys exactly as the build did.
struct ItemIndex {
  const std::uint16_t* slots;
  int slotCount;
  int maxKey;
};

// Slot key * 255 / largest key starts a key's chain; a taken slot sends the next record with
// that start 256 slots further on.
ItemIndex BuildItemIndex(const ItemRecord* items, int count) {
  int maxKey = 0;
  for (int i = 0; i < count; ++i) maxKey = std::max(maxKey, int{items[i].key});
  // Whole rows for the largest key plus one spare: 300 gives (300 + 256) / 256 = 2, plus 1, so 3
  // rows or 768 slots. The row count is also the longest chain possible.
  const int slotCount = ((maxKey + kSlotsPerRow) / kSlotsPerRow + 1) * kSlotsPerRow;
  auto* slots = static_cast<std::uint16_t*>(ArenaAlloc(sizeof(std::uint16_t) * slotCount));
  std::fill_n(slots, slotCount, kEmptySlot);
  // A table whose only key is 0 would otherwise divide by zero.
  const int divisor = std::max(1, maxKey);
  for (int i = 0; i < count; ++i) {
    // With a largest key of 300, keys 100 and 101 both start at slot 85, so the later record goes
    // to slot 341. Records enter in table order, so of two with the same key a lookup finds the
    // earlier.
    int slot = items[i].key * 255 / divisor;
    while (slots[slot] != kEmptySlot) {
      slot += kSlotsPerRow;
      if (slot >= slotCount) {
        Refuse(kItemTableFile,
               "key " + std::to_string(items[i].key) + ": too many keys share its index slot");
      }
    }
    slots[slot] = static_cast<std::uint16_t>(i);
  }
  return {slots, slotCount, maxKey};
}

// The loader reports a 32-bit size, which is widened here for the Attach methods.
const std::uint8_t* LoadTable(FileId id, std::size_t& size) {
  std::uint32_t bytes = 0;
  const void* data = LoadPackedFile(id, &bytes);
  size = bytes;
  return static_cast<const std::uint8_t*>(data);
}

}  // namespace

DataTables* DataTables::Current() { return currentTables; }

// Only the pointer is kept: the caller still owns the tables and must install others, or null,
// before destroying them.
void DataTables::SetCurrent(DataTables* tables) {
  currentTables = tables != nullptr ? tables : &emptyTables;
}

// One size variable serves all the files, so each table must be attached before the next is
// loaded.
void DataTables::Load() {
  std::size_t size = 0;
  const std::uint8_t* data = LoadTable(kPlaceTableFile, size);
  AttachPlaces(data, size);
  data = LoadTable(kBattleTableFile, size);
  AttachBattles(data, size);
  data = LoadTable(kCharacterTableFile, size);
  AttachCharacters(data, size);
  data = LoadTable(kExpTableFile, size);
  AttachExperience(data, size);
  data = LoadTable(kSkillTableFile, size);
  AttachSkills(data, size);
  data = LoadTable(kMagicTableFile, size);
  AttachMagic(data, size);
  LoadItemTable();
}

void DataTables::LoadItemTable() {
  std::size_t size = 0;
  const std::uint8_t* data = LoadTable(kItemTableFile, size);
  AttachItems(data, size);
}

void DataTables::AttachPlaces(const std::uint8_t* data, std::size_t size) {
  placeRowCount_ =
      CheckLeadingRecords(kPlaceTableFile, data, size, kPlaceRecordSize, {kPlaceCaptionField});
  // This counts every full 24-byte row of the file, the text area included, while placeRowCount_
  // stops at the first text. A file of 100 bytes has 4 rows, and its last 4 bytes are dropped.
  const int count = static_cast<int>(size / kPlaceRecordSize);
  places_ = DecodeRecords<PlaceRecord>(data, count, kPlaceRecordSize, ReadPlaceRecord);
  placeCount_ = count;
  placeFile_ = data;
  placeFileSize_ = size;
}

void DataTables::AttachCharacters(const std::uint8_t* data, std::size_t size) {
  // Only a short file is refused; bytes after the last record are ignored.
  if (size < kCharacterCount * kCharacterRecordSize) {
    Refuse(kCharacterTableFile, "holds " + std::to_string(size) + " bytes, not 14 records");
  }
  characters_ = DecodeRecords<CharacterRecord>(data, kCharacterCount, kCharacterRecordSize,
                                               ReadCharacterRecord);
}

void DataTables::AttachExperience(const std::uint8_t* data, std::size_t size) {
  if (size < kExpTableSize) {
    Refuse(kExpTableFile, "holds " + std::to_string(size) + " bytes, not 50 thresholds");
  }
  // The thresholds are held by value, so a flag rather than a null pointer tells whether they were
  // loaded.
  exp_ = ReadExpTable(data);
  expLoaded_ = true;
}

void DataTables::AttachSkills(const std::uint8_t* data, std::size_t size) {
  // Both texts of each counted record are checked here, which lets GetSkill form its pointers
  // without testing them again.
  const int count = CheckLeadingRecords(kSkillTableFile, data, size, kSkillRecordSize,
                                        {kSkillNameField, kSkillDescriptionField});
  skills_ = DecodeRecords<SkillRecord>(data, count, kSkillRecordSize, ReadSkillRecord);
  skillFile_ = data;
  skillCount_ = count;
}

void DataTables::AttachMagic(const std::uint8_t* data, std::size_t size) {
  const int count = CheckLeadingRecords(kMagicTableFile, data, size, kMagicRecordSize,
                                        {kMagicNameField, kMagicDescriptionField});
  magic_ = DecodeRecords<MagicRecord>(data, count, kMagicRecordSize, ReadMagicRecord);
  magicFile_ = data;
  magicCount_ = count;
}

void DataTables::AttachBattles(const std::uint8_t* data, std::size_t size) {
  // These records have no text check, so the size alone gives the count: 250 bytes hold 2 records,
  // and the 46 left over are ignored.
  const int count = static_cast<int>(size / kBattleRecordSize);
  battles_ = DecodeRecords<BattleRecord>(data, count, kBattleRecordSize, ReadBattleRecord);
  battleCount_ = count;
}

void DataTables::AttachItems(const std::uint8_t* data, std::size_t size) {
  if (size < 2) Refuse(kItemTableFile, "no record count");
  const int count = LoadU16(data);
  // The count takes the first 2 bytes, so 3 records need 2 + 3 * 34 = 104. Text offsets still
  // count from the start of the file, not from the first record.
  if (size < 2 + count * kItemRecordSize) {
    Refuse(kItemTableFile, "holds " + std::to_string(size) + " bytes, too few for " +
                               std::to_string(count) + " records");
  }
  const std::uint8_t* first = data + 2;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* record = first + i * kItemRecordSize;
    const ItemRecord item = ReadItemRecord(record);
    if (item.category >= kItemCategories) {
      Refuse(kItemTableFile, "record " + std::to_string(i) + ": category " +
                                 std::to_string(item.category) + " is not 0..17");
    }
    CheckText(kItemTableFile, data, size, item.nameOffset, i);
    CheckText(kItemTableFile, data, size, item.descriptionOffset, i);
  }
  const ItemRecord* items =
      DecodeRecords<ItemRecord>(first, count, kItemRecordSize, ReadItemRecord);
  const ItemIndex index = BuildItemIndex(items, count);
  // Members change only after every check and the index build have succeeded, so a refused file
  // leaves the previous item table in use.
  items_ = items;
  itemFile_ = data;
  itemCount_ = count;
  maxItemKey_ = index.maxKey;
  itemSlots_ = index.slots;
  itemSlotCount_ = index.slotCount;
}

const PlaceRecord* DataTables::GetPlace(int place) const {
  return place >= 0 && place < placeCount_ ? &places_[place] : nullptr;
}

const char* DataTables::GetPlaceCaption(int place) const {
  const PlaceRecord* record = GetPlace(place);
  // Rows past the leading ones may really be text bytes with a meaningless offset, so the check is
  // repeated at each lookup.
  if (record == nullptr || !IsText(placeFile_, placeFileSize_, record->captionOffset)) return "";
  return TextAt(placeFile_, record->captionOffset);
}

const CharacterRecord* DataTables::GetCharacter(int charId) const {
  // The number of characters is a constant, so only the pointer shows whether the table is
  // attached.
  return characters_ != nullptr && charId >= 0 && charId < kCharacterCount ? &characters_[charId]
                                                                           : nullptr;
}

void DataTables::GetSkill(SkillCopy& out, int skillNumber) const {
  // Refuse does not return, so a bad number leaves the caller's copy untouched.
  if (skillNumber < 0 || skillNumber >= skillCount_) {
    Refuse(kSkillTableFile, "skill " + std::to_string(skillNumber) + " is not in the table");
  }
  out.record = skills_[skillNumber];
  out.name = TextAt(skillFile_, out.record.nameOffset);
  out.description = TextAt(skillFile_, out.record.descriptionOffset);
}

void DataTables::GetMagic(MagicCopy& out, int n) const {
  if (n < 0 || n >= magicCount_) {
    std::fprintf(stderr, "table 0x%04X: magic %d is not in the table\n",
                 static_cast<unsigned>(kMagicTableFile), n);
    // The whole copy is reset, so a caller that reuses one does not keep the previous magic's
    // words.
    out = MagicCopy{};
    return;
  }
  const MagicRecord& record = magic_[n];
  // The length comes from the record's array; the copy's array must be at least as long.
  std::copy(std::begin(record.words), std::end(record.words), out.words);
  out.name = TextAt(magicFile_, record.nameOffset);
  out.description = TextAt(magicFile_, record.descriptionOffset);
}

const BattleRecord* DataTables::GetBattleRecord(int n) const {
  if (n < 0 || n >= battleCount_) {
    Refuse(kBattleTableFile, "battle " + std::to_string(n) + " is not in table 0x2101");
  }
  return &battles_[n];
}

// Scaling and step must match BuildItemIndex. The key bounds keep the starting slot within 0..255,
// the first row.
int DataTables::FindItemSlot(int key) const {
  if (itemSlots_ == nullptr || key < 0 || key > maxItemKey_) return -1;
  // A chain ends at its first empty slot or at the end of the index.
  for (int slot = key * 255 / std::max(1, maxItemKey_); slot < itemSlotCount_;
       slot += kSlotsPerRow) {
    const std::uint16_t index = itemSlots_[slot];
    if (index == kEmptySlot) return -1;
    // Different keys can share a chain, so the record's own key decides.
    if (items_[index].key == key) return slot;
  }
  return -1;
}

int DataTables::FindItemIndex(int key) const {
  const int slot = FindItemSlot(key);
  // A slot found this way is never empty, so its value is a valid record number.
  return slot >= 0 ? itemSlots_[slot] : -1;
}

const ItemRecord* DataTables::GetItemRecord(int key) const {
  // A missing key arrives as -1, which GetItemRecordAt turns into null.
  return GetItemRecordAt(FindItemIndex(key));
}

const ItemRecord* DataTables::GetItemRecordAt(int index) const {
  return index >= 0 && index < itemCount_ ? &items_[index] : nullptr;
}

bool DataTables::GetItem(ItemCopy& out, int key) const {
  return GetItemAt(out, FindItemIndex(key));
}

bool DataTables::GetItemAt(ItemCopy& out, int index) const {
  const ItemRecord* record = GetItemRecordAt(index);
  if (record == nullptr) return false;
  out.key = record->key;
  out.effect = record->effect;
  out.flags = record->flags;
  out.category = record->category;
  out.field8 = record->field8;
  // Both copies take their length from the destination, so the record's arrays must not be
  // shorter.
  std::memcpy(out.elements, record->elements, sizeof out.elements);
  std::memcpy(out.bonus, record->bonus, sizeof out.bonus);
  out.name = TextAt(itemFile_, record->nameOffset);
  out.description = TextAt(itemFile_, record->descriptionOffset);
  return true;
}

// Categories 6 and 17 reach the final return, as do negative values.
int GetMagicKindCode(int category) {
  if (category == 5 || category == 7) return 10;
  if (category >= 8 && category <= 16) return category - 8;
  if (category >= 0 && category <= 4) return 12;
  return 9;
}
