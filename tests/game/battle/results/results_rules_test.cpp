// The results' experience rule and the exact bytes of every heading and line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "game/battle/results/battle_results.h"

namespace {

TEST(ResultsRulesTest, ThePenaltyFollowsThePartySize) {
  const std::int32_t penalties[] = {0, 4, 2, 1, 0};
  for (std::int32_t count = 0; count <= 4; ++count) {
    EXPECT_EQ(ExperiencePenalty(count), penalties[count]) << count;
  }
}

TEST(ResultsRulesTest, AnEnemyGivesMoreBelowItsLevelAndLessAbove) {
  struct Case {
    std::int32_t member;
    std::int32_t enemy;
    std::int32_t penalty;
    std::int32_t experience;
    std::int32_t expected;
  };
  const Case cases[] = {
      // A lone member against its own level: n = -4, 100 x 2.32 + 0.99.
      {10, 10, 4, 100, 232},
      // n = 5: 30 x 0.67 five times is about 4.05, and 0.99 more gives 5.
      {12, 5, 2, 30, 5},
      // n = 1 takes a third once: 30 x 0.67 = 20.1, 21.09.
      {6, 5, 0, 30, 21},
      // Nothing to give still gives 1, also far above the enemy.
      {10, 10, 4, 0, 1},
      {50, 1, 0, 0, 1},
      {50, 1, 0, 65535, 1},
      // Far below: never more than a member can hold.
      {0, 65535, 4, 65535, 65535},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExperienceFrom(c.member, c.enemy, c.penalty, c.experience), c.expected)
        << c.member << " " << c.enemy << " " << c.penalty << " " << c.experience;
  }
}

std::string Written(bool (*append)(ResultsText&)) {
  char buffer[256];
  ResultsText text(buffer, sizeof(buffer));
  EXPECT_TRUE(append(text));
  return std::string(text.Text(), text.Length());
}

TEST(ResultsRulesTest, HeadingsAndLinesAreTheseBytes) {
  using namespace std::string_literals;
  EXPECT_EQ(Written(&AppendExperienceHeader),
            "           \x02\x07\xD5\xBD\xB6\xB7\xCB\xF9\xB5\xC3\xBE\xAD\xD1\xE9\xD6\xB5\x02\x01"s);
  EXPECT_EQ(Written(&AppendMagicHeader),
            "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1"
            "\x02\x07\xCF\xB0\xB5\xC3\xB1\xD8\xC9\xB1\xBC\xBC\x02\x01"s);
  EXPECT_EQ(Written(&AppendLevelHeader), "  \x02\x07\xB5\xC8\xBC\xB6\xC9\xCF\xC9\xFD\x02\x01"s);
  EXPECT_EQ(Written(&AppendSpoilsHeader),
            "\xA1\xA1\xA1\xA1\xA1\xA1 \x02\x07\xD5\xBD\xC0\xFB\xC6\xB7\x02\x01"s);

  char buffer[512];
  ResultsText text(buffer, sizeof(buffer));
  // The experience line has a plain "(" where a conversion could never have stood.
  ASSERT_TRUE(AppendExperienceLine(text, "Chara0", 120, 340, 60));
  ASSERT_TRUE(AppendMagicLine(text, "Chara0", "Heal", true));
  ASSERT_TRUE(AppendMagicLine(text, "Chara1", "Full heal", false));
  ASSERT_TRUE(AppendLevelLine(text, "Chara0", 7));
  ASSERT_TRUE(AppendSpoilsLine(text, "Gem", 1));
  ASSERT_TRUE(AppendTurelLine(text, 99));
  EXPECT_EQ(std::string(text.Text(), text.Length()),
            "\x01"
            "Chara0          120p\xA3\xAF  340p(\xCB\xF9\xD0\xE8  60p)"
            "\x01"
            "Chara0      Heal                 \xD0\xC2\xD1\xA7\xB5\xC3\xC1\xCB"
            "\x01"
            "Chara1      Full heal            \xCA\xB9\xD3\xC3\xB4\xCE\xCA\xFD\xD4\xF6\xBC\xD3"
            "\x01"
            "Chara0          Lv 7"
            "\x01"
            "Gem              x 1"
            "\xB5\xC3\xB5\xBD"
            "99Turel"s);
}

TEST(ResultsRulesTest, NamesAreBoundedWithoutSplittingACharacter) {
  // A member's name of 17 bytes without its NUL shows whole.
  const std::string_view seventeen = "ABCDEFGHIJKLMNOPQ";
  EXPECT_EQ(ResultsName(seventeen), seventeen);
  // A table's name stops at its NUL, or after the last whole character within 40 bytes.
  EXPECT_EQ(ResultsName("Gem"), "Gem");
  const std::string longName = "Very" + std::string(41, 'x');
  EXPECT_EQ(ResultsName(longName.c_str()), longName.substr(0, 40));
  std::string gbk = "A";
  for (int i = 0; i < 25; ++i) gbk += "\xB5\xC3";
  EXPECT_EQ(ResultsName(gbk.c_str()).size(), 39u);
  EXPECT_EQ(ResultsName(static_cast<const char*>(nullptr)), "");
  // A double-byte character cut at the end of its record is left out.
  EXPECT_EQ(ResultsName(std::string_view("AB\xB5", 3)), "AB");
}

TEST(ResultsRulesTest, EveryLineAScreenCanHaveFitsItsBuffer) {
  const std::string name(40, 'n');
  char experience[kExperienceTextBytes];
  ResultsText experienceText(experience, sizeof(experience));
  EXPECT_TRUE(AppendExperienceHeader(experienceText));
  for (int member = 0; member < 4; ++member) {
    EXPECT_TRUE(AppendExperienceLine(experienceText, name, 65535, 65535, 65535));
  }
  char magic[kMagicTextBytes];
  ResultsText magicText(magic, sizeof(magic));
  EXPECT_TRUE(AppendMagicHeader(magicText));
  for (int line = 0; line < 40; ++line) EXPECT_TRUE(AppendMagicLine(magicText, name, name, false));
  char level[kLevelTextBytes];
  ResultsText levelText(level, sizeof(level));
  EXPECT_TRUE(AppendLevelHeader(levelText));
  for (int member = 0; member < 4; ++member) EXPECT_TRUE(AppendLevelLine(levelText, name, 50));
  char turel[kTurelTextBytes];
  ResultsText turelText(turel, sizeof(turel));
  EXPECT_TRUE(AppendTurelLine(turelText, 999999));
  char spoils[kSpoilsTextBytes];
  ResultsText spoilsText(spoils, sizeof(spoils));
  EXPECT_TRUE(AppendSpoilsHeader(spoilsText));
  for (int kind = 0; kind < 4; ++kind) EXPECT_TRUE(AppendSpoilsLine(spoilsText, name, 1));
}

TEST(ResultsRulesTest, ALineThatDoesNotFitIsLeftOutWhole) {
  char buffer[24];
  ResultsText text(buffer, sizeof(buffer));
  EXPECT_TRUE(AppendSpoilsLine(text, "Gem", 1));
  EXPECT_FALSE(AppendSpoilsLine(text, "Ore", 1));
  EXPECT_EQ(std::string(text.Text()), "\x01Gem              x 1");
  EXPECT_EQ(text.Length(), 21u);
}

}  // namespace
