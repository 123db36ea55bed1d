/*
 * Sets up a small battle with the given enemies and magic, runs it on the fixture and hands the
 * live battle to a body once. The constructor fills the archives, Run installs the turn hook and
 * the sound observer and starts the battle, TurnFrame calls the body, and the destructor undoes
 * both hooks. Hooks and sound list are global, so two scripted battles must not overlap.
 */
#include "tests/support/battle_fixture_scripted.h"

#include <gtest/gtest.h>

#include <utility>

#include "game/battle/control/battle_test_hooks.h"
#include "game/core/base/arena.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_sheets.h"

namespace qrvtest {

namespace {
void RecordScriptedBattleSound(std::int32_t id, bool) { ScriptedBattleSounds().push_back(id); }
}  // namespace

std::vector<std::int32_t>& ScriptedBattleSounds() {
  static std::vector<std::int32_t> sounds;
  return sounds;
}

int CountScriptedBattleSound(std::int32_t id) {
  int n = 0;
  for (const std::int32_t s : ScriptedBattleSounds()) n += s == id ? 1 : 0;
  return n;
}

ScriptedBattle::ScriptedBattle(const ScriptedBattleSetup& setup, BattleFixtureOptions options)
    : fixture_(std::move(options)), releaseArena_(setup.releaseArenaAfterBody) {
  fixture_.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  // Foes after the sixth are dropped without a message.
  for (std::size_t k = 0; k < setup.foes.size() && k < 6; ++k) {
    qrvtools::SetPlacement(battle, static_cast<int>(k),
                           {setup.foes[k].x, setup.foes[k].y, 2, 4, 0});
  }
  fixture_.archives().SetBattles({battle});
  fixture_.archives().SetMagic(setup.magic);
}

ScriptedBattle::~ScriptedBattle() {
  BattleTesting = BattleTestHooks{};
  Mixer.SetPlayObserver(previousObserver_);
}

void ScriptedBattle::Run(std::function<void(Battle&)> body) {
  fixture_.Load();
  body_ = std::move(body);
  fixture_.onInput = [this](ScriptedInput& in) { Feed(in); };
  BattleTesting.onTurnFrame = &ScriptedBattle::TurnFrame;
  BattleTesting.context = this;
  BattleTesting.maxTurnFrames = 2;
  ScriptedBattleSounds().clear();
  // The observer that was there before is kept for the destructor to put back.
  previousObserver_ = Mixer.SetPlayObserver(&RecordScriptedBattleSound);
  const BattleRunResult run = fixture_.Run();
  EXPECT_TRUE(ran_) << "the battle reached no turn frame";
  EXPECT_EQ(run.result, 3);
}

void ScriptedBattle::TurnFrame(void* context) {
  auto* self = static_cast<ScriptedBattle*>(context);
  // ran_ is set before the body is called, so a turn frame reached from inside the body returns
  // here instead of entering it again.
  if (self->ran_ || CurrentBattle == nullptr) return;
  self->ran_ = true;
  // The zero-size allocation gives the mark to release to, so it has to come before the body
  // allocates.
  void* mark = self->releaseArena_ ? ArenaAlloc(0) : nullptr;
  self->body_(*CurrentBattle);
  self->armed_ = false;
  if (self->releaseArena_) ArenaRelease(mark);
}

}  // namespace qrvtest
