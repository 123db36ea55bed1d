/*
 * Checks what a freshly constructed battle record holds and how its slot numbers are laid out. The
 * storage is filled with a non-zero byte before the constructor runs in place, so leftovers from
 * earlier arena use cannot pass for cleared fields. CurrentBattle is global and is reset around
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"

namespace {

class BattleRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaInit();
    CurrentBattle = nullptr;
  }
  void TearDown() override { CurrentBattle = nullptr; }

  // Arena storage as a battle finds it after earlier users: every byte set, so that only
  // what the constructor clears reads as cleared.
  static void* DirtyBattleStorage() {
    void* storage = ArenaAlloc(sizeof(Battle));
    std::memset(storage, 0xA5, sizeof(Battle));
    return storage;
  }
};

TEST_F(BattleRecordTest, ConstructingInArenaStorageSetsCurrentBattleAndClearsTheRecord) {
  auto* battle = new (DirtyBattleStorage()) Battle;

  EXPECT_EQ(CurrentBattle, battle);
  EXPECT_EQ(battle->hud, nullptr);
  EXPECT_EQ(battle->duel, nullptr);
  EXPECT_EQ(battle->retreatLatch, 0);
  EXPECT_EQ(battle->keyLatch, 0);
  EXPECT_EQ(battle->highlighted, 0);
  EXPECT_EQ(battle->itemCursor, 0);
  EXPECT_EQ(battle->targetCursorOwn, 0);
  EXPECT_EQ(battle->targetCursorOther, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(battle->ringCursor[i], 0) << i;
    EXPECT_EQ(battle->listCursor[i], 0) << i;
  }
  EXPECT_EQ(battle->searchQueue.head, 0);
  EXPECT_EQ(battle->searchQueue.tail, 0);
  for (BattleUnit* unit : battle->units) EXPECT_EQ(unit, nullptr);
}

TEST_F(BattleRecordTest, ActorBaseIsTheFieldActorCount) {
  auto* battle = new (DirtyBattleStorage()) Battle;
  // Set by hand here, since no field is loaded; the getter returns it unchanged.
  battle->actorBase = 23;
  EXPECT_EQ(battle->GetActorBase(), 23);
}

TEST_F(BattleRecordTest, SideCodesNameTheirSlots) {
  // The party takes slots 0 to 7 and the enemies 8 to 13. Markers follow from 14, so number 59 is
  // marker 45.
  EXPECT_EQ(Battle::FirstSlot(kPlayerSide), 0);
  EXPECT_EQ(Battle::SideCount(kPlayerSide), 8);
  EXPECT_EQ(Battle::FirstSlot(kEnemySide), 8);
  EXPECT_EQ(Battle::SideCount(kEnemySide), 6);
  EXPECT_EQ(Battle::MarkerOf(14 + 45), 45);
}

}  // namespace
