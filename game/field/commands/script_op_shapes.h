#pragma once

// Shapes that several command groups share.

#include <cstdint>

#include "game/core/state/actor.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"

// The shape of the commands whose only operand is an actor and that go on to the next
// command: `body` (game, actor, index) runs when the game and the actor exist.
template <typename Body>
std::uint8_t OnActor(ScriptEngine& engine, ScriptThread& thread, Body body) {
  ScriptCursor cursor(engine, thread);
  const std::int32_t index = cursor.Actor();
  if (engine.Faulted()) return 0;
  Game* game = engine.GameObject();
  Actor* actor = engine.ActorAt(index);
  if (game != nullptr && actor != nullptr) body(*game, *actor, index);
  cursor.Next();
  return 0;
}
