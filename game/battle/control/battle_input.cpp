#include "game/battle/control/battle.h"

// The player commands no unit yet: every unit decides on its own and no retreat is asked.
std::int32_t Battle::CommandInput() { return 0; }

void Battle::LatchInput() {}
