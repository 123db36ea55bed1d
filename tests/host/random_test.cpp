/*
 * Checks the random generator, whose state belongs to each thread, and the scripts that
 * temporarily replace its output. Most tests seed, draw a few values and compare them with a fixed
 * sequence. A script is a scoped object: while it lives its values come first, and when it ends
 * the source beneath it continues where it stood.
 */
#include "host/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/thread.h"

namespace {

std::vector<int> Draw(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(host::NextRandom());
  return values;
}

const std::vector<int> kSeedOne = {41, 18467, 6334, 26500, 19169};

TEST(Random, SeedOneGivesTheKnownSequence) {
  host::SeedRandom(1);
  EXPECT_EQ(Draw(5), kSeedOne);
}

TEST(Random, FreshThreadStartsAtOne) {
  std::vector<int> values;
  host::Thread thread;
  ASSERT_TRUE(thread.Start(
      [&values] {
        values = Draw(5);
        return 0;
      },
      "random"));
  // Joining first makes the thread's write to values complete and visible here.
  thread.Join();
  EXPECT_EQ(values, kSeedOne);
}

TEST(Random, CoversTheFull15BitRange) {
  host::SeedRandom(12345);
  bool high = false;
  bool low = false;
  for (int value : Draw(10000)) {
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
    // Of the 32768 possible values 768 are at least 32000, about 2.3 percent, so 10000 draws
    // should give some 230 of them. A generator with fewer bits would give none.
    high = high || value >= 32000;
    low = low || value <= 500;
  }
  EXPECT_TRUE(high);
  EXPECT_TRUE(low);
}

TEST(Random, SameSeedSameSequence) {
  host::SeedRandom(0xDEADBEEF);
  const auto first = Draw(20);
  host::SeedRandom(0xDEADBEEF);
  EXPECT_EQ(Draw(20), first);
}

// The other thread seeds and draws before this one draws, yet the sequence for seed 1 still starts
// at its first value.
TEST(Random, SeedingOneThreadLeavesAnotherAlone) {
  host::SeedRandom(1);
  host::Thread thread;
  ASSERT_TRUE(thread.Start(
      [] {
        host::SeedRandom(999);
        host::NextRandom();
        return 0;
      },
      "random"));
  thread.Join();
  EXPECT_EQ(Draw(5), kSeedOne);
}

}  // namespace

namespace {

TEST(RandomScript, HandsOutItsValuesThenCallsTheDryHandlerOnce) {
  host::SeedRandom(1);
  int dry = 0;
  {
    // The handler runs at the first call past the end, not when the last value is taken: after
    // three draws the count is 0, after two more it is 1.
    host::ScopedRandomScript script({0, 32767, 5}, [&dry] { ++dry; });
    EXPECT_EQ(Draw(3), (std::vector<int>{0, 32767, 5}));
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(dry, 0);
    // Past the end the generator answers, untouched by the scripted calls.
    EXPECT_EQ(Draw(2), (std::vector<int>{41, 18467}));
    EXPECT_EQ(dry, 1);
  }
  // With the script gone the generator gives its third value, since only the two draws past the
  // script's end advanced it.
  EXPECT_EQ(Draw(1), (std::vector<int>{6334}));
}

// Each script is asked for exactly what it holds, so neither handler may run.
TEST(RandomScript, NestsAndRestoresTheOuterScript) {
  host::ScopedRandomScript outer({1, 2}, [] { ADD_FAILURE() << "outer ran dry"; });
  EXPECT_EQ(host::NextRandom(), 1);
  {
    host::ScopedRandomScript inner({9}, [] { ADD_FAILURE() << "inner ran dry"; });
    EXPECT_EQ(host::NextRandom(), 9);
  }
  EXPECT_EQ(host::NextRandom(), 2);
}

TEST(RandomScriptDeathTest, RunningDryWithoutAHandlerAborts) {
  EXPECT_DEATH(
      {
        host::ScopedRandomScript script({3});
        host::NextRandom();
        host::NextRandom();
      },
      "ran dry");
}

}  // namespace
