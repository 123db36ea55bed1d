// The script choice window: placement, decisions into MenuSelect, the cancel row, the cursor
// level, choice series, more than 32 rows, and a window without rows.
#include "game/menus/script_choice_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/input/input_state.h"
#include "game/menus/list_window.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

constexpr KeyMask kDown = KeyMask{1} << 5;
constexpr KeyMask kDecide = KeyMask{1} << 19;
// Cancel is fed through the released mask, whereas the two keys above go in as pressed.
constexpr KeyMask kCancelReleased = KeyMask{1} << 24;

class ChoiceTest : public MenuTest {
 protected:
  // The input, the series counter and the modal counts outlive a single test, so each test starts
  // them from known values. MenuSelect starts at -7, which no row or cancel value used here
  // equals, so a written 0 can be told from no write. The pointer's start at 600, 460 is the place
  // the glide checks expect it to return to.
  ChoiceTest() {
    WindowManager::SetInstance(manager);
    manager->modalCount = 0;
    startModalCount = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    ChoiceSeriesCounter = -1;
    game_.state->MenuSelect = -7;
    game_.state->CursorDispLevel = 0;
  }
  // The series counter is put back here too, so a test that stops in the middle of a series does
  // not leave the next one inside it.
  ~ChoiceTest() override {
    Input.pressed = Input.released = 0;
    ChoiceSeriesCounter = -1;
  }

  ScriptChoiceWindow* OpenChoice(std::int32_t cancel, int rows,
                                 ChoicePlacement where = {2, 14, 12, 3}) {
    auto* window = NewWindow<ScriptChoiceWindow>(cancel, where);
    // The rows are added before the window is opened; with rows = 0 it opens with an empty list.
    for (int i = 0; i < rows; ++i) window->AddItem("ROW");
    OpenWindow(window, -1);
    return window;
  }
  void Frame(KeyMask pressed = 0, KeyMask released = 0) {
    Input.pressed = pressed;
    Input.released = released;
    manager->Tick();
    // The masks are cleared after the tick so that a key lasts exactly one frame and is not seen
    // again by a later tick.
    Input.pressed = Input.released = 0;
  }
  int Messages(const char* prefix) const {
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [prefix](const std::string& s) { return s.starts_with(prefix); }));
  }

  worldtest::TestGame game_;
};

TEST_F(ChoiceTest, PlacedOnTheCellGridWithFrameRoom) {
  ScriptChoiceWindow* window = OpenChoice(-1, 3);
  EXPECT_EQ(window->client.left, 28);
  EXPECT_EQ(window->client.top, 224);
  EXPECT_EQ(window->client.right, 132);
  EXPECT_EQ(window->client.bottom, 284);
  // The outer rectangle is the client area grown by 4 pixels on every side: 28 - 4 = 24 and 132 +
  // 4 = 136.
  EXPECT_EQ(window->outer.left, 24);
  EXPECT_EQ(window->outer.top, 220);
  EXPECT_EQ(window->outer.right, 136);
  EXPECT_EQ(window->outer.bottom, 288);
  EXPECT_EQ(game_.state->CursorDispLevel, 1);
  EXPECT_EQ(manager->modalCount, 1);
  // The focus is on the inner list, not on the choice window.
  EXPECT_EQ(manager->focus, window->listSlot);
  CloseWindow(window);
  manager->Tick();
  EXPECT_EQ(game_.state->CursorDispLevel, 0);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(ChoiceTest, DecisionsAndTheCancelRow) {
  OpenChoice(-1, 3);
  Frame();
  Frame(0, kCancelReleased);
  EXPECT_EQ(manager->OpenWindowCount(), 3) << "cancel row -1: the cancel key does nothing";
  Frame(kDown);
  Frame(kDecide);
  EXPECT_EQ(game_.state->MenuSelect, 1);
  // Opening and an ordinary decision share 0x7000; the 0x7004 between them is the cursor moving
  // from row 0 to row 1.
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7004", "0x7000"}));
  EXPECT_EQ(manager->OpenWindowCount(), 0);

  sounds.clear();
  OpenChoice(2, 3);
  Frame();
  Frame(kDown);
  Frame(kDown);
  Frame(kDecide);
  EXPECT_EQ(game_.state->MenuSelect, 2);
  // Row 2 is the cancel row here, so choosing it with the decide key gives the cancel sound
  // instead of 0x7000.
  EXPECT_EQ(sounds.back(), "0x7001");

  OpenChoice(0, 3);
  Frame();
  Frame(0, kCancelReleased);
  // MenuSelect still held 2 from the window before, so the 0 shows that the cancel key wrote the
  // cancel row.
  EXPECT_EQ(game_.state->MenuSelect, 0);
  EXPECT_EQ(sounds.back(), "0x7001");
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(ChoiceTest, ASeriesKeepsThePointerUntilItEnds) {
  // Outside a series: the decide sound and a glide back on every window.
  OpenChoice(-1, 2);
  // Zeroed so that the 100 checked below must come from this decision.
  Input.glideDuration = 0;
  Frame();
  Frame(kDecide);
  EXPECT_EQ(Input.glideTo.x, 600);
  EXPECT_EQ(Input.glideDuration, 100u);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x7000"), 2);

  sounds.clear();
  BeginChoiceSeries();
  for (int i = 0; i < 2; ++i) {
    OpenChoice(-1, 2);
    // The pointer is moved after each opening, so the final glide to 600 proves that the series
    // kept the position from before its first window, not 100 or 101. Clearing glideTo makes a
    // glide by either window visible.
    Input.pointer = POINT{100 + i, 100};
    Input.glideTo = POINT{};
    Frame();
    Frame(kDecide);
    EXPECT_EQ(Input.glideTo.x, 0) << "no glide back inside a series";
  }
  // One opening sound, two decisions.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x7000"), 3);
  // Ending the series does the one glide back and returns the counter to -1, its value outside a
  // series.
  EndChoiceSeries();
  EXPECT_EQ(Input.glideTo.x, 600);
  EXPECT_EQ(ChoiceSeriesCounter, -1);
}

TEST_F(ChoiceTest, RowsBeyondThe32ndAreIgnored) {
  // This window is never opened, as only AddItem is tested: calls 33 to 40 leave rowCount at 32.
  ScriptChoiceWindow window(-1, ChoicePlacement{});
  for (int i = 0; i < 40; ++i) window.AddItem("ROW");
  EXPECT_EQ(window.rowCount, 32);
}

TEST_F(ChoiceTest, AWindowWithoutRowsCanStillBeClosed) {
  // Cancel -1: the cancel key leaves it open (the window, its list and the list's scroll
  // bar), the decide key closes it as row 0.
  OpenChoice(-1, 0);
  Frame();
  Frame(0, kCancelReleased);
  EXPECT_EQ(manager->OpenWindowCount(), 3);
  sounds.clear();
  Frame(kDecide);
  EXPECT_EQ(game_.state->MenuSelect, 0);
  // The opening sound was cleared above, so the single 0x7000 belongs to the decision.
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  EXPECT_EQ(manager->OpenWindowCount(), 0);

  // Cancel 2: the decide key does nothing, the cancel key closes it.
  OpenChoice(2, 0);
  Frame();
  Frame(kDecide);
  EXPECT_EQ(manager->OpenWindowCount(), 3);
  Frame(0, kCancelReleased);
  EXPECT_EQ(game_.state->MenuSelect, 2);
  EXPECT_EQ(sounds.back(), "0x7001");
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

}  // namespace
}  // namespace menutest
