/*
 * Checks the set-up rules that work on plain values and hand-built records, with no battle object.
 * Records are filled in memory with each kind and placement first marked empty, so a test names
 * just the entries it needs. Those records feed the placement lookup and the enemy announcement,
 * whose text is compared byte by byte, including in buffers too small for it. The formation tests
 * compare whole-number grid positions for the four facings and rely on the sine table their
 * fixture builds first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/setup/battle_setup.h"
#include "game/core/base/byte_fields.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/data_records.h"
#include "game/core/state/character_stats.h"

namespace {

// A battle record with the given kind files and placement kind indexes (0xFFFF empty).
BattleRecord SetupRulesRecord(std::vector<std::uint16_t> kindFiles,
                              std::vector<std::uint16_t> placementKinds) {
  // Zero is a valid kind index, so zeroed placements would all name kind 0. Both lists are
  // therefore set to the empty value before the given entries go in. The kind index is word 4 of a
  // placement.
  BattleRecord record{};
  for (int k = 0; k < kEnemyKinds; ++k) record.words[kRecordKindFiles + k] = kRecordNone;
  for (int k = 0; k < kPlacements; ++k) {
    record.words[kRecordPlacements + k * kPlacementWords + 4] = kRecordNone;
  }
  // A shorter list leaves the remaining entries empty. Lengths are not checked here, so a caller
  // must give no more files or placements than the record has room for.
  for (std::size_t k = 0; k < kindFiles.size(); ++k) {
    record.words[kRecordKindFiles + k] = kindFiles[k];
  }
  for (std::size_t k = 0; k < placementKinds.size(); ++k) {
    record.words[kRecordPlacements + k * kPlacementWords + 4] = placementKinds[k];
  }
  return record;
}

// Clears the record from the name to its end and then copies at most that many bytes. "Slime"
// leaves 13 zero bytes of the 18, while a name of 18 bytes leaves no terminator at all.
void SetupRulesName(CharacterStats& stats, const std::string& name) {
  std::memset(stats.Bytes() + CharacterStats::kNameOffset, 0,
              CharacterStats::kSize - CharacterStats::kNameOffset);
  std::memcpy(stats.Bytes() + CharacterStats::kNameOffset, name.data(),
              std::min(name.size(), CharacterStats::kSize - CharacterStats::kNameOffset));
}

// Takes exactly n bytes instead of stopping at a NUL, so a wrong returned length shows up in the
// comparison.
std::string SetupRulesBytes(const char* text, std::size_t n) { return std::string(text, n); }

TEST(EnemyLevelTest, ASmallPartyLowersEveryKindByTheMissingMembersNeverBelowZero) {
  struct Case {
    std::int32_t level, expected, count, lowered;
  };
  // The level drops by expected minus count, when that is positive: 10 - (4 - 1) = 7, while 2 - 3
  // stops at 0. With 1 expected and 4 present the difference is negative and the level stays 10.
  const Case cases[] = {
      {10, 4, 1, 7},   // a party of one against a battle for four
      {2, 4, 1, 0},    // never below 0
      {0, 4, 0, 0},    // an empty party
      {10, 4, 4, 10},  // the party expected
      {10, 1, 4, 10},  // a larger party raises nothing
      {10, 0, 2, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoweredEnemyLevel(c.level, c.expected, c.count), c.lowered)
        << c.level << " " << c.expected << " " << c.count;
  }
}

TEST(EnemyLevelTest, APlacementNamesAKindOnlyWhenTheKindHasARecord) {
  const BattleRecord record =
      SetupRulesRecord({0x2100, kRecordNone, 0x2102, 0x2103}, {0, 1, 2, 3, 4, kRecordNone});
  EXPECT_EQ(PlacementKind(record, 0), 0);
  EXPECT_EQ(PlacementKind(record, 1), -1);  // kind 1 has no file
  EXPECT_EQ(PlacementKind(record, 2), 2);
  EXPECT_EQ(PlacementKind(record, 3), 3);
  EXPECT_EQ(PlacementKind(record, 4), -1);  // index 4 names no kind
  EXPECT_EQ(PlacementKind(record, 5), -1);  // empty
  // Six placements are given, so -1 and 6 are the nearest numbers outside the list on either side.
  EXPECT_EQ(PlacementKind(record, -1), -1);
  EXPECT_EQ(PlacementKind(record, 6), -1);
}

// Three kinds get names and any other stays zeroed. The name without a terminator makes the
// formatter stop at the record's end by itself.
class EnemyAnnouncementTest : public ::testing::Test {
 protected:
  EnemyAnnouncementTest() {
    for (CharacterStats& kind : kinds_) std::memset(kind.Bytes(), 0, CharacterStats::kSize);
    SetupRulesName(kinds_[0], "Slime");
    SetupRulesName(kinds_[1], "Unused");
    // A name that fills the record to its end with no NUL: 18 bytes.
    SetupRulesName(kinds_[2], "ABCDEFGHIJKLMNOPQR");
  }

  CharacterStats kinds_[kEnemyKinds];
};

// The heading: full-width space, space, colour 7, "出现敌人", colour 1, full-width space.
const std::string kSetupRulesHeading =
    "\xA1\xA1 \x02\x07\xB3\xF6\xCF\xD6\xB5\xD0\xC8\xCB\x02\x01\xA1\xA1";

TEST_F(EnemyAnnouncementTest, NamesEachUsedKindOnceInKindOrder) {
  // Kind 2 is placed twice and before kind 0; kind 1 has a record but no placement.
  const BattleRecord record = SetupRulesRecord({0x2100, 0x2101, 0x2102, kRecordNone},
                                               {2, kRecordNone, 2, 0, 9, kRecordNone});
  char text[256];
  const std::size_t n = FormatEnemyAnnouncement(text, sizeof text, record, kinds_);
  // Each name follows a byte 1, and the short one is padded with spaces. The second byte 1 is a
  // literal of its own because a hex escape takes in every hex digit after it, so "\x01ABCDEF"
  // would not be a 1 followed by letters.
  const std::string expected =
      kSetupRulesHeading + "\x01Slime         " + "\x01" + "ABCDEFGHIJKLMNOPQR";
  EXPECT_EQ(SetupRulesBytes(text, n), expected);
  EXPECT_EQ(text[n], '\0');
}

TEST_F(EnemyAnnouncementTest, WithoutEnemiesOnlyTheHeadingIsShown) {
  // The record has a kind file but no placement, and a kind that is not placed is not announced.
  const BattleRecord record = SetupRulesRecord({0x2100}, {});
  char text[256];
  const std::size_t n = FormatEnemyAnnouncement(text, sizeof text, record, kinds_);
  EXPECT_EQ(SetupRulesBytes(text, n), kSetupRulesHeading);
}

TEST_F(EnemyAnnouncementTest, StaysInsideASmallBuffer) {
  const BattleRecord record = SetupRulesRecord({0x2100, 0x2101, 0x2102}, {0, 1, 2});
  char whole[256];
  const std::size_t n = FormatEnemyAnnouncement(whole, sizeof whole, record, kinds_);
  // The heading takes 17 bytes, so size 10 ends inside it and size 24 reaches into the first name.
  // Size n is one byte short of the whole text with its NUL, and n + 1 fits it exactly.
  for (const std::size_t size : {std::size_t{1}, std::size_t{10}, std::size_t{24}, n, n + 1}) {
    // Eight marker bytes lie past the size passed on; a write beyond the limit would change one of
    // them.
    std::vector<char> text(size + 8, '#');
    const std::size_t m = FormatEnemyAnnouncement(text.data(), size, record, kinds_);
    EXPECT_LT(m, size) << size;
    EXPECT_EQ(text[m], '\0') << size;
    EXPECT_EQ(std::string(text.data(), m), std::string(whole, m)) << size;
    for (std::size_t i = size; i < text.size(); ++i) EXPECT_EQ(text[i], '#') << size << " " << i;
  }
}

class FormationRulesTest : public ::testing::Test {
 protected:
  FormationRulesTest() { BuildSineTable(); }
};

TEST_F(FormationRulesTest, FacingsTurnTheFormationTowardTheLeadersFacing) {
  // A quarter turn is 64, so facing 2 is half a turn from facing 6, which leaves the formation
  // unturned.
  EXPECT_EQ(FormationAngle(0), 192);
  EXPECT_EQ(FormationAngle(2), 128);
  EXPECT_EQ(FormationAngle(4), 64);
  EXPECT_EQ(FormationAngle(6), 0);
  // (column, row) of cells 0 (-1, 2), 1 (0, 2), 5 (1, 1) and 7 (0, 0) around the anchor
  // (20, 30); a column offset counts twice.
  struct Case {
    std::int32_t facing;
    GridPos cell0, cell1, cell5, cell7;
  };
  // Cell 0 is (-1, 2). Facing down it lands at (20 - 2, 30 + 2) = (18, 32). Facing right, (x, y)
  // becomes (y, -x), here (2, 1), and doubling the column gives (24, 31).
  const Case cases[] = {
      {6, {18, 32}, {20, 32}, {22, 31}, {20, 30}},  // down: x right, y down
      {2, {22, 28}, {20, 28}, {18, 29}, {20, 30}},  // up: both turned round
      {4, {24, 31}, {24, 30}, {22, 29}, {20, 30}},  // right: y to the right, x up
      {0, {16, 29}, {16, 30}, {18, 31}, {20, 30}},  // left: y to the left, x down
  };
  for (const Case& c : cases) {
    const std::int32_t angle = FormationAngle(c.facing);
    const GridPos anchor{20, 30};
    const GridPos got[] = {FormationCellAt(anchor, 0, angle), FormationCellAt(anchor, 1, angle),
                           FormationCellAt(anchor, 5, angle), FormationCellAt(anchor, 7, angle)};
    const GridPos want[] = {c.cell0, c.cell1, c.cell5, c.cell7};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(got[i].column, want[i].column) << "facing " << c.facing << " case " << i;
      EXPECT_EQ(got[i].row, want[i].row) << "facing " << c.facing << " case " << i;
    }
  }
}

TEST_F(FormationRulesTest, AnchorCandidatesTurnWithTheFacing) {
  const GridPos leader{32, 40};
  struct Case {
    std::int32_t facing, back, side;
    GridPos anchor;
  };
  // A negative back value moves ahead of the leader: facing down, -2 gives row 42. Columns are not
  // doubled here, unlike in formation cells: facing right, back -1 and side 2 give (32 + 1, 40 -
  // 2) = (33, 38).
  const Case cases[] = {
      {6, 0, 0, {32, 40}},  {6, -2, 0, {32, 42}}, {6, 0, -3, {29, 40}},
      {2, -2, 1, {31, 38}}, {4, -1, 2, {33, 38}}, {0, -4, 4, {28, 44}},
  };
  for (const Case& c : cases) {
    const GridPos got = AnchorCandidate(leader, c.back, c.side, FormationAngle(c.facing));
    EXPECT_EQ(got.column, c.anchor.column) << c.facing << " " << c.back << " " << c.side;
    EXPECT_EQ(got.row, c.anchor.row) << c.facing << " " << c.back << " " << c.side;
  }
}

TEST(CommandSkillTest, SpiritsAreOnAutoByTheirRowOfTheFixedTable) {
  const bool expected[] = {false, true, true, true, true};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(SpiritIsAuto(row), expected[row]) << row;
  // Rows outside the five of the table, on either side, read as not on auto.
  EXPECT_FALSE(SpiritIsAuto(-1));
  EXPECT_FALSE(SpiritIsAuto(5));
  EXPECT_FALSE(SpiritIsAuto(255));
}

}  // namespace
