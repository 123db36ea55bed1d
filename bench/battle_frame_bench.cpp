// A busy battle frame on the battle fixture (the in-process RGB565 screen, the fixture's field):
// fourteen units (four members, their four spirits made present beside them, six enemies), all
// deciding through their AI and attacking, the sprite pool kept busy with damage numbers and
// debris. Rows:
//   BM_BattleFrame/turn_and_draw  one step of the turn loop as the battle runs it (command input,
//                                 deferred effects, AI, actions, movement, colours, AT, the frame's
//                                 logic) and its present at full rate
//   BM_BattleFrame/turn_only      the same step without the present
//   BM_BattleFrame/effects_tick   BattleEffects::Tick with 40 running effect actors
//   BM_BusyBattleEffect/<action>_<path>_<layout>  the turn step and present while a member's
//                                 meteors, rock rain, twin pillars or summon play on the enemies
//                                 (started again whenever they end), software or 3-D device path
// printed beside one 640 x 480 frame's copy, the 2,000 us goal and the 16,667 us period of 60 Hz.
// The units hit for 1 and hold 9,999 HP, so nobody falls while the rows run. An action runs its
// frames inside the step that starts it, as in the battle, so a step that starts one is longer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/effect_battle_rows.h"
#include "bench/frame_copy.h"
#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/magic_barrage.h"
#include "tools/battle_writers/magic_summon.h"
#include "tools/data_tables/table_writers.h"

namespace {

constexpr FileId kBenchKindFile = 0x2330;
constexpr FileId kBenchSpiritFile = 8688;
// Turn frames the battle runs before a row is measured: the units close in and start fighting.
constexpr int kEngageFrames = 240;
constexpr int kTurnIterations = 600;
constexpr int kTickIterations = 5000;
constexpr int kRunningActors = 40;
constexpr int kEffectIterations = 600;
// The records of the actions the busy battle's effect rows start.
constexpr std::int32_t kBusyMeteors = 1;
constexpr std::int32_t kBusyRockRain = 2;
constexpr std::int32_t kBusyPillars = 3;
constexpr std::int32_t kBusySummon = 4;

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
  // The actions the effect rows start, hitting for 1.
  magic[kBusyMeteors] = qrvtools::MeteorMagic(1);
  magic[kBusyRockRain] = qrvtools::RockRainMagic(1);
  magic[kBusyPillars] = qrvtools::TwinPillarMagic(1);
  magic[kBusySummon] = qrvtools::SummonMagic(1);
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

// Runs `body` inside a battle of fourteen units at its turn frame kEngageFrames, on the
// screen of `screen` (the in-process RGB565 screen without the 3-D device unless asked).
void InBattle(std::function<void(Battle&)> body, qrvbench::EffectBattleScreen screen = {}) {
  qrvtest::BattleFixtureOptions options;
  options.party = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
  options.device3D = screen.device3D;
  options.rgb565 = screen.rgb565;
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

void TurnRows(benchmark::State& state, bool draw) {
  InBattle([&state, draw](Battle& battle) {
    int frame = 0;
    const int presents = benchPresents;
    for (auto _ : state) {
      FeedPool(battle, frame++);
      qrvbench::BattleTurnStep(battle, draw);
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

// The busy battle's frame (turn step and present) while a member's action plays on the enemies
// and runs again whenever it ends; on the software path or the 3-D device, in either layout.
void BusyEffectRow(benchmark::State& state, std::int32_t magic, bool device, bool rgb565) {
  InBattle(
      [&state, magic, device](Battle& battle) {
        const bool saved = Settings.EnableDirect3D;
        Settings.EnableDirect3D = device;
        const TargetList targets = qrvbench::StandingUnits(battle, 8, kBattleSlots);
        const Actor& aim = battle.units[targets.slots[0]]->actor.actor;
        const std::int32_t cell[3] = {aim.X, aim.Y, aim.Z};
        BattleEffects& effects = *battle.effects;
        // The action runs in the background, so the turn step ticks it with the battle's
        // other deferred effects.
        const auto start = [&] {
          EffectActor* root = qrvbench::StartMemberAction(battle, magic, targets, cell);
          if (root != nullptr) effects.SetDeferred(root);
          return root;
        };
        EffectActor* root = start();
        int frame = 0;
        int starts = 1;
        const int presents = benchPresents;
        for (auto _ : state) {
          FeedPool(battle, frame++);
          qrvbench::BattleTurnStep(battle, true);
          if (root == nullptr || !effects.InUse(root)) {
            root = start();
            ++starts;
          }
        }
        state.counters["starts"] = starts;
        state.counters["presents"] =
            benchmark::Counter(benchPresents - presents, benchmark::Counter::kAvgIterations);
        effects.ResetActors();
        Settings.EnableDirect3D = saved;
      },
      {device, rgb565});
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

// name, record, device path, RGB565.
struct BusyEffectCase {
  const char* name;
  std::int32_t magic;
  bool device;
  bool rgb565;
};
constexpr BusyEffectCase kBusyEffectCases[] = {
    {"meteors_software_565", kBusyMeteors, false, true},
    {"meteors_software_555", kBusyMeteors, false, false},
    {"meteors_device_565", kBusyMeteors, true, true},
    {"meteors_device_555", kBusyMeteors, true, false},
    {"rock_rain_software_565", kBusyRockRain, false, true},
    {"rock_rain_software_555", kBusyRockRain, false, false},
    {"rock_rain_device_565", kBusyRockRain, true, true},
    {"rock_rain_device_555", kBusyRockRain, true, false},
    {"twin_pillars_software_565", kBusyPillars, false, true},
    {"twin_pillars_software_555", kBusyPillars, false, false},
    {"twin_pillars_device_565", kBusyPillars, true, true},
    {"twin_pillars_device_555", kBusyPillars, true, false},
    {"summon_software_565", kBusySummon, false, true},
    {"summon_software_555", kBusySummon, false, false},
    {"summon_device_565", kBusySummon, true, true},
    {"summon_device_555", kBusySummon, true, false},
};

[[maybe_unused]] const bool kBusyEffectRowsRegistered = [] {
  for (const BusyEffectCase& row : kBusyEffectCases) {
    benchmark::RegisterBenchmark(
        (std::string("BM_BusyBattleEffect/") + row.name).c_str(),
        [row](benchmark::State& state) { BusyEffectRow(state, row.magic, row.device, row.rgb565); })
        ->Iterations(kEffectIterations)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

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
std::vector<qrvbench::Comparison> SummonFrameComparisons();
std::vector<qrvbench::Comparison> ChildrenFrameComparisons();
std::vector<qrvbench::Comparison> ShapesFrameComparisons();
std::vector<qrvbench::Comparison> BarrageFrameComparisons();
std::vector<qrvbench::Comparison> DuelFrameComparisons();
std::vector<qrvbench::Comparison> BossFrameComparisons();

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
  // The busy battle with each action's effect, beside the goal and the frame copy. The names
  // live as long as the reporter.
  static std::vector<std::string> busyNames;
  static std::vector<std::string> busyLabels;
  for (const BusyEffectCase& row : kBusyEffectCases) {
    busyNames.push_back(std::string("BM_BusyBattleEffect/") + row.name + "/iterations:600");
    busyLabels.push_back(std::string("14 units + ") + row.name + ": turn step + present");
  }
  for (std::size_t i = 0; i < busyNames.size(); ++i) {
    comparisons.push_back({busyNames[i].c_str(), busyLabels[i].c_str(), kGoal});
    comparisons.push_back({busyNames[i].c_str(), "  the same beside a frame copy", "BM_FrameCopy"});
  }
  for (const qrvbench::Comparison& row : FxFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : HudFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : InputFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : StatusFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : SelectFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : SummonFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : ChildrenFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : ShapesFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : BarrageFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : DuelFrameComparisons()) comparisons.push_back(row);
  for (const qrvbench::Comparison& row : BossFrameComparisons()) comparisons.push_back(row);
  qrvbench::RatioReporter reporter("battle frame / the 2,000 us goal and the 16,667 us period",
                                   comparisons);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
