#pragma once

#include "game/core/state/game_state.h"

// Whether every script stack node of `state` lies on exactly one chain: the free list or one
// running thread's stack. The engine's tests ask it after a frame; the script fuzz targets after
// every frame.
bool ScriptStackChainsWhole(const GameState& state);
