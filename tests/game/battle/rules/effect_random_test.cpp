/*
 * Pins the number sequence that NextRandom makes from the global EffectRandomSeed, and shows that
 * host::NextRandom keeps its own state. Draws change the global seed, so a test sets it before it
 * expects particular values.
 */
#include "game/battle/rules/effect_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/random.h"

namespace {

// Read before main runs, so no test of the program can have moved the seed yet.
const std::uint32_t kEffectSeedAtStart = EffectRandomSeed;

std::vector<int> EffectDraws(std::uint32_t seed, int n) {
  EffectRandomSeed = seed;
  std::vector<int> values;
  for (int i = 0; i < n; ++i) values.push_back(NextRandom());
  return values;
}

TEST(EffectRandomTest, SeedIs12345WhenTheProgramStarts) { EXPECT_EQ(kEffectSeedAtStart, 12345u); }

TEST(EffectRandomTest, SequencesFromTheirSeeds) {
  const struct {
    const char* name;
    std::uint32_t seed;
    std::vector<int> values;
    // The seed left after the last draw, or 0 to skip that check. From 12345 it is 2863258516;
    // shifted right by 16 that is 43689, whose low 15 bits are 10921, the last value drawn.
    std::uint32_t seedAfter;
  } cases[] = {
      // The battle's seed.
      {"battle start",
       5963,
       {635, 25084, 25818, 8835, 24891, 11680, 31250, 1, 29044, 27001, 10084, 678},
       0},
      {"program start", 12345, {15301, 24996, 10921}, 2863258516u},
      {"the product wraps at 32 bits", 0xFFFFFFFFu, {32421, 561}, 2184312637u},
      {"seed 0", 0, {0, 346}, 22695478u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EffectDraws(c.seed, static_cast<int>(c.values.size())), c.values) << c.name;
    if (c.seedAfter != 0) {
      EXPECT_EQ(EffectRandomSeed, c.seedAfter) << c.name;
    }
  }
}

TEST(EffectRandomTest, TheGamesGeneratorIsApart) {
  host::SeedRandom(7);
  const int first = host::NextRandom();
  host::SeedRandom(7);
  EffectRandomSeed = 5963;
  EXPECT_EQ(NextRandom(), 635);
  // An effect draw came between seeding and this one, so a shared state would change the result.
  EXPECT_EQ(host::NextRandom(), first);
  EXPECT_EQ(NextRandom(), 25084);
  host::SeedRandom(1);
}

}  // namespace
