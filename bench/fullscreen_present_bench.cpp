// The full-screen builds' presents under the dummy video driver, from a game thread while the
// window thread pumps: Flip with frame sync off (copy into the primary and hand-off) and on
// (page exchange, hand-off and the wait for the acknowledged present), and SyncPrevFrame of
// the view rectangle and of the panel strip. Each is printed beside memcpy of the same pixels:
// one 614,400-byte frame, or the rectangle's rows.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/frame_copy.h"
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

// A thread message that only wakes the window thread.
constexpr std::uint32_t kFlipDone = 0x0600;

// A game thread that runs one Flip whenever asked, posts kFlipDone and reports the flip's time.
class GameThread {
 public:
  GameThread() : thread_([this] { Run(); }) {}
  ~GameThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // With frame sync this (the window) thread waits for work meanwhile, as the game's window
  // thread does, since the flip waits for its present; without it the frame is shown after the
  // hand-off, as in the windowed bench.
  double Flip(bool useFlip) {
    {
      std::lock_guard lock(mutex_);
      useFlip_ = useFlip;
      requested_ = true;
    }
    changed_.notify_all();
    host::Message message;
    if (useFlip) {
      while (host::WaitMessage(message) && message.message != kFlipDone) {
        host::DispatchMessage(message);
      }
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !requested_; });
    lock.unlock();
    PumpOnce();
    return seconds_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return requested_ || stop_; });
      if (stop_) return;
      const auto start = std::chrono::steady_clock::now();
      std::uint32_t lastTime = 0;
      gDriver.Flip(gScreen, &lastTime, 0, 1, useFlip_);
      seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      host::PostThreadMessage(kFlipDone, 0, 0);
      requested_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool useFlip_ = false;
  bool stop_ = false;
  double seconds_ = 0;
  std::thread thread_;
};

void BM_FlipSyncOff(benchmark::State& state) {
  GameThread game;
  for (auto _ : state) state.SetIterationTime(game.Flip(false));
}
BENCHMARK(BM_FlipSyncOff)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FlipSyncOn(benchmark::State& state) {
  GameThread game;
  for (auto _ : state) state.SetIterationTime(game.Flip(true));
}
BENCHMARK(BM_FlipSyncOn)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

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
