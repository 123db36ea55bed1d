#pragma once

#include <cstdint>

#include "game/battle/effects/battle_effects.h"

// Trails are BattleEffects members (bodies in effect_trails.cpp): AllocTrail, FreeTrail,
// CreateTrail, ResetTrail, PushTrail, PlaceTrailImage, FreeTrailImages.

// A display position as a trail keeps it: x in the high half, y in the low half.
inline std::int32_t PackTrailPosition(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) |
                                   (static_cast<std::uint32_t>(y) & 0xFFFFu));
}
inline std::int32_t TrailX(std::int32_t packed) { return packed >> 16; }
inline std::int32_t TrailY(std::int32_t packed) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(packed) & 0xFFFFu);
}
