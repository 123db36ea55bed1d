#pragma once

#include "game/core/state/game_hooks.h"
#include "game/core/state/game_state.h"

// Loads a save slot into a temporary state and, when the whole file was read and accepted,
// makes it the live state (ApplyLoadedState). A failed load throws its FileException with the
// live state untouched. The temporary state is freed on every way out, so the arena's top is
// where it was.
void LoadAndApply(GameHooks& hooks, GameState& live, int slot, bool withTransition);
