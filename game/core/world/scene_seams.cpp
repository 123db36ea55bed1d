// Members of the map change whose systems come later. Each does the least that is true.
#include "game/core/world/game.h"
#include "game/menus/place_name_window.h"

void Game::OpenPlaceNameCaption() { ::OpenPlaceNameCaption(); }
