/*
 * Runs a Party of four slots over character, experience and item tables made for these tests. The
 * tests cover the level curve and experience limits, the slots with their positions and member
 * words, the stats built from a character's record and equipment, learning magic, and equipping
 * from an Inventory. The fixture installs its tables and hooks before it calls Reset, which copies
 * the starting statuses out of the character table. Later calls work on those copies in the party,
 * while curves, names and magic lists still come from the table. EquipTest adds one member and a
 * few held items on top.
 */
#include "game/core/state/party.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/level_rules.h"
#include "game/core/state/characters.h"
#include "tests/game/core/recording_hooks.h"
#include "tests/game/core/table_fixture.h"
#include "tools/data_tables/table_writers.h"

namespace {

using qrvtools::CharacterSpec;
using qrvtools::ItemSpec;

constexpr std::uint8_t kEmpty = Party::kEmptySlot;

// Threshold of level n: 100 n + 7.
int Threshold(int level) { return 100 * level + 7; }

// Values differ by index wherever a mix-up should show: EquipType[0] holds the character's own
// number, and each stat has its own low and high end. HP, MP and Special start away from their
// recovered values, so a recovery is visible. The third number of a magic entry is the level it
// needs.
std::vector<CharacterSpec> Characters() {
  std::vector<CharacterSpec> characters(kCharacterCount);
  for (int c = 0; c < kCharacterCount; ++c) {
    CharacterSpec& spec = characters[c];
    spec.status.Level = 1;
    spec.status.MaxHP = 30;
    spec.status.MaxMP = 12;
    spec.status.HP = 20;
    spec.status.MP = 5;
    spec.status.EquipType[0] = static_cast<std::int16_t>(c);
    spec.status.Special = 0x55;
    for (int i = 0; i < 9; ++i) {
      spec.statLow[i] = static_cast<std::uint16_t>(10 + i);
      spec.statHigh[i] = static_cast<std::uint16_t>(100 + 20 * i);
    }
    spec.hpHigh = 999;
    spec.mpHigh = 500;
    spec.elements = {1, 2, 3, 4};
    spec.magic = {{999, 0, 0}, {101, 0, 1}, {102, 0, 5}, {103, 0, 20}};
    spec.name = "C" + std::to_string(c);
    spec.skills = {1};
  }
  // The -1 in the middle ends the list for counting, though a 3 is stored behind it.
  characters[0].skills = {2, 0, -1, 3};
  return characters;
}

// Bit 0x100 puts an item in equipment slot 0, and 0xC00 allows two slots, of which slot 2 comes
// first. A bonus is a pair of kind and amount; the amounts of 100 and more are 100 + kind, so a
// raised stat tells which kind reached it.
std::vector<ItemSpec> Items() {
  return {
      {.key = 10, .flags = 0x100, .category = 8, .name = "SwordA", .description = ""},
      {.key = 11, .flags = 0x100, .category = 8, .name = "SwordB", .description = ""},
      {.key = 12, .flags = 0, .category = 8, .name = "Slotless", .description = ""},
      {.key = 13, .flags = 0x200, .category = 14, .name = "Armour", .description = ""},
      {.key = 14, .flags = 0xC00, .category = 17, .name = "Charm", .description = ""},
      {.key = 20,
       .category = 8,
       .elements = {9, 9, 9, 9},
       .bonus = {{{0, 100}, {1, 101}, {2, 102}, {3, 103}}},
       .name = "Kinds0to3",
       .description = ""},
      {.key = 21,
       .category = 14,
       .elements = {1, 2, 3, 4},
       .bonus = {{{4, 104}, {5, 105}, {6, 106}, {7, 107}}},
       .name = "Kinds4to7",
       .description = ""},
      {.key = 22,
       .category = 5,
       .bonus = {{{8, 108}, {0, -3}, {9, 50}, {0, 0}}},
       .name = "Kind8",
       .description = ""},
  };
}

class PartyTest : public qrvtest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    files_.characters = qrvtools::WriteCharacterTable(Characters());
    std::vector<std::uint16_t> thresholds;
    // The table has entries for levels 0 to 49 only; level 50 is answered without one.
    for (int level = 0; level < kMaxLevel; ++level) {
      thresholds.push_back(static_cast<std::uint16_t>(Threshold(level)));
    }
    files_.experience = qrvtools::WriteExpTable(thresholds);
    files_.items = qrvtools::WriteItemTable(Items());
    Install();
    // The hooks must be in place before Reset, which asks them for the game mode to decide whether
    // the statuses are replaced.
    SetGameHooks(&hooks_);
    party_.Reset();
    inventory_.AllocCounts();
    inventory_.Clear();
  }

  // Equip takes an item's index in the table, not its key.
  int IndexOf(int key) const { return tables_.FindItemIndex(key); }

  qrvtest::RecordingHooks hooks_;
  Party party_{};
  Inventory inventory_{};
};

// The maximum is not a hard cap: with 10 and 100 the curve reaches 100 at level 40 and 111 at
// level 50. A maximum below the base makes it fall, and the result wraps to 16 bits, so 65534
// stands for -2. Equal ends give a flat 100.
TEST(StatCurveTest, FollowsTheCurve) {
  const struct {
    int base, max;
    double factor;
    int level;
    std::uint16_t expected;
  } cases[] = {
      {10, 100, 0.005, 0, 10},    {10, 100, 0.005, 1, 10},   {10, 100, 0.005, 20, 36},
      {10, 100, 0.005, 40, 100},  {10, 100, 0.005, 50, 111}, {120, 999, 0.01, 10, 228},
      {120, 999, 0.01, 39, 963},  {20, 0, 0.005, 46, 65534}, {10, 0, 0.005, 50, 65535},
      {100, 100, 0.005, 25, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatCurve(c.base, c.max, c.factor, c.level), c.expected)
        << c.base << ", " << c.max << ", " << c.factor << ", " << c.level;
  }
}

// From level 50 up the answer is 0xFFFF, which no 16-bit experience value can exceed, and below
// level 0 it is 0.
TEST_F(PartyTest, LevelExpReadsTheTableInsideItsRange) {
  const struct {
    int level;
    int expected;
  } cases[] = {{0, Threshold(0)}, {49, Threshold(49)}, {50, 0xFFFF}, {51, 0xFFFF}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetLevelExp(c.level), c.expected) << c.level;
}

TEST_F(PartyTest, SetLevel) {
  // This is a copy, and SetLevel is static, so the party's own status is not touched.
  CharacterStatus status = party_.CharacterStatus[2];
  // Level 60 is cut to 50 before the curves are evaluated.
  Party::SetLevel(status, 2, 60);
  EXPECT_EQ(status.Level, 50);
  EXPECT_EQ(status.MaxHP, StatCurve(30, 999, 0.01, 50));
  EXPECT_EQ(status.MaxMP, StatCurve(12, 500, 0.01, 50));
  EXPECT_EQ(status.HP, 20);  // current values stay

  // Level 0 has fixed maxima that depend on the character: 12 and 8 for character 0, 10 and 10 for
  // character 3, instead of the 30 and 12 in the table.
  Party::SetLevel(status, 0, 0);
  EXPECT_EQ(status.Level, 0);
  EXPECT_EQ(status.MaxHP, 12);
  EXPECT_EQ(status.MaxMP, 8);
  Party::SetLevel(status, 3, 0);
  EXPECT_EQ(status.MaxHP, 10);
  EXPECT_EQ(status.MaxMP, 10);

  // SetLevel also moves EXP into the range of the new level, from the threshold of the level below
  // up to one less than its own. For level 5 that is 407 to 506, so 0 rises to 407 and 60000 falls
  // to 506. At level 50 the upper end is 0xFFFF - 1 = 65534.
  status.EXP = 0;
  Party::SetLevel(status, 3, 5);
  EXPECT_EQ(status.Level, 5);
  EXPECT_EQ(status.EXP, Threshold(4));
  status.EXP = 60000;
  Party::SetLevel(status, 3, 5);
  EXPECT_EQ(status.EXP, Threshold(5) - 1);
  status.EXP = 65535;
  Party::SetLevel(status, 3, 50);
  EXPECT_EQ(status.EXP, 65534);
}

TEST_F(PartyTest, SetLevelBelowZeroStaysInsideTheTable) {
  CharacterStatus status = party_.CharacterStatus[1];
  status.EXP = 500;
  // There is no threshold below level 0, so the experience falls to 0 instead of being read from
  // in front of the table.
  Party::SetLevel(status, 1, -3);
  EXPECT_EQ(status.EXP, 0);
}

TEST_F(PartyTest, ResetInFieldModeTakesTheStartingStatuses) {
  // Everything is set to a wrong value first, so that each check below proves a write by Reset.
  party_.CharacterStatus[4].HP = 1;
  party_.Command[4] = 9;
  party_.Who[0] = 4;
  party_.Position[0] = 8;
  party_.MemberLevel[0] = 3;
  party_.MemberEquipment[0][1] = 5;
  party_.Reset();
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    EXPECT_EQ(party_.Who[slot], kEmpty);
    EXPECT_EQ(party_.Position[slot], 2 * slot + 1);
    EXPECT_EQ(party_.MemberLevel[slot], 0);
    for (const std::int32_t word : party_.MemberEquipment[slot]) EXPECT_EQ(word, -1);
  }
  EXPECT_EQ(party_.CharacterStatus[4].HP, 20);
  EXPECT_EQ(party_.CharacterStatus[4].EquipType[0], 4);
  EXPECT_EQ(party_.Command[4], 0);

  // In title mode the statuses and commands must survive a Reset.
  hooks_.mode = kModeTitle;
  party_.CharacterStatus[4].HP = 1;
  party_.Command[4] = 9;
  party_.Reset();
  EXPECT_EQ(party_.CharacterStatus[4].HP, 1);
  EXPECT_EQ(party_.Command[4], 9);
}

// Compact does not keep the order of the members. For a gap it goes on exchanging with each later
// member, even after the gap is filled, and then moves to the next slot. In the third case slot 0
// takes A, then B, then C, leaving C, empty, A, B; slot 1 takes A, then B, leaving C, B, empty, A;
// slot 2 takes A, which gives C, B, A, empty.
TEST_F(PartyTest, CompactExchangesEveryLaterMemberWithTheGap) {
  constexpr std::uint8_t A = 1, B = 2, C = 3;
  const struct {
    std::uint8_t before[4];
    std::uint8_t after[4];
  } cases[] = {
      {{B, A, kEmpty, C}, {B, A, C, kEmpty}},
      {{kEmpty, A, kEmpty, B}, {B, A, kEmpty, kEmpty}},
      {{kEmpty, A, B, C}, {C, B, A, kEmpty}},
      {{A, kEmpty, B, C}, {A, C, B, kEmpty}},
  };
  for (const auto& c : cases) {
    Party party{};
    party.Reset();
    for (int slot = 0; slot < 4; ++slot) {
      party.Who[slot] = c.before[slot];
      // The member words name their member, so they can be followed.
      party.MemberLevel[slot] = c.before[slot];
      for (int i = 0; i < 4; ++i) party.MemberEquipment[slot][i] = c.before[slot] * 10 + i;
    }
    party.Compact();
    for (int slot = 0; slot < 4; ++slot) {
      SCOPED_TRACE("slot " + std::to_string(slot));
      EXPECT_EQ(party.Who[slot], c.after[slot]);
      EXPECT_EQ(party.MemberLevel[slot], c.after[slot]);
      EXPECT_EQ(party.MemberEquipment[slot][3], c.after[slot] * 10 + 3);
      // Positions belong to the slots and do not travel with the members.
      EXPECT_EQ(party.Position[slot], 2 * slot + 1);
    }
  }
}

TEST_F(PartyTest, MemberSlots) {
  party_.Who[1] = 5;
  // Character 0 is a real member; an empty slot is marked by kEmpty, not by 0.
  party_.Who[3] = 0;
  EXPECT_EQ(party_.FindMember(5), 1);
  EXPECT_EQ(party_.FindMember(0), 3);
  EXPECT_EQ(party_.FindMember(6), -1);
  EXPECT_EQ(party_.Count(), 2);
  party_.RemoveAt(1);
  EXPECT_EQ(party_.Count(), 1);

  party_.MemberLevel[0] = 7;
  party_.MemberEquipment[0][2] = 70;
  // Only the member words change places, the reverse of what a full exchange of members would show
  // in `Who`.
  party_.SwapSlots(0, 3);
  EXPECT_EQ(party_.Who[3], 0);  // members stay
  EXPECT_EQ(party_.MemberLevel[3], 7);
  EXPECT_EQ(party_.MemberEquipment[3][2], 70);
  EXPECT_EQ(party_.MemberEquipment[0][2], -1);

  // After Reset the slots hold positions 1, 3, 5 and 7, so position 5 is found in slot 2.
  // SwapPosition takes position values, not slots: 1 and 7 change places between slots 0 and 3.
  EXPECT_EQ(party_.FindPosition(5), 2);
  EXPECT_EQ(party_.FindPosition(2), -1);
  party_.SwapPosition(1, 7);
  EXPECT_EQ(party_.Position[0], 7);
  EXPECT_EQ(party_.Position[3], 1);
  party_.SwapPosition(3, 2);  // only 3 is held
  EXPECT_EQ(party_.Position[1], 2);

  party_.SetCommand(6, 0x1FF);
  EXPECT_EQ(party_.GetCommand(6), 0xFF);
}

// The field number runs on from the four EquipType words into the four Equipment words, so field 4
// is Equipment[0] and field 7 is Equipment[3], which is empty.
TEST_F(PartyTest, EquipFieldsAreTheSignedWordsFromEquipType) {
  party_.CharacterStatus[2].EquipType[3] = -7;
  party_.CharacterStatus[2].Equipment[0] = 10;
  EXPECT_EQ(party_.GetEquipField(2, 0), 2);
  EXPECT_EQ(party_.GetEquipField(2, 3), -7);
  EXPECT_EQ(party_.GetEquipField(2, 4), 10);
  EXPECT_EQ(party_.GetEquipField(2, 7), -1);
}

TEST_F(PartyTest, MemberStatsFollowTheLevel) {
  // Marks in the record's fixed bytes show where the stats copy them.
  std::string file = files_.characters;
  // A record is 868 bytes long, so character 7 starts at byte 6076.
  file[7 * 868 + 300] = 'X';
  file[7 * 868 + 429] = 'Y';
  // The table reads straight from `file`, which must therefore stay unchanged until the last
  // check.
  tables_.AttachCharacters(qrvtest::Bytes(file), file.size());
  // Level and magic flags are changed in the party only, so finding them in the stats shows that
  // the status comes from there and not from the record.
  party_.CharacterStatus[7].Level = 20;
  party_.CharacterStatus[7].MagicUseFlag = 6;
  CharacterStats stats;
  party_.GetMemberStats(stats, 7);
  EXPECT_EQ(stats.Status().Level, 20);
  EXPECT_EQ(stats.Status().MagicUseFlag, 6u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(stats.Stat(i), StatCurve(10 + i, 100 + 20 * i, 0.005, 20)) << "stat " << i;
  }
  EXPECT_EQ(stats.Element(3), 4);
  EXPECT_EQ(stats.Magic(2).magic, 102);
  EXPECT_EQ(stats.Magic(2).level, 5);
  EXPECT_EQ(stats.Bytes()[300], 'X');
  EXPECT_EQ(stats.Bytes()[429], 'Y');
  EXPECT_EQ(stats.Name(), "C7");
}

TEST_F(PartyTest, EquipmentBonusesGoToTheirStats) {
  CharacterStats stats;
  party_.GetMemberStats(stats, 0);
  CharacterStatus status = stats.Status();
  status.Equipment[0] = 20;
  status.Equipment[1] = 21;
  status.Equipment[2] = 22;
  status.Equipment[3] = 777;  // not in the table
  stats.SetStatus(status);
  // ApplyEquipment changes the stats in place, so the values to compare with are kept here.
  CharacterStats before = stats;
  // Stat 0 gets kind 0 from two items, 100 - 3 = 97. The unknown key 777 is skipped without
  // stopping the others, and the element bytes of 9 on the category-8 item are ignored.
  Party::ApplyEquipment(stats);
  // Kind k raised stat kStat[k] by 100 + k; kind 7 and kind 9 raise nothing, stat 8 never.
  const int raised[9] = {100 - 3, 101, 104, 105, 106, 103, 108, 102, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(stats.Stat(i), static_cast<std::uint16_t>(before.Stat(i) + raised[i])) << i;
  }
  // Element bytes only from the category-14 item.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stats.Element(i), before.Element(i) + i + 1) << i;
}

TEST_F(PartyTest, FullRecoverOfEveryMember) {
  party_.Who[0] = 3;
  party_.Who[2] = 9;
  party_.CharacterStatus[5].HP = 1;
  // -1 means every member in `Who`, across the empty slot between them. Character 5 is not a
  // member and keeps its values.
  party_.FullRecover(-1);
  for (const int c : {3, 9}) {
    EXPECT_EQ(party_.CharacterStatus[c].HP, 30) << c;
    EXPECT_EQ(party_.CharacterStatus[c].MP, 12) << c;
    EXPECT_EQ(party_.CharacterStatus[c].Special, 0u) << c;
  }
  EXPECT_EQ(party_.CharacterStatus[5].HP, 1);
  EXPECT_EQ(party_.CharacterStatus[5].Special, 0x55u);
}

TEST_F(PartyTest, LearnMagicTakesEachAllowedEntryOnce) {
  party_.CharacterStatus[1].Level = 5;
  EXPECT_EQ(party_.LearnMagic(1), 101);
  EXPECT_EQ(party_.LearnMagic(1), 102);
  EXPECT_EQ(party_.LearnMagic(1), -1);  // 103 needs level 20; entry 0 never
  // Bit n stands for entry n of the character's magic list, so entries 1 and 2 give 0b110.
  EXPECT_EQ(party_.CharacterStatus[1].MagicUseFlag, 0b110u);
}

TEST_F(PartyTest, CanLearnMagicChangesNothing) {
  party_.Who[0] = 1;
  party_.CharacterStatus[1].MagicUseFlag = 0b10;  // learned 101; 102 needs level 5
  // Character 1 is at level 1 and already has the one entry that level allows.
  EXPECT_FALSE(party_.CanLearnMagic());
  party_.Who[2] = 2;  // behind an empty slot
  // The search ends at the first empty slot, so character 2 is not seen in slot 2, though it could
  // learn 101. Once slot 1 is filled as well, it is reached.
  EXPECT_FALSE(party_.CanLearnMagic());
  party_.Who[1] = 2;
  EXPECT_TRUE(party_.CanLearnMagic());
  EXPECT_EQ(party_.CharacterStatus[1].MagicUseFlag, 0b10u);
  EXPECT_EQ(party_.CharacterStatus[2].MagicUseFlag, 0u);
}

// Character 6 wears item 10 and sits in party slot 0; the inventory holds three other kinds.
class EquipTest : public PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    party_.Who[0] = 6;
    party_.CharacterStatus[6].Equipment[0] = 10;
    ASSERT_TRUE(inventory_.Add(11, 1, true));
    ASSERT_TRUE(inventory_.Add(12, 1, true));
    ASSERT_TRUE(inventory_.Add(14, 2, true));
  }

  std::vector<std::uint8_t> Counts() const {
    return std::vector<std::uint8_t>(inventory_.counts, inventory_.counts + Inventory::Size());
  }
  std::vector<std::int16_t> Equipment() const {
    const auto& e = party_.CharacterStatus[6].Equipment;
    return {e[0], e[1], e[2], e[3]};
  }
};

TEST_F(EquipTest, DisplacesTheItemOfTheSameSlots) {
  void* const top = ArenaTop();
  EXPECT_TRUE(party_.Equip(inventory_, 0, IndexOf(11), true));
  EXPECT_EQ(Equipment(), (std::vector<std::int16_t>{11, -1, -1, -1}));
  EXPECT_EQ(inventory_.Count(10), 1);
  EXPECT_EQ(inventory_.Count(11), 0);
  // Item 11 leaves the inventory and item 10 enters it, so the number of kinds is the same as
  // before.
  EXPECT_EQ(inventory_.kinds, 3);
  // Whatever Equip takes from the top of the arena must be given back before it returns.
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(EquipTest, GoesToTheFirstMatchingSlot) {
  EXPECT_TRUE(party_.Equip(inventory_, 0, IndexOf(14), true));
  // Item 14 fits slots 2 and 3 and takes the lower one. Slot 2 was empty, so nothing returns to
  // the inventory.
  EXPECT_EQ(Equipment(), (std::vector<std::int16_t>{10, -1, 14, -1}));
  EXPECT_EQ(inventory_.Count(14), 1);
}

TEST_F(EquipTest, WithoutCommitOnlyTells) {
  const std::vector<std::uint8_t> counts = Counts();
  EXPECT_TRUE(party_.Equip(inventory_, 0, IndexOf(11), false));
  EXPECT_EQ(Counts(), counts);
  EXPECT_EQ(Equipment(), (std::vector<std::int16_t>{10, -1, -1, -1}));
}

TEST_F(EquipTest, RefusedCasesChangeNothing) {
  const struct {
    const char* name;
    int slot;
    int index;
  } cases[] = {
      {"not held", 0, IndexOf(13)},
      {"no slot bits", 0, IndexOf(12)},
      {"empty slot", 1, IndexOf(11)},
      {"no such item", 0, 99},
  };
  // All of these ask for a commit, so a refusal has to come before any count or slot is written.
  const std::vector<std::uint8_t> counts = Counts();
  for (const auto& c : cases) {
    EXPECT_FALSE(party_.Equip(inventory_, c.slot, c.index, true)) << c.name;
    EXPECT_EQ(Counts(), counts) << c.name;
    EXPECT_EQ(inventory_.kinds, 3) << c.name;
    EXPECT_EQ(Equipment(), (std::vector<std::int16_t>{10, -1, -1, -1})) << c.name;
  }
}

TEST_F(EquipTest, FailsWhenTheDisplacedItemFindsNoRoom) {
  // With ten of item 10 held, the worn one cannot go back. The whole exchange is refused, and item
  // 11 must not be lost from the counts.
  ASSERT_TRUE(inventory_.Add(10, 10, true));
  const std::vector<std::uint8_t> counts = Counts();
  EXPECT_FALSE(party_.Equip(inventory_, 0, IndexOf(11), true));
  EXPECT_EQ(Counts(), counts);
  EXPECT_EQ(Equipment(), (std::vector<std::int16_t>{10, -1, -1, -1}));
}

TEST_F(PartyTest, CharacterAccessors) {
  // Portraits run on from 52 for characters 0 to 12, and character 13 breaks the sequence.
  EXPECT_EQ(GetCharacterPortrait(0), 52);
  EXPECT_EQ(GetCharacterPortrait(12), 64);
  EXPECT_EQ(GetCharacterPortrait(13), 113);
  EXPECT_EQ(GetCharacterName(11), "C11");

  // Character 0's list is 2, 0, -1, 3.
  EXPECT_EQ(CountCharacterSkills(0), 2);
  // Skill 0 is a valid entry; only -1 ends the list. GetCharacterSkill reads the stored word even
  // behind that end, while GetCharacterSkillInfo refuses both the -1 and the 3 after it.
  EXPECT_EQ(GetCharacterSkill(0, 1), 0);
  EXPECT_EQ(GetCharacterSkill(0, 3), 3);
  SkillCopy skill;
  ASSERT_TRUE(GetCharacterSkillInfo(skill, 0, 0));
  EXPECT_STREQ(skill.name, "Skill2");
  EXPECT_FALSE(GetCharacterSkillInfo(skill, 0, 2));
  EXPECT_FALSE(GetCharacterSkillInfo(skill, 0, 3));
  EXPECT_EQ(CountCharacterSkills(5), 1);
}

}  // namespace
