/*
 * Checks the item counts that an Inventory keeps by key, against a small item table written for
 * the tests. The fixture installs that table first, then allocates and clears the counts, so its
 * tests start from an empty inventory. They move items with Add and Remove and read back the
 * counts together with the totals `kinds` and `categoryKinds`, which have to change in step with
 * them. The last test installs its own table to check `categoryFirst`.
 */
#include "game/core/state/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "tests/game/core/table_fixture.h"
#include "tools/data_tables/table_writers.h"

namespace {

using qrvtools::ItemSpec;

// Keys 1..70: ordinary items, category key % 3; key 100: flag 0x10, category 17.
class InventoryTest : public qrvtest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    std::vector<ItemSpec> items;
    // Seventy ordinary keys are enough to fill the limit of 64 kinds and still have a key left to
    // refuse.
    for (std::uint16_t key = 1; key <= 70; ++key) {
      items.push_back({.key = key,
                       .category = static_cast<std::uint16_t>(key % 3),
                       .name = "i",
                       .description = "d"});
    }
    items.push_back({.key = 100, .flags = 0x10, .category = 17, .name = "k", .description = "d"});
    files_.items = qrvtools::WriteItemTable(items);
    Install();
    // These two calls come after Install() because `categoryFirst` is built from the current item
    // table.
    inventory_.AllocCounts();
    inventory_.Clear();
  }

  // Copies the whole buffer, so a comparison also notices a write to some other item's count.
  std::vector<std::uint8_t> Counts() const {
    return std::vector<std::uint8_t>(inventory_.counts, inventory_.counts + Inventory::Size());
  }

  Inventory inventory_{};
};

TEST_F(InventoryTest, AtMostTenOfAnItem) {
  EXPECT_TRUE(inventory_.Add(1, 10, true));
  EXPECT_FALSE(inventory_.Add(1, 1, true));
  EXPECT_EQ(inventory_.Count(1), 10);
  EXPECT_EQ(inventory_.Room(1), 0);
  EXPECT_TRUE(inventory_.Add(2, 4, true));
  // 4 + 7 = 11 is over ten. The third argument is false here, so it does not lift the limit per
  // item, and the 4 already held stay as they are.
  EXPECT_FALSE(inventory_.Add(2, 7, false));
  EXPECT_EQ(inventory_.Count(2), 4);
  EXPECT_EQ(inventory_.kinds, 2);
}

TEST_F(InventoryTest, AtMost64OrdinaryKindsWhenTheLimitIsChecked) {
  for (int key = 1; key <= 64; ++key) ASSERT_TRUE(inventory_.Add(key, 1, true)) << key;
  EXPECT_EQ(inventory_.kinds, 64);
  // Key 65 would be a 65th kind, so it has no room at all, while key 1 is already held and has 10
  // - 1 = 9 left.
  EXPECT_EQ(inventory_.Room(65), 0);
  EXPECT_EQ(inventory_.Room(1), 9);
  EXPECT_FALSE(inventory_.Add(65, 1, true));
  EXPECT_EQ(inventory_.Count(65), 0);
  // A held item still takes more.
  EXPECT_TRUE(inventory_.Add(1, 9, true));
  // Items outside the limit always fit up to 10.
  EXPECT_EQ(inventory_.Room(100), 10);
  EXPECT_TRUE(inventory_.Add(100, 10, true));
  // The flag 0x10 keeps key 100 out of `kinds`, but it still counts as a kind of its category.
  EXPECT_EQ(inventory_.kinds, 64);
  EXPECT_EQ(inventory_.categoryKinds[17], 1);
  // A save's load does not check the limit.
  EXPECT_TRUE(inventory_.Add(65, 1, false));
  EXPECT_EQ(inventory_.kinds, 65);
}

TEST_F(InventoryTest, KindsFollowTheFirstAndLastOfAnItem) {
  ASSERT_TRUE(inventory_.Add(4, 2, true));  // category 1
  ASSERT_TRUE(inventory_.Add(7, 1, true));  // category 1
  EXPECT_EQ(inventory_.categoryKinds[1], 2);
  // SumRange adds kinds, not pieces: three pieces are held here, but only two kinds.
  EXPECT_EQ(inventory_.SumRange(0, 17), 2);
  EXPECT_TRUE(inventory_.Remove(4, 1));
  EXPECT_EQ(inventory_.kinds, 2);
  // This takes the last piece of key 4, and only now do both totals drop.
  EXPECT_TRUE(inventory_.Remove(4, 1));
  EXPECT_EQ(inventory_.kinds, 1);
  EXPECT_EQ(inventory_.categoryKinds[1], 1);
  EXPECT_EQ(inventory_.Count(4), 0);
}

TEST_F(InventoryTest, RemovingMoreThanHeldChangesNothing) {
  ASSERT_TRUE(inventory_.Add(5, 3, true));
  const std::vector<std::uint8_t> before = Counts();
  EXPECT_FALSE(inventory_.Remove(5, 4));
  EXPECT_FALSE(inventory_.Remove(6, 1));
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(inventory_.kinds, 1);
  EXPECT_EQ(inventory_.categoryKinds[2], 1);
}

TEST_F(InventoryTest, KeysNotInTheTableAreNeverHeld) {
  ASSERT_TRUE(inventory_.Add(3, 2, true));
  const std::vector<std::uint8_t> before = Counts();
  // 71 and 99 lie in the gap between the ordinary keys and key 100, and 101 follows the last key.
  // 65535 and -1 have the same low 16 bits.
  for (const int key : {0, 71, 99, 101, 65535, -1}) {
    EXPECT_FALSE(inventory_.Add(key, 1, true)) << key;
    EXPECT_FALSE(inventory_.Add(key, 1, false)) << key;
    EXPECT_EQ(inventory_.Count(key), 0) << key;
    EXPECT_EQ(inventory_.Room(key), 0) << key;
    EXPECT_FALSE(inventory_.Remove(key, 1)) << key;
  }
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(inventory_.kinds, 1);
}

TEST_F(InventoryTest, SumRangeCountsBothEnds) {
  for (const int key : {1, 2, 3, 4, 100}) ASSERT_TRUE(inventory_.Add(key, 1, true));
  // Categories: 1 -> 1, 2 -> 2, 3 -> 0, 4 -> 1, 100 -> 17.
  EXPECT_EQ(inventory_.SumRange(0, 0), 1);
  EXPECT_EQ(inventory_.SumRange(1, 2), 3);
  EXPECT_EQ(inventory_.SumRange(0, 17), 5);
  // A range whose start lies after its end is empty and gives 0.
  EXPECT_EQ(inventory_.SumRange(3, 1), 0);
}

TEST_F(InventoryTest, RestoreCopiesIntoItsOwnBuffer) {
  ASSERT_TRUE(inventory_.Add(8, 5, true));
  ASSERT_TRUE(inventory_.Add(100, 1, true));
  Inventory copy{};
  copy.AllocCounts();
  // Restore must fill this buffer and leave the pointer alone; otherwise two inventories would
  // share one set of counts.
  std::uint8_t* const buffer = copy.counts;
  copy.Restore(inventory_);
  EXPECT_EQ(copy.counts, buffer);
  EXPECT_EQ(copy.Count(8), 5);
  EXPECT_EQ(copy.kinds, 1);
  EXPECT_EQ(copy.categoryKinds[17], 1);
  EXPECT_TRUE(std::equal(std::begin(copy.categoryFirst), std::end(copy.categoryFirst),
                         std::begin(inventory_.categoryFirst)));
}

TEST_F(InventoryTest, TemporaryCountsComeAndGoFromTheTop) {
  // The temporary buffer lies below the old top of the arena, and freeing it must put the top back
  // exactly. Its counts read 0 without a call to Clear.
  void* const top = ArenaTop();
  Inventory scratch{};
  scratch.AllocCountsTemp();
  EXPECT_LT(static_cast<void*>(scratch.counts), top);
  EXPECT_EQ(scratch.Count(1), 0);
  scratch.FreeCountsTemp();
  EXPECT_EQ(ArenaTop(), top);
}

TEST(InventoryClearTest, CategoryFirstFromTheItemTable) {
  ArenaInit();
  qrvtools::TableSet files = qrvtools::SampleTables();
  const ItemSpec items[] = {{.key = 1, .category = 0, .name = "a", .description = ""},
                            {.key = 2, .category = 0, .name = "b", .description = ""},
                            {.key = 3, .category = 2, .name = "c", .description = ""},
                            {.key = 4, .category = 5, .name = "d", .description = ""}};
  files.items = qrvtools::WriteItemTable(items);
  DataTables tables;
  qrvtest::AttachAll(tables, files);
  DataTables::SetCurrent(&tables);
  Inventory inventory{};
  inventory.AllocCounts();
  inventory.Clear();
  // A used category holds the index of its first item: 2 for category 2, 3 for category 5. An
  // unused one holds 0 if a used category follows it, as 1, 3 and 4 do, and the item count, 4,
  // after the last used one.
  const int expected[kItemCategories] = {0, 0, 2, 0, 0, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  for (int c = 0; c < kItemCategories; ++c) {
    EXPECT_EQ(inventory.categoryFirst[c], expected[c]) << "category " << c;
  }
  // `tables` is local to this test, so the global pointer to it must be dropped before it goes out
  // of scope.
  DataTables::SetCurrent(nullptr);
}

}  // namespace
