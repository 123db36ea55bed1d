// Rows of the battle frame benchmark for the two summon set pieces on the battle fixture (four
// members against the fixture's enemies; in-process screen of either layout, opened with the
// CPU 3-D device for the device rows). Each measured frame ticks the effects and draws the
// battle's overlays; a set piece that ends is started again, so the rows average its whole run.
//   BM_BattleSummon/pillars_<path>_<layout>  twin pillars: twelve images, the spark stream, the
//                                            motes and the implode series
//   BM_BattleSummon/summon_<path>_<layout>   the summon: the orbiting creature, its ring group
//                                            and a grab per target
// The ring group and the implode rings are drawn on the 3-D device only, as in the game; the
// software rows measure the same frames without them.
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
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/magic_summon.h"

namespace {

constexpr int kSummonIterations = 1500;
// The fixture's motion library has no set-piece motions: each image's motion is ended after
// this many frames, as a motion of that length would end.
constexpr int kBenchMotionFrames = 8;
constexpr std::int32_t kBenchPillars = 1;
constexpr std::int32_t kBenchSummon = 2;

// The first member's action on every enemy present, aimed at the first enemy's cell.
EffectActor* StartSetPiece(Battle& battle, std::int32_t magic) {
  const TargetList targets = qrvbench::StandingUnits(battle, 8, kBattleSlots);
  const Actor& aim = targets.count > 0 ? battle.units[targets.slots[0]]->actor.actor
                                       : battle.units[0]->actor.actor;
  const std::int32_t cell[3] = {aim.X, aim.Y, aim.Z};
  return qrvbench::StartMemberAction(battle, magic, targets, cell);
}

void SetPieceRow(benchmark::State& state, std::int32_t magic, bool device, bool rgb565) {
  qrvbench::InActionBattle(
      {device, rgb565},
      {{kBenchPillars, qrvtools::TwinPillarMagic(1)}, {kBenchSummon, qrvtools::SummonMagic(1)}},
      [&state, magic, device](Battle& battle) {
        BattleEffects& effects = *battle.effects;
        const bool saved = Settings.EnableDirect3D;
        Settings.EnableDirect3D = device;
        EffectActor* root = StartSetPiece(battle, magic);
        int runs = root != nullptr ? 1 : 0;
        int frame = 0;
        for (auto _ : state) {
          if (root == nullptr || (root->flags & kEffectFree) != 0) {
            root = StartSetPiece(battle, magic);
            ++runs;
          }
          if (++frame % kBenchMotionFrames == 0) {
            for (int i = 0; i < kGeneralEffectActors; ++i)
              battle.StopMotion(effects.actors[i].actor, 0);
          }
          effects.Tick();
          battle.DrawOverlays(true);
        }
        Settings.EnableDirect3D = saved;
        state.counters["runs"] = runs;
        effects.ResetActors();
      });
}

void BM_BattleSummon(benchmark::State& state, qrvbench::MagicRowSpec row) {
  SetPieceRow(state, row.magic, row.device, row.rgb565);
}
#define QRV_SUMMON_ROW(name, magic, device, rgb565)                                       \
  BENCHMARK_CAPTURE(BM_BattleSummon, name, qrvbench::MagicRowSpec{magic, device, rgb565}) \
      ->Iterations(kSummonIterations)                                                     \
      ->Unit(benchmark::kMicrosecond)
QRV_SUMMON_ROW(pillars_device_565, kBenchPillars, true, true);
QRV_SUMMON_ROW(pillars_software_565, kBenchPillars, false, true);
QRV_SUMMON_ROW(pillars_device_555, kBenchPillars, true, false);
QRV_SUMMON_ROW(pillars_software_555, kBenchPillars, false, false);
QRV_SUMMON_ROW(summon_device_565, kBenchSummon, true, true);
QRV_SUMMON_ROW(summon_software_565, kBenchSummon, false, true);
QRV_SUMMON_ROW(summon_device_555, kBenchSummon, true, false);
QRV_SUMMON_ROW(summon_software_555, kBenchSummon, false, false);
#undef QRV_SUMMON_ROW

}  // namespace

std::vector<qrvbench::Comparison> SummonFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kCopy = "BM_FrameCopy";
  std::vector<qrvbench::Comparison> rows = qrvbench::ComparedWith(
      kGoal,
      {
          {"BM_BattleSummon/pillars_device_565/iterations:1500",
           "twin pillars (stream, motes, implodes), 3-D device, RGB565"},
          {"BM_BattleSummon/pillars_software_565/iterations:1500",
           "twin pillars, software path, RGB565"},
          {"BM_BattleSummon/pillars_device_555/iterations:1500",
           "twin pillars, 3-D device, RGB555"},
          {"BM_BattleSummon/pillars_software_555/iterations:1500",
           "twin pillars, software path, RGB555"},
          {"BM_BattleSummon/summon_device_565/iterations:1500",
           "summon (ring group, grabs), 3-D device, RGB565"},
          {"BM_BattleSummon/summon_software_565/iterations:1500", "summon, software path, RGB565"},
          {"BM_BattleSummon/summon_device_555/iterations:1500", "summon, 3-D device, RGB555"},
          {"BM_BattleSummon/summon_software_555/iterations:1500", "summon, software path, RGB555"},
      });
  rows.push_back({rows[0].ours, "twin pillars on the device beside a frame copy", kCopy});
  rows.push_back({rows[4].ours, "the summon on the device beside a frame copy", kCopy});
  return rows;
}
