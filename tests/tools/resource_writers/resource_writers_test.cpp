// The chip-sheet, pattern, image, mask-image and frame-table writers, their command-line
// programs and the seeds of the two fuzz targets they feed.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/fuzz_inputs.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/netpbm.h"
#include "tools/resource_writers/writer_commands.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::ChipFields;
using qrvtools::NetpbmImage;

// Reads little-endian without a bounds check, so tests assert the size of the bytes first or know
// it from the input.
std::uint16_t U16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::int32_t I32(const Bytes& bytes, std::size_t at) {
  // The upper half is widened to unsigned before the shift, so a set top bit does not shift into
  // the sign of an int.
  return static_cast<std::int32_t>(U16(bytes, at) | static_cast<std::uint32_t>(U16(bytes, at + 2))
                                                        << 16);
}

// A 32x16 RGBA sheet: chip 0 at the left, chip 1 at the right.
NetpbmImage Sheet() {
  NetpbmImage sheet{32, 16, 4, Bytes(32 * 16 * 4, 0)};
  const auto set = [&](int x, int y, std::array<std::uint8_t, 4> rgba) {
    for (int k = 0; k < 4; ++k) sheet.samples[(y * 32 + x) * 4 + k] = rgba[k];
  };
  // The opaque background goes in first; the single pixels set after it overwrite it.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) set(x, y, {255, 128, 7, 255});
  }
  set(0, 0, {1, 2, 3, 0});                // row 0: pixel 0 hidden, the rest opaque
  set(3, 1, {8, 16, 24, 200});            // row 1: translucent
  set(5, 2, {0, 0, 0, 0});                // row 2: hidden only: still opaque
  set(16 + 15, 3, {255, 255, 255, 254});  // chip 1 row 3, last pixel
  return sheet;
}

TEST(ChipWriterTest, SheetsBecomeChipsLeftToRightWithMasksFlagsAndPixels) {
  const Bytes bytes = qrvtools::BuildChipSheet(Sheet());
  ASSERT_EQ(bytes.size(), 2 * qrvtools::kChipBytes);
  // A chip is 16 rows of 36 bytes (mask, flags, 16 pixels of two bytes) and then 256 alphas: 576 +
  // 256 = 832.
  const auto row = [&](int chip, int r) { return chip * 832 + r * 36; };
  // Mask bits run from the left, with pixel 0 in the top bit. Only alpha 0 sets one.
  EXPECT_EQ(U16(bytes, row(0, 0)), 0x8000);
  EXPECT_EQ(U16(bytes, row(0, 0) + 2), 0);
  EXPECT_EQ(U16(bytes, row(0, 1)), 0);
  // The flag speaks for the whole row: the translucent pixel is number 3, yet the top bit is set
  // and not 0x8000 >> 3.
  EXPECT_EQ(U16(bytes, row(0, 1) + 2), 0x8000);
  // Pixel 5 is hidden, giving 0x0400. Alpha 0 alone does not make a row translucent, so the flags
  // stay 0.
  EXPECT_EQ(U16(bytes, row(0, 2)), 0x8000 >> 5);
  EXPECT_EQ(U16(bytes, row(0, 2) + 2), 0);
  EXPECT_EQ(U16(bytes, row(1, 3)), 0);
  // Alpha 254 is already translucent; only 0 and 255 leave the flag clear.
  EXPECT_EQ(U16(bytes, row(1, 3) + 2), 0x8000);
  // Pixels c >> 3 per channel: (255, 128, 7) -> (31, 16, 0); (8, 16, 24) -> (1, 2, 3).
  EXPECT_EQ(U16(bytes, row(0, 0) + 4 + 2), 31 << 10 | 16 << 5 | 0);
  // The 4 skips mask and flags, and 3 * 2 reaches pixel 3.
  EXPECT_EQ(U16(bytes, row(0, 1) + 4 + 3 * 2), 1 << 10 | 2 << 5 | 3);
  EXPECT_EQ(U16(bytes, row(1, 3) + 4 + 15 * 2), 0x7FFF);
  // Alphas as given.
  EXPECT_EQ(bytes[576 + 0], 0);
  // Alphas lie 16 to a row, so this is row 1, pixel 3.
  EXPECT_EQ(bytes[576 + 16 + 3], 200);
  EXPECT_EQ(bytes[832 + 576 + 3 * 16 + 15], 254);
  EXPECT_EQ(bytes[832 + 576 + 100], 255);
}

TEST(ChipWriterTest, ChipsFieldByFieldKeepEveryBit) {
  ChipFields chip;
  chip.masks[15] = 0xA5A5;
  chip.flags[2] = 0x0001;
  chip.pixels[7][9] = 0xFFFF;
  chip.alphas[15][15] = 0x80;
  // The blank chip in front moves the filled one to byte 832, so the offsets also check the step
  // between chips.
  const Bytes bytes = qrvtools::BuildChips(std::array{ChipFields{}, chip});
  ASSERT_EQ(bytes.size(), 1664u);
  EXPECT_EQ(U16(bytes, 832 + 15 * 36), 0xA5A5);
  EXPECT_EQ(U16(bytes, 832 + 2 * 36 + 2), 0x0001);
  EXPECT_EQ(U16(bytes, 832 + 7 * 36 + 4 + 18), 0xFFFF);
  // The last alpha of the last chip is the last byte of the output.
  EXPECT_EQ(bytes[1663], 0x80);
}

TEST(ChipWriterTest, SheetsOfOtherShapesAreRefused) {
  // The first sheet is 15 rows high where a chip needs 16; the second has three channels and so no
  // alpha.
  EXPECT_THROW(qrvtools::BuildChipSheet(NetpbmImage{16, 15, 4, Bytes(16 * 15 * 4)}),
               std::invalid_argument);
  EXPECT_THROW(qrvtools::BuildChipSheet(NetpbmImage{16, 16, 3, Bytes(16 * 16 * 3)}),
               std::invalid_argument);
}

TEST(PatternWriterTest, VisualOrderIsWrittenColumnByColumnFromTheBottom) {
  qrvtools::PatternCells cells;
  // Each cell's value names its place, row times ten plus column: cell 6 is row 1, column 2 and
  // holds 12.
  for (int k = 0; k < 16; ++k) cells[k] = static_cast<std::uint16_t>(10 * (k / 4) + k % 4);
  cells[0] = qrvtools::kNoChip;
  const Bytes bytes = qrvtools::BuildPatterns(std::vector{cells});
  ASSERT_EQ(bytes.size(), 32u);
  // Entry 4c + (3 - r) holds visual row r, column c.
  const std::uint16_t expected[16] = {30, 20, 10, 0xFFFF, 31, 21, 11, 1,
                                      32, 22, 12, 2,      33, 23, 13, 3};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(U16(bytes, 2 * k), expected[k]) << k;
}

TEST(PatternWriterTest, TextGivesSixteenCellsPerPattern) {
  // Cells are separated by any white space and line breaks carry no meaning. A dash, 0xFFFF and
  // 65535 all stand for no chip, and # starts a comment, even after cells.
  const auto patterns = qrvtools::ParsePatternText(
      "# two patterns\n"
      "- 1 2 3\n4 5 6 7\n8 9 10 11\n12 13 14 0xFFFF\n"
      "0x10 - - -   - - - -   - - - -   - - - 65535  # the last cell\n");
  ASSERT_EQ(patterns.size(), 2u);
  EXPECT_EQ(patterns[0][0], qrvtools::kNoChip);
  EXPECT_EQ(patterns[0][10], 10);
  EXPECT_EQ(patterns[0][15], 0xFFFF);
  EXPECT_EQ(patterns[1][0], 16);
  EXPECT_EQ(patterns[1][15], 0xFFFF);
  // In turn: too few cells, a value beyond 16 bits, a word that is no number, and a negative
  // number.
  for (const char* bad : {"1 2 3", "65536 - - - - - - - - - - - - - - -",
                          "x - - - - - - - - - - - - - - -", "-1 - - - - - - - - - - - - - - -"}) {
    EXPECT_THROW(qrvtools::ParsePatternText(bad), std::invalid_argument) << bad;
  }
}

TEST(ImageWriterTest, ImagesHoldHeaderPixelsAndAlpha) {
  NetpbmImage picture{2, 1, 4, {255, 0, 8, 255, 16, 255, 31, 128}};
  const Bytes withAlpha = qrvtools::BuildImage(qrvtools::ImageFromNetpbm(picture, true));
  // Eight bytes of header, two pixels of two bytes and one alpha byte for each pixel.
  ASSERT_EQ(withAlpha.size(), 8u + 4 + 2);
  EXPECT_EQ(I32(withAlpha, 0), 2);
  EXPECT_EQ(I32(withAlpha, 4), 1);
  EXPECT_EQ(U16(withAlpha, 8), 31 << 10 | 0 << 5 | 1);
  // The second pixel (16, 255, 31) loses its low three bits per channel: (2, 31, 3).
  EXPECT_EQ(U16(withAlpha, 10), 2 << 10 | 31 << 5 | 3);
  EXPECT_EQ(withAlpha[12], 32);
  EXPECT_EQ(withAlpha[13], 16);  // (128 x 32 + 127) / 255
  const Bytes without = qrvtools::BuildImage(qrvtools::ImageFromNetpbm(picture, false));
  // Without alpha the plane is left out altogether, not filled with opaque values.
  EXPECT_EQ(without.size(), 12u);
  // The pairs sit at the rounding steps of (a x 32 + 127) / 255: 3 gives 223 / 255 = 0 and 4 gives
  // 255 / 255 = 1; 251 gives 31 and 252 gives 32.
  const struct {
    int from;
    int to;
  } alphas[] = {{0, 0},    {3, 0},    {4, 1},    {127, 16}, {128, 16},
                {250, 31}, {251, 31}, {252, 32}, {255, 32}};
  for (const auto& a : alphas) {
    EXPECT_EQ(qrvtools::AlphaTo32(static_cast<std::uint8_t>(a.from)), a.to) << a.from;
  }
  // Three pixels cannot fill a 2x2 image, and the next line has a width of zero.
  EXPECT_THROW(qrvtools::BuildImage({2, 2, {1, 2, 3}, {}}), std::invalid_argument);
  EXPECT_THROW(qrvtools::BuildImage({0, 2, {}, {}}), std::invalid_argument);
}

TEST(ImageWriterTest, MaskImagesAndFrameTables) {
  // The extra bytes follow the plane directly, with no length of their own in the header.
  const Bytes mask = qrvtools::BuildMaskImage(3, 2, Bytes{1, 2, 3, 4, 5, 6}, Bytes{9, 9});
  EXPECT_EQ(mask, (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 9, 9}));
  EXPECT_THROW(qrvtools::BuildMaskImage(3, 2, Bytes(5)), std::invalid_argument);

  // The leading bytes are padded with zeros to 12,288. Each list of 8-byte steps then ends in a
  // record starting with 0xFF, so two steps and an empty list take 3 + 1 records.
  const Bytes table = qrvtools::BuildFrameTable(
      Bytes{7, 7}, {{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 0, 0, 0, 0, 0, 0, 1}}, {}});
  ASSERT_EQ(table.size(), 12'288u + 4 * 8);
  EXPECT_EQ(table[1], 7);
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(table[12'288], 1);
  EXPECT_EQ(table[12'288 + 8], 9);
  EXPECT_EQ(table[12'288 + 16], 0xFF);
  EXPECT_EQ(table[12'288 + 24], 0xFF);
  EXPECT_THROW(qrvtools::BuildFrameTable(Bytes(12'289), {}), std::invalid_argument);
  // A step starting with 0xFF would read as the end of its list.
  EXPECT_THROW(qrvtools::BuildFrameTable({}, {{{0xFF, 0, 0, 0, 0, 0, 0, 0}}}),
               std::invalid_argument);
}

TEST(NetpbmTest, ReadsPamPpmAndPgmAndRefusesTheRest) {
  const NetpbmImage sheet = Sheet();
  const NetpbmImage back = qrvtools::ParseNetpbm(qrvtools::BuildPam(sheet));
  EXPECT_EQ(back.width, 32);
  EXPECT_EQ(back.height, 16);
  EXPECT_EQ(back.depth, 4);
  EXPECT_EQ(back.samples, sheet.samples);
  const std::string ppm = "P6\n# comment\n2 1\n255\n\x01\x02\x03\x04\x05\x06";
  const NetpbmImage picture = qrvtools::ParseNetpbm(Bytes(ppm.begin(), ppm.end()));
  EXPECT_EQ(picture.depth, 3);
  // The third channel of the second pixel is sample (0 * 2 + 1) * 3 + 2 = 5, whose value is 6.
  EXPECT_EQ(picture.Sample(1, 0, 2), 6);
  const std::string pgm = "P5 2 2 255\n\x01\x02\x03\x04";
  EXPECT_EQ(qrvtools::ParseNetpbm(Bytes(pgm.begin(), pgm.end())).depth, 1);
  // In turn: the text form of PPM, 16-bit samples, two of six sample bytes, and a tuple type that
  // contradicts the depth of four.
  for (const std::string& bad :
       {std::string("P3\n1 1\n255\n1 2 3"), std::string("P6\n2 1\n65535\n"),
        std::string("P6\n2 1\n255\n\x01\x02"),
        std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\n"
                    "TUPLTYPE RGB\nENDHDR\n\x01\x02\x03\x04")}) {
    EXPECT_THROW(qrvtools::ParseNetpbm(Bytes(bad.begin(), bad.end())), std::runtime_error);
  }
}

// --- Command-line programs ------------------------------------------------------------------

class WriterCommandTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return temp_.Path() + "/" + name; }
  void WriteFile(const char* name, const Bytes& bytes) const {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a command opens it.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Bytes ReadFile(const char* name) const {
    // A file that cannot be opened reads as empty, so a command that wrote nothing shows up as a
    // mismatch.
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  template <class Run>
  int Invoke(Run run, std::vector<std::string> args) {
    // The views point into args, which is held by value and outlives the call to run.
    std::vector<std::string_view> views(args.begin(), args.end());
    // Drops the messages of the previous call, so a test sees only those of the latest one.
    errors_.str("");
    return run(views, errors_);
  }

  qrvtest::TempFolder temp_;
  std::ostringstream errors_;
};

TEST_F(WriterCommandTest, ChipSheetWriterWritesWhatTheLibraryBuilds) {
  WriteFile("sheet.pam", qrvtools::BuildPam(Sheet()));
  EXPECT_EQ(Invoke(qrvtools::RunChipSheetWriter, {Path("sheet.pam"), Path("chips.bin")}), 0)
      << errors_.str();
  EXPECT_EQ(ReadFile("chips.bin"), qrvtools::BuildChipSheet(Sheet()));
  // Exit code 1 means the work failed, with the file named in the message; 2 means the arguments
  // were wrong, as with the missing output path below.
  EXPECT_EQ(Invoke(qrvtools::RunChipSheetWriter, {Path("missing.pam"), Path("x")}), 1);
  EXPECT_NE(errors_.str().find("missing.pam"), std::string::npos);
  EXPECT_EQ(Invoke(qrvtools::RunChipSheetWriter, {Path("sheet.pam")}), 2);
}

TEST_F(WriterCommandTest, PatternWriterReadsText) {
  const std::string text = "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 -\n";
  WriteFile("patterns.txt", Bytes(text.begin(), text.end()));
  EXPECT_EQ(Invoke(qrvtools::RunPatternWriter, {Path("patterns.txt"), Path("out.bin")}), 0)
      << errors_.str();
  EXPECT_EQ(ReadFile("out.bin"), qrvtools::BuildPatterns(qrvtools::ParsePatternText(text)));
  // Two cells do not make a pattern, so the parser's exception has to come out as exit code 1.
  WriteFile("bad.txt", Bytes{'1', ' ', '2'});
  EXPECT_EQ(Invoke(qrvtools::RunPatternWriter, {Path("bad.txt"), Path("out.bin")}), 1);
}

TEST_F(WriterCommandTest, ImageWriterWritesImagesAndMaskImages) {
  const NetpbmImage picture{2, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  WriteFile("picture.pam", qrvtools::BuildPam(picture));
  EXPECT_EQ(Invoke(qrvtools::RunImageWriter, {Path("picture.pam"), Path("image.bin")}), 0)
      << errors_.str();
  EXPECT_EQ(ReadFile("image.bin"), qrvtools::BuildImage(qrvtools::ImageFromNetpbm(picture, true)));
  EXPECT_EQ(
      Invoke(qrvtools::RunImageWriter, {"--no-alpha", Path("picture.pam"), Path("plain.bin")}), 0);
  // Header plus four pixels of two bytes, with no alpha plane.
  EXPECT_EQ(ReadFile("plain.bin").size(), 8u + 8);

  WriteFile("plane.pam", qrvtools::BuildPam(NetpbmImage{3, 1, 1, {7, 8, 9}}));
  WriteFile("table.bin", Bytes{1, 2, 3, 4});
  EXPECT_EQ(Invoke(qrvtools::RunImageWriter,
                   {"--mask", Path("plane.pam"), "--extra", Path("table.bin"), Path("mask.bin")}),
            0)
      << errors_.str();
  EXPECT_EQ(ReadFile("mask.bin"), (Bytes{3, 0, 0, 0, 1, 0, 0, 0, 7, 8, 9, 1, 2, 3, 4}));
  // A mask takes a picture of one channel; this one has four. That is a failure of the input (1),
  // while an unknown option is one of usage (2).
  EXPECT_EQ(Invoke(qrvtools::RunImageWriter, {"--mask", Path("picture.pam"), Path("m.bin")}), 1);
  EXPECT_EQ(Invoke(qrvtools::RunImageWriter, {"--bogus", Path("picture.pam"), Path("m.bin")}), 2);
}

// --- Fuzz inputs and seeds ------------------------------------------------------------------

TEST(FuzzInputTest, ChipSheetInputsSplitAsTheyWereBuilt) {
  // Neither length is a whole number of chips or patterns, so the split must return the bytes as
  // they are, without rounding.
  const Bytes chips(832 + 5, 1);
  const Bytes patterns(40, 2);
  // The positions are the ends of the allowed ranges: x from -64 to 655 and y from -64 to 495.
  const std::vector<qrvtools::ChipDrawCall> calls = {{3, 0xFFF0, -64, 495, 15, 32, 0x0020'1234},
                                                     {0, 0, 655, -64, 0, 0, 0}};
  const Bytes input = qrvtools::BuildChipSheetFuzzInput(chips, patterns, calls);
  const qrvtools::ChipSheetFuzzInput split = qrvtools::SplitChipSheetFuzzInput(input);
  EXPECT_EQ(Bytes(split.chips.begin(), split.chips.end()), chips);
  EXPECT_EQ(Bytes(split.patterns.begin(), split.patterns.end()), patterns);
  ASSERT_EQ(split.calls.size(), 2u);
  EXPECT_EQ(split.calls[0].chipBase, 0xFFF0);
  EXPECT_EQ(split.calls[0].x, -64);
  EXPECT_EQ(split.calls[0].y, 495);
  EXPECT_EQ(split.calls[0].fill, 0x0020'1234u);
  EXPECT_EQ(split.calls[1].x, 655);
  // Any bytes give draws inside the contract.
  Bytes noise(8, 0);
  // The eight zero bytes in front declare no chips, and the 14 bytes of 0xFF make exactly one
  // call.
  noise.resize(8 + 14, 0xFF);
  const qrvtools::ChipSheetFuzzInput any = qrvtools::SplitChipSheetFuzzInput(noise);
  EXPECT_TRUE(any.chips.empty());
  ASSERT_EQ(any.calls.size(), 1u);
  // 65,535 % 720 is 15, so x becomes -49. The remainder keeps x within 720 values from -64,
  // whatever the input.
  EXPECT_EQ(any.calls[0].x, -64 + 0xFFFF % 720);
  EXPECT_EQ(any.calls[0].y, -64 + 0xFFFF % 560);
  EXPECT_EQ(any.calls[0].coverShift, 15);
  EXPECT_EQ(any.calls[0].alpha, 255 % 33);
  // The upper half is reduced to 0 to 32, here 65,535 % 33 = 30, while the lower 16 bits pass
  // unchanged.
  EXPECT_EQ(any.calls[0].fill, (0xFFFFu % 33) << 16 | 0xFFFF);
}

}  // namespace
