#pragma once

#include "drivers/contracts/script_extension.h"

class Game;

// The script extension's view of `game`: its registered actors (battle actors included while a
// battle runs) and the frame divisor in effect. One view serves every call; each call points
// it at the game given.
ExtGameView* LiveExtGameView(Game& game);
