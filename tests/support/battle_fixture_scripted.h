#pragma once

// A scripted battle on the battle fixture: one member against fixture enemies at given cells, a
// body that runs once inside the first turn frame (CurrentBattle set, units in place) and input
// fed by poll through Feed, which each harness writes for its own kind of script. The sounds
// played while the battle runs are recorded through the mixer's play observer.

#include <cstdint>
#include <functional>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/core/audio/sound_mixer.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"

namespace qrvtest {

// An enemy's cell (placements 0..5, slots 8..13).
struct ScriptedFoeCell {
  std::uint16_t x;
  std::uint16_t y;
};

struct ScriptedBattleSetup {
  std::vector<ScriptedFoeCell> foes;
  std::vector<qrvtools::MagicSpec> magic;
  // Whether the arena is put back to where it stood before the body ran.
  bool releaseArenaAfterBody = false;
};

// The sounds played since the last clear (one list for every scripted battle).
std::vector<std::int32_t>& ScriptedBattleSounds();
int CountScriptedBattleSound(std::int32_t id);

class ScriptedBattle {
 public:
  ScriptedBattle(const ScriptedBattleSetup& setup, BattleFixtureOptions options);
  virtual ~ScriptedBattle();
  ScriptedBattle(const ScriptedBattle&) = delete;
  ScriptedBattle& operator=(const ScriptedBattle&) = delete;

  BattleFixture& fixture() { return fixture_; }

  // Runs the battle; `body` runs once at the first turn frame, then the battle retreats.
  void Run(std::function<void(Battle&)> body);

 protected:
  // One poll of input while the battle runs.
  virtual void Feed(ScriptedInput& in) = 0;
  // Whether the script feeds input: set while the body runs and a script was given.
  bool armed_ = false;

 private:
  static void TurnFrame(void* context);

  BattleFixture fixture_;
  bool releaseArena_ = false;
  std::function<void(Battle&)> body_;
  bool ran_ = false;
  SoundMixer::PlayObserver previousObserver_ = nullptr;
};

}  // namespace qrvtest
