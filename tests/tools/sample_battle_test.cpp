// The sample's battle set: what the writer puts where, read back from the bytes it writes,
// and a battle on the battle fixture that loads it.
#include "tools/sample_data/sample_battle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/graphics/chip_set.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_hud_pictures.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/motion_library.h"
#include "tools/battle_writers/ring_sheet.h"
#include "tools/data_tables/table_writers.h"
#include "tools/map_writers/map_text.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_scenes.h"

namespace {

using SetBytes = std::vector<std::uint8_t>;
using BattleSetMap = std::map<FileId, qrvtools::ArchiveEntry>;

const std::filesystem::path kSampleSources = QRV_SAMPLE_SOURCE;

const BattleSetMap& BattleSetEntries() {
  static const BattleSetMap entries = qrvtools::SampleBattleEntries();
  return entries;
}

const SetBytes& BattleSetEntry(FileId id) {
  const auto it = BattleSetEntries().find(id);
  if (it == BattleSetEntries().end()) {
    ADD_FAILURE() << "no entry " << id;
    static const SetBytes none;
    return none;
  }
  return it->second.data;
}

int SetU16(const SetBytes& bytes, std::size_t at) { return bytes.at(at) | bytes.at(at + 1) << 8; }

// Chips of 832 bytes: 16 rows of {mask, flags, 16 pixels}, then 256 alphas.
int SampleChipCount(const SetBytes& chips) { return static_cast<int>(chips.size() / 832); }
int ShownPixels(const SetBytes& chips, int chip) {
  int shown = 0;
  for (int i = 0; i < 256; ++i)
    shown += chips.at(832 * static_cast<std::size_t>(chip) + 576 + i) != 0;
  return shown;
}
SetBytes ChipBytes(const SetBytes& chips, int chip) {
  const auto at = chips.begin() + 832 * chip;
  return SetBytes(at, at + 832);
}

// Patterns of 32 bytes, column by column from the left, each column's bottom chip first.
int SamplePatternCount(const SetBytes& patterns) { return static_cast<int>(patterns.size() / 32); }
int PatternCell(const SetBytes& patterns, int pattern, int row, int column) {
  return SetU16(patterns, 32 * static_cast<std::size_t>(pattern) +
                              2 * static_cast<std::size_t>(column * 4 + (3 - row)));
}

// The width (most chips in a row) and height (rows up to the top one with a chip) of a pattern,
// as the battle measures an enemy.
std::array<int, 2> MeasurePattern(const SetBytes& patterns, int pattern) {
  int width = 0;
  int height = 0;
  for (int row = 0; row < 4; ++row) {
    int count = 0;
    for (int column = 0; column < 4; ++column)
      count += PatternCell(patterns, pattern, row, column) != 0xFFFF;
    width = std::max(width, count);
    if (count > 0 && height == 0) height = 4 - row;
  }
  return {width, height};
}

// All chips a pattern shows, in cell order.
SetBytes PatternPixels(const SetBytes& chips, const SetBytes& patterns, int pattern) {
  SetBytes pixels;
  for (int cell = 0; cell < 16; ++cell) {
    const int chip = PatternCell(patterns, pattern, cell / 4, cell % 4);
    if (chip == 0xFFFF) continue;
    const SetBytes one = ChipBytes(chips, chip);
    pixels.insert(pixels.end(), one.begin(), one.end());
  }
  return pixels;
}

TEST(SampleBattleSet, TheSampleEntriesHoldTheWholeBattleSet) {
  const BattleSetMap& sample = qrvtools::SampleEntries();
  for (const auto& [id, entry] : BattleSetEntries()) {
    ASSERT_TRUE(sample.contains(id)) << id;
    EXPECT_EQ(sample.at(id).data, entry.data) << id;
  }
  for (const FileId id : {qrvtools::kBattleHudChipFile, qrvtools::kBattleSheetPatternFile,
                          qrvtools::kBattleMarkerChipFile, qrvtools::kBattleLayerChipFile,
                          qrvtools::kBattleLayerPatternFile, qrvtools::kBattleGaugePictureFile,
                          qrvtools::kBattleHudPictureFile, qrvtools::kBattleTexturePageFiles[0],
                          qrvtools::kBattleTexturePageFiles[1], qrvtools::kSpiritRecordFile,
                          static_cast<FileId>(qrvtools::kSampleWalkerKindFile),
                          static_cast<FileId>(qrvtools::kSampleBeastKindFile)}) {
    EXPECT_TRUE(BattleSetEntries().contains(id)) << id;
  }
  // The battle fixture's suggested enemy numbers stay free for the tests' own kinds.
  for (FileId id = qrvtools::kFixtureUnitChipFile; id <= qrvtools::kFixtureEnemyPatternFile; ++id) {
    EXPECT_FALSE(BattleSetEntries().contains(id)) << id;
  }
}

// The pool draws its numbers, letters, debris and shards from the HUD sheet by chip base.
TEST(SampleBattleSet, TheHudSheetHoldsThePoolsChipsAtTheirBases) {
  const SetBytes& chips = BattleSetEntry(qrvtools::kBattleHudChipFile);
  const SetBytes& patterns = BattleSetEntry(qrvtools::kBattleSheetPatternFile);
  ASSERT_EQ(SampleChipCount(chips), qrvtools::kHudSheetChips);
  ASSERT_EQ(SamplePatternCount(patterns), qrvtools::kHudSheetChips);
  for (int p = 0; p < qrvtools::kHudSheetChips; ++p) EXPECT_EQ(PatternCell(patterns, p, 3, 0), p);

  std::set<int> drawn;
  const auto run = [&](int first, int count) {
    for (int chip = first; chip < first + count; ++chip) drawn.insert(chip);
  };
  run(qrvtools::kHudDebrisChip, 4);
  run(qrvtools::kHudShardChip, qrvtools::kHudShardChips);
  for (const int base : qrvtools::kHudDigitBases) run(base, 10);
  run(qrvtools::kHudMissChip, 4);
  run(qrvtools::kHudDrainLabelChip, 3);
  run(qrvtools::kHudStatusIconChip, qrvtools::kHudStatusIcons);
  run(qrvtools::kHudCommandIconChip, qrvtools::kHudCommandIcons);
  for (int chip = 0; chip < qrvtools::kHudSheetChips; ++chip) {
    EXPECT_EQ(ShownPixels(chips, chip) > 0, drawn.contains(chip)) << "chip " << chip;
  }
  // Ten different digits in each set, the sets told apart by colour; the two S of MISS alike.
  std::set<SetBytes> zeros;
  for (const int base : qrvtools::kHudDigitBases) {
    std::set<SetBytes> digits;
    for (int d = 0; d < 10; ++d) digits.insert(ChipBytes(chips, base + d));
    EXPECT_EQ(digits.size(), 10u) << base;
    zeros.insert(ChipBytes(chips, base));
  }
  EXPECT_EQ(zeros.size(), std::size(qrvtools::kHudDigitBases));
  EXPECT_EQ(ChipBytes(chips, qrvtools::kHudMissChip + 2),
            ChipBytes(chips, qrvtools::kHudMissChip + 3));
  EXPECT_NE(ChipBytes(chips, qrvtools::kHudMissChip), ChipBytes(chips, qrvtools::kHudMissChip + 1));
}

TEST(SampleBattleSet, TheMarkerSheetShareThePatternsWithRingsShadowsAndTheEntrance) {
  const SetBytes& chips = BattleSetEntry(qrvtools::kBattleMarkerChipFile);
  ASSERT_EQ(SampleChipCount(chips), qrvtools::kHudSheetChips);
  for (const int first : {qrvtools::kMarkerLargeRingChip, qrvtools::kMarkerSmallRingChip}) {
    for (int n = 0; n < 5; ++n) EXPECT_GT(ShownPixels(chips, first + n), 0) << first + n;
  }
  for (int n = 0; n < 4; ++n) {
    EXPECT_GT(ShownPixels(chips, qrvtools::kMarkerWideShadowChip + n), 0) << n;
    EXPECT_GT(ShownPixels(chips, qrvtools::kMarkerEntranceChip + n), 0) << n;
  }
  EXPECT_EQ(ShownPixels(chips, 5), 0);
  // The layer sheet is the command ring's.
  EXPECT_EQ(SampleChipCount(BattleSetEntry(qrvtools::kBattleLayerChipFile)),
            static_cast<int>(qrvtools::LayerSheetChips().size() / 832));
  EXPECT_EQ(SamplePatternCount(BattleSetEntry(qrvtools::kBattleLayerPatternFile)),
            qrvtools::kLayerSheetPatterns);
}

// Pictures: {i32 width, i32 height, RGB555 pixels}.
// The actions' sheet: every pattern an orb of four chips, a run of eight growing and the
// sixty-four orbs all different.
TEST(SampleBattleSet, TheEffectSheetShowsGrowingOrbs) {
  const SetBytes& chips = BattleSetEntry(static_cast<FileId>(qrvtools::kSampleEffectChipFile));
  const SetBytes& patterns =
      BattleSetEntry(static_cast<FileId>(qrvtools::kSampleEffectPatternFile));
  ASSERT_EQ(SampleChipCount(chips), 256);
  ASSERT_EQ(SamplePatternCount(patterns), qrvtools::kSampleEffectPatterns);
  std::set<SetBytes> orbs;
  for (int p = 0; p < qrvtools::kSampleEffectPatterns; ++p) {
    const int chip = PatternCell(patterns, p, 2, 0);
    EXPECT_EQ(PatternCell(patterns, p, 2, 1), chip + 1) << p;
    EXPECT_EQ(PatternCell(patterns, p, 3, 0), chip + 16) << p;
    EXPECT_EQ(PatternCell(patterns, p, 3, 1), chip + 17) << p;
    EXPECT_EQ(PatternCell(patterns, p, 0, 0), 0xFFFF) << p;
    if (p < 64) orbs.insert(ChipBytes(chips, chip + 17));
    if (p % 8 != 0) {
      // The lower right quarter of the orb fills more pixels as it grows.
      const int smaller = PatternCell(patterns, p - 1, 3, 1);
      EXPECT_GE(ShownPixels(chips, chip + 17), ShownPixels(chips, smaller)) << p;
    }
  }
  EXPECT_EQ(orbs.size(), 64u);
}

TEST(SampleBattleSet, PicturesHaveTheSizesTheBattleReads) {
  const struct {
    FileId id;
    int width, height;
  } pictures[] = {{qrvtools::kBattleGaugePictureFile, 64, 256},
                  {qrvtools::kBattleHudPictureFile, 640, 480},
                  {qrvtools::kBattleTexturePageFiles[0], 256, 256},
                  {qrvtools::kBattleTexturePageFiles[1], 256, 256}};
  for (const auto& picture : pictures) {
    const SetBytes& bytes = BattleSetEntry(picture.id);
    EXPECT_EQ(SetU16(bytes, 0), picture.width) << picture.id;
    EXPECT_EQ(SetU16(bytes, 4), picture.height) << picture.id;
    EXPECT_EQ(bytes.size(), 8u + 2u * picture.width * picture.height) << picture.id;
  }
  // The gauge's bars: full, damage and empty rows differ; the rows between them are black.
  const SetBytes& gauge = BattleSetEntry(qrvtools::kBattleGaugePictureFile);
  const auto pixel = [&](int x, int y) {
    return SetU16(gauge, 8 + 2 * static_cast<std::size_t>(y * 64 + x));
  };
  EXPECT_NE(pixel(4, 1), pixel(4, 17));
  EXPECT_NE(pixel(4, 17), pixel(4, 33));
  EXPECT_EQ(pixel(4, 8), 0);
  for (const int y : {48, 64, 80, 96, 112, 176}) EXPECT_NE(pixel(4, y + 2), 0) << y;
}

// Each kind's record points at its sheet, whose 24 patterns measure the kind's size and show
// idle, entrance, collapse and strike poses that differ.
TEST(SampleBattleSet, EnemyKindsAreWalkerAndBeastOnTheirOwnSheets) {
  const struct {
    qrvtools::EnemyKindSpec kind;
    FileId record;
    int width, height;
  } kinds[] = {{qrvtools::SampleWalker(), qrvtools::kSampleWalkerKindFile, 2, 3},
               {qrvtools::SampleBeast(), qrvtools::kSampleBeastKindFile, 3, 3}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind.name);
    const SetBytes& record = BattleSetEntry(k.record);
    ASSERT_EQ(record.size(), qrvtools::kEnemyKindRecordSize);
    EXPECT_EQ(SetU16(record, 2 * qrvtools::kStatsUnitKindWord), 1);
    EXPECT_EQ(SetU16(record, 2 * qrvtools::kStatsChipFileWord), k.kind.chipFile);
    EXPECT_EQ(SetU16(record, 2 * qrvtools::kStatsPatternFileWord), k.kind.patternFile);
    EXPECT_EQ(SetU16(record, 2 * qrvtools::kStatsActionWord), qrvtools::kSampleStrikeMagic);

    const SetBytes& chips = BattleSetEntry(k.kind.chipFile);
    const SetBytes& patterns = BattleSetEntry(k.kind.patternFile);
    ASSERT_EQ(SamplePatternCount(patterns), qrvtools::kUnitSheetPatterns);
    std::set<SetBytes> poses;
    for (int p = 0; p < qrvtools::kUnitSheetPatterns; ++p) {
      EXPECT_EQ(MeasurePattern(patterns, p), (std::array<int, 2>{k.width, k.height})) << p;
      for (int cell = 0; cell < 16; ++cell) {
        const int chip = PatternCell(patterns, p, cell / 4, cell % 4);
        if (chip != 0xFFFF) {
          EXPECT_LT(chip, SampleChipCount(chips)) << p;
        }
      }
      poses.insert(PatternPixels(chips, patterns, p));
    }
    // Idle frames by facing, the entrance, the collapse and the strike all differ; only the
    // spare pattern 12 repeats an idle frame.
    EXPECT_EQ(poses.size(), static_cast<std::size_t>(qrvtools::kUnitSheetPatterns - 1));
    EXPECT_EQ(PatternPixels(chips, patterns, 12), PatternPixels(chips, patterns, 6));
  }
}

TEST(SampleBattleSet, TheSpiritFitsTheSpiritSlotsSheet) {
  const SetBytes& record = BattleSetEntry(qrvtools::kSpiritRecordFile);
  ASSERT_EQ(record.size(), qrvtools::kSpiritRecordSize);
  EXPECT_EQ(SetU16(record, 2 * qrvtools::kStatsLevelWord), 0) << "grade 0";
  EXPECT_EQ(SetU16(record, 2 * qrvtools::kStatsUnitKindWord), 2);
  const SetBytes& chips = BattleSetEntry(SetU16(record, 2 * qrvtools::kStatsChipFileWord));
  const SetBytes& patterns = BattleSetEntry(SetU16(record, 2 * qrvtools::kStatsPatternFileWord));
  // A spirit slot's sheet holds 80 chips and 24 patterns.
  EXPECT_LE(SampleChipCount(chips), 80);
  EXPECT_EQ(SamplePatternCount(patterns), 24);
  EXPECT_EQ(MeasurePattern(patterns, 0), (std::array<int, 2>{2, 3}));
}

// The sample game's scenes carry the motion library the battle fixture runs.
TEST(SampleBattleSet, SceneCompanionsAreTheBattleMotionLibrary) {
  BattleSetMap entries;
  qrvtools::AddSampleSceneEntries(entries, kSampleSources);
  const qrvtools::MotionLibrary& library = qrvtools::FixtureMotionLibrary();
  EXPECT_EQ(entries.at(0x1025).data, library.postures);
  EXPECT_EQ(entries.at(0x1026).data, library.motions);
  EXPECT_EQ(entries.at(0x2169).data, SetBytes{0x00});

  BattleSetMap missing;
  EXPECT_THROW(qrvtools::AddSampleMotionEntries(missing, kSampleSources / "no-such-folder"),
               std::runtime_error);
}

// The town's battles stand their enemies on open grass of the town map, apart.
TEST(SampleBattleSet, TownBattlesPlaceTheirEnemiesOnTheTownsGrass) {
  std::ifstream in(kSampleSources / "maps" / "town.txt");
  std::ostringstream text;
  text << in.rdbuf();
  const qrvtools::MapText town = qrvtools::ParseMapText(text.str(), kSampleSources / "maps");
  const qrvtools::TableSet tables = qrvtools::SampleTables();
  const int expected[][2] = {{qrvtools::kSampleWalkerKindFile, 1},
                             {qrvtools::kSampleWalkerKindFile, 3},
                             {qrvtools::kSampleBeastKindFile, 2}};
  ASSERT_EQ(tables.battles.size(), 6u * 102);
  const SetBytes battles(tables.battles.begin(), tables.battles.end());
  for (int b = 0; b < 3; ++b) {
    const std::size_t at = 102 * static_cast<std::size_t>(qrvtools::kSampleTownBattles[b]);
    SCOPED_TRACE(b);
    EXPECT_EQ(SetU16(battles, at + 2 * 3), expected[b][0]);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(SetU16(battles, at + 2 * (3 + k)), 0xFFFF);
    const int width = expected[b][0] == qrvtools::kSampleWalkerKindFile ? 2 : 3;
    int placed = 0;
    std::set<std::pair<int, int>> taken;
    for (int p = 0; p < 6; ++p) {
      const std::size_t w = at + 2 * (11 + 5 * static_cast<std::size_t>(p));
      if (SetU16(battles, w + 8) == 0xFFFF) continue;
      ++placed;
      const int x = SetU16(battles, w);
      const int y = SetU16(battles, w + 2);
      EXPECT_EQ(SetU16(battles, w + 4), 2) << "the grass's walking level";
      for (int dx = -1; dx <= width; ++dx) {
        const qrvtools::MapFileCellFields& cell =
            town.spec.cells[static_cast<std::size_t>(y * qrvtools::kMapWriterColumns + x + dx)];
        EXPECT_EQ(cell.height, 1) << x + dx << "," << y;
        EXPECT_EQ(cell.flags & qrvtools::kCellBlocked, 0) << x + dx << "," << y;
        EXPECT_TRUE(taken.insert({x + dx, y}).second) << "overlap at " << x + dx << "," << y;
      }
    }
    EXPECT_EQ(placed, expected[b][1]);
  }
}

// The sample's own set in place of the fixture's sheets, records and motion library: each
// town battle starts, its enemies stand measured at their kind's size and the spirit slots
// read the sample spirit; no read retries (the fixture fails the test on one).
class SampleBattleOnFixtureTest : public testing::TestWithParam<int> {};

struct SampleBattleSeen {
  int frames = 0;
  std::int32_t hudChips = 0, markerChips = 0, layerChips = 0;
  std::vector<std::array<int, 2>> enemySizes;
  int spiritChipFile = -1;
};
SampleBattleSeen sampleBattleSeen;

void WatchSampleBattle(void*) {
  SampleBattleSeen& seen = sampleBattleSeen;
  if (seen.frames++ != 0) return;
  seen.hudChips = CurrentBattle->hudSheet->chipCount;
  seen.markerChips = CurrentBattle->markerSheet->chipCount;
  seen.layerChips = CurrentBattle->layerSheet->chipCount;
  for (int slot = 8; slot < 14; ++slot) {
    const BattleUnit& unit = *CurrentBattle->units[slot];
    if ((unit.flags & 0x1) != 0) continue;
    seen.enemySizes.push_back({unit.Width(), unit.Height()});
  }
  seen.spiritChipFile = CurrentBattle->units[4]->stats.Word(qrvtools::kStatsChipFileWord);
}

TEST_P(SampleBattleOnFixtureTest, TownBattleStartsOnTheSamplesSet) {
  qrvtest::BattleFixtureOptions options;
  options.leaderX = 19;
  options.leaderY = 24;
  options.leaderDirection = 2;
  options.command.battle = static_cast<std::int16_t>(qrvtools::kSampleTownBattles[GetParam()]);
  qrvtest::BattleFixture fixture(options);
  fixture.archives().tables.battles = qrvtools::SampleTables().battles;
  BattleSetMap set = qrvtools::SampleBattleEntries();
  qrvtools::AddSampleMotionEntries(set, kSampleSources);
  for (auto& [id, entry] : set) fixture.SetEntry(id, std::move(entry));
  fixture.Load();
  sampleBattleSeen = {};
  BattleTesting.onTurnFrame = &WatchSampleBattle;
  BattleTesting.maxTurnFrames = 2;
  const qrvtest::BattleRunResult run = fixture.Run();
  EXPECT_EQ(run.result, 3) << "the turn limit's retreat";
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);

  const SampleBattleSeen& seen = sampleBattleSeen;
  ASSERT_GT(seen.frames, 0);
  EXPECT_EQ(seen.hudChips, qrvtools::kHudSheetChips);
  EXPECT_EQ(seen.markerChips, qrvtools::kHudSheetChips);
  EXPECT_EQ(seen.layerChips, static_cast<std::int32_t>(qrvtools::LayerSheetChips().size() / 832));
  const std::vector<std::array<int, 2>> sizes[] = {
      {{2, 3}}, {{2, 3}, {2, 3}, {2, 3}}, {{3, 3}, {3, 3}}};
  EXPECT_EQ(seen.enemySizes, sizes[GetParam()]);
  EXPECT_EQ(seen.spiritChipFile, qrvtools::kSampleSpiritChipFile) << "the sample spirit";
}

INSTANTIATE_TEST_SUITE_P(TownBattles, SampleBattleOnFixtureTest, testing::Values(0, 1, 2));

}  // namespace
