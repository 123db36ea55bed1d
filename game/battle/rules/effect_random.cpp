/*
 * Steps a 32-bit linear congruential generator whose whole state is one global, so equal seeds
 * give equal sequences.
 */
#include "game/battle/rules/effect_random.h"

namespace {

constexpr std::uint32_t kStartSeed = 12345;
constexpr std::uint32_t kMultiplier = 22695477;

}  // namespace

std::uint32_t EffectRandomSeed = kStartSeed;

int NextRandom() {
  const std::uint32_t r = EffectRandomSeed * kMultiplier;
  EffectRandomSeed = r + 1;
  return static_cast<int>((r >> 16) & 0x7FFF);
}
