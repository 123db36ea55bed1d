#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

// The physical limit the frame benchmarks are read beside: one 640 x 480 16-bit frame copied.
// Each program registers it: BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond).
inline void BM_FrameCopy(benchmark::State& state) {
  std::vector<std::uint16_t> from(640 * 480, 0x1234);
  std::vector<std::uint16_t> to(640 * 480);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
