// The full-screen builds' presents under the dummy video driver, from a game thread while the
// window thread pumps: Flip with frame sync off (copy into the primary and hand-off) and on
// (page exchange, hand-off and the wait for the acknowledged present), and SyncPrevFrame of
// the view rectangle and of the panel strip. Each is printed beside memcpy of the same pixels:
// one 614,400-byte frame, or the rectangle's rows.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "host/messages.h"

namespace {

ScreenDriver gDriver;
ScreenRecord* gScreen = nullptr;

void PumpOnce() {
  host::Message message;
  while (host::PeekMessage(message, true)) host::DispatchMessage(message);
}

// Runs one Flip on a thread of its own while this (the window) thread pumps; the flip's time.
double FlipOnGameThread(bool useFlip) {
  std::atomic<bool> done{false};
  double seconds = 0;
  std::thread game([&] {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t lastTime = 0;
    gDriver.Flip(gScreen, &lastTime, 0, 1, useFlip);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done.store(true);
  });
  while (!done.load()) PumpOnce();
  game.join();
  PumpOnce();
  return seconds;
}

void BM_FlipSyncOff(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(FlipOnGameThread(false));
}
BENCHMARK(BM_FlipSyncOff)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FlipSyncOn(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(FlipOnGameThread(true));
}
BENCHMARK(BM_FlipSyncOn)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint16_t> from(640 * 480, 0x1234);
  std::vector<std::uint16_t> to(640 * 480);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

const RECT kRects[] = {{16, 16, 528, 336}, {16, 368, 528, 448}};

void BM_SyncPrevFrame(benchmark::State& state) {
  const RECT& rect = kRects[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(gDriver.SyncPrevFrame(gScreen, &rect));
}
BENCHMARK(BM_SyncPrevFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MemcpyRectRows(benchmark::State& state) {
  const RECT& rect = kRects[state.range(0)];
  std::vector<std::uint16_t> from(640 * 480, 0x1234);
  std::vector<std::uint16_t> to(640 * 480);
  const auto width = static_cast<std::size_t>(rect.right - rect.left) * sizeof(std::uint16_t);
  for (auto _ : state) {
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
      const std::size_t offset = static_cast<std::size_t>(y) * 640 + rect.left;
      std::memcpy(to.data() + offset, from.data() + offset, width);
    }
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyRectRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  screen::BindInProcess<screen::Rgb565>(gDriver);
  gScreen = gDriver.InitScreen(0, 0, nullptr, true, true);
  if (gScreen == nullptr) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gDriver.ExitScreen(gScreen);
  return 0;
}
