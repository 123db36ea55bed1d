// Unpack throughput of the game's two methods beside zlib's inflate and a plain copy of the
// same payload (bytes of output per second), with the packed / unpacked ratio of each.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/data/unpack.h"
#include "tools/archive/packer.h"
#include "tools/archive/payload.h"

namespace {

// Times how fast each row refills a payload-sized buffer, with the payload built once on first use
// and shared by every row. Packing and allocation happen before the timed loop, so only the
// unpacking or copying counts. After the loop each row hands its packed size to SetCounters.
const std::vector<std::uint8_t>& Payload() {
  static const std::vector<std::uint8_t> payload = qrvtools::MakeBenchmarkPayload();
  return payload;
}

// Call after the timed loop, when iterations() is final. A ratio below 1 means the packed form is
// smaller.
void SetCounters(benchmark::State& state, std::size_t packedSize) {
  const std::size_t size = Payload().size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(size);
}

void BM_Unpack(benchmark::State& state, qrvtools::PackMethod method) {
  const std::vector<std::uint8_t> chain = qrvtools::Pack(Payload(), {.method = method});
  std::vector<std::uint8_t> output(Payload().size());
  for (auto _ : state) {
    const ChainResult result = UnpackChain(chain, output);
    // A chain that ends without an error but short of the full payload also fails the row.
    if (!result.Ok() || result.size != output.size()) {
      state.SkipWithError("the packed payload did not unpack");
      break;
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, chain.size());
}
BENCHMARK_CAPTURE(BM_Unpack, tokens, qrvtools::PackMethod::kTokens);
BENCHMARK_CAPTURE(BM_Unpack, bits, qrvtools::PackMethod::kBits);

void BM_ZlibInflate(benchmark::State& state) {
  const std::vector<std::uint8_t>& payload = Payload();
  // Holds the worst-case size going in; compress2 overwrites it with the real one, while the
  // vector keeps its larger length.
  uLongf packedSize = compressBound(payload.size());
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, payload.data(), payload.size(), 6) != Z_OK) {
    state.SkipWithError("compress2 failed");
    return;
  }
  std::vector<std::uint8_t> output(payload.size());
  for (auto _ : state) {
    // Reset on each pass, because uncompress reads it as the buffer's capacity and writes back the
    // length produced.
    uLongf size = output.size();
    if (uncompress(output.data(), &size, packed.data(), packedSize) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, packedSize);
}
BENCHMARK(BM_ZlibInflate);

// The ceiling: a copy of the unpacked bytes.
void BM_Memcpy(benchmark::State& state) {
  const std::vector<std::uint8_t>& payload = Payload();
  std::vector<std::uint8_t> output(payload.size());
  for (auto _ : state) {
    std::memcpy(output.data(), payload.data(), payload.size());
    // Without this and the clobber the compiler could drop the copy, as nothing reads the output.
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  // Nothing is packed here, so the ratio is 1.
  SetCounters(state, payload.size());
}
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
