#pragma once

// What the battle frame rows of the action effects share: the fixture's battle, run headless
// on the screen of the row's path and layout, hands its first turn frame to the row's body,
// which measures its frames there; and a magic table of plain records for the row's actions.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/rules/target_rules.h"
#include "game/battle/units/battle_unit.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"

namespace qrvbench {

// The screen a row draws on.
struct EffectBattleScreen {
  bool device3D = false;
  bool rgb565 = true;
};

// A row of one action's magic record on one path and layout.
struct MagicRowSpec {
  std::int32_t magic;
  bool device;
  bool rgb565;
};

// The body of the running row, taken at the battle's first turn frame.
inline std::function<void(Battle&)> effectBattleBody;
inline void RunEffectBattleBody(void*) {
  if (effectBattleBody) {
    effectBattleBody(*CurrentBattle);
    effectBattleBody = nullptr;
    BattleTesting.maxTurnFrames = 1;
  }
}

// Runs `body` at the first turn frame of the fixture's battle on `screen`, with `party` (the
// fixture's own when empty) and `magic` as the magic table (the fixture's own when empty).
inline void InEffectBattle(EffectBattleScreen screen, std::function<void(Battle&)> body,
                           const std::vector<qrvtools::MagicSpec>& magic = {},
                           const std::vector<qrvtest::BattleMember>& party = {}) {
  qrvtest::BattleFixtureOptions options;
  if (!party.empty()) options.party = party;
  options.device3D = screen.device3D;
  options.rgb565 = screen.rgb565;
  qrvtest::BattleFixture fixture(options);
  if (!magic.empty()) fixture.archives().SetMagic(magic);
  fixture.Load();
  effectBattleBody = std::move(body);
  BattleTesting.onTurnFrame = &RunEffectBattleBody;
  fixture.Run();
  effectBattleBody = nullptr;
  BattleTesting = BattleTestHooks{};
}

// A party of four: characters 0..3 in formation places 0..3.
inline std::vector<qrvtest::BattleMember> FourMembers() {
  return {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
}

// 106 plain records whose result displays (100 and 105) run the collapse row, with the row's
// actions put in at their indices.
inline std::vector<qrvtools::MagicSpec> EffectBenchMagic(
    std::initializer_list<std::pair<std::int32_t, qrvtools::MagicSpec>> actions) {
  std::vector<qrvtools::MagicSpec> magic(106, qrvtools::MakeMagic(qrvtools::BattleMagic{}));
  for (const auto& [index, record] : actions) magic[static_cast<std::size_t>(index)] = record;
  qrvtools::BattleMagic result;
  result.handler = 70;
  magic[100] = qrvtools::MakeMagic(result);
  magic[105] = qrvtools::MakeMagic(result);
  return magic;
}

// The battle of an action row: four members against the fixture's enemies, with the actions'
// records at their indices.
inline void InActionBattle(
    EffectBattleScreen screen,
    std::initializer_list<std::pair<std::int32_t, qrvtools::MagicSpec>> actions,
    std::function<void(Battle&)> body) {
  InEffectBattle(screen, std::move(body), EffectBenchMagic(actions), FourMembers());
}

// One step of the turn loop, as Battle::RunTurns runs it, and its present when `draw`.
inline void BattleTurnStep(Battle& battle, bool draw) {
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

// The first four units of slots `first` up to `end` that are present and standing.
inline TargetList StandingUnits(const Battle& battle, std::int32_t first, std::int32_t end) {
  TargetList targets;
  for (std::int32_t slot = first; slot < end && targets.count < 4; ++slot) {
    const BattleUnit* unit = battle.units[slot];
    if (unit != nullptr && (unit->flags & (kUnitAbsent | kUnitFallen)) == 0) {
      targets.slots[targets.count++] = slot;
    }
  }
  return targets;
}

// The first member's top-level action of `magic` on `targets`, aimed at `cell` when given;
// null when no effect actor is free.
inline EffectActor* StartMemberAction(Battle& battle, std::int32_t magic, const TargetList& targets,
                                      const std::int32_t* cell = nullptr) {
  BattleEffects& effects = *battle.effects;
  EffectActor* actor = effects.AllocActor(0, magic);
  if (actor == nullptr) return nullptr;
  EffectStart start;
  start.actor = actor;
  start.owner = 0;
  start.targets = &targets;
  start.magic = magic;
  start.flags = kEffectTopLevel;
  if (cell != nullptr) {
    start.hasCell = true;
    for (int i = 0; i < 3; ++i) start.cell[i] = cell[i];
  }
  effects.StartActor(start);
  return actor;
}

}  // namespace qrvbench
