#include "game/battle/setup/battle_setup.h"

// No AI type exists yet: the unit keeps no AI, and the turn loop skips units without one.
void CreateBattleAI(std::int32_t, std::int32_t) {}
