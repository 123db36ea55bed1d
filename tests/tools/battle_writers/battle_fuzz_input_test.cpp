#include "tools/battle_writers/battle_fuzz_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qrvtools::BattleFuzzParts;

TEST(BattleFuzzInput, PartsComeBackAsTheyWereJoined) {
  BattleFuzzParts parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].assign(i * 3, static_cast<std::uint8_t>(0x10 + i));
  }
  parts[2].clear();
  const std::vector<std::uint8_t> input = qrvtools::JoinBattleFuzzInput(parts);
  EXPECT_EQ(input.size(), 14u + 3u * (0 + 1 + 3 + 4 + 5 + 6));
  EXPECT_EQ(qrvtools::SplitBattleFuzzInput(input), parts);
}

TEST(BattleFuzzInput, ALengthPastTheInputIsCutAndTheRestAreEmpty) {
  // Part 0 says 10 bytes, part 1 says 0x0102; four bytes follow the lengths.
  std::vector<std::uint8_t> input = {10, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  BattleFuzzParts parts = qrvtools::SplitBattleFuzzInput(input);
  EXPECT_EQ(parts[0], (std::vector<std::uint8_t>{1, 2, 3, 4}));
  for (std::size_t i = 1; i < parts.size(); ++i) EXPECT_TRUE(parts[i].empty()) << i;

  input.resize(13);
  parts = qrvtools::SplitBattleFuzzInput(input);
  for (const std::vector<std::uint8_t>& part : parts) EXPECT_TRUE(part.empty());
}

}  // namespace
