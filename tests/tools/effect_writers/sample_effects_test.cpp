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

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Word(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(SampleEffects, ThePondLoopsThroughThreeFramesChangingOnlyItsWater) {
  const std::vector<qrvtools::TileAnimationPicture> frames = qrvtools::SamplePondFrames();
  const auto deltas = qrvtools::TileAnimationDeltas(frames);
  ASSERT_EQ(deltas.size(), 3u);
  for (int f = 1; f < 3; ++f) {
    int changed = 0;
    for (std::int16_t entry : deltas[f].entries) changed += entry >= 0 ? 1 : 0;
    EXPECT_GT(changed, 100) << f;  // the ripples move
    EXPECT_LT(changed, 320) << f;  // the grass and the shore stay
    EXPECT_EQ(deltas[f].entries[0], -1) << f;
  }
  const Bytes file = qrvtools::BuildTileAnimation(frames);
  const TileAnimationFile reader(file);
  ASSERT_EQ(reader.FrameCount(), 3);
  // Played from black, every frame shows the whole picture it was made from.
  qrvtools::TileAnimationPicture shown;
  TileAnimationFrame frame = reader.First();
  for (int step = 0; step < 6; ++step, frame = reader.Next(frame)) {
    for (int tile = 0; tile < TileAnimationFile::kTiles; ++tile) {
      const std::uint8_t* chip = TileAnimationFile::ChipOf(frame, tile);
      if (chip == nullptr) continue;
      for (int p = 0; p < 256; ++p) {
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
  ASSERT_EQ(expected.size(), 4u);

  qrvtest::TempFolder temp;
  qrvtools::WriteSampleGame(temp.Path(), QRV_SAMPLE_SOURCE_DIR);
  const std::string previous = DataFolder;
  DataFolder = temp.Path();
  ArenaInit();
  ASSERT_TRUE(LoadArchiveTables());
  std::map<FileId, Bytes> read;
  for (const auto& [id, entry] : expected) {
    Bytes bytes(entry.data.size() + 64);
    std::uint32_t size = 0;
    ReadPackedFile(bytes.data(), bytes.size(), id, &size);
    bytes.resize(size);
    EXPECT_EQ(bytes, entry.data) << std::hex << id;
    read[id] = bytes;
  }
  DataFolder = previous;

  const Bytes& mask = read[qrvtools::kSampleWeatherMaskFile];
  EXPECT_EQ(Word(mask, 0), 256u);
  EXPECT_EQ(Word(mask, 4), 256u);
  EXPECT_EQ(mask.size(), 8 + 256 * 256 + 512 * 4u);
  const Bytes& palette = read[qrvtools::kSampleWeatherPaletteFile];
  EXPECT_EQ(Word(palette, 0), 512u);
  EXPECT_EQ(Word(palette, 4), 64u);
  EXPECT_EQ(palette.size(), 8 + 512 * 64 * 3u);  // pixels and an alpha plane
  const Bytes& backdrop = read[qrvtools::kSampleCloudBackdropFile];
  EXPECT_EQ(Word(backdrop, 0), 512u);
  EXPECT_EQ(Word(backdrop, 4), 480u);
}

}  // namespace
