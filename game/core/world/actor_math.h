#pragma once

#include <algorithm>
#include <cstdint>

#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"

// Helpers shared by the actor files of the game object.
namespace actor_math {

// Cuts a wide intermediate to 32 bits, as the 32-bit original arithmetic would.
inline std::int32_t Cut(std::int64_t v) { return static_cast<std::int32_t>(v); }

// How many entries of the actor table the per-actor loops reach.
inline std::int32_t LoopCount(std::int32_t count) {
  return std::clamp(count, std::int32_t{0}, std::int32_t{kMaxActors});
}

inline bool IsActorIndex(std::int32_t index) { return index >= 0 && index < kMaxActors; }

}  // namespace actor_math
