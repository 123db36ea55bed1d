// A busy battle frame on the battle fixture (the in-process RGB565 screen, the fixture's field):
// fourteen units (four members, their four spirits made present beside them, six enemies), all
// deciding through their AI and attacking, the sprite pool kept busy with damage numbers and
// debris. Rows:
//   BM_BattleFrame/turn_and_draw  one step of the turn loop as the battle runs it (command input,
//                                 deferred effects, AI, actions, movement, colours, AT, the frame's
//                                 logic) and its present at full rate
//   BM_BattleFrame/turn_only      the same step without the present
//   BM_BattleFrame/effects_tick   BattleEffects::Tick with 40 running effect actors
// printed beside one 640 x 480 frame's copy, the 2,000 us goal and the 16,667 us period of 60 Hz.
// The units hit for 1 and hold 9,999 HP, so nobody falls while the rows run. An action runs its
// frames inside the step that starts it, as in the battle, so a step that starts one is longer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/frame_copy.h"
#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/game_state.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/data_tables/table_writers.h"

namespace {

constexpr FileId kBenchKindFile = 0x2330;
constexpr FileId kBenchSpiritFile = 8688;
// Turn frames the battle runs before a row is measured: the units close in and start fighting.
constexpr int kEngageFrames = 240;
constexpr int kTurnIterations = 600;
constexpr int kTickIterations = 5000;
constexpr int kRunningActors = 40;

// The character bytes the battle reads for the AI (as the whole-battle test sets them).
constexpr std::size_t kCharacterBytes = 868;
constexpr std::size_t kAiTypeByte = 2 * 40;
constexpr std::size_t kSkillsByte = 860;
constexpr std::size_t kFirstActionWeightByte = 120 + 2;

std::vector<qrvtools::MagicSpec> BenchMagic() {
  std::vector<qrvtools::MagicSpec> magic(106, qrvtools::MakeMagic(qrvtools::BattleMagic{}));
  qrvtools::BattleMagic attack;
  attack.targetFlags = 0x11;
  attack.handler = 3;
  attack.rangeKind = 1;
  attack.reach = 1;
  attack.waitAT = 20;
  magic[0] = qrvtools::MakeMagic(attack);
  qrvtools::BattleMagic result;
  result.handler = 70;
  magic[100] = qrvtools::MakeMagic(result);
  magic[105] = qrvtools::MakeMagic(result);
  return magic;
}

// The measured body, run from inside the battle's turn loop once the units have engaged.
std::function<void(Battle&)> benchBody;
int benchTurnFrames = 0;
// Presents since the battle began: a turn step presents once, plus the frames of the actions it
// runs.
int benchPresents = 0;

void BenchTurnFrame(void*) {
  Battle& battle = *CurrentBattle;
  if (benchTurnFrames == 0) {
    // The spirits come out beside their owners, as the spirit handler places them.
    for (int owner = 0; owner < 4; ++owner) {
      const int slot = 4 + owner;
      battle.SummonSpirit(slot, static_cast<std::int32_t>(kBenchSpiritFile));
      BattleUnit& spirit = *battle.units[slot];
      const Actor& at = battle.units[owner]->actor.actor;
      spirit.flags &= ~kUnitAbsent;
      spirit.actor.actor.X = at.X - 2;
      spirit.actor.actor.Y = at.Y;
      spirit.actor.actor.Z = at.Z;
      spirit.actor.actor.Status &= ~0x80;
      // Row 1 of a spirit's tactics is automatic: no command ring waits for a player.
      battle.SetCommandSkill(slot, 1);
      battle.ResetCommand(slot);
    }
  }
  if (benchTurnFrames == kEngageFrames && benchBody) {
    benchBody(battle);
    benchBody = nullptr;
    BattleTesting.maxTurnFrames = 1;
  }
  ++benchTurnFrames;
}

// Runs `body` inside a battle of fourteen units at its turn frame kEngageFrames.
void InBattle(std::function<void(Battle&)> body) {
  qrvtest::BattleFixtureOptions options;
  options.party = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
  qrvtest::BattleFixture fixture(options);
  qrvtools::BattleArchiveSet& set = fixture.archives();
  set.SetMagic(BenchMagic());
  for (std::size_t at = 0; at + kCharacterBytes <= set.tables.characters.size();
       at += kCharacterBytes) {
    set.tables.characters[at + kAiTypeByte] = 1;
    set.tables.characters[at + kAiTypeByte + 1] = 0;
    set.tables.characters[at + kSkillsByte] = 2;
    set.tables.characters[at + kFirstActionWeightByte] = 100;
    set.tables.characters[at + kFirstActionWeightByte + 1] = 0;
  }
  qrvtools::EnemyKindSpec enemy = qrvtools::FixtureEnemy();
  enemy.maxHp = enemy.hp = 9999;
  enemy.exp = 0;
  enemy.aiType = 2;
  enemy.stats.attack = 1;
  enemy.stats.defence = 900;
  enemy.actions = {{0, 100, 0}};
  set.AddEnemyKind(kBenchKindFile, enemy);
  qrvtools::SpiritSpec spirit = qrvtools::FixtureSpirit();
  spirit.aiType = 2;
  spirit.maxHp = spirit.hp = 9999;
  spirit.stats.attack = 1;
  set.spirit = spirit;
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 4);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kBenchKindFile), 1);
  for (int k = 0; k < 6; ++k) {
    qrvtools::SetPlacement(battle, k,
                           {static_cast<std::uint16_t>(26 + 3 * (k / 3)),
                            static_cast<std::uint16_t>(11 + 3 * (k % 3)), 2, 4, 0});
  }
  set.SetBattles({battle});
  fixture.Load();
  for (int m = 0; m < 4; ++m) {
    CharacterStatus& status = fixture.state().Party.CharacterStatus[m];
    status.MaxHP = status.HP = 9999;
  }
  benchBody = std::move(body);
  benchTurnFrames = 0;
  benchPresents = 0;
  fixture.onPresent = [] { ++benchPresents; };
  BattleTesting.onTurnFrame = &BenchTurnFrame;
  fixture.Run();
  benchBody = nullptr;
}

// Keeps the battle's pool busy: damage numbers over the enemies every frame, debris every fourth.
void FeedPool(Battle& battle, int frame) {
  SpriteEffectPool* pool = battle.EffectPool();
  if (pool == nullptr) return;
  pool->Spawn(DamageDigits, 0, 0.0f, 0.0f, 8 + frame % 6, 144, 100 + frame % 900);
  if (frame % 4 == 0) {
    const Actor& unit = battle.units[frame % 4]->actor.actor;
    pool->Spawn(DebrisEmitter, 0, static_cast<float>(unit.X * 16), static_cast<float>(unit.Y * 16),
                0, 4, frame % 4);
  }
}

// One step of the turn loop, as Battle::RunTurns runs it.
void TurnStep(Battle& battle, bool draw) {
  battle.CommandInput();
  if (battle.effects != nullptr) battle.effects->TickDeferred();
  battle.AITiming();
  battle.ExecuteReady();
  battle.MoveUnits();
  battle.TickColourRequests();
  battle.CountDownAT();
  battle.FrameUpdate(true);
  battle.TickUnitFrames();
  if (draw) battle.FramePresent(1);
}

void TurnRows(benchmark::State& state, bool draw) {
  InBattle([&state, draw](Battle& battle) {
    int frame = 0;
    const int presents = benchPresents;
    for (auto _ : state) {
      FeedPool(battle, frame++);
      TurnStep(battle, draw);
    }
    state.counters["presents"] =
        benchmark::Counter(benchPresents - presents, benchmark::Counter::kAvgIterations);
  });
}

void EffectsTickRow(benchmark::State& state) {
  InBattle([&state](Battle& battle) {
    BattleEffects& effects = *battle.effects;
    int running = 0;
    for (int i = 0; i < kRunningActors; ++i) {
      EffectActor* actor = effects.AllocActor(i % 4, -1);
      if (actor == nullptr) break;
      EffectStart start;
      start.actor = actor;
      start.owner = i % 4;
      start.magic = 0;
      start.flags = kEffectTopLevel;
      start.handler = &BattleEffects::IdleHandler;
      effects.StartActor(start);
      // Ticked with the action's frames, not in the background.
      actor->flags &= ~kEffectDeferred;
      ++running;
    }
    state.counters["actors"] = running;
    for (auto _ : state) effects.Tick();
    effects.ResetActors();
  });
}

enum class BattleRow { kTurnAndDraw, kTurnOnly, kEffectsTick };

void BM_BattleFrame(benchmark::State& state, BattleRow row) {
  if (row == BattleRow::kEffectsTick) {
    EffectsTickRow(state);
  } else {
    TurnRows(state, row == BattleRow::kTurnAndDraw);
  }
}
BENCHMARK_CAPTURE(BM_BattleFrame, turn_and_draw, BattleRow::kTurnAndDraw)
    ->Iterations(kTurnIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleFrame, turn_only, BattleRow::kTurnOnly)
    ->Iterations(kTurnIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BattleFrame, effects_tick, BattleRow::kEffectsTick)
    ->Iterations(kTickIterations)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

void BM_BattleFrameGoal(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(0.002);
}
BENCHMARK(BM_BattleFrameGoal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_FramePeriod60Hz(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0 / 60);
}
BENCHMARK(BM_FramePeriod60Hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// Rows of the other battle rooms (bench/battle_frame_<room>.cpp).
std::vector<qrvbench::Comparison> FxFrameComparisons();
std::vector<qrvbench::Comparison> HudFrameComparisons();
std::vector<qrvbench::Comparison> InputFrameComparisons();
std::vector<qrvbench::Comparison> StatusFrameComparisons();
std::vector<qrvbench::Comparison> SelectFrameComparisons();
std::vector<qrvbench::Comparison> ChildrenFrameComparisons();
std::vector<qrvbench::Comparison> BarrageFrameComparisons();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kPeriod = "BM_FramePeriod60Hz/iterations:1/manual_time";
  const char* const kTurnAndDraw = "BM_BattleFrame/turn_and_draw/iterations:600";
  const char* const kTurnOnly = "BM_BattleFrame/turn_only/iterations:600";
  const char* const kTick = "BM_BattleFrame/effects_tick/iterations:5000";
  std::vector<qrvbench::Comparison> comparisons = {
      {"BM_FrameCopy", "640 x 480 frame copy", kGoal},
      {kTurnAndDraw, "14 units attacking, pool busy: turn step + present", kGoal},
      {kTurnAndDraw, "the same beside the 60 Hz period", kPeriod},
      {kTurnOnly, "the turn step alone", kGoal},
      {kTick, "effect engine tick, 40 running actors", kGoal},
      {kTurnAndDraw, "the turn step + present beside a frame copy", "BM_FrameCopy"},
  };
  for (const qrvbench::Comparison& row : FxFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : HudFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : InputFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : StatusFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : SelectFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : ChildrenFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : BarrageFrameComparisons()) comparisons.push_back(row);
  qrvbench::RatioReporter reporter("battle frame / the 2,000 us goal and the 16,667 us period",
                                   comparisons);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
