#include "tools/battle_writers/battle_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/character_stats.h"
#include "tools/data_tables/table_writers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t RecordWord(const Bytes& bytes, int word) {
  const auto at = static_cast<std::size_t>(2 * word);
  return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

CharacterStats AsStats(const Bytes& bytes) {
  CharacterStats stats;
  std::memcpy(stats.Bytes(), bytes.data(), CharacterStats::kSize);
  return stats;
}

// Every named field a value of its own, so that a field written to the wrong word shows.
qrvtools::EnemyKindSpec EveryFieldEnemy() {
  qrvtools::EnemyKindSpec e;
  e.level = 7;
  e.maxHp = 1234;
  e.maxMp = 56;
  e.hp = 1200;
  e.mp = 50;
  e.exp = 321;
  e.equipment = {3, -1, 5, -1};
  e.special = 0x00012345;
  e.magicUseFlag = 0x80000003;
  e.stats = {201, 202, 203, 204, 205, 206, 207, 208, 75};
  e.affinities = {90, 110, 80, 120};
  e.statusAffinity = 33;
  e.unitKind = 3;
  e.chipFile = 0x2331;
  e.patternFile = 0x2332;
  e.duelChipFile = 0x2401;
  e.duelFrameFile = 0x2402;
  e.aiType = 17;
  e.attackStyle = 4;
  e.chantStyle = 2;
  e.spoils = 999;
  e.commandSet = 0x0102;
  e.dropTable = {11, 12, 13};
  e.actions = {{0, 50, 0}, {21, 30, 1}, {22, 20, 2}};
  e.magicList = {{31, 10, 3, 2, 9}, {32, 5, 1, 0, 4}};
  e.name = "\xc0\xc7WOLF";  // GBK bytes
  e.extraWord = 0xBEEF;
  return e;
}

TEST(BattleRecordSizes, EachWriterMatchesTheRecordTheGameReads) {
  ArenaInit();
  DataTables tables;
  const std::vector<qrvtools::BattleSpec> battles(3, qrvtools::EmptyBattle());
  const std::string battleFile = qrvtools::WriteBattleTable(battles);
  const std::vector<qrvtools::MagicSpec> magic(4, qrvtools::MakeMagic({}));
  const std::string magicFile = qrvtools::WriteMagicTable(magic);
  const std::vector<qrvtools::SkillSpec> skills(5);
  const std::string skillFile = qrvtools::WriteSkillTable(skills);
  const std::vector<qrvtools::CharacterSpec> characters(kCharacterCount);
  const std::string characterFile = qrvtools::WriteCharacterTable(characters);
  tables.AttachBattles(reinterpret_cast<const std::uint8_t*>(battleFile.data()), battleFile.size());
  tables.AttachMagic(reinterpret_cast<const std::uint8_t*>(magicFile.data()), magicFile.size());
  tables.AttachSkills(reinterpret_cast<const std::uint8_t*>(skillFile.data()), skillFile.size());
  tables.AttachCharacters(reinterpret_cast<const std::uint8_t*>(characterFile.data()),
                          characterFile.size());

  struct Case {
    const char* what;
    std::size_t written;
    std::size_t read;
  };
  const Case cases[] = {
      {"battle", battleFile.size() / 3, sizeof(BattleRecord)},
      {"enemy kind", qrvtools::WriteEnemyKindRecord({}).size(), CharacterStats::kSize},
      {"spirit", qrvtools::WriteSpiritRecord({}).size(), CharacterStats::kSize + 2},
      {"magic", (magicFile.size() - 2 * 4) / 4, sizeof(MagicRecord)},
      {"skill", (skillFile.size() - 2 * 5) / 5, sizeof(SkillRecord)},
      {"character", characterFile.size() / kCharacterCount, sizeof(CharacterRecord)},
  };
  const std::size_t expected[] = {102, 430, 432, 46, 54, 868};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].written, cases[i].read) << cases[i].what;
    EXPECT_EQ(cases[i].written, expected[i]) << cases[i].what;
  }
  EXPECT_EQ(tables.BattleCount(), 3);
  EXPECT_EQ(tables.MagicCount(), 4);
  EXPECT_EQ(tables.SkillCount(), 5);
  EXPECT_NE(tables.GetCharacter(kCharacterCount - 1), nullptr);
}

TEST(EnemyKindRecord, EveryNamedFieldReadsBackThroughTheStatsAccessors) {
  const qrvtools::EnemyKindSpec spec = EveryFieldEnemy();
  const Bytes bytes = qrvtools::WriteEnemyKindRecord(spec);
  const CharacterStats stats = AsStats(bytes);
  const CharacterStatus status = stats.Status();
  EXPECT_EQ(status.Level, 7);
  EXPECT_EQ(status.MaxHP, 1234);
  EXPECT_EQ(status.MaxMP, 56);
  EXPECT_EQ(status.HP, 1200);
  EXPECT_EQ(status.MP, 50);
  EXPECT_EQ(status.EXP, 321);
  EXPECT_EQ(status.Equipment[0], 3);
  EXPECT_EQ(status.Equipment[1], -1);
  EXPECT_EQ(status.Equipment[2], 5);
  EXPECT_EQ(stats.Special(), 0x00012345u);
  EXPECT_EQ(stats.MagicUseFlag(), 0x80000003u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(stats.Stat(i), 201 + i) << i;
  EXPECT_EQ(stats.Stat(8), 75);  // chant rate
  const std::uint16_t affinities[] = {90, 110, 80, 120};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stats.Element(i), affinities[i]) << i;
  EXPECT_EQ(stats.Magic(1).magic, 21);
  EXPECT_EQ(stats.Magic(1).word2, 30);
  EXPECT_EQ(stats.Magic(2).level, 2);
  EXPECT_EQ(stats.Magic(3).magic, 0);  // past the list: zero
  EXPECT_EQ(stats.Spell(0).magic, 31);
  EXPECT_EQ(stats.Spell(0).masterLevel, 9);
  EXPECT_EQ(stats.Spell(1).learnLevel, 0);
  EXPECT_EQ(stats.Spell(2).magic, 0xFFFF);  // past the list: none
  EXPECT_EQ(stats.Name(), "\xc0\xc7WOLF");

  struct WordCase {
    int word;
    std::uint16_t value;
  };
  const WordCase words[] = {
      {qrvtools::kStatsStatusAffinityWord, 33}, {qrvtools::kStatsUnitKindWord, 3},
      {qrvtools::kStatsChipFileWord, 0x2331},   {qrvtools::kStatsPatternFileWord, 0x2332},
      {qrvtools::kStatsDuelChipWord, 0x2401},   {qrvtools::kStatsDuelFramesWord, 0x2402},
      {qrvtools::kStatsAiTypeWord, 17},         {qrvtools::kStatsAttackStyleWord, 4},
      {qrvtools::kStatsChantStyleWord, 2},      {qrvtools::kStatsSpoilsWord, 999},
      {qrvtools::kStatsCommandSetWord, 0x0102}, {qrvtools::kStatsDropTableWord, 11},
      {qrvtools::kStatsDropTableWord + 2, 13},  {qrvtools::kStatsDropTableWord + 3, 0},
      {qrvtools::kEnemyExtraWord, 0xBEEF},
  };
  for (const WordCase& c : words) EXPECT_EQ(RecordWord(bytes, c.word), c.value) << c.word;
  // The extra word sits right after the 428 bytes the battle copies as stats.
  EXPECT_EQ(bytes[428], 0xEF);
}

TEST(EnemyKindRecord, WordsByNumberWinAndOversizedFieldsAreRefused) {
  qrvtools::EnemyKindSpec spec;
  spec.unitKind = 1;
  spec.words = {{qrvtools::kStatsUnitKindWord, 12}, {qrvtools::kStatsLevelWord, 0xFFFF}};
  const Bytes bytes = qrvtools::WriteEnemyKindRecord(spec);
  EXPECT_EQ(RecordWord(bytes, qrvtools::kStatsUnitKindWord), 12);
  EXPECT_EQ(RecordWord(bytes, qrvtools::kStatsLevelWord), 0xFFFF);

  struct Bad {
    const char* what;
    qrvtools::EnemyKindSpec spec;
  };
  std::vector<Bad> bad(5);
  bad[0] = {"word past the record", {}};
  bad[0].spec.words[qrvtools::kEnemyExtraWord + 1] = 1;
  bad[1] = {"negative word", {}};
  bad[1].spec.words[-1] = 1;
  bad[2] = {"16-byte name", {}};
  bad[2].spec.name = std::string(16, 'A');
  bad[3] = {"33 actions", {}};
  bad[3].spec.actions.resize(33);
  bad[4] = {"11 magic entries", {}};
  bad[4].spec.magicList.resize(11);
  for (const Bad& b : bad) {
    EXPECT_ANY_THROW(qrvtools::WriteEnemyKindRecord(b.spec)) << b.what;
  }
  // A spirit record has one word more.
  qrvtools::SpiritSpec spirit;
  spirit.words[qrvtools::kSpiritExtraWord] = 7;
  EXPECT_EQ(RecordWord(qrvtools::WriteSpiritRecord(spirit), qrvtools::kSpiritExtraWord), 7);
  spirit.words[qrvtools::kSpiritExtraWord + 1] = 7;
  EXPECT_THROW(qrvtools::WriteSpiritRecord(spirit), std::out_of_range);
}

TEST(SpiritRecord, IsTheStatsLayoutWithTheGradeInTheLevelWordAndAWordAfter) {
  qrvtools::SpiritSpec spec;
  EXPECT_EQ(spec.unitKind, 2);
  spec.level = 3;  // grade
  spec.maxHp = 500;
  spec.stats.speed = 44;
  spec.chipFile = 0x2320;
  spec.name = "SYLPH";
  spec.extraWord = 0x1234;
  const Bytes bytes = qrvtools::WriteSpiritRecord(spec);
  ASSERT_EQ(bytes.size(), 432u);
  const CharacterStats stats = AsStats(bytes);
  EXPECT_EQ(stats.Status().Level, 3);
  EXPECT_EQ(stats.Status().MaxHP, 500);
  EXPECT_EQ(stats.Stat(4), 44);
  EXPECT_EQ(stats.Name(), "SYLPH");
  EXPECT_EQ(RecordWord(bytes, qrvtools::kStatsUnitKindWord), 2);
  EXPECT_EQ(RecordWord(bytes, qrvtools::kStatsChipFileWord), 0x2320);
  EXPECT_EQ(RecordWord(bytes, qrvtools::kSpiritExtraWord), 0x1234);
}

TEST(BattleSpecHelpers, FillTheWordsTheBattleTableHandsOut) {
  qrvtools::BattleSpec empty = qrvtools::EmptyBattle(8, 6, 4);
  qrvtools::BattleSpec full = qrvtools::EmptyBattle();
  qrvtools::SetView(full, 40, 30);
  qrvtools::SetPartySize(full, 3);
  qrvtools::SetEnemyKind(full, 0, 0x2330, 5);
  qrvtools::SetEnemyKind(full, 3, 0x2340, 50);
  qrvtools::SetPlacement(full, 0, {20, 12, 2, 4, 0});
  qrvtools::SetPlacement(full, 5, {21, 13, 3, 0x0E, 3});
  EXPECT_THROW(qrvtools::SetEnemyKind(full, 4, 0, 0), std::out_of_range);
  EXPECT_THROW(qrvtools::SetPlacement(full, 6, {}), std::out_of_range);
  EXPECT_THROW(qrvtools::SetPlacement(full, -1, {}), std::out_of_range);

  ArenaInit();
  const std::vector<qrvtools::BattleSpec> battles = {empty, full};
  const std::string file = qrvtools::WriteBattleTable(battles);
  DataTables tables;
  tables.AttachBattles(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  const BattleRecord* a = tables.GetBattleRecord(0);
  const BattleRecord* b = tables.GetBattleRecord(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->words[0], 8);
  EXPECT_EQ(a->words[1], 6);
  EXPECT_EQ(a->words[2], 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a->words[3 + k], 0xFFFF) << k;
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a->words[11 + 5 * k + 4], 0xFFFF) << k;

  const std::uint16_t expected[51] = {
      40, 30, 3,      0x2330, 0xFFFF, 0xFFFF, 0x2340, 5,      0,  0,  50, 20,     12, 2,
      4,  0,  0,      0,      0,      0,      0xFFFF, 0,      0,  0,  0,  0xFFFF, 0,  0,
      0,  0,  0xFFFF, 0,      0,      0,      0,      0xFFFF, 21, 13, 3,  0x0E,   3};
  for (int w = 0; w < 51; ++w) EXPECT_EQ(b->words[w], expected[w]) << "word " << w;
  const qrvtools::Placement last = qrvtools::GetPlacement(full, 5);
  EXPECT_EQ(last.direction, 0x0E);
  EXPECT_EQ(last.kind, 3);
}

TEST(MagicSpecHelpers, NamedBattleWordsReadBackThroughTheMagicTable) {
  qrvtools::BattleMagic m;
  m.targetFlags = 0x265;
  m.effectKind = 1;
  m.handler = 12;
  m.element = 2;
  m.power = 45;
  m.duration = 300;
  m.interval = 60;
  m.chained = 9;
  m.rangeKind = 5;
  m.area = 8;
  m.reach = 6;
  m.chantAT = 150;
  m.waitAT = 40;
  m.mpCost = 18;
  m.sheetSlots = 2;
  m.duelChip = 0x2501;
  m.duelExtraChip = 0x2502;
  m.duelFrames = 0x2503;
  m.duelExtraFrames = 0x2504;
  m.sheetChip = 0x2505;
  m.sheetPatterns = 0x2506;
  m.name = "FIRE";
  m.description = "BURNS";
  qrvtools::MagicSpec spec = qrvtools::MakeMagic(m);
  qrvtools::SetMagicWord(spec, qrvtools::MagicWord::kWaitAT, qrvtools::kNoAT);

  ArenaInit();
  const std::vector<qrvtools::MagicSpec> magic = {qrvtools::MakeMagic({}), spec};
  const std::string file = qrvtools::WriteMagicTable(magic);
  DataTables tables;
  tables.AttachMagic(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  MagicCopy copy;
  tables.GetMagic(copy, 1);
  using W = qrvtools::MagicWord;
  const std::pair<W, std::uint16_t> words[] = {
      {W::kTargetFlags, 0x265},
      {W::kEffectKind, 1},
      {W::kHandler, 12},
      {W::kElement, 2},
      {W::kPower, 45},
      {W::kDuration, 300},
      {W::kInterval, 60},
      {W::kChained, 9},
      {W::kRangeKind, 5},
      {W::kArea, 8},
      {W::kReach, 6},
      {W::kChantAT, 150},
      {W::kWaitAT, 0x8000},
      {W::kMpCost, 18},
      {W::kSheetSlots, 2},
      {W::kDuelChip, 0x2501},
      {W::kDuelExtraChip, 0x2502},
      {W::kDuelFrames, 0x2503},
      {W::kDuelExtraFrames, 0x2504},
      {W::kSheetChip, 0x2505},
      {W::kSheetPatterns, 0x2506},
  };
  for (const auto& [word, value] : words) {
    EXPECT_EQ(copy.words[static_cast<int>(word)], value) << static_cast<int>(word);
    EXPECT_EQ(qrvtools::GetMagicWord(spec, word), value) << static_cast<int>(word);
  }
  EXPECT_EQ(copy.EffectKind(), 1);
  EXPECT_EQ(copy.Power(), 45);
  EXPECT_EQ(copy.RangeKind(), 5);
  EXPECT_EQ(copy.ChantAT(), 150);
  EXPECT_EQ(copy.MpCost(), 18);
  EXPECT_STREQ(copy.name, "FIRE");
  EXPECT_STREQ(copy.description, "BURNS");
  // The defaults: no chant, no duel or sheet files.
  tables.GetMagic(copy, 0);
  EXPECT_EQ(copy.ChantAT(), qrvtools::kNoAT);
  for (int w = 15; w <= 20; ++w) EXPECT_EQ(copy.words[w], 0xFFFF) << w;
}

}  // namespace
