// Rows of the battle frame benchmark for the chant indicator's range rings: four members chant
// area actions on the battle fixture (in-process RGB565 screen; opened with the CPU 3-D device
// for the device row), and each frame their indicators run (the rings follow their target
// cells) and the layer pass's overlays are drawn.
//   BM_BattleStatus/chant_rings_device    drawn through the 3-D device
//   BM_BattleStatus/chant_rings_software  the same rings drawn through the software path (the
//                                         chant ring is kept off that path in the game; here it
//                                         is put on it to measure the path)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/fx/ring_shape.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/settings.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"

namespace {

constexpr int kChantingUnits = 4;
constexpr int kChantIterations = 5000;
// The record the members chant: an area action of area 2.
constexpr std::int32_t kBenchAreaAction = 1;

std::vector<qrvtools::MagicSpec> StatusBenchMagic() {
  std::vector<qrvtools::MagicSpec> magic(106, qrvtools::MakeMagic(qrvtools::BattleMagic{}));
  qrvtools::BattleMagic area;
  area.targetFlags = 0x11;
  area.handler = 36;
  area.rangeKind = 5;
  area.area = 2;
  area.reach = 6;
  magic[kBenchAreaAction] = qrvtools::MakeMagic(area);
  qrvtools::BattleMagic result;
  result.handler = 70;
  magic[100] = qrvtools::MakeMagic(result);
  magic[105] = qrvtools::MakeMagic(result);
  return magic;
}

std::function<void(Battle&)> statusBenchBody;
void StatusBenchTurnFrame(void*) {
  if (statusBenchBody) {
    statusBenchBody(*CurrentBattle);
    statusBenchBody = nullptr;
    BattleTesting.maxTurnFrames = 1;
  }
}

void InChantBattle(bool device, std::function<void(Battle&)> body) {
  qrvtest::BattleFixtureOptions options;
  options.party = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
  options.device3D = device;
  qrvtest::BattleFixture fixture(options);
  fixture.archives().SetMagic(StatusBenchMagic());
  fixture.Load();
  statusBenchBody = std::move(body);
  BattleTesting.onTurnFrame = &StatusBenchTurnFrame;
  fixture.Run();
  statusBenchBody = nullptr;
  BattleTesting = BattleTestHooks{};
}

// Starts a chant indicator on each of the first four members, aimed at cells around them.
std::vector<EffectActor*> StartChants(Battle& battle) {
  BattleEffects& effects = *battle.effects;
  std::vector<EffectActor*> chants;
  for (std::int32_t slot = 0; slot < kChantingUnits; ++slot) {
    BattleUnit* unit = battle.units[slot];
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    EffectActor* actor = effects.AllocActor(slot, unit->ChantEffectVariant());
    if (actor == nullptr) break;
    unit->command.actionId = kBenchAreaAction;
    unit->flags |= kUnitChanting;
    TargetList self;
    self.count = 1;
    self.slots[0] = slot;
    EffectStart start;
    start.actor = actor;
    start.owner = slot;
    start.targets = &self;
    start.magic = unit->ChantEffectVariant();
    start.flags = kEffectTopLevel | kEffectDeferred;
    start.handler = &BattleEffects::ChantIndicator;
    start.hasCell = true;
    start.cell[0] = unit->actor.actor.X + 2 * slot;
    start.cell[1] = unit->actor.actor.Y + 1;
    start.cell[2] = unit->actor.actor.Z;
    start.spotlit = false;
    effects.StartActor(start);
    chants.push_back(actor);
  }
  return chants;
}

void ChantRingsRow(benchmark::State& state, bool device) {
  InChantBattle(device, [&state, device](Battle& battle) {
    BattleEffects& effects = *battle.effects;
    const std::vector<EffectActor*> chants = StartChants(battle);
    int rings = 0;
    for (EffectActor* chant : chants) {
      effects.TickObject(*chant);
      RingShape* ring = effects.chantRings[effects.IndexOf(*chant)];
      if (ring == nullptr) continue;
      ++rings;
      if (!device) ring->softwareVisible = 1;
    }
    const bool saved = Settings.EnableDirect3D;
    Settings.EnableDirect3D = device;
    for (auto _ : state) {
      for (EffectActor* chant : chants) effects.TickObject(*chant);
      battle.DrawOverlays(true);
    }
    Settings.EnableDirect3D = saved;
    state.counters["rings"] = rings;
    for (BattleUnit* unit : battle.units) {
      if (unit != nullptr) unit->flags &= ~kUnitChanting;
    }
    for (EffectActor* chant : chants) effects.TickObject(*chant);
  });
}

void BM_BattleStatus(benchmark::State& state, bool device) { ChantRingsRow(state, device); }
BENCHMARK_CAPTURE(BM_BattleStatus, chant_rings_device, true)
    ->Iterations(kChantIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleStatus, chant_rings_software, false)
    ->Iterations(kChantIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

std::vector<qrvbench::Comparison> StatusFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kDevice = "BM_BattleStatus/chant_rings_device/iterations:5000";
  const char* const kSoftware = "BM_BattleStatus/chant_rings_software/iterations:5000";
  return {
      {kDevice, "chanting frame, four range rings, 3-D device", kGoal},
      {kSoftware, "chanting frame, four range rings, software path", kGoal},
      {kDevice, "the 3-D device's rings beside a frame copy", "BM_FrameCopy"},
  };
}
