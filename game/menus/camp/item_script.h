#pragma once

#include <cstdint>

#include "game/core/base/file_id.h"

// The script every item of the script category runs: one file, branching on the item key.
inline constexpr FileId kItemScriptFile = 4136;

// Runs the item script once, at once, with the item key in register 0, then plays the decide
// sound. The file lives in the arena only for the run. Without a script engine, a scene to
// count offsets from, or code in the file, nothing runs.
void RunItemScript(std::int32_t key);

// The script the world-map screen runs when the player picks a place: one file, branching on
// the place's row of the place table (usually into a map change).
inline constexpr FileId kWorldMapScriptFile = 0x1040;

// Runs the world-map script once, at once, with the place's row in register 0. Nothing runs
// under the same conditions as the item script.
void RunWorldMapScript(std::int32_t place);
