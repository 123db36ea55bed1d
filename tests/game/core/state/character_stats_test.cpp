/*
 * Checks that CharacterStats gives the same data by word number as by its named accessors and its
 * Status. Reads use a record whose bytes tell their own offsets, so a wrong offset shows up as a
 * wrong value; writes use a zeroed record, where a stray byte stands out. Word numbers outside the
 * record must read as zero and must not write.
 */
#include "game/core/state/character_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// A record whose byte i holds i & 0xFF, so every word tells where it was read.
CharacterStats NumberedStatsRecord() {
  CharacterStats stats;
  for (std::size_t i = 0; i < CharacterStats::kSize; ++i) {
    // The cast keeps the low eight bits, so byte 312 holds 0x38, the same as byte 56.
    stats.Bytes()[i] = static_cast<std::uint8_t>(i);
  }
  return stats;
}

// Word n covers bytes 2n and 2n + 1, low byte first: word 0 is made of 0x00 and 0x01 and reads
// 0x0100. Word32 takes word n as its low half and word n + 1 as its high half. Where the second
// word does not exist the whole result is 0, not just the upper half.
TEST(CharacterStatsWordsTest, WordsAreLittleEndianByNumber) {
  const CharacterStats stats = NumberedStatsRecord();
  const struct {
    int n;
    std::uint16_t word;
    std::uint32_t word32;
  } cases[] = {
      {0, 0x0100, 0x03020100},
      {CharacterStats::kSpecialWord, 0x1D1C, 0x1F1E1D1C},
      {CharacterStats::kMagicUseFlagWord, 0x2120, 0x23222120},
      {CharacterStats::kAttackWord, 0x2928, 0x2B2A2928},
      {CharacterStats::kMagicListWord, 0x3938, 0x3B3A3938},  // byte 312 = 0x138
      {CharacterStats::kWordCount - 2, 0xABAA, 0xADACABAA},  // the last pair
      {CharacterStats::kWordCount - 1, 0xADAC, 0},           // the last word has no partner
      {CharacterStats::kWordCount, 0, 0},
      {-1, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stats.Word(c.n), c.word) << c.n;
    EXPECT_EQ(stats.Word32(c.n), c.word32) << c.n;
  }
}

TEST(CharacterStatsWordsTest, WritesStayInsideTheRecord) {
  CharacterStats stats;
  std::memset(stats.Bytes(), 0, CharacterStats::kSize);
  stats.SetWord(CharacterStats::kAiTypeWord, 0x1234);
  stats.SetWord32(CharacterStats::kSpecialWord, 0xA1B2C3D4);
  // Bytes 80 and 81 are word 40, and the low byte 0x34 comes first.
  EXPECT_EQ(stats.Bytes()[80], 0x34);
  EXPECT_EQ(stats.Bytes()[81], 0x12);
  // A 32-bit store is split across two words, the low half in the word named and the high half in
  // the one after it.
  EXPECT_EQ(stats.Word(CharacterStats::kSpecialWord), 0xC3D4);
  EXPECT_EQ(stats.Word(CharacterStats::kSpecialWord + 1), 0xA1B2);

  const CharacterStats before = stats;
  stats.SetWord(-1, 0xFFFF);
  stats.SetWord(CharacterStats::kWordCount, 0xFFFF);
  // The last word has no partner, so the store must be dropped whole; writing just its low half
  // would change that word.
  stats.SetWord32(CharacterStats::kWordCount - 1, 0xFFFFFFFF);
  // The high half would land in word 0, which must stay untouched too.
  stats.SetWord32(-1, 0xFFFFFFFF);
  EXPECT_EQ(std::memcmp(stats.Bytes(), before.Bytes(), CharacterStats::kSize), 0);
}

// The word numbers and the named accessors read the same places.
TEST(CharacterStatsWordsTest, NamedWordsMatchTheAccessors) {
  const CharacterStats stats = NumberedStatsRecord();
  const CharacterStatus status = stats.Status();
  EXPECT_EQ(stats.Word(CharacterStats::kLevelWord), status.Level);
  EXPECT_EQ(stats.Word(CharacterStats::kMaxHpWord), status.MaxHP);
  EXPECT_EQ(stats.Word(CharacterStats::kMaxMpWord), status.MaxMP);
  EXPECT_EQ(stats.Word(CharacterStats::kHpWord), status.HP);
  EXPECT_EQ(stats.Word(CharacterStats::kMpWord), status.MP);
  EXPECT_EQ(stats.Word(CharacterStats::kExpWord), status.EXP);
  for (int i = 0; i < 4; ++i) {
    // Equipment is signed and Word is not. Without the cast, a stored 0xFFFF would be compared as
    // 65535 against -1.
    EXPECT_EQ(static_cast<std::int16_t>(stats.Word(CharacterStats::kEquipmentWord + i)),
              status.Equipment[i]);
  }
  EXPECT_EQ(stats.Special(), status.Special);
  EXPECT_EQ(stats.MagicUseFlag(), status.MagicUseFlag);
  // The order must follow the index that Stat takes, and the table needs kStatCount entries, since
  // the loop below pairs the two by position.
  const int statWords[] = {
      CharacterStats::kAttackWord,      CharacterStats::kDefenceWord,
      CharacterStats::kMagicAttackWord, CharacterStats::kMagicDefenceWord,
      CharacterStats::kSpeedWord,       CharacterStats::kHitWord,
      CharacterStats::kEvasionWord,     CharacterStats::kWaitWord,
      CharacterStats::kChantRateWord,
  };
  for (int i = 0; i < CharacterStats::kStatCount; ++i) {
    EXPECT_EQ(stats.Word(statWords[i]), stats.Stat(i)) << "stat " << i;
  }
  for (int i = 0; i < CharacterStats::kAffinityCount; ++i) {
    EXPECT_EQ(stats.Word(CharacterStats::kAffinityWord + i), stats.Element(i)) << i;
  }
  const MagicEntry action = stats.Magic(5);
  // An action entry is three words long, so entry 5 begins at 5 * 3 = 15, and word2 comes right
  // after magic.
  EXPECT_EQ(stats.Word(CharacterStats::kActionListWord + 15), action.magic);
  EXPECT_EQ(stats.Word(CharacterStats::kActionListWord + 16), action.word2);
  const SpellEntry spell = stats.Spell(9);
  // A spell entry is five words long: entry 9 begins at 9 * 5 = 45, and masterLevel is its last
  // word, at 49.
  EXPECT_EQ(stats.Word(CharacterStats::kMagicListWord + 45), spell.magic);
  EXPECT_EQ(stats.Word(CharacterStats::kMagicListWord + 49), spell.masterLevel);
}

TEST(CharacterStatsWordsTest, SetWord32IsSeenByTheStatus) {
  CharacterStats stats;
  std::memset(stats.Bytes(), 0, CharacterStats::kSize);
  stats.SetWord32(CharacterStats::kSpecialWord, 1307);
  // This value sets the highest and the lowest bit, so a lost or swapped half would show in the
  // status.
  stats.SetWord32(CharacterStats::kMagicUseFlagWord, 0x80000001);
  EXPECT_EQ(stats.Status().Special, 1307u);
  EXPECT_EQ(stats.Status().MagicUseFlag, 0x80000001u);
  // A field that was not written must still be zero, which catches a store at the wrong place.
  EXPECT_EQ(stats.Status().PartyFlag, 0u);
}

}  // namespace
