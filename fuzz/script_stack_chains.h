#pragma once

#include "game/core/state/game_state.h"

// Requires every script stack node of `state` on exactly one chain: the free list or one running
// thread's stack.
void RequireWholeScriptStackChains(const GameState& state);
