#include "tools/battle_writers/battle_archive_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/data_tables.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/character_stats.h"
#include "tests/support/temp_folder.h"
#include "tools/battle_writers/motion_library.h"
#include "tools/battle_writers/ring_sheet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::ArchiveEntry;

// The archives of a set written into a fresh folder and opened by the game's archive reader.
class WrittenSet {
 public:
  explicit WrittenSet(const qrvtools::BattleArchiveSet& set,
                      const std::map<FileId, ArchiveEntry>& others = {})
      : previous_(DataFolder) {
    DataFolder = temp_.Path();
    ArenaInit();
    set.WriteTo(temp_.Path(), others);
    loaded_ = LoadArchiveTables();
  }
  ~WrittenSet() { DataFolder = previous_; }
  WrittenSet(const WrittenSet&) = delete;
  WrittenSet& operator=(const WrittenSet&) = delete;

  bool Loaded() const { return loaded_; }
  static Bytes Packed(FileId id) {
    Bytes read(2u << 20);
    std::uint32_t size = 0;
    ReadPackedFile(read.data(), read.size(), id, &size);
    read.resize(size);
    return read;
  }
  static Bytes Raw(FileId id) {
    Bytes read(ArchiveFileSize(id));
    ReadRawFile(read.data(), read.size(), id, 0);
    return read;
  }

 private:
  qrvtest::TempFolder temp_;
  std::string previous_;
  bool loaded_ = false;
};

std::int32_t I32At(const Bytes& bytes, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(BattleArchiveSet, EveryBattleIndexHoldsAnEntryAndEverySoundIsSilent) {
  qrvtools::BattleArchiveSet set;
  qrvtools::EnemyKindSpec enemy = qrvtools::FixtureEnemy();
  enemy.chipFile = 0x2401;
  enemy.patternFile = 0x2402;
  set.AddEnemyKind(0x2400, enemy);
  // The caller's empty entries only hold a place: filled like absent ones.
  std::map<FileId, ArchiveEntry> others = {{0x2000, ArchiveEntry::Empty()},
                                           {0x7000, ArchiveEntry::Empty()}};
  WrittenSet written(set, others);
  ASSERT_TRUE(written.Loaded());

  ASSERT_EQ(ArchiveEntryCount(qrvtools::kBattleArchive), 0x403u);
  for (std::uint32_t index = 0; index < 0x403; ++index) {
    EXPECT_GT(ArchiveFileSize(MakeFileId(qrvtools::kBattleArchive, index)), 0u) << index;
  }
  const Bytes filler = WrittenSet::Packed(0x2005);
  ASSERT_EQ(filler.size(), 10u);
  EXPECT_EQ(I32At(filler, 0), 1);
  EXPECT_EQ(I32At(filler, 4), 1);
  EXPECT_EQ(WrittenSet::Packed(0x2000), filler);

  ASSERT_EQ(ArchiveEntryCount(qrvtools::kSoundArchive), qrvtools::kLastBattleSound + 1);
  for (std::uint32_t index = 0; index <= qrvtools::kLastBattleSound; ++index) {
    const Bytes sound = WrittenSet::Raw(MakeFileId(qrvtools::kSoundArchive, index));
    ASSERT_EQ(sound.size(), 12u + 128u) << index;
    EXPECT_EQ(I32At(sound, 4), 1) << index;    // mono 16-bit
    EXPECT_EQ(I32At(sound, 8), 128) << index;  // bytes of samples
    for (std::size_t i = 12; i < sound.size(); ++i) ASSERT_EQ(sound[i], 0) << index;
  }
}

TEST(BattleArchiveSet, HoldsTheFixedEntriesTheRecordsAndTheCompanions) {
  qrvtools::BattleArchiveSet set;
  qrvtools::EnemyKindSpec wide = qrvtools::FixtureEnemy();
  wide.sheetWidth = 3;
  wide.sheetHeight = 2;
  set.AddEnemyKind(qrvtools::kFixtureEnemyKindFile, wide);
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, qrvtools::kFixtureEnemyKindFile, 5);
  qrvtools::SetPlacement(battle, 0, {20, 12, 2, 0, 0});
  set.SetBattles({qrvtools::EmptyBattle(), battle});
  set.spirit.level = 4;
  WrittenSet written(set);
  ASSERT_TRUE(written.Loaded());

  struct Picture {
    FileId id;
    int width;
    int height;
  };
  const Picture pictures[] = {
      {8687, 64, 256}, {8627, 640, 480}, {8653, 256, 256}, {8654, 256, 256}};
  for (const Picture& p : pictures) {
    const Bytes image = WrittenSet::Packed(p.id);
    ASSERT_GE(image.size(), 8u) << p.id;
    EXPECT_EQ(I32At(image, 0), p.width) << p.id;
    EXPECT_EQ(I32At(image, 4), p.height) << p.id;
    // No alpha plane: a texture page is reloaded over a block of exactly its size.
    EXPECT_EQ(image.size(), 8u + 2u * p.width * p.height) << p.id;
  }
  struct Sheet {
    FileId chips;
    FileId patterns;
    std::size_t chipCount;
    std::size_t patternCount;
  };
  const Sheet sheets[] = {
      {8193, 8194, static_cast<std::size_t>(qrvtools::kFixtureHudChips),
       static_cast<std::size_t>(qrvtools::kSharedSheetPatterns)},
      {8832, 8194, 32, static_cast<std::size_t>(qrvtools::kSharedSheetPatterns)},
      {8970, 8969, 8 * 5 * 4 + 8 * 2 + 10 + 8 * 2,
       static_cast<std::size_t>(qrvtools::kLayerSheetPatterns)},
      {qrvtools::kFixtureUnitChipFile, qrvtools::kFixtureUnitPatternFile, 24, 24},
      {qrvtools::kFixtureEnemyChipFile, qrvtools::kFixtureEnemyPatternFile, 24, 24}};
  for (const Sheet& s : sheets) {
    EXPECT_EQ(WrittenSet::Packed(s.chips).size(), 832u * s.chipCount) << s.chips;
    EXPECT_EQ(WrittenSet::Packed(s.patterns).size(), 32u * s.patternCount) << s.patterns;
  }
  // The enemy's sheet: every pattern is its own chip, 3 columns of the 2 bottom rows.
  ChipSet sheet;
  sheet.Load(static_cast<std::int32_t>(qrvtools::kFixtureEnemyChipFile),
             static_cast<std::int32_t>(qrvtools::kFixtureEnemyPatternFile), false);
  ASSERT_NE(sheet.patterns, nullptr);
  for (int k : {0, 15, 23}) {
    for (int column = 0; column < 4; ++column) {
      for (int fromBottom = 0; fromBottom < 4; ++fromBottom) {
        const bool filled = column < 3 && fromBottom < 2;
        EXPECT_EQ(sheet.patterns[k].cells[column * 4 + fromBottom], filled ? k : kEmptyCell)
            << k << " " << column << " " << fromBottom;
      }
    }
  }

  EXPECT_EQ(WrittenSet::Packed(qrvtools::kFixtureEnemyKindFile),
            qrvtools::WriteEnemyKindRecord(wide));
  const Bytes spirit = WrittenSet::Packed(qrvtools::kSpiritRecordFile);
  ASSERT_EQ(spirit.size(), 432u);
  EXPECT_EQ(spirit[0], 4);  // the grade
  const qrvtools::MotionLibrary& library = qrvtools::FixtureMotionLibrary();
  EXPECT_EQ(WrittenSet::Packed(0x1025), library.postures);
  EXPECT_EQ(WrittenSet::Packed(0x1026), library.motions);
  EXPECT_EQ(WrittenSet::Packed(0x2169).size(), 8u);

  // The tables: the battles set, and every character's sprites on the unit sheet.
  DataTables tables;
  tables.Load();
  ASSERT_EQ(tables.BattleCount(), 2);
  EXPECT_EQ(tables.GetBattleRecord(1)->words[3], qrvtools::kFixtureEnemyKindFile);
  EXPECT_EQ(tables.GetBattleRecord(1)->words[15], 0);
  for (int c = 0; c < kCharacterCount; ++c) {
    const CharacterRecord* record = tables.GetCharacter(c);
    ASSERT_NE(record, nullptr);
    CharacterStats stats;
    std::memcpy(stats.Bytes(), record, CharacterStats::kSize);
    const std::uint8_t* words = stats.Bytes();
    EXPECT_EQ(words[70] | words[71] << 8, qrvtools::kFixtureUnitChipFile) << c;
    EXPECT_EQ(words[72] | words[73] << 8, qrvtools::kFixtureUnitPatternFile) << c;
  }
}

TEST(BattleArchiveSet, AnEntrySetByTheTestWinsAndAnEmptyOneStaysEmpty) {
  qrvtools::BattleArchiveSet set;
  set.Set(qrvtools::kBattleGaugePictureFile, ArchiveEntry::Packed(Bytes{1, 2, 3}));
  set.Set(qrvtools::kBattleHudChipFile, ArchiveEntry::Empty());
  set.Set(0x7010, ArchiveEntry::Empty());
  // An enemy whose sheet numbers already hold entries keeps them.
  qrvtools::EnemyKindSpec enemy = qrvtools::FixtureEnemy();
  enemy.chipFile = static_cast<std::uint16_t>(qrvtools::kFixtureUnitChipFile);
  enemy.patternFile = static_cast<std::uint16_t>(qrvtools::kFixtureUnitPatternFile);
  enemy.sheetWidth = 4;
  set.AddEnemyKind(0x2340, enemy);
  const std::map<FileId, ArchiveEntry> others = {
      {qrvtools::kBattleLayerChipFile, ArchiveEntry::Packed(Bytes{9})},
      {0x3001, ArchiveEntry::Packed(Bytes{7})}};
  const std::map<FileId, ArchiveEntry> entries = set.Entries(others);
  EXPECT_EQ(entries.at(qrvtools::kBattleGaugePictureFile).data, (Bytes{1, 2, 3}));
  EXPECT_EQ(entries.at(qrvtools::kBattleHudChipFile).kind, ArchiveEntry::Kind::kEmpty);
  EXPECT_EQ(entries.at(0x7010).kind, ArchiveEntry::Kind::kEmpty);
  EXPECT_EQ(entries.at(0x3001).data, Bytes{7});
  // The set's own entries win over the caller's.
  EXPECT_EQ(entries.at(qrvtools::kBattleLayerChipFile).data, qrvtools::LayerSheetChips());
  EXPECT_EQ(entries.at(qrvtools::kFixtureUnitPatternFile).data, qrvtools::UnitSheetPatterns(1, 2));
  EXPECT_EQ(entries.rbegin()->first, 0x718Cu);
}

}  // namespace
