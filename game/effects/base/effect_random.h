#pragma once

#include <cstdint>

#include "host/random.h"

// The effects' random numbers from the game's one generator. The order of calls is part of
// each effect's set-up, so every call draws exactly one number.

// n x rand / 32767, truncated toward zero: 0..n, with n itself possible (the effects scale
// coordinates this way).
inline std::int32_t EffectRandom(std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * host::NextRandom() / 32767);
}

// rand mod n for n >= 1; a smaller n answers 0 (the number is still drawn).
inline std::int32_t EffectRandomMod(std::int32_t n) {
  const std::int32_t r = host::NextRandom();
  return n >= 1 ? r % n : 0;
}
