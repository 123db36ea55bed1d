// The field status panel: the typewriter and its tick, the cards and their gauges, change
// detection, money, the menu buttons, a panel without its background, and a message area
// shifted off the screen. Drawing is read from the fake screen's log of bitmap parts.
#include "game/menus/status_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "host/input_records.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

// Drives a status panel frame by frame and checks what it draws, types, sounds and writes into the
// shared input and game state. A fixture sets up four plain characters and an idle pointer, and
// each test then changes one input, runs some frames and compares the outcome with panel fields or
// with the log. Since the panel redraws just what changed, the log is cleared between steps so
// that an expectation covers only the latest frames. Message and select modes must be opened
// before use, and closing a message puts its offset back to zero.
constexpr std::uint64_t kBit18 = std::uint64_t{1} << 18;

class PanelTest : public MenuTest {
 protected:
  PanelTest() {
    WindowManager::SetInstance(manager);
    game_.backgroundPicture = 0x1000;
    game_.state->Time = 0;
    Input.pressed = 0;
    Input.suppressed = 0;
    // Outside the button bar, which covers x 0 to 160 from y 448 down, so no button is hovered
    // until a test moves the pointer there.
    Input.pointer = POINT{600, 100};
    std::fill_n(Input.keyStates, kKeyboardStateSize, std::uint8_t{0});
    // With a wait of 4 one character appears every fourth frame, and the frame counts in the
    // typing tests rest on this value.
    Settings.MessageWait = 4;
    Party& party = game_.state->Party;
    for (int i = 0; i < 4; ++i) {
      // Slot i holds character i, so changing CharacterStatus[i] changes card i.
      party.Who[i] = static_cast<std::uint8_t>(i);
      CharacterStatus& s = party.CharacterStatus[i];
      s.Level = 5;
      s.HP = s.MaxHP = 100;
      s.MP = s.MaxMP = 50;
    }
    // Replaces the real chip routine with one that logs only the position, which lets a test see
    // where a chip lands without needing its bitmap.
    ScreenTable.DrawChip = [](LockInfo*, std::int32_t x, std::int32_t y, const SpriteChip*,
                              const std::uint16_t*, std::int32_t) {
      worldtest::Log().Add("DrawChip " + std::to_string(x) + "," + std::to_string(y));
    };
    panel = ArenaNew<StatusPanel>();
  }

  // Runs `n` frames of the panel: the clock moves 256 units, then Update.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      game_.state->Time += 256;
      panel->Update();
    }
  }

  // The logged bitmap draws of one picture (by its size), as "x,y l,t,r,b".
  static Calls Parts(const std::string& size) {
    Calls parts;
    const std::string prefix = "DrawBitmap back ";
    for (const std::string& call : worldtest::Log().Calls()) {
      if (!call.starts_with(prefix)) continue;
      const std::string rest = call.substr(prefix.size());
      // After the prefix an entry has three fields parted by spaces: place, picture size, source
      // rectangle. From "16,368 512x160 0,0,126,80" a search for 512x160 keeps "16,368
      // 0,0,126,80". The size stands in for the picture's identity, so two pictures of equal size
      // would be mixed together.
      const std::size_t space = rest.find(' ');
      const std::size_t second = rest.find(' ', space + 1);
      if (rest.substr(space + 1, second - space - 1) != size) continue;
      parts.push_back(rest.substr(0, space) + " " + rest.substr(second + 1));
    }
    return parts;
  }
  static int Count(const Calls& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  // Counts over the whole test: clearing the drawing log does not reset it, so later expectations
  // include earlier ticks.
  int Ticks() const { return Count(sounds, "0x7003"); }

  worldtest::TestGame game_;
  StatusPanel* panel = nullptr;
};

TEST_F(PanelTest, WithMessageWaitZeroTheWholeMessageShowsInTheFirstFrameWithoutATick) {
  Settings.MessageWait = 0;
  ASSERT_TRUE(panel->BeginMessage());
  panel->SetMessage("ABCDEFGH");
  // Setting the text types nothing by itself; the first Update does, even with no wait.
  EXPECT_FALSE(panel->IsMessageDone());
  Frames(1);
  EXPECT_TRUE(panel->IsMessageDone());
  EXPECT_EQ(panel->typedSteps, 8);
  Frames(10);
  EXPECT_EQ(Ticks(), 0);
}

TEST_F(PanelTest, ACharacterEveryDelayFramesTicksEverySixAndTheSkipKeyTypesTheRest) {
  ASSERT_TRUE(panel->BeginMessage());
  panel->SetMessage("ABCDEFGHIJKLMNOPQRST");
  std::vector<int> steps;
  std::vector<int> ticks;
  for (int frame = 1; frame <= 12; ++frame) {
    Frames(1);
    steps.push_back(panel->typedSteps);
    ticks.push_back(Ticks());
  }
  // A character on frames 4, 8, 12; a tick on frames 6 and 12.
  EXPECT_EQ(steps, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
  EXPECT_EQ(ticks, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}));
  // The key is down for one frame only. The delay stays 0 after its release, so the skip holds for
  // the rest of the message.
  Input.pressed = kBit18;
  Frames(1);
  EXPECT_TRUE(panel->IsMessageDone());
  EXPECT_EQ(panel->delay, 0);
  Input.pressed = 0;
  Frames(1);
  EXPECT_EQ(panel->delay, 0);
}

TEST_F(PanelTest, AFullWidthSpaceDoesNotTick) {
  // The space lands on frame 8; frame 12 is the next tick frame and types 'B' after it.
  ASSERT_TRUE(panel->BeginMessage());
  // The bytes 0x81 0x40 are one full-width space in Shift-JIS. The literal is split because B and
  // C are hex digits and would otherwise be read as part of the \x40 escape.
  panel->SetMessage(
      "A\x81\x40"
      "BC");
  Frames(6);
  EXPECT_EQ(Ticks(), 1);
  Frames(2);
  EXPECT_FALSE(panel->tickFlag);
  Frames(4);
  EXPECT_TRUE(panel->tickFlag);
  EXPECT_EQ(Ticks(), 2);
  // Spaces alone: the first lands on the fourth frame and clears the flag, so the tick due on the
  // sixth is silent and the total stays at 2.
  panel->SetMessage("\x81\x40\x81\x40");
  Frames(6);
  EXPECT_FALSE(panel->tickFlag);
  EXPECT_EQ(Ticks(), 2);
}

struct GaugeCase {
  const char* name;
  std::uint16_t hp, maxHp, mp, maxMp;
  Calls expected;  // the gauge parts of card 0 (picture 4098, 288x54)
};

// The bar is 48 pixels wide, a fill from source x 48 followed by the empty rest. HP 0 still fills
// 1 column and HP 1 of 999 fills 2, since any HP above zero earns at least one pixel. Digits are 6
// wide and each look starts 64 further right in the picture: a 1 in the low look is at 64 + 6 =
// 70, a 0 in the zero look at 128. Values above 999 print as 999.
TEST_F(PanelTest, GaugesShowTheirFillLookAndDigits) {
  // Card 0: x0 = 21; HP gauge at (20, 410), MP gauge at (20, 422).
  const GaugeCase cases[] = {
      {"HP 1 of 999: one pixel, low look",
       1,
       999,
       0,
       0,
       {"39,397 80,16,96,25", "20,411 16,16,32,25", "39,412 48,32,50,38", "41,412 2,32,48,38",
        "102,410 70,0,76,10", "109,410 96,16,102,26", "116,410 54,0,60,10", "122,410 54,0,60,10",
        "128,410 54,0,60,10"}},
      {"HP 0: the zero look",
       0,
       50,
       0,
       0,
       {"39,397 80,16,96,25", "20,411 32,16,48,25", "39,412 48,32,49,38", "40,412 1,32,48,38",
        "102,410 128,0,134,10", "109,410 96,16,102,26", "122,410 30,0,36,10", "128,410 0,0,6,10"}},
      {"HP 1200 of 999: a full bar and 999",
       1200,
       999,
       1234,
       5,
       {"39,397 80,16,96,25", "20,411 0,16,16,25", "39,412 48,32,96,38", "90,410 54,0,60,10",
        "96,410 54,0,60,10", "102,410 54,0,60,10", "109,410 96,16,102,26", "116,410 54,0,60,10",
        "122,410 54,0,60,10", "128,410 54,0,60,10"}},
  };
  // Each case differs from the values before it, so change detection redraws card 0 every time.
  for (const GaugeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterStatus& s = game_.state->Party.CharacterStatus[0];
    s.HP = c.hp;
    s.MaxHP = c.maxHp;
    s.MP = c.mp;
    s.MaxMP = c.maxMp;
    worldtest::Log().Clear();
    Frames(1);
    // Card 0's label and HP gauge: x below 142, y 397..412.
    Calls hp;
    for (const std::string& part : Parts("288x54")) {
      const int x = std::stoi(part);
      const int y = std::stoi(part.substr(part.find(',') + 1));
      // The first case also draws the other three cards, and all cases draw the MP row at y 422
      // and below; both are left out here.
      if (x < 142 && y >= 397 && y <= 412) hp.push_back(part);
    }
    EXPECT_EQ(hp, c.expected);
  }
  // MP 1234 of 5: a full bar in the MP row and 999.
  const Calls parts = Parts("288x54");
  EXPECT_EQ(Count(parts, "39,424 96,32,144,38"), 1);
  EXPECT_EQ(Count(parts, "90,422 54,0,60,10"), 1);
}

TEST_F(PanelTest, OnlyTheChangedCardAndChangedMoneyAreDrawnAgain) {
  Frames(1);
  const Calls first = Parts("512x160");
  EXPECT_EQ(first, (Calls{"16,368 0,0,126,80", "142,368 126,0,256,80", "272,368 256,0,386,80",
                          "402,368 386,0,512,80"}));
  EXPECT_EQ(Parts("64x80").size(), 1u);
  worldtest::Log().Clear();
  Frames(1);
  EXPECT_TRUE(Parts("512x160").empty());
  EXPECT_TRUE(Parts("64x80").empty());
  // Card 2 starts at 16 + 126 + 130 = 272, and only its background should come back.
  game_.state->Party.CharacterStatus[2].MP = 7;
  Frames(1);
  EXPECT_EQ(Parts("512x160"), (Calls{"272,368 256,0,386,80"}));
  EXPECT_TRUE(Parts("64x80").empty());
  worldtest::Log().Clear();
  game_.state->Turel = 12;
  Frames(1);
  EXPECT_TRUE(Parts("512x160").empty());
  EXPECT_EQ(Parts("64x80"), (Calls{"560,368 0,0,64,80"}));
  // A marked card shows the lower look.
  worldtest::Log().Clear();
  panel->cardMarks[1] = 1;
  Frames(1);
  EXPECT_EQ(Parts("512x160"), (Calls{"142,368 126,80,256,160"}));
}

TEST_F(PanelTest, ACharacterOutsideTheTableAndAnEmptySlotDrawEmptyCards) {
  game_.state->Party.Who[1] = 20;
  game_.state->Party.Who[3] = Party::kEmptySlot;
  Frames(1);
  // A first cache entry of -1 marks a card drawn as empty, for an unknown character as well as for
  // an empty slot.
  EXPECT_EQ(panel->cardCaches[1][0], -1);
  EXPECT_EQ(panel->cardCaches[3][0], -1);
  // Backgrounds for all four, gauge labels for the two real members only.
  EXPECT_EQ(Parts("512x160").size(), 4u);
  EXPECT_EQ(Count(Parts("288x54"), "39,397 80,16,96,25"), 1);
  EXPECT_EQ(Count(Parts("288x54"), "299,397 80,16,96,25"), 1);
}

TEST_F(PanelTest, MessageModeBracketsAndTheKeysThatEndedIt) {
  // Starts at 2 because opening leaves 1 and closing leaves 0, so an untouched level can be told
  // from both.
  game_.state->CursorDispLevel = 2;
  Input.steerWithoutButton = true;
  // Closing when no message is open must change nothing: no keys suppressed, cursor level kept.
  panel->EndMessage();
  EXPECT_EQ(panel->mode, StatusPanel::kStatusMode);
  EXPECT_EQ(Input.suppressed, 0u);
  EXPECT_EQ(game_.state->CursorDispLevel, 2);
  EXPECT_TRUE(panel->BeginMessage());
  // A second opening is refused and must not touch the cursor level again.
  EXPECT_FALSE(panel->BeginMessage());
  EXPECT_EQ(game_.state->CursorDispLevel, 1);
  EXPECT_FALSE(Input.steerWithoutButton);
  panel->SetHorizontalOffset(8);
  panel->EndMessage();
  EXPECT_EQ(panel->mode, StatusPanel::kStatusMode);
  EXPECT_EQ(panel->offsetX, 0);
  EXPECT_EQ(game_.state->CursorDispLevel, 0);
  EXPECT_EQ(Input.suppressed, std::uint64_t{0xF} | std::uint64_t{1} << 23);
}

TEST_F(PanelTest, FunctionKeysAndButtonClicksRaiseMenuPageRequests) {
  // Two keys held together raise a single request, and keys alone make the poll return false,
  // unlike a click.
  Input.keyStates[0x3C] = kKeyHeld;
  Input.keyStates[0x3D] = kKeyHeld;
  EXPECT_FALSE(panel->PollMenuButtons());
  EXPECT_FALSE(game_.menuPageRequest[0]);
  EXPECT_TRUE(game_.menuPageRequest[1]);
  EXPECT_FALSE(game_.menuPageRequest[2]);
  // Cleared by hand so that the click below has to raise it again.
  game_.menuPageRequest[1] = false;
  std::fill_n(Input.keyStates, kKeyboardStateSize, std::uint8_t{0});
  // A click on button 1 (x 64..111 of the bar).
  Input.pointer = POINT{80, 460};
  Input.pressed = std::uint64_t{1} << 32;
  EXPECT_TRUE(panel->PollMenuButtons());
  EXPECT_TRUE(game_.menuPageRequest[1]);
  EXPECT_FALSE(game_.menuPageRequest[0]);
  EXPECT_EQ(panel->buttonStates[0], 0);
  EXPECT_EQ(panel->buttonStates[1], 1);
  EXPECT_EQ(Input.cursorId, 24);
  worldtest::Log().Clear();
  Frames(1);
  // The source row is the button's look, 32 pixels each: row 0 plain, row 32 for the button under
  // the pointer, row 64 inactive. A poll counts for one Update only, so the next frame without one
  // falls back to inactive, and the frame after that draws nothing.
  EXPECT_EQ(Parts("160x96"),
            (Calls{"0,448 0,0,64,32", "64,448 64,32,112,64", "112,448 112,0,160,32"}));
  // Not polled: the inactive look.
  worldtest::Log().Clear();
  Frames(1);
  EXPECT_EQ(Parts("160x96"),
            (Calls{"0,448 0,64,64,96", "64,448 64,64,112,96", "112,448 112,64,160,96"}));
  worldtest::Log().Clear();
  Frames(1);
  EXPECT_TRUE(Parts("160x96").empty());
}

TEST_F(PanelTest, ARedrawTypesTheSpeakerAndTheTypedPartAgain) {
  ASSERT_TRUE(panel->BeginMessage());
  panel->SetSpeaker("NAME");
  panel->SetMessage("ABCDEFGH");
  Frames(16);
  ASSERT_EQ(panel->typedSteps, 4);
  // A copy, since Redraw types through the same writer and has to bring it back to this place.
  const TextWriter before = panel->writer;
  const char* position = panel->messagePosition;
  worldtest::Log().Clear();
  panel->Redraw();
  // The message background again, the writer where it was.
  EXPECT_EQ(Parts("512x80"), (Calls{"16,368 0,0,512,80"}));
  EXPECT_EQ(panel->writer.cursorX, before.cursorX);
  EXPECT_EQ(panel->writer.cursorY, before.cursorY);
  EXPECT_EQ(panel->messagePosition, position);
  // The speaker line moved the message one line down.
  EXPECT_EQ(panel->writer.cursorY, 390);
}

TEST_F(PanelTest, ChangedRectanglesAreRegisteredOncePerFrame) {
  SyncRectList = SyncRectSet{};
  Frames(1);
  // Update has already marked the rectangles in this frame; redrawing must not add them a second
  // time. The list holds addresses, so the comparison is by identity and order.
  panel->Redraw();
  std::vector<const RECT*> rects(SyncRectList.rects, SyncRectList.rects + SyncRectList.count);
  EXPECT_EQ(rects,
            (std::vector<const RECT*>{&panel->panelRect, &panel->moneyRect, &panel->buttonRect}));
}

TEST_F(PanelTest, WithoutItsBackgroundThePanelFillsTheMessageAreaAndDrawsNoCards) {
  game_.backgroundPicture = -1;
  Frames(1);
  EXPECT_TRUE(Parts("512x160").empty());
  worldtest::Log().Clear();
  ASSERT_TRUE(panel->BeginMessage());
  const Calls& calls = worldtest::Log().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "FillScreen back 0 16,368,528,448"), 1);
  EXPECT_TRUE(Parts("512x80").empty());
}

TEST_F(PanelTest, AMessageAreaShiftedOffTheScreenIsCutToIt) {
  // The area spans x 16 to 528. Shifted by 600 it starts at 616 and 24 pixels stay visible;
  // shifted by -600 it ends at -72 and nothing does.
  for (const std::int32_t offset : {600, -600}) {
    SCOPED_TRACE(offset);
    // Does nothing on the first pass. On the second it closes the previous message, and it must
    // come before the new offset because closing resets the offset to 0.
    panel->EndMessage();
    worldtest::Log().Clear();
    panel->SetHorizontalOffset(offset);
    ASSERT_TRUE(panel->BeginMessage());
    panel->SetMessage("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Enough for all 26 letters, which need 104 frames at a wait of 4.
    Frames(200);
    panel->DrawMoreMark();
    for (const std::string& part : Parts("512x80")) {
      // Placed at the visible part's left edge, never left of or past the screen.
      int x = 0, y = 0, left = 0, top = 0, right = 0, bottom = 0;
      ASSERT_EQ(
          std::sscanf(part.c_str(), "%d,%d %d,%d,%d,%d", &x, &y, &left, &top, &right, &bottom), 6);
      EXPECT_GE(x, 0) << part;
      EXPECT_LE(x + right - left, 640) << part;
    }
    if (offset < 0) {
      EXPECT_TRUE(Parts("512x80").empty());
    }
    EXPECT_GE(panel->messageSync.left, 0);
    EXPECT_LE(panel->messageSync.right, 640);
    EXPECT_GE(panel->moreMarkSync.left, 0);
    EXPECT_LE(panel->moreMarkSync.right, 640);
  }
  panel->EndMessage();
}

}  // namespace
}  // namespace menutest

namespace menutest {
namespace {

// At namespace scope so that the callback can reach it without a capture. It outlives a test, so
// the test empties it first.
std::vector<std::string> cpGauges;

TEST_F(PanelTest, TheWaitingMarkCyclesItsChipsInARepaintedCell) {
  ASSERT_TRUE(panel->BeginMessage());
  panel->SetMessage("AB");
  Frames(10);
  worldtest::Log().Clear();
  game_.frameCounterA = 768 * 3;
  panel->DrawMoreMark();
  // The cell at (message right - 24, the writer's line) repainted from picture 4135, then the
  // chip over it.
  EXPECT_EQ(Parts("512x80"), (Calls{"504,370 488,2,504,18"}));
  const Calls& calls = worldtest::Log().Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawChip 504,370"), calls.end());
  EXPECT_EQ(panel->moreMarkSync.left, 504);
  EXPECT_EQ(panel->moreMarkSync.bottom, 386);
}

TEST_F(PanelTest, BattleModeShowsTheGivenStatusesAndTheCpGauges) {
  cpGauges.clear();
  panel->cpGauge = [](LockInfo*, std::int32_t slot, std::int32_t x, std::int32_t y) {
    cpGauges.push_back(std::to_string(slot) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  // A changed copy: the party's own record keeps 100 HP, so a zero look on card 0 can come only
  // from the status passed in.
  CharacterStatus fighter = game_.state->Party.CharacterStatus[0];
  fighter.HP = 0;
  ASSERT_TRUE(panel->BeginSelect(&fighter, nullptr, nullptr, nullptr));
  EXPECT_FALSE(panel->BeginSelect(nullptr, nullptr, nullptr, nullptr));
  Frames(1);
  // The callback runs for all four slots, including those given null, at 16 + 130 * slot.
  EXPECT_EQ(cpGauges, (Calls{"0 16,368", "1 146,368", "2 276,368", "3 406,368"}));
  // Card 0 shows the override's empty HP: the zero look.
  EXPECT_EQ(Count(Parts("288x54"), "20,411 32,16,48,25"), 1);
  panel->Reset();
  EXPECT_EQ(panel->mode, StatusPanel::kStatusMode);
  panel->cpGauge = nullptr;
}

}  // namespace
}  // namespace menutest
