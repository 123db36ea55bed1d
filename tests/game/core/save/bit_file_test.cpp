/*
 * Checks that bits are packed most significant first into bytes and come back the same way, over
 * memory and over a file. The writer cases compare the sink before and after Close, because a byte
 * can stay pending until a later call or the close sends it. The reader cases cover values that
 * straddle bytes and reads beyond the end, which give zeros and set a lasting failure.
 */
#include "game/core/save/bit_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/core/save/byte_stream.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using Bits = std::vector<std::pair<std::uint32_t, int>>;
using qrvtest::Hex;

struct WriteCase {
  const char* name;
  Bits bits;
  const char* beforeClose;  // bytes on the sink after the last WriteBits
  const char* afterClose;
};

TEST(BitFileWriterTest, WritesBytesByTheByteRules) {
  // In the last row the low 4 bits of 0xFFF0 are 0000 and the low 3 of 0xFFFF are 111; with one
  // bit of zero fill that is 00001110, or 0E.
  const WriteCase cases[] = {
      {"nothing", {}, "", "00"},
      {"one bit", {{1, 1}}, "", "80"},
      {"sixteen bits into an empty byte go out at once", {{0xABCD, 16}}, "AB CD", "AB CD 00"},
      {"a byte filled exactly stays pending", {{0x55, 7}, {1, 1}}, "", "AB"},
      {"eight bits stay pending too", {{0xFF, 8}}, "", "FF"},
      {"the pending byte goes out with the next call", {{0xFF, 8}, {0, 1}}, "FF", "FF 00"},
      {"a call ending on a byte boundary leaves an empty byte",
       {{0xA, 4}, {0xBCD, 12}},
       "AB CD",
       "AB CD 00"},
      {"nine bits", {{0x1FF, 9}}, "FF", "FF 80"},
      {"only the low n bits count", {{0xFFF0, 4}, {0xFFFF, 3}}, "", "0E"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySink sink;
    BitFileWriter writer;
    writer.Open(sink);
    for (const auto& [value, n] : c.bits) writer.WriteBits(value, n);
    EXPECT_EQ(Hex(sink.Bytes()), c.beforeClose);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(Hex(sink.Bytes()), c.afterClose);
  }
}

TEST(BitFileWriterTest, CloseReportsASinkThatFailed) {
  // Room for the two bytes of the call, not for the last byte of the close.
  MemorySink sink(2);
  BitFileWriter writer;
  writer.Open(sink);
  writer.WriteBits(0xABCD, 16);
  EXPECT_TRUE(writer.Good());
  // The 16 bits left an empty byte pending, and the sink has no room for it as a third byte.
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(Hex(sink.Bytes()), "AB CD");
}

TEST(BitFileWriterTest, WritesAndReadsAFile) {
  qrvtest::TempFolder folder;
  const std::string path = folder.Path() + "/bits";
  BitFileWriter writer;
  ASSERT_TRUE(writer.Open(path));
  writer.WriteBits(0x5, 3);
  writer.WriteBits(0x1234, 16);
  ASSERT_TRUE(writer.Close());

  BitFileReader reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.ReadBits(3), 0x5u);
  EXPECT_EQ(reader.ReadBits(16), 0x1234u);
  EXPECT_EQ(reader.ReadBits(5), 0u);  // the close's zero fill
  // 3 + 16 + 5 bits use up the three bytes exactly, which is no failure; the next bit is the first
  // one missing.
  EXPECT_FALSE(reader.Failed());
  reader.ReadBits(1);
  EXPECT_TRUE(reader.Failed());

  EXPECT_FALSE(writer.Open(folder.Path() + "/missing/bits"));
  EXPECT_FALSE(reader.Open(folder.Path() + "/missing/bits"));
}

TEST(BitFileReaderTest, ReadsMostSignificantBitFirstAcrossBytes) {
  // In bits 10110000 11011000 10101100. Split as 1, 8, 1, 8 and 6 they give the values below, and
  // the last read stops exactly at the end.
  const std::string bytes = "\xB0\xD8\xAC";
  MemorySource source(bytes);
  BitFileReader reader;
  reader.Open(source);
  EXPECT_EQ(reader.ReadBits(1), 1u);
  EXPECT_EQ(reader.ReadBits(8), 0x61u);
  EXPECT_EQ(reader.ReadBits(1), 1u);
  EXPECT_EQ(reader.ReadBits(8), 0x62u);
  EXPECT_EQ(reader.ReadBits(6), 0x2Cu);
  EXPECT_FALSE(reader.Failed());
}

TEST(BitFileReaderTest, PastTheEndBitsReadZeroAndTheReaderFails) {
  const std::string bytes = "\xFF";
  MemorySource source(bytes);
  BitFileReader reader;
  reader.Open(source);
  EXPECT_EQ(reader.ReadBits(4), 0xFu);
  // Four bits are left: they come first, the missing eight read as zero.
  EXPECT_EQ(reader.ReadBits(12), 0xF00u);
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.ReadBits(16), 0u);
  EXPECT_TRUE(reader.Failed());
}

}  // namespace
