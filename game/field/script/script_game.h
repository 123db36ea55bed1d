#pragma once

#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"

// The scene map and the status panel of the engine's game; null without a game or before the
// game made them.
inline Map* SceneMap(const ScriptEngine& engine) {
  Game* game = engine.GameObject();
  return game != nullptr ? game->scene : nullptr;
}

inline StatusPanel* Panel(const ScriptEngine& engine) {
  Game* game = engine.GameObject();
  return game != nullptr ? game->statusPanel : nullptr;
}
