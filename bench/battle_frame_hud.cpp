// The battle HUD's rows of the battle frame benchmark, on the battle fixture with four members
// and six enemies:
//   BM_BattleHud/hud_tick        BattleHud::Tick with every enemy row's HP and AT and every
//                                member's AT (the CP gauges) changing each frame
//   BM_BattleHud/float_gauges    the 28 floating gauges (HP and AT of the fourteen units) drawn
//                                into the locked back buffer, every one visible and animating
// printed beside the frame copy and the 2,000 us goal by the battle frame benchmark's main.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"

namespace {

constexpr int kHudIterations = 2000;
constexpr FileId kHudBenchKindFile = 0x2340;

std::function<void(Battle&)> hudBenchBody;

void HudBenchTurnFrame(void*) {
  if (hudBenchBody) {
    const std::function<void(Battle&)> body = hudBenchBody;
    hudBenchBody = nullptr;
    body(*CurrentBattle);
  }
}

// Runs `body` at the first turn frame of a battle of four members against six enemies, then
// retreats.
void InHudBattle(std::function<void(Battle&)> body) {
  qrvtest::BattleFixtureOptions options;
  options.party = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
  qrvtest::BattleFixture fixture(options);
  qrvtools::EnemyKindSpec enemy = qrvtools::FixtureEnemy();
  enemy.maxHp = enemy.hp = 9999;
  fixture.archives().AddEnemyKind(kHudBenchKindFile, enemy);
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 4);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kHudBenchKindFile), 1);
  for (int k = 0; k < 6; ++k) {
    qrvtools::SetPlacement(battle, k,
                           {static_cast<std::uint16_t>(26 + 3 * (k / 3)),
                            static_cast<std::uint16_t>(11 + 3 * (k % 3)), 2, 4, 0});
  }
  fixture.archives().SetBattles({battle});
  fixture.Load();
  hudBenchBody = std::move(body);
  BattleTesting.onTurnFrame = &HudBenchTurnFrame;
  BattleTesting.maxTurnFrames = 2;
  fixture.Run();
  BattleTesting = BattleTestHooks{};
  hudBenchBody = nullptr;
}

void HudTickRow(benchmark::State& state) {
  InHudBattle([&state](Battle& battle) {
    BattleHud& hud = *battle.hud;
    int frame = 0;
    for (auto _ : state) {
      ++frame;
      for (std::int32_t slot = 8; slot < 14; ++slot) {
        BattleUnit& unit = *battle.units[slot];
        unit.SetHp(5000 + frame % 2);
        unit.atWait = 10 * (frame % 35);
      }
      for (std::int32_t slot = 0; slot < 4; ++slot) battle.units[slot]->atWait = frame % 350;
      hud.Tick();
    }
  });
}

void FloatGaugesRow(benchmark::State& state) {
  InHudBattle([&state](Battle& battle) {
    int gauges = 0;
    for (BattleUnit* unit : battle.units) {
      unit->gauge->visible = 1;
      unit->gauge->damageShown = 20;
      unit->atGauge->visible = 1;
      unit->atGauge->shownWait = 200;
      gauges += 2;
    }
    state.counters["gauges"] = gauges;
    for (auto _ : state) {
      LockInfo back;
      if (!ScreenTable.Lock(ScreenHandles.back, &back)) break;
      for (BattleUnit* unit : battle.units) {
        unit->gauge->Draw(&back);
        unit->atGauge->Draw(&back);
      }
      ScreenTable.Unlock(&back);
    }
  });
}

void BM_BattleHud(benchmark::State& state, bool tick) {
  if (tick) {
    HudTickRow(state);
  } else {
    FloatGaugesRow(state);
  }
}
BENCHMARK_CAPTURE(BM_BattleHud, hud_tick, true)
    ->Iterations(kHudIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleHud, float_gauges, false)
    ->Iterations(kHudIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The HUD's rows beside the frame copy and the 2,000 us goal.
std::vector<qrvbench::Comparison> HudFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kTick = "BM_BattleHud/hud_tick/iterations:2000";
  const char* const kGauges = "BM_BattleHud/float_gauges/iterations:2000";
  return {{kTick, "HUD tick: six enemy rows and four CP gauges changing", kGoal},
          {kTick, "the same beside a frame copy", "BM_FrameCopy"},
          {kGauges, "the 28 floating gauges drawn", kGoal},
          {kGauges, "the same beside a frame copy", "BM_FrameCopy"}};
}
