#include <gtest/gtest.h>

#include <cstdint>

#include "game/core/base/arena.h"
#include "game/field/maps/path_queue.h"
#include "tests/game/field/maps/map_game_fixture.h"

namespace maptest {
namespace {

constexpr std::uint16_t kWalking = 0x80;  // the engine's mark on the walker during a search

class PathSearchTest : public MapGameTest {
 protected:
  // The walker at (20, 20) on the ground, flagged as the engine flags it.
  std::int32_t Search(std::int32_t goalX, std::int32_t goalY, std::int32_t dir = 6,
                      std::int32_t x = 20, std::int32_t y = 20) {
    void* const top = ArenaTop();
    const std::int32_t step = map_->PathToCell(x, y, 2, dir, goalX, goalY, 2);
    EXPECT_EQ(ArenaTop(), top);
    return step;
  }
  std::int32_t ToActor(std::int32_t from, std::int32_t to) {
    void* const top = ArenaTop();
    const std::int32_t step = map_->PathToActor(from, to);
    EXPECT_EQ(ArenaTop(), top);
    return step;
  }
};

TEST_F(PathSearchTest, AGoalOneStepAwayGivesThatStep) {
  Add(20, 20, 2, kWalking);
  EXPECT_EQ(Search(20, 19), 2);
  EXPECT_EQ(Search(20, 21), 6);
  EXPECT_EQ(Search(19, 20), 0);
  EXPECT_EQ(Search(21, 20), 4);
  EXPECT_EQ(Search(20, 20), -1);
  EXPECT_EQ(map_->pathStats.pushed, 0u);
}

TEST_F(PathSearchTest, AWalkerWithoutTheSearchMarkBlocksItsOwnSideSteps) {
  Add(20, 20, 2);
  EXPECT_EQ(Search(21, 20), -1);
  EXPECT_EQ(Search(20, 19), 2);
}

TEST_F(PathSearchTest, AWallIsPassedTheShorterWayRound) {
  Add(20, 20, 2, kWalking);
  Wall(13, 19, 11, 1);
  EXPECT_EQ(Search(20, 16), 4);
  Wall(24, 19, 10, 1);
  Wall(8, 19, 1, 1);
  EXPECT_EQ(Search(20, 16), 0);
}

TEST_F(PathSearchTest, TheStartingDirectionDecidesBetweenEqualWalks) {
  Add(20, 20, 2, kWalking);
  EXPECT_EQ(Search(21, 21, 5), 4);
  EXPECT_EQ(Search(21, 21, 6), 6);
  EXPECT_EQ(Search(21, 21, 7), 6);
}

TEST_F(PathSearchTest, AGoalOutsideTheWindowIsNeverReached) {
  Add(20, 20, 2, kWalking);
  map_->SetScroll(0, 0);
  EXPECT_EQ(Search(60, 20), -1);
  EXPECT_GT(map_->pathStats.expanded, 100u);
  // The walk goes at most 63 steps from the start.
  EXPECT_EQ(Search(20, 28), 6);
}

TEST_F(PathSearchTest, ActorsBlockTheirCellsUnlessNotSolid) {
  Add(20, 20, 2, kWalking);
  Actor& other = Add(20, 17, 2);
  Wall(0, 18, 20, 1);
  Wall(22, 18, 106, 1);
  // The only gap, columns 20 and 21 of row 18, is next to the other actor.
  EXPECT_EQ(Search(20, 15), -1);
  other.Status = 0xA0;
  EXPECT_EQ(Search(20, 15), 2);
}

TEST_F(PathSearchTest, NeighboursAreAnsweredWithoutASearch) {
  Add(20, 20, 2, kWalking);
  Actor& target = Add(20, 19, 2);
  const struct {
    std::int32_t x, y;
    std::int32_t step;
  } cases[] = {{20, 19, 2}, {20, 20, -1}, {20, 21, 6}, {22, 20, 4},
               {18, 20, 0}, {21, 20, -1}, {19, 20, -1}};
  for (const auto& c : cases) {
    target.X = c.x;
    target.Y = c.y;
    map_->pathStats.expanded = 99;
    EXPECT_EQ(ToActor(0, 1), c.step) << c.x << "," << c.y;
    EXPECT_EQ(map_->pathStats.expanded, 0u);
  }
}

TEST_F(PathSearchTest, AWalkToAnActorStopsNextToIt) {
  Add(20, 20, 2, kWalking);
  Add(26, 20, 2);
  EXPECT_EQ(ToActor(0, 1), 4);
  game_.state->Actor[1].X = 20;
  game_.state->Actor[1].Y = 26;
  EXPECT_EQ(ToActor(0, 1), 6);
}

TEST_F(PathSearchTest, ActorIndexesOutsideTheTableGiveNoWalk) {
  Add(20, 20, 2, kWalking);
  EXPECT_EQ(ToActor(0, 200), -1);
  EXPECT_EQ(ToActor(-1, 0), -1);
  EXPECT_EQ(ToActor(0, 127), -1);
}

// A frontier wider than the ring: on one floor the 64 x 40 window never holds one (a breadth-
// first frontier there stays below 170 cells), so the ring is filled directly.
TEST(PathQueueTest, AFullRingDropsNewEntriesAndKeepsTheirOrder) {
  PathQueue queue;
  const auto entry = [](int i) { return PathQueueEntry{static_cast<std::int16_t>(i), 0, 0, 0, 0}; };
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(queue.Push(entry(i))) << i;
  EXPECT_FALSE(queue.Push(entry(255)));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(queue.Pop().x, i);
  // Room for as many as left; first in, first out across the wrap.
  for (int i = 255; i < 355; ++i) ASSERT_TRUE(queue.Push(entry(i))) << i;
  EXPECT_FALSE(queue.Push(entry(355)));
  for (int i = 100; i < 355; ++i) ASSERT_EQ(queue.Pop().x, i);
  EXPECT_TRUE(queue.Empty());
}

TEST_F(PathSearchTest, AnOpenFieldFitsTheRing) {
  Add(20, 20, 2, kWalking);
  EXPECT_EQ(Search(100, 90), -1);
  EXPECT_GT(map_->pathStats.pushed, 1000u);
  EXPECT_EQ(map_->pathStats.dropped, 0u);
}

}  // namespace
}  // namespace maptest
