/*
 * Exercises a fixed pool of 16 records: taking them until nullptr comes back, giving some back,
 * and walking the ones in use. A new pool hands records out in index order, while returned ones go
 * to the head of a free list and come out last in, first out. The iterator walks by index, not in
 * free-list order; advancing it skips free records, and past the last record in use it equals End,
 * at index 16.
 */
#include "game/effects/support/node_pool16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::int32_t> VisitedIndexes(NodePool16& pool) {
  std::vector<std::int32_t> indexes;
  for (NodePool16::Iterator it = NodePool16::Begin(pool); it != NodePool16::End(pool); ++it) {
    indexes.push_back(it.Index());
  }
  return indexes;
}

TEST(NodePool16, SixteenRecordsThenNone) {
  NodePool16 pool;
  for (int i = 0; i < 16; ++i) {
    NodeRecord16* record = pool.Take();
    ASSERT_NE(record, nullptr) << i;
    EXPECT_EQ(pool.IndexOf(record), i);
    record->word[0] = i;
  }
  EXPECT_EQ(pool.Take(), nullptr);
  EXPECT_EQ(pool.LiveCount(), 16);
}

TEST(NodePool16, GivenBackRecordsAreSkippedAndReusedHeadFirst) {
  NodePool16 pool;
  for (int i = 0; i < 16; ++i) pool.Take()->word[0] = 100 + i;
  pool.Free(&pool.At(5));
  pool.Free(&pool.At(9));
  EXPECT_EQ(pool.LiveCount(), 14);

  std::vector<std::int32_t> expected;
  for (int i = 0; i < 16; ++i) {
    if (i != 5 && i != 9) expected.push_back(i);
  }
  EXPECT_EQ(VisitedIndexes(pool), expected);
  std::vector<std::int32_t> words;
  for (NodePool16::Iterator it = NodePool16::Begin(pool); it != NodePool16::End(pool); ++it) {
    words.push_back(it->word[0]);
  }
  EXPECT_EQ(words.front(), 100);
  EXPECT_EQ(words.back(), 115);

  // The last one given back is at the head of the free list; a taken record starts clear.
  NodeRecord16* first = pool.Take();
  NodeRecord16* second = pool.Take();
  EXPECT_EQ(pool.IndexOf(first), 9);
  EXPECT_EQ(pool.IndexOf(second), 5);
  // Record 9 held 109 before it was given back, so the 0 shows that its old contents are gone.
  EXPECT_EQ(first->word[0], 0);
  EXPECT_EQ(pool.Take(), nullptr);
}

TEST(NodePool16, AnEmptyPoolBeginsAtTheEnd) {
  NodePool16 pool;
  EXPECT_EQ(NodePool16::Begin(pool).Index(), NodePool16::kEnd);
  EXPECT_TRUE(NodePool16::Begin(pool) == NodePool16::End(pool));
  EXPECT_EQ(NodePool16::End(pool).Index(), 16);
  EXPECT_TRUE(VisitedIndexes(pool).empty());
}

TEST(NodePool16, MoveToSetsTheIndexAndAdvancingFindsTheNextRecordInUse) {
  NodePool16 pool;
  for (int i = 0; i < 16; ++i) pool.Take();
  for (const int i : {4, 5, 6, 12}) pool.Free(&pool.At(i));

  NodePool16::Iterator it = NodePool16::Begin(pool);
  it.MoveTo(5);
  EXPECT_EQ(it.Index(), 5);
  // Record 5 is free at this point: MoveTo lands on the exact index and leaves the skipping to ++.
  EXPECT_EQ(&*it, &pool.At(5));
  ++it;
  // 6 is free too, so one step from 5 goes to 7; below, the step from 11 passes over 12 to 13.
  EXPECT_EQ(it.Index(), 7);
  it.MoveTo(11);
  ++it;
  EXPECT_EQ(it.Index(), 13);
  it.MoveTo(15);
  ++it;
  EXPECT_TRUE(it == NodePool16::End(pool));
  // Indexes outside the pool are its end.
  for (const std::int32_t outside : {-1, 16, 1000}) {
    it.MoveTo(outside);
    EXPECT_TRUE(it == NodePool16::End(pool)) << outside;
  }
}

}  // namespace
