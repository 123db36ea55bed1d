#pragma once

#include <cstdint>

#include "game/battle/effects/effect_moves.h"
#include "game/core/state/actor.h"

// An actor of the battle (a unit's or a marker's): the game's actor record followed by words
// only the battle uses.
struct BattleActor {
  // Tail words with a fixed meaning.
  static constexpr int kAttachStartX = 4;
  static constexpr int kAttachStartY = 5;
  static constexpr int kAttachEndX = 7;
  static constexpr int kAttachEndY = 8;
  static constexpr int kColour = 10;
  // Frames left of the colour request; -1 keeps it until another request replaces it.
  static constexpr int kColourFrames = 11;
  // Priority of the colour request; -1 means none.
  static constexpr int kColourPriority = 12;

  Actor actor;
  // Where a move of the actor starts and ends: effects move units with the same steps as
  // their own actors.
  EffectMove move;
  std::int32_t tail[13];
};
