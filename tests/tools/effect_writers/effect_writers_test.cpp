/*
 * Builds effect files in memory with the writers, then checks them in two ways: byte by byte at
 * computed offsets, and by reading them back with the game's own readers. Animation pictures
 * become per-frame deltas, then a file, then pictures again through PlayBack, which must equal the
 * ones it began with. The archive test goes further and sends packed entries through a folder on
 * disk, so it has to point the global DataFolder at that folder before loading the tables and put
 * the old value back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/effects/base/tile_animation_file.h"
#include "tests/support/temp_folder.h"
#include "tools/effect_writers/effect_archive.h"
#include "tools/effect_writers/effect_fuzz_input.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/effect_writers/tile_animation_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::ArchiveEntry;
using qrvtools::TileAnimationPicture;

// Reads a little-endian word. The top byte is cast before its shift, because as a promoted int a
// byte of 0x80 or more shifted by 24 would reach the sign bit. The caller must keep at + 3 inside
// the vector.
std::uint32_t U32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Little-endian too: the bytes 34 12 give 0x1234.
std::uint16_t U16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Three frames of a small scene: a red bar two tiles wide that moves right by a tile a frame
// over a blue strip in the bottom row.
std::vector<TileAnimationPicture> MovingBar() {
  std::vector<TileAnimationPicture> frames(3);
  for (int f = 0; f < 3; ++f) {
    // y 304 is tile row 19, the last of the 20 rows that 640 tiles make at 32 a row.
    frames[f].Fill(0, 304, 512, 16, 0x001F);
    // In tiles the bar covers row 6, columns 2 + f and 3 + f, so frame 2 ends on columns 4 and 5.
    frames[f].Fill(32 + 16 * f, 96, 32, 16, 0x7C00);
  }
  return frames;
}

// Plays a file back as the own-picture mode does, from black: frame by frame, every chip an
// entry names drawn into its tile.
std::vector<TileAnimationPicture> PlayBack(const TileAnimationFile& file, int frames) {
  std::vector<TileAnimationPicture> shown;
  // Kept across frames on purpose: a frame holds only changed tiles, so the rest must still show
  // what earlier frames drew.
  TileAnimationPicture picture;
  TileAnimationFrame frame = file.First();
  // Next goes from the last frame back to the first, so frames may be larger than the file's frame
  // count.
  for (int f = 0; f < frames; ++f, frame = file.Next(frame)) {
    for (int tile = 0; tile < TileAnimationFile::kTiles; ++tile) {
      const std::uint8_t* chip = TileAnimationFile::ChipOf(frame, tile);
      if (chip == nullptr) continue;
      for (int p = 0; p < 256; ++p) {
        // Tile 33 with p 17 lands on x = 1 * 16 + 1 = 17 and y = 1 * 16 + 1 = 17.
        const std::size_t x = tile % 32 * 16 + p % 16;
        const std::size_t y = tile / 32 * 16 + p / 16;
        picture.pixels[y * 512 + x] =
            static_cast<std::uint16_t>(chip[2 * p] | chip[2 * p + 1] << 8);
      }
    }
    shown.push_back(picture);
  }
  return shown;
}

TEST(TileAnimationWriter, KeepsOnlyTheChangedTilesAndPlaysBackEveryFrameInALoop) {
  const std::vector<TileAnimationPicture> frames = MovingBar();
  const auto deltas = qrvtools::TileAnimationDeltas(frames);
  ASSERT_EQ(deltas.size(), 3u);
  struct Expected {
    std::vector<int> tiles;  // row 6 columns; the strip counts apart
    std::size_t chips;
  };
  // Frame 0 also sets the tiles the last frame leaves red (columns 4 and 5) back to black.
  const Expected expected[] = {{{2, 3, 4, 5}, 3}, {{2, 4}, 2}, {{3, 5}, 2}};
  // Frame 1 moves the bar from columns 2-3 to 3-4: column 2 turns black, 4 turns red and 3 stays
  // out, which takes two chips. Frame 0 needs three: red, black and the blue of the strip.
  for (int f = 0; f < 3; ++f) {
    std::vector<int> row6;
    int others = 0;
    for (int tile = 0; tile < 640; ++tile) {
      if (deltas[f].entries[tile] < 0) continue;
      if (tile / 32 == 6) {
        // The strip never changes, so only frame 0, which must build it from black, may hold its
        // tiles. In later frames they count as others and fail the test.
        row6.push_back(tile % 32);
      } else if (tile / 32 != 19 || f != 0) {
        ++others;
      }
    }
    EXPECT_EQ(row6, expected[f].tiles) << "frame " << f;
    EXPECT_EQ(others, 0) << "frame " << f;
    EXPECT_EQ(deltas[f].chips.size(), expected[f].chips) << "frame " << f;
  }
  // Equal tiles share one chip.
  for (int column = 0; column < 32; ++column) {
    EXPECT_EQ(deltas[0].entries[19 * 32 + column], deltas[0].entries[19 * 32]) << column;
  }
  // The loop above would also pass if no strip tile had a chip (all -1), so this makes sure there
  // is one.
  EXPECT_GE(deltas[0].entries[19 * 32], 0);
  EXPECT_EQ(deltas[0].entries[6 * 32 + 2], deltas[0].entries[6 * 32 + 3]);

  const Bytes file = qrvtools::BuildTileAnimation(frames);
  const TileAnimationFile reader(file);
  ASSERT_EQ(reader.FrameCount(), 3);
  // Seven frames are two full loops and one more step. Shown frames 3 and 6 are right only if
  // frame 0 also clears what frame 2 left behind.
  const std::vector<TileAnimationPicture> shown = PlayBack(reader, 7);
  for (int f = 0; f < 7; ++f) EXPECT_EQ(shown[f].pixels, frames[f % 3].pixels) << "frame " << f;
}

TEST(TileAnimationWriter, WritesTheHeaderFramesAndEndMarker) {
  qrvtools::TileAnimationDelta delta;
  delta.chips.resize(2);
  delta.chips[1][0] = 0x1234;
  // Entry 5 names the second chip; the other entries keep their default of -1.
  delta.entries[5] = 1;
  qrvtools::TileAnimationOptions options;
  options.header = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<qrvtools::TileAnimationDelta> deltas = {delta, qrvtools::TileAnimationDelta{}};
  const Bytes file = qrvtools::WriteTileAnimation(deltas, options);
  // The first frame follows the 8 header bytes: a 4-byte chip count, two chips of 256 pixels at
  // two bytes each, then 640 two-byte entries. That puts the second frame at 8 + 4 + 1024 + 1280 =
  // 2316.
  const std::size_t second = 8 + 4 + 2 * 512 + 1280;
  ASSERT_EQ(file.size(), second + 4 + 1280 + 4);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(U32(file, 8), 2u);
  EXPECT_EQ(U16(file, 12 + 512), 0x1234);
  EXPECT_EQ(U16(file, 12 + 1024 + 2 * 5), 1);
  // An entry without a chip, -1 in memory, is stored as 0xFFFF.
  EXPECT_EQ(U16(file, 12 + 1024 + 2 * 6), 0xFFFF);
  // A frame with no chips still has its count word and all 1280 bytes of entries.
  EXPECT_EQ(U32(file, second), 0u);
  // The marker stands where the next frame's chip count would be.
  EXPECT_EQ(U32(file, file.size() - 4), 0xFFFF'FFFFu);

  options.endMarker = false;
  // This word replaces the written count only. Both chips are still stored, so the size drops by
  // just the four bytes of the end marker.
  deltas[0].chipCountWord = 9;
  const Bytes bare = qrvtools::WriteTileAnimation(deltas, options);
  EXPECT_EQ(bare.size(), file.size() - 4);
  EXPECT_EQ(U32(bare, 8), 9u);

  std::vector<TileAnimationPicture> wrong(1);
  // One pixel short of a full picture is enough to be refused.
  wrong[0].pixels.pop_back();
  EXPECT_THROW(qrvtools::BuildTileAnimation(wrong), std::invalid_argument);
}

TEST(TileAnimationWriter, AOneFrameFileShowsItsTilesFromBlackEveryPeriod) {
  std::vector<TileAnimationPicture> frames(1);
  frames[0].Fill(16, 16, 16, 16, 0x03E0);
  const auto deltas = qrvtools::TileAnimationDeltas(frames);
  EXPECT_EQ(deltas[0].chips.size(), 1u);
  // The filled square is tile 1 * 32 + 1 = 33. In a loop of one, the frame before it is itself, so
  // comparing with that alone would find no change; the tile is kept because it differs from
  // black.
  EXPECT_EQ(deltas[0].entries[33], 0);
  const Bytes file = qrvtools::BuildTileAnimation(frames);
  const TileAnimationFile reader(file);
  ASSERT_EQ(reader.FrameCount(), 1);
  // The only frame is its own successor.
  EXPECT_EQ(reader.Next(reader.First()).offset, reader.First().offset);
  EXPECT_NE(TileAnimationFile::ChipOf(reader.Next(reader.First()), 33), nullptr);
}

TEST(EffectGrids, WordGridsAreWholeRowsOfLittleEndianWords) {
  const std::vector<std::uint16_t> entries = {0x0102, 0, 0xFFFF};
  const Bytes grid = qrvtools::BuildWordGrid(entries);
  // Grids grow in blocks of 640 words, 1280 bytes, padded with zeros: 3 words take one block, 641
  // take two, and none take no bytes at all.
  ASSERT_EQ(grid.size(), 1280u);
  EXPECT_EQ(U16(grid, 0), 0x0102);
  EXPECT_EQ(U16(grid, 4), 0xFFFF);
  EXPECT_EQ(U16(grid, 1278), 0);
  EXPECT_EQ(qrvtools::BuildWordGrid(std::vector<std::uint16_t>(641)).size(), 2560u);
  EXPECT_TRUE(qrvtools::BuildWordGrid({}).empty());
}

TEST(EffectGrids, SkyBeamCellsOfEachGroup) {
  struct Case {
    int group, column, row;
    std::size_t index;
  };
  // The cases fit a step of 5 words per column and 640 per row, with odd groups 160 words to the
  // right and each pair of groups 20 rows (12,800 words) further down. The last one is 25,760 + 13
  // * 640 + 13 * 5 = 34,145, and the entry count is one more.
  const Case cases[] = {{0, 0, 0, 0},      {1, 0, 0, 160},     {2, 0, 0, 12'800},
                        {3, 0, 0, 12'960}, {4, 0, 0, 25'600},  {5, 0, 0, 25'760},
                        {0, 1, 1, 645},    {5, 13, 13, 34'145}};
  for (const Case& c : cases) {
    EXPECT_EQ(qrvtools::SkyBeamEntryIndex(c.group, c.column, c.row), c.index)
        << c.group << " " << c.column << " " << c.row;
  }
  EXPECT_EQ(qrvtools::kSkyBeamEntries, 34'146u);
}

TEST(EffectGrids, GlowRowsAndTheWeatherMask) {
  std::vector<qrvtools::GlowRow> rows(16);
  // The last byte of the last row: 15 * 64 + 63 = 1023.
  rows[15][63] = 0xAB;
  const Bytes glow = qrvtools::BuildGlowRows(rows);
  ASSERT_EQ(glow.size(), 1024u);
  EXPECT_EQ(glow[1023], 0xAB);

  const Bytes plane = {0, 1, 2, 3, 4, 5};
  std::vector<qrvtools::WeatherPaletteEntry> palette(qrvtools::kWeatherPaletteEntries);
  palette[1] = {0x7FFF, 200, 0};
  palette[511] = {0x001F, 32, 0};
  const Bytes mask = qrvtools::BuildWeatherMask(3, 2, plane, palette);
  // Two size words, the 3 x 2 plane with a byte per pixel, then 512 palette entries of four bytes.
  ASSERT_EQ(mask.size(), 8 + 6 + 2048u);
  EXPECT_EQ(U32(mask, 0), 3u);
  EXPECT_EQ(U32(mask, 4), 2u);
  EXPECT_EQ(Bytes(mask.begin() + 8, mask.begin() + 14), plane);
  // Palette entry i starts at 14 + 4 * i, with its colour word first and the next value in the
  // byte after it.
  EXPECT_EQ(U16(mask, 14 + 4), 0x7FFF);
  EXPECT_EQ(mask[14 + 4 + 2], 200);
  EXPECT_EQ(U16(mask, 14 + 4 * 511), 0x001F);
  EXPECT_EQ(mask[14 + 4 * 511 + 2], 32);
  // A 3 x 3 mask needs nine plane bytes, and six are given.
  EXPECT_THROW(qrvtools::BuildWeatherMask(3, 3, plane, palette), std::invalid_argument);
}

TEST(EffectArchive, PlacesEntriesAtTheirIndicesAndReadsBackThroughTheArchiveReader) {
  std::map<FileId, ArchiveEntry> entries;
  const Bytes animation = qrvtools::BuildTileAnimation(MovingBar());
  const Bytes grid =
      qrvtools::BuildWordGrid(std::vector<std::uint16_t>(qrvtools::kSkyBeamEntries, 7));
  entries[0x6021] = ArchiveEntry::Packed(animation);
  entries[0x6040] = ArchiveEntry::Packed(grid);
  const std::vector<ArchiveEntry> placed = qrvtools::PlaceEffectEntries(entries);
  // The low digits of an id are its index, so 0x6040 makes the list 0x41 long, and the indices not
  // named become empty entries.
  ASSERT_EQ(placed.size(), 0x41u);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const bool used = i == 0x21 || i == 0x40;
    EXPECT_EQ(placed[i].kind == ArchiveEntry::Kind::kEmpty, !used) << i;
  }
  // An id of archive 5 is refused even when its entry is empty.
  entries[0x5021] = ArchiveEntry::Empty();
  EXPECT_THROW(qrvtools::PlaceEffectEntries(entries), std::invalid_argument);
  entries.erase(0x5021);

  qrvtest::TempFolder temp;
  const std::string previous = DataFolder;
  DataFolder = temp.Path();
  ArenaInit();
  // The folder is made with no entries first, then gets the effect archive; both must be on disk
  // before the tables are loaded.
  qrvtools::WriteDataFolder(temp.Path(), {});
  qrvtools::WriteArchiveFile(temp.Path() + "/EFFECT.dat", placed);
  ASSERT_TRUE(LoadArchiveTables());
  EXPECT_EQ(ArchiveEntryCount(6), 0x41u);
  for (const auto& [id, expected] : std::map<FileId, Bytes>{{0x6021, animation}, {0x6040, grid}}) {
    // The 16 spare bytes let a result that is too long show up in size instead of being cut to the
    // expected length.
    Bytes read(expected.size() + 16);
    std::uint32_t size = 0;
    ReadPackedFile(read.data(), read.size(), id, &size);
    read.resize(size);
    EXPECT_EQ(read, expected) << std::hex << id;
  }
  EXPECT_EQ(ArchiveFileSize(0x6022), 0u);
  DataFolder = previous;
}

TEST(EffectFuzzInput, SplitsWhatItBuildsAndReadsMissingFieldsAsZero) {
  const Bytes file = {9, 8, 7};
  // The second advance has all its bits set, so a lost byte or a sign mistake would show.
  const Bytes input = qrvtools::BuildTileAnimationFuzzInput(0x1234, {1, 0xFFFF'FFFFu, 3, 4}, file);
  const qrvtools::EffectFuzzInput split = qrvtools::SplitEffectFuzzInput(input);
  ASSERT_EQ(split.kind, qrvtools::EffectFileKind::kTileAnimation);
  const qrvtools::TileAnimationFuzzInput fields = qrvtools::SplitTileAnimationFuzzInput(split.body);
  EXPECT_EQ(fields.rate, 0x1234);
  EXPECT_EQ(fields.advances[1], 0xFFFF'FFFFu);
  EXPECT_EQ(fields.advances[3], 4u);
  EXPECT_EQ(Bytes(fields.file.begin(), fields.file.end()), file);

  // After the kind come the rate's two bytes and a lone 5. It is the low byte of the first
  // advance, whose other bytes read as zero, so the value is 5.
  const Bytes shortBody = {7, 0x34, 0x12, 5};  // kind 7 is kind 2; half an advance
  const qrvtools::EffectFuzzInput other = qrvtools::SplitEffectFuzzInput(shortBody);
  EXPECT_EQ(other.kind, qrvtools::EffectFileKind::kSkyGlowChips);
  const qrvtools::TileAnimationFuzzInput cut = qrvtools::SplitTileAnimationFuzzInput(other.body);
  EXPECT_EQ(cut.rate, 0x1234);
  EXPECT_EQ(cut.advances[0], 5u);
  EXPECT_EQ(cut.advances[1], 0u);
  EXPECT_TRUE(cut.file.empty());
  EXPECT_EQ(qrvtools::SplitEffectFuzzInput({}).body.size(), 0u);
}

}  // namespace
