// The duel's row of the battle frame benchmark, on the battle fixture with one member against
// one enemy, the duel sub-scene running over tool-written figures:
//   BM_DuelFrame/duel_frame_<path>_<layout>  one duel frame: nine objects rendered into the
//                                 32 x 6 x 9 cell grid, DrawChipGrid over the band, and the
//                                 duel's 128-slot pool (sparks and bursts kept coming) updated
//                                 and drawn, on the software or 3-D device screen
// printed beside the frame copy and the 2,000 us goal by the battle frame benchmark's main.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/duel/duel_scene.h"
#include "game/battle/pool/pool_motions.h"
#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/state/character_stats.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/duel_script_builder.h"

namespace {

constexpr int kDuelBenchIterations = 3000;
constexpr FileId kDuelBenchChips = 0x2120;
constexpr FileId kDuelBenchFrames = 0x2121;
// The pool is topped up below this many busy slots.
constexpr int kDuelBenchBusySlots = 100;

std::function<void(DuelScene&)> duelBenchBody;
DuelScene* duelBenchScene = nullptr;

// Every script shows a full picture for a long time, so that the duel outlasts the row.
std::vector<std::uint8_t> DuelBenchTable() {
  qrvtools::DuelScriptBuilder figure;
  // Every cell holds one of the figure's 16 chips.
  for (int p = 0; p < 4; ++p) {
    qrvtools::DuelPicture picture;
    for (std::size_t cell = 0; cell < picture.size(); ++cell) {
      picture[cell] = static_cast<std::uint16_t>((cell + static_cast<std::size_t>(p)) % 16);
    }
    figure.SetPicture(p, picture);
  }
  for (int kind = 0; kind < 4; ++kind) figure.NewList().Frame(kind, 0, 0, 255).Hit(1);
  return figure.FrameTable();
}

CharacterStats DuelBenchCombatant() {
  CharacterStats stats;
  stats.SetWord(CharacterStats::kDuelChipFileWord, static_cast<std::uint16_t>(kDuelBenchChips));
  stats.SetWord(CharacterStats::kDuelFrameFileWord, static_cast<std::uint16_t>(kDuelBenchFrames));
  stats.SetWord(CharacterStats::kHpWord, 500);
  stats.SetWord(CharacterStats::kMaxHpWord, 500);
  return stats;
}

void DuelBenchTurnFrame(void*) {
  if (duelBenchScene != nullptr || !duelBenchBody) return;
  const CharacterStats party = DuelBenchCombatant();
  const CharacterStats enemy = DuelBenchCombatant();
  void* mark = ArenaAlloc(0);
  duelBenchScene = ArenaNew<DuelScene>();
  CurrentBattle->duel = duelBenchScene;
  duelBenchScene->Run(0, DuelScene::kDefenderKind, true, 100, -1, true, &party, &enemy);
  CurrentBattle->duel = nullptr;
  duelBenchScene = nullptr;
  ArenaRelease(mark);
  BattleTesting.maxTurnFrames = 1;
}

// Runs `body` on the duel's first polled frame, then lets decide end the duel.
void InDuel(bool device, bool rgb565, std::function<void(DuelScene&)> body) {
  qrvtest::BattleFixtureOptions options;
  options.device3D = device;
  options.rgb565 = rgb565;
  qrvtest::BattleFixture fixture(options);
  fixture.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  qrvtools::SetPlacement(battle, 0, {30, 12, 2, 4, 0});
  fixture.archives().SetBattles({battle});
  for (const auto& [id, entry] : qrvtools::DuelCommonEntries()) fixture.SetEntry(id, entry);
  fixture.SetEntry(kDuelBenchChips,
                   qrvtools::ArchiveEntry::Packed(qrvtools::SampleDuelFigureChips()));
  fixture.SetEntry(kDuelBenchFrames, qrvtools::ArchiveEntry::Packed(DuelBenchTable()));
  fixture.Load();
  duelBenchBody = std::move(body);
  bool measured = false;
  fixture.onInput = [&measured](qrvtest::ScriptedInput& in) {
    if (duelBenchScene == nullptr) return;
    if (measured) {
      in.keys[0x1C] = 0x80;
      return;
    }
    measured = true;
    const std::function<void(DuelScene&)> run = std::move(duelBenchBody);
    duelBenchBody = nullptr;
    run(*duelBenchScene);
  };
  BattleTesting.onTurnFrame = &DuelBenchTurnFrame;
  BattleTesting.maxTurnFrames = 2;
  const bool saved = Settings.EnableDirect3D;
  Settings.EnableDirect3D = device;
  fixture.Run();
  Settings.EnableDirect3D = saved;
  BattleTesting = BattleTestHooks{};
  duelBenchBody = nullptr;
}

int DuelBenchBusySlots(const SpriteEffectPool& pool) {
  int busy = 0;
  for (int i = 0; i < pool.count; ++i) busy += (pool.slots[i].state & SpriteSlot::kFree) == 0;
  return busy;
}

void DuelFrameRow(benchmark::State& state, bool device, bool rgb565) {
  InDuel(device, rgb565, [&state](DuelScene& scene) {
    // Nine objects on their layers, each with a picture over the whole band, faded and tinted
    // differently.
    const DuelObject figure = scene.objects[DuelScene::kAttackerKey];
    for (int key = 0; key < DuelScene::kObjects; ++key) {
      DuelObject& object = scene.objects[key];
      if (!object.Exists()) object = figure;
      object.key = key;
      object.flags = DuelObject::kVisible;
      object.pattern = key % 4;
      object.x = key % 3 - 1;
      object.fade = 2 * key;
    }
    ChipSet* layers[kChipGridLayers];
    for (int k = 0; k < kChipGridLayers; ++k) layers[k] = scene.objects[k].chipSet;
    int busy = 0;
    for (auto _ : state) {
      if (DuelBenchBusySlots(scene.pool) < kDuelBenchBusySlots) {
        scene.pool.Spawn(SparkEmitter, 0, 80, 159, 64, 8, 1);
        scene.pool.Spawn(BurstEmitter, 1, 448, 159, 96, 7);
      }
      scene.objects[DuelScene::kDefenderKey].tint = 0x207FFF;
      scene.RenderGrid();
      DrawChipGrid(DuelScene::kBandLeft, DuelScene::kBandTop, layers, scene.grid);
      scene.pool.Update();
      scene.pool.Draw();
      busy += DuelBenchBusySlots(scene.pool);
    }
    state.counters["busy_slots"] = benchmark::Counter(busy, benchmark::Counter::kAvgIterations);
  });
}

void BM_DuelFrame(benchmark::State& state, bool device, bool rgb565) {
  DuelFrameRow(state, device, rgb565);
}

#define QRV_DUEL_ROW(name, device, rgb565)              \
  BENCHMARK_CAPTURE(BM_DuelFrame, name, device, rgb565) \
      ->Iterations(kDuelBenchIterations)                \
      ->Unit(benchmark::kMicrosecond)
QRV_DUEL_ROW(duel_frame_device_565, true, true);
QRV_DUEL_ROW(duel_frame_software_565, false, true);
QRV_DUEL_ROW(duel_frame_device_555, true, false);
QRV_DUEL_ROW(duel_frame_software_555, false, false);
#undef QRV_DUEL_ROW

}  // namespace

std::vector<qrvbench::Comparison> DuelFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kCopy = "BM_FrameCopy";
  std::vector<qrvbench::Comparison> rows = qrvbench::ComparedWith(
      kGoal,
      {
          {"BM_DuelFrame/duel_frame_device_565/iterations:3000",
           "duel frame (9 objects, chip grid, 128-slot pool), 3-D device, RGB565"},
          {"BM_DuelFrame/duel_frame_software_565/iterations:3000",
           "duel frame, software path, RGB565"},
          {"BM_DuelFrame/duel_frame_device_555/iterations:3000", "duel frame, 3-D device, RGB555"},
          {"BM_DuelFrame/duel_frame_software_555/iterations:3000",
           "duel frame, software path, RGB555"},
      });
  rows.push_back({rows[1].ours, "the duel frame beside a frame copy", kCopy});
  return rows;
}
