#pragma once

#include <cstdint>

#include "game/core/state/game_state.h"

// The checks a loaded state must pass before any code uses the indices it holds: member
// slots, the place, the ambient channels, the event actors, the scene file, and the script stack
// (every index in range, the free list and the chain of each running thread ending at -1, no node
// on two chains). Returns the name of the first rule broken, null when all hold. The scroll
// target, the part and the synchronised actors are not checked: scripts store any value there
// and their readers check them. Every state `GameState::Clear` makes passes, in any game mode.
// Places come from the current data tables; the scene file is checked against the archive tables
// when they are loaded. Equipped item keys are not checked: every use looks the key up and skips
// a key the item table lacks (a cleared status at the title holds key 0).
const char* FindInvalidSaveField(const GameState& state);

// The scene code's check that `entry` is an entry of scene file `fileId` that a scene load
// accepts; installed by the game object. Without one every entry passes.
using SceneEntryCheck = bool (*)(std::int32_t fileId, std::int32_t entry);
void SetSceneEntryCheck(SceneEntryCheck check);
