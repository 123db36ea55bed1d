#pragma once

#include <cstdint>

#include "game/core/world/game.h"
#include "game/effects/base/scene_effect.h"

// The message ids the game object sends its scene effects without data.
inline constexpr std::int32_t kNewViewMessage = 3;
inline constexpr std::int32_t kRippleFrameMessage = 4;
inline constexpr std::int32_t kRippleEndMessage = 5;
inline constexpr std::int32_t kLeaveSceneMessage = 6;

inline bool SendPlainEffectMessage(Game& game, std::int32_t id) {
  EffectMessageData data{};
  return game.SendEffectMessage(id, data);
}
