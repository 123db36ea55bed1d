/*
 * Keeps one pointer to the installed hooks without owning it; installing null brings back title
 * mode.
 */
#include "game/core/state/game_hooks.h"

namespace {

GameHooks* currentHooks = nullptr;

}  // namespace

GameHooks* CurrentGameHooks() { return currentHooks; }

void SetGameHooks(GameHooks* hooks) { currentHooks = hooks; }

int CurrentGameMode() { return currentHooks != nullptr ? currentHooks->CurrentMode() : kModeTitle; }
