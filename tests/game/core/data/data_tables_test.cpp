/*
 * Table files are built in memory by the writers, attached to a DataTables and read back through
 * its lookups. Some tests set single fields by their byte offset, to reach values and faults that
 * the writers do not make. Tables answer a bad number in different ways: a null pointer, false, an
 * empty text, a zeroed copy or a DataError, and callers depend on which one it is. The last tests
 * pack the sample files into archives and check that loading them gives the same records as
 * attaching them, and in which order they fill the arena.
 */
#include "game/core/data/data_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/byte_fields.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "tests/game/core/table_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace {

using qrvtest::Bytes;
using qrvtools::ItemSpec;

// The name is made from the key, so two items in one table differ in their texts as well.
ItemSpec Item(std::uint16_t key, std::uint16_t category = 0) {
  return {.key = key, .category = category, .name = "n" + std::to_string(key), .description = "d"};
}

// The pointer is good until the string changes its size, so a file has to be at its full length
// before fields are set through it.
std::uint8_t* At(std::string& file, std::size_t offset) {
  return reinterpret_cast<std::uint8_t*>(file.data()) + offset;
}

class ItemIndexTest : public qrvtest::TablesTest {
 protected:
  // The built file is kept in files_.items, because the tables are given a pointer to its bytes
  // and not the string.
  void AttachItems(const std::vector<ItemSpec>& items) {
    files_.items = qrvtools::WriteItemTable(items);
    tables_.AttachItems(Bytes(files_.items), files_.items.size());
  }
};

// A key's slot is key * 255 / largest key, rounded down. With 300 as the largest, key 1 gives 0,
// key 2 gives 510 / 300 = 1 and key 300 gives 255. The 768 slots are three rows of 256, and a slot
// leads to the record's index in the file.
TEST_F(ItemIndexTest, KeysStartAtTheirScaledSlot) {
  AttachItems({Item(1), Item(2), Item(300)});
  EXPECT_EQ(tables_.ItemSlotCount(), 768);
  const struct {
    int key;
    int slot;
    int index;
  } cases[] = {{1, 0, 0}, {2, 1, 1}, {300, 255, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(tables_.FindItemSlot(c.key), c.slot) << "key " << c.key;
    EXPECT_EQ(tables_.FindItemIndex(c.key), c.index) << "key " << c.key;
    ASSERT_NE(tables_.GetItemRecord(c.key), nullptr);
    EXPECT_EQ(tables_.GetItemRecord(c.key)->key, c.key);
  }
}

// Some of these keys start at a slot in use: 0 gives slot 0, held by key 1, and 301 gives 301 *
// 255 / 300 = 255, held by key 300. The key found there has to be compared. Key 65535 would scale
// to 55,704, far past the 768 slots, and -1 and 1 << 20 do not fit a 16-bit key.
TEST_F(ItemIndexTest, KeysNotInTheTableAreNotFound) {
  AttachItems({Item(1), Item(2), Item(300)});
  for (const int key : {5, 0, 3, 299, 301, 65535, -1, 1 << 20}) {
    EXPECT_EQ(tables_.FindItemIndex(key), -1) << "key " << key;
    EXPECT_EQ(tables_.GetItemRecord(key), nullptr) << "key " << key;
    ItemCopy copy;
    EXPECT_FALSE(tables_.GetItem(copy, key)) << "key " << key;
  }
}

TEST_F(ItemIndexTest, KeysSharingAStartSlotSit256Apart) {
  // 100 * 255 / 1000 and 101 * 255 / 1000 are both 25.
  AttachItems({Item(100), Item(101), Item(102), Item(1000)});
  // The first record to claim slot 25 keeps it, and the next with the same start goes one row of
  // 256 further. Key 102 gives 26,010 / 1000 = 26 and is not affected.
  EXPECT_EQ(tables_.FindItemSlot(100), 25);
  EXPECT_EQ(tables_.FindItemSlot(101), 25 + 256);
  EXPECT_EQ(tables_.FindItemIndex(100), 0);
  EXPECT_EQ(tables_.FindItemIndex(101), 1);
  EXPECT_EQ(tables_.FindItemIndex(102), 2);
  EXPECT_EQ(tables_.FindItemIndex(1000), 3);
}

// The largest key is the divisor when slots are worked out, so a table whose one key is 0 needs
// its own handling.
TEST_F(ItemIndexTest, SingleKeyZeroIsFound) {
  AttachItems({Item(0)});
  EXPECT_EQ(tables_.FindItemIndex(0), 0);
  EXPECT_EQ(tables_.FindItemIndex(1), -1);
}

// The first two records take slots 0 and 256. The third would need 512, the first slot behind two
// rows of 256.
TEST_F(ItemIndexTest, AKeyThatWouldPassTheEndIsADataError) {
  // The largest key 0 gives two rows of slots; a third record starting at slot 0 has no room.
  EXPECT_THROW(AttachItems({Item(0), Item(0), Item(0)}), DataError);
}

TEST_F(ItemIndexTest, CopiesHoldTheRecordAndItsTexts) {
  ItemSpec sword{.key = 10,
                 .effect = 7,
                 .flags = 0x110,
                 .category = 14,
                 .field8 = 0x1234,
                 .elements = {1, 2, 250, 4},
                 .bonus = {{{0, -5}, {8, 300}, {2, 1}, {7, 9}}},
                 .name = "\xB3\xA4\xBD\xA3",  // 长剑
                 .description = "A sword"};
  // The sword is the second record, so key 10 and index 1 must lead to the same item and the two
  // copies are checked alike.
  AttachItems({Item(3), sword});
  ItemCopy byKey;
  ItemCopy byIndex;
  ASSERT_TRUE(tables_.GetItem(byKey, 10));
  ASSERT_TRUE(tables_.GetItemAt(byIndex, 1));
  for (const ItemCopy* copy : {&byKey, &byIndex}) {
    EXPECT_EQ(copy->key, 10);
    EXPECT_EQ(copy->effect, 7);
    EXPECT_EQ(copy->flags, 0x110);
    EXPECT_EQ(copy->category, 14);
    EXPECT_EQ(copy->field8, 0x1234);
    EXPECT_EQ(copy->elements[2], 250);
    EXPECT_EQ(copy->bonus[0].kind, 0);
    // Bonus values are signed, unlike the element bytes above, where 250 stays 250.
    EXPECT_EQ(copy->bonus[0].value, -5);
    EXPECT_EQ(copy->bonus[1].value, 300);
    EXPECT_EQ(copy->bonus[3].kind, 7);
    EXPECT_STREQ(copy->name, "\xB3\xA4\xBD\xA3");
    EXPECT_STREQ(copy->description, "A sword");
  }
  // The table has two items, so 2 is the first index outside. An index out of range is answered
  // with false and not with an error.
  EXPECT_FALSE(tables_.GetItemAt(byIndex, 2));
  EXPECT_FALSE(tables_.GetItemAt(byIndex, -1));
}

class PlaceTableTest : public qrvtest::TablesTest {};

// The table has no stored count: 240 bytes over 24 per record make ten places. The whole file is
// divided, so captions placed behind the records would count towards the rows too.
TEST_F(PlaceTableTest, CountIsTheSizeOver24) {
  // Ten records whose captions are their own names.
  std::string file(240, '\0');
  for (int i = 0; i < 10; ++i) {
    // In a 24-byte record the map position starts at 0, the name at 6, and the last two bytes give
    // the caption's offset from the start of the file. The zero filling ends the name, which
    // serves as the caption here: row 2 points to 24 * 2 + 6 = 54.
    auto* record = reinterpret_cast<std::uint8_t*>(file.data()) + 24 * i;
    StoreU16(record, static_cast<std::uint16_t>(i));
    std::memcpy(record + 6, "Place", 5);
    StoreU16(record + 22, static_cast<std::uint16_t>(24 * i + 6));
  }
  tables_.AttachPlaces(Bytes(file), file.size());
  EXPECT_EQ(tables_.PlaceCount(), 10);
  ASSERT_NE(tables_.GetPlace(9), nullptr);
  EXPECT_EQ(tables_.GetPlace(9)->worldMapX, 9);
  EXPECT_EQ(tables_.GetPlace(10), nullptr);
}

TEST_F(PlaceTableTest, RecordsAreReadFieldByField) {
  const qrvtools::PlaceSpec places[] = {{-3, 20, 2, "Town", "Caption"}};
  files_.places = qrvtools::WritePlaceTable(places);
  tables_.AttachPlaces(Bytes(files_.places), files_.places.size());
  const PlaceRecord* place = tables_.GetPlace(0);
  ASSERT_NE(place, nullptr);
  // The map position is signed, so -3 must not come back as 65533.
  EXPECT_EQ(place->worldMapX, -3);
  EXPECT_EQ(place->worldMapY, 20);
  EXPECT_EQ(place->frameStyle, 2);
  EXPECT_STREQ(place->name, "Town");
  // The name lies inside the record, while the caption is found by adding its offset to the start
  // of the file.
  EXPECT_STREQ(reinterpret_cast<const char*>(Bytes(files_.places) + place->captionOffset),
               "Caption");
}

class SkillTableTest : public qrvtest::TablesTest {};

// A skill record is 25 words and two text offsets, 54 bytes in all. The first and the last word
// are checked, so a record size or start that is off by a field would show.
TEST_F(SkillTableTest, SkillsAreTheRecordsBeforeTheTexts) {
  std::vector<qrvtools::SkillSpec> skills(3);
  for (int i = 0; i < 3; ++i) {
    skills[i].fields[0] = static_cast<std::uint16_t>(10 + i);
    skills[i].fields[24] = 0xBEEF;
    skills[i].name = "S" + std::to_string(i);
    skills[i].description = "D" + std::to_string(i);
  }
  files_.skills = qrvtools::WriteSkillTable(skills);
  tables_.AttachSkills(Bytes(files_.skills), files_.skills.size());
  EXPECT_EQ(tables_.SkillCount(), 3);
  SkillCopy copy;
  tables_.GetSkill(copy, 2);
  EXPECT_EQ(copy.record.fields[0], 12);
  EXPECT_EQ(copy.record.fields[24], 0xBEEF);
  EXPECT_STREQ(copy.name, "S2");
  EXPECT_STREQ(copy.description, "D2");
  // Unlike an item or a place, a skill number outside the table raises a DataError, so callers get
  // no result to test.
  EXPECT_THROW(tables_.GetSkill(copy, 3), DataError);
  EXPECT_THROW(tables_.GetSkill(copy, -1), DataError);
}

TEST_F(PlaceTableTest, CaptionsOfRowsNotCheckedAtLoadAreEmptyWhenBad) {
  // Row 0's caption is its own name, so only row 0 is checked when the table is attached.
  // Row 1's caption starts at the file's end; row 2's runs to the end without a NUL.
  std::string file(72, '\0');
  // Three more bytes make the file 75 long, and its last one is not a NUL.
  file += "abc";
  // The pointers are taken after the append, which may have moved the string's bytes.
  for (int i = 0; i < 3; ++i) std::memcpy(At(file, 24 * i + 6), "Town", 4);
  StoreU16(At(file, 22), 6);
  // Offset 75 equals the file size, so there is not even one byte to read. Row 2 points to 72 and
  // would give \"abc\" if the end of the file were taken for the end of the text.
  StoreU16(At(file, 24 + 22), static_cast<std::uint16_t>(file.size()));
  StoreU16(At(file, 48 + 22), 72);
  tables_.AttachPlaces(Bytes(file), file.size());
  ASSERT_EQ(tables_.PlaceCount(), 3);
  EXPECT_STREQ(tables_.GetPlaceCaption(0), "Town");
  // Rows 1 and 2 have bad captions, while 3 and -1 are no rows at all; the caller gets an empty
  // text for them alike and need not check the number first.
  for (const int place : {1, 2, 3, -1}) EXPECT_STREQ(tables_.GetPlaceCaption(place), "") << place;
}

TEST_F(PlaceTableTest, SampleCaptionsAreTheirGbkTexts) {
  Install();
  EXPECT_STREQ(tables_.GetPlaceCaption(0), "A small town");
  // Texts are handed out as the GBK bytes of the file, without conversion.
  EXPECT_STREQ(tables_.GetPlaceCaption(1), "\xB2\xDD\xD4\xAD");
}

// Category numbers outside the known range still get an icon: -1 and 1000 give 9. Categories 6 and
// 17 give 9 too, so that icon alone does not tell a bad category from a good one.
TEST(MagicKindCode, CategoriesGiveTheirIcons) {
  const struct {
    int category;
    int icon;
  } cases[] = {{-1, 9}, {0, 12}, {4, 12}, {5, 10}, {6, 9},   {7, 10},
               {8, 0},  {16, 8}, {17, 9}, {12, 4}, {1000, 9}};
  for (const auto& c : cases) EXPECT_EQ(GetMagicKindCode(c.category), c.icon) << c.category;
}

class MagicTableTest : public qrvtest::TablesTest {};

TEST_F(MagicTableTest, CopiesHoldTheWordsAndTexts) {
  std::vector<qrvtools::MagicSpec> magic(3);
  for (int m = 0; m < 3; ++m) {
    // Word w of record m is 100 * m + w, so a value read from the wrong record or the wrong word
    // shows where it came from: 205 is word 5 of record 2.
    for (int w = 0; w < 21; ++w) magic[m].words[w] = static_cast<std::uint16_t>(100 * m + w);
    magic[m].name = "M" + std::to_string(m);
    magic[m].description = "D" + std::to_string(m);
  }
  // Words 1 and 13 are the ones behind EffectKind and MpCost, which is why the loop below leaves
  // them out.
  magic[2].words[1] = 26;
  magic[2].words[13] = 0xFFFE;
  magic[2].name = "\xBB\xD8\xB8\xB4";  // 回复
  files_.magic = qrvtools::WriteMagicTable(magic);
  Install();
  ASSERT_EQ(tables_.MagicCount(), 3);
  MagicCopy copy;
  tables_.GetMagic(copy, 2);
  for (int w = 0; w < 21; ++w) {
    if (w != 1 && w != 13) {
      EXPECT_EQ(copy.words[w], 200 + w) << "word " << w;
    }
  }
  EXPECT_EQ(copy.EffectKind(), 26);
  // The cost is unsigned: 0xFFFE must not turn into -2.
  EXPECT_EQ(copy.MpCost(), 0xFFFE);
  EXPECT_STREQ(copy.name, "\xBB\xD8\xB8\xB4");
  EXPECT_STREQ(copy.description, "D2");
  // The texts are the table's own bytes.
  EXPECT_GE(copy.name, reinterpret_cast<const char*>(Bytes(files_.magic)));
  EXPECT_LT(copy.description,
            reinterpret_cast<const char*>(Bytes(files_.magic)) + files_.magic.size());
  // The same copy is filled again, so the words and the name of record 2 must be replaced.
  tables_.GetMagic(copy, 0);
  EXPECT_EQ(copy.words[20], 20);
  EXPECT_STREQ(copy.name, "M0");
}

// A magic number outside the table does not throw, unlike one for a skill or a battle. The caller
// gets zeros and empty texts, and one line on stderr tells the table and the number.
TEST_F(MagicTableTest, NumbersOutsideGiveTheZeroedCopy) {
  Install();
  const int count = tables_.MagicCount();
  ASSERT_EQ(count, qrvtools::kSampleMagicCount);
  for (const int n : {count, -1, 1 << 20}) {
    MagicCopy copy;
    // The copy is first filled from a real record with a cost above zero, so the zeros below prove
    // that the failed lookup cleared it and did not just leave it alone.
    tables_.GetMagic(copy, 1);
    ASSERT_NE(copy.MpCost(), 0);
    qrvtest::StderrCapture capture;
    EXPECT_NO_THROW(tables_.GetMagic(copy, n));
    const std::string text = capture.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("0x1021"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(n)), std::string::npos) << text;
    for (const std::uint16_t word : copy.words) EXPECT_EQ(word, 0);
    EXPECT_STREQ(copy.name, "");
    EXPECT_STREQ(copy.description, "");
  }
}

TEST_F(MagicTableTest, ATextPastTheEndIsADataErrorOfTheMagicTable) {
  // The 21 words take 42 bytes, so this is the name offset of the first record. It is set one past
  // the end of the file.
  StoreU16(At(files_.magic, 42), static_cast<std::uint16_t>(files_.magic.size() + 1));
  qrvtest::StderrCapture capture;
  try {
    tables_.AttachMagic(Bytes(files_.magic), files_.magic.size());
    // Reached if nothing was thrown; without it the test would pass when the bad table is
    // accepted.
    ADD_FAILURE() << "the magic table was attached";
  } catch (const DataError& error) {
    EXPECT_EQ(error.fileId, kMagicTableFile);
  }
}

class BattleTableTest : public qrvtest::TablesTest {};

// A record is 51 words, which makes 102 bytes. The 101 bytes added behind three records are one
// short of a fourth, so they must not be counted.
TEST_F(BattleTableTest, RecordsAreTheWholeRowsOf102Bytes) {
  std::vector<qrvtools::BattleSpec> battles(3);
  for (int b = 0; b < 3; ++b) {
    for (int w = 0; w < 51; ++w) battles[b].words[w] = static_cast<std::uint16_t>(0x100 * b + w);
  }
  battles[2].words[50] = 0xFEDC;
  files_.battles = qrvtools::WriteBattleTable(battles) + std::string(101, '\x7F');
  Install();
  ASSERT_EQ(tables_.BattleCount(), 3);
  const BattleRecord* record = tables_.GetBattleRecord(2);
  ASSERT_NE(record, nullptr);
  // Stops before word 50, which was overwritten above and is checked on its own.
  for (int w = 0; w < 50; ++w) EXPECT_EQ(record->words[w], 0x200 + w) << "word " << w;
  EXPECT_EQ(record->words[50], 0xFEDC);
  EXPECT_EQ(tables_.GetBattleRecord(0)->words[1], 1);
}

// The count is the first number outside, and the record before it must still be found. The error
// names the table by its file id, in the field and in the reason text.
TEST_F(BattleTableTest, NumbersOutsideAreADataErrorNamingTheTable) {
  Install();
  ASSERT_EQ(tables_.BattleCount(), static_cast<int>(files_.battles.size() / 102));
  EXPECT_NE(tables_.GetBattleRecord(tables_.BattleCount() - 1), nullptr);
  for (const int n : {tables_.BattleCount(), -1}) {
    qrvtest::StderrCapture capture;
    try {
      tables_.GetBattleRecord(n);
      ADD_FAILURE() << "battle " << n << " was found";
    } catch (const DataError& error) {
      EXPECT_EQ(error.fileId, kBattleTableFile);
      EXPECT_NE(error.reason.find("0x2101"), std::string::npos) << error.reason;
    }
  }
}

// Each case spoils one file of the sample set; attaching that set must be refused.
struct MalformedCase {
  const char* name;
  std::function<void(qrvtools::TableSet&)> spoil;
};

class MalformedTableTest : public qrvtest::TablesTest,
                           public ::testing::WithParamInterface<MalformedCase> {};

// The fixture is made anew for a case, so files_ starts as the good sample set and the fault put
// in by the case is the one thing wrong with it.
TEST_P(MalformedTableTest, IsADataError) {
  GetParam().spoil(files_);
  EXPECT_THROW(qrvtest::AttachAll(tables_, files_), DataError);
}

// Offsets here follow the file layouts. Items have a 2-byte count and 34-byte records with the
// category at 6 and the name offset at 30; skills have 54-byte records with the name offset at 50;
// magic has 46-byte records with the description offset at 44. So 2 + 34 + 6 is the category of
// the second item. Removing the last byte of a file takes the NUL of its last text. A count of 1
// with 33 bytes behind it is one byte short of a record.
const MalformedCase kMalformed[] = {
    {"ItemNamePastTheEnd",
     [](qrvtools::TableSet& f) {
       // The file size is the first offset outside the file, the smallest value that must be
       // refused.
       StoreU16(At(f.items, 2 + 30), static_cast<std::uint16_t>(f.items.size()));
     }},
    {"ItemDescriptionWithoutNul", [](qrvtools::TableSet& f) { f.items.pop_back(); }},
    {"ItemCategory18", [](qrvtools::TableSet& f) { StoreU16(At(f.items, 2 + 34 + 6), 18); }},
    {"ItemCountPastTheEnd",
     [](qrvtools::TableSet& f) { f.items = std::string("\x01\x00", 2) + std::string(33, '\0'); }},
    {"ItemCountWord", [](qrvtools::TableSet& f) { StoreU16(At(f.items, 0), 0xFFFF); }},
    {"ItemFileOfOneByte", [](qrvtools::TableSet& f) { f.items.resize(1); }},
    {"CharactersShort", [](qrvtools::TableSet& f) { f.characters.resize(14 * 868 - 1); }},
    {"ExperienceShort", [](qrvtools::TableSet& f) { f.experience.resize(99); }},
    {"SkillNamePastTheEnd",
     [](qrvtools::TableSet& f) {
       // 54 + 50 skips the first record and reaches the name offset of the second, so a check of
       // the first record alone would miss it.
       StoreU16(At(f.skills, 54 + 50), static_cast<std::uint16_t>(f.skills.size() + 5));
     }},
    {"MagicDescriptionPastTheEnd",
     [](qrvtools::TableSet& f) {
       StoreU16(At(f.magic, 46 + 44), static_cast<std::uint16_t>(f.magic.size()));
     }},
    {"MagicDescriptionWithoutNul", [](qrvtools::TableSet& f) { f.magic.pop_back(); }},
    {"PlaceCaptionPastTheEnd",
     [](qrvtools::TableSet& f) {
       StoreU16(At(f.places, 22), static_cast<std::uint16_t>(f.places.size()));
     }},
};

// GoogleTest accepts letters, digits and underscores in these names and wants them unique, which a
// new case must keep to.
INSTANTIATE_TEST_SUITE_P(Tables, MalformedTableTest, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards the starting point of the malformed cases: the set they spoil must load when left as it
// is. There are 14 characters, so 13 is the last number and 14 gives null.
TEST_F(SkillTableTest, TheSampleSetLoads) {
  EXPECT_NO_THROW(Install());
  EXPECT_EQ(tables_.PlaceCount(), static_cast<int>(files_.places.size() / 24));
  EXPECT_EQ(tables_.SkillCount(), 4);
  EXPECT_EQ(tables_.ItemCount(), 11);
  ASSERT_NE(tables_.GetCharacter(13), nullptr);
  EXPECT_EQ(tables_.GetCharacter(14), nullptr);
  EXPECT_EQ(tables_.GetCharacter(-1), nullptr);
  ASSERT_NE(tables_.GetExpTable(), nullptr);
}

// Thrown when a read asks for a pause, so a failing read ends the test instead of being retried.
struct StopRetrying {};

// The sample tables packed into a data folder by the archive writer.
class ArchivedTablesTest : public qrvtest::TablesTest {
 protected:
  // The hooks are set after the base class is ready and taken back before it is torn down.
  void SetUp() override {
    TablesTest::SetUp();
    // A regular file never needs a retry.
    previous_ =
        SetArchiveHooks({.feed = nullptr, .wait = [](std::uint32_t) { throw StopRetrying{}; }});
  }
  void TearDown() override {
    SetArchiveHooks(std::move(previous_));
    TablesTest::TearDown();
  }

  // The hooks found in SetUp, put back by TearDown.
  ArchiveHooks previous_;
};

// The same files go two ways, packed into an archive and loaded, or attached directly, and the
// records must match byte for byte. Both packing methods are run, since the tables must not depend
// on how they were stored.
TEST_F(ArchivedTablesTest, LoadGivesTheRecordsOfTheAttach) {
  for (const qrvtools::PackMethod method :
       {qrvtools::PackMethod::kTokens, qrvtools::PackMethod::kBits}) {
    SCOPED_TRACE(method == qrvtools::PackMethod::kTokens ? "tokens" : "bits");
    // Loaded tables stay in the arena, so it is emptied for the second method.
    ArenaInit();
    qrvtest::TempFolder temp;
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    qrvtools::AddTableEntries(entries, files_, {.method = method});
    qrvtools::WriteDataFolder(temp.Path(), entries);
    // The folder lasts for one pass of the loop, so DataFolder has to be set again after the next
    // one is made.
    DataFolder = temp.Path();
    ASSERT_TRUE(LoadArchiveTables());
    DataTables loaded;
    loaded.Load();
    DataTables attached;
    qrvtest::AttachAll(attached, files_);

    // Counts are compared with ASSERT, here and below, so that the loops do not ask one of the two
    // for a record it does not have.
    ASSERT_EQ(loaded.PlaceCount(), attached.PlaceCount());
    for (int p = 0; p < attached.PlaceCount(); ++p) {
      EXPECT_EQ(std::memcmp(loaded.GetPlace(p), attached.GetPlace(p), sizeof(PlaceRecord)), 0);
    }
    for (int c = 0; c < kCharacterCount; ++c) {
      EXPECT_EQ(
          std::memcmp(loaded.GetCharacter(c), attached.GetCharacter(c), sizeof(CharacterRecord)), 0)
          << "character " << c;
    }
    EXPECT_EQ(std::memcmp(loaded.GetExpTable(), attached.GetExpTable(), sizeof(ExpTable)), 0);
    ASSERT_EQ(loaded.SkillCount(), attached.SkillCount());
    for (int s = 0; s < attached.SkillCount(); ++s) {
      SkillCopy a;
      SkillCopy b;
      loaded.GetSkill(a, s);
      attached.GetSkill(b, s);
      // The record is compared as bytes, but the texts by their content: the two copies point into
      // different buffers, so their pointers differ.
      EXPECT_EQ(std::memcmp(&a.record, &b.record, sizeof(SkillRecord)), 0);
      EXPECT_STREQ(a.name, b.name);
      EXPECT_STREQ(a.description, b.description);
    }
    ASSERT_EQ(loaded.ItemCount(), attached.ItemCount());
    for (int i = 0; i < attached.ItemCount(); ++i) {
      const int key = attached.GetItemRecordAt(i)->key;
      // The index built by the load must find a key at its own position, which needs the keys of
      // the sample items to be unique.
      EXPECT_EQ(loaded.FindItemIndex(key), i);
      EXPECT_EQ(
          std::memcmp(loaded.GetItemRecordAt(i), attached.GetItemRecordAt(i), sizeof(ItemRecord)),
          0);
      ItemCopy a;
      ItemCopy b;
      ASSERT_TRUE(loaded.GetItemAt(a, i));
      ASSERT_TRUE(attached.GetItemAt(b, i));
      EXPECT_STREQ(a.name, b.name);
      EXPECT_STREQ(a.description, b.description);
    }
    ASSERT_EQ(loaded.MagicCount(), attached.MagicCount());
    for (int m = 0; m < attached.MagicCount(); ++m) {
      MagicCopy a;
      MagicCopy b;
      loaded.GetMagic(a, m);
      attached.GetMagic(b, m);
      EXPECT_EQ(std::memcmp(a.words, b.words, sizeof a.words), 0) << "magic " << m;
      EXPECT_STREQ(a.name, b.name);
      EXPECT_STREQ(a.description, b.description);
    }
    ASSERT_EQ(loaded.BattleCount(), attached.BattleCount());
    for (int n = 0; n < attached.BattleCount(); ++n) {
      EXPECT_EQ(
          std::memcmp(loaded.GetBattleRecord(n), attached.GetBattleRecord(n), sizeof(BattleRecord)),
          0)
          << "battle " << n;
    }
  }
}

// Takes one address from each of six tables, with the arena bottom before and after the load
// around them, and expects them to rise: places, battles, characters, skills, magic, items. A
// change in the order of loading shows up here.
TEST_F(ArchivedTablesTest, LoadReadsTheTablesUpTheArenaInItsOrder) {
  qrvtest::TempFolder temp;
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddTableEntries(entries, files_);
  qrvtools::WriteDataFolder(temp.Path(), entries);
  DataFolder = temp.Path();
  ASSERT_TRUE(LoadArchiveTables());
  // An allocation of 0 bytes gives the present bottom of the arena without moving it.
  const void* bottom = ArenaAlloc(0);
  DataTables loaded;
  loaded.Load();
  // Skills and magic are handed out as copies on the stack, so their text pointers are what shows
  // where the tables lie.
  SkillCopy skill;
  loaded.GetSkill(skill, 0);
  MagicCopy magic;
  loaded.GetMagic(magic, 0);
  // Each table's file, then what its lookups keep, lies above the table read before it.
  const void* order[] = {bottom,
                         loaded.GetPlaceCaption(0),
                         loaded.GetBattleRecord(0),
                         loaded.GetCharacter(0),
                         skill.name,
                         magic.name,
                         loaded.GetItemRecordAt(0),
                         ArenaAlloc(0)};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // std::less orders any two pointers, while a plain < between separate allocations has no
    // specified result.
    EXPECT_TRUE(std::less<const void*>{}(order[i - 1], order[i])) << "table " << i;
  }
}

}  // namespace
