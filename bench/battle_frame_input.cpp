// The command input's row of the battle frame benchmark, on the battle fixture's in-process
// RGB565 screen:
//   BM_BattleInput/command_ring  one frame of the open command ring: six icons turning toward
//                                the key cursor with the chosen one's turn, the field cursor and
//                                the unit's ghost on a floor cell, the field outside the grid
//                                marked, and the whole field frame drawn with the marker layer
// printed beside the frame copy and the 2,000 us goal by the battle frame benchmark's main.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/input/command_ring.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"

namespace {

constexpr int kRingIterations = 2000;
// The field frame's own draw value and mask, as the battle's present draws it.
constexpr std::int32_t kRingBenchDrawValue = 0;
constexpr std::int32_t kRingBenchDrawMask = 0x82;

std::function<void(Battle&)> inputBenchBody;

void InputBenchTurnFrame(void*) {
  if (inputBenchBody) {
    const std::function<void(Battle&)> body = inputBenchBody;
    inputBenchBody = nullptr;
    body(*CurrentBattle);
  }
}

void CommandRingRow(benchmark::State& state) {
  qrvtest::BattleFixture fixture;
  fixture.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
  qrvtools::BattleSpec spec = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(spec, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  qrvtools::SetPlacement(spec, 0, {30, 16, 2, 4, 0});
  fixture.archives().SetBattles({spec});
  fixture.Load();
  inputBenchBody = [&state](Battle& battle) {
    Game& game = *Game::Instance();
    battle.units[0]->stats.SetWord(CharacterStats::kCommandSetWord, 3);
    CommandRing ring;
    battle.RingLayout(0, ring);
    const Actor& unit = battle.units[0]->actor.actor;
    ring.centreX = unit.DispPosX + 16;
    ring.centreY = unit.DispPosY - 36;
    command_input::OpenFrame(ring, command_input::kOpenFrames - 1, 0);
    for (std::int32_t i = 0; i < ring.count; ++i) {
      Actor& icon = battle.markers[command_input::kRingIconMarker + i].actor;
      icon.Status = command_input::kLayerStatus | command_input::kPlacedStatus | 0x30;
      icon.Priority = 132;
      icon.DispPosZ = 4128;
    }
    battle.HighlightField(0, 1000, 0, command_input::kOutsideBit, true);
    // The field cursor, the move label and the ghost on a floor cell left of the ring.
    battle.ShowMarker(command_input::kFieldCursorMarker, 133, false, false, -1);
    Actor& cursor = battle.markers[command_input::kFieldCursorMarker].actor;
    cursor.Status |= command_input::kLayerStatus | command_input::kPlacedStatus;
    battle.PlacePreview(command_input::kFieldCursorMarker, unit.DispPosX - 96, unit.DispPosY,
                        false);
    battle.ShowMarker(command_input::kRingLabelMarker, 136, false, false, -1);
    Actor& label = battle.markers[command_input::kRingLabelMarker].actor;
    label.Status |= command_input::kLayerStatus | command_input::kPlacedStatus;
    label.DispPosX = ring.centreX - 16;
    label.DispPosY = ring.centreY - 4;
    label.PtnNo = 38;
    battle.ShowMarker(command_input::kGhostMarker, 132, false, false, -1);
    Actor& ghost = battle.markers[command_input::kGhostMarker].actor;
    ghost.Status |= command_input::kPlacedStatus;
    ghost.actorChips = unit.actorChips;
    ghost.PtnNo = 6;
    ghost.Blend = 12;
    ghost.DispPosX = cursor.DispPosX;
    ghost.DispPosY = cursor.DispPosY;
    ghost.DispPosZ = unit.DispPosZ;
    std::int32_t keyCursor = 0;
    int frame = 0;
    for (auto _ : state) {
      // A new key cursor every 30 frames keeps the ring turning.
      if (++frame % 30 == 0) keyCursor = (keyCursor + 1) % ring.count;
      ring.angle = command_input::TurnToward(ring.angle, keyCursor * 256 / ring.count);
      battle.DrawRing(ring, keyCursor);
      game.UpdateActors();
      game.DrawFrame(kRingBenchDrawValue, kRingBenchDrawMask);
    }
    state.counters["icons"] = ring.count;
  };
  BattleTesting.onTurnFrame = &InputBenchTurnFrame;
  BattleTesting.maxTurnFrames = 2;
  fixture.Run();
  BattleTesting = BattleTestHooks{};
  inputBenchBody = nullptr;
}

void BM_BattleInput(benchmark::State& state) { CommandRingRow(state); }
BENCHMARK(BM_BattleInput)
    ->Name("BM_BattleInput/command_ring")
    ->Iterations(kRingIterations)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The command input's row beside the frame copy and the 2,000 us goal.
std::vector<qrvbench::Comparison> InputFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kRing = "BM_BattleInput/command_ring/iterations:2000";
  return {{kRing, "command-ring frame: six icons, field cursor, ghost, marked field", kGoal},
          {kRing, "the same beside a frame copy", "BM_FrameCopy"}};
}
