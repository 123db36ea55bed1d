// Rows of the battle frame benchmark for the effect primitives and the marker layer:
//   BM_BattleFx/marker_layer  the marker layer with 40 listed markers over the view, on the
//                             battle fixture's in-process RGB565 screen
//   BM_BattleFx/heap_churn    FxHeap: 24 shape-sized blocks taken and given back out of order
//   BM_BattleFx/pmr_churn     the same pattern on std::pmr::unsynchronized_pool_resource
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <vector>

#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/fx/ring_shape.h"
#include "game/core/base/arena.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/support/battle_fixture.h"

namespace {

constexpr int kListedMarkers = 40;
constexpr int kChurnBlocks = 24;
constexpr int kMarkerIterations = 5000;

// Sizes of the shapes a busy battle holds at once: rings, discs and larger shape records.
constexpr std::array<std::size_t, 4> kChurnSizes = {sizeof(RingShape), sizeof(FxPrim64), 1024,
                                                    sizeof(FxPrim) + 256};

std::function<void(Battle&)> fxBenchBody;
void FxBenchTurnFrame(void*) {
  if (fxBenchBody) {
    fxBenchBody(*CurrentBattle);
    fxBenchBody = nullptr;
    BattleTesting.maxTurnFrames = 1;
  }
}

// Runs `body` at the first turn frame of the fixture's battle.
void InFixtureBattle(std::function<void(Battle&)> body) {
  qrvtest::BattleFixture fixture;
  fixture.Load();
  fxBenchBody = std::move(body);
  BattleTesting.onTurnFrame = &FxBenchTurnFrame;
  fixture.Run();
  fxBenchBody = nullptr;
}

void MarkerLayerRow(benchmark::State& state) {
  InFixtureBattle([&state](Battle& battle) {
    // 40 markers over the view at mixed depths, some tinted and blended, the rest not listed.
    const Map* map = Game::Instance()->scene;
    const std::int32_t scrollX = map != nullptr ? map->scrollX : 0;
    const std::int32_t scrollY = map != nullptr ? map->scrollY : 0;
    for (int k = 0; k < kBattleMarkers; ++k) {
      Actor& actor = battle.markers[k].actor;
      actor.Status = k < kListedMarkers ? 0x2000 : 0;
      actor.DispPosX = scrollX + 32 + (k % 8) * 60;
      actor.DispPosY = scrollY + 48 + (k / 8) * 56;
      actor.DispPosZ = k % 5;
      actor.Priority = k % 3;
      actor.PtnNo = k % 16;
      actor.Blend = k % 4 == 0 ? 16 : 0;
      actor.Color = k % 3 == 0 ? 0x3DEF : 0;
    }
    for (auto _ : state) battle.DrawMarkerLayer();
    state.counters["markers"] = kListedMarkers;
  });
  BattleTesting = BattleTestHooks{};
}

// Takes all blocks, then gives back every other one and takes them again, then gives back all
// in reverse: the holes, merges and splits a battle's shapes cause.
template <class Take, class Give>
void Churn(Take take, Give give) {
  std::array<void*, kChurnBlocks> blocks{};
  for (int i = 0; i < kChurnBlocks; ++i) blocks[i] = take(kChurnSizes[i % kChurnSizes.size()]);
  for (int i = 0; i < kChurnBlocks; i += 2) give(blocks[i], kChurnSizes[i % kChurnSizes.size()]);
  for (int i = 0; i < kChurnBlocks; i += 2) blocks[i] = take(kChurnSizes[i % kChurnSizes.size()]);
  for (int i = kChurnBlocks - 1; i >= 0; --i) give(blocks[i], kChurnSizes[i % kChurnSizes.size()]);
  benchmark::DoNotOptimize(blocks.data());
}

void HeapChurnRow(benchmark::State& state) {
  void* const mark = ArenaAlloc(0);
  FxHeap heap;
  heap.Init(ArenaAlloc(FxHeap::kBlockBytes));
  for (auto _ : state) {
    Churn([&heap](std::size_t size) { return heap.Alloc(size); },
          [&heap](void* block, std::size_t) { heap.Free(block); });
  }
  ArenaRelease(mark);
}

void PmrChurnRow(benchmark::State& state) {
  std::pmr::unsynchronized_pool_resource pool;
  for (auto _ : state) {
    Churn([&pool](std::size_t size) { return pool.allocate(size); },
          [&pool](void* block, std::size_t size) { pool.deallocate(block, size); });
  }
}

enum class FxRow { kMarkerLayer, kHeapChurn, kPmrChurn };

void BM_BattleFx(benchmark::State& state, FxRow row) {
  switch (row) {
    case FxRow::kMarkerLayer:
      MarkerLayerRow(state);
      break;
    case FxRow::kHeapChurn:
      HeapChurnRow(state);
      break;
    case FxRow::kPmrChurn:
      PmrChurnRow(state);
      break;
  }
}
BENCHMARK_CAPTURE(BM_BattleFx, marker_layer, FxRow::kMarkerLayer)
    ->Iterations(kMarkerIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleFx, heap_churn, FxRow::kHeapChurn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleFx, pmr_churn, FxRow::kPmrChurn)->Unit(benchmark::kMicrosecond);

}  // namespace

std::vector<qrvbench::Comparison> FxFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  return {
      {"BM_BattleFx/marker_layer/iterations:5000", "marker layer, 40 listed markers", kGoal},
      {"BM_BattleFx/marker_layer/iterations:5000", "the marker layer beside a frame copy",
       "BM_FrameCopy"},
      {"BM_BattleFx/heap_churn", "FxHeap churn, 24 shape blocks", "BM_BattleFx/pmr_churn"},
  };
}
