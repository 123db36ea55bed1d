// Stand-in for the battle's motion calls while the controller's own are not on this branch:
// the same calls over the game's script engine, so that the units' motions show on the
// actors' script threads. Remove this file when the controller's motion calls are merged.
#include "game/battle/control/battle.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"

namespace {

ScriptEngine* StandInMotionEngine() {
  const Game* game = Game::Instance();
  return game != nullptr ? game->scriptEngine : nullptr;
}

}  // namespace

void Battle::PlayMotion(Actor& actor, std::int32_t motion, bool keep, std::int32_t a1,
                        std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
                        std::int32_t a6, std::int32_t a7, std::int32_t a8) {
  ScriptEngine* engine = StandInMotionEngine();
  if (engine == nullptr) return;
  engine->CallActorThread(actor, 0, motion, a1, a2, a3, a4, a5, a6, a7, a8);
  if (!keep) actor.Script[0].Status |= 0x8;
}

void Battle::PlayMotion1(Actor& actor, std::int32_t argument) {
  if (ScriptEngine* engine = StandInMotionEngine()) engine->CallActorThread1(actor, 1, argument);
}

void Battle::StopMotion(Actor& actor, std::int32_t thread) {
  if (ScriptEngine* engine = StandInMotionEngine()) engine->StopActorThreads(actor, thread);
}

void Battle::StopAllMotions(Actor& actor) {
  if (ScriptEngine* engine = StandInMotionEngine()) engine->StopActorThreads(actor, -1);
}
