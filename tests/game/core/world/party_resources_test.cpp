/*
 * Checks the party's money, HP and MP, magic used outside battle and the global flag bits, mostly
 * with small tables of cases. The fixture writes its own magic table, installs it and gives each
 * test a game state with empty party slots, so a test fills in only the characters it needs.
 * Results are read from the state and from the returned values. Where a call must change nothing,
 * the whole state is compared byte for byte with a copy taken before it.
 */
#include "game/core/world/party_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/core/state/game_state.h"
#include "tests/game/core/table_fixture.h"
#include "tools/data_tables/table_writers.h"

namespace {

// The magic of these tests, by number: {kind, power, MP cost}.
constexpr struct {
  std::uint16_t kind, power, cost;
} kMagic[] = {{2, 30, 4}, {3, 0, 10}, {6, 25, 12}, {25, 15, 5}, {26, 0, 30}, {40, 7, 9}};
// Positions in kMagic, named after the kind in that row; they must move with the rows.
constexpr int kKind2 = 0, kKind3 = 1, kKind6 = 2, kKind25 = 3, kKind26 = 4, kKind40 = 5;

class PartyResourcesTest : public qrvtest::TablesTest {
 protected:
  // The base set-up comes first, then the magic file is replaced, and Install comes after that so
  // that the tables are built from the replaced file.
  void SetUp() override {
    TablesTest::SetUp();
    std::vector<qrvtools::MagicSpec> magic(std::size(kMagic));
    for (std::size_t m = 0; m < magic.size(); ++m) {
      magic[m].words[qrvtools::kMagicKindWord] = kMagic[m].kind;
      magic[m].words[qrvtools::kMagicPowerWord] = kMagic[m].power;
      magic[m].words[qrvtools::kMagicCostWord] = kMagic[m].cost;
      magic[m].name = "m";
    }
    files_.magic = qrvtools::WriteMagicTable(magic);
    Install();
    state_ = AllocState();
    for (std::uint8_t& who : state_->Party.Who) who = Party::kEmptySlot;
  }

  CharacterStatus& Status(int c) { return state_->Party.CharacterStatus[c]; }

  void SetHpMp(int c, std::uint16_t hp, std::uint16_t maxHp, std::uint16_t mp,
               std::uint16_t maxMp) {
    CharacterStatus& s = Status(c);
    s.HP = hp;
    s.MaxHP = maxHp;
    s.MP = mp;
    s.MaxMP = maxMp;
  }

  // Copies the raw bytes of the state, so a stray write to any field shows up, even one that no
  // test names.
  std::vector<std::uint8_t> Snapshot() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(state_);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof(GameState));
  }

  GameState* state_ = nullptr;
};

// 999994 + 10 is cut to 999999, yet GetGold keeps the 10 that was asked for, not the 5 that
// fitted.
TEST_F(PartyResourcesTest, MoneyIsCappedAndRemembersTheLastAmount) {
  state_->Dalm = 999994;
  AddMoney(*state_, 10);
  EXPECT_EQ(state_->Dalm, 999999);
  EXPECT_EQ(state_->GetGold, 10);
  // A count near the top of u32 must not wrap below the cap.
  AddMoney(*state_, 0xFFFFFFFF);
  EXPECT_EQ(state_->Dalm, 999999);

  // With 60 in hand, a price of 100 is refused unless all is set; then the 60 are taken and
  // GetGold says 60. A refusal leaves both fields alone, which the -5 makes visible.
  const struct {
    std::uint32_t n;
    bool all;
    std::int32_t dalm;
    std::int32_t getGold;
    bool paid;
  } spends[] = {{100, true, 0, 60, true},
                {100, false, 60, -5, false},
                {40, false, 20, 40, true},
                {60, false, 0, 60, true}};
  for (const auto& c : spends) {
    state_->Dalm = 60;
    state_->GetGold = -5;
    EXPECT_EQ(SpendMoney(*state_, c.n, c.all), c.paid) << c.n << " " << c.all;
    EXPECT_EQ(state_->Dalm, c.dalm) << c.n << " " << c.all;
    EXPECT_EQ(state_->GetGold, c.getGold) << c.n << " " << c.all;
  }
}

TEST_F(PartyResourcesTest, TheSecondCurrencyIsCappedAndWorthFive) {
  // A marker: the second currency must leave the remembered amount alone.
  state_->GetGold = 3;
  state_->Turel = 999990;
  AddTurel(*state_, 5);
  EXPECT_EQ(state_->Turel, 999995);
  AddTurel(*state_, 50);
  EXPECT_EQ(state_->Turel, 999999);
  AddTurel(*state_, 0xFFFFFFFF);
  EXPECT_EQ(state_->Turel, 999999);
  EXPECT_EQ(state_->GetGold, 3);
  state_->Turel = 7;
  EXPECT_EQ(TurelValue(*state_), 35);
}

// The values are unsigned 16-bit numbers, so a plain 30 - 50 would wrap to 65516 instead of
// stopping at 0.
TEST_F(PartyResourcesTest, DamageAndSpendingStopAtZero) {
  CharacterStatus s{};
  s.HP = 30;
  s.MP = 30;
  DamageHp(s, 50);
  SpendMp(s, 50);
  EXPECT_EQ(s.HP, 0);
  EXPECT_EQ(s.MP, 0);
  s.HP = 30;
  s.MP = 30;
  DamageHp(s, 12);
  SpendMp(s, 30);
  EXPECT_EQ(s.HP, 18);
  EXPECT_EQ(s.MP, 0);
}

// A value already above its maximum stays as it is: 120 of 100 is neither raised nor cut. 65000 +
// 1000 would wrap to 464 in 16 bits and must end at 65535.
TEST_F(PartyResourcesTest, HealingStopsAtTheMaximumAndNeverWraps) {
  const struct {
    std::uint16_t value, maximum;
    std::uint32_t n;
    std::uint16_t healed;
  } cases[] = {{0, 100, 30, 30},          {90, 100, 30, 100},       {100, 100, 5, 100},
               {120, 100, 50, 120},       {65500, 100, 100, 65500}, {65000, 65535, 1000, 65535},
               {0, 100, 0xFFFFFFFF, 100}, {99, 100, 1, 100}};
  for (const auto& c : cases) {
    CharacterStatus s{};
    s.HP = s.MP = c.value;
    s.MaxHP = s.MaxMP = c.maximum;
    HealHp(s, c.n);
    HealMp(s, c.n);
    EXPECT_EQ(s.HP, c.healed) << c.value << "/" << c.maximum << " + " << c.n;
    EXPECT_EQ(s.MP, c.healed) << c.value << "/" << c.maximum << " + " << c.n;
  }
}

TEST_F(PartyResourcesTest, MagicTargetsFollowTheEffectKind) {
  // Slots: a member at full strength, a hurt one, a fallen one and one without MP.
  SetHpMp(0, 100, 100, 50, 50);
  SetHpMp(1, 40, 100, 10, 50);
  SetHpMp(2, 0, 100, 10, 50);
  SetHpMp(3, 100, 100, 0, 50);
  // A hurt member whose MP is full.
  SetHpMp(4, 40, 100, 50, 50);
  // Bit n of the mask stands for slot n, not for the character in it. Kind 2 and 3 take living
  // members short of HP, 6 the fallen, 25 living members short of MP, and 26 those short of both.
  // Kind 40 takes any member. Empty slots and character numbers out of range, such as 14, add no
  // bit.
  const struct {
    std::uint8_t who[4];
    int magic;
    std::uint32_t mask;
  } cases[] = {
      {{0, 1, 2, 3}, kKind2, 0b0010},        {{0, 1, 2, 3}, kKind3, 0b0010},
      {{0, 1, 2, 3}, kKind6, 0b0100},        {{0, 1, 2, 3}, kKind25, 0b1010},
      {{0, 1, 2, 3}, kKind26, 0b0010},       {{0, 1, 2, 3}, kKind40, 0b1111},
      {{4, 0x80, 0x55, 1}, kKind26, 0b1000}, {{4, 0x80, 0x55, 1}, kKind2, 0b1001},
      {{4, 0x80, 0x55, 1}, kKind40, 0b1001}, {{0x80, 0x80, 0x80, 0x80}, kKind40, 0},
      {{14, 0xFF, 2, 0x80}, kKind6, 0b0100},
  };
  for (const auto& c : cases) {
    std::memcpy(state_->Party.Who, c.who, sizeof c.who);
    EXPECT_EQ(GetMagicTargets(*state_, tables_, c.magic), c.mask)
        << "magic " << c.magic << " slots " << int{c.who[0]} << " " << int{c.who[1]} << " "
        << int{c.who[2]} << " " << int{c.who[3]};
  }
}

// From 40 HP and 10 MP, kind 2 gives 40 + 30 = 70 HP and kind 25 gives 10 + 15 = 25 MP, while 3
// and 26 fill up to the maximum. Only kind 6 changes a fallen member, who gets 25 HP. The cost is
// answered even when nothing changed, except for kind 40, which answers 0 although its row says 9.
TEST_F(PartyResourcesTest, MagicOutsideBattleActsOnTheTargetAndCostsItsMp) {
  // Mode 1 (an item's use) makes the amount the power.
  const struct {
    int magic;
    bool fallen;
    std::uint16_t hp, mp;
    std::uint16_t cost;
  } cases[] = {
      {kKind2, false, 70, 10, 4},  {kKind2, true, 0, 10, 4},    {kKind3, false, 100, 10, 10},
      {kKind3, true, 0, 10, 10},   {kKind6, false, 65, 10, 12}, {kKind6, true, 25, 10, 12},
      {kKind25, false, 40, 25, 5}, {kKind25, true, 0, 10, 5},   {kKind26, false, 100, 50, 30},
      {kKind26, true, 0, 10, 30},  {kKind40, false, 40, 10, 0}, {kKind40, true, 0, 10, 0},
  };
  for (const auto& c : cases) {
    // Both are set again for each row, as the row before may have healed the target.
    SetHpMp(0, 100, 100, 50, 50);
    SetHpMp(5, c.fallen ? 0 : 40, 100, 10, 50);
    EXPECT_EQ(ApplyMagicToMember(*state_, tables_, 0, 5, c.magic, 1), c.cost) << c.magic;
    EXPECT_EQ(Status(5).HP, c.hp) << "magic " << c.magic << (c.fallen ? " fallen" : " living");
    EXPECT_EQ(Status(5).MP, c.mp) << "magic " << c.magic << (c.fallen ? " fallen" : " living");
    // The caster pays nothing here: the menus spend the MP that is answered.
    EXPECT_EQ(Status(0).MP, 50);
  }
}

TEST_F(PartyResourcesTest, ACastRevivalHealsItsShareOfTheMaximum) {
  // The maximum is 200 because with 100 a share of 25 percent and a flat 25 would give the same
  // HP.
  SetHpMp(5, 0, 200, 0, 0);
  // Mode 0: 200 * 25 / 100.
  EXPECT_EQ(ApplyMagicToMember(*state_, tables_, 0, 5, kKind6, 0), 12);
  EXPECT_EQ(Status(5).HP, 50);
}

TEST_F(PartyResourcesTest, CharacterNumbersOutsideChangeNothing) {
  // Hurt and short of MP, so kind 26 would change this member if a bad number were let through.
  SetHpMp(1, 40, 100, 10, 50);
  const std::vector<std::uint8_t> before = Snapshot();
  const struct { int caster, target; } cases[] = {{14, 1}, {1, -1}, {-1, 1}, {1, 14}, {0x80, 0x80}};
  for (const auto& c : cases) {
    EXPECT_EQ(ApplyMagicToMember(*state_, tables_, c.caster, c.target, kKind26, 1), 0)
        << c.caster << " on " << c.target;
    EXPECT_TRUE(Snapshot() == before) << c.caster << " on " << c.target;
  }
}

// Flag f is bit f % 8 of byte f / 8: flag 9 is bit 1 of byte 1, so 0x02, and 4095 is bit 7 of byte
// 511, so 0x80.
TEST_F(PartyResourcesTest, FlagsAreBitsOfGlobalFlagInsideTheirRange) {
  for (const int flag : {0, 9, 4095}) {
    SetFlag(*state_, flag, true);
    EXPECT_EQ(GetFlag(*state_, flag), 1) << flag;
  }
  EXPECT_EQ(state_->GlobalFlag[1], 0x02);
  EXPECT_EQ(state_->GlobalFlag[0], 0x01);
  EXPECT_EQ(state_->GlobalFlag[511], 0x80);
  // Flag 8 shares its byte with flag 9 and must stay clear.
  EXPECT_EQ(GetFlag(*state_, 8), 0);
  SetFlag(*state_, 9, false);
  EXPECT_EQ(GetFlag(*state_, 9), 0);
  EXPECT_EQ(state_->GlobalFlag[1], 0);

  // Filled with ones so that an access straying into these flags would read a 1 or clear a bit.
  std::memset(state_->LocalFlag, 0xFF, sizeof state_->LocalFlag);
  const std::vector<std::uint8_t> before = Snapshot();
  // The lowest int is written as a difference because 0x80000000 does not fit an int.
  for (const int flag : {4096, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
    SetFlag(*state_, flag, true);
    SetFlag(*state_, flag, false);
    EXPECT_EQ(GetFlag(*state_, flag), 0) << flag;
    EXPECT_TRUE(Snapshot() == before) << flag;
  }
}

}  // namespace
