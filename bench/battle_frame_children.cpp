// Rows of the battle frame benchmark for the effect children: one battle frame (the effect tick
// and the frame's present) of the fixture's battle while a flare or a burst spray runs at the
// middle of the view, on the software path and on the device path, in both screen layouts. A
// child that ends is started again at once, so every measured frame draws one.
//   BM_BattleChildren/flare_<layout>_<path>
//   BM_BattleChildren/spray_<layout>_<path>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/effect_battle_rows.h"
#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/core/data/settings.h"
#include "tests/support/battle_fixture.h"

namespace {

// Google Benchmark appends this count to each row's name as "/iterations:2000", and
// ChildrenFrameComparisons spells that suffix out by hand, so a new value must be changed there
// too.
constexpr int kChildIterations = 2000;
constexpr std::int32_t kCentreX = 272;
constexpr std::int32_t kCentreY = 176;

struct ChildRowSpec {
  EffectHandler handler;
  bool rgb565;
  bool device;
};

// Slot 0 of the root is overwritten without looking at what it held, so an old child has to be
// freed before this is called again. A null result is stored and returned as it is.
EffectActor* SpawnBenchChild(BattleEffects& effects, EffectActor& root, EffectHandler handler) {
  EffectActor* child = effects.CreateChildFor(root, 0, handler, kCentreX, kCentreY);
  root.children[0] = child;
  return child;
}

void ChildRow(benchmark::State& state, ChildRowSpec spec) {
  // The screen takes the device flag first, while ChildRowSpec holds rgb565 first. Both are bool,
  // so a swap would compile and measure the wrong row.
  qrvbench::InEffectBattle({spec.device, spec.rgb565}, [&state, spec](Battle& battle) {
    Settings.EnableDirect3D = spec.device;
    BattleEffects& effects = *battle.effects;
    EffectActor* root = effects.AllocActor(0, -1);
    if (root == nullptr) {
      // Returning here leaves the state loop unentered, so the row reports the error instead of a
      // time.
      state.SkipWithError("no free effect actor");
      return;
    }
    EffectStart start;
    start.actor = root;
    start.owner = 0;
    start.flags = kEffectTopLevel;
    // The loop restarts only the child and never checks the root, so the root needs a handler that
    // keeps it in use for the whole row.
    start.handler = &BattleEffects::StayHandler;
    effects.StartActor(start);
    // Cleared after StartActor, so the root is not deferred whatever the start left in its flags;
    // the loop below ticks the effects itself.
    root->flags &= ~kEffectDeferred;
    EffectActor* child = SpawnBenchChild(effects, *root, spec.handler);
    for (auto _ : state) {
      // Tested before the tick: a child that stops in one frame's Tick is replaced at the top of
      // the next, and the new one is ticked and presented in that same frame. The cost of the
      // restart is part of the measured time.
      if (child == nullptr || (child->flags & kEffectRunning) == 0) {
        effects.FreeTree(child);
        child = SpawnBenchChild(effects, *root, spec.handler);
      }
      effects.Tick();
      battle.FramePresent(1);
    }
    // The root, and usually a child, are still held when the loop ends; they are dropped before
    // the battle goes on.
    effects.ResetActors();
  });
}

void BM_BattleChildren(benchmark::State& state, ChildRowSpec spec) { ChildRow(state, spec); }

// The flags follow the order of the row's name, layout and then path: flare_565_software passes
// true, false. The commas inside the braces are harmless because BENCHMARK_CAPTURE takes its last
// arguments as a variadic list.
#define QRV_CHILD_ROW(name, handler, rgb565, device)                                \
  BENCHMARK_CAPTURE(BM_BattleChildren, name, ChildRowSpec{handler, rgb565, device}) \
      ->Iterations(kChildIterations)                                                \
      ->Unit(benchmark::kMicrosecond)

QRV_CHILD_ROW(flare_565_software, &BattleEffects::FlareChild, true, false);
QRV_CHILD_ROW(flare_565_device, &BattleEffects::FlareChild, true, true);
QRV_CHILD_ROW(flare_555_software, &BattleEffects::FlareChild, false, false);
QRV_CHILD_ROW(flare_555_device, &BattleEffects::FlareChild, false, true);
QRV_CHILD_ROW(spray_565_software, &BattleEffects::SparkSprayChild, true, false);
QRV_CHILD_ROW(spray_565_device, &BattleEffects::SparkSprayChild, true, true);
QRV_CHILD_ROW(spray_555_software, &BattleEffects::SparkSprayChild, false, false);
QRV_CHILD_ROW(spray_555_device, &BattleEffects::SparkSprayChild, false, true);

}  // namespace

std::vector<qrvbench::Comparison> ChildrenFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  // The first text of each pair must equal the registered name exactly, iteration suffix included.
  static const char* const kRows[][2] = {
      {"BM_BattleChildren/flare_565_software/iterations:2000", "a flare, RGB565, software path"},
      {"BM_BattleChildren/flare_565_device/iterations:2000", "a flare, RGB565, device path"},
      {"BM_BattleChildren/flare_555_software/iterations:2000", "a flare, RGB555, software path"},
      {"BM_BattleChildren/flare_555_device/iterations:2000", "a flare, RGB555, device path"},
      {"BM_BattleChildren/spray_565_software/iterations:2000",
       "a burst spray, RGB565, software path"},
      {"BM_BattleChildren/spray_565_device/iterations:2000", "a burst spray, RGB565, device path"},
      {"BM_BattleChildren/spray_555_software/iterations:2000",
       "a burst spray, RGB555, software path"},
      {"BM_BattleChildren/spray_555_device/iterations:2000", "a burst spray, RGB555, device path"},
  };
  std::vector<qrvbench::Comparison> rows;
  // Each row gives two neighbouring entries, the goal first and the frame copy second, so the
  // eight rows make sixteen.
  for (const auto& row : kRows) {
    rows.push_back({row[0], row[1], kGoal});
    rows.push_back({row[0], "the same beside a frame copy", "BM_FrameCopy"});
  }
  return rows;
}
