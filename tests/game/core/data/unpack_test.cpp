#include "game/core/data/unpack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/core/packed_chains.h"

namespace {

using qrvtest::chains::Bytes;
using qrvtest::chains::Concat;
using qrvtest::chains::kMalformed;
using qrvtest::chains::kVectors;
using qrvtest::chains::MalformedCase;
using qrvtest::chains::Text;
using qrvtest::chains::VectorCase;

TEST(UnpackChain, DecodesTheVectors) {
  for (const VectorCase& c : kVectors) {
    SCOPED_TRACE(c.name);
    // The output is exactly as large as the data: the unpacker needs no spare room.
    Bytes output(c.expected.size());
    const ChainResult result = UnpackChain(c.chain, output);
    ASSERT_TRUE(result.Ok()) << result.fault << " at " << result.faultAt;
    EXPECT_EQ(result.size, c.expected.size());
    EXPECT_EQ(output, c.expected);
  }
}

TEST(UnpackChain, ContinuationByteIsTheBodysLastByte) {
  // The token count reaches S exactly at the continuation byte; the block takes S + 1 bytes,
  // so a second chain may follow directly.
  const Bytes chain = {0x08, 0x00, 0x05, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x00, 0xEE, 0xEE};
  Bytes output(5);
  const ChainResult result = UnpackChain(chain, output);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(output, Text("HELLO"));
}

TEST(UnpackChain, AnyNonZeroContinuationMeansAnotherBlock) {
  const Bytes chain = {0x04, 0x00, 0x41, 0x61, 0x7F, 0x04, 0x00, 0x41, 0x62, 0x00};
  Bytes output(10);
  const ChainResult result = UnpackChain(chain, output);
  ASSERT_TRUE(result.Ok()) << result.fault;
  EXPECT_EQ(output, Concat(Bytes(5, 'a'), Bytes(5, 'b')));
}

TEST(UnpackChain, RefusesMalformedChainsWithoutWritingPastTheCapacity) {
  constexpr std::uint8_t kGuard = 0xA5;
  constexpr std::size_t kGuardSize = 64;
  for (const MalformedCase& c : kMalformed) {
    SCOPED_TRACE(c.name);
    Bytes buffer(c.capacity + kGuardSize, kGuard);
    const ChainResult result = UnpackChain(c.chain, std::span(buffer.data(), c.capacity));
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.fault, nullptr);
    for (std::size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << i;
  }
}

TEST(UnpackChain, FillOfExactlyTheCapacityReads) {
  const Bytes chain = {0x05, 0x00, 0x5F, 0xFF, 0x2A, 0x00};
  Bytes output(4'099);
  const ChainResult result = UnpackChain(chain, output);
  ASSERT_TRUE(result.Ok()) << result.fault;
  EXPECT_EQ(output, Bytes(4'099, 0x2A));
}

TEST(UnpackChain, MalformedChainReportsWhereItWasFound) {
  // The second block holds the offset-0 reference; its token sits at chain offset 9.
  const Bytes chain = {0x06, 0x00, 0x03, 0x61, 0x62, 0x63, 0x01, 0x04, 0x00, 0x80, 0x00, 0x00};
  Bytes output(64);
  const ChainResult result = UnpackChain(chain, output);
  ASSERT_FALSE(result.Ok());
  EXPECT_EQ(result.faultAt, 9u);
  EXPECT_STREQ(result.fault, "back-reference with offset 0");
}

TEST(UnpackBlock, ReferencesCountFromTheEntryStartNotTheBlock) {
  // Block 2 alone: a reference of offset 3 is valid only because the entry already holds
  // three bytes from an earlier block.
  const Bytes body = {0x80, 0x03, 0x00};
  Bytes output = {'x', 'y', 'z', 0, 0, 0, 0};
  UnpackState state;
  state.body = body.data();
  state.blockSize = 4;
  state.entryStart = output.data();
  state.out = output.data() + 3;
  state.limit = output.data() + output.size();
  const std::optional<std::size_t> continuation = UnpackBlock(state);
  ASSERT_TRUE(continuation.has_value());
  EXPECT_EQ(*continuation, 2u);
  EXPECT_EQ(state.total, 7u);
  EXPECT_EQ(output, Text("xyzxyzx"));

  state.entryStart = output.data() + 1;
  state.out = output.data() + 3;
  EXPECT_FALSE(UnpackBlock(state).has_value());
  EXPECT_STREQ(state.fault, "back-reference before the entry's start");
}

}  // namespace
