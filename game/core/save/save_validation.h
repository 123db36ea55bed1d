#pragma once

#include "game/core/state/game_state.h"

// The checks a loaded state must pass before any code uses the indices it holds: member
// slots, the place, the ambient channels, the scroll target, event and synchronised actors, the
// part, the scene file, and the script stack (every index in range, the free list and the chain
// of each running thread ending at -1, no node on two chains). Returns the name of the first rule
// broken, null when all hold. Every state `GameState::Clear` makes passes, in any game mode.
// Places come from the current data tables; the scene file is checked against the archive tables
// when they are loaded. Equipped item keys are not checked: every use looks the key up and skips
// a key the item table lacks (a cleared status at the title holds key 0).
const char* FindInvalidSaveField(const GameState& state);
