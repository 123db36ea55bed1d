/*
 * Drives the battle's command input with scripted keys, clicks and checks, then compares the
 * orders, return values, sounds and markers that result. A test body queues steps on an
 * InputBattle, each tied to what should be on screen, and then calls a prompting method such as
 * CommandInput, UnitCommand, AskRetreat or ChooseTargets, which uses up the steps while it waits.
 * The script therefore has to be in place before the call and has to lead the prompt to its end.
 * Script starts a new list of steps, while Append adds to the current one.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/battle/hud/battle_gauge.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/input/command_ring.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/turns/turn_support.h"
#include "game/core/state/game_state.h"
#include "game/menus/status_panel.h"
#include "tests/game/battle/input/input_fixture.h"
#include "tools/battle_writers/motion_library.h"

namespace {

using namespace inputtest;

// Sound numbers, looked up with CountInputSound to tell how the input answered a key or click.
constexpr std::int32_t kDecide = 0x7000;
constexpr std::int32_t kCancel = 0x7001;
constexpr std::int32_t kBuzzer = 0x7002;
constexpr std::int32_t kMoved = 0x7004;
// Written as byte escapes, so the comparison with the window's prompt does not depend on the
// encoding of this source file.
const std::string kRetreatQuestion = "\xCA\xC7\xB7\xF1\xB3\xB7\xCD\xCB\xA3\xBF";

// The screen point of map cell (x, y)'s middle.
POINT CellOnScreen(std::int32_t x, std::int32_t y) {
  const Map* map = Game::Instance()->scene;
  // A cell is 16 map pixels wide and high, and 8 more reaches its middle: cell (25, 20) is map
  // point (408, 328) before the scroll is applied.
  return MapToScreen(x * 16 + 8, y * 16 + 8, map->scrollX, map->scrollY);
}

// Return on the first question takes the row it opens on, which is "no", so the ring comes back.
// On the second question Up moves to "yes" before Return.
TEST(CommandInputTest, CancellingTheFirstRingAsksToRetreatNoBringsTheRingBackYesRetreats) {
  InputBattle b;
  std::int32_t result = -1;
  std::int32_t startRow = -1;
  std::string prompt;
  int rings = 0;
  b.Run([&](Battle& battle) {
    b.Script({
        Check(Shown::kRing, [&] { ++rings; }),
        Key(Shown::kRing, kDikEscape),
        Check(Shown::kQuestion,
              [&] {
                // Read before any key reaches the question, so the result field still holds the
                // row the window started on.
                const SelectWindow* q = OpenQuestion();
                startRow = q->params->result;
                prompt = q->prompt;
              }),
        Key(Shown::kQuestion, kDikReturn),
        Check(Shown::kRing, [&] { ++rings; }),
        Key(Shown::kRing, kDikEscape),
    });
    b.Append(Wait(Shown::kQuestion, 10));
    b.Append({Key(Shown::kQuestion, kDikUp), Key(Shown::kQuestion, kDikReturn)});
    result = battle.CommandInput();
    // Six steps in the script, ten from Wait and two more appended make 18. A lower count would
    // mean that CommandInput returned before the whole dialogue was played.
    EXPECT_EQ(b.StepsRun(), 18u);
  });
  EXPECT_EQ(result, Battle::kRetreat);
  EXPECT_EQ(rings, 2);
  EXPECT_EQ(startRow, 1);
  EXPECT_EQ(prompt, kRetreatQuestion);
  EXPECT_GE(CountInputSound(kCancel), 2);
}

// With "yes" disabled, Up and Return leave the question open, and only the Escape that follows
// ends it with 0.
TEST(CommandInputTest, TheSpecialBattleRefusesYes) {
  InputBattle b;
  std::int32_t result = -1;
  std::uint32_t mask = 0;
  bool stillOpen = false;
  b.Run([&](Battle& battle) {
    battle.special = 1;
    b.Script({
        Check(Shown::kQuestion, [&] { mask = OpenQuestion()->enabledMask; }),
    });
    b.Append(Wait(Shown::kQuestion, 10));
    b.Append({
        Key(Shown::kQuestion, kDikUp),
        Key(Shown::kQuestion, kDikReturn),
        Check(Shown::kQuestion, [&] { stillOpen = true; }),
        Key(Shown::kQuestion, kDikEscape),
    });
    result = battle.AskRetreat(true, false);
  });
  // Bit n of the mask enables row n: 0b10 leaves row 1, "no", and switches off row 0, "yes".
  EXPECT_EQ(mask, 0b10u);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, 0);
}

// The second argument only lets a latched cancel count. No cancel has been latched here, so the
// call returns 0 without opening a window.
TEST(CommandInputTest, NoRetreatQuestionWithoutCancelOrTheLatch) {
  InputBattle b;
  b.Run([&](Battle& battle) {
    EXPECT_EQ(battle.AskRetreat(false, true), 0);
    EXPECT_EQ(OpenQuestion(), nullptr);
  });
}

// Clicks on the field: an enemy that is no valid target, the same enemy once it is one, and
// what the ring leaves behind.
TEST(CommandInputTest, ClickingAnEnemyAttacksItOnlyWhenItIsAValidTarget) {
  InputBattle b;
  std::int32_t result = 0;
  bool stayed = false;
  int buzzers = 0;
  std::int32_t marked = 0;
  b.Run([&](Battle& battle) {
    BattleUnit& enemy = *battle.units[8];
    // Hiding the enemy makes it an invalid target while it keeps its place, so both clicks can use
    // the same screen point.
    enemy.flags |= kUnitHidden;
    const POINT at = UnitOnScreen(battle, 8);
    GameState& state = *Game::Instance()->state;
    const std::uint32_t time = state.Time;
    // Arbitrary waits that differ from each other. If the clock ran while the ring was open, they
    // would no longer read 77 and 55 afterwards.
    enemy.atWait = 77;
    battle.units[0]->atWait = 55;
    // A zero-size allocation returns the arena's current position without taking space. Getting
    // the same pointer again at the end shows that the input released what it allocated.
    void* const mark = ArenaAlloc(0);
    b.Script({
        Check(Shown::kRing,
              [&] {
                // The unit's row is marked while its ring is open.
                ASSERT_NE(battle.hud, nullptr);
                // A failed ASSERT inside a step returns from this lambda only, not from the test.
                // The mark then stays 0 and the check after the run fails too.
                ASSERT_NE(battle.hud->panel, nullptr);
                marked = battle.hud->panel->cardMarks[0];
              }),
        PointAt(Shown::kRing, at),
        ClickAt(Shown::kRing, at),
        Check(Shown::kRing,
              [&] {
                // Taken between the two clicks: the refused one must have left the ring open and
                // buzzed once. Clearing the hidden flag here makes the next click valid.
                stayed = RingOpen();
                buzzers = CountInputSound(kBuzzer);
                battle.units[8]->flags &= ~kUnitHidden;
              }),
        ClickAt(Shown::kRing, at),
    });
    result = battle.UnitCommand(0);

    // A click on an enemy becomes the unit's default action against slot 8, to be approached
    // first, without a choice from the ring.
    const BattleCommand& c = battle.units[0]->command;
    EXPECT_EQ(c.kind, kCommandDefault);
    EXPECT_EQ(c.targetMode, kModeApproach);
    EXPECT_EQ(c.targetSlot, 8);
    EXPECT_EQ(c.actionId, turns::DefaultAction(*battle.units[0]));
    // The clock stood while the ring was open.
    EXPECT_EQ(state.Time, time);
    EXPECT_EQ(enemy.atWait, 77);
    EXPECT_EQ(battle.units[0]->atWait, 55);
    // Nothing the input showed stays.
    for (const int m : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
      EXPECT_NE(battle.markers[m].actor.Status & kHiddenStatus, 0) << "marker " << m;
    }
    // The flags are gathered over the whole map, so a single cell still marked with bit 8 fails
    // the test.
    bool flagged = false;
    for (const MapCell& cell : Game::Instance()->scene->cells) flagged |= (cell.cellFlags & 8) != 0;
    EXPECT_FALSE(flagged);
    ASSERT_NE(battle.hud, nullptr);
    for (const std::int32_t m : battle.hud->status.highlight) EXPECT_EQ(m, 0);
    // The panel had to exist while the ring was open but may be gone by now, hence the guard.
    if (battle.hud->panel != nullptr) {
      for (const std::int32_t m : battle.hud->panel->cardMarks) EXPECT_EQ(m, 0);
    }
    EXPECT_EQ(enemy.gauge->visible, 0);
    EXPECT_EQ(ArenaAlloc(0), mark);
  });
  EXPECT_EQ(result, Battle::kFieldCommand);
  EXPECT_TRUE(stayed);
  EXPECT_NE(marked, 0);
  EXPECT_EQ(buzzers, 1);
  EXPECT_GE(CountInputSound(kDecide), 1);
}

TEST(CommandInputTest, ClickingTheFloorWalksToTheCellAtItsGridHeight) {
  InputBattle b;
  std::int32_t result = 0;
  std::int32_t height = -1;
  b.Run([&](Battle& battle) {
    // The expected height comes from the battle's own grid before the ring opens. The check that
    // it is above 0 at the end keeps a failed or flat lookup from passing as a match.
    height = battle.FindCellHeight(25, 20, 78);
    const POINT at = CellOnScreen(25, 20);
    b.Script({PointAt(Shown::kRing, at), ClickAt(Shown::kRing, at)});
    result = battle.UnitCommand(0);
    const BattleCommand& c = battle.units[0]->command;
    EXPECT_EQ(c.kind, kCommandMove);
    EXPECT_EQ(c.targetMode, kModeCellHold);
    EXPECT_EQ(c.targetX, 25);
    EXPECT_EQ(c.targetY, 20);
    EXPECT_EQ(c.targetZ, height);
  });
  EXPECT_EQ(result, Battle::kFieldCommand);
  EXPECT_GT(height, 0);
}

TEST(CommandInputTest, KeysTurnTheRingTowardTheKeyCursor) {
  InputBattle b;
  std::int32_t before = -1;
  std::int32_t after = -1;
  std::int32_t cursor = -1;
  b.Run([&](Battle& battle) {
    // Command set 3: six icons.
    battle.units[0]->stats.SetWord(CharacterStats::kCommandSetWord, 3);
    // Marker 7 serves as a sample icon: its position after the first key must differ from that
    // after the second, which shows that the ring really turned.
    b.Script({
        Key(Shown::kRing, kDikRight),
        Check(Shown::kRing, [&] { before = battle.markers[7].actor.DispPosX; }),
        Key(Shown::kRing, kDikRight),
        Check(Shown::kRing, [&] { after = battle.markers[7].actor.DispPosX; }),
        Key(Shown::kRing, kDikEscape),
    });
    EXPECT_EQ(battle.UnitCommand(0), Battle::kRingCancelled);
    // The cursor is kept per unit and outlives the cancelled ring. Two presses of Right take it
    // from 0 to 2.
    cursor = battle.ringCursor[0];
  });
  EXPECT_NE(before, after);
  EXPECT_EQ(cursor, 2);
  EXPECT_GE(CountInputSound(kMoved), 2);
}

TEST(CommandInputTest, TheRingCentreStaysInsideTheView) {
  InputBattle b;
  b.Run([&](Battle& battle) {
    CommandRing ring;
    // RingLayout has to fill the ring before OpenRing uses it. OpenRing then works out the centre
    // afresh from the unit's position, so one ring serves all three cases.
    battle.RingLayout(0, ring);
    Actor& unit = battle.units[0]->actor.actor;
    const std::int32_t left = battle.view[0] * 16;
    const std::int32_t top = battle.view[1] * 16;
    struct Case {
      std::int32_t x, y, cx, cy;
    } cases[] = {
        {left, top, left + 56, top + 56},
        {left + 600, top + 400, left + 456, top + 264},
        {left + 200, top + 200, left + 216, top + 164},
    };
    // The free centre lies 16 right of and 36 above the unit: (200, 200) gives (216, 164). It is
    // then held within 56..456 across and 56..264 down from the view's corner, so (0, 0) would
    // give (16, -36) and becomes (56, 56), and (600, 400) would give (616, 364) and becomes (456,
    // 264).
    for (const Case& c : cases) {
      unit.DispPosX = c.x;
      unit.DispPosY = c.y;
      unit.Status |= 0x20000;
      battle.OpenRing(0, ring);
      EXPECT_EQ(ring.centreX, c.cx) << c.x;
      EXPECT_EQ(ring.centreY, c.cy) << c.y;
      EXPECT_EQ(ring.radius, 37);
      EXPECT_EQ(ring.blend, 3);
    }
  });
}

// A magic of effect kind 29 stops the unit's AT: the question, the flash, and the ring again.
void AtStopScript(InputBattle& b, Battle& battle, std::uint32_t& flashFrames) {
  BattleUnit& unit = *battle.units[0];
  // One use only, so the callers can see that the magic was really spent.
  GiveSpell(unit, 0, kAtStopSpell, 1);
  unit.atWait = 100;
  // The steps run after this function has returned, so a plain local would be gone by then. The
  // flashFrames reference is fine because it names a variable of the calling test.
  static std::uint32_t started = 0;
  Step yes = Key(Shown::kQuestion, kDikReturn);
  yes.then = [] { started = Game::Instance()->frameCounterA; };
  b.Script({Key(Shown::kRing, kDikReturn)});
  b.Append(Wait(Shown::kMagicList, 10));
  // The first Down lands on the first row of the list, which is the magic given above.
  b.Append({Key(Shown::kMagicList, kDikDown), Key(Shown::kMagicList, kDikReturn)});
  b.Append(Wait(Shown::kQuestion, 10));
  // The frame counter advances by 256 per frame, so the difference is divided to get frames:
  // 153600 is 600 frames. Counting runs from the answer "yes" to the first step at the reopened
  // ring.
  b.Append({
      yes,
      Check(Shown::kRing, [&] { flashFrames = (Game::Instance()->frameCounterA - started) / 256; }),
      Key(Shown::kRing, kDikEscape),
  });
}

TEST(CommandInputTest, AnAtStopLeavesTheUnitReadyWithoutACommand) {
  InputBattle b;
  std::uint32_t flashFrames = 0;
  b.Run([&](Battle& battle) {
    AtStopScript(b, battle, flashFrames);
    // The magic itself gives no order. The ring opens again, and the script's closing Escape is
    // what produces this result.
    EXPECT_EQ(battle.UnitCommand(0), Battle::kRingCancelled);
    const BattleUnit& unit = *battle.units[0];
    // The wait of 100 is put aside in atSaved and the running wait drops to 0, which is what makes
    // the unit ready.
    EXPECT_EQ(unit.atSaved, 100);
    EXPECT_EQ(unit.atWait, 0);
    EXPECT_NE(unit.flags & kUnitAtStopped, 0u);
    EXPECT_EQ(unit.command.kind, kCommandNone);
    EXPECT_EQ(unit.MagicUsesLeft(kAtStopSpell), 0);
  });
  EXPECT_EQ(CountInputSound(0x706F), 1);
  // The flash ends with its own motion here, far below the 600 frame limit tested further down.
  EXPECT_LT(flashFrames, 100u);
}

// The flash's patterns lie in the shared pattern file the marker sheet draws from: no draw of
// it is skipped.
TEST(CommandInputTest, TheAtStopFlashDrawsFromTheMarkerSheet) {
  InputBattle b;
  std::uint32_t flashFrames = 0;
  std::int32_t skipped = -1;
  b.Run([&](Battle& battle) {
    AtStopScript(b, battle, flashFrames);
    EXPECT_EQ(battle.UnitCommand(0), Battle::kRingCancelled);
    skipped = battle.markerSheet->skippedDraws;
  });
  // Without this check, zero skipped draws would also be reported if the flash had never been
  // shown.
  EXPECT_GT(flashFrames, 0u);
  EXPECT_EQ(skipped, 0);
}

TEST(CommandInputTest, AFlashWhoseMotionNeverEndsStopsAfter600Frames) {
  InputBattle b;
  // Routine 7 of this library cycles forever.
  std::string source = qrvtools::MotionLibrarySource();
  const std::string once = "7 => once";
  // Guards the replace below, which would throw if the text were not found.
  ASSERT_NE(source.find(once), std::string::npos);
  source.replace(source.find(once), once.size(), "7 => idle");
  const qrvtools::MotionLibrary library = qrvtools::AssembleMotionLibrary(source);
  // The changed library goes into the archives before Run, so the battle starts with it.
  b.fixture().archives().Set(qrvtools::kMotionCompanionFiles[1],
                             qrvtools::ArchiveEntry::Packed(library.motions));
  std::uint32_t flashFrames = 0;
  b.Run([&](Battle& battle) {
    AtStopScript(b, battle, flashFrames);
    EXPECT_EQ(battle.UnitCommand(0), Battle::kRingCancelled);
    EXPECT_EQ(battle.units[0]->atWait, 0);
    EXPECT_NE(battle.units[0]->flags & kUnitAtStopped, 0u);
  });
  // The limit ends the flash at 600 frames. The slack up to 700 covers the frames between the
  // answer, the flash and the reopened ring.
  EXPECT_GE(flashFrames, 600u);
  EXPECT_LT(flashFrames, 700u);
}

// Aiming by range kind: no selector for the user itself and a buzzer for an action without a
// range; the selectors confirm their first choice (the summon cell a few cells off the user).
TEST(ChooseTargetsTest, EachRangeKindAimsItsWay) {
  InputBattle b;
  b.Run([&](Battle& battle) {
    struct Case {
      std::uint16_t spell;
      bool chosen;
      std::int32_t mode;
      std::int32_t target;
      int stepsAside;
    } cases[] = {
        {kNoRangeSpell, false, -1, -1, 0},       {kFoeSpell, true, kModeApproach, 8, 0},
        {kSelfSpell, true, kModeApproach, 0, 0}, {kCentreSpell, true, kModeCell, -1, 0},
        {kAreaSpell, true, kModeCell, -1, 0},    {kFieldSpell, true, kModeCell, -1, 0},
        {kJumpSpell, true, kModeCell, -1, 0},    {kSummonSpell, true, kModeCell, -1, 4},
    };
    for (const Case& c : cases) {
      // Clears the order of the previous case, so that a refused action cannot be judged by an old
      // command.
      battle.SetCommand(0, kCommandNone, -1, -1, -1, kModeIdle, 0, 0, 0);
      std::vector<Step> steps;
      // The summon cell has to lie off the user, so four presses of Up move it away before Return
      // confirms. The other selectors accept their first choice.
      for (int i = 0; i < c.stepsAside; ++i) steps.push_back(Key(Shown::kAnything, kDikUp));
      steps.push_back(Key(Shown::kAnything, kDikReturn));
      b.Script(steps);
      // Sounds add up over the whole run, so each case compares against the count taken just
      // before it.
      const int buzzers = CountInputSound(kBuzzer);
      EXPECT_EQ(battle.ChooseTargets(0, kCommandMagic, c.spell, -1), c.chosen) << c.spell;
      const BattleCommand& command = battle.units[0]->command;
      if (!c.chosen) {
        EXPECT_EQ(command.kind, kCommandNone) << c.spell;
        EXPECT_EQ(CountInputSound(kBuzzer), buzzers + 1) << c.spell;
        continue;
      }
      EXPECT_EQ(command.kind, kCommandMagic) << c.spell;
      EXPECT_EQ(command.actionId, c.spell) << c.spell;
      EXPECT_EQ(command.targetMode, c.mode) << c.spell;
      // Actions aimed at a cell carry no unit and leave the slot at -1. The foe magic names slot 8
      // and the self magic slot 0.
      EXPECT_EQ(command.targetSlot, c.target) << c.spell;
    }
  });
}

TEST(ChooseTargetsTest, ASelfMagicFromTheListBecomesACommandOnTheUnit) {
  InputBattle b;
  std::int32_t result = 0;
  b.Run([&](Battle& battle) {
    GiveSpell(*battle.units[0], 0, kSelfSpell, 2);
    // The second row of the list: two presses of Down reach it, and one Up returns to the self
    // magic.
    GiveSpell(*battle.units[0], 1, kNoRangeSpell, 2);
    bool reopened = false;
    b.Script({Key(Shown::kRing, kDikReturn)});
    b.Append(Wait(Shown::kMagicList, 10));
    b.Append({
        // The magic without a range is refused and the list stays.
        Key(Shown::kMagicList, kDikDown),
        Key(Shown::kMagicList, kDikDown),
        Key(Shown::kMagicList, kDikReturn),
        Check(Shown::kMagicList, [&] { reopened = true; }),
        Key(Shown::kMagicList, kDikUp),
        Key(Shown::kMagicList, kDikReturn),
    });
    result = battle.UnitCommand(0);
    EXPECT_TRUE(reopened);
    const BattleCommand& c = battle.units[0]->command;
    EXPECT_EQ(c.kind, kCommandMagic);
    EXPECT_EQ(c.actionId, kSelfSpell);
    EXPECT_EQ(c.targetSlot, 0);
    EXPECT_EQ(c.targetMode, kModeApproach);
  });
  // An order given through the ring returns 1, unlike a click on the field, which returns
  // kFieldCommand.
  EXPECT_EQ(result, 1);
  EXPECT_GE(CountInputSound(kBuzzer), 1);
}

TEST(UnitSelectionTest, KeysAfterThePointerResumeFromTheHighlightedUnit) {
  qrvtest::BattleFixtureOptions options;
  options.party = {{0, 0, 0}, {1, 1, 0}};
  InputBattle b({{30, 16}}, options);
  std::int32_t ringOn = -1;
  std::int32_t selectedAtStart = -1;
  b.Run([&](Battle& battle) {
    ASSERT_NE(battle.units[1], nullptr);
    // Both have orders, so only the selection opens a ring.
    for (const std::int32_t slot : {0, 1}) {
      battle.SetCommand(slot, kCommandStandBy, -1, -1, -1, kModeIdle, 0, 0, 0);
    }
    // Sets up the state left when unit 1 was highlighted and a key was pressed during the actions.
    // Selection must start from unit 1, not from slot 0.
    battle.highlighted = 1;
    battle.keyLatch = 1;
    Input.mouseMode = false;
    // A marker follows its unit by actor index. Subtracting the base of the battle's actors turns
    // that index back into a slot.
    const std::int32_t base = battle.GetActorBase();
    b.Script({
        Check(Shown::kAnything,
              [&] { selectedAtStart = battle.markers[0].actor.SyncActor - base; }),
        Key(Shown::kAnything, kDikReturn),
        Check(Shown::kRing, [&] { ringOn = battle.markers[0].actor.SyncActor - base; }),
        Key(Shown::kRing, kDikEscape),
    });
    EXPECT_EQ(battle.CommandInput(), 0);
    EXPECT_EQ(battle.keyLatch, 0);
    EXPECT_EQ(battle.highlighted, 1);
  });
  EXPECT_EQ(selectedAtStart, 1);
  EXPECT_EQ(ringOn, 1);
}

// The key that closes a prompt is used up with it: the actions that run on in the same frame
// latch nothing, so the clock runs on; a key pressed while they run still stops it.
TEST(PromptKeysTest, TheKeyThatClosesAPromptIsNotLatchedAgainWhileTheClockRuns) {
  qrvtest::BattleFixtureOptions options;
  options.party = {{0, 0, 0}, {1, 1, 0}};
  InputBattle b({{30, 16}}, options);
  b.Run([&](Battle& battle) {
    ASSERT_NE(battle.units[1], nullptr);
    struct Case {
      const char* what;
      std::vector<Step> steps;
      std::function<void()> prompt;
    } cases[] = {
        {"an order through the ring, the action list and the target",
         Then(Then({Key(Shown::kRing, kDikReturn)}, Wait(Shown::kMagicList, 10)),
              Then({Key(Shown::kMagicList, kDikReturn)},
                   Then(Wait(Shown::kNoRing, 4), {Key(Shown::kNoRing, kDikReturn)}))),
         [&] { EXPECT_EQ(battle.UnitCommand(0), 1); }},
        {"a ring cancelled",
         {Key(Shown::kRing, kDikEscape)},
         [&] { EXPECT_EQ(battle.UnitCommand(0), Battle::kRingCancelled); }},
        {"unit selection cancelled",
         {Key(Shown::kAnything, kDikEscape)},
         [&] {
           // Two candidates, slots 0 and 1; -1 means that none was chosen.
           EXPECT_EQ(battle.SelectUnit(0, {2, {0, 1}}), -1);
         }},
        {"the retreat question answered no",
         Then(Wait(Shown::kQuestion, 10), {Key(Shown::kQuestion, kDikReturn)}),
         [&] { EXPECT_EQ(battle.AskRetreat(true, false), 0); }},
    };
    for (Case& c : cases) {
      Input.mouseMode = false;
      battle.keyLatch = 0;
      battle.retreatLatch = 0;
      // The idle steps after the case's own give the following frames something harmless to poll.
      b.Script(Then(c.steps, Wait(Shown::kAnything, 20)));
      c.prompt();
      // The prompt must use up exactly its own steps and none of the idle ones. The first case has
      // 1 + 10 + 1 + 4 + 1 = 17.
      EXPECT_EQ(b.StepsRun(), c.steps.size()) << c.what;
      for (int i = 0; i < 4; ++i) battle.StepFrame(true);
      EXPECT_EQ(battle.keyLatch, 0) << c.what;
      EXPECT_EQ(battle.retreatLatch, 0) << c.what;

      b.Script(Then({Key(Shown::kAnything, kDikDown)}, Wait(Shown::kAnything, 20)));
      // The key may take a few frames to be polled, so the loop stops at the latch or after 20
      // frames at the latest.
      for (int i = 0; i < 20 && battle.keyLatch == 0; ++i) battle.StepFrame(true);
      EXPECT_EQ(battle.keyLatch, 1) << c.what;
    }
  });
}

// The pointer image of a presented frame: the ring's own while the ring waits, the battle's
// plain one while the clock runs.
TEST(CommandInputTest, TheRingShowsItsPointerImageAndTheBattleItsOwnOtherwise) {
  InputBattle b;
  std::vector<std::int32_t> ringImages;
  std::vector<std::int32_t> otherImages;
  b.fixture().onPresent = [&] {
    // Frames can be presented while no battle exists; they belong to neither list.
    if (CurrentBattle == nullptr) return;
    (RingOpen() ? ringImages : otherImages).push_back(Input.cursorId);
  };
  b.Run([&](Battle& battle) {
    b.Script(Wait(Shown::kRing, 4));
    b.Append({Key(Shown::kRing, kDikEscape)});
    b.Append(Wait(Shown::kQuestion, 4));
    b.Append({Key(Shown::kQuestion, kDikUp), Key(Shown::kQuestion, kDikReturn)});
    EXPECT_EQ(battle.CommandInput(), Battle::kRetreat);
  });
  // A loop over an empty list would pass without checking anything.
  ASSERT_FALSE(ringImages.empty());
  for (const std::int32_t image : ringImages) EXPECT_EQ(image, command_input::kInputPointer);
  ASSERT_FALSE(otherImages.empty());
  // Only the earliest frame is compared, because the frames of the retreat question are collected
  // in this list as well.
  EXPECT_EQ(otherImages.front(), 24) << "the opening's frames";
}

}  // namespace
