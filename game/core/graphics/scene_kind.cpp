/*
 * Asks the installed game hooks for the current scene's kind.
 */
#include "game/core/graphics/scene_kind.h"

#include "game/core/state/game_hooks.h"

int CurrentSceneKind() {
  const GameHooks* hooks = CurrentGameHooks();
  return hooks != nullptr ? hooks->SceneKind() : 0;
}
