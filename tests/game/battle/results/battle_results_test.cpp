// The four results screens on a running fixture battle: each is called at the first turn frame
// on units the test sets up; the retreat after that frame writes the party back, so that what
// the screens changed shows in the game state afterwards.
#include "game/battle/results/battle_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/data/data_records.h"
#include "game/core/data/level_rules.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "host/random.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/results_writers.h"

namespace {

// Drives the results screens from inside a live battle and compares what they show with text built
// by the same append functions. A test stores a callback in resultsFirstFrame, and the turn-frame
// hook runs it once on the current battle, where members sit in units from index 0 and enemies
// from index 8. The callback sets up the units and calls a screen; the notices, the recorded
// sounds and the saved state are checked after the run. Callback, sound list and seen flag are
// globals because the hooks are plain functions, so resultsFrameSeen must be false and the hook
// installed before each run.
std::function<void(Battle&)> resultsFirstFrame;
std::vector<std::int32_t> resultsSounds;
void RecordResultsSound(std::int32_t id, bool) { resultsSounds.push_back(id); }
constexpr std::int32_t kLevelUpSoundId = 0x701B;

int Plays(std::int32_t id) {
  return static_cast<int>(std::count(resultsSounds.begin(), resultsSounds.end(), id));
}
bool resultsFrameSeen = false;
// Acts on the first frame that finds a callback and ignores later ones, so a battle of many frames
// still runs the callback once. With no callback set the flag stays false.
void ResultsTurnFrameHook(void*) {
  if (resultsFrameSeen || !resultsFirstFrame) return;
  resultsFrameSeen = true;
  resultsFirstFrame(*CurrentBattle);
}

// Enemy kind records 0..3, each on the fixture enemy sheet.
constexpr FileId kResultsKindFiles[4] = {0x2330, 0x2333, 0x2336, 0x2339};

// What the screens show: the notices that begin with one of their headings or the currency's
// word, in order.
std::vector<std::string> ScreenTexts(const qrvtest::BattleRunResult& run) {
  // These prefixes keep the screens apart although some share bytes: the level heading has \x02
  // right after two spaces where the experience heading has more spaces, and the spoils heading
  // has a space after six \xA1 bytes where the magic heading goes on with more of them.
  const std::string starts[] = {"           \x02\x07", "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1",
                                "  \x02\x07", "\xB5\xC3\xB5\xBD", "\xA1\xA1\xA1\xA1\xA1\xA1 \x02"};
  std::vector<std::string> texts;
  for (const qrvtest::ShownNotice& notice : run.notices) {
    for (const std::string& start : starts) {
      // rfind with position 0 can match only at the start, so this is a prefix test that does not
      // search the rest of the notice.
      if (notice.text.rfind(start, 0) == 0) {
        texts.push_back(notice.text);
        break;
      }
    }
  }
  return texts;
}

// Runs one append function on a buffer of its own and copies the result out by length before that
// buffer goes away. The win test uses it to get a bare heading to compare prefixes with.
std::string Text(void (*write)(ResultsText&)) {
  char buffer[kMagicTextBytes];
  ResultsText text(buffer, sizeof(buffer));
  write(text);
  return std::string(text.Text(), text.Length());
}

// Takes over the mixer's play observer and the battle hooks for one test and gives both back
// afterwards. These are process-wide, so anything left set would reach the next test.
class BattleResultsTest : public ::testing::Test {
 protected:
  BattleResultsTest() {
    resultsSounds.clear();
    previousObserver_ = Mixer.SetPlayObserver(&RecordResultsSound);
  }
  ~BattleResultsTest() override {
    Mixer.SetPlayObserver(previousObserver_);
    // Callbacks capture locals of the test body by reference, and those are gone by now; the
    // stored callback must not outlive them.
    resultsFirstFrame = nullptr;
    BattleTesting = BattleTestHooks{};
  }

  // A battle of the given party against `placed` enemies of kind 0 (all four kinds in the
  // record, with the drop tables given), ending with a retreat after its first turn frame.
  qrvtest::BattleRunResult Fight(std::vector<qrvtest::BattleMember> party, int placed,
                                 std::function<void(Battle&)> firstFrame,
                                 const std::vector<std::vector<qrvtools::DropEntry>>& drops = {}) {
    fixture_.options().party = std::move(party);
    qrvtools::UseSpoilsItems(fixture_.archives());
    // The party was moved into the fixture's options, so its size is read from there; the
    // parameter no longer holds it.
    qrvtools::BattleSpec battle =
        qrvtools::EmptyBattle(8, 6, static_cast<std::uint16_t>(fixture_.options().party.size()));
    // All four kinds go into the battle record even when one enemy is placed, because the spoils
    // screen rolls for kinds that have no unit on the field. Kinds beyond the given drop tables
    // keep the fixture enemy's own table.
    for (int kind = 0; kind < 4; ++kind) {
      qrvtools::EnemyKindSpec spec = qrvtools::FixtureEnemy();
      if (kind < static_cast<int>(drops.size())) spec.dropTable = DropTableWords(drops[kind]);
      fixture_.archives().AddEnemyKind(kResultsKindFiles[kind], spec);
      qrvtools::SetEnemyKind(battle, kind, static_cast<std::uint16_t>(kResultsKindFiles[kind]), 1);
    }
    // Placement k becomes units[8 + k]. The second value steps by 4, so two enemies stand at 8 and
    // 12.
    for (int k = 0; k < placed; ++k) {
      qrvtools::SetPlacement(battle, k, {30, static_cast<std::uint16_t>(8 + 4 * k), 2, 4, 0});
    }
    fixture_.archives().SetBattles({battle});
    fixture_.Load();
    resultsFirstFrame = std::move(firstFrame);
    resultsFrameSeen = false;
    BattleTesting.onTurnFrame = &ResultsTurnFrameHook;
    // One frame is the limit: the callback runs in it, then the battle ends with result 3, the
    // retreat checked below.
    BattleTesting.maxTurnFrames = 1;
    const qrvtest::BattleRunResult run = fixture_.Run();
    // Without this check, a battle that never reached a frame would pass the tests that expect no
    // screen.
    EXPECT_TRUE(resultsFrameSeen);
    EXPECT_EQ(run.result, 3);
    return run;
  }

  // Overwrites the two words and nothing else, so health and other stats stay as loaded. Both are
  // 16 bits wide, which is why experience tops out at 65535.
  static void Set(BattleUnit& unit, std::int32_t level, std::int32_t experience) {
    unit.stats.SetWord(CharacterStats::kLevelWord, static_cast<std::uint16_t>(level));
    unit.stats.SetWord(CharacterStats::kExpWord, static_cast<std::uint16_t>(experience));
  }

  qrvtest::BattleFixture fixture_;
  SoundMixer::PlayObserver previousObserver_ = nullptr;
};

TEST_F(BattleResultsTest, ALoneMemberGainsTwoAndAThirdTimesAnEnemyOfItsLevel) {
  const qrvtest::BattleRunResult run = Fight({{0, 0, 0}}, 1, [](Battle& battle) {
    Set(*battle.units[0], 10, 0);
    Set(*battle.units[8], 10, 100);
    battle.ShowExperience();
  });
  const std::vector<std::string> texts = ScreenTexts(run);
  ASSERT_EQ(texts.size(), 1u);
  char buffer[kExperienceTextBytes];
  ResultsText expected(buffer, sizeof(buffer));
  AppendExperienceHeader(expected);
  // The three numbers are the gain, the new total and what the level still needs. A lone member
  // has penalty 4, so n = 10 - 10 - 4 = -4 and 100 points become 232; by the sample table level 10
  // ends at 2100, which leaves 1868.
  AppendExperienceLine(expected, "Chara0", 232, 232, GetLevelExp(10) - 232);
  EXPECT_EQ(texts[0], expected.Text());
  // Written back with the party's status.
  EXPECT_EQ(fixture_.state().Party.CharacterStatus[0].EXP, 232);
}

TEST_F(BattleResultsTest, FallenMembersAndFallenEnemiesCountAbsentOnesDoNot) {
  const std::string longName(18, 'N');
  const qrvtest::BattleRunResult run =
      Fight({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, 2, [&longName](Battle& battle) {
        Set(*battle.units[0], 12, 0);
        // A name that fills its field without a NUL shows whole.
        std::memcpy(battle.units[0]->stats.Bytes() + CharacterStats::kNameOffset, longName.data(),
                    longName.size());
        // A fallen member still gains, up to what it can hold.
        Set(*battle.units[1], 12, 65500);
        battle.units[1]->flags |= kUnitFallen;
        Set(*battle.units[2], 12, 0);
        Set(*battle.units[3], 12, 0);
        // Four members, no penalty: n = 7 against level 5, 300 x 0.67^7 is about 18.2, 19 from
        // each enemy.
        Set(*battle.units[8], 5, 300);
        Set(*battle.units[9], 5, 300);
        battle.units[9]->flags |= kUnitFallen;
        // Two enemies are placed, so this unit is absent. Were it counted, each member would gain
        // 3 x 19 = 57 instead of 38.
        Set(*battle.units[10], 5, 300);
        battle.ShowExperience();
        // Both flags are taken back before the battle goes on, so the retreat finds these units
        // standing.
        battle.units[1]->flags &= ~kUnitFallen;
        battle.units[9]->flags &= ~kUnitFallen;
      });
  const std::vector<std::string> texts = ScreenTexts(run);
  ASSERT_EQ(texts.size(), 1u);
  char buffer[kExperienceTextBytes];
  ResultsText expected(buffer, sizeof(buffer));
  AppendExperienceHeader(expected);
  AppendExperienceLine(expected, longName, 38, 38, GetLevelExp(12) - 38);
  // 65500 + 38 would pass 65535, so the line shows the 35 points actually taken. The total is
  // already beyond the level's threshold, and the points still needed show as 0, not as a negative
  // number.
  AppendExperienceLine(expected, "Chara1", 35, 65535, 0);
  AppendExperienceLine(expected, "Chara2", 38, 38, GetLevelExp(12) - 38);
  AppendExperienceLine(expected, "Chara3", 38, 38, GetLevelExp(12) - 38);
  EXPECT_EQ(texts[0], expected.Text());
  // The name column pads to 14 and the gain takes five places, so an 18-byte name gets no padding
  // and pushes the gain to the right without being cut.
  EXPECT_NE(texts[0].find("\x01" + longName + "   38p"), std::string::npos);
  EXPECT_EQ(fixture_.state().Party.CharacterStatus[0].EXP, 38);
  EXPECT_EQ(fixture_.state().Party.CharacterStatus[1].EXP, 65535);
}

TEST_F(BattleResultsTest, EnemiesWithoutExperienceStillGiveOnePoint) {
  const qrvtest::BattleRunResult run = Fight({{0, 0, 0}, {1, 1, 0}}, 1, [](Battle& battle) {
    Set(*battle.units[0], 3, 7);
    Set(*battle.units[1], 40, 7);
    // An enemy with 0 experience still yields the minimum of 1, whether the member is 2 levels
    // above it or 39, so both totals go from 7 to 8.
    Set(*battle.units[8], 1, 0);
    battle.ShowExperience();
  });
  ASSERT_EQ(ScreenTexts(run).size(), 1u);
  EXPECT_EQ(fixture_.state().Party.CharacterStatus[0].EXP, 8);
  EXPECT_EQ(fixture_.state().Party.CharacterStatus[1].EXP, 8);
}

TEST_F(BattleResultsTest, MagicEntriesWhoseUsesRoseGetTheirLines) {
  // Thresholds of the sample table: level n at 20 n^2 + 10 n. Magic 1 from level 5 to 7 in two
  // uses (thresholds 360 and 550), magic 2 from level 4 to 6 (210 and 360), magic 3 only from
  // level 6; 100 points take 300 to 400.
  std::string names[2];
  const qrvtest::BattleRunResult run = Fight({{0, 0, 0}}, 1, [&names](Battle& battle) {
    BattleUnit& unit = *battle.units[0];
    Set(unit, 5, 300);
    // At 300 points magic 1 has no use and at 400 it has one, so it is reported as new. Magic 2
    // goes from one use to two, which gives the other wording. Magic 3 would need 550 and gets no
    // line.
    const SpellEntry spells[] = {{1, 0, 2, 5, 7}, {2, 0, 2, 4, 6}, {3, 0, 2, 6, 8}};
    for (int i = 0; i < CharacterStats::kSpellEntries; ++i) {
      // The remaining entries are overwritten too, so a spell the fixture's member already had
      // cannot add a line.
      const SpellEntry spell = i < 3 ? spells[i] : SpellEntry{0xFFFF, 0, 0, 0, 0};
      // An entry takes five consecutive words, written below in the order of the SpellEntry
      // fields.
      const int word = CharacterStats::kMagicListWord + 5 * i;
      unit.stats.SetWord(word, spell.magic);
      unit.stats.SetWord(word + 1, spell.weight);
      unit.stats.SetWord(word + 2, spell.maxUses);
      unit.stats.SetWord(word + 3, spell.learnLevel);
      unit.stats.SetWord(word + 4, spell.masterLevel);
    }
    // Chosen so that nothing is scaled: n = 5 - 1 - 4 = 0, and the member gains exactly 100.
    Set(*battle.units[8], 1, 100);
    for (int m = 0; m < 2; ++m) {
      MagicCopy magic;
      Game::Instance()->GetMagic(magic, m + 1);
      names[m] = magic.name;
    }
    battle.ShowExperience();
  });
  const std::vector<std::string> texts = ScreenTexts(run);
  ASSERT_EQ(texts.size(), 2u);
  char buffer[kMagicTextBytes];
  ResultsText expected(buffer, sizeof(buffer));
  AppendMagicHeader(expected);
  AppendMagicLine(expected, "Chara0", names[0], true);
  AppendMagicLine(expected, "Chara0", names[1], false);
  EXPECT_EQ(texts[1], expected.Text());
}

TEST_F(BattleResultsTest, AMemberRisesOneLevelAtMostAndAFallenOneIsNotHealed) {
  std::int32_t hpAfter[2] = {};
  std::int32_t hpExpected = 0;
  const qrvtest::BattleRunResult run =
      Fight({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, 1, [&](Battle& battle) {
        // Past the thresholds of levels 5 and 6 (550, 780).
        Set(*battle.units[0], 5, 800);
        battle.units[0]->stats.SetWord(CharacterStats::kHpWord, 10);
        Set(*battle.units[1], 5, 600);
        battle.units[1]->stats.SetWord(CharacterStats::kHpWord, 0);
        battle.units[1]->flags |= kUnitFallen;
        // Level 50 is the top: even 65535 points bring no rise and no line. The member after it
        // has 0 points and stays below its threshold.
        Set(*battle.units[2], 50, 65535);
        Set(*battle.units[3], 9, 0);
        // The maximum has to be read before the call, since the rise changes it. Current health is
        // expected to grow by the same amount as the maximum, from 10.
        const std::int32_t maxHp = battle.units[0]->MaxHp();
        battle.ShowLevelUps();
        hpExpected = 10 + battle.units[0]->MaxHp() - maxHp;
        hpAfter[0] = battle.units[0]->Hp();
        hpAfter[1] = battle.units[1]->Hp();
        battle.units[1]->flags &= ~kUnitFallen;
      });
  const std::vector<std::string> texts = ScreenTexts(run);
  ASSERT_EQ(texts.size(), 1u);
  char buffer[kLevelTextBytes];
  ResultsText expected(buffer, sizeof(buffer));
  AppendLevelHeader(expected);
  AppendLevelLine(expected, "Chara0", 6);
  AppendLevelLine(expected, "Chara1", 6);
  EXPECT_EQ(texts[0], expected.Text());
  // Shows that the maximum really grew; otherwise the next check would also hold if health were
  // left alone.
  EXPECT_GT(hpExpected, 10);
  EXPECT_EQ(hpAfter[0], hpExpected);
  EXPECT_EQ(hpAfter[1], 0);
  const GameState& state = fixture_.state();
  EXPECT_EQ(state.Party.CharacterStatus[0].Level, 6);
  // The level keeps its experience within its range.
  EXPECT_EQ(state.Party.CharacterStatus[0].EXP, GetLevelExp(6) - 1);
  EXPECT_EQ(state.Party.CharacterStatus[1].Level, 6);
  EXPECT_EQ(state.Party.CharacterStatus[2].Level, 50);
  EXPECT_EQ(state.Party.CharacterStatus[3].Level, 9);
  // The level-up sound plays once, straight on the mixer.
  EXPECT_EQ(Plays(kLevelUpSoundId), 1);
}

TEST_F(BattleResultsTest, TheCurrencyStopsAtItsCap) {
  struct Case {
    std::int32_t held;
    std::int32_t shown;  // 0: no screen
  };
  // Spoils 300 and 200; the third enemy is absent.
  const Case cases[] = {{999900, 99}, {1000, 500}, {999999, 0}};
  for (const Case& c : cases) {
    // Each case is a battle of its own on a new fixture. Without this reset the hook would skip
    // the callback from the second case on.
    resultsFrameSeen = false;
    qrvtest::BattleFixture fixture;
    qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
    fixture.archives().AddEnemyKind(kResultsKindFiles[0], qrvtools::FixtureEnemy());
    qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kResultsKindFiles[0]), 1);
    qrvtools::SetPlacement(battle, 0, {30, 8, 2, 4, 0});
    qrvtools::SetPlacement(battle, 1, {30, 12, 2, 4, 0});
    fixture.archives().SetBattles({battle});
    fixture.Load();
    fixture.state().Turel = c.held;
    resultsFirstFrame = [](Battle& b) {
      b.units[8]->stats.SetWord(CharacterStats::kSpoilsWord, 300);
      b.units[9]->stats.SetWord(CharacterStats::kSpoilsWord, 200);
      b.units[10]->stats.SetWord(CharacterStats::kSpoilsWord, 1000);
      b.ShowTurel();
    };
    BattleTesting.onTurnFrame = &ResultsTurnFrameHook;
    BattleTesting.maxTurnFrames = 1;
    const qrvtest::BattleRunResult run = fixture.Run();
    const std::vector<std::string> texts = ScreenTexts(run);
    if (c.shown == 0) {
      EXPECT_TRUE(texts.empty()) << c.held;
    } else {
      ASSERT_EQ(texts.size(), 1u) << c.held;
      EXPECT_EQ(texts[0], "\xB5\xC3\xB5\xBD" + std::to_string(c.shown) + "Turel");
    }
    EXPECT_EQ(fixture.state().Turel, c.held + c.shown) << c.held;
  }
}

TEST_F(BattleResultsTest, EachKindDropsAtMostOneItemByChance) {
  using qrvtools::DropEntry;
  // Entries are tried from the last to the first until one settles the kind. Kind 0 gets to the
  // gem with chance 60, and the roll of 50 wins it. Kind 1 finds the gem already listed, kind 2
  // has nothing usable, and kind 3 rolls 0 for the ore, which wins but has no room.
  const std::vector<std::vector<DropEntry>> drops = {
      // Entry 4 empty, 3 without chance, 2 above the leader's level 10: entry 1 is tried.
      {{qrvtools::kSpoilsOreKey, 100, 0},
       {qrvtools::kSpoilsGemKey, 60, 0},
       {qrvtools::kSpoilsGemKey, 100, 20},
       {qrvtools::kSpoilsGemKey, 0, 0},
       {}},
      // The gem again: listed once, no roll.
      {{}, {}, {}, {}, {qrvtools::kSpoilsGemKey, 100, 0}},
      // A key the table lacks is passed over like an empty entry; the blank name is no spoil.
      {{}, {}, {}, {qrvtools::kSpoilsBlankKey, 100, 0}, {qrvtools::kSpoilsMissingKey, 100, 0}},
      // A negative minimum level is passed over; the ore does not fit: rolled, then dropped.
      {{}, {}, {}, {qrvtools::kSpoilsOreKey, 100, 0}, {qrvtools::kSpoilsGemKey, 100, -1}},
  };
  std::size_t rollsLeft = 99;
  bool dry = false;
  const qrvtest::BattleRunResult run = Fight(
      {{0, 0, 0}}, 1,
      [&](Battle& battle) {
        Set(*battle.units[0], 10, 0);
        // Ten ore fill the inventory's room for that item, so the ore kind 3 wins cannot be added
        // and the count is still 10 at the end.
        Game::Instance()->state->Inventory.Add(qrvtools::kSpoilsOreKey, 10, false);
        // Scripts exactly two rolls. None left over and no call for a third together prove that
        // kinds 1 and 2 did not roll.
        host::ScopedRandomScript random({50, 0}, [&dry] { dry = true; });
        battle.ShowSpoils();
        rollsLeft = random.Remaining();
      },
      drops);
  EXPECT_EQ(rollsLeft, 0u);
  EXPECT_FALSE(dry);
  const std::vector<std::string> texts = ScreenTexts(run);
  ASSERT_EQ(texts.size(), 1u);
  char buffer[kSpoilsTextBytes];
  ResultsText expected(buffer, sizeof(buffer));
  AppendSpoilsHeader(expected);
  AppendSpoilsLine(expected, "Gem", 1);
  EXPECT_EQ(texts[0], expected.Text());
  const Inventory& inventory = fixture_.state().Inventory;
  EXPECT_EQ(inventory.Count(qrvtools::kSpoilsGemKey), 1);
  EXPECT_EQ(inventory.Count(qrvtools::kSpoilsOreKey), 10);
  EXPECT_EQ(inventory.Count(qrvtools::kSpoilsBlankKey), 0);
  EXPECT_EQ(inventory.Count(qrvtools::kSpoilsMissingKey), 0);
}

TEST_F(BattleResultsTest, ALostRollOrNothingToDropShowsNoScreen) {
  using qrvtools::DropEntry;
  const std::vector<std::vector<DropEntry>> drops = {{{qrvtools::kSpoilsGemKey, 30, 0}}};
  const qrvtest::BattleRunResult run = Fight(
      {{0, 0, 0}}, 1,
      [](Battle& battle) {
        // 31 loses against a chance of 30, so the list stays empty and its screen is skipped.
        host::ScopedRandomScript random({31});
        battle.ShowSpoils();
        // No member is due a level here, so neither a heading nor the level-up sound may come.
        battle.ShowLevelUps();
      },
      drops);
  EXPECT_TRUE(ScreenTexts(run).empty());
  EXPECT_EQ(fixture_.state().Inventory.Count(qrvtools::kSpoilsGemKey), 0);
  EXPECT_EQ(Plays(kLevelUpSoundId), 0);
}

TEST_F(BattleResultsTest, AWonBattleShowsTheScreensInOrderAfterItsNotice) {
  using qrvtools::DropEntry;
  const std::vector<std::vector<DropEntry>> drops = {{{qrvtools::kSpoilsLongNameKey, 100, 0}}};
  fixture_.options().party = {{0, 0, 0}};
  qrvtools::UseSpoilsItems(fixture_.archives());
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::EnemyKindSpec kind = qrvtools::FixtureEnemy();
  kind.exp = 500;
  kind.spoils = 40;
  kind.dropTable = DropTableWords(drops[0]);
  fixture_.archives().AddEnemyKind(kResultsKindFiles[0], kind);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kResultsKindFiles[0]), 1);
  qrvtools::SetPlacement(battle, 0, {30, 8, 2, 4, 0});
  fixture_.archives().SetBattles({battle});
  fixture_.Load();
  fixture_.state().Turel = 0;
  // The enemy falls at once: the battle is won. Its spoils are scaled to its level.
  std::int32_t spoils = 0;
  // The spoils are read from the unit because loading scales the kind's 40 to the enemy's level.
  // Marking the only enemy fallen, with no health left, wins the battle.
  resultsFirstFrame = [&spoils](Battle& b) {
    spoils = b.units[8]->stats.Word(CharacterStats::kSpoilsWord);
    b.units[8]->flags |= kUnitFallen;
    b.units[8]->stats.SetWord(CharacterStats::kHpWord, 0);
  };
  resultsFrameSeen = false;
  BattleTesting.onTurnFrame = &ResultsTurnFrameHook;
  // No frame limit is set here, unlike in Fight, so the battle runs on to its own end and calls
  // the screens itself; the callback calls none.
  const qrvtest::BattleRunResult run = fixture_.Run();
  EXPECT_EQ(run.result, 1);
  const std::vector<std::string> texts = ScreenTexts(run);
  // Experience, level-up (level 1 at 0 needs 30), currency and spoils; no magic screen.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].rfind(Text([](ResultsText& t) { AppendExperienceHeader(t); }), 0), 0u);
  EXPECT_EQ(texts[1].rfind(Text([](ResultsText& t) { AppendLevelHeader(t); }), 0), 0u);
  ASSERT_GT(spoils, 0);
  EXPECT_EQ(texts[2], "\xB5\xC3\xB5\xBD" + std::to_string(spoils) + "Turel");
  char buffer[kSpoilsTextBytes];
  ResultsText expected(buffer, sizeof(buffer));
  AppendSpoilsHeader(expected);
  // The name shows 40 bytes, the most that ResultsName keeps of a table's name.
  AppendSpoilsLine(expected, "Very" + std::string(36, 'x'), 1);
  EXPECT_EQ(texts[3], expected.Text());
  // The victory notice comes first.
  ASSERT_FALSE(run.notices.empty());
  // The list's size stands for "not found"; the assertion after the loop stops the test before
  // that value is used as an index.
  std::size_t victory = run.notices.size();
  for (std::size_t i = 0; i < run.notices.size(); ++i) {
    if (run.notices[i].text == "\xD5\xBD\xB6\xB7\xCA\xA4\xC0\xFB") victory = i;
  }
  ASSERT_LT(victory, run.notices.size());
  EXPECT_EQ(run.notices[victory + 1].text, texts[0]);
  EXPECT_EQ(fixture_.state().Turel, spoils);
  // One level is gained per battle, so the member ends at 2 however far the experience reaches.
  EXPECT_EQ(fixture_.state().Party.CharacterStatus[0].Level, 2);
  EXPECT_EQ(fixture_.state().Inventory.Count(qrvtools::kSpoilsLongNameKey), 1);
}

}  // namespace
