// The sound-resource and cursor-sheet writers, byte by byte, and the seeds written with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/device_writers/cursor_sheet_writer.h"
#include "tools/device_writers/sound_resource_writer.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::BuildSoundResource;
using qrvtools::SoundHeaderOverride;

// Builds the 12 bytes expected ahead of the PCM: four zero bytes, then format and byte size, each
// lowest byte first. Header(0, 6) ends in 06 00 00 00.
Bytes Header(std::uint32_t format, std::uint32_t byteSize) {
  Bytes header(4, 0);
  for (std::uint32_t value : {format, byteSize}) {
    for (int shift = 0; shift < 32; shift += 8) {
      header.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  return header;
}

Bytes Join(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(SoundResourceWriter, WritesTheHeaderAndThePcmOfEachFormat) {
  // The values show how each width stores a sample. Formats 0 and 1 write two bytes, so -2 becomes
  // FE FF and three values take 6 bytes. Formats 2 and 3 keep just the low byte, so 0x1234 becomes
  // 34 and the size is 3.
  const std::vector<std::int32_t> values = {1, -2, 0x1234};
  const struct {
    std::uint32_t format;
    SoundHeaderOverride header;
    Bytes expected;
  } cases[] = {
      {0, {}, Join(Header(0, 6), {0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12})},
      {1, {}, Join(Header(1, 6), {0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12})},
      {2, {}, Join(Header(2, 3), {0x01, 0xFE, 0x34})},
      {3, {}, Join(Header(3, 3), {0x01, 0xFE, 0x34})},
      {3, {.byteSize = 2000}, Join(Header(3, 2000), {0x01, 0xFE, 0x34})},
      {1, {.format = 7}, Join(Header(7, 6), {0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12})},
  };
  // An override changes the header field alone. The PCM still follows c.format and the real
  // values, so a header claiming 2000 bytes is followed by three.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(BuildSoundResource(c.format, values, c.header), c.expected);
  }
  EXPECT_EQ(BuildSoundResource(1, {}), Header(1, 0));
  EXPECT_THROW(BuildSoundResource(4, values), std::invalid_argument);
}

TEST(CursorSheetWriter, WritesRecordsOf1824Bytes) {
  // A record holds 24 rows of 52 bytes, a 4-byte mask and 24 two-byte pixels. That makes 1248
  // bytes, and zeros fill the rest up to 1824. Opposite corners are set to pin down both ends of
  // the bit and pixel order.
  std::vector<qrvtools::CursorSheetImage> images(2);
  images[0].Set(0, 0, 0x7C00);
  images[1].Set(23, 23, 0x001F);
  const Bytes sheet = qrvtools::BuildCursorSheet(images);
  ASSERT_EQ(sheet.size(), 2u * 1824);
  // Record 0, row 0: column 0 opaque (bit 23 clear), then its pixel.
  EXPECT_EQ(Bytes(sheet.begin(), sheet.begin() + 6), (Bytes{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x7C}));
  // Record 0, row 1: all transparent.
  EXPECT_EQ(Bytes(sheet.begin() + 52, sheet.begin() + 56), (Bytes{0xFF, 0xFF, 0xFF, 0x00}));
  // Record 1, row 23: column 23 opaque (bit 0 clear), its pixel last in the row.
  const std::size_t row = 1824 + 23 * 52;
  EXPECT_EQ(Bytes(sheet.begin() + row, sheet.begin() + row + 4), (Bytes{0xFE, 0xFF, 0xFF, 0x00}));
  // Column 23 lies at 4 + 2 * 23 = 50 within its row.
  EXPECT_EQ(sheet[row + 50], 0x1F);
  EXPECT_EQ(sheet[row + 51], 0x00);
  // The bytes nothing reads are zero.
  for (std::size_t i = 1248; i < 1824; ++i) ASSERT_EQ(sheet[i], 0) << i;
}

TEST(CursorSheetWriter, TheSampleSheetHasAnImageForEveryCursor) {
  const std::vector<qrvtools::CursorSheetImage> images = qrvtools::SampleCursorImages();
  ASSERT_EQ(images.size(), 28u);
  for (int image = 0; image < 28; ++image) {
    int opaque = 0;
    for (const std::uint32_t mask : images[image].masks) {
      for (int column = 0; column < 24; ++column) opaque += (mask >> column & 1) == 0 ? 1 : 0;
    }
    // Images 18 and 19 must be fully transparent, and the other 26 need at least one opaque pixel.
    const bool blank = image == 18 || image == 19;
    EXPECT_EQ(opaque == 0, blank) << image;
  }
  // Each arrow reaches the side it points to: the up arrow the second row, the right one the
  // column before the last.
  auto opaqueAt = [&](int image, int x, int y) {
    // Column 0 is the mask's bit 23, hence 23 - x, and a clear bit means opaque.
    return (images[image].masks[y] >> (23 - x) & 1) == 0;
  };
  bool top = false;
  bool right = false;
  // One opaque pixel among positions 12 to 19 of the edge row or column is enough, so the arrow's
  // exact shape stays free.
  for (int i = 8; i < 16; ++i) {
    top = top || opaqueAt(2, i + 4, 1);
    right = right || opaqueAt(4, 22, i + 4);
  }
  EXPECT_TRUE(top);
  EXPECT_TRUE(right);
  EXPECT_TRUE(opaqueAt(9, 0, 0));
}

TEST(SoundSeeds, WritesEveryFormatAndTheFaults) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  ASSERT_EQ(qrvtools::RunSeedWriter("sound_resource", temp.Path(), errors), 0) << errors.str();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
    ++files;
    EXPECT_GE(entry.file_size(), 8u) << entry.path();
  }
  // A lower bound, so new seeds can be added without touching this test.
  EXPECT_GE(files, 12);
}

}  // namespace
