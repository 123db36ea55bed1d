#pragma once

#include <cstdint>

#include "game/core/state/game_state.h"
#include "game/core/world/game.h"

// The game clock (256 units a frame) of a game; 0 until its state exists, so an effect or a map
// made before the state reads a still clock.
inline std::uint32_t Clock(const Game& game) {
  return game.state != nullptr ? game.state->Time : 0;
}

// The running game's clock; 0 before there is a game.
inline std::uint32_t GameClock() {
  const Game* game = Game::Instance();
  return game != nullptr ? Clock(*game) : 0;
}

// The running game's state; null before there is a game or a state.
inline GameState* LiveState() {
  Game* game = Game::Instance();
  return game != nullptr ? game->state : nullptr;
}
