#pragma once

#include "game/core/base/formatted_output.h"
#include "game/core/state/game_state.h"

// Writes the save text of `state` in its one fixed layout: the Global block, 14 Party blocks,
// 4 Member blocks, one SEVC block per ambient source in use, one Actor block per actor in use
// and the Menu block. The item list comes from the current data tables. At most 16 sources
// and 128 actors are written whatever the counts say, and a slot without a character gets
// Command 0.
void WriteSaveText(FormattedOutput& out, const GameState& state);
