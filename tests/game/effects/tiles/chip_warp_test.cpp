// The shared warp of the distorted tiles: the source block taken from cell rows 80..83, the row
// table of the two waves, and the sixteen warped chips read through it.

#include "game/effects/tiles/chip_warp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "game/field/maps/map.h"
#include "tests/game/effects/tiles/chip_warp_fixture.h"
#include "tests/support/effect_bench.h"
#include "tests/support/map_chip_model.h"

namespace chipwarptest {
namespace {

using qrvtest::EffectBench;

// Block 33 starts at column 132, which wraps to column 4, and block -1 starts at 124, so both
// still name four whole columns of the map. Each pixel must equal the pattern FillBlock laid down
// with seed 3, except in the one chip whose cell is spoiled.
TEST(WarpCore, TheSourceIsTheBlocksChipsAndAChipTheMapLacksIsBlack) {
  for (const std::int32_t block : {0, 2, -1, 33}) {
    SCOPED_TRACE(block);
    WarpChipMap map;
    EffectBench bench(WarpCustomOptions(&map, 1));
    map.FillBlock(block, 3);
    // Chip 4000 is far past the map's 40 chips.
    map.Cell(ChipWarp::SourceColumn(block, 2), 81).lower = 4000;
    // Prefilled with 0xFFFF so that the black of the missing chip has to be written by
    // BuildSource; a skipped chip would leave the fill behind and fail.
    std::vector<std::uint16_t> source(ChipWarp::kPixels, 0xFFFF);
    ChipWarp::BuildSource(source.data(), map, block);
    for (std::int32_t y = 0; y < 64; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        // The spoiled cell is column 2 of the block in row 81, the second source row, so it covers
        // x 32..47 and y 16..31.
        const bool missing = x / 16 == 2 && y / 16 == 1;
        ASSERT_EQ(source[y * 64 + x], missing ? 0 : WarpSourcePixel(3, x, y)) << x << "," << y;
      }
    }
  }
}

// The column is 4 x block + chip, wrapped to 0..127: 4 x 32 + 1 = 129 gives 1, and 4 x -1 = -4
// gives 124 rather than a negative index.
TEST(WarpCore, SourceColumnsWrapAtTheMapsWidth) {
  EXPECT_EQ(ChipWarp::SourceColumn(0, 3), 3);
  EXPECT_EQ(ChipWarp::SourceColumn(31, 3), 127);
  EXPECT_EQ(ChipWarp::SourceColumn(32, 1), 1);
  EXPECT_EQ(ChipWarp::SourceColumn(-1, 0), 124);
  // Four times this block number does not fit in 32 bits; as a multiple of 128 it still has to
  // land on column 0.
  EXPECT_EQ(ChipWarp::SourceColumn(std::numeric_limits<std::int32_t>::min(), 0), 0);
  EXPECT_EQ(ChipWarp::SourceRow(3), 83);
}

// BuildSource fades a whole block in one call; the expected picture is put together from sixteen
// separate chip draws by the pixel model, and the two must match bit for bit.
TEST(WarpCore, AFadedSourceIsTheChipModelsFadeInBothLayouts) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565 ? "565" : "555");
    const pixel_model::Layout layout =
        rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
    for (const std::int32_t level : {1, 12, 32}) {
      WarpChipMap map;
      EffectBench bench(WarpCustomOptions(&map, 3, rgb565));
      map.FillBlock(0, 1);
      map.Cell(1, 80).lower = 4000;
      std::vector<std::uint16_t> actual(ChipWarp::kPixels);
      ChipWarp::BuildSource(actual.data(), map, 0, level);
      std::vector<std::uint16_t> expected(ChipWarp::kPixels);
      LockInfo target{nullptr, 64, 64, 64, expected.data()};
      for (std::int32_t r = 0; r < 4; ++r) {
        for (std::int32_t c = 0; c < 4; ++c) {
          // Cell (1, 80) has no chip, so its pixels stay zero. It is still drawn, which makes the
          // expected result whatever the model gives for a black chip at this level.
          MapChipPixels chip{};
          if (!(r == 0 && c == 1)) {
            for (int y = 0; y < 16; ++y) {
              // Chip numbers run row by row from the 1 given to FillBlock: r = 2, c = 3 is chip 1
              // + 8 + 3 = 12.
              for (int x = 0; x < 16; ++x) chip.pixels[y][x] = WarpChipPixel(1 + 4 * r + c, x, y);
            }
          }
          pixel_model::DrawMapChipFlt(layout, &target, 16 * c, 16 * r, chip, 0, level);
        }
      }
      EXPECT_EQ(actual, expected) << level;
    }
  }
}

TEST(WarpCore, TheRowTableFollowsTheWaveRules) {
  BuildSineTable();
  // One is 65,536 in this table. The hand-worked wave entries below rely on that peak at angle 64,
  // so the test stops here if the table is not filled.
  ASSERT_EQ(SineTable[64], 65'536);
  const struct {
    const char* name;
    WarpWaves waves;
    std::uint32_t clock;
    std::int32_t ox, oy;
  } cases[] = {
      {"still", {}, 123'456, 0, 0},
      {"one column-drift step", {.columnDrift = 256}, 256, 0, 0},
      {"one row-drift step", {.rowDrift = 256}, 256, 0, 0},
      {"ox moves the columns", {}, 0, -65'536 * 5, 0},
      {"oy moves the rows", {}, 0, 0, -65'536 * 3},
      {"both waves",
       {.columnDrift = 3,
        .rowDrift = -7,
        .columnAmplitude = 5,
        .rowAmplitude = 4,
        .columnFrequency = 3,
        .rowFrequency = 2,
        .columnPhaseSpeed = 40,
        .rowPhaseSpeed = 25},
       5'000,
       0,
       0},
      {"both waves with offsets",
       {.columnDrift = 3,
        .rowDrift = -7,
        .columnAmplitude = 5,
        .rowAmplitude = -4,
        .columnFrequency = 3,
        .rowFrequency = 2,
        .columnPhaseSpeed = 40,
        .rowPhaseSpeed = 25},
       9'000,
       70'000,
       -300'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChipWarp::RowTable actual = ChipWarp::BuildRowTable(c.waves, c.clock, c.ox, c.oy);
    const ChipWarp::RowTable expected = WarpTableModel(c.waves, c.clock, c.ox, c.oy);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(actual[i].columnOffset, expected[i].columnOffset) << i;
      EXPECT_EQ(actual[i].sourceRow, expected[i].sourceRow) << i;
    }
  }
  // The simple cases by hand, and one wave entry: row 1 with amplitude 5 at angle 4 x 16 x 1 = 64
  // (sine 1) shifts by 5; amplitude -2 takes row 1 from row 63.
  EXPECT_EQ(
      ChipWarp::BuildRowTable({.columnAmplitude = 5, .columnFrequency = 16}, 0)[1].columnOffset, 5);
  // Row 1 plus a shift of -2 is -1, which wraps at 64 to 63.
  EXPECT_EQ(ChipWarp::BuildRowTable({.rowAmplitude = -2, .rowFrequency = 16}, 0)[1].sourceRow, 63);
  // Drift times clock is 256 x 256 = 65,536, one whole pixel in 16.16. Row 10 stands for any row,
  // since drift does not depend on the row; the next check shows that column drift leaves the
  // source row alone.
  EXPECT_EQ(ChipWarp::BuildRowTable({.columnDrift = 256}, 256)[10].columnOffset, 1);
  EXPECT_EQ(ChipWarp::BuildRowTable({.columnDrift = 256}, 256)[10].sourceRow, 10);
  // The last row moved down by one would be row 64, so it wraps to 0.
  EXPECT_EQ(ChipWarp::BuildRowTable({.rowDrift = 256}, 256)[63].sourceRow, 0);
  // Offsets are 16.16 and count against the shift: -5 pixels in ox gives a column offset of +5.
  EXPECT_EQ(ChipWarp::BuildRowTable({}, 0, -65'536 * 5, 0)[0].columnOffset, 5);
  EXPECT_EQ(ChipWarp::BuildRowTable({}, 0, 0, -65'536 * 3)[0].sourceRow, 3);
}

// Products far past 32 bits wrap as the clock does, and every entry stays in the picture.
TEST(WarpCore, HugeParametersWrapAndStayInThePicture) {
  BuildSineTable();
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  const std::int32_t small = std::numeric_limits<std::int32_t>::min();
  // The fields alternate between column and row, so the column values get the largest integer and
  // the row values the smallest.
  const WarpWaves waves{big, small, big, small, big, small, big, small};
  const ChipWarp::RowTable a = ChipWarp::BuildRowTable(waves, 0xFFFF'FFFF, small, big);
  // Built a second time from the same input: the entries must depend on the arguments alone, even
  // where the products wrap.
  const ChipWarp::RowTable b = ChipWarp::BuildRowTable(waves, 0xFFFF'FFFF, small, big);
  for (int i = 0; i < 64; ++i) {
    // Both values pick a pixel in the 64 x 64 source, so one outside 0..63 would read beyond it.
    EXPECT_GE(a[i].columnOffset, 0);
    EXPECT_LT(a[i].columnOffset, 64);
    EXPECT_GE(a[i].sourceRow, 0);
    EXPECT_LT(a[i].sourceRow, 64);
    EXPECT_EQ(a[i].columnOffset, b[i].columnOffset);
    EXPECT_EQ(a[i].sourceRow, b[i].sourceRow);
  }
}

// The source is built once and warped twice. The second result is checked against the original
// pattern, so Warp must read the kept source and not its own earlier output.
TEST(WarpCore, EachWarpedChipReadsItsRowsThroughTheTable) {
  WarpChipMap map;
  EffectBench bench(WarpCustomOptions(&map, 1));
  map.FillBlock(0, 2);
  ChipWarp warp;
  ASSERT_TRUE(warp.Allocate());
  warp.Build(map, 0, 0);

  // Still waves: chip k is the source's block k.
  warp.Warp({}, 77'777);
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      ASSERT_EQ(WarpChipAt(warp.Warped(), x, y), WarpSourcePixel(2, x, y)) << x << "," << y;
    }
  }

  const WarpWaves waves{.columnDrift = 11,
                        .rowDrift = 5,
                        .columnAmplitude = 9,
                        .rowAmplitude = 6,
                        .columnFrequency = 1,
                        .rowFrequency = 3,
                        .columnPhaseSpeed = 17,
                        .rowPhaseSpeed = 30};
  // Neither offset is a whole number of pixels, so the fractions have to be carried through the
  // sum before it is cut to a pixel.
  warp.Warp(waves, 40'000, 12'345, -6'789);
  const ChipWarp::RowTable table = WarpTableModel(waves, 40'000, 12'345, -6'789);
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      // The row's offset is added to x and wraps at the right edge: offset 60 at x = 10 reads
      // column 70 - 64 = 6. The source row needs no wrap here because the table already holds it
      // in 0..63.
      const std::int32_t sx = (table[y].columnOffset + x) % 64;
      ASSERT_EQ(WarpChipAt(warp.Warped(), x, y), WarpSourcePixel(2, sx, table[y].sourceRow))
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace chipwarptest
