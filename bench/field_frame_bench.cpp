// One whole field frame on the software path: FrameStep on a game thread of the game object
// in field mode, over a busy bench map drawn through the real RGB565 routines (the view covered
// with 640 opaque map chips, then 128 sprite patterns, a quarter of them translucent, a quarter
// under a cover mask, eight with a fill colour). Printed beside a plain copy of one 640x480
// 16-bit frame, the 60 Hz frame period and the goal of at most 1,000 us of CPU a frame.
//
// A fake clock keeps Flip's pacing sleep out of the figure; the window thread's message pumping
// runs between the frames, outside the timed region.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "host/clock.h"
#include "host/messages.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/sample_data/sample_data.h"

namespace {

constexpr int kSprites = 128;
constexpr int kPatterns = 8;

// A map of the benchmark: a frame of opaque map chips, then the sprites.
class BenchMap final : public Map {
 public:
  explicit BenchMap(ChipSet& sprites) : sprites_(sprites) {
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    for (MapChipPixels& chip : mapChips_) {
      for (auto& row : chip.pixels) {
        for (std::uint16_t& pixel : row) pixel = static_cast<std::uint16_t>(next());
      }
    }
    for (std::uint16_t& word : cover_) word = static_cast<std::uint16_t>(next());
    for (int i = 0; i < kSprites; ++i) {
      Sprite& sprite = placed_[i];
      sprite.x = static_cast<std::int32_t>(next() % 560);
      sprite.y = static_cast<std::int32_t>(next() % 360) + 16;
      sprite.pattern = i % kPatterns;
      sprite.alpha = i % 4 == 1 ? 16 : 0;
      sprite.cover = i % 4 == 2 ? cover_ : nullptr;
      sprite.fill = i < 8 ? (20u << 16 | 0x7C1F) : 0;
    }
  }

  void AnimateChips() override {}
  void Tint(std::uint32_t) override {}
  void ScaleColours(std::int32_t, std::int32_t, std::int32_t) override {}
  void ResetCaches() override {}
  void PrepareFrame() override {}
  void Refresh() override {}
  void DrawFrame(std::int32_t, std::int32_t) override {
    LockInfo lock{};
    if (!ScreenTable.Lock(ScreenHandles.back, &lock)) return;
    int n = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 32; ++x) {
        ScreenTable.DrawMapChip(&lock, 16 + x * 16, 16 + y * 16, &mapChips_[n++ % 16]);
      }
    }
    for (const Sprite& sprite : placed_) {
      sprites_.DrawPatternClipped(&lock, sprite.x, sprite.y, sprite.pattern, 0, sprite.cover, 0,
                                  sprite.alpha, sprite.fill, nullptr, nullptr, nullptr, 0, 0);
    }
    ScreenTable.Unlock(&lock);
  }
  void DrawFrameZoomed(std::int32_t value, std::int32_t mask) override { DrawFrame(value, mask); }
  POINT CentreOn(std::int32_t x, std::int32_t y) override { return POINT{x - 240, y - 160}; }
  void UpdateScroll() override {}

 private:
  struct Sprite {
    std::int32_t x;
    std::int32_t y;
    std::int32_t pattern;
    std::uint32_t alpha;
    const std::uint16_t* cover;
    std::uint32_t fill;
  };
  Sprite placed_[kSprites];
  ChipSet& sprites_;
  MapChipPixels mapChips_[16];
  std::uint16_t cover_[kPatternCoverRows * kCoverRowWords];
};

// The game thread: builds the game in field mode and runs one FrameStep whenever asked,
// reporting how long it took.
class GameThread {
 public:
  GameThread() : thread_([this] { Run(); }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
  }
  ~GameThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  double FrameSeconds(bool draw) {
    std::unique_lock lock(mutex_);
    draw_ = draw;
    requested_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !requested_; });
    return seconds_;
  }

 private:
  void Run() {
    SharedLock.Lock();
    Input.Reset();
    std::optional<Game> game;
    game.emplace();
    game->SetMode(kModeField);
    // Sprite patterns over the system chips.
    std::vector<ChipPattern> patterns(kPatterns);
    for (int p = 0; p < kPatterns; ++p) {
      for (int c = 0; c < 16; ++c) {
        patterns[p].cells[c] = static_cast<std::uint16_t>((p * 16 + c * 5) % 96);
      }
    }
    ChipSet sprites;
    sprites.Attach(game->systemChips->chips, patterns.data(), game->systemChips->chipCapacity,
                   kPatterns);
    BenchMap map(sprites);
    game->scene = &map;
    game->state->ActorCount = 1;
    game->actors[0]->DispPosX = 400;
    game->actors[0]->DispPosY = 300;

    std::unique_lock lock(mutex_);
    ready_ = true;
    changed_.notify_all();
    for (;;) {
      changed_.wait(lock, [this] { return requested_ || stop_; });
      if (stop_) break;
      bool draw = draw_;
      lock.unlock();
      const auto start = std::chrono::steady_clock::now();
      FrameStep(draw);
      const auto end = std::chrono::steady_clock::now();
      lock.lock();
      seconds_ = std::chrono::duration<double>(end - start).count();
      requested_ = false;
      changed_.notify_all();
    }
    lock.unlock();
    game.reset();
    SharedLock.Unlock();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool requested_ = false;
  bool draw_ = true;
  bool stop_ = false;
  double seconds_ = 0;
  std::thread thread_;
};

GameThread* gGame = nullptr;

void PumpMessages() {
  host::Message message;
  while (host::PeekMessage(message, true)) host::DispatchMessage(message);
}

void BM_FieldFrame(benchmark::State& state, bool draw) {
  for (auto _ : state) {
    state.SetIterationTime(gGame->FrameSeconds(draw));
    PumpMessages();
  }
}
BENCHMARK_CAPTURE(BM_FieldFrame, update_and_draw, true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FieldFrame, update_only, false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The physical limit: one 640x480 16-bit frame copied.
void BM_FrameCopy(benchmark::State& state) {
  std::vector<std::uint16_t> from(640 * 480, 0x1234);
  std::vector<std::uint16_t> to(640 * 480);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// Reference lines: the frame period at 60 Hz, and the project's goal for a frame's CPU time.
void BM_FramePeriod60Hz(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0 / 60);
}
BENCHMARK(BM_FramePeriod60Hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_FrameGoal(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(0.001);
}
BENCHMARK(BM_FrameGoal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  host::FakeClock clock(1000);
  host::ScopedClock clockScope(&clock);
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, nullptr, true, true);
  if (ScreenHandles.screen == nullptr) return 1;
  ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  // An input library whose devices report nothing held.
  InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::memset(keys, 0, kKeyboardStateSize);
    return true;
  };
  InputTable.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
    *out = DIMOUSESTATE{};
    return true;
  };
  InputTable.GetStick = [](InputDevices*, DIJOYSTATE* out) {
    *out = DIJOYSTATE{};
    return true;
  };
  Settings = SettingsRecord{};
  Settings.ScreenMode = false;
  ApplyConfiguredFrame();

  char folder[] = "/tmp/qrv-field-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  qrvtools::WriteDataFolder(folder, entries);
  DataFolder = folder;
  ArenaInit();
  if (!LoadArchiveTables()) return 1;

  {
    GameThread game;
    gGame = &game;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gGame = nullptr;
  }
  PumpMessages();
  ScreenTable.FreeScreen(ScreenHandles.back);
  ScreenTable.FreeScreen(ScreenHandles.front);
  ScreenTable.ExitScreen(ScreenHandles.screen);
  std::filesystem::remove_all(folder);
  return 0;
}
