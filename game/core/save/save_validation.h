#pragma once

#include "game/core/state/game_state.h"

// The checks a loaded state must pass before any code uses the indices it holds: member
// slots, the place, the ambient channels, equipped items, the scroll target, event and
// synchronised actors, the part, the scene file, and the script stack (every index in range,
// the free list and the chain of each running thread ending at -1, no node on two chains). Returns
// the name of the first rule broken, null when all hold. Places and items come from the current
// data tables; the scene file is checked against the archive tables when they are loaded.
const char* FindInvalidSaveField(const GameState& state);
