// Members of the game object whose systems do not exist yet. Each does the least that is true
// without them; the systems replace these bodies and keep the signatures.
#include "game/core/world/game.h"

// The 3-D layer pictures do not exist yet.
void Game::LoadPicture(std::int32_t, std::int32_t) {}
