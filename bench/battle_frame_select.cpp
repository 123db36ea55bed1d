// The area selector's frame on the battle fixture: one member aiming an area spell at six
// enemies around it, the cursor stepping every frame so the marks are placed again, three discs
// (range, area, centre) rebuilt and drawn through the 3-D device, 14 mark objects (a mark and a
// sprite copy over each of the seven units) and the frame's present. Row:
//   BM_SelectorFrame/area  Input, Draw, FrameUpdate and FramePresent(1) of an area selector
// printed beside the 2,000 us goal and one 640 x 480 frame copy (SelectFrameComparisons).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/select/selector_variants.h"
#include "game/battle/select/target_selector.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/input/input_state.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/data_tables/table_writers.h"

namespace {

constexpr std::uint16_t kSelectBenchSpell = 110;
constexpr int kSelectBenchFrames = 600;

std::function<void(Battle&)> selectBenchBody;

void SelectBenchTurnFrame(void*) {
  if (!selectBenchBody || CurrentBattle == nullptr) return;
  selectBenchBody(*CurrentBattle);
  selectBenchBody = nullptr;
  BattleTesting.maxTurnFrames = 1;
}

void BM_SelectorFrame(benchmark::State& state) {
  qrvtest::BattleFixtureOptions options;
  options.device3D = true;
  qrvtest::BattleFixture fixture(options);
  qrvtools::BattleArchiveSet& set = fixture.archives();
  std::vector<qrvtools::MagicSpec> magic(120, qrvtools::MakeMagic(qrvtools::BattleMagic{}));
  qrvtools::BattleMagic area;
  // Usable on every standing unit: the member and the six enemies are all candidates.
  area.targetFlags = 0x1;
  area.effectKind = 2;
  area.rangeKind = 5;
  area.reach = 8;
  area.area = 12;
  magic[kSelectBenchSpell] = qrvtools::MakeMagic(area);
  set.SetMagic(magic);
  set.AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  for (int k = 0; k < 6; ++k) {
    qrvtools::SetPlacement(battle, k,
                           {static_cast<std::uint16_t>(25 + 3 * (k / 3)),
                            static_cast<std::uint16_t>(12 + 3 * (k % 3)), 2, 4, 0});
  }
  set.SetBattles({battle});
  fixture.Load();
  selectBenchBody = [&state](Battle& b) {
    void* mark = ArenaAlloc(0);
    AreaSelector selector;
    std::int32_t remembered = 8;
    selector.Begin(0, kSelectBenchSpell, &remembered);
    // Run's candidates: every standing unit but the spirits.
    for (std::int32_t s = 0; s < kBattleSlots; ++s) {
      const BattleUnit* unit = b.units[s];
      if (unit == nullptr || (unit->flags & (kUnitAbsent | kUnitFallen | kUnitSpirit)) != 0) {
        continue;
      }
      selector.candidates.slots[selector.candidates.count++] = s;
    }
    selector.Collect(selector.candidates);
    ::Input.mouseMode = false;
    int frame = 0;
    for (auto _ : state) {
      // Right and left in turn: the cursor moves and the marks are placed again each frame.
      selector.Input((frame++ & 1) == 0 ? TargetSelector::kDirRight : TargetSelector::kDirLeft);
      selector.Draw();
      b.FrameUpdate(false);
      b.FramePresent(1);
    }
    int marks = 0;
    for (std::int32_t s = 0; s < kBattleSlots; ++s) {
      for (const std::int32_t k : {kAreaMarkMarker + s, kAreaSpriteMarker + s}) {
        if ((b.markers[k].actor.Status & 0x80) == 0) ++marks;
      }
    }
    state.counters["marks"] = marks;
    state.counters["discs"] = (selector.rangeRing != nullptr) + (selector.areaRing != nullptr) +
                              (selector.centreRing != nullptr);
    selector.End();
    ArenaRelease(mark);
  };
  BattleTesting.onTurnFrame = &SelectBenchTurnFrame;
  fixture.Run();
  selectBenchBody = nullptr;
  BattleTesting = BattleTestHooks{};
}
BENCHMARK(BM_SelectorFrame)
    ->Name("BM_SelectorFrame/area")
    ->Iterations(kSelectBenchFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

std::vector<qrvbench::Comparison> SelectFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kArea = "BM_SelectorFrame/area/iterations:600";
  return {
      {kArea, "area selector frame: three discs, 14 marks, present", kGoal},
      {kArea, "the area selector frame beside a frame copy", "BM_FrameCopy"},
  };
}
