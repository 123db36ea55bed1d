// Members of the game object whose systems do not exist yet. Each does the least that is true
// without them; the systems replace these bodies and keep the signatures.
#include "game/core/world/game.h"

// The camp-menu screen and the 3-D layer pictures do not exist yet.
void Game::RunSystemMenu() {}

void Game::LoadPicture(std::int32_t, std::int32_t) {}
