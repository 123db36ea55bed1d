// Whole battles started by a field script's StartBattle on the battle fixture: the outcome,
// the messages, the music, the restore rule, the set-up seen from the first turn frame, and the
// field the battle leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/party_resources.h"
#include "host/clock.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tools/battle_writers/battle_records.h"

namespace {

using qrvtest::BattleFixture;
using qrvtest::BattleFixtureOptions;
using qrvtest::BattleRunResult;

// GBK texts of the battle's messages.
constexpr char kRunVictoryText[] = "\xD5\xBD\xB6\xB7\xCA\xA4\xC0\xFB";
constexpr char kRunDefeatText[] = "\xD5\xBD\xB6\xB7\xCA\xA7\xB0\xDC";
constexpr char kRunNoFormationText[] = "\xCE\xDE\xB7\xA8\xD7\xE9\xB3\xC9\xB6\xD3\xC1\xD0!";
// "　 %c%c出现敌人%c%c　" with (2, 7, 2, 1).
const std::string kRunAnnouncementHead =
    "\xA1\xA1 \x02\x07\xB3\xF6\xCF\xD6\xB5\xD0\xC8\xCB\x02\x01\xA1\xA1";

// The ids lie three apart because a kind takes three files: its record at the id, its chips at id
// + 1 and its patterns at id + 2. Kind 0 uses 0x2330 to 0x2332, and kind 1 starts at 0x2333.
constexpr FileId kRunKindFiles[3] = {0x2330, 0x2333, 0x2336};

// The turn loop's frame callback: the test's function, run on every turn frame.
std::function<void(int frame)> runTurnFrame;
int runTurnFrames = 0;
// The battle's hook is a plain function pointer, which cannot carry a capturing lambda, so this
// function forwards to the global one. The count goes up after the call: the first turn frame is
// seen as 0, and after a run the count is the number of turn frames.
void RunTurnFrameHook(void*) {
  if (runTurnFrame) runTurnFrame(runTurnFrames);
  ++runTurnFrames;
}

// Call this before the battle runs. It also resets the frame count, so a test that just wants the
// count passes an empty function. The callbacks often capture locals by reference, which must
// still be alive during the run.
void WatchTurnFrames(std::function<void(int)> watch) {
  runTurnFrame = std::move(watch);
  runTurnFrames = 0;
  BattleTesting.onTurnFrame = &RunTurnFrameHook;
}

// Finds the first message whose text matches exactly, or null if it was not shown. The pointer
// refers into the run's own list, so the result must outlive it.
const qrvtest::ShownNotice* RunNotice(const BattleRunResult& run, const std::string& text) {
  for (const qrvtest::ShownNotice& notice : run.notices) {
    if (notice.text == text) return &notice;
  }
  return nullptr;
}

// An enemy kind with a name, at kRunKindFiles[k].
void AddRunEnemyKind(BattleFixture& fixture, int k, const std::string& name) {
  qrvtools::EnemyKindSpec kind = qrvtools::FixtureEnemy();
  kind.name = name;
  kind.chipFile = static_cast<std::uint16_t>(kRunKindFiles[k] + 1);
  kind.patternFile = static_cast<std::uint16_t>(kRunKindFiles[k] + 2);
  fixture.archives().AddEnemyKind(kRunKindFiles[k], kind);
}

// A battle of one fixture enemy (kind 0) placed at (x, y) of the field.
qrvtools::BattleSpec OneEnemyBattle(std::uint16_t x = 30, std::uint16_t y = 12) {
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kRunKindFiles[0]), 1);
  // The last number is the index of the enemy kind, here the one set on the line above.
  qrvtools::SetPlacement(battle, 0, {x, y, 2, 4, 0});
  return battle;
}

class BattleRunTest : public ::testing::Test {
 protected:
  // The callback and the hooks are globals. Clearing them keeps a callback with dead captures, or
  // a turn frame limit, from reaching the next test.
  ~BattleRunTest() override {
    runTurnFrame = nullptr;
    BattleTesting = BattleTestHooks{};
  }
};

// ---- Outcomes, on both screen layouts -------------------------------------------------------

class BattleRunLayoutTest : public BattleRunTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The test parameter chooses the pixel layout, so each outcome test runs once in 565 and once in
  // 555.
  BattleFixtureOptions LayoutOptions() const {
    BattleFixtureOptions options;
    options.rgb565 = GetParam();
    return options;
  }
};

TEST_P(BattleRunLayoutTest, ABattleWithoutEnemiesIsWonAfterASecondWithoutTheVictoryMessage) {
  // No battles are set, so this runs on the fixture's default one, which places no enemies.
  BattleFixture fixture(LayoutOptions());
  fixture.Load();
  const std::int32_t fieldActors = fixture.game().actorCount;
  std::uint32_t firstTurnTime = 0;
  WatchTurnFrames([&](int frame) {
    // Taken inside the battle because the outcome is decided on this frame, and the wait is
    // measured from there.
    if (frame == 0) firstTurnTime = fixture.state().Time;
  });
  const BattleRunResult run = fixture.Run();

  // The result codes seen in these tests are 0 for a skipped battle, 1 for a victory, 2 for a
  // defeat and 3 when the turn frame limit ends the run.
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  // Equal marks mean the battle gave back the arena storage it took. The next two lines check that
  // the field's own actor table and draw list are in use again.
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  EXPECT_EQ(run.drawListAfter, run.drawListBefore);
  EXPECT_EQ(run.actorCountAfter, fieldActors);
  EXPECT_FALSE(run.titleRequested);
  EXPECT_EQ(RunNotice(run, kRunVictoryText), nullptr);
  // The outcome is decided on the first turn frame and holds for one second of game clock.
  ASSERT_GE(runTurnFrames, 1);
  // One second is 60 frames of 256 units, 15360 in all. The upper bound allows less than four
  // frames more for the closing steps.
  const std::uint32_t held = run.lastBattleTime - firstTurnTime;
  EXPECT_GE(held, 15360u);
  EXPECT_LT(held, 15360u + 4 * 256u);
  EXPECT_EQ(fixture.state().SystemFlag & 1, 0u) << "the battle-in-progress bit is restored";
}

TEST_P(BattleRunLayoutTest, APartyFallenFromTheStartLosesAndTheFieldSurvivesTheBattle) {
  BattleFixture fixture(LayoutOptions());
  AddRunEnemyKind(fixture, 0, "ENEMY");
  fixture.archives().SetBattles({OneEnemyBattle()});
  fixture.Load();
  // The HP must be zero before the battle starts, because the fallen state is expected as early as
  // the first turn frame.
  fixture.state().Party.CharacterStatus[0].HP = 0;
  fixture.DecideAfterNoticePresents(30);
  const std::int32_t fieldActors = fixture.game().actorCount;
  bool checked = false;
  // The units exist just while the battle runs, so their state is read from inside the turn loop.
  // The flag shows afterwards that these checks were reached at all.
  WatchTurnFrames([&](int frame) {
    if (frame != 0) return;
    checked = true;
    const BattleUnit& unit = *CurrentBattle->units[0];
    EXPECT_NE(unit.flags & kUnitFallen, 0u);
    EXPECT_EQ(unit.actor.actor.Color, 16 * 65536);
    EXPECT_EQ(unit.actor.actor.PtnNo, 15);
    EXPECT_NE(unit.actor.actor.Status & 0x20, 0);
  });
  const BattleRunResult run = fixture.Run();

  EXPECT_TRUE(checked) << "the turn loop never ran";
  EXPECT_EQ(run.result, 2);
  EXPECT_TRUE(run.titleRequested);
  // The pointer is tested with ASSERT before use, since a missing message would give null.
  const qrvtest::ShownNotice* defeat = RunNotice(run, kRunDefeatText);
  ASSERT_NE(defeat, nullptr);
  EXPECT_GE(defeat->presents, 30) << "the message waits for decide";
  // The field's actor table is back before the script releases the battle's storage.
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  EXPECT_EQ(run.drawListAfter, run.drawListBefore);
  EXPECT_EQ(run.actorCountAfter, fieldActors);
  // One more field frame runs on the field's own tables (clean under the sanitizers).
  fixture.FieldFrame();
  EXPECT_EQ(fixture.game().actorCount, fieldActors);
}

// The names replace the default numeric suffixes, so a failing case shows its pixel layout.
INSTANTIATE_TEST_SUITE_P(Layouts, BattleRunLayoutTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Rgb565" : "Rgb555";
                         });

TEST_F(BattleRunTest, AVictoryOverEnemiesWorthExperienceWaitsForDecideOnItsMessage) {
  BattleFixture fixture;
  AddRunEnemyKind(fixture, 0, "ENEMY");
  fixture.archives().SetBattles({OneEnemyBattle()});
  fixture.Load();
  fixture.DecideAfterNoticePresents(20);
  // The enemy falls on the first turn frame, as an action would fell it.
  WatchTurnFrames([](int frame) {
    // Slot 8 is the first enemy slot and holds the one enemy placed. With it fallen, no enemy
    // stands and the battle is won.
    if (frame == 0) CurrentBattle->MarkFallen(8);
  });
  const BattleRunResult run = fixture.Run();

  EXPECT_EQ(run.result, 1);
  const qrvtest::ShownNotice* victory = RunNotice(run, kRunVictoryText);
  ASSERT_NE(victory, nullptr);
  // The notice must stay up for at least the 20 presents after which the fixture presses decide.
  EXPECT_GE(victory->presents, 20);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
}

TEST_F(BattleRunTest, BothSidesWithoutStandingUnitsIsADefeat) {
  BattleFixture fixture;
  fixture.Load();
  // The default battle has no enemies, so with the single member at zero HP neither side stands.
  // The empty enemy side alone would be a victory, which makes this a check that the defeat rule
  // wins.
  fixture.state().Party.CharacterStatus[0].HP = 0;
  EXPECT_EQ(fixture.Run().result, 2);
}

TEST_F(BattleRunTest, ALeaderWalledInFindsNoFormationAndTheBattleIsSkipped) {
  BattleFixtureOptions options;
  // A ring of walls round the leader's cell (20, 16).
  options.mapText = "rect 17 13 7 7 2#1^4\nrect 20 16 1 1 1^1\n";
  BattleFixture fixture(options);
  fixture.Load();
  fixture.DecideAfterNoticePresents(-1);
  // Kept for comparison: a skipped battle must leave the amount as it was.
  const std::int32_t dalm = fixture.state().Dalm;
  // The function does nothing; installing it resets the counter, so that 0 turn frames afterwards
  // proves that the loop was not entered.
  WatchTurnFrames([](int) {});
  const BattleRunResult run = fixture.Run();

  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(runTurnFrames, 0) << "no turn loop";
  const qrvtest::ShownNotice* notice = RunNotice(run, kRunNoFormationText);
  ASSERT_NE(notice, nullptr);
  // 120 frames of counter A (256 units a frame), give or take the frame that closes it.
  const std::uint32_t frames = (notice->lastFrame - notice->firstFrame) >> 8;
  EXPECT_GE(frames, 118u);
  EXPECT_LE(frames, 121u);
  EXPECT_FALSE(run.titleRequested);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_EQ(fixture.state().SystemFlag & 1, 0u);
  EXPECT_EQ(fixture.state().Dalm, dalm);
}

// ---- What a battle keeps --------------------------------------------------------------------

TEST_F(BattleRunTest, AVictoryKeepsThePartyInventoryTurelAndTheBlankBitAndDropsTheRest) {
  // Left to the script: the field's transition in, which shows the field again, does not run.
  BattleFixtureOptions options;
  options.command.flags = 1;
  BattleFixture fixture(options);
  fixture.Load();
  GameState& state = fixture.state();
  // Known starting values, different from what the battle callback will write. The flag and the
  // system bit start cleared so that setting them can be told apart from finding them set.
  state.Dalm = 1000;
  state.Turel = 20;
  SetFlag(state, 7, false);
  state.SystemFlag &= ~4u;
  const int herbs = state.Inventory.Count(1);
  const int hp = state.Party.CharacterStatus[0].HP;
  // The callback takes 10 HP. With more than that at the start the member stays standing, and the
  // battle is still won.
  ASSERT_GT(hp, 10);
  // All changes are made inside the battle, after its set-up. What differs afterwards therefore
  // shows which parts of the state outlive it.
  WatchTurnFrames([&](int frame) {
    if (frame != 0) return;
    state.Dalm += 500;
    SetFlag(state, 7, true);
    state.Turel += 30;
    state.Inventory.Add(1, 2, false);
    // Set through the unit, not in the party record, so the check after the run also covers the
    // way from the unit back to the party.
    CurrentBattle->units[0]->SetHp(hp - 10);
    state.SystemFlag |= 4;
  });
  const BattleRunResult run = fixture.Run();

  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(runTurnFrames > 0, true);
  // 20 before the battle plus 30 during it: the change is kept.
  EXPECT_EQ(state.Turel, 50);
  EXPECT_EQ(state.Inventory.Count(1), herbs + 2);
  EXPECT_EQ(state.Party.CharacterStatus[0].HP, hp - 10);
  EXPECT_NE(state.SystemFlag & 4, 0u);
  // The 500 added during the battle is gone, and so is flag 7 below. Both are back at their values
  // from before the battle.
  EXPECT_EQ(state.Dalm, 1000);
  EXPECT_EQ(GetFlag(state, 7), 0);
}

// ---- Music ----------------------------------------------------------------------------------

struct RunMusicCase {
  const char* name;
  std::uint16_t music;
  std::int16_t victoryMusic;
  std::uint16_t flags;
  // The calls before the first turn frame and from the outcome on.
  std::vector<std::string> before;
  std::vector<std::string> after;
};

// The host clock at the music library's first fade and first play of a run.
struct RunMusicTimes {
  static inline decltype(MusicTable.FadeOut) fadeOut = nullptr;
  static inline decltype(MusicTable.Play) play = nullptr;
  static inline std::int64_t firstFade = -1;
  static inline std::int64_t firstPlay = -1;
  // The table must hold its own entries when this runs: a wrapper saved as the original would call
  // itself. The times restart at -1, which stands for not called yet.
  static void Install() {
    firstFade = firstPlay = -1;
    fadeOut = MusicTable.FadeOut;
    play = MusicTable.Play;
    MusicTable.FadeOut = [](MusicObject* music, std::int32_t ms, bool stop) {
      // Just the first call sets the time. The call is then passed on, so the recorded list of
      // music calls stays complete.
      if (firstFade < 0) firstFade = host::NowMs();
      fadeOut(music, ms, stop);
    };
    MusicTable.Play = [](MusicObject* music, const char* track, std::int32_t loop) {
      if (firstPlay < 0) firstPlay = host::NowMs();
      play(music, track, loop);
    };
  }
};

class BattleRunMusicTest : public BattleRunTest,
                           public ::testing::WithParamInterface<RunMusicCase> {};

TEST_P(BattleRunMusicTest, PlaysFadesAndWaitsAsTheNumbersSay) {
  const RunMusicCase& c = GetParam();
  BattleFixtureOptions options;
  // The field's track, against which the battle's music number is compared.
  options.bgm = 5;
  options.command.music = c.music;
  options.command.victoryMusic = c.victoryMusic;
  options.command.flags = c.flags;
  BattleFixture fixture(options);
  fixture.Load();
  // Installed after loading, so that fades and plays made while the field loads are not timed.
  RunMusicTimes::Install();
  std::vector<std::string> before;
  WatchTurnFrames([&](int frame) {
    // A copy of the calls so far. It splits the recorded list into set-up calls and those from the
    // first turn frame on.
    if (frame == 0) before = BattleFixture::MusicCalls();
  });
  const BattleRunResult run = fixture.Run();
  ASSERT_EQ(run.result, 1);
  const std::vector<std::string> all = BattleFixture::MusicCalls();
  // The list grows at its end, so skipping as many calls as were copied earlier leaves the later
  // ones.
  const std::vector<std::string> after(all.begin() + static_cast<std::ptrdiff_t>(before.size()),
                                       all.end());

  EXPECT_EQ(before, c.before);
  EXPECT_EQ(after, c.after);
  // A case that expects no calls before the first turn frame has no fade or play to time, and its
  // times would still be -1.
  if (!c.before.empty()) {
    // The battle music waits for the field's fade to have run its second.
    ASSERT_GE(RunMusicTimes::firstFade, 0);
    ASSERT_GE(RunMusicTimes::firstPlay, 0);
    // The times are in milliseconds. The fade is asked to take 1000, so the first play may come no
    // earlier than 1000 after it.
    EXPECT_GE(RunMusicTimes::firstPlay - RunMusicTimes::firstFade, 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BattleRunMusicTest,
    ::testing::Values(
        // The battle music is the field's: nothing fades and nothing restarts.
        RunMusicCase{"SameAsTheField", 5, 5, 0, {}, {}},
        // Another: the field music fades for a second, then the battle music plays; the victory
        // music equal to it changes nothing, and the field's comes back at the end.
        RunMusicCase{"Differing",
                     9,
                     9,
                     0,
                     {"FadeOut object 1000 1", BattleFixture::PlayLoopedCall(9)},
                     {"FadeOut object 1000 1", BattleFixture::PlayLoopedCall(5)}},
        // Leaving the screen to the script without a pause: no fade and no field music.
        RunMusicCase{"LeftToTheScript",
                     9,
                     9,
                     3,
                     {"FadeOut object 1000 1", BattleFixture::PlayLoopedCall(9)},
                     {}}),
    [](const ::testing::TestParamInfo<RunMusicCase>& info) { return info.param.name; });

// ---- Battle 126 -----------------------------------------------------------------------------

TEST_F(BattleRunTest, Battle126EndsWithAWhiteViewAndAWholeScreenSync) {
  BattleFixtureOptions options;
  options.command.battle = 126;
  BattleFixture fixture(options);
  // Battles are found by index, so 127 empty ones are needed for number 126 to exist. With no
  // enemies it is won without any action.
  fixture.archives().SetBattles(std::vector<qrvtools::BattleSpec>(127, qrvtools::EmptyBattle()));
  fixture.Load();
  const BattleRunResult run = fixture.Run();

  EXPECT_EQ(run.result, 1);
  int notWhite = 0;
  // The view spans x from 16 to 527 and y from 16 to 335. Wrong pixels are counted rather than
  // checked one by one, so a failure gives one message instead of up to 163840.
  for (int y = 16; y < 336; ++y) {
    for (int x = 16; x < 528; ++x) notWhite += qrvtest::BattleBackPixel(x, y) != 0xFFFF;
  }
  EXPECT_EQ(notWhite, 0);
  bool wholeScreen = false;
  // An entry may be null and is skipped. One rectangle from (0, 0) to (640, 480) is enough.
  for (int i = 0; i < SyncRectList.count; ++i) {
    const RECT* r = SyncRectList.rects[i];
    wholeScreen |=
        r != nullptr && r->left == 0 && r->top == 0 && r->right == 640 && r->bottom == 480;
  }
  EXPECT_TRUE(wholeScreen);
}

// ---- Set-up -----------------------------------------------------------------------------------

TEST_F(BattleRunTest, ASmallPartyLowersEveryKindByTheMissingMembersNeverBelowZero) {
  BattleFixture fixture;
  AddRunEnemyKind(fixture, 0, "HIGH");
  AddRunEnemyKind(fixture, 1, "LOW");
  // The last argument is the party size the battle is meant for. The fixture's party has one
  // member, so three are missing: level 5 becomes 2, and level 2 would become -1 but stops at 0.
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 4);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kRunKindFiles[0]), 5);
  qrvtools::SetEnemyKind(battle, 1, static_cast<std::uint16_t>(kRunKindFiles[1]), 2);
  qrvtools::SetPlacement(battle, 0, {30, 12, 2, 4, 0});
  qrvtools::SetPlacement(battle, 1, {30, 18, 2, 4, 1});
  fixture.archives().SetBattles({battle});
  fixture.Load();
  BattleTesting.maxTurnFrames = 2;
  // A start value the battle should not produce, so a callback that did not run cannot pass for a
  // level of 0.
  std::uint16_t levels[2] = {0xFFFF, 0xFFFF};
  WatchTurnFrames([&](int frame) {
    if (frame != 0) return;
    // Read on the first turn frame, when the set-up has already lowered the levels.
    levels[0] = CurrentBattle->enemyKinds[0].Word(0);
    levels[1] = CurrentBattle->enemyKinds[1].Word(0);
  });
  // Both enemies are left standing, so it is the turn frame limit that ends this battle.
  EXPECT_EQ(fixture.Run().result, 3);
  EXPECT_EQ(levels[0], 2);
  EXPECT_EQ(levels[1], 0);
}

TEST_F(BattleRunTest, TheAnnouncementNamesEachPlacedKindOnceInKindOrder) {
  BattleFixture fixture;
  AddRunEnemyKind(fixture, 0, "ALPHA");
  AddRunEnemyKind(fixture, 1, "BRAVO");
  AddRunEnemyKind(fixture, 2, "CHARLIE");
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  for (int k = 0; k < 3; ++k) {
    qrvtools::SetEnemyKind(battle, k, static_cast<std::uint16_t>(kRunKindFiles[k]), 1);
  }
  // Kind 2 twice and kind 0 once, in that order; kind 1 is placed nowhere.
  qrvtools::SetPlacement(battle, 0, {30, 10, 2, 4, 2});
  // Kind 0 is placed after kind 2, yet the message must name it first. This tells kind order from
  // placement order.
  qrvtools::SetPlacement(battle, 1, {30, 14, 2, 4, 0});
  qrvtools::SetPlacement(battle, 2, {30, 18, 2, 4, 2});
  fixture.archives().SetBattles({battle});
  fixture.Load();
  BattleTesting.maxTurnFrames = 1;
  const BattleRunResult run = fixture.Run();

  ASSERT_FALSE(run.notices.empty());
  // Names are padded with spaces to 14 characters. The byte 1 before each is a separate literal
  // because the letters A and C are hex digits and would be read as part of the escape. CHARLIE
  // appears once although it is placed twice.
  EXPECT_EQ(run.notices[0].text,
            kRunAnnouncementHead + "\x01" + "ALPHA         " + "\x01" + "CHARLIE       ");
}

TEST_F(BattleRunTest, UnitsAndMarkersFollowTheFieldActorsInTheEnlargedTable) {
  BattleFixtureOptions options;
  options.fieldActors = {{10, 10, 2, 0}, {12, 10, 2, 0}};
  BattleFixture fixture(options);
  AddRunEnemyKind(fixture, 0, "ENEMY");
  fixture.archives().SetBattles({OneEnemyBattle()});
  fixture.Load();
  const std::int32_t fieldActors = fixture.game().actorCount;
  // The leader and the two actors from the options. Units therefore start at index 3 of the
  // enlarged table and markers at 17, which is 3 + 14.
  ASSERT_EQ(fieldActors, 3);
  BattleTesting.maxTurnFrames = 1;
  bool checked = false;
  WatchTurnFrames([&](int frame) {
    if (frame != 0) return;
    checked = true;
    Game& game = fixture.game();
    const std::int32_t base = CurrentBattle->GetActorBase();
    EXPECT_EQ(base, fieldActors);
    EXPECT_EQ(game.actorCount, fieldActors + kBattleActors);
    // This reads a unit in each slot, though the battle has just one member and one enemy: the
    // unused slots hold units too.
    for (int s = 0; s < kBattleSlots; ++s) {
      EXPECT_EQ(game.actors[base + s], &CurrentBattle->units[s]->actor.actor) << "unit " << s;
    }
    for (int k = 0; k < kBattleMarkers; ++k) {
      EXPECT_EQ(game.actors[base + 14 + k], &CurrentBattle->markers[k].actor) << "marker " << k;
    }
    // The field's actors keep their indices and their storage in the game state; the battle
    // appends to the table without moving them.
    for (int a = 0; a < base; ++a) EXPECT_EQ(game.actors[a], &fixture.state().Actor[a]) << a;
  });
  fixture.Run();
  EXPECT_TRUE(checked);
}

// The layered map (scene kind 0) draws battle actors through link buffers; the sorted map
// (kind 1) draws them without.
class BattleRunSceneKindTest : public BattleRunTest,
                               public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(BattleRunSceneKindTest, LinkBuffersComeOnlyWithTheLayeredMap) {
  BattleFixtureOptions options;
  options.sceneKind = GetParam();
  BattleFixture fixture(options);
  AddRunEnemyKind(fixture, 0, "ENEMY");
  fixture.archives().SetBattles({OneEnemyBattle()});
  fixture.Load();
  BattleTesting.maxTurnFrames = 1;
  bool checked = false;
  WatchTurnFrames([&](int frame) {
    if (frame != 0) return;
    checked = true;
    const bool layered = GetParam() == 0;
    // One unit from each side: slot 0 is the party's first and slot 8 the enemies' first.
    for (const int s : {0, 8}) {
      const Actor& unit = CurrentBattle->units[s]->actor.actor;
      EXPECT_EQ(unit.spriteCover != nullptr, layered) << "unit " << s;
      EXPECT_EQ(unit.shadowStrip != nullptr, layered) << "unit " << s;
    }
    const Actor& marker = CurrentBattle->markers[0].actor;
    // Markers follow the same rule as units, so both buffers are expected or both are null.
    EXPECT_EQ(marker.spriteCover != nullptr, layered);
    EXPECT_EQ(marker.shadowStrip != nullptr, layered);
  });
  EXPECT_EQ(fixture.Run().result, 3);
  EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(SceneKinds, BattleRunSceneKindTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                           return info.param == 0 ? "Layered" : "Sorted";
                         });

// ---- Formation ------------------------------------------------------------------------------

struct RunFormationCase {
  std::uint16_t facing;
  // Where the member at formation position 4 (one row ahead) stands, from the leader.
  std::int32_t dx;
  std::int32_t dy;
};

class BattleRunFormationTest : public BattleRunTest,
                               public ::testing::WithParamInterface<RunFormationCase> {
 protected:
  // The leader at position 7 (the anchor's own cell) and character 1 at position 4.
  static BattleFixtureOptions TwoMembers(std::uint16_t facing) {
    // In each party entry the first number is the character and the second the formation position.
    BattleFixtureOptions options;
    options.leaderDirection = facing;
    options.party = {{0, 7, 0}, {1, 4, 0}};
    return options;
  }
  // The starting -1 lies off the map, so a position that was not read cannot be mistaken for a
  // real one.
  struct Placed {
    std::int32_t facing = -1;
    std::int32_t x[2] = {-1, -1};
    std::int32_t y[2] = {-1, -1};
  };
  // The positions are copied out during the first turn frame, because CurrentBattle is null again
  // once the run returns. One turn frame is enough, as the formation is already taken up by then.
  static Placed RunAndPlace(BattleFixture& fixture) {
    fixture.Load();
    BattleTesting.maxTurnFrames = 1;
    Placed placed;
    WatchTurnFrames([&](int frame) {
      if (frame != 0) return;
      placed.facing = CurrentBattle->facing;
      for (int s = 0; s < 2; ++s) {
        placed.x[s] = CurrentBattle->units[s]->actor.actor.X;
        placed.y[s] = CurrentBattle->units[s]->actor.actor.Y;
      }
    });
    fixture.Run();
    return placed;
  }
};

// From the leader's cell (20, 16) the second member should stand at (18, 16) for facing 0, (20,
// 15) for 2, (22, 16) for 4 and (20, 17) for 6. One row ahead is two cells across but one cell up
// or down.
TEST_P(BattleRunFormationTest, PositionsTurnWithTheLeadersFacing) {
  const RunFormationCase& c = GetParam();
  BattleFixture fixture(TwoMembers(c.facing));
  const Placed placed = RunAndPlace(fixture);
  ASSERT_EQ(placed.facing, c.facing);
  // The leader keeps its cell: its own unit standing there does not block it.
  EXPECT_EQ(placed.x[0], 20);
  EXPECT_EQ(placed.y[0], 16);
  EXPECT_EQ(placed.x[1], 20 + c.dx);
  EXPECT_EQ(placed.y[1], 16 + c.dy);
}

INSTANTIATE_TEST_SUITE_P(Facings, BattleRunFormationTest,
                         ::testing::Values(RunFormationCase{0, -2, 0}, RunFormationCase{2, 0, -1},
                                           RunFormationCase{4, 2, 0}, RunFormationCase{6, 0, 1}),
                         [](const ::testing::TestParamInfo<RunFormationCase>& info) {
                           return "Facing" + std::to_string(info.param.facing);
                         });

TEST_F(BattleRunFormationTest, AMemberWithAnEntryValueDoesNotWalk) {
  BattleFixtureOptions options = TwoMembers(2);
  // This is the entry value for slot 1, the second member. With it set, the member is found at
  // (20, 16) instead of its formation cell (20, 15).
  options.command.params[1] = 0;
  BattleFixture entering(options);
  const Placed placed = RunAndPlace(entering);
  EXPECT_EQ(placed.x[1], 20);
  EXPECT_EQ(placed.y[1], 16);
}

TEST_F(BattleRunFormationTest, AFieldActorOnAFormationCellSendsTheMemberElsewhere) {
  BattleFixtureOptions options = TwoMembers(2);
  // The actor stands exactly where facing 2 would put the second member.
  options.fieldActors = {{20, 15, 2, 0}};
  BattleFixture fixture(options);
  const Placed placed = RunAndPlace(fixture);
  EXPECT_FALSE(placed.x[1] == 20 && placed.y[1] == 15) << "the member stands on the field actor";
  // Without this, a run whose callback was not reached would pass the check above with its
  // starting -1.
  EXPECT_NE(placed.x[1], -1);
}

// ---- Entrances of a zone battle ----------------------------------------------------------------

struct RunZoneCase {
  const char* name;
  // A battle zone (every entry value -1), or StartBattle with this entry value for slot 8.
  bool zone;
  std::int16_t entryValue;
};

class BattleRunZoneTest : public BattleRunTest,
                          public ::testing::WithParamInterface<RunZoneCase> {};

// A battle zone passes -1 for every entry value; an entry value naming no field actor (500)
// takes over nothing either: the field actors stay as they were.
TEST_P(BattleRunZoneTest, EnemyEntrancesWithoutAFieldActorLeaveTheFieldActorsAlone) {
  const RunZoneCase& c = GetParam();
  BattleFixtureOptions options;
  options.fieldActors = {{10, 10, 2, 0}, {12, 10, 2, 0}};
  // Two ways to start the same battle: by zone, using battle 0, or by the script command. In the
  // command, entry value 4 belongs to slot 8, where the enemy is.
  if (c.zone) {
    options.zoneBattle = 0;
  } else {
    options.command.params[4] = c.entryValue;
  }
  BattleFixture fixture(options);
  AddRunEnemyKind(fixture, 0, "ENEMY");
  fixture.archives().SetBattles({OneEnemyBattle()});
  fixture.Load();
  BattleTesting.maxTurnFrames = 1;
  GameState& state = fixture.state();
  // The parts of a field actor that an enemy taking it over would be likely to change. The
  // defaulted comparison covers all four.
  struct Seen {
    std::int32_t status, x, y, z;
    bool operator==(const Seen&) const = default;
  };
  auto seen = [&state](int a) {
    const Actor& actor = state.Actor[a];
    return Seen{actor.Status, actor.X, actor.Y, actor.Z};
  };
  // Taken after loading and before the run. Actor 0 is the leader, so the two field actors are 1
  // and 2.
  const Seen before[2] = {seen(1), seen(2)};
  bool checked = false;
  // Compared while the battle runs, because a field restored at the end would hide a change made
  // during set-up.
  WatchTurnFrames([&](int frame) {
    if (frame != 0) return;
    checked = true;
    EXPECT_TRUE(seen(1) == before[0]);
    EXPECT_TRUE(seen(2) == before[1]);
  });
  const BattleRunResult run = fixture.Run();
  EXPECT_TRUE(checked);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
}

INSTANTIATE_TEST_SUITE_P(EntryValues, BattleRunZoneTest,
                         ::testing::Values(RunZoneCase{"Zone", true, -1},
                                           RunZoneCase{"Beyond", false, 500}),
                         [](const ::testing::TestParamInfo<RunZoneCase>& info) {
                           return info.param.name;
                         });

// A zone's battle whose enemy kind is placed nowhere is won at once, which sets the zone's flag.
TEST_F(BattleRunTest, AZoneBattleWonSetsTheZonesFlag) {
  BattleFixtureOptions options;
  options.zoneBattle = 0;
  options.zoneFlag = 77;
  BattleFixture fixture(options);
  AddRunEnemyKind(fixture, 0, "ENEMY");
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  // The kind is declared but has no placement, so no enemy stands and the zone's battle is won
  // without any action.
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kRunKindFiles[0]), 1);
  fixture.archives().SetBattles({battle});
  fixture.Load();
  // Installed for its frame count, which shows below that walking into the zone really started a
  // battle.
  WatchTurnFrames([](int) {});
  const BattleRunResult run = fixture.Run();

  EXPECT_GE(runTurnFrames, 1) << "the zone started the battle";
  EXPECT_EQ(GetFlag(fixture.state(), 77), 1);
  EXPECT_FALSE(run.titleRequested);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
}

}  // namespace
