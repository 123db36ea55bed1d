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

// The ring's own order and drop rule, filled directly (on one floor the 64 x 40 window never
// holds a frontier of 255 cells; the stacked floors below do).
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

// Four floors stacked over the whole map (standing levels 2, 6, 10 and 14) and stairs between
// them next to the walker: four frontiers grow at once, more than the ring holds.
class StackedFloorsTest : public PathSearchTest {
 protected:
  StackedFloorsTest() {
    // Every cell's height is 1, so bit L - 1 of a cell is its solid voxel at level L; the voxel
    // of world row w at level L lies in cell row w - L.
    for (std::int32_t y = 0; y < kMapRows; ++y) {
      for (std::int32_t x = 0; x < kMapColumns; ++x) map_->Cell(x, y).levelMask = 0x1111;
    }
    Stair(6, 52, 62);   // 6 -> 10
    Stair(2, 56, 66);   // 2 -> 6
    Stair(10, 40, 58);  // 10 -> 14
    map_->SetScroll(32 * 16, 38 * 16);
  }

  void Voxel(std::int32_t x, std::int32_t world, std::int32_t level, bool solid) {
    MapCell& cell = map_->Cell(x, world - level);
    const auto bit = static_cast<std::uint16_t>(1u << (level - 1));
    cell.levelMask = solid ? (cell.levelMask | bit) : (cell.levelMask & ~bit);
  }

  // Four columns wide, climbing from the floor at `level` (world row `world`) one level per row
  // up the screen, through a hole in the floor above.
  void Stair(std::int32_t level, std::int32_t x0, std::int32_t world) {
    for (std::int32_t x = x0; x < x0 + 4; ++x) {
      for (std::int32_t k = 0; k <= 4; ++k) {
        for (std::int32_t l = level - 1; l < level + k; ++l) Voxel(x, world - k, l, true);
        // Room overhead for the head of a walker coming down.
        if (k < 4) Voxel(x, world - k, level + 3, false);
      }
    }
  }

  // Puts back the two floors where the stair was.
  void FillStair(std::int32_t level, std::int32_t x0, std::int32_t world) {
    for (std::int32_t x = x0; x < x0 + 4; ++x) {
      for (std::int32_t k = 0; k <= 4; ++k) {
        for (std::int32_t l = level - 1; l <= level + 3; ++l) {
          Voxel(x, world - k, l, l == level - 1 || l == level + 3);
        }
      }
    }
  }

  // The walker stands on the third floor at world row 58.
  std::int32_t SearchFrom(std::int32_t goalX, std::int32_t goalY, std::int32_t goalZ) {
    void* const top = ArenaTop();
    const std::int32_t step = map_->PathToCell(48, 48, 10, 6, goalX, goalY, goalZ);
    EXPECT_EQ(ArenaTop(), top);
    return step;
  }
};

TEST_F(StackedFloorsTest, AFrontierWiderThanTheRingDropsPushesAndTheSearchStillEnds) {
  Add(48, 48, 10, kWalking);
  // Every floor is reached, the lower two down both stairs.
  EXPECT_EQ(SearchFrom(52, 60, 6), 6);
  EXPECT_EQ(SearchFrom(48, 30, 14), 0);
  EXPECT_EQ(SearchFrom(30, 60, 2), 6);
  // A goal outside the window: the queue runs dry after dropping pushes.
  EXPECT_EQ(SearchFrom(120, 90, 10), -1);
  const PathSearchStats all = map_->pathStats;
  EXPECT_GT(all.dropped, 0u);
  EXPECT_GT(all.pushed, 9000u);
}

TEST_F(StackedFloorsTest, ACellDroppedFromTheFullRingIsNeverReached) {
  Add(48, 48, 10, kWalking);
  // Among the cells dropped while four floors are searched at once.
  EXPECT_EQ(SearchFrom(26, 52, 6), -1);
  EXPECT_GT(map_->pathStats.dropped, 0u);
  // Without the stair to the top floor the ring keeps up and the same walk is found.
  FillStair(10, 40, 58);
  EXPECT_EQ(SearchFrom(26, 52, 6), 6);
  EXPECT_EQ(map_->pathStats.dropped, 0u);
}

}  // namespace
}  // namespace maptest
