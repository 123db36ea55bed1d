#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"

namespace {

// Thread 0 runs the motion library's motions, thread 1 its postures.
constexpr std::int32_t kMotionThread = 0;
constexpr std::int32_t kPostureThread = 1;
// A thread with this status bit times its waits on frame counter A, so it keeps moving while
// the battle holds its clock still.
constexpr std::int32_t kFrameTimedBit = 0x8;

}  // namespace

ScriptEngine* Battle::MotionEngine() const {
  if (scripts != nullptr) return scripts;
  const Game* game = Game::Instance();
  return game != nullptr ? game->scriptEngine : nullptr;
}

void Battle::PlayMotion(Actor& actor, std::int32_t motion, bool keep, std::int32_t a1,
                        std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
                        std::int32_t a6, std::int32_t a7, std::int32_t a8) {
  if (BattleTesting.onMotion != nullptr)
    BattleTesting.onMotion(BattleTesting.context, actor, motion);
  ScriptEngine* engine = MotionEngine();
  if (engine == nullptr) return;
  engine->CallActorThread(actor, kMotionThread, motion, a1, a2, a3, a4, a5, a6, a7, a8);
  if (!keep && engine->IsActorThreadRunning(actor, kMotionThread)) {
    actor.Script[kMotionThread].Status |= kFrameTimedBit;
  }
}

void Battle::PlayMotion1(Actor& actor, std::int32_t argument) {
  if (ScriptEngine* engine = MotionEngine())
    engine->CallActorThread1(actor, kPostureThread, argument);
}

void Battle::StopMotion(Actor& actor, std::int32_t thread) {
  if (ScriptEngine* engine = MotionEngine()) engine->StopActorThreads(actor, thread);
}

void Battle::StopAllMotions(Actor& actor) {
  if (ScriptEngine* engine = MotionEngine()) engine->StopActorThreads(actor, -1);
}
