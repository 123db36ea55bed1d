/*
 * Checks how magic is learned, used up, timed and described, against small tables made for the
 * purpose. The fixture writes experience, character and item tables and installs them before each
 * test; the tests then set a status, turn it into CharacterStats through a Party and pass that to
 * the rule. Spent uses travel in the status as one number with a decimal digit per spell slot,
 * which the rule for uses left subtracts from the rank. The info line tests build a magic word by
 * word and compare the exact GBK bytes, also in buffers that are too small.
 */
#include "game/core/world/magic_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/state/party.h"
#include "game/core/world/magic_texts.h"
#include "host/text.h"
#include "tests/game/core/table_fixture.h"
#include "tools/data_tables/table_writers.h"

namespace {

using namespace std::string_view_literals;

// The spell list of character 0, by slot.
constexpr int kStepped = 0;    // 10 uses from level 1 to 4
constexpr int kNone = 1;       // no magic
constexpr int kEarly = 2;      // 5 uses from level 3 on
constexpr int kFromZero = 3;   // learned at level 0
constexpr int kNoUses = 4;     // a maximum of 0 uses
constexpr int kBackwards = 5;  // master level below the learn level

// Experience thresholds: level n needs 1500 n.
constexpr int kExpStep = 1500;

// Items by key.
constexpr std::int16_t kWindSword = 50;     // elements {0, 0, 7, 0}
constexpr std::int16_t kPlainSword = 51;    // no element
constexpr std::int16_t kCharm = 60;         // effect 55: quicker chants
constexpr std::int16_t kNoEffectRing = 61;  // effect 0xFFFF
constexpr std::int16_t kFireRing = 62;      // effect 0
constexpr std::int16_t kUnknownItem = 999;  // not in the table

// Only attacks add it to their wait: a wait of 100 becomes 130, and a wait of 50 shows as 8 tens
// in the info line.
constexpr std::uint16_t kWaitStatValue = 30;

// The helpers are static and take no tables, because GetMemberStats reads the installed ones; they
// give the expected stats only after SetUp has run.
class MagicRulesTest : public qrvtest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    std::vector<std::uint16_t> thresholds(kMaxLevel);
    // Entry n holds 1500 n, so entry 0 is 0 and level 1 is reached at 1500.
    for (int n = 0; n < kMaxLevel; ++n) thresholds[n] = static_cast<std::uint16_t>(kExpStep * n);
    files_.experience = qrvtools::WriteExpTable(thresholds);

    std::vector<qrvtools::CharacterSpec> characters(kCharacterCount);
    for (qrvtools::CharacterSpec& c : characters) {
      // Flat curves: wait and chant rate are the same at every level.
      c.statLow[7] = c.statHigh[7] = kWaitStatValue;
      c.statLow[8] = c.statHigh[8] = 100;
      // An entry reads magic, a 0, maximum uses, learn level, master level. Six of the ten slots
      // are given here; the rest read back as 0xFFFF, no magic, as the check of slot 9 shows. The
      // slot constants at the top follow this order, so moving an entry means moving its constant.
      c.spells = {{20, 0, 10, 1, 4}, {0xFFFF, 0, 5, 1, 10}, {21, 0, 5, 1, 3},
                  {22, 0, 4, 0, 4},  {23, 0, 0, 5, 10},     {24, 0, 6, 10, 5}};
    }
    // Character 1 differs from character 0 only in its chant rate, so a case can pick the rate by
    // picking the character.
    characters[1].statLow[8] = characters[1].statHigh[8] = 50;
    files_.characters = qrvtools::WriteCharacterTable(characters);

    const qrvtools::ItemSpec items[] = {
        {.key = kWindSword,
         .category = 8,
         .elements = {0, 0, 7, 0},
         .name = "w",
         .description = ""},
        {.key = kPlainSword, .category = 8, .name = "p", .description = ""},
        {.key = kCharm, .effect = 55, .category = 16, .name = "c", .description = ""},
        {.key = kNoEffectRing, .effect = 0xFFFF, .category = 16, .name = "n", .description = ""},
        {.key = kFireRing, .effect = 0, .category = 16, .name = "f", .description = ""},
    };
    files_.items = qrvtools::WriteItemTable(items);
    // Comes last: the tables written into files_ above have to be complete before they are
    // installed.
    Install();
  }

  // The stats of character `charId` (0: chant rate 100, 1: chant rate 50) with this status.
  static CharacterStats Stats(int charId, CharacterStatus status) {
    Party party{};
    party.CharacterStatus[charId] = status;
    CharacterStats stats;
    // Joins the status with the character's table entry, so the result answers both for Level and
    // Special and for the spell list.
    party.GetMemberStats(stats, charId);
    return stats;
  }

  // Level and experience are set apart from each other, so a case may pair level 0 with 9999
  // experience to see which of the two a rule goes by.
  static CharacterStats At(int level, int exp, std::uint32_t special = 0) {
    CharacterStatus status = qrvtools::EmptyStatus();
    status.Level = static_cast<std::uint16_t>(level);
    status.EXP = static_cast<std::uint16_t>(exp);
    status.Special = special;
    return Stats(0, status);
  }

  // A key of -1 stands for an empty slot, so the tables of cases can use it for the rows without
  // an item.
  static CharacterStats Wearing(int charId, int slot, std::int16_t key) {
    CharacterStatus status = qrvtools::EmptyStatus();
    status.Level = 1;
    status.Equipment[slot] = key;
    return Stats(charId, status);
  }
};

// A chant or wait with bit 0x8000 set means none, whatever the lower bits say: 0x8064 still gives
// 0, not 100. The words not set here keep the defaults of MagicCopy.
MagicCopy Action(std::uint16_t kind, std::uint16_t chant, std::uint16_t wait) {
  MagicCopy action;
  action.words[qrvtools::kMagicKindWord] = kind;
  action.words[qrvtools::kMagicChantWord] = chant;
  action.words[qrvtools::kMagicWaitWord] = wait;
  return action;
}

// The four fields checked in slot 0 hold different values (20, 10, 1, 4), so fields read in the
// wrong order would show.
TEST_F(MagicRulesTest, SpellListIsReadFromByte312) {
  const CharacterStats stats = At(1, 0, 1307);
  const SpellEntry stepped = stats.Spell(kStepped);
  EXPECT_EQ(stepped.magic, 20);
  EXPECT_EQ(stepped.maxUses, 10);
  EXPECT_EQ(stepped.learnLevel, 1);
  EXPECT_EQ(stepped.masterLevel, 4);
  EXPECT_EQ(stats.Spell(9).magic, 0xFFFF);
  EXPECT_EQ(stats.Special(), 1307u);
}

// Looking for magic -1 must find nothing, although the empty entries store 0xFFFF, which is -1
// when taken as a signed 16-bit number.
TEST_F(MagicRulesTest, FindMagicSlotLooksThroughTheTenEntries) {
  const CharacterStats stats = At(1, 0);
  const struct {
    int magic;
    int slot;
  } cases[] = {{20, kStepped}, {21, kEarly}, {24, kBackwards}, {25, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(FindMagicSlot(stats, c.magic), c.slot) << c.magic;
}

// The level decides first: below the learn level the rank is 0 whatever the experience, and from
// the master level on it is the maximum even with none. In between, experience gives the uses one
// by one. With master 5 below learn 10, level 7 is still 0, so the learn level is tested before
// the master level.
TEST_F(MagicRulesTest, RankGrowsFromLearnToMasterLevel) {
  const struct {
    const char* name;
    int slot;
    int level;
    int exp;
    int rank;
  } cases[] = {
      {"no magic in the entry", kNone, 20, 9999, 0},
      {"below the learn level", kStepped, 0, 9999, 0},
      {"at the master level", kStepped, 4, 0, 10},
      {"past the master level", kStepped, 50, 0, 10},
      {"slot outside the list", 10, 50, 0, 0},
      {"negative slot", -1, 50, 0, 0},
      // Learned at level 0: the threshold below level 0 is 0, so the first two uses come at
      // once and the others at the thresholds of levels 1 and 2.
      {"learn level 0, no experience", kFromZero, 0, 0, 2},
      {"learn level 0, one below level 1", kFromZero, 1, kExpStep - 1, 2},
      {"learn level 0, at level 1's threshold", kFromZero, 1, kExpStep, 3},
      {"learn level 0, at level 2's threshold", kFromZero, 2, 2 * kExpStep, 4},
      {"maximum of 0 uses", kNoUses, 7, 9999, 0},
      {"maximum of 0 uses at the master level", kNoUses, 10, 9999, 0},
      {"master below learn, between them", kBackwards, 7, 9999, 0},
      {"master below learn, at the learn level", kBackwards, 10, 0, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetMagicRank(At(c.level, c.exp), c.slot), c.rank) << c.name;
  }
}

// Ten uses over the three levels 1..4: use i + 1 comes at 1500 x 0.3 i experience, with
// 0.3 i and its part inside the level taken in single precision: 2.1 becomes 0.0999999 past
// level 2, so use 8 comes at 3149 where double precision would give 3150.
TEST_F(MagicRulesTest, RankStepsAtTheSinglePrecisionThresholds) {
  // Use 8 is the odd one: 0.3 x 7 leaves 0.0999999 past level 2, and 3000 + 1500 x 0.0999999 =
  // 3149.99 is cut to 3149. The others come out at the exact multiple of 450.
  const int thresholds[] = {0, 450, 900, 1350, 1800, 2250, 2700, 3149, 3600, 4050};
  for (int i = 0; i < 10; ++i) {
    // Both levels lie from the learn level 1 to below the master level 4, and give the same rank:
    // within that span only experience counts.
    for (const int level : {1, 3}) {
      // The first threshold is 0; one below it would be -1, which the 16-bit experience field
      // turns into 65535.
      if (i > 0) {
        EXPECT_EQ(GetMagicRank(At(level, thresholds[i] - 1), kStepped), i)
            << "one below threshold " << i << " at level " << level;
      }
      EXPECT_EQ(GetMagicRank(At(level, thresholds[i]), kStepped), i + 1)
          << "at threshold " << i << " at level " << level;
    }
  }
}

// Level 20 is past every master level in the list, so the rank is the maximum of the entry and the
// rows differ only by the spent digit: 10 - 7 = 3 for slot 0. The result is not held at 0: an
// unlearned spell with 3 spent gives -3. A slot outside the list gives -1.
TEST_F(MagicRulesTest, UsesLeftSubtractTheSpentDigit) {
  // Spent: 7 of entry 0, 3 of entry 2, 1 of entry 3.
  constexpr std::uint32_t kSpent = 1307;
  const struct {
    const char* name;
    int slot;
    int level;
    int left;
  } cases[] = {
      {"rank 5, 3 spent", kEarly, 20, 2},
      {"rank 10, 7 spent", kStepped, 20, 3},
      {"rank 4, 1 spent", kFromZero, 20, 3},
      {"nothing spent", kBackwards, 20, 6},
      {"below the learn level, 3 spent", kEarly, 0, -3},
      {"negative slot", -1, 20, -1},
      {"slot outside the list", 10, 20, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetMagicUsesLeft(At(c.level, 0, kSpent), c.slot), c.left) << c.name;
  }
}

// A use in slot n adds 10 to the power n, and the return value is the amount really added, 0 if
// nothing changed. In slot 0, 19 stays 19, since 20 would clear that digit and count a use for
// slot 1. Slot 9 is also bound by the 32 bits: 3000000000 can still grow to 4000000000, but
// 3999999999 would pass 4294967295 and is left alone.
TEST_F(MagicRulesTest, AddMagicUseCountsInTheSlotsDigit) {
  const struct {
    const char* name;
    std::uint32_t special;
    int slot;
    std::uint32_t added;
    std::uint32_t after;
  } cases[] = {
      {"slot 0", 0, 0, 1, 1},
      {"slot 3", 1307, 3, 1000, 2307},
      {"slot 2 beside others", 1307, 2, 100, 1407},
      {"slot 9", 0, 9, 1000000000, 1000000000},
      // A full digit stays full; it never carries into the next slot.
      {"digit 9 in slot 0", 19, 0, 0, 19},
      {"digit 9 in slot 3", 9999, 3, 0, 9999},
      {"digit 8 becomes 9", 8000, 3, 1000, 9000},
      // 32 bits hold slot 9 up to 4, and 3 only while the lower digits stay small.
      {"slot 9 at 3", 3000000000u, 9, 1000000000, 4000000000u},
      {"slot 9 at 4", 4000000000u, 9, 0, 4000000000u},
      {"slot 9 at 3, the rest full", 3999999999u, 9, 0, 3999999999u},
      {"negative slot", 1307, -1, 0, 1307},
      {"slot past the list", 1307, 10, 0, 1307},
  };
  for (const auto& c : cases) {
    // Built anew for each row, because AddMagicUse changes the stats it is given.
    CharacterStats stats = At(1, 0, c.special);
    EXPECT_EQ(AddMagicUse(stats, c.slot), c.added) << c.name;
    EXPECT_EQ(stats.Special(), c.after) << c.name;
  }
}

TEST_F(MagicRulesTest, CountedUsesLeaveFewerAndClearingForgetsThem) {
  // Rank 5 from level 3 on.
  CharacterStats stats = At(20, 0, 9);
  EXPECT_EQ(GetMagicUsesLeft(stats, kEarly), 5);
  // Each call adds 100 to Special, which goes from 9 to 209, so the 9 uses spent in slot 0 stay as
  // they are.
  AddMagicUse(stats, kEarly);
  AddMagicUse(stats, kEarly);
  EXPECT_EQ(GetMagicUsesLeft(stats, kEarly), 3);
  EXPECT_EQ(GetMagicUsesLeft(stats, kStepped), 1);  // 10 less the 9 spent
  // Returns the very object it was given, so the cleared stats are not a copy and the caller's own
  // are changed.
  CharacterStats& cleared = ClearMagicUses(stats);
  EXPECT_EQ(&cleared, &stats);
  EXPECT_EQ(stats.Special(), 0u);
  EXPECT_EQ(GetMagicUsesLeft(stats, kEarly), 5);
  EXPECT_EQ(stats.Status().Level, 20);  // nothing else changes
}

// The result is the index of the first element that is not 0, not its value: {0, 0, 7, 0} gives 2.
// No weapon, an unknown one or one without an element gives 9, the index of the word for none in
// kMagicElementWords. Only equipment slot 0 counts as the weapon.
TEST_F(MagicRulesTest, WeaponElementIsTheFirstElementOfSlot0) {
  const struct {
    const char* name;
    int slot;
    std::int16_t key;
    int element;
  } cases[] = {
      {"no weapon", 0, -1, 9},
      {"elements {0, 0, 7, 0}", 0, kWindSword, 2},
      {"elements {0, 0, 0, 0}", 0, kPlainSword, 9},
      {"weapon not in the table", 0, kUnknownItem, 9},
      {"element weapon in another slot", 1, kWindSword, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetWeaponElement(Wearing(0, c.slot, c.key)), c.element) << c.name;
  }
}

// An effect of 0 is a real code, so callers must compare with -1 to see whether there is one. The
// stored 0xFFFF, an empty slot, an unknown item and the slot numbers 4 and -1 all come back as -1.
TEST_F(MagicRulesTest, EquipmentEffectIsTheItemsEffectCode) {
  const struct {
    const char* name;
    int wornIn;
    std::int16_t key;
    int askedFor;
    int effect;
  } cases[] = {
      {"charm", 3, kCharm, 3, 55},
      {"effect 0", 2, kFireRing, 2, 0},
      {"effect 0xFFFF", 3, kNoEffectRing, 3, -1},
      {"empty slot", 3, -1, 3, -1},
      {"item not in the table", 3, kUnknownItem, 3, -1},
      {"another slot", 3, kCharm, 2, -1},
      {"slot 4", 3, kCharm, 4, -1},
      {"slot -1", 3, kCharm, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetEquipmentEffect(Wearing(0, c.wornIn, c.key), c.askedFor), c.effect) << c.name;
  }
}

// An enemy's chant grows by 20 up to 150 and by 40 above, except that 0 stays 0. The growth comes
// before the rate: 100 at rate 50 is (100 + 20) x 0.5 = 60, where the other order would give 70.
// Effect 55 then takes 0.7 of it and the fraction is dropped, so 10 at rate 50 goes through 5 and
// 3.5 to 3.
TEST_F(MagicRulesTest, ChantAtByRateCharmAndSide) {
  const struct {
    const char* name;
    std::uint16_t chant;
    int charId;  // 0: rate 100, 1: rate 50
    std::int16_t charm;
    bool enemy;
    std::int32_t at;
  } cases[] = {
      {"no chant", 0x8000, 0, -1, false, 0},
      {"no chant, other bits set", 0x8064, 0, -1, true, 0},
      {"player", 100, 0, -1, false, 100},
      {"enemy, short chant", 150, 0, -1, true, 170},
      {"enemy, long chant", 151, 0, -1, true, 191},
      {"enemy, chant 0", 0, 0, -1, true, 0},
      {"chant rate 50", 100, 1, -1, false, 50},
      {"chant rate 50, enemy", 100, 1, -1, true, 60},
      {"charm in slot 3", 100, 0, kCharm, false, 70},
      {"charm, truncated", 33, 0, kCharm, false, 23},  // 23.1
      {"charm and rate 50", 10, 1, kCharm, false, 3},  // 3.5
      {"charm, enemy", 150, 0, kCharm, true, 118},     // 170 x 0.7 = 118.99999999999999
      {"ring without effect 55", 100, 0, kFireRing, false, 100},
  };
  for (const auto& c : cases) {
    const CharacterStats stats = Wearing(c.charId, 3, c.charm);
    EXPECT_EQ(GetChantAT(Action(2, c.chant, 0), stats, c.enemy), c.at) << c.name;
  }
}

// Kind 0 adds the wait stat and is the same for both sides, 130 here; other kinds leave the stat
// out and grow by 20 or 40 for an enemy, with the same limit of 150 as the chant. The no-wait bit
// wins over the stat: an attack with 0x8000 gives 0, not 30.
TEST_F(MagicRulesTest, WaitAtByKindAndSide) {
  const struct {
    const char* name;
    std::uint16_t kind;
    std::uint16_t wait;
    bool enemy;
    std::int32_t at;
  } cases[] = {
      {"no wait", 2, 0x8000, false, 0},
      {"attack without wait", 0, 0x8000, false, 0},
      {"attack adds the wait stat", 0, 100, false, 100 + kWaitStatValue},
      {"attack of an enemy", 0, 100, true, 100 + kWaitStatValue},
      {"magic", 2, 100, false, 100},
      {"magic of an enemy, short", 2, 150, true, 170},
      {"magic of an enemy, long", 2, 151, true, 191},
      {"magic of an enemy, wait 0", 2, 0, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetWaitAT(Action(c.kind, 0x8000, c.wait), At(1, 0), c.enemy), c.at) << c.name;
  }
}

// The text holds zero bytes, the operand of colour 0, so the string has to be built from the
// returned length; reading up to the first zero would stop inside the first label. The length
// leaves out the terminator.
std::string Format(const MagicCopy& action, const CharacterStats& stats) {
  char buffer[1024];
  const std::size_t n = FormatMagicInfo(buffer, sizeof buffer, action, stats);
  EXPECT_EQ(buffer[n], '\0');
  return std::string(buffer, n);
}

// Chant 100 and wait 50 are fixed, so the lines built from this show 10 for the chant and 5 for
// the wait, or 8 for an attack, which adds 30.
MagicCopy Described(std::uint16_t kind, std::uint16_t power, std::uint16_t range,
                    std::uint16_t element, const char* description) {
  MagicCopy action = Action(kind, 100, 50);
  action.words[qrvtools::kMagicPowerWord] = power;
  action.words[qrvtools::kMagicRangeWord] = range;
  action.words[qrvtools::kMagicElementWord] = element;
  action.description = description;
  return action;
}

// Colour 7, "吟诵AT:", colour 0 ... "待机AT:" ... in GBK with the writer's codes.
constexpr std::string_view kChant =
    "\x02\x07\xD2\xF7\xCB\xD0"
    "AT:\x02\x00"sv;
// The sv suffix keeps the closing zero byte, which a plain C string would lose. The literal is
// split before "AT:" because the A would otherwise be read as a further digit of the hex escape.
constexpr std::string_view kWait =
    "\x02\x07\xB4\xFD\xBB\xFA"
    "AT:\x02\x00"sv;
constexpr std::string_view kPower = "\x02\x07\xCD\xFE\xC1\xA6:\x02\x00"sv;

// The upper limits belong to the lower grade: 1 up to 20, 2 up to 40, 3 up to 60, 4 up to 200, and
// 5 above. Kind 1 is the one here that shows the power label.
TEST_F(MagicRulesTest, InfoLineOfMagicAttacksShowsThePowerGrade) {
  const CharacterStats stats = At(1, 0);
  const struct {
    std::uint16_t power;
    char grade;
  } cases[] = {{20, '1'}, {21, '2'}, {40, '2'},  {41, '3'}, {45, '3'},
               {60, '3'}, {61, '4'}, {200, '4'}, {201, '5'}};
  for (const auto& c : cases) {
    // Range 5 "范围", element 0 "火"; chant 100 and wait 50 shown in tens.
    const std::string expected = std::string(kChant) + "10 " + std::string(kWait) +
                                 " 5 \xB7\xB6\xCE\xA7 " + std::string(kPower) + c.grade +
                                 " \xBB\xF0\x01"
                                 "Burns";
    EXPECT_EQ(Format(Described(1, c.power, 5, 0, "Burns"), stats), expected) << c.power;
  }
}

// ATs are shown in tens, cut and padded to two places: 50 gives " 5", 1234 gives "123". An attack
// takes its element from the weapon and ignores its own, so element 6 still shows the word for
// element 2 when the wind sword is worn. The spaces around a left-out word stay, which makes two
// in a row.
TEST_F(MagicRulesTest, InfoLineOfOtherKinds) {
  const struct {
    const char* name;
    MagicCopy action;
    CharacterStats stats;
    std::string expected;
  } cases[] = {
      // Range 6 "全体", element 6 "愈".
      {"healing", Described(2, 40, 6, 6, "Heals all"), At(1, 0),
       std::string(kChant) + "10 " + std::string(kWait) +
           " 5 \xC8\xAB\xCC\xE5 \xD3\xFA\x01"
           "Heals all"},
      // Range 1 "单体"; the element of the weapon, "风"; the wait stat adds 30.
      {"attack with an element weapon", Described(0, 0, 1, 6, "Hits"), Wearing(0, 0, kWindSword),
       std::string(kChant) + "10 " + std::string(kWait) +
           " 8 \xB5\xA5\xCC\xE5 \xB7\xE7\x01"
           "Hits"},
      // "无".
      {"attack without a weapon", Described(0, 0, 1, 0, "Hits"), At(1, 0),
       std::string(kChant) + "10 " + std::string(kWait) +
           " 8 \xB5\xA5\xCC\xE5 \xCE\xDE\x01"
           "Hits"},
      {"range 0, no chant", Action(3, 0x8000, 0x8000), At(1, 0),
       std::string(kChant) + " 0 " + std::string(kWait) + " 0  \xBB\xF0\x01"},
      // Words outside the tables are left out.
      {"range 9, element 10", Described(2, 0, 9, 10, "X"), At(1, 0),
       std::string(kChant) + "10 " + std::string(kWait) + " 5  \x01X"},
      {"long AT", Action(2, 2000, 1234), At(1, 0),
       std::string(kChant) + "200 " + std::string(kWait) + "123  \xBB\xF0\x01"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.action, c.stats), c.expected) << c.name;
}

// Ranges 1 and 3 share a word, as do 7 and 8. Range 0 has an empty one, and anything above 8 adds
// nothing, so the table is never read past its end.
TEST_F(MagicRulesTest, InfoLineNamesEveryRangeKind) {
  const CharacterStats stats = At(1, 0);
  const struct {
    std::uint16_t range;
    std::string_view word;
  } cases[] = {
      {0, ""sv},
      {1, "\xB5\xA5\xCC\xE5"sv},  // 单体
      {2, "\xD7\xD4\xBC\xBA"sv},  // 自己
      {3, "\xB5\xA5\xCC\xE5"sv},  // 单体
      {4, "\xD6\xD0\xD0\xC4"sv},  // 中心
      {5, "\xB7\xB6\xCE\xA7"sv},  // 范围
      {6, "\xC8\xAB\xCC\xE5"sv},  // 全体
      {7, "\xB5\xD8\xB5\xE3"sv},  // 地点
      {8, "\xB5\xD8\xB5\xE3"sv},  // 地点
      {9, ""sv},
      {0xFFFF, ""sv},
  };
  for (const auto& c : cases) {
    // Element 3 "水".
    const std::string expected = std::string(kChant) + "10 " + std::string(kWait) + " 5 " +
                                 std::string(c.word) + " \xCB\xAE\x01" + "Y";
    EXPECT_EQ(Format(Described(2, 0, c.range, 3, "Y"), stats), expected) << c.range;
  }
  // Elements outside 0..9 have no word either.
  const std::string noElement =
      std::string(kChant) + "10 " + std::string(kWait) + " 5 \xB5\xA5\xCC\xE5 \x01Y";
  EXPECT_EQ(Format(Described(2, 0, 1, 0xFFFF, "Y"), stats), noElement);
}

// Unit boundaries of a text: control codes with their operands and GBK pairs stay whole.
std::vector<std::size_t> UnitEnds(std::string_view text) {
  // Starts with 0, so that an empty result also counts as ending on a whole unit.
  std::vector<std::size_t> ends{0};
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    // Bytes 2 and 3 carry one operand and a byte from 0x81 up opens a GBK pair, so these take two
    // bytes. The operand must be skipped with its code: a zero or a small number there is not a
    // unit of its own.
    i += b == 2 || b == 3 || b >= 0x81 ? 2 : 1;
    ends.push_back(i);
  }
  return ends;
}

// A 600-byte description of colour codes, GBK characters and single bytes, written into
// buffers of exactly the given size: never past them, always ending on a whole unit.
TEST_F(MagicRulesTest, InfoLineIsCutToTheBufferOnAWholeUnit) {
  std::string description;
  // Colour 3, "字", "a".
  for (int i = 0; i < 120; ++i)
    description +=
        "\x02\x03\xD7\xD6"
        "a"sv;
  // The sizes below count on 120 groups of 5 bytes, so the test stops here if the text ever
  // changes length.
  ASSERT_EQ(description.size(), 600u);
  const MagicCopy action = Described(2, 0, 1, 6, description.c_str());
  const CharacterStats stats = At(1, 0);
  const std::string whole = Format(action, stats);
  // The length of everything before the description. The sizes below are given from it, so they
  // hold even if the labels change.
  const std::size_t head = whole.size() - description.size();
  ASSERT_EQ(whole.substr(head), description);
  const std::vector<std::size_t> ends = UnitEnds(whole);

  const struct {
    // One byte of each size goes to the terminator. Size 3 holds the 2-byte colour code exactly;
    // size 4 has one byte more, but the next character needs two, so 2 are written again. At head
    // + 599 there is room for 598 bytes of description, but the last GBK pair would end at 599, so
    // it stops at 597.
    std::size_t size;
    std::size_t written;
  } cases[] = {
      {1, 0},
      {2, 0},                     // "\x02\x07" needs 2 bytes
      {3, 2},                     // fills exactly
      {4, 2},                     // "吟" does not fit
      {6, 4},                     // "诵" does not fit
      {10, 9},                    // up to "AT:"
      {head + 1, head},           // up to the line break
      {head + 2, head},           // a colour code does not fit in 1 byte
      {head + 3, head + 2},       // fills exactly
      {head + 4, head + 2},       // "字" does not fit
      {head + 5, head + 4},       // fills exactly
      {head + 6, head + 5},       // fills exactly
      {head + 599, head + 597},   // the last "字" does not fit
      {head + 600, head + 599},   // fills exactly, without the last "a"
      {head + 601, head + 600},   // everything
      {head + 1000, head + 600},  // everything, with room to spare
  };
  for (const auto& c : cases) {
    // Exactly the size, so that the sanitizers see a byte written past it.
    const auto buffer = std::make_unique<char[]>(c.size);
    const std::size_t n = FormatMagicInfo(buffer.get(), c.size, action, stats);
    EXPECT_EQ(n, c.written) << c.size;
    // Has to stop the test on failure, as the next line reads buffer[n].
    ASSERT_LT(n, c.size);
    EXPECT_EQ(buffer[n], '\0') << c.size;
    // A cut text is a plain prefix of the whole one: nothing is reordered, shortened or marked at
    // the cut.
    EXPECT_EQ(std::string_view(buffer.get(), n), std::string_view(whole).substr(0, n)) << c.size;
    EXPECT_NE(std::find(ends.begin(), ends.end(), n), ends.end()) << c.size;
  }
  // With no room even for a terminator nothing is written, so a null buffer is allowed with size
  // 0.
  EXPECT_EQ(FormatMagicInfo(nullptr, 0, action, stats), 0u);
}

// Here the description ends too early, not the buffer. A code or GBK lead byte whose second byte
// is missing is dropped, so the terminator is never taken for an operand. Byte 7 with a single
// byte after it goes together with that byte.
TEST_F(MagicRulesTest, DescriptionEndingInsideAUnitLosesThatUnit) {
  const CharacterStats stats = At(1, 0);
  const std::string head =
      std::string(kChant) + "10 " + std::string(kWait) + " 5 \xB5\xA5\xCC\xE5 \xD3\xFA\x01";
  const struct {
    const char* description;
    std::string_view kept;
  } cases[] = {{"ab\x02", "ab"sv}, {"ab\x03", "ab"sv}, {"ab\xD7", "ab"sv}, {"\x07\x01", ""sv}};
  for (const auto& c : cases) {
    EXPECT_EQ(Format(Described(2, 0, 1, 6, c.description), stats), head + std::string(c.kept))
        << c.description;
  }
}

// The words are stored as raw GBK bytes that cannot be read in the source, so each is compared
// with its UTF-8 spelling converted at run time. No tables are needed, hence a plain TEST without
// the fixture. Element word 9 is the one shown when a weapon has no element.
TEST(MagicTexts, AreTheGbkBytesOfTheirText) {
  const struct {
    const char* stored;
    const char* utf8;
  } cases[] = {
      {kMagicRangeWords[0], ""},     {kMagicRangeWords[1], "单体"}, {kMagicRangeWords[2], "自己"},
      {kMagicRangeWords[3], "单体"}, {kMagicRangeWords[4], "中心"}, {kMagicRangeWords[5], "范围"},
      {kMagicRangeWords[6], "全体"}, {kMagicRangeWords[7], "地点"}, {kMagicRangeWords[8], "地点"},
      {kMagicElementWords[0], "火"}, {kMagicElementWords[1], "土"}, {kMagicElementWords[2], "风"},
      {kMagicElementWords[3], "水"}, {kMagicElementWords[4], "弱"}, {kMagicElementWords[5], "强"},
      {kMagicElementWords[6], "愈"}, {kMagicElementWords[7], "状"}, {kMagicElementWords[8], "他"},
      {kMagicElementWords[9], "无"}, {kMagicChantLabel, "吟诵AT:"}, {kMagicWaitLabel, "待机AT:"},
      {kMagicPowerLabel, "威力:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.stored), host::FromUtf8(c.utf8, host::TextEncoding::kGbk)) << c.utf8;
  }
}

}  // namespace
