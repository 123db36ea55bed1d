/*
 * Drives the effect text format from statements to finished archive. The first two tests call the
 * parser directly, checking the bytes each kind of statement yields and the line named in each
 * error. The last runs the whole writer command, then finds an entry through the archive's offset
 * table, unpacks it and compares it with the same animation built in code. Input files live in a
 * temporary folder, which the parser is given to resolve the picture and blob names.
 */
#include "tools/effect_writers/effect_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/data/archive_format.h"
#include "game/core/data/unpack.h"
#include "game/effects/base/tile_animation_file.h"
#include "tests/support/temp_folder.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/effect_writers/effect_writer_command.h"
#include "tools/effect_writers/tile_animation_writer.h"
#include "tools/resource_writers/netpbm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::ArchiveEntry;

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so callers check the size before indexing.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives every sample of every channel the same value, so a test can predict any byte converted
// from the picture.
qrvtools::NetpbmImage Picture(int width, int height, int depth, std::uint8_t value) {
  qrvtools::NetpbmImage image;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.samples.assign(static_cast<std::size_t>(width) * height * depth, value);
  return image;
}

TEST(EffectText, DescribesEveryKindOfEntry) {
  qrvtest::TempFolder temp;
  WriteFile(temp.Path() + "/plane.pam", qrvtools::BuildPam(Picture(4, 2, 1, 9)));
  WriteFile(temp.Path() + "/palette.pam", qrvtools::BuildPam(Picture(512, 1, 4, 255)));
  WriteFile(temp.Path() + "/sky.pam", qrvtools::BuildPam(Picture(8, 4, 3, 0)));
  WriteFile(temp.Path() + "/blob.bin", Bytes{1, 2, 3});
  const std::string text =
      "# a pond\n"
      "tile-animation 0x6021\n"
      "frame\n"
      "rect 0 0 16 16 0x7FFF\n"
      "frame\n"
      "rect 16 0 16 16 0x001F\n"
      "entry 1 7 5\n"
      "chip-count 1 1000\n"
      "no-end-marker\n"
      "mask 0x6038 plane.pam palette.pam\n"
      "image 0x6030 sky.pam\n"
      "word-grid 0x6040 3\n"
      "set 1 0x1234 7\n"
      "glow-rows 0x6046 16\n"
      "set 1023 0xAB\n"
      "chip-records 0x603F\n"
      "chip 0x7C00\n"
      "chip 0x03E0 128\n"
      "raw 0x6001 blob.bin\n";
  const auto entries = qrvtools::ParseEffectText(text, temp.Path());
  ASSERT_EQ(entries.size(), 7u);
  // Entries come out marked for packing while their data is still plain, which is why the checks
  // below can index it directly.
  for (const auto& [id, entry] : entries) EXPECT_EQ(entry.kind, ArchiveEntry::Kind::kPacked) << id;

  // Frame 0: tile 0 white and tile 1 black (blue in the last frame); frame 1: tile 1 blue,
  // its entry 7 naming chip 5 and its chip count lying; no end marker.
  const Bytes& animation = entries.at(0x6021).data;
  // After 8 bytes, each frame has a 4-byte chip count, 512 bytes per chip and a grid of 640 words
  // (1280 bytes). Frame 0 stores two chips and frame 1 one, so the second frame starts at 8 + 4 +
  // 1024 + 1280 = 2316.
  ASSERT_EQ(animation.size(), 8 + (4 + 2 * 512 + 1280) + (4 + 512 + 1280u));
  const std::size_t second = 8 + 4 + 2 * 512 + 1280;
  EXPECT_EQ(animation[second] | animation[second + 1] << 8, 1000);
  // Grid entry 7 is 14 bytes past the count and the single chip.
  EXPECT_EQ(animation[second + 4 + 512 + 14], 5);
  const TileAnimationFile file(animation);
  EXPECT_EQ(file.FrameCount(), 1);  // the second frame does not fit its count
  EXPECT_EQ(file.First().chipCount, 2);
  EXPECT_NE(TileAnimationFile::ChipOf(file.First(), 1), nullptr);

  const Bytes& mask = entries.at(0x6038).data;
  // Eight bytes of header, the 4 x 2 plane at one byte a pixel, then 512 palette entries of 4
  // bytes. The palette therefore starts at byte 16, with a 15-bit colour followed by its alpha.
  ASSERT_EQ(mask.size(), 8 + 8 + 2048u);
  EXPECT_EQ(mask[8], 9);
  EXPECT_EQ(mask[16] | mask[17] << 8, 0x7FFF);
  EXPECT_EQ(mask[18], 255);
  EXPECT_EQ(entries.at(0x6030).data.size(), 8 + 8 * 4 * 2u);
  const Bytes& grid = entries.at(0x6040).data;
  ASSERT_EQ(grid.size(), 1280u);
  // One set statement fills consecutive words: index 1 gets 0x1234 at bytes 2 and 3, index 2 gets
  // 7 at byte 4.
  EXPECT_EQ(grid[2] | grid[3] << 8, 0x1234);
  EXPECT_EQ(grid[4], 7);
  // Here set counts bytes, not words, so 1023 is the last valid index.
  EXPECT_EQ(entries.at(0x6046).data.size(), 1024u);
  EXPECT_EQ(entries.at(0x6046).data[1023], 0xAB);
  const Bytes& chips = entries.at(0x603F).data;
  ASSERT_EQ(chips.size(), 2 * 772u);
  EXPECT_EQ(chips[4] | chips[5] << 8, 0x7C00);
  // A record is 4 bytes, 512 of pixels and 256 of alpha, 772 in all. The second chip's alpha of
  // 128 thus begins 516 bytes into its record.
  EXPECT_EQ(chips[772 + 516], 128);
  EXPECT_EQ(entries.at(0x6001).data, (Bytes{1, 2, 3}));
}

TEST(EffectText, ErrorsNameTheLine) {
  // Several cases sit just past a limit: a grid has words 0 to 639, so 640 fails, and 256 does not
  // fit a glow byte. The line number expected is that of the offending statement, counted from 1.
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      {"rect 0 0 1 1 0\n", "line 1"},
      {"tile-animation 0x6021\nrect 0 0 1 1 0\n", "line 2: rect before the first frame"},
      {"word-grid 0x5040 3\n", "line 1: not a file of EFFECT.dat"},
      {"word-grid 0x6040 1\nset 640 1\n", "line 2: set past the end"},
      {"glow-rows 0x6046 1\nset 0 256\n", "line 2"},
      {"image 0x6030 missing.pam\n", "line 1"},
      {"word-grid 0x6040 1\nword-grid 0x6040 1\n", "line 2: the file is given twice"},
      {"tile-animation 0x6021\nframe\nentry 0 640 1\n", "line 3"},
      {"chip-records 0x603F\nchip 1 2 3\n", "line 2: unexpected 3"},
      {"weather 0x6038\n", "line 1: unknown statement weather"},
  };
  qrvtest::TempFolder temp;
  for (const auto& c : cases) {
    try {
      qrvtools::ParseEffectText(c.text, temp.Path());
      // Reached only if parsing succeeded. An exception of another type escapes the handler and
      // fails the test as well.
      ADD_FAILURE() << c.text;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
          << c.text << " -> " << error.what();
    }
  }
}

TEST(EffectWriterProgram, WritesTheArchiveWithEntriesAtTheirIndices) {
  qrvtest::TempFolder temp;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // writer reads it.
  std::ofstream(temp.Path() + "/effects.txt") << "tile-animation 0x6021\nframe\nrect 0 0 8 8 1\n"
                                                 "word-grid 0x6003 1\n";
  const std::string out = temp.Path() + "/EFFECT.dat";
  std::ostringstream errors;
  std::vector<std::string> keep = {temp.Path() + "/effects.txt", out};
  // The views point into the strings of keep, so they must not be used once keep is reassigned
  // below.
  const std::vector<std::string_view> views(keep.begin(), keep.end());
  ASSERT_EQ(qrvtools::RunEffectWriter(views, errors), 0) << errors.str();
  const Bytes archive = ReadFile(out);
  ASSERT_GE(archive.size(), 16u + 4 * 0x23);
  // The count is the highest index plus one: 0x6021 takes index 0x21, giving 0x22 entries.
  EXPECT_EQ(archive[8] | archive[9] << 8, 0x22);
  // The table at byte 16 has one offset more than there are entries, so entry i spans offset(i) to
  // offset(i + 1). Equal neighbours mean an unused index.
  const auto offset = [&](std::size_t i) {
    return static_cast<std::uint32_t>(archive[16 + 4 * i] | archive[17 + 4 * i] << 8 |
                                      archive[18 + 4 * i] << 16 | archive[19 + 4 * i] << 24);
  };
  for (std::size_t i = 0; i < 0x22; ++i) {
    const bool used = i == 0x03 || i == 0x21;
    EXPECT_EQ(offset(i + 1) != offset(i), used) << i;
  }
  // Unpacking needs room set aside beforehand; the buffer is then cut to the size reported so that
  // the comparison covers exactly the entry.
  Bytes unpacked(1 << 16);
  const ChainResult result =
      UnpackChain(std::span(archive.data() + offset(0x21), offset(0x22) - offset(0x21)), unpacked);
  ASSERT_TRUE(result.Ok()) << result.fault;
  unpacked.resize(result.size);
  std::vector<qrvtools::TileAnimationPicture> frames(1);
  frames[0].Fill(0, 0, 8, 8, 1);
  EXPECT_EQ(unpacked, qrvtools::BuildTileAnimation(frames));

  // A wrong argument count returns 2, while text that fails to parse returns 1 and reports its
  // line.
  EXPECT_EQ(qrvtools::RunEffectWriter(std::vector<std::string_view>{"one"}, errors), 2);
  std::ofstream(temp.Path() + "/bad.txt") << "frame\n";
  keep = {temp.Path() + "/bad.txt", out};
  const std::vector<std::string_view> bad(keep.begin(), keep.end());
  std::ostringstream badErrors;
  EXPECT_EQ(qrvtools::RunEffectWriter(bad, badErrors), 1);
  EXPECT_NE(badErrors.str().find("line 1"), std::string::npos) << badErrors.str();
}

}  // namespace
