#include "game/battle/control/battle.h"
#include "game/battle/script/battle_script_ops.h"
#include "game/core/base/arena.h"

namespace {

// The battle lives in the arena until the caller releases it to the mark it took.
std::int32_t RunInArena(std::int32_t battle, std::int32_t music, std::int32_t victoryMusic,
                        std::int32_t defeatMusic, std::int32_t flags,
                        const std::int32_t (&params)[10]) {
  Battle* running = ArenaNew<Battle>();
  return running->Run(battle, music, victoryMusic, defeatMusic, flags, params);
}

}  // namespace

void InstallBattleSystem() {
  BattleSystem.run = &RunInArena;
  BattleSystem.runScriptOp = &RunBattleScriptOp;
}
