// Members of the game object whose systems do not exist yet. Each does the least that is true
// without them; the systems replace these bodies and keep the signatures.
#include "game/core/world/game.h"

// No scene can be made yet, so there is no scene state to drop.
void Game::ResetScene() {}

// Nothing can request a map change or a load yet.
bool Game::ChangeMap() { return false; }

// No ambient sound source exists: there is nothing to keep, bring back or move.
void Game::SaveAmbientSe(bool) {}

void Game::RestoreAmbientSe() {}

void Game::UpdateAmbientSe(bool) {}

// Without transitions the screen simply stays as it is.
void Game::FadeScreen(FadeStepCallback, std::intptr_t, std::intptr_t) {}

void Game::FadeInScreen() {}

void Game::TransitionCross(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

void Game::TransitionIn(int, int, int, int, int) {}

// The effect list is empty, so no effect takes the message.
bool Game::SendEffectMessage(std::int32_t, EffectMessageData&) { return false; }

// No scene registers actors yet.
void Game::UpdateActors() {}

void Game::BuildDrawList() {}

// The title's list needs the windows: no window opens, and the title offers no choice.
std::int32_t Game::OpenTitleMenu(std::uint8_t*) { return -1; }

// The camp-menu screen, the 3-D layer pictures and the picture view do not exist yet.
void Game::RunSystemMenu() {}

void Game::LoadPicture(std::int32_t, std::int32_t) {}

void Game::RedrawPictureGrey() {}
