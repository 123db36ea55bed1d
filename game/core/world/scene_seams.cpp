// Members of the map change whose systems come later. Each does the least that is true.
#include "game/core/world/game.h"

// The place-name window comes with the window manager's windows: no caption opens until then.
void Game::OpenPlaceNameCaption() {}

// The staff roll is built with the sample game: until then the roll shows nothing.
void Game::StaffRoll() {}
