#include "game/battle/input/command_ring.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/battle/input/input_fixture.h"

namespace {

using namespace command_input;

std::vector<std::int32_t> RingIcons(bool spirit, std::uint16_t set, std::uint32_t enabled) {
  std::int32_t icons[CommandRing::kMaxIcons] = {};
  const std::int32_t n = LayoutIcons(spirit, set, enabled, icons);
  return std::vector<std::int32_t>(icons, icons + n);
}

TEST(RingLayoutTest, EachCommandSetAndTheSpiritGetTheirIcons) {
  using V = std::vector<std::int32_t>;
  const std::uint32_t bit20 = 1u << 20;
  struct Case {
    bool spirit;
    std::uint16_t set;
    std::uint32_t enabled;
    V icons;
  } cases[] = {
      {false, 0, 0, V{0, 4, 5, 6}},
      {false, 1, 0, V{0, 1, 4, 5, 6}},
      {false, 2, 0, V{0, 2, 4, 5, 6}},
      {false, 3, 0, V{0, 2, 1, 4, 5, 6}},
      {false, 4, 0, V{0, 3, 4, 5, 6}},
      {false, 5, bit20, V{0, 1, 3, 4, 5, 6}},
      {false, 5, 0, V{0, 1, 4, 5, 6}},
      {false, 6, 0, V{0, 2, 3, 4, 5, 6}},
      {false, 7, 0, V{0, 4, 5, 6}},
      // Only the low three bits choose.
      {false, 0x0B, 0, V{0, 2, 1, 4, 5, 6}},
      {true, 3, bit20, V{0, 7, 5, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RingIcons(c.spirit, c.set, c.enabled), c.icons)
        << "set " << c.set << " spirit " << c.spirit << " enabled " << c.enabled;
  }
}

TEST(RingOpeningTest, RadiusAngleAndBlendFollowTheFrame) {
  // Six icons, key cursor 2: base 2 * 256 / 6.
  CommandRing ring;
  ring.count = 6;
  const std::int32_t base = 2 * 256 / 6;
  struct Case {
    std::int32_t o, radius, angle, blend;
  } cases[] = {{0, 0, 128 + base, 32}, {7, 18, 59 + 128 + base, 18}, {14, 37, 119 + 128 + base, 3}};
  for (const Case& c : cases) {
    OpenFrame(ring, c.o, base);
    EXPECT_EQ(ring.radius, c.radius) << c.o;
    EXPECT_EQ(ring.angle, c.angle) << c.o;
    EXPECT_EQ(ring.blend, c.blend) << c.o;
  }
}

TEST(RingOpeningTest, AngleZeroPutsIconZeroAtTheTopAndTheOthersClockwise) {
  CommandRing ring;
  ring.count = 4;
  ring.centreX = 200;
  ring.centreY = 100;
  ring.radius = 40;
  ring.angle = 0;
  // The icon's corner is 16 left of its point on the circle.
  EXPECT_EQ(IconPosition(ring, 0).x, 184);
  EXPECT_EQ(IconPosition(ring, 0).y, 60);
  EXPECT_EQ(IconPosition(ring, 1).x, 224);
  EXPECT_EQ(IconPosition(ring, 1).y, 100);
  EXPECT_EQ(IconPosition(ring, 2).y, 140);
  // A quarter turn of the ring brings icon 1 to the top.
  ring.angle = 64;
  EXPECT_EQ(IconPosition(ring, 1).x, 184);
  EXPECT_EQ(IconPosition(ring, 1).y, 60);
}

TEST(RingTurnTest, ASixthOfTheDifferenceAFrameAtLeastOneStep) {
  struct Case {
    std::int32_t angle, target, next;
  } cases[] = {
      {0, 120, 20},    // a third of a turn: 120 / 6
      {0, 42, 7},      // one icon of six
      {40, 42, 41},    // less than six left: one step
      {42, 42, 42},    // there
      {250, 10, 252},  // across zero, forward
      {10, 250, 8},    // across zero, back
      {247, 0, 248},   // the end of the opening, toward icon 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TurnToward(c.angle, c.target), c.next) << c.angle << " -> " << c.target;
  }
}

TEST(CraftGroupTest, RunsFromEntryOneSplitByTheSeparatorShownByTheirBits) {
  std::uint16_t actions[32] = {};
  const std::uint16_t list[] = {7, 1, 5, 0xFFFF, 9, 0xFFFF, 11};
  for (std::size_t i = 0; i < std::size(list); ++i) actions[i] = list[i];
  for (std::size_t i = std::size(list); i < 32; ++i) actions[i] = 0xFFFF;
  // Entries 1, 2 and 6 enabled; entry 4 (action 9) not.
  const std::uint32_t enabled = (1u << 1) | (1u << 2) | (1u << 6);
  std::int32_t out[32] = {};
  ASSERT_EQ(CraftGroup(actions, enabled, 1, out), 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(CraftGroup(actions, enabled, 2, out), 0);
  // Entry 0 is the default action, never a craft.
  EXPECT_EQ(CraftGroup(actions, 0xFFFFFFFF, 1, out), 2);
}

TEST(CraftGroupTest, TheIssueTableEntries) {
  // {1, 5, 0xFFFF, 9, 0xFFFF, 11} from entry 1 on, the bit of 9 clear.
  std::uint16_t actions[32];
  std::fill(std::begin(actions), std::end(actions), std::uint16_t{0xFFFF});
  const std::uint16_t list[] = {0, 1, 5, 0xFFFF, 9, 0xFFFF, 11};
  std::copy(std::begin(list), std::end(list), actions);
  const std::uint32_t enabled = 0xFFFFFFFFu & ~(1u << 4) & ~(1u << 1);
  std::int32_t out[32] = {};
  ASSERT_EQ(CraftGroup(actions, enabled, 1, out), 1);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(CraftGroup(actions, enabled, 2, out), 0);
}

}  // namespace
