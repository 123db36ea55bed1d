// Scene change, battles through the battle seam, the trigger areas, battle zones, talking to the
// actor in front and the field control, run from scene scripts on the game's own engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/save/save_file.h"
#include "game/core/state/pass_state.h"
#include "game/field/commands/field_triggers.h"
#include "game/menus/notice_window.h"
#include "game/menus/place_name_window.h"
#include "game/menus/status_panel.h"
#include "game/menus/window_manager.h"
#include "host/clock.h"
#include "tests/game/field/commands/scene_ops_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/script_asm/script_asm.h"

namespace sceneops {
namespace {

std::vector<std::string> battles;
std::int32_t nextOutcome = 1;
void* arenaDuringBattle = nullptr;
std::int32_t latchDuringBattle = -1;
std::int32_t suspendedDuringBattle = -1;

std::int32_t TestBattle(std::int32_t battle, std::int32_t music, std::int32_t victory,
                        std::int32_t defeat, std::int32_t flags, const std::int32_t (&params)[10]) {
  std::string line = Num(battle) + " " + Num(music) + " " + Num(victory) + " " + Num(defeat) + " " +
                     Num(flags) + " |";
  for (const std::int32_t p : params) line += " " + Num(p);
  battles.push_back(line);
  // The battle takes its storage from the arena; the caller gives it back.
  arenaDuringBattle = ArenaAlloc(256);
  latchDuringBattle = Input.menuKeyLatch;
  Game* game = Game::Instance();
  suspendedDuringBattle = game->state->Actor[0].Script[0].Status & 2;
  return nextOutcome;
}

class SceneCommandTest : public SceneOpsTest {
 protected:
  SceneCommandTest() {
    battles.clear();
    nextOutcome = 1;
    BattleSystem = BattleEntries{};
    ReturnToTitle = false;
  }
  ~SceneCommandTest() override {
    BattleSystem = BattleEntries{};
    ReturnToTitle = false;
  }

  // The leader's Vec in save slot 0; throws when the slot cannot be read.
  static std::int32_t SavedLeaderVec() {
    GameState* saved = AllocTempState();
    std::int32_t vec = 0;
    try {
      LoadSaveFile(*saved, 0);
      vec = saved->Actor[0].Vec;
    } catch (...) {
      FreeTempState(saved);
      throw;
    }
    FreeTempState(saved);
    return vec;
  }

  void InstallBattle(std::int32_t outcome) {
    nextOutcome = outcome;
    BattleSystem.run = &TestBattle;
  }
  // The leader standing still at (x, y) on the ground, facing `direction`.
  void PlaceLeader(std::int32_t x, std::int32_t y, std::int32_t vec) {
    Actor& a = ActorRec(0);
    a.X = a.OldX = x;
    a.Y = a.OldY = y;
    a.Z = a.OldZ = a.Ground = 0;
    a.Vec = vec;
    a.VecZ = 0;
    a.Interval = 0;
  }
};

// ---- Leaving the scene and saving -------------------------------------------------------------

TEST_F(SceneCommandTest, ChangeMapRequestsTheChangeAndYields) {
  LoadScene(Scene("main: ChangeMap 0x4002, 1, 8, 1\n Return"));
  const std::int32_t start = thread_.Offset;
  EXPECT_TRUE(Run());
  EXPECT_EQ(thread_.Offset, start + 7);
  EXPECT_EQ(game_.pendingMap, 0x4002);
  EXPECT_EQ(game_.pendingEntry, 1);
  EXPECT_EQ(game_.pendingKind, 8);
  EXPECT_TRUE(game_.pendingSave);
}

TEST_F(SceneCommandTest, StartEndingRequestsTheStaffRollAndAnUnsavedChange) {
  LoadScene(Scene("main: StartEnding 0x4009, 0\n Return"));
  EXPECT_TRUE(Run());
  EXPECT_TRUE(game_.staffRollRequest);
  EXPECT_EQ(game_.pendingMap, 0x4009);
  EXPECT_EQ(game_.pendingEntry, 0);
  EXPECT_EQ(game_.pendingKind, 16);
  EXPECT_FALSE(game_.pendingSave);
}

TEST_F(SceneCommandTest, AutoSaveWritesSlotZeroAndIgnoresAFailure) {
  LoadScene(Scene("main: AutoSave\n Return"));
  ASSERT_FALSE(Run());
  EXPECT_EQ(SavedLeaderVec(), ActorRec(0).Vec);

  LoadScene(Scene("main: AutoSave\n StartEventScript other\n Return"));
  SaveFolder = "/proc/no-such-folder";
  qrvtest::StderrCapture capture;
  EXPECT_NO_THROW(Run());
  // The thread went on past the failed save, which said why in one line.
  EXPECT_NE(State().EventScript.Offset, 0);
  EXPECT_EQ(capture.Text(),
            "qrvwin: cannot save /proc/no-such-folder/000.sav: No such file or directory\n");
}

TEST_F(SceneCommandTest, QuitReturnsToTheTitleAfterTwoSeconds) {
  LoadScene(Scene("main: Quit\n Return"));
  State().SystemFlag = 0;
  const std::uint32_t before = host::NowMs();
  EXPECT_TRUE(Run());
  EXPECT_TRUE(ReturnToTitle);
  EXPECT_EQ(State().SystemFlag & 4u, 4u);
  EXPECT_EQ(host::NowMs() - before, 2000u);
}

// ---- Battles ----------------------------------------------------------------------------------

TEST_F(SceneCommandTest, StartBattleSubstitutesMusicAndRunsTheBattle) {
  InstallBattle(1);
  LoadScene(
      Scene("main: StartBattle 5, 0x8000, -1, 0x8000, 3, 1, -2, 3, 4, 5, 6, 7, 8, 9, -10\n"
            " Return"));
  State().BattleBGMNo = 12;
  State().WinBGMNo = 13;
  State().LoseBGMNo = 14;
  Input.menuKeyLatch = 1;
  Engine().walkTarget = 9;
  void* const bottom = ArenaBottom();
  EXPECT_FALSE(Run());
  EXPECT_EQ(battles, std::vector<std::string>{"5 12 13 14 3 | 1 -2 3 4 5 6 7 8 9 -10"});
  EXPECT_EQ(Engine().result, 1);
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_EQ(latchDuringBattle, 0);
  EXPECT_EQ(Engine().walkTarget, -1);
  EXPECT_FALSE(ReturnToTitle);

  battles.clear();
  LoadScene(Scene("main: StartBattle 6, 40, 41, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n Return"));
  EXPECT_FALSE(Run());
  EXPECT_EQ(battles, std::vector<std::string>{"6 40 41 42 0 | 0 0 0 0 0 0 0 0 0 0"});
}

TEST_F(SceneCommandTest, ADefeatReturnsToTheTitle) {
  InstallBattle(2);
  LoadScene(Scene("main: StartBattle 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n Return"));
  const std::int32_t start = thread_.Offset;
  EXPECT_TRUE(Run());
  EXPECT_EQ(thread_.Offset, start + 31);
  EXPECT_EQ(Engine().result, 2);
  EXPECT_TRUE(ReturnToTitle);
  EXPECT_EQ(State().SystemFlag & 4u, 4u);
}

TEST_F(SceneCommandTest, WithoutABattleSystemNoBattleStarts) {
  LoadScene(
      Scene("main: StartBattle 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
            " StartEventScript other\n Return"));
  Engine().result = 7;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Run());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "battle 5: no battle system\n");
  EXPECT_EQ(Engine().result, 0);
  EXPECT_NE(State().EventScript.Offset, 0);
  EXPECT_FALSE(ReturnToTitle);
}

TEST_F(SceneCommandTest, BattleOpOutsideABattleReadsPastItsExpression) {
  LoadScene(
      Scene("main: BattleOp self, 4, 1, 2, 3, 4, 5, 6, 7, 8, [3 + 4]\n"
            " StartEventScript other\n Return"));
  Engine().result = 7;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 0);
  EXPECT_NE(State().EventScript.Offset, 0);
}

// ---- Trigger areas ----------------------------------------------------------------------------

TEST_F(SceneCommandTest, ATriggerThatStartsNothingLeavesTheActorAlone) {
  LoadScene(Scene("main: CheckTrigger\n Return\nnothing: Return",
                  ".trigger 20, 30, -1, 0, 1, 1, nothing\n"));
  PlaceLeader(20, 30, 6);
  ActorRec(0).PtnNo = 0;
  Engine().result = 9;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 0);
  EXPECT_EQ(ActorRec(0).PtnNo, 0);
  EXPECT_EQ(ActorRec(0).Vec, 6);
}

TEST_F(SceneCommandTest, ATriggerThatStartsAnEventHoldsTheActor) {
  struct Case {
    std::uint16_t flags;
    std::int32_t vec;
    std::int32_t placeModeBefore;
    std::int32_t facing;  // PtnNo afterwards
    std::int32_t placeModeAfter;
  };
  // Bit 7 never turns; a direction mask of exactly 8 faces right; otherwise the walking way.
  for (const Case c : {Case{0x80, 6, 0, 0, 2}, Case{0x80, 6, 3, 0, 3}, Case{0x08, 3, 0, 4, 2},
                       Case{0x00, 6, 1, 6, 2}}) {
    LoadScene(Scene("main: CheckTrigger\n Return\nevent: StartEventScript other\n Return",
                    ".trigger 20, 30, -1, " + std::to_string(c.flags) + ", 1, 1, event\n"));
    PlaceLeader(20, 30, c.vec);
    ActorRec(0).PtnNo = 0;
    game_.placeNameMode = c.placeModeBefore;
    EXPECT_FALSE(Run());
    EXPECT_EQ(Engine().result, 1) << c.flags;
    EXPECT_EQ(ActorRec(0).PtnNo, c.facing) << c.flags;
    EXPECT_EQ(ActorRec(0).Vec, -1);
    EXPECT_EQ(State().EventChr[0], 0);
    EXPECT_EQ(ActorRec(0).Script[0].Status & 2, 2);
    EXPECT_EQ(game_.placeNameMode, c.placeModeAfter) << c.flags;
  }
}

TEST_F(SceneCommandTest, ATriggerThatAsksForAMapChangeTurnsTheActor) {
  LoadScene(Scene("main: CheckTrigger\n Return\nleave: ChangeMap 0x4002, 0, 0, 0\n Return",
                  ".trigger 20, 30, -1, 8, 1, 1, leave\n"));
  PlaceLeader(20, 30, 4);
  ActorRec(0).PtnNo = 0;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
  EXPECT_EQ(ActorRec(0).PtnNo, 4);
  EXPECT_EQ(ActorRec(0).Vec, -1);
}

TEST_F(SceneCommandTest, AFrontTriggerTestsTheNextCellAndLeavesTheRecordAsItWas) {
  LoadScene(Scene("main: CheckTrigger\n Return\nevent: StartEventScript other\n Return",
                  ".trigger 20, 31, -1, 0x10, 1, 1, event\n"));
  PlaceLeader(20, 30, 6);
  Actor before;
  std::memcpy(static_cast<void*>(&before), &ActorRec(0), sizeof(Actor));
  const std::int32_t found = FindFrontTrigger(Engine(), game_, ActorRec(0));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(std::memcmp(&before, &ActorRec(0), sizeof(Actor)), 0);
  // Walking away from the area does not reach it.
  PlaceLeader(20, 30, 2);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 0);
}

// ---- Battle zones -----------------------------------------------------------------------------

// Sample battle 0 has its field at (100, 50).
TEST_F(SceneCommandTest, ACrossingZoneIsHitOnItsMiddleRows) {
  struct Case {
    std::int32_t y;
    std::int32_t vec;
    bool hit;
    std::int32_t facing;
  };
  for (const Case c : {Case{59, 6, true, 6}, Case{61, 2, true, 2}, Case{60, 6, false, -1},
                       Case{59, 2, false, -1}, Case{61, 6, false, -1}}) {
    LoadScene(Scene("main: CheckBattleZone\n Return\nz: Return", ".zone 0, 0x13, 0xFFFF, z\n"));
    PlaceLeader(110, c.y, c.vec);
    game_.placeNameMode = 0;
    Engine().result = 9;
    EXPECT_FALSE(Run());
    // The zone's script starts no event: nothing started, but the zone was met.
    EXPECT_EQ(Engine().result, 0);
    EXPECT_EQ(Engine().zoneFacing, c.facing) << c.y << " " << c.vec;
    EXPECT_EQ(game_.placeNameMode, c.hit ? 2 : 0) << c.y << " " << c.vec;
  }
}

TEST_F(SceneCommandTest, AZoneBattleSavesSuspendsFightsAndSetsItsFlag) {
  InstallBattle(1);
  LoadScene(Scene("main: CheckBattleZone\n Return", ".zone 1, 0, 77, 0\n"));
  PlaceLeader(110, 60, 6);
  State().BattleBGMNo = 12;
  State().WinBGMNo = 13;
  State().LoseBGMNo = 14;
  EXPECT_FALSE(Run());
  EXPECT_EQ(battles, std::vector<std::string>{"1 12 13 14 0 | -1 -1 -1 -1 -1 -1 -1 -1 -1 -1"});
  EXPECT_EQ(Engine().result, 1);
  EXPECT_EQ(suspendedDuringBattle, 2);
  EXPECT_EQ(ActorRec(0).Script[0].Status & 2, 0);
  EXPECT_EQ(ActorRec(0).Vec, -1);
  EXPECT_EQ(game_.GetFlag(77), 1);
  EXPECT_EQ(SavedLeaderVec(), -1);

  // The flag now set keeps the zone quiet.
  battles.clear();
  Start(Entry().initScript);
  PlaceLeader(110, 60, 6);
  EXPECT_FALSE(Run());
  EXPECT_EQ(battles, std::vector<std::string>{});
  EXPECT_EQ(Engine().result, 0);
}

TEST_F(SceneCommandTest, AZoneFlagOutsideTheFlagsIsAlwaysOnAndSetsNothing) {
  InstallBattle(1);
  LoadScene(Scene("main: CheckBattleZone\n Return", ".zone 1, 0, 5000, 0\n"));
  PlaceLeader(110, 60, 6);
  EXPECT_FALSE(Run());
  EXPECT_EQ(battles.size(), 1u);
  Start(Entry().initScript);
  PlaceLeader(110, 60, 6);
  EXPECT_FALSE(Run());
  EXPECT_EQ(battles.size(), 2u);
}

TEST_F(SceneCommandTest, AZoneBattleLostReturnsToTheTitle) {
  InstallBattle(2);
  LoadScene(Scene("main: CheckBattleZone\n Return", ".zone 1, 0, 0xFFFF, 0\n"));
  PlaceLeader(110, 60, 6);
  Run();
  EXPECT_TRUE(ReturnToTitle);
}

TEST_F(SceneCommandTest, WithoutABattleSystemAZoneIsNotHit) {
  LoadScene(Scene("main: CheckBattleZone\n Return", ".zone 1, 0, 0xFFFF, 0\n"));
  PlaceLeader(110, 60, 6);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Run());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Engine().result, 0);
  EXPECT_EQ(ActorRec(0).Vec, 6);
  EXPECT_EQ(game_.placeNameMode, 0);
  EXPECT_EQ(ActorRec(0).Script[0].Status & 2, 0);
}

// ---- Talking ----------------------------------------------------------------------------------

TEST_F(SceneCommandTest, TalkingStartsTheEventOnceUntilTheLeaderTouchedNothing) {
  LoadScene(
      Scene("main: TalkToFront\n Return\ntalk: Return", ".actor 20, 31, 0, 0, 0, 0, 0, talk\n"));
  PlaceLeader(20, 30, 6);
  ActorRec(1).Z = ActorRec(1).Ground = 0;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
  EXPECT_EQ(State().EventScript.Offset, ActorRec(1).EventScript.Offset);
  EXPECT_EQ(State().EventChr[0], 1);
  EXPECT_EQ(State().EventChr[1], 0);
  EXPECT_EQ(State().EventPtn[0], 2);
  EXPECT_EQ(ActorRec(0).PtnNo & 6, 6);
  EXPECT_EQ(ActorRec(0).Vec, -1);

  State().EventScript.Offset = 0;
  Start(Entry().initScript);
  PlaceLeader(20, 30, 6);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 0);

  // Walking into nothing forgets the actor.
  Start(Entry().initScript);
  PlaceLeader(20, 30, 2);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().lastTouchedActor, -1);
  Start(Entry().initScript);
  PlaceLeader(20, 30, 6);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
}

TEST_F(SceneCommandTest, AnActorThatDoesNotTurnKeepsItsFacing) {
  LoadScene(
      Scene("main: TalkToFront\n Return\ntalk: Return", ".actor 20, 31, 0, 0, 0, 4, 0, talk\n"));
  PlaceLeader(20, 30, 6);
  ActorRec(1).Z = ActorRec(1).Ground = 0;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
  EXPECT_EQ(State().EventPtn[0], -1);
}

// ---- Field control ----------------------------------------------------------------------------

TEST_F(SceneCommandTest, TheMenuKeyOpensTheCampMenuButNotJustAfterAMessage) {
  LoadScene(Scene("main: FieldControl\n Return"));
  const std::int32_t start = thread_.Offset;
  const auto control = [&](KeyMask held, KeyMask pressed, KeyMask released) {
    Input.held = held;
    Input.pressed = pressed;
    Input.released = released;
    Start(start);
    Run();
    return Engine().result;
  };
  Input.menuKeyLatch = 0;
  EXPECT_EQ(control(KeyMask{1} << 28, 0, 0), 0);
  EXPECT_EQ(Input.menuKeyLatch, 1);
  EXPECT_EQ(control(0, KeyMask{1} << 29, 0), 0);
  EXPECT_EQ(Input.menuKeyLatch, 0);
  EXPECT_NE(Input.suppressed & 0x10800000u, 0u);

  Engine().messageEndTime = 1000;
  game_.frameCounterA = 1000 + 7680;
  Engine().result = 5;
  EXPECT_EQ(control(0, 0, KeyMask{1} << 23), 5);
  EXPECT_FALSE(game_.menuRequest);
  game_.frameCounterA = 1000 + 30720;
  EXPECT_EQ(control(0, 0, KeyMask{1} << 23), 1);
  EXPECT_TRUE(game_.menuRequest);
}

TEST_F(SceneCommandTest, TheMenuKeyLatchIsClearedByAMapChange) {
  LoadScene(Scene("main: Return"));
  Input.menuKeyLatch = 1;
  game_.RequestMapChange(static_cast<std::int32_t>(kSceneFile), 0, 0, false);
  game_.ChangeMap();
  EXPECT_EQ(Input.menuKeyLatch, 0);
}

// The place-name caption after a change inside the same town: entry 0's entry script asks for
// it to stay, entry 1's asks for nothing.
TEST_F(SceneCommandTest, AnEntryScriptKeepsThePlaceNameCaptionOpen) {
  LoadScene(
      ".scene 0, 0x3001, 0x3002, 0x3003, 17, 1\n"
      ".string \"Hill\"\n"
      ".entry 20, 30, 0, 6, 0, 127, 0, 99, chips, patterns, main, stay, 0\n"
      ".entry 20, 30, 0, 6, 0, 127, 0, 99, chips, patterns, main, plain, 0\n"
      "main: Return\n"
      "stay: SetPlaceNameMode 1\n Return\n"
      "plain: Return\n"
      "chips: .chips 0, 1\n"
      "patterns: .patterns 0, 1\n");
  WindowManager& windows = *game_.windowManager;
  const auto caption = [&windows]() -> PlaceNameWindow* {
    for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
      if (auto* w = dynamic_cast<PlaceNameWindow*>(windows.WindowAt(slot))) return w;
    }
    return nullptr;
  };
  const auto changeTo = [this](std::int32_t entry) {
    game_.RequestMapChange(static_cast<std::int32_t>(kSceneFile), entry, 0, false);
    ASSERT_TRUE(game_.ChangeMap());
  };

  changeTo(1);
  EXPECT_EQ(game_.placeNameMode, 0);
  EXPECT_EQ(caption(), nullptr);

  changeTo(0);
  EXPECT_EQ(game_.placeNameMode, 1);
  ASSERT_NE(caption(), nullptr);
  // Long past the caption's three seconds it is still open.
  for (int frame = 0; frame < 3; ++frame) {
    State().Time += 46080;
    windows.Tick();
  }
  EXPECT_NE(caption(), nullptr);
  // Once the mode is back to 0 the time already passed closes it.
  game_.placeNameMode = 0;
  windows.Tick();
  windows.Tick();
  EXPECT_EQ(caption(), nullptr);
}

TEST_F(SceneCommandTest, FieldControlTakesNoInputWhileAWindowIsOpen) {
  LoadScene(Scene("main: FieldControl\n Return"));
  NoticeWindow* notice = NewWindow<NoticeWindow>("x", true, -1, -1);
  ASSERT_NE(notice, nullptr);
  OpenWindow(notice);
  Input.held = KeyMask{1} << 28;
  Input.menuKeyLatch = 0;
  Engine().result = 0;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
  // Nothing else of the field control ran.
  EXPECT_EQ(Input.menuKeyLatch, 0);
  CloseWindow(notice);
}

TEST_F(SceneCommandTest, APanelButtonClickIsTakenBeforeTheMenuKey) {
  LoadScene(Scene("main: FieldControl\n Return"));
  ASSERT_NE(game_.statusPanel, nullptr);
  Engine().walkTarget = 7;
  Engine().lastPicked = 3;
  Engine().cellWalk = 1;
  // A click on button 1 of the bar, with the menu key released long after the last message.
  Input.pointer = POINT{80, 460};
  Input.held = 0;
  Input.pressed = KeyMask{1} << 32;
  Input.released = KeyMask{1} << 23;
  Input.menuKeyLatch = 0;
  game_.frameCounterA = 100000;
  Engine().messageEndTime = 0;
  Engine().result = 0;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
  EXPECT_TRUE(game_.menuPageRequest[1]);
  EXPECT_FALSE(game_.menuPageRequest[0]);
  EXPECT_FALSE(game_.menuRequest);
  EXPECT_EQ(Engine().walkTarget, -1);
  EXPECT_EQ(Engine().lastPicked, -1);
  EXPECT_EQ(Engine().cellWalk, 0);

  // The pointer outside the bar: the same release opens the camp menu.
  Input.pointer = POINT{300, 200};
  Start(Entry().initScript);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 1);
  EXPECT_TRUE(game_.menuRequest);
}

TEST_F(SceneCommandTest, TheMenuKeyLatchIsClearedByThePanelsMessageMode) {
  LoadScene(Scene("main: Return"));
  ASSERT_NE(game_.statusPanel, nullptr);
  Input.menuKeyLatch = 1;
  ASSERT_TRUE(game_.statusPanel->BeginMessage());
  EXPECT_EQ(Input.menuKeyLatch, 0);
  game_.statusPanel->EndMessage();
}

TEST_F(SceneCommandTest, TalkingDiagonallyReachesOnlyTheNeighbouringColumn) {
  LoadScene(
      Scene("main: TalkToFront\n Return\ntalk: Return", ".actor 22, 31, 0, 0, 0, 0, 0, talk\n"));
  // Walking down-right from (20, 30): the actor found in front stands two columns off, a row
  // down.
  PlaceLeader(20, 30, 5);
  ActorRec(1).Z = ActorRec(1).Ground = 0;
  ASSERT_EQ(game_.FindActorAt(ActorRec(0), 21, 31, 0), 1);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Engine().result, 0);
  EXPECT_EQ(State().EventScript.Offset, 0);
}

TEST_F(SceneCommandTest, AZoneWithABattleOutsideTheTableIsTheScenesDataError) {
  InstallBattle(1);
  LoadScene(Scene("main: CheckBattleZone\n Return", ".zone 999, 0, 0xFFFF, 0\n"));
  PlaceLeader(110, 60, 6);
  EXPECT_THROW(Run(), DataError);
  EXPECT_EQ(battles, std::vector<std::string>{});
}

// One dispatch of each command, with operands that neither jump, yield nor wait, leaves the
// thread at the next command.
TEST_F(SceneCommandTest, EveryCommandEndsWhereTheAssemblerPutTheNext) {
  const char* const commands[] = {
      "StartMapEffects",
      "SendEffectMessage 1, 2, 3, 4, 5",
      "SetTone 0",
      "TransitionCross 1, 2",
      "TransitionOut 1, 2, 0",
      "TransitionIn 1",
      "SetPlaceNameMode 2",
      "CallExtension self, 0, 1, 2, 3, 4, 5, 6, 7, 8",
      "SetScreenFill 1, 2, 3, 4",
      "TransitionSlide 1, 2, 0",
      "SetChannelMultiply 1, 2, 3",
      "AddEffect 1",
      "SendEffectMessageWork 1, 2, 3, 4, 5",
      "SetFrameRate 1",
      "RestoreFrameRate",
      "ChangeMap 0x4002, 1, 0, 0",
      "AutoSave",
      "StartBattle 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15",
      "FieldControl",
      "CheckTrigger",
      "CheckBattleZone",
      "TalkToFront",
      "BattleOp self, 1, 1, 2, 3, 4, 5, 6, 7, 8",
      "BattleOp self, 4, 1, 2, 3, 4, 5, 6, 7, 8, [1 + 2]",
      "StartEnding 0x4002, 1",
  };
  LoadScene(Scene("main: Return"));
  for (const char* command : commands) {
    const qrvtools::AssembleResult alone = qrvtools::Assemble(command, "one.qs");
    ASSERT_TRUE(alone.ok) << command << alone.ErrorText();
    LoadScene(Scene(std::string("main: ") + command + "\n Return"));
    PlaceLeader(20, 30, -1);
    const std::int32_t start = thread_.Offset;
    const int opcode = alone.bytes[0];
    const ScriptOp op = Engine().Ops().Find(opcode);
    ASSERT_NE(op, nullptr);
    op(Engine(), thread_);
    EXPECT_FALSE(Engine().Faulted()) << command;
    EXPECT_EQ(thread_.Offset, start + static_cast<std::int32_t>(alone.bytes.size())) << command;
  }
}

}  // namespace
}  // namespace sceneops
