/*
 * Checks how the effect heap hands out, splits and merges blocks of one arena buffer, by the
 * addresses it returns and by its list of nodes. The fixture gives each test a newly initialised
 * heap. nodes[0] is a head that stands for no memory, so walks over the blocks start after it. The
 * expected lists hold (size, allocated) pairs in address order, and their sizes add up to the
 * whole 102'400 bytes.
 */
#include "game/battle/fx/fx_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/base/arena.h"

namespace {

class FxHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zero-byte request marks the arena position before the heap's block is taken, so that
    // releasing to it in TearDown gives the block back.
    mark_ = ArenaAlloc(0);
    heap_.Init(ArenaAlloc(FxHeap::kBlockBytes));
  }
  void TearDown() override { ArenaRelease(mark_); }

  std::uint8_t* At(std::size_t offset) const { return heap_.base + offset; }
  std::int32_t NodesInUse() const {
    std::int32_t used = 0;
    for (const FxHeap::Node& node : heap_.nodes) used += node.inUse;
    return used;
  }
  // The blocks in list order as (size, allocated).
  std::vector<std::pair<std::uint32_t, int>> Blocks() const {
    std::vector<std::pair<std::uint32_t, int>> blocks;
    for (const FxHeap::Node* node = heap_.nodes[0].next; node != nullptr; node = node->next) {
      blocks.emplace_back(node->size, node->allocated);
    }
    return blocks;
  }
  // Raw bytes of the whole node table, so a call that must change nothing is caught even if it
  // only touches an unused node.
  std::vector<std::uint8_t> NodeBytes() const {
    std::vector<std::uint8_t> bytes(sizeof(heap_.nodes));
    std::memcpy(bytes.data(), heap_.nodes, sizeof(heap_.nodes));
    return bytes;
  }

  FxHeap heap_;
  void* mark_ = nullptr;
};

using BlockList = std::vector<std::pair<std::uint32_t, int>>;

TEST_F(FxHeapTest, AllocationsAreFirstFitInAddressOrderWithExactSizes) {
  EXPECT_EQ(heap_.Alloc(100), At(0));
  EXPECT_EQ(heap_.Alloc(7), At(100));
  EXPECT_EQ(heap_.Alloc(40), At(107));
  EXPECT_EQ(Blocks(), (BlockList{{100, 1}, {7, 1}, {40, 1}, {102'400 - 147, 0}}));
  // A freed hole is reused by the first request that fits it, the rest split off after it.
  heap_.Free(At(0));
  // The hole at 0 holds 100 bytes, too few for 120, so the search goes on to the free tail at 147.
  // The next request for 60 fits the hole and leaves 40 of it free.
  EXPECT_EQ(heap_.Alloc(120), At(147));
  EXPECT_EQ(heap_.Alloc(60), At(0));
  EXPECT_EQ(Blocks(), (BlockList{{60, 1}, {40, 0}, {7, 1}, {40, 1}, {120, 1}, {102'400 - 267, 0}}));
  EXPECT_EQ(heap_.Alloc(102'400), nullptr);
}

TEST_F(FxHeapTest, TakingExactlyTheRemainingSizeUsesNoListNode) {
  ASSERT_EQ(heap_.Alloc(1000), At(0));
  EXPECT_EQ(NodesInUse(), 3);
  EXPECT_EQ(heap_.Alloc(102'400 - 1000), At(1000));
  EXPECT_EQ(NodesInUse(), 3);
  EXPECT_EQ(Blocks(), (BlockList{{1000, 1}, {101'400, 1}}));
  EXPECT_EQ(heap_.Alloc(1), nullptr);
}

TEST_F(FxHeapTest, FreeingBetweenTwoFreeBlocksMergesAllThreeAndReturnsTwoNodes) {
  void* a = heap_.Alloc(100);
  void* b = heap_.Alloc(200);
  void* c = heap_.Alloc(300);
  ASSERT_NE(heap_.Alloc(400), nullptr);
  heap_.Free(a);
  heap_.Free(c);
  // The head, four blocks and the tail make six. The freed blocks stay apart because b and the
  // block of 400 lie between their free neighbours.
  EXPECT_EQ(NodesInUse(), 6);
  // Taken before b is freed, since the merge unlinks both nodes and the list no longer leads to
  // them.
  const FxHeap::Node* nodeB = heap_.nodes[0].next->next;
  const FxHeap::Node* nodeC = nodeB->next;
  heap_.Free(b);
  EXPECT_EQ(Blocks(), (BlockList{{600, 0}, {400, 1}, {102'400 - 1000, 0}}));
  EXPECT_EQ(NodesInUse(), 4);
  EXPECT_EQ(nodeB->inUse, 0);
  EXPECT_EQ(nodeC->inUse, 0);
  EXPECT_EQ(heap_.Alloc(600), At(0));
}

TEST_F(FxHeapTest, TheFirstBlockNeverMergesIntoTheHead) {
  void* a = heap_.Alloc(64);
  ASSERT_NE(heap_.Alloc(64), nullptr);
  heap_.Free(a);
  // The head has size 0 but counts as allocated, so a freed first block finds no free block before
  // it.
  EXPECT_EQ(heap_.nodes[0].size, 0u);
  EXPECT_EQ(heap_.nodes[0].inUse, 1);
  EXPECT_EQ(heap_.nodes[0].allocated, 1);
  EXPECT_EQ(Blocks(), (BlockList{{64, 0}, {64, 1}, {102'400 - 128, 0}}));
  EXPECT_EQ(heap_.Alloc(64), At(0));
}

TEST_F(FxHeapTest, FreeingAnAddressThatStartsNoBlockChangesNothing) {
  ASSERT_NE(heap_.Alloc(100), nullptr);
  ASSERT_NE(heap_.Alloc(100), nullptr);
  const std::vector<std::uint8_t> before = NodeBytes();
  // Offsets 1 and 150 fall inside the two blocks of 100, and the other two lie at and past the end
  // of the buffer.
  for (const std::uint8_t* address : {At(1), At(150), At(102'400), At(102'401)}) {
    heap_.Free(address);
    EXPECT_EQ(NodeBytes(), before);
  }
}

TEST_F(FxHeapTest, ASplitWithEveryListNodeTakenFailsAndAnExactFitStillSucceeds) {
  // The head, 48 blocks and the free remainder take all 50 list nodes.
  std::vector<void*> blocks;
  for (int i = 0; i < 48; ++i) blocks.push_back(heap_.Alloc(16));
  ASSERT_EQ(blocks.back(), At(47 * 16));
  ASSERT_EQ(NodesInUse(), FxHeap::kNodeCount);
  const std::vector<std::uint8_t> before = NodeBytes();
  // There are 102'400 - 768 bytes free, but a split needs a node for the remainder and none is
  // left.
  EXPECT_EQ(heap_.Alloc(16), nullptr);
  EXPECT_EQ(NodeBytes(), before);
  // A freed block is taken again at its own size, and the remainder whole.
  heap_.Free(blocks[5]);
  EXPECT_EQ(heap_.Alloc(8), nullptr);
  EXPECT_EQ(heap_.Alloc(16), blocks[5]);
  EXPECT_EQ(heap_.Alloc(102'400 - 48 * 16), At(48 * 16));
}

}  // namespace
