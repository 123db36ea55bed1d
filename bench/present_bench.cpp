// The cost of showing one frame, under the dummy video driver: the game thread's hand-off
// (Flip with frame time 0 from a thread other than the window thread: copy into the primary
// surface and the frame slot, post one present request), the same for a frame the window shows
// already (a still screen: compared only, neither copied nor posted), and the window thread's
// upload and present. Printed beside a plain copy of one 640x480 16-bit frame and the 60 Hz frame
// period; the window thread's row and the widening alone also give their CPU time as a multiple of
// that copy's (x_memcpy).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "host/messages.h"
#include "host/pixel_widen.h"

namespace {

ScreenDriver gDriver;
ScreenRecord* gScreen = nullptr;

void PumpOnce() {
  host::Message message;
  while (host::PeekMessage(message, true)) host::DispatchMessage(message);
}

void FillBackBuffer() {
  SurfaceHandle* back = gDriver.GetBack(gScreen);
  LockInfo lock{};
  if (gDriver.Lock(back, &lock)) {
    for (std::uint32_t i = 0; i < lock.pitch * lock.height; ++i) {
      lock.bits[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
    }
    gDriver.Unlock(&lock);
  }
  gDriver.FreeScreen(back);
}

// Changes the back buffer's first pixel, so that the next frame is a new one.
void MarkBackBuffer(std::uint16_t value) {
  SurfaceHandle* back = gDriver.GetBack(gScreen);
  LockInfo lock{};
  if (gDriver.Lock(back, &lock)) {
    lock.bits[0] = value;
    gDriver.Unlock(&lock);
  }
  gDriver.FreeScreen(back);
}

// A game thread that runs one Flip whenever asked and reports how long it took.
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
  double FlipSeconds() {
    std::unique_lock lock(mutex_);
    requested_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !requested_; });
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
      gDriver.Flip(gScreen, &lastTime, 0, 1, false);
      seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      requested_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool stop_ = false;
  double seconds_ = 0;
  std::thread thread_;
};

// `still`: every turn hands over the same frame, else each turn a new one.
void GameThreadHandOff(benchmark::State& state, bool still) {
  GameThread game;
  std::uint16_t turn = 0;
  for (auto _ : state) {
    if (!still) MarkBackBuffer(++turn);
    state.SetIterationTime(game.FlipSeconds());
    // The window thread shows the frame between two hand-offs, as in the game.
    PumpOnce();
  }
}

void BM_GameThreadHandOff(benchmark::State& state) { GameThreadHandOff(state, false); }
BENCHMARK(BM_GameThreadHandOff)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GameThreadHandOffStillScreen(benchmark::State& state) { GameThreadHandOff(state, true); }
BENCHMARK(BM_GameThreadHandOffStillScreen)->UseManualTime()->Unit(benchmark::kMicrosecond);

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One plain copy of a 640x480 16-bit frame.
class FrameCopier {
 public:
  void Copy() {
    std::memcpy(to_.data(), from_.data(), from_.size() * sizeof(std::uint16_t));
    benchmark::DoNotOptimize(to_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<std::uint16_t> from_ = std::vector<std::uint16_t>(640 * 480, 0x1234);
  std::vector<std::uint16_t> to_ = std::vector<std::uint16_t>(640 * 480);
};

// Times `work` per turn and, outside the timing, a frame copy, so that the counter x_memcpy
// (the work's CPU time over the copy's) compares the two under the same load.
template <class Work>
void TimeBesideFrameCopy(benchmark::State& state, Work work) {
  FrameCopier copier;
  double workSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    work();
    workSeconds += ThreadCpuSeconds() - start;
    state.PauseTiming();
    const double copyStart = ThreadCpuSeconds();
    copier.Copy();
    copySeconds += ThreadCpuSeconds() - copyStart;
    state.ResumeTiming();
  }
  if (copySeconds > 0) state.counters["x_memcpy"] = workSeconds / copySeconds;
}

void BM_WindowThreadUploadAndPresent(benchmark::State& state) {
  TimeBesideFrameCopy(state, [] {
    std::uint32_t lastTime = 0;
    gDriver.Flip(gScreen, &lastTime, 0, 1, false);
  });
}
BENCHMARK(BM_WindowThreadUploadAndPresent)->Unit(benchmark::kMicrosecond);

// The widening from 16 to 32 bits alone, as the window thread does it for every frame.
void BM_WidenFrame(benchmark::State& state) {
  std::vector<std::uint16_t> from(640 * 480);
  for (std::size_t k = 0; k < from.size(); ++k) from[k] = static_cast<std::uint16_t>(k * 40503u);
  std::vector<std::uint32_t> to(from.size());
  TimeBesideFrameCopy(state, [&] {
    host::WidenPixels(from.data(), to.data(), from.size(), host::PixelFormat::kRgb565);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_WidenFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameCopy(benchmark::State& state) {
  FrameCopier copier;
  for (auto _ : state) copier.Copy();
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// Reference line: the frame period at 60 Hz.
void BM_FramePeriod60Hz(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0 / 60);
}
BENCHMARK(BM_FramePeriod60Hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  screen::BindInProcess<screen::Rgb565>(gDriver);
  gScreen = gDriver.InitScreen(0, 0, nullptr, true, true);
  if (gScreen == nullptr) return 1;
  FillBackBuffer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gDriver.ExitScreen(gScreen);
  return 0;
}
