#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The two unpackers of packed archive entries, over blocks in memory. Every read stays inside
// the block body and every write inside [entry start, limit); a stream that would leave either
// is malformed.

// One block of an entry being unpacked.
struct UnpackState {
  // The block body: S - 1 bytes, the stream and then the continuation byte.
  const std::uint8_t* body = nullptr;
  std::uint32_t blockSize = 0;  // S, at least 3
  // The entry's output: back-references count from `entryStart`, not from the block's first
  // byte, and reach into the output of earlier blocks.
  std::uint8_t* entryStart = nullptr;
  std::uint8_t* out = nullptr;
  std::uint8_t* limit = nullptr;
  std::uint32_t total = 0;  // bytes of the entry written so far
  // Set when a stream is malformed: why, and the body offset of the command.
  const char* fault = nullptr;
  std::size_t faultAt = 0;
};

// Each returns the body offset of the continuation byte, or nothing for a malformed stream
// (`fault` says why); `out` and `total` advance by what was written.
std::optional<std::size_t> UnpackTokens(UnpackState& state);
std::optional<std::size_t> UnpackBits(UnpackState& state);

// Runs the method the body's first byte selects.
std::optional<std::size_t> UnpackBlock(UnpackState& state);

struct ChainResult {
  std::size_t size = 0;         // unpacked bytes
  const char* fault = nullptr;  // null: the chain is well formed
  std::size_t faultAt = 0;      // offset in the chain where the fault was found
  bool Ok() const { return fault == nullptr; }
};

// Unpacks a whole block chain held in memory (tools, fuzzing, benchmarks). A chain that ends
// before its last block is malformed.
ChainResult UnpackChain(std::span<const std::uint8_t> chain, std::span<std::uint8_t> output);
