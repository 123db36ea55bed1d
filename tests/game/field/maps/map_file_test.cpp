/*
 * Turns map, chip and composite files into cells and tables and checks the results. The files are
 * built in memory with the map writers, read by ExpandMapFile, AttachMapChips or AttachComposites,
 * and compared with literal values. Composites have to be attached to the table before the map is
 * expanded, because a composite cell takes its level mask from that table; ExpandedMap keeps this
 * order. The cases centre on the edges: numbers outside a table, counts out of range, and files
 * shorter or longer than their records.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/core/base/data_error.h"
#include "game/core/data/resource_read.h"
#include "tests/game/field/maps/map_fixture.h"
#include "tools/map_writers/map_writer.h"

namespace maptest {
namespace {

using qrvtools::MapFileCellFields;

// In the file cell, flag 0x02 makes the lower number a composite and 0x04 the upper one; the map
// then stores 1024 plus that number. Composite 2 therefore becomes chip 1026 and brings mask 7,
// which ExpandedMap gives it, while flag 0x01 adds 0x8000 to make 0x8007. Without the flag a lower
// number of 1030 falls back to chip 0, so a plain number can't pass for a composite.
TEST(MapFile, ExpandsEachFileCell) {
  const struct {
    const char* name;
    MapFileCellFields in;
    std::int32_t composites;
    MapCell out;  // x, y and textureOffset are checked apart
  } cases[] = {
      {"plain", {0, 0, 0, 12, 0xFFFF, 0xFFFF}, 3, {0, 1, 12, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"lower too big",
       {0, 0, 0, 1030, 0xFFFF, 0xFFFF},
       3,
       {0, 1, 0, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"composite lower",
       {0, 0, 0x02, 2, 0xFFFF, 0xFFFF},
       3,
       {0, 7, 1026, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"blocked composite",
       {0, 0, 0x03, 2, 0xFFFF, 0xFFFF},
       3,
       {0, 0x8007, 1026, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"upper", {4, 3, 0, 0, 40, 0xFFFF}, 3, {4, 1, 0, 40, 0, 0, 0, 0, 3, 0xFF, 0}},
      {"composite upper", {0, 2, 0x04, 0, 1, 0xFFFF}, 3, {0, 1, 0, 1025, 0, 0, 0, 0, 2, 0xFF, 0}},
      {"composite upper outside",
       {0, 9, 0x04, 0, 5, 0xFFFF},
       3,
       {0, 1, 0, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"extra ignored", {0, 0, 0x08, 0, 0xFFFF, 77}, 3, {0, 1, 0, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"extra none", {0, 0, 0, 0, 0xFFFF, 0xFFFF}, 3, {0, 1, 0, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"extra", {0, 0, 0, 0, 0xFFFF, 77}, 3, {0, 1, 0, 0xFFFF, 77, 0, 0, 0, 0, 0xFF, 0}},
      {"cell flags",
       {0, 0, 0xA0, 0, 0xFFFF, 0xFFFF},
       3,
       {0, 1, 0, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0xA0}},
      // A composite lower outside the table stands as plain chip 0; the blocked bit stays.
      {"composite lower outside",
       {0, 0, 0x03, 7, 0xFFFF, 0xFFFF},
       3,
       {0, 0x8001, 0, 0xFFFF, 0, 0, 0, 0, 0, 0xFF, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qrvtools::MapFileSpec spec;
    spec.Cell(5, 6) = c.in;
    LoadedFiles files;
    const auto map = ExpandedMap(spec, c.composites, files);
    const MapCell& cell = map->Cell(5, 6);
    EXPECT_EQ(cell.height, c.out.height);
    EXPECT_EQ(cell.levelMask, c.out.levelMask);
    EXPECT_EQ(cell.lower, c.out.lower);
    EXPECT_EQ(cell.upper, c.out.upper);
    EXPECT_EQ(cell.extra, c.out.extra);
    EXPECT_EQ(cell.upperLevel, c.out.upperLevel);
    EXPECT_EQ(cell.animSlot, c.out.animSlot);
    EXPECT_EQ(cell.cellFlags, c.out.cellFlags);
    EXPECT_EQ(cell.x, 5);
    EXPECT_EQ(cell.y, 6);
    // The offset repeats every four cells both ways, at 256 per place: (6 % 4 * 4 + 5 % 4) * 256 =
    // 9 * 256 = 2304.
    EXPECT_EQ(cell.textureOffset, 2304);
  }
}

TEST(MapFile, CopiesTheEffectEntriesWithTheCountKeptInRange) {
  const struct {
    std::int32_t count;
    std::int32_t expected;
  } cases[] = {{3, 3}, {-5, 0}, {300, 256}, {256, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    qrvtools::MapFileSpec spec;
    spec.AddAnimatedBlock(5, 2, 2, 3, 4, 1);
    spec.effects.resize(256);
    // Entry 0 keeps the animated block, and the last entry is marked to show that the copy reaches
    // it.
    spec.effects[255].kind = 9;
    spec.effects[255].params[15] = -77;
    spec.effectCount = c.count;
    LoadedFiles files;
    const auto map = ExpandedMap(spec, 0, files);
    EXPECT_EQ(map->mapEffectCount, c.expected);
    EXPECT_EQ(map->mapEffects[0].kind, 0);
    EXPECT_EQ(map->mapEffects[0].params[0], 5);
    EXPECT_EQ(map->mapEffects[0].params[5], 1);
    // Entry 255 arrives even with a count of 3 or 0: the count is clamped to 0 through 256 but
    // doesn't limit what is copied.
    EXPECT_EQ(map->mapEffects[255].kind, 9);
    EXPECT_EQ(map->mapEffects[255].params[15], -77);
  }
}

TEST(MapFile, AShortFileIsRefusedAndALongOneReadToItsSize) {
  qrvtools::MapFileSpec spec;
  spec.Cell(127, 99).lower = 33;
  std::vector<std::uint8_t> bytes = qrvtools::BuildMapFile(spec);
  ASSERT_EQ(bytes.size(), kMapFileSize);
  const MapChipTable table;
  auto map = std::make_unique<BaseMap>();
  const std::vector<std::uint8_t> shortFile(bytes.begin(), bytes.end() - 1);
  try {
    ExpandMapFile(*map, shortFile.data(), shortFile.size(), table, 0x3004);
    FAIL() << "a short map file was read";
  } catch (const DataError& error) {
    EXPECT_EQ(error.fileId, 0x3004u);
    EXPECT_EQ(error.reason, "map file size 145415, expected at least 145416");
  }
  // A trailing byte is ignored, since the size is a minimum. The same map object can take this
  // read after the refused one.
  bytes.push_back(0xEE);
  ExpandMapFile(*map, bytes.data(), bytes.size(), table, 0x3004);
  EXPECT_EQ(map->Cell(127, 99).lower, 33);
}

TEST(MapFile, ChipAndCompositeFilesGiveWholeRecords) {
  std::vector<qrvtools::MapChipFields> chips(
      3, qrvtools::MapChipFields::Solid(0x801F, 200, 0x80000002));
  chips[2].pixels[255] = 0x7C00;
  chips[2].alpha[0] = 7;
  std::vector<std::uint8_t> chipBytes = qrvtools::BuildMapChipFile(chips);
  // Five stray bytes are less than a chip record, so the count rounds down to 3.
  chipBytes.resize(chipBytes.size() + 5, 0xAB);
  std::vector<qrvtools::CompositeFields> composites(2);
  composites[1].chips[13] = 0x1234;
  composites[1].levelMask = 0x2001;
  std::vector<std::uint8_t> compositeBytes = qrvtools::BuildCompositeFile(composites);
  compositeBytes.push_back(0);
  // Two composites of 30 bytes and the stray byte, which leaves the count at 2.
  ASSERT_EQ(compositeBytes.size(), 61u);
  MapChipTable table;
  AttachMapChips(table, chipBytes.data(), chipBytes.size());
  AttachComposites(table, compositeBytes.data(), compositeBytes.size());
  ASSERT_EQ(table.chipCount, 3);
  ASSERT_EQ(table.compositeCount, 2);
  EXPECT_EQ(table.chips[0].flags, 0x80000002u);
  EXPECT_EQ(table.chips[1].pixels[17], 0x801F);
  EXPECT_EQ(table.chips[2].pixels[255], 0x7C00);
  EXPECT_EQ(table.chips[2].alpha[0], 7);
  EXPECT_EQ(table.chips[2].alpha[1], 200);
  EXPECT_EQ(table.composites[1].chips[13], 0x1234);
  EXPECT_EQ(table.composites[1].levelMask, 0x2001);
}

}  // namespace
}  // namespace maptest
