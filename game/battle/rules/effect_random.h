#pragma once

#include <cstdint>

// The battle effects' own random numbers, apart from the game's generator so that an effect's
// shape repeats from a fixed seed whatever else drew numbers before it. Effects that want a
// fixed pattern set the seed when they start; a battle sets it when it begins.

// The generator's state: 12345 when the program starts.
extern std::uint32_t EffectRandomSeed;

// The next value 0..32767: the seed times 22695477 (wrapping at 32 bits) becomes the seed plus
// one, and its bits 16..30 are the value.
int NextRandom();
