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
