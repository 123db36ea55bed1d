/*
 * Checks the drawn sample effects: that the pond animation plays back as its pictures, that a
 * written sample game returns each effect entry unchanged, and that chips and patterns agree with
 * each other. The small readers at the top pick words out of raw entry bytes, and the tests
 * combine them to follow a pattern's cells to the chips they name. The second test reads through
 * the game's archive code, so it sets the global DataFolder and later restores it. The others work
 * on entries in memory.
 */
#include "tools/sample_data/sample_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/effects/base/tile_animation_file.h"
#include "tests/support/temp_folder.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_flakes_wisps.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian; the top byte is cast before the shift so that it can't run into the sign bit of
// an int.
std::uint32_t Word(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Returns an int, so the "no chip" word compares as 0xFFFF and never as -1.
int Half(const Bytes& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

const Bytes& EntryBytes(const std::map<FileId, qrvtools::ArchiveEntry>& entries, FileId id) {
  // at() throws for an id that was not added, where [] would insert an empty entry. The result
  // refers into the map, so the map must outlive it.
  return entries.at(id).data;
}

// The rows of a chip entry's chip that show at least one pixel (mask word not all set).
std::vector<int> ShownRows(const Bytes& chips, int chip) {
  std::vector<int> rows;
  for (int row = 0; row < 16; ++row) {
    // Chips are 832 bytes apart and their rows 36, each row starting with its mask word. Row 3 of
    // chip 2 is read at 2 * 832 + 3 * 36 = 1772.
    if (Half(chips, static_cast<std::size_t>(chip) * 832 + static_cast<std::size_t>(row) * 36) !=
        0xFFFF) {
      rows.push_back(row);
    }
  }
  return rows;
}

// A pattern's cells in the file's order: column by column, each bottom cell first.
std::vector<int> PatternEntries(const Bytes& patterns, int pattern) {
  std::vector<int> cells;
  for (int i = 0; i < 16; ++i) {
    // A pattern is 16 two-byte cells, 32 bytes, so pattern 2 starts at byte 64.
    cells.push_back(Half(patterns, static_cast<std::size_t>(pattern) * 32 + 2 * i));
  }
  return cells;
}

TEST(SampleEffects, ThePondLoopsThroughThreeFramesChangingOnlyItsWater) {
  const std::vector<qrvtools::TileAnimationPicture> frames = qrvtools::SamplePondFrames();
  const auto deltas = qrvtools::TileAnimationDeltas(frames);
  ASSERT_EQ(deltas.size(), 3u);
  // Frame 0 is left out because it has to build the whole picture from black, not just the moving
  // water.
  for (int f = 1; f < 3; ++f) {
    int changed = 0;
    for (std::int16_t entry : deltas[f].entries) changed += entry >= 0 ? 1 : 0;
    EXPECT_GT(changed, 100) << f;  // the ripples move
    EXPECT_LT(changed, 320) << f;  // the grass and the shore stay
    // The top left tile must not change, so later frames hold no chip for it.
    EXPECT_EQ(deltas[f].entries[0], -1) << f;
  }
  const Bytes file = qrvtools::BuildTileAnimation(frames);
  const TileAnimationFile reader(file);
  ASSERT_EQ(reader.FrameCount(), 3);
  // Played from black, every frame shows the whole picture it was made from.
  qrvtools::TileAnimationPicture shown;
  TileAnimationFrame frame = reader.First();
  // Six steps are two rounds. The second one starts over frame 2's picture instead of black, which
  // tests the way back to frame 0.
  for (int step = 0; step < 6; ++step, frame = reader.Next(frame)) {
    for (int tile = 0; tile < TileAnimationFile::kTiles; ++tile) {
      const std::uint8_t* chip = TileAnimationFile::ChipOf(frame, tile);
      if (chip == nullptr) continue;
      for (int p = 0; p < 256; ++p) {
        // Tile 34 with p 20 is row 1 * 16 + 1 = 17 and column 2 * 16 + 4 = 36, so pixel 17 * 512 +
        // 36 = 8740.
        shown.pixels[static_cast<std::size_t>(tile / 32 * 16 + p / 16) * 512 + tile % 32 * 16 +
                     p % 16] = static_cast<std::uint16_t>(chip[2 * p] | chip[2 * p + 1] << 8);
      }
    }
    EXPECT_EQ(shown.pixels, frames[step % 3].pixels) << step;
  }
}

TEST(SampleEffects, TheSampleGameHoldsTheEffectEntriesAtTheirIndices) {
  std::map<FileId, qrvtools::ArchiveEntry> expected;
  qrvtools::AddSampleEffectEntries(expected);
  // Every effect's files of the sample, whichever effects they belong to.
  ASSERT_GE(expected.size(), 15u);

  qrvtest::TempFolder temp;
  // The game is written before the tables are loaded, as they are read from the files in this
  // folder.
  qrvtools::WriteSampleGame(temp.Path(), QRV_SAMPLE_SOURCE_DIR);
  const std::string previous = DataFolder;
  DataFolder = temp.Path();
  ArenaInit();
  ASSERT_TRUE(LoadArchiveTables());
  std::map<FileId, Bytes> read;
  for (const auto& [id, entry] : expected) {
    // Room for 64 bytes too many, so that a longer result fails the comparison instead of being
    // cut to fit.
    Bytes bytes(entry.data.size() + 64);
    std::uint32_t size = 0;
    ReadPackedFile(bytes.data(), bytes.size(), id, &size);
    bytes.resize(size);
    EXPECT_EQ(bytes, entry.data) << std::hex << id;
    read[id] = bytes;
  }
  // The checks below use the copies in read and no longer need the folder.
  DataFolder = previous;

  const Bytes& mask = read[qrvtools::kSampleWeatherMaskFile];
  EXPECT_EQ(Word(mask, 0), 256u);
  EXPECT_EQ(Word(mask, 4), 256u);
  // Two size words, one byte per pixel, then 512 palette entries of four bytes: 67,592 in all.
  EXPECT_EQ(mask.size(), 8 + 256 * 256 + 512 * 4u);
  const Bytes& palette = read[qrvtools::kSampleWeatherPaletteFile];
  EXPECT_EQ(Word(palette, 0), 512u);
  EXPECT_EQ(Word(palette, 4), 64u);
  // Two bytes of colour and one of alpha for each pixel.
  EXPECT_EQ(palette.size(), 8 + 512 * 64 * 3u);  // pixels and an alpha plane
  const Bytes& backdrop = read[qrvtools::kSampleCloudBackdropFile];
  EXPECT_EQ(Word(backdrop, 0), 512u);
  EXPECT_EQ(Word(backdrop, 4), 480u);
}

TEST(SampleEffects, TheSpriteEffectEntriesHoldTheirChipsAndPatterns) {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddSampleEffectEntries(entries);
  struct Counts {
    FileId chips;
    FileId patterns;  // 0: none
    // 0 leaves the count open, as for the flame, whose chips must still be whole and cover its
    // patterns' cells.
    std::size_t chipCount;
    std::size_t patternCount;
  };
  const Counts table[] = {
      {qrvtools::kSampleFlameChipFile, qrvtools::kSampleFlamePatternFile, 0, 4},
      {qrvtools::kSampleSteamChipFile, 0, 8, 0},
      {qrvtools::kSampleWaterChipFile, qrvtools::kSampleWaterPatternFile, 72, 16},
      {qrvtools::kSampleGlowChipFile, qrvtools::kSampleGlowPatternFile, 1, 1},
      {qrvtools::kSampleLinkChipFile, 0, 209, 0},
      {qrvtools::kSampleSplashChipFile, qrvtools::kSampleSplashPatternFile, 5, 5},
      {qrvtools::kSampleFlakeChipFile, 0, 4, 0},
      {qrvtools::kSampleWispChipFile, qrvtools::kSampleWispPatternFile, 6, 6},
  };
  for (const Counts& row : table) {
    const Bytes& chips = EntryBytes(entries, row.chips);
    // Must hold before the division, which would silently drop a partial chip.
    ASSERT_EQ(chips.size() % 832, 0u) << std::hex << row.chips;
    const std::size_t chipCount = chips.size() / 832;
    if (row.chipCount != 0) {
      EXPECT_EQ(chipCount, row.chipCount) << std::hex << row.chips;
    }
    if (row.patterns == 0) continue;
    const Bytes& patterns = EntryBytes(entries, row.patterns);
    // Stops the test on a wrong size, since PatternEntries reads its 32 bytes without a bounds
    // check.
    ASSERT_EQ(patterns.size(), row.patternCount * 32) << std::hex << row.patterns;
    // Every cell names a chip of the entry or none.
    for (std::size_t p = 0; p < row.patternCount; ++p) {
      for (int cell : PatternEntries(patterns, static_cast<int>(p))) {
        // 0xFFFF marks a cell without a chip, so it is let through before the range check.
        EXPECT_TRUE(cell == 0xFFFF || static_cast<std::size_t>(cell) < chipCount)
            << std::hex << row.patterns << " pattern " << p << " cell " << cell;
      }
    }
  }

  // Drawn as single sprites, the glow and the splash frames are their patterns' first cells.
  EXPECT_EQ(PatternEntries(EntryBytes(entries, qrvtools::kSampleGlowPatternFile), 0)[0], 0);
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(PatternEntries(EntryBytes(entries, qrvtools::kSampleSplashPatternFile), frame)[0],
              frame);
    // The pattern naming the chip is not enough; the chip must also have something drawn.
    EXPECT_FALSE(ShownRows(EntryBytes(entries, qrvtools::kSampleSplashChipFile), frame).empty());
  }

  // The water rings stay below the footprints, which are eight drawn chips from 64 on.
  const Bytes& water = EntryBytes(entries, qrvtools::kSampleWaterChipFile);
  for (int p = 0; p < 16; ++p) {
    for (int cell : PatternEntries(EntryBytes(entries, qrvtools::kSampleWaterPatternFile), p)) {
      // Keeps the two uses of this entry apart: ring patterns stay under the base, and the eight
      // prints above it fill the entry up to its 72 chips.
      EXPECT_TRUE(cell == 0xFFFF || cell < qrvtools::kSampleWaterPrintChipBase) << p;
    }
  }
  for (int direction = 0; direction < 8; ++direction) {
    EXPECT_FALSE(ShownRows(water, qrvtools::kSampleWaterPrintChipBase + direction).empty())
        << direction;
  }

  // Links: base + code spans 16 - code rows (at least one), other chips are empty.
  const Bytes& links = EntryBytes(entries, qrvtools::kSampleLinkChipFile);
  for (int chip = 0; chip < 209; ++chip) {
    // Codes run from 0 to 16 in both groups: chips 16 to 32 for rope and 192 to 208 for iron,
    // which is why the entry has 209 chips.
    const bool rope = chip >= 16 && chip <= 32;
    const bool iron = chip >= 192;
    const std::vector<int> rows = ShownRows(links, chip);
    if (!rope && !iron) {
      EXPECT_TRUE(rows.empty()) << chip;
      continue;
    }
    ASSERT_FALSE(rows.empty()) << chip;
    const int code = chip - (rope ? 16 : 192);
    // The span runs from the first shown row to the last, gaps included, and may be up to three
    // rows over its minimum. Code 10 must span 6 to 9 rows. Code 0 is held to 15 rather than 16,
    // and code 16 has a minimum of 0, so the check for empty rows above is what demands a row
    // there.
    EXPECT_GE(rows.back() - rows.front() + 1, std::min(16 - code, 15)) << chip;
    EXPECT_LE(rows.back() - rows.front() + 1, std::min(16 - code, 15) + 3) << chip;
  }

  // Every flame frame shows chips; the fountain texture is 256 x 256 with an alpha plane.
  for (int frame = 0; frame < 4; ++frame) {
    int shown = 0;
    for (int cell : PatternEntries(EntryBytes(entries, qrvtools::kSampleFlamePatternFile), frame)) {
      shown += cell != 0xFFFF ? 1 : 0;
    }
    EXPECT_GE(shown, 2) << frame;
  }
  const Bytes& texture = EntryBytes(entries, qrvtools::kSampleFountainTextureFile);
  EXPECT_EQ(Word(texture, 0), 256u);
  EXPECT_EQ(Word(texture, 4), 256u);
  // The same layout as the weather palette: 8 + 65,536 * 3 = 196,616 bytes.
  EXPECT_EQ(texture.size(), 8 + 256 * 256 * 3u);
}

}  // namespace
