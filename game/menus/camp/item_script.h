#pragma once

#include <cstdint>

#include "game/core/base/file_id.h"

// The script every item of the script category runs: one file, branching on the item key.
inline constexpr FileId kItemScriptFile = 4136;

// Runs the item script once, at once, with the item key in register 0, then plays the decide
// sound. The file lives in the arena only for the run. Without a script engine, a scene to
// count offsets from, or code in the file, nothing runs.
void RunItemScript(std::int32_t key);
