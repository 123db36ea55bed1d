// Rows of the battle frame benchmark for the effect shapes:
//   BM_BattleShapes/fountain_<path>_<layout>  the fountain shape on its own: its update and the
//       battle's overlay pass drawing its petals, once a frame, rebuilt when it ends; on the
//       software path and on the 3-D device, in both screen layouts, in the fixture's battle
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "bench/effect_battle_rows.h"
#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/shapes/fountain_shapes.h"
#include "game/core/data/settings.h"
#include "game/core/world/game.h"
#include "tests/support/battle_fixture.h"

namespace {

constexpr int kShapeIterations = 2000;

// Runs `body` at the first turn frame of the fixture's battle on the given screen.
void InShapeBattle(bool rgb565, bool device3D, std::function<void(Battle&)> body) {
  qrvbench::InEffectBattle({device3D, rgb565}, std::move(body));
}

void BM_BattleShapes(benchmark::State& state, bool rgb565, bool device3D) {
  InShapeBattle(rgb565, device3D, [&state, device3D](Battle& battle) {
    Game& game = *Game::Instance();
    const bool saved3D = Settings.EnableDirect3D;
    Settings.EnableDirect3D = device3D;
    FountainShape* fountain = FountainShape::Create(272, 280, 64);
    std::int64_t rebuilt = 0;
    for (auto _ : state) {
      game.frameCounterA += 256;
      if (fountain == nullptr || !fountain->Update()) {
        if (fountain != nullptr) fountain->Release();
        fountain = FountainShape::Create(272, 280, 64);
        ++rebuilt;
      }
      battle.DrawOverlays(true);
    }
    if (fountain != nullptr) fountain->Release();
    state.counters["rebuilt"] = static_cast<double>(rebuilt);
    Settings.EnableDirect3D = saved3D;
  });
}
BENCHMARK_CAPTURE(BM_BattleShapes, fountain_software_565, true, false)
    ->Iterations(kShapeIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleShapes, fountain_device_565, true, true)
    ->Iterations(kShapeIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleShapes, fountain_software_555, false, false)
    ->Iterations(kShapeIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleShapes, fountain_device_555, false, true)
    ->Iterations(kShapeIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

std::vector<qrvbench::Comparison> ShapesFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kCopy = "BM_FrameCopy";
  const char* const kSoftware565 = "BM_BattleShapes/fountain_software_565/iterations:2000";
  const char* const kDevice565 = "BM_BattleShapes/fountain_device_565/iterations:2000";
  const char* const kSoftware555 = "BM_BattleShapes/fountain_software_555/iterations:2000";
  const char* const kDevice555 = "BM_BattleShapes/fountain_device_555/iterations:2000";
  return {
      {kSoftware565, "fountain shape alone, software path, RGB565", kGoal},
      {kSoftware565, "the same beside a frame copy", kCopy},
      {kDevice565, "fountain shape alone, 3-D device, RGB565", kGoal},
      {kDevice565, "the same beside a frame copy", kCopy},
      {kSoftware555, "fountain shape alone, software path, RGB555", kGoal},
      {kSoftware555, "the same beside a frame copy", kCopy},
      {kDevice555, "fountain shape alone, 3-D device, RGB555", kGoal},
      {kDevice555, "the same beside a frame copy", kCopy},
  };
}
