/*
 * Packs made-up byte strings with each method under several body limits, unpacks the result with
 * the game's own UnpackChain and compares it with the data that went in. Between the two steps
 * ExpectBlocks walks the packed chain on its own, so a framing mistake shows even where the
 * unpacker would accept it. Further tests pin the exact bytes of an empty entry, set ceilings on
 * the packed size of repetitive data and check which body limits throw.
 */
#include "tools/archive/packer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/core/data/unpack.h"
#include "tools/archive/payload.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qrvtools::PackMethod;
using qrvtools::PackOptions;

// The seed fixes the sequence, so a failing input is the same on each run. Each byte is the low
// eight bits of one draw.
Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Random bytes in which the first 64 recur `distance` bytes later (distance 1 is a run).
Bytes RecurringAt(std::size_t distance) {
  Bytes out = RandomBytes(distance + 64 + 32, static_cast<std::uint32_t>(distance));
  // The copy must run upwards: below distance 64 it reads bytes it has just written. With distance
  // 1, out[0] spreads through out[64], a run of 65 equal bytes.
  for (std::size_t i = 0; i < 64; ++i) out[distance + i] = out[i];
  return out;
}

// A back-reference followed directly by a fill of `fill` bytes.
Bytes ReferenceThenFill(std::size_t fill) {
  Bytes out = RandomBytes(48, static_cast<std::uint32_t>(fill));
  out.insert(out.end(), out.begin(), out.begin() + 24);
  out.insert(out.end(), fill, 0x5A);
  return Concat(out, RandomBytes(8, 99));
}

// A 3-byte pattern repeated 1,000 times: copies with offset 3 and long lengths.
Bytes Pattern1000() {
  Bytes out;
  for (int i = 0; i < 1000; ++i) out.insert(out.end(), {'a', 'b', 'c'});
  return out;
}

struct Input {
  std::string name;
  Bytes data;
};

std::vector<Input> RoundTripInputs() {
  std::vector<Input> inputs = {
      {"Empty", {}},
      {"OneByte", {0x42}},
      {"Random31", RandomBytes(31, 1)},
      {"Random32", RandomBytes(32, 2)},
      {"Random8191", RandomBytes(8191, 3)},
      {"Random8192", RandomBytes(8192, 4)},
      {"Abc1000", Pattern1000()},
      {"Random300K", RandomBytes(300'000, 5)},
      {"BenchmarkPayload", qrvtools::MakeBenchmarkPayload()},
  };
  for (std::size_t n : {3, 4, 19, 20, 4099, 4100, 14, 29, 30, 4109, 4110, 100'000}) {
    // Different bytes on both sides keep the run at exactly n: Run3 is 1, 2, three times 0x77,
    // then 3.
    inputs.push_back({"Run" + std::to_string(n), Concat(Concat({1, 2}, Bytes(n, 0x77)), {3})});
  }
  for (std::size_t distance : {1, 255, 256, 8191, 8192}) {
    inputs.push_back({"RecurAt" + std::to_string(distance), RecurringAt(distance)});
  }
  for (std::size_t fill = 4; fill <= 19; ++fill) {
    inputs.push_back({"ReferenceThenFill" + std::to_string(fill), ReferenceThenFill(fill)});
  }
  return inputs;
}

const char* MethodName(PackMethod method) {
  switch (method) {
    case PackMethod::kTokens:
      return "tokens";
    case PackMethod::kBits:
      return "bits";
    case PackMethod::kAlternating:
      return "alternating";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

// Checks the chain's framing: every body within the limit, methods as asked.
void ExpectBlocks(const Bytes& chain, const PackOptions& options) {
  // A failed ASSERT leaves only this helper; the calling test still goes on to unpack the chain.
  std::size_t pos = 0;
  std::size_t index = 0;
  for (;;) {
    ASSERT_LE(pos + 2, chain.size());
    // Little-endian, and one more than the number of bytes that follow it. In 04 00 20 00 00 the
    // size is 4 and three bytes follow, the last being the continuation.
    const std::size_t blockSize = chain[pos] | chain[pos + 1] << 8;
    // At least two bytes must follow, so the method byte read below is never the continuation
    // byte.
    ASSERT_GE(blockSize, 3u);
    ASSERT_LE(blockSize - 1, options.bodyLimit);
    ASSERT_LE(pos + 2 + blockSize - 1, chain.size());
    const bool bits = chain[pos + 2] == 0;
    // Alternating chains start with tokens at index 0, so their bits blocks appear only once a
    // chain has a second block.
    const bool wantBits = options.method == PackMethod::kBits ||
                          (options.method == PackMethod::kAlternating && index % 2 == 1);
    ASSERT_EQ(bits, wantBits) << "block " << index;
    const std::uint8_t continuation = chain[pos + 2 + blockSize - 2];
    pos += 2 + blockSize - 1;
    ++index;
    if (continuation == 0) break;
  }
  // Nothing may trail the block that ends the chain.
  EXPECT_EQ(pos, chain.size());
}

TEST(Pack, RoundTripsThroughTheGamesUnpacker) {
  const std::vector<Input> inputs = RoundTripInputs();
  for (PackMethod method : {PackMethod::kTokens, PackMethod::kBits, PackMethod::kAlternating}) {
    // The braced list needs a single element type, hence the explicit std::size_t. The small
    // limits split the longer inputs into many blocks.
    for (std::size_t limit : {qrvtools::kMaxBodyLimit, std::size_t{16}, std::size_t{40}}) {
      for (const Input& input : inputs) {
        SCOPED_TRACE(input.name + " " + MethodName(method) + " limit " + std::to_string(limit));
        const PackOptions options{method, limit};
        const Bytes chain = qrvtools::Pack(input.data, options);
        ExpectBlocks(chain, options);
        // Exactly the data's size: nothing may be written past it.
        Bytes output(input.data.size());
        const ChainResult result = UnpackChain(chain, output);
        ASSERT_TRUE(result.Ok()) << result.fault << " at " << result.faultAt;
        ASSERT_EQ(result.size, input.data.size());
        ASSERT_TRUE(output == input.data);
      }
    }
  }
}

TEST(Pack, EmptyEntriesAreOneMinimalBlock) {
  EXPECT_EQ(qrvtools::Pack({}, {PackMethod::kTokens}), (Bytes{0x04, 0x00, 0x20, 0x00, 0x00}));
  EXPECT_EQ(qrvtools::Pack({}, {PackMethod::kBits}), (Bytes{0x05, 0x00, 0x00, 0x03, 0x00, 0x00}));
}

TEST(Pack, FindsMatchesAndRuns) {
  const Bytes block = RandomBytes(4096, 7);
  Bytes repeated;
  for (int i = 0; i < 8; ++i) repeated = Concat(repeated, block);
  const Bytes flat(64 * 1024, 0xC3);
  for (PackMethod method : {PackMethod::kTokens, PackMethod::kBits}) {
    SCOPED_TRACE(MethodName(method));
    // Eight copies make 32,768 bytes, so the packed form must stay under 8,192, the size of two
    // copies.
    EXPECT_LT(qrvtools::Pack(repeated, {method}).size() * 4, repeated.size());
    // 65,536 equal bytes must pack into 655 or fewer.
    EXPECT_LT(qrvtools::Pack(flat, {method}).size() * 100, flat.size());
  }
}

TEST(Pack, RefusesBodyLimitsOutOfRange) {
  const Bytes data = {1, 2, 3};
  EXPECT_THROW(qrvtools::Pack(data, {PackMethod::kTokens, 15}), std::invalid_argument);
  // The size field holds the body plus one, and 65,536 does not fit its two bytes.
  EXPECT_THROW(qrvtools::Pack(data, {PackMethod::kBits, 65'535}), std::invalid_argument);
}

}  // namespace
