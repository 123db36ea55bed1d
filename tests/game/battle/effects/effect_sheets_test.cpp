#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/base/arena.h"
#include "tests/game/battle/effects/effects_fixture.h"

namespace {

using namespace effecttest;

using SheetCacheTest = EffectsTest;

TEST_F(SheetCacheTest, AHeldSheetIsSharedAndAReleasedOneFoundWithoutLoading) {
  const int before = archiveReads_;
  SheetSlot* first = Engine().AcquireSheet(kSheetA, kPatterns, 2);
  ASSERT_NE(first, nullptr);
  const int loads = archiveReads_ - before;
  EXPECT_GT(loads, 0);
  EXPECT_EQ(first->refs, 1);
  EXPECT_EQ(first->span, 2);
  EXPECT_EQ(Engine().sheetSlots[2].span, 4);

  SheetSlot* second = Engine().AcquireSheet(kSheetA, kPatterns, 2);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->refs, 3);
  EXPECT_EQ(archiveReads_ - before, loads);

  // Both holders let go; the sheet stays in its slots.
  first->refs >>= 1;
  first->refs >>= 1;
  EXPECT_EQ(first->refs, 0);
  EXPECT_EQ(Engine().AcquireSheet(kSheetA, kPatterns, 2), first);
  EXPECT_EQ(archiveReads_ - before, loads);
}

// The oldest free run is taken; a request no free run covers gets none.
TEST_F(SheetCacheTest, TheFreeRunWithTheLowestMeanAgeWins) {
  SheetSlot* slots = Engine().sheetSlots;
  for (int i = 0; i < kSheetSlots; ++i) {
    slots[i].span = 1;
    slots[i].refs = i < 4 ? 1 : 0;
    slots[i].sheetId = i < 4 ? 0x100 + i : -1;
  }
  slots[4].age = -3;
  slots[5].age = -1;
  const int before = archiveReads_;
  EXPECT_EQ(Engine().AcquireSheet(kSheetB, kPatterns, 3), nullptr);
  EXPECT_EQ(archiveReads_, before);
  SheetSlot* run = Engine().AcquireSheet(kSheetB, kPatterns, 2);
  EXPECT_EQ(run, &slots[4]);
  EXPECT_GT(archiveReads_, before);
  EXPECT_EQ(run->span, 2);
  EXPECT_EQ(run->sheetId, static_cast<std::int32_t>(kSheetB));
  EXPECT_EQ(run->age, 0);
  EXPECT_EQ(slots[0].age, -1);
}

TEST_F(SheetCacheTest, ANoSheetFileGivesNone) {
  EXPECT_EQ(Engine().AcquireSheet(0xFFFF, kPatterns, 1), nullptr);
  EXPECT_EQ(Engine().AcquireSheet(kSheetA, 0xFFFF, 1), nullptr);
}

// A request for no slots takes one instead of making a run nothing steps past; a long file
// stops at its run's end.
TEST_F(SheetCacheTest, SlotCountsAreClampedAndLoadsStayInTheirRun) {
  SheetSlot* run = Engine().AcquireSheet(kSheetA, kPatterns, 0);
  ASSERT_EQ(run, &Engine().sheetSlots[0]);
  EXPECT_EQ(run->span, 1);
  EXPECT_EQ(Engine().sheetSlots[1].span, 5);
  run->refs = 0;

  // Every slot's chips before the long file comes in.
  const auto* chips = reinterpret_cast<const std::uint8_t*>(Engine().sheetChips);
  const std::size_t slotBytes = kChipSize * kSheetSlotChips;
  const std::vector<std::uint8_t> before(chips, chips + slotBytes * kSheetSlots);
  SheetSlot* single = Engine().AcquireSheet(kLongSheet, kPatterns, 1);
  ASSERT_NE(single, nullptr);
  const std::ptrdiff_t index = single - Engine().sheetSlots;
  ASSERT_LT(index + 1, kSheetSlots);
  EXPECT_EQ(single->chipSet->chipCount, kSheetSlotChips);
  EXPECT_EQ(std::memcmp(chips + slotBytes * (index + 1), before.data() + slotBytes * (index + 1),
                        slotBytes),
            0);
  // Word 14 of a record above the six slots asks for all six.
  single->refs = 0;
  SheetSlot* all = Engine().AcquireSheet(kSheetC, kPatterns, 40);
  ASSERT_EQ(all, &Engine().sheetSlots[0]);
  EXPECT_EQ(all->span, kSheetSlots);
}

TEST_F(SheetCacheTest, SharedRecordsTakeACacheSlotAndGiveItBack) {
  EffectActor* actor = Engine().AllocActor(4, kSharedA);
  ASSERT_NE(actor, nullptr);
  ASSERT_NE(actor->sheetSlot, nullptr);
  EXPECT_EQ(actor->actor.actorChips, actor->sheetSlot->chipSet);
  SheetSlot* slot = actor->sheetSlot;
  EXPECT_EQ(slot->refs, 1);
  Engine().ReleaseResources(actor);
  EXPECT_EQ(slot->refs, 0);
  EXPECT_EQ(actor->actor.actorChips, nullptr);
  // With every run held, the actor is given back and none is returned.
  for (SheetSlot& each : Engine().sheetSlots) {
    each.refs = 1;
    each.sheetId = -1;
  }
  const std::int32_t free = Engine().CountFree();
  EXPECT_EQ(Engine().AllocActor(4, kSharedA), nullptr);
  EXPECT_EQ(Engine().CountFree(), free);
}

// Own sheets given back out of loading order: the later sheet stays intact until it ends too.
TEST_F(SheetCacheTest, OwnSheetsReleasedOutOfOrderKeepTheLiveOnes) {
  EffectActor* a = Engine().AllocActor(4, kOwnA);
  ASSERT_NE(a, nullptr);
  void* markA = a->ownBlock;
  ASSERT_NE(markA, nullptr);
  EffectActor* b = Engine().AllocActor(4, kOwnB);
  ASSERT_NE(b, nullptr);
  ChipSet* chipsB = b->actor.actorChips;
  ASSERT_NE(chipsB, nullptr);
  ASSERT_EQ(chipsB->chipCount, 8);
  const auto* bytesB = reinterpret_cast<const std::uint8_t*>(chipsB->chips);
  const std::vector<std::uint8_t> before(bytesB, bytesB + kChipSize * 8);

  Engine().FreeActor(a);
  EffectActor* c = Engine().AllocActor(4, kOwnC);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->actor.actorChips, chipsB);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(chipsB->chips), bytesB);
  EXPECT_EQ(std::memcmp(bytesB, before.data(), before.size()), 0);

  Engine().FreeActor(c);
  EXPECT_NE(ArenaBottom(), markA);
  Engine().FreeActor(b);
  EXPECT_EQ(ArenaBottom(), markA);
  EXPECT_EQ(Engine().ownSheetCount, 0);
}

// An action's end gives the arena back below a sheet; a later release must not claim it again.
TEST_F(SheetCacheTest, AnOwnSheetBelowTheArenaBottomIsNotReleasedAgain) {
  void* mark = ArenaAlloc(0);
  EffectActor* a = Engine().AllocActor(4, kOwnA);
  ASSERT_NE(a, nullptr);
  ArenaRelease(mark);
  Engine().FreeActor(a);
  EXPECT_EQ(ArenaBottom(), mark);
}

}  // namespace
