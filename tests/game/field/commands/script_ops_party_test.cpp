#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"
#include "tests/game/core/table_fixture.h"
#include "tests/game/field/commands/command_fixture.h"
#include "tools/data_tables/table_writers.h"

namespace scripttest {
namespace {

constexpr int kSword = 200;  // weapon slot
constexpr int kPlain = 300;  // no equipment slot
constexpr int kKey = 100;    // outside the kind limit

class PartyTest : public CommandTest {
 protected:
  void SetUp() override {
    ArenaInit();
    files_ = qrvtools::SampleTables();
    std::vector<qrvtools::ItemSpec> items;
    for (std::uint16_t key = 1; key <= 70; ++key) {
      items.push_back({.key = key, .name = "i", .description = "d"});
    }
    items.push_back({.key = kKey, .flags = 0x10, .name = "k", .description = "d"});
    const std::uint16_t slotFlags[] = {0x100, 0x200, 0x400, 0x800};
    for (std::uint16_t i = 0; i < 4; ++i) {
      items.push_back({.key = static_cast<std::uint16_t>(kSword + i),
                       .flags = slotFlags[i],
                       .name = "e",
                       .description = "d"});
    }
    items.push_back({.key = kPlain, .name = "p", .description = "d"});
    files_.items = qrvtools::WriteItemTable(items);
    qrvtest::AttachAll(tables_, files_);
    DataTables::SetCurrent(&tables_);
    State().Inventory.AllocCounts();
    State().Inventory.Clear();
    for (std::uint8_t& who : State().Party.Who) who = Party::kEmptySlot;
    for (auto& status : State().Party.CharacterStatus) {
      for (std::int16_t& e : status.Equipment) e = -1;
    }
  }
  void TearDown() override {
    DataTables::SetCurrent(nullptr);
    ArenaInit();
  }
  std::int32_t RunOne(const std::string& source) {
    Load(source + "\nL: Yield\n");
    engine_.result = 55;
    Run();
    EXPECT_EQ(thread_.Offset, Sym("L") + 1) << source;
    return engine_.result;
  }
  Party& P() { return State().Party; }
  ::CharacterStatus& Status(int c) { return State().Party.CharacterStatus[c]; }

  qrvtools::TableSet files_;
  DataTables tables_;
};

TEST_F(PartyTest, MembersJoinSwapAndAreFound) {
  P().MemberLevel[0] = 7;
  RunOne("AddPartyMember 3\nAddPartyMember 5\nSwapPartySlots 0, 1");
  EXPECT_EQ(P().Who[0], 3);
  EXPECT_EQ(P().Who[1], 5);
  // The slots' member words change places, not the members.
  EXPECT_EQ(P().MemberLevel[1], 7);
  EXPECT_EQ(RunOne("FindPartyMember 5"), 1);
  EXPECT_EQ(RunOne("FindPartyMember 9"), -1);
}

TEST_F(PartyTest, AFullPartyOrAStrangerChangesNothing) {
  RunOne("AddPartyMember 1\nAddPartyMember 2\nAddPartyMember 3\nAddPartyMember 4");
  for (const char* source : {"AddPartyMember 6", "AddPartyMember 200", "RemovePartyMember 9, 0",
                             "RemovePartyMember 200, 1"}) {
    auto before = Snapshot();
    RunOne(source);
    EXPECT_TRUE(SameState(*before)) << source;
  }
}

TEST_F(PartyTest, RemovingAMemberUnequipsAndCompacts) {
  RunOne("AddPartyMember 1\nAddPartyMember 2\nAddPartyMember 3");
  for (int i = 0; i < 4; ++i) Status(2).Equipment[i] = static_cast<std::int16_t>(kSword + i);
  RunOne("RemovePartyMember 2, 1");
  EXPECT_EQ(P().Who[0], 1);
  EXPECT_EQ(P().Who[1], 3);
  EXPECT_EQ(P().Who[2], Party::kEmptySlot);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Status(2).Equipment[i], -1);
    EXPECT_EQ(State().Inventory.Count(kSword + i), 1);
  }
}

TEST_F(PartyTest, AnItemTheInventoryRefusesStaysEquipped) {
  RunOne("AddPartyMember 2");
  for (int i = 0; i < 4; ++i) Status(2).Equipment[i] = static_cast<std::int16_t>(kSword + i);
  ASSERT_TRUE(State().Inventory.Add(kSword, 10, true));
  RunOne("RemovePartyMember 2, 1");
  EXPECT_EQ(Status(2).Equipment[0], kSword);
  EXPECT_EQ(State().Inventory.Count(kSword), 10);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(Status(2).Equipment[i], -1);
    EXPECT_EQ(State().Inventory.Count(kSword + i), 1);
  }
}

TEST_F(PartyTest, SpendMoney) {
  State().Dalm = 60;
  EXPECT_EQ(RunOne("SpendMoney 100"), 0);
  EXPECT_EQ(State().Dalm, 60);
  State().Dalm = 150;
  EXPECT_EQ(RunOne("SpendMoney 100"), 1);
  EXPECT_EQ(State().Dalm, 50);
  EXPECT_EQ(State().GetGold, 100);
}

TEST_F(PartyTest, AddItemKeepsTheLimits) {
  ASSERT_TRUE(State().Inventory.Add(1, 10, true));
  EXPECT_EQ(RunOne("AddItem 1"), 0);
  for (int key = 2; key <= 64; ++key) ASSERT_TRUE(State().Inventory.Add(key, 1, true));
  EXPECT_EQ(RunOne("AddItem 65"), 0);
  EXPECT_EQ(RunOne("AddItem 100"), 1);
  EXPECT_EQ(RunOne("CountItem 100"), 1);
  EXPECT_EQ(RunOne("CountItem 1"), 10);
}

TEST_F(PartyTest, RemoveItemTakesTheHeldOneFirstThenAnEquippedOne) {
  RunOne("AddPartyMember 4\nAddPartyMember 2");
  Status(2).Equipment[0] = kSword;
  Status(4).Equipment[0] = kSword;
  ASSERT_TRUE(State().Inventory.Add(kSword, 1, true));
  EXPECT_EQ(RunOne("RemoveItem 200"), 1);
  EXPECT_EQ(State().Inventory.Count(kSword), 0);
  EXPECT_EQ(Status(4).Equipment[0], kSword);
  EXPECT_EQ(RunOne("RemoveItem 200"), 1);
  EXPECT_EQ(Status(4).Equipment[0], -1);  // slot 0's member first
  EXPECT_EQ(Status(2).Equipment[0], kSword);
  EXPECT_EQ(RunOne("RemoveItem 1"), 0);
}

TEST_F(PartyTest, EquipItemTakesTheFirstFittingSlot) {
  EXPECT_EQ(RunOne("EquipItem 3, 202"), 1);
  EXPECT_EQ(Status(3).Equipment[2], 202);
  auto before = Snapshot();
  EXPECT_EQ(RunOne("EquipItem 3, 300"), 0);
  EXPECT_TRUE(SameState(*before));
  EXPECT_EQ(State().Inventory.Count(202), 0);
}

TEST_F(PartyTest, PartyNeedsRest) {
  EXPECT_EQ(RunOne("PartyNeedsRest"), 0);
  RunOne("AddPartyMember 1");
  Status(1).HP = Status(1).MaxHP = 10;
  Status(1).MP = Status(1).MaxMP = 4;
  EXPECT_EQ(RunOne("PartyNeedsRest"), 0);
  Status(1).Special = 2;
  EXPECT_EQ(RunOne("PartyNeedsRest"), 1);
  RunOne("RecoverMember -1");
  EXPECT_EQ(Status(1).Special, 0u);
  EXPECT_EQ(RunOne("PartyNeedsRest"), 0);
}

TEST_F(PartyTest, SetMemberLevelZeroResetsAndRecovers) {
  Status(0).Level = 8;
  Status(0).MagicUseFlag = 0;
  Status(0).HP = 1;
  EXPECT_EQ(RunOne("SetMemberLevel 0, 0"), 1);
  EXPECT_EQ(Status(0).Level, 0);
  EXPECT_EQ(Status(0).MaxHP, 12);
  EXPECT_EQ(Status(0).HP, 12);
  EXPECT_EQ(Status(0).MagicUseFlag, 0u);
}

TEST_F(PartyTest, CharactersOutsideTheTableChangeNothing) {
  for (const char* source : {"TeachMagic 14, 3", "SetMemberLevel 20, 5", "EquipItem 14, 200",
                             "RecoverMember 99", "RecoverMember -5"}) {
    auto before = Snapshot();
    RunOne(source);
    EXPECT_TRUE(SameState(*before)) << source;
  }
  RunOne("TeachMagic 2, 35");
  EXPECT_EQ(Status(2).MagicUseFlag, 8u);
}

}  // namespace
}  // namespace scripttest
