#include "game/battle/control/battle.h"

// No results screens are shown yet.
void Battle::ShowResults() {}
