// The game object's party resources and flags work on its live state and its own tables (the
// rules themselves are party_resources_test's).
#include <gtest/gtest.h>

#include <cstdint>

#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"

namespace worldtest {
namespace {

// The sample magic by number: 1 heal (kind 2, power 40, 4 MP), 3 revive (kind 6, 12 MP).
constexpr int kHeal = 1;
constexpr int kRevive = 3;

// Sets up a party of two on the game's live state: character 2 in slot 0 and character 5 in slot
// 1.
class GamePartyTest : public FieldTest {
 protected:
  GamePartyTest() {
    GameState& state = *game_.state;
    for (std::uint8_t& who : state.Party.Who) who = Party::kEmptySlot;
    state.Party.Who[0] = 2;
    state.Party.Who[1] = 5;
    for (const int c : {2, 5}) {
      // The table's status is copied and s refers to the live copy, so setting Level leaves the
      // table as read.
      CharacterStatus& s = state.Party.CharacterStatus[c] = game_.tables.GetCharacter(c)->status;
      s.Level = 1;
    }
  }

  CharacterStatus& Status(int c) { return game_.state->Party.CharacterStatus[c]; }
};

TEST_F(GamePartyTest, MoneyAndTheSecondCurrencyChangeTheLiveState) {
  GameState& state = *game_.state;
  // 999,994 + 10 would pass the cap, so Dalm stops at 999,999 while GetGold still reports the full
  // 10.
  state.Dalm = 999'994;
  game_.AddMoney(10);
  EXPECT_EQ(state.Dalm, 999'999);
  EXPECT_EQ(state.GetGold, 10);
  state.Dalm = 60;
  // 60 cannot cover 100: with false the spend is refused, with true it takes what there is, and
  // GetGold becomes the 60 taken.
  EXPECT_FALSE(game_.SpendMoney(100, false));
  EXPECT_TRUE(game_.SpendMoney(100, true));
  EXPECT_EQ(state.Dalm, 0);
  EXPECT_EQ(state.GetGold, 60);
  state.Turel = 7;
  EXPECT_EQ(game_.TurelValue(), 35);
  game_.AddTurel(2'000'000);
  EXPECT_EQ(state.Turel, 999'999);
}

TEST_F(GamePartyTest, HpAndMpChangeTheStatusTheyAreGiven) {
  CharacterStatus& s = Status(2);
  s.MaxHP = 100;
  s.HP = 30;
  s.MaxMP = 40;
  s.MP = 10;
  // Both ends are clamped: 30 - 50 gives 0, and 0 + 130 gives MaxHP 100.
  game_.DamageHp(s, 50);
  EXPECT_EQ(s.HP, 0);
  game_.HealHp(s, 130);
  EXPECT_EQ(s.HP, 100);
  game_.SpendMp(s, 4);
  EXPECT_EQ(s.MP, 6);
  game_.HealMp(s, 50);
  EXPECT_EQ(s.MP, 40);
}

TEST_F(GamePartyTest, MagicReadsTheGamesTablesAndActsOnItsParty) {
  MagicCopy heal{};
  game_.GetMagic(heal, kHeal);
  EXPECT_EQ(heal.EffectKind(), 2);
  EXPECT_EQ(heal.MpCost(), 4);
  Status(2).HP = 1;
  Status(2).MaxHP = 200;
  Status(5).HP = 0;
  // The mask has one bit per party slot: heal picks the wounded character 2, revive the fallen
  // character 5.
  EXPECT_EQ(game_.GetMagicTargets(kHeal), 0b01u);
  EXPECT_EQ(game_.GetMagicTargets(kRevive), 0b10u);
  EXPECT_EQ(game_.ApplyMagicToMember(2, 2, kHeal, 1), 4);
  EXPECT_EQ(Status(2).HP, 41);
  // The cost of 4 comes back even though healing leaves a fallen member at 0 HP.
  EXPECT_EQ(game_.ApplyMagicToMember(2, 5, kHeal, 1), 4);
  EXPECT_EQ(Status(5).HP, 0);
  EXPECT_EQ(game_.ApplyMagicToMember(14, 2, kHeal, 1), 0);
  EXPECT_EQ(Status(2).HP, 41);
}

TEST_F(GamePartyTest, FlagsAreTheLiveStatesGlobalFlags) {
  game_.SetFlag(9, true);
  // Flag 9 is bit 1 of byte 1 (9 / 8 = 1, 9 % 8 = 1), hence 0x02.
  EXPECT_EQ(game_.state->GlobalFlag[1], 0x02);
  EXPECT_EQ(game_.GetFlag(9), 1);
  game_.SetFlag(4096, true);
  game_.SetFlag(-1, true);
  EXPECT_EQ(game_.GetFlag(4096), 0);
  EXPECT_EQ(game_.state->LocalFlag[0], 0);
}

}  // namespace
}  // namespace worldtest
