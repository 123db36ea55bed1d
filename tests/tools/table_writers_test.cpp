#include "tools/data_tables/table_writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using qrvtools::TableSet;

int U16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

TEST(TableWriters, ItemTableHoldsCountRecordsThenTexts) {
  const qrvtools::ItemSpec items[] = {
      {.key = 0x1234, .flags = 0x110, .category = 9, .name = "ab", .description = "c"},
      {.key = 7,
       .elements = {1, 2, 3, 255},
       .bonus = {{{3, -2}, {0, 0}, {0, 0}, {8, 9}}},
       .name = "",
       .description = "de"}};
  const std::string file = qrvtools::WriteItemTable(items);
  ASSERT_EQ(file.size(), 2u + 2 * 34 + 3 + 2 + 1 + 3);
  EXPECT_EQ(U16(file, 0), 2);
  EXPECT_EQ(U16(file, 2), 0x1234);
  EXPECT_EQ(U16(file, 2 + 4), 0x110);
  EXPECT_EQ(U16(file, 2 + 6), 9);
  EXPECT_EQ(U16(file, 2 + 30), 70);
  EXPECT_EQ(file.substr(70, 3), std::string("ab\0", 3));
  EXPECT_EQ(U16(file, 2 + 32), 73);
  const std::size_t second = 2 + 34;
  EXPECT_EQ(static_cast<unsigned char>(file[second + 13]), 255);
  EXPECT_EQ(U16(file, second + 14), 3);
  EXPECT_EQ(U16(file, second + 16), 0xFFFE);
  EXPECT_EQ(U16(file, second + 26), 8);
  EXPECT_EQ(U16(file, second + 30), 75);
  EXPECT_EQ(U16(file, second + 32), 76);
}

TEST(TableWriters, TextsTooLongForTheirFieldsAreRefused) {
  qrvtools::CharacterSpec character;
  character.name = std::string(18, 'n');
  EXPECT_THROW(qrvtools::WriteCharacterTable({&character, 1}), std::length_error);
  const qrvtools::PlaceSpec place{.name = std::string(16, 'p'), .caption = ""};
  EXPECT_THROW(qrvtools::WritePlaceTable({&place, 1}), std::length_error);
}

// The spell list sits at byte 312 of the record; entries after the given ones are none, and a
// character without a list keeps the zero bytes of tables written before it.
TEST(TableWriters, CharacterSpellListSitsAtByte312) {
  qrvtools::CharacterSpec characters[2];
  characters[0].spells = {{7, 1, 3, 2, 9}, {0x1234, 5, 6, 7, 8}};
  const std::string file = qrvtools::WriteCharacterTable(characters);
  ASSERT_EQ(file.size(), 2u * 868);
  const int first[] = {7, 1, 3, 2, 9, 0x1234, 5, 6, 7, 8};
  for (int w = 0; w < 10; ++w) EXPECT_EQ(U16(file, 312 + 2 * w), first[w]) << w;
  for (int m = 2; m < 10; ++m) {
    EXPECT_EQ(U16(file, 312 + 10 * m), 0xFFFF) << m;
    for (int w = 1; w < 5; ++w) EXPECT_EQ(U16(file, 312 + 10 * m + 2 * w), 0) << m;
  }
  EXPECT_EQ(file.substr(868 + 312, 100), std::string(100, '\0'));

  characters[0].spells.resize(11);
  EXPECT_THROW(qrvtools::WriteCharacterTable(characters), std::length_error);
}

// The battle unit's sheet is read from the stats' chip and pattern file words, which the game
// copies from the record's fixed block (from byte 58, stats word 29).
TEST(TableWriters, CharacterBattleSheetLandsInTheStatsSheetWords) {
  qrvtools::CharacterSpec characters[2];
  std::string file = qrvtools::WriteCharacterTable(characters);
  const std::string before = file;
  qrvtools::SetCharacterBattleSheet(file, 1, 0x0035, 0x2313);
  EXPECT_EQ(U16(file, 868 + 58 + 2 * (35 - 29)), 0x0035);
  EXPECT_EQ(U16(file, 868 + 58 + 2 * (36 - 29)), 0x2313);
  EXPECT_EQ(file.substr(0, 868), before.substr(0, 868));
  EXPECT_THROW(qrvtools::SetCharacterBattleSheet(file, 2, 1, 1), std::out_of_range);
}

// The name field holds 16 bytes and a NUL; a longer name is cut, the rest of the record kept.
TEST(TableWriters, CharacterNameFillsTheNameField) {
  qrvtools::CharacterSpec characters[2];
  characters[1].name = "Chara1";
  std::string file = qrvtools::WriteCharacterTable(characters);
  const std::string before = file;
  qrvtools::SetCharacterName(file, 1, "Hero");
  EXPECT_EQ(file.substr(868 + 412, 17), std::string("Hero") + std::string(13, '\0'));
  qrvtools::SetCharacterName(file, 0, "A name of twenty bytes");
  EXPECT_EQ(file.substr(412, 17), std::string("A name of twenty") + '\0');
  EXPECT_EQ(file.substr(0, 412), before.substr(0, 412));
  EXPECT_EQ(file.substr(412 + 17, 868 - 412 - 17), before.substr(412 + 17, 868 - 412 - 17));
  EXPECT_THROW(qrvtools::SetCharacterName(file, 2, "X"), std::out_of_range);
}

TEST(TableWriters, JoinedTablesSplitBack) {
  const TableSet tables = qrvtools::SampleTables();
  const TableSet back = qrvtools::SplitTables(qrvtools::JoinTables(tables));
  EXPECT_EQ(back.places, tables.places);
  EXPECT_EQ(back.characters, tables.characters);
  EXPECT_EQ(back.experience, tables.experience);
  EXPECT_EQ(back.skills, tables.skills);
  EXPECT_EQ(back.items, tables.items);
  EXPECT_EQ(back.magic, tables.magic);
  EXPECT_EQ(back.battles, tables.battles);
}

// The sample's character lists and items name only magic the magic table holds.
TEST(TableWriters, SampleTablesNameOnlyMagicTheyHold) {
  const TableSet tables = qrvtools::SampleTables();
  const int magicCount = U16(tables.magic, 42) / 46;
  ASSERT_EQ(magicCount, qrvtools::kSampleMagicCount);
  constexpr std::size_t kCharacterSize = 868;
  ASSERT_EQ(tables.characters.size() % kCharacterSize, 0u);
  for (std::size_t at = 0; at < tables.characters.size(); at += kCharacterSize) {
    for (int m = 1; m < 32; ++m) {
      if (U16(tables.characters, at + 124 + 6 * m) == 0xFFFF) continue;  // never learned
      EXPECT_LT(U16(tables.characters, at + 120 + 6 * m), magicCount) << at / kCharacterSize;
    }
  }
  const int items = U16(tables.items, 0);
  for (int i = 0; i < items; ++i) {
    const int effect = U16(tables.items, 2 + 34 * static_cast<std::size_t>(i) + 2);
    if (effect != 0xFFFF) {
      EXPECT_LT(effect, magicCount) << "item " << i;
    }
  }
}

// The camp menu's six records keep their words; the battle's rows sit where the battle looks
// for them, every handler row inside the table and none of the empty ones.
TEST(TableWriters, SampleMagicHoldsTheBattlesRows) {
  const std::string magic = qrvtools::SampleTables().magic;
  const auto word = [&](int m, int w) {
    return U16(magic, 46 * static_cast<std::size_t>(m) + 2 * w);
  };
  // {target, kind, element, power, range, chant, wait, cost} as the camp menu reads them.
  const int camp[6][8] = {{0, 0, 0, 10, 0, 0x8000, 0x8000, 0}, {2, 2, 1, 40, 2, 20, 30, 4},
                          {2, 3, 1, 0, 1, 40, 40, 10},         {2, 6, 2, 25, 1, 60, 50, 12},
                          {2, 25, 3, 15, 2, 10, 10, 0},        {2, 26, 0, 0, 2, 80, 90, 30}};
  const int campWords[8] = {0, 1, 3, 4, 8, 11, 12, 13};
  for (int m = 0; m < 6; ++m) {
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(word(m, campWords[i]), camp[m][i]) << m << " word " << campWords[i];
  }
  const std::map<int, int> handlers = {{0, 0},  {1, 18}, {2, 41},   {3, 20},   {4, 47},  {5, 48},
                                       {6, 3},  {7, 25}, {8, 28},   {9, 21},   {10, 23}, {11, 19},
                                       {95, 0}, {96, 0}, {100, 70}, {104, 74}, {105, 70}};
  // Every action with an animation of its own draws from the sample's effect sheet.
  for (const int m : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}) {
    EXPECT_EQ(word(m, 19), qrvtools::kSampleEffectChipFile) << m;
    EXPECT_EQ(word(m, 20), qrvtools::kSampleEffectPatternFile) << m;
    EXPECT_EQ(word(m, 14), 1) << m;
  }
  for (int m = 0; m < qrvtools::kSampleMagicCount; ++m) {
    const int handler = word(m, qrvtools::kMagicHandlerWord);
    EXPECT_EQ(handler, handlers.contains(m) ? handlers.at(m) : 36) << m;
    EXPECT_LT(handler, 82) << m;
    EXPECT_TRUE(handler != 46 && handler != 79) << m;
    if (m >= 6) {
      EXPECT_EQ(word(m, 0) & qrvtools::kMagicCampUse, 0) << m;
    }
  }
  EXPECT_EQ(word(qrvtools::kSampleStrikeMagic, qrvtools::kMagicKindWord), 0);

  // The small set for fuzz inputs keeps the camp menu's records word for word.
  const TableSet small = qrvtools::SampleCampTables();
  ASSERT_EQ(U16(small.magic, 42) / 46, qrvtools::kSampleCampMagicCount);
  for (std::size_t m = 0; m < 6; ++m)
    EXPECT_EQ(small.magic.substr(46 * m, 42), magic.substr(46 * m, 42)) << m;
  EXPECT_EQ(small.characters, qrvtools::SampleTables().characters);
}

TEST(TableWriters, SplitCutsLengthsAtTheEnd) {
  // Places 3 bytes, characters 0x0100 bytes of which only 2 are there, the rest nothing.
  const std::string input =
      std::string("\x03\x00\x00\x01\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14) + "abcde";
  const TableSet tables = qrvtools::SplitTables(input);
  EXPECT_EQ(tables.places, "abc");
  EXPECT_EQ(tables.characters, "de");
  EXPECT_TRUE(tables.experience.empty());
  EXPECT_TRUE(tables.items.empty());
  EXPECT_TRUE(tables.battles.empty());
  EXPECT_TRUE(qrvtools::SplitTables("\x03\x00").places.empty());
}

TEST(TableWriters, MagicAndBattleTablesHoldRecordsThenTexts) {
  qrvtools::MagicSpec magic[2];
  magic[0].words[1] = 26;
  magic[0].words[20] = 0xFFFF;
  magic[0].name = "ab";
  magic[1].description = "cd";
  const std::string file = qrvtools::WriteMagicTable(magic);
  ASSERT_EQ(file.size(), 2u * 46 + 3 + 1 + 1 + 3);
  EXPECT_EQ(U16(file, 2), 26);
  EXPECT_EQ(U16(file, 40), 0xFFFF);
  EXPECT_EQ(U16(file, 42), 92);
  EXPECT_EQ(U16(file, 44), 95);
  EXPECT_EQ(U16(file, 46 + 42), 96);
  EXPECT_EQ(U16(file, 46 + 44), 97);
  EXPECT_EQ(file.substr(97), std::string("cd\0", 3));

  qrvtools::BattleSpec battles[2];
  battles[1].words[0] = 0x1234;
  battles[1].words[50] = 0xBEEF;
  const std::string table = qrvtools::WriteBattleTable(battles);
  ASSERT_EQ(table.size(), 204u);
  EXPECT_EQ(U16(table, 102), 0x1234);
  EXPECT_EQ(U16(table, 202), 0xBEEF);
}

std::uint32_t U32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16(bytes, at)) | static_cast<std::uint32_t>(U16(bytes, at + 2))
                                                          << 16;
}

// A NUL-ended text at `offset` of `bytes`.
std::string TextAt(const std::string& bytes, std::size_t offset) {
  return std::string(bytes.c_str() + offset);
}

// The menus' items: the use kinds 0, 1, 4, 5, 6, equipment for every part that takes a held
// category, and gaps between held categories (category 3, and 7 whose group is empty), each
// item described; the table stays ordered by category.
TEST(TableWriters, SampleItemsCoverTheMenuCategoriesWithGaps) {
  const TableSet tables = qrvtools::SampleTables();
  const std::string& items = tables.items;
  const std::string& characters = tables.characters;
  std::set<int> categories;
  int previous = 0;
  for (int i = 0; i < U16(items, 0); ++i) {
    const std::size_t at = 2 + 34 * static_cast<std::size_t>(i);
    const int category = U16(items, at + 6);
    EXPECT_GE(category, previous);
    previous = category;
    categories.insert(category);
    EXPECT_FALSE(TextAt(items, U16(items, at + 32)).empty()) << "item " << i;
    const int flags = U16(items, at + 4);
    for (int part = 0; part < 4; ++part) {
      if (U16(characters, 12 + 2 * part) == category) {
        EXPECT_NE(flags & (0x100 << part), 0) << "item " << i << " part " << part;
      }
    }
  }
  for (const int held : {0, 1, 4, 5, 6, 8, 14, 16}) EXPECT_EQ(categories.count(held), 1u) << held;
  for (const int empty : {3, 7}) EXPECT_EQ(categories.count(empty), 0u) << empty;
  // The records end where the first name starts.
  for (int m = 0; m < U16(tables.magic, 42) / 46; ++m) {
    const std::size_t descriptionAt = U16(tables.magic, 46 * static_cast<std::size_t>(m) + 44);
    EXPECT_FALSE(TextAt(tables.magic, descriptionAt).empty()) << "magic " << m;
  }
}

// Characters 0..3 enable only camp-castable magic of the camp kinds, character 2 none, and each
// has learned magic with uses to grow.
TEST(TableWriters, SampleCastersEnableCampMagicOnly) {
  const TableSet tables = qrvtools::SampleTables();
  const int castable[] = {2, 3, 0, 2};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    const std::size_t record = 868 * static_cast<std::size_t>(c);
    const std::uint32_t enabled = U32(tables.characters, record + 32);
    int count = 0;
    for (int i = 1; i < 32; ++i) {
      if ((enabled >> i & 1) == 0) continue;
      ++count;
      const int magic = U16(tables.characters, record + 120 + 6 * static_cast<std::size_t>(i));
      const std::size_t at = 46 * static_cast<std::size_t>(magic);
      EXPECT_NE(U16(tables.magic, at + 2 * qrvtools::kMagicTargetWord) & qrvtools::kMagicCampUse,
                0);
      const int kind = U16(tables.magic, at + 2 * qrvtools::kMagicKindWord);
      EXPECT_TRUE(kind == 2 || kind == 3 || kind == 6 || kind == 25 || kind == 26) << kind;
    }
    EXPECT_EQ(count, castable[c]);
    EXPECT_NE(U16(tables.characters, record + 312), 0xFFFF);
    EXPECT_GT(U16(tables.characters, record + 312 + 4), 0);
  }
  EXPECT_EQ(U16(tables.characters, 868 * 4 + 312), 0) << "no list from character 4 on";
}

// The towns sit on the world picture's dots; the cave is off the map.
TEST(TableWriters, SamplePlacesSitOnTheWorldPicturesDots) {
  const std::string places = qrvtools::SampleTables().places;
  const int expected[][3] = {{300, 320, 0}, {0, 0, 1}, {420, 260, 2}, {380, 470, 3}};
  std::set<std::string> names;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(U16(places, 24 * i), expected[i][0]) << i;
    EXPECT_EQ(U16(places, 24 * i + 2), expected[i][1]) << i;
    EXPECT_EQ(U16(places, 24 * i + 4), expected[i][2]) << i;
    names.insert(TextAt(places, 24 * i + 6));
  }
  EXPECT_EQ(names.size(), std::size(expected));
  EXPECT_EQ(U16(places, 22), 24 * 4) << "four records, then the captions";
}

TEST(TableWriters, DataTablesSeedsHoldAllSevenTables) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  ASSERT_EQ(qrvtools::RunSeedWriter("data_tables", temp.Path(), errors), 0) << errors.str();
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
    ++seeds;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const TableSet tables = qrvtools::SplitTables(bytes);
    EXPECT_EQ(tables.characters.size(), 14u * 868) << entry.path();
    EXPECT_EQ(tables.experience.size(), 100u) << entry.path();
    EXPECT_FALSE(tables.places.empty()) << entry.path();
    EXPECT_FALSE(tables.skills.empty()) << entry.path();
    EXPECT_GE(tables.items.size(), 2u + 34) << entry.path();
    EXPECT_GE(tables.magic.size(), 46u) << entry.path();
    EXPECT_GE(tables.battles.size(), 101u) << entry.path();
  }
  EXPECT_EQ(seeds, 5);
}

}  // namespace
