// Rows of the battle frame benchmark for the barrages, on the battle fixture (a party of four
// against the fixture's enemies; opened with the CPU 3-D device for the device rows). Each
// iteration is one frame of the barrage: the clocks move on, the actors' motion scripts run,
// its tree ticks and the battle's overlays (the meteors' shards and columns) are drawn; a
// barrage that has finished starts again. The actors' sprites are not drawn here.
//   BM_BattleBarrage/meteors_<path>_<layout>     ten meteors, their shards and columns
//   BM_BattleBarrage/rock_rain_<path>_<layout>   twenty rocks
// <path> is device or software, <layout> 565 or 555.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/effect_battle_rows.h"
#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/magic_barrage.h"

namespace {

constexpr int kBarrageIterations = 3000;
constexpr std::int32_t kBenchMeteors = 1;
constexpr std::int32_t kBenchRockRain = 2;

// The barrage of the first member on every enemy present.
EffectActor* StartBenchBarrage(Battle& battle, std::int32_t magic) {
  TargetList targets;
  for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
    const BattleUnit* unit = battle.units[slot];
    if (unit != nullptr && (unit->flags & kUnitAbsent) == 0) targets.slots[targets.count++] = slot;
  }
  return qrvbench::StartMemberAction(battle, magic, targets);
}

void BarrageRow(benchmark::State& state, std::int32_t magic, bool device, bool rgb565) {
  qrvbench::InActionBattle(
      {device, rgb565},
      {{kBenchMeteors, qrvtools::MeteorMagic(1)}, {kBenchRockRain, qrvtools::RockRainMagic(1)}},
      [&state, magic, device](Battle& battle) {
        BattleEffects& effects = *battle.effects;
        const bool saved = Settings.EnableDirect3D;
        Settings.EnableDirect3D = device;
        EffectActor* root = StartBenchBarrage(battle, magic);
        int restarts = 0;
        Game& game = *Game::Instance();
        for (auto _ : state) {
          // The clocks move on and the actors' motions run, as in a battle frame.
          game.frameCounterA += 256;
          game.state->Time += 256;
          game.RunActorScripts();
          if (root == nullptr || effects.TickObject(*root) == 0) {
            if (root != nullptr) effects.FreeTree(root);
            root = StartBenchBarrage(battle, magic);
            ++restarts;
          }
          battle.DrawOverlays(true);
        }
        if (root != nullptr) effects.FreeTree(root);
        Settings.EnableDirect3D = saved;
        state.counters["restarts"] = restarts;
      });
}

void BM_BattleBarrage(benchmark::State& state, qrvbench::MagicRowSpec row) {
  BarrageRow(state, row.magic, row.device, row.rgb565);
}

#define QRV_BARRAGE_ROW(name, magic, device, rgb565)                                       \
  BENCHMARK_CAPTURE(BM_BattleBarrage, name, qrvbench::MagicRowSpec{magic, device, rgb565}) \
      ->Iterations(kBarrageIterations)                                                     \
      ->Unit(benchmark::kMicrosecond)

QRV_BARRAGE_ROW(meteors_device_565, kBenchMeteors, true, true);
QRV_BARRAGE_ROW(meteors_software_565, kBenchMeteors, false, true);
QRV_BARRAGE_ROW(meteors_device_555, kBenchMeteors, true, false);
QRV_BARRAGE_ROW(meteors_software_555, kBenchMeteors, false, false);
QRV_BARRAGE_ROW(rock_rain_device_565, kBenchRockRain, true, true);
QRV_BARRAGE_ROW(rock_rain_software_565, kBenchRockRain, false, true);
QRV_BARRAGE_ROW(rock_rain_device_555, kBenchRockRain, true, false);
QRV_BARRAGE_ROW(rock_rain_software_555, kBenchRockRain, false, false);

}  // namespace

std::vector<qrvbench::Comparison> BarrageFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  static const char* const kRows[][2] = {
      {"BM_BattleBarrage/meteors_device_565/iterations:3000", "meteors, 3-D device, RGB565"},
      {"BM_BattleBarrage/meteors_software_565/iterations:3000", "meteors, software, RGB565"},
      {"BM_BattleBarrage/meteors_device_555/iterations:3000", "meteors, 3-D device, RGB555"},
      {"BM_BattleBarrage/meteors_software_555/iterations:3000", "meteors, software, RGB555"},
      {"BM_BattleBarrage/rock_rain_device_565/iterations:3000", "rock rain, 3-D device, RGB565"},
      {"BM_BattleBarrage/rock_rain_software_565/iterations:3000", "rock rain, software, RGB565"},
      {"BM_BattleBarrage/rock_rain_device_555/iterations:3000", "rock rain, 3-D device, RGB555"},
      {"BM_BattleBarrage/rock_rain_software_555/iterations:3000", "rock rain, software, RGB555"},
  };
  std::vector<qrvbench::Comparison> rows;
  for (const auto& row : kRows) {
    rows.push_back({row[0], row[1], kGoal});
    rows.push_back({row[0], "the same beside a frame copy", "BM_FrameCopy"});
  }
  return rows;
}
