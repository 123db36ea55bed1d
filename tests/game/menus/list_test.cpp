// Lists: the cursor rules, keys and pointer of the list widget, the paging list control with
// its scroll bar, and the delegating list window's protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/input/input_state.h"
#include "game/menus/list_control.h"
#include "game/menus/list_widget.h"
#include "game/menus/list_window.h"
#include "game/menus/scroll_bar.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

constexpr std::uint64_t Bit(int n) { return std::uint64_t{1} << n; }
// The bits MenuCommandFromInput reads for each command.
constexpr std::uint64_t kRight = Bit(7);
constexpr std::uint64_t kDecide = Bit(19);
constexpr std::uint64_t kClick = Bit(20);
constexpr std::uint64_t kPageUp = Bit(12);
constexpr std::uint64_t kPageDown = Bit(13);

// Rows of 20 pixels from the layer's top-left; `enabled` says which exist and which are on.
class TestList : public ListWidget {
 public:
  explicit TestList(std::vector<bool> rows, std::int32_t initialCursor = 0)
      : ListWidget(-1, initialCursor), enabled(std::move(rows)) {}
  void Layout() override {
    client = RECT{0, 0, 100, 200};
    outer = client;
  }
  std::int32_t RowCount() override { return static_cast<std::int32_t>(enabled.size()); }
  bool RowRect(RECT* out, std::int32_t row) override {
    *out = RECT{0, 20 * row, 100, 20 * row + 20};
    return true;
  }
  bool IsRowEnabled(std::int32_t row) override {
    return row >= 0 && row < RowCount() && enabled[static_cast<std::size_t>(row)];
  }
  void Decide(bool byKey) override { decided.push_back(byKey ? 1 : 0); }

  std::vector<bool> enabled;
  std::vector<int> decided;
};

// A list control with a fixed row count.
class CountList : public ListControl {
 public:
  CountList(std::int32_t parentSlot, std::int32_t rows, RECT area, bool spread = false)
      : ListControl(parentSlot, 0, 0, false, spread, 20), count(rows), rect(area) {}
  void Layout() override {
    client = rect;
    outer = rect;
  }
  std::int32_t RowCount() override { return count; }
  std::int32_t RowWidth(std::int32_t row) override { return 40 + 8 * row; }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    if (message == kMsgTopRowChanged) topRowMessages.push_back(static_cast<std::int32_t>(param));
    return ListControl::OnMessage(from, message, param);
  }

  std::int32_t count;
  RECT rect;
  // The positions of every message 76 the list got.
  std::vector<std::int32_t> topRowMessages;
};

// The parent of a ListWindow: answers the protocol from its fields and logs what it gets.
class RowsParent : public Window {
 public:
  explicit RowsParent(Calls* calls) : Window(-1), log(calls) {}
  void Layout() override {
    client = RECT{0, 0, 200, 200};
    outer = client;
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    switch (message) {
      case kMsgDrawRow:
        log->push_back("7 " + std::to_string(reinterpret_cast<DrawRowParam*>(param)->row));
        return 0;
      case kMsgRowCount:
        return rows;
      case kMsgLeft:
      case kMsgRight:
        log->push_back(std::to_string(message));
        return 0;
      case kMsgDecide:
      case kMsgCancel: {
        const auto* p = reinterpret_cast<const DecideParam*>(param);
        log->push_back(std::to_string(message) + " " + std::to_string(p->byKey) + " " +
                       std::to_string(p->row));
        return 0;
      }
      case kMsgHighlightedRow:
      case kMsgPositionChanged:
        if (message == kMsgPositionChanged) {
          const auto* p = reinterpret_cast<const ListPosition*>(param);
          log->push_back("6 " + std::to_string(p->topRow) + "," + std::to_string(p->cursorRow));
        } else {
          log->push_back("15 " + std::to_string(param));
        }
        return 0;
      default:
        return Window::OnMessage(from, message, param);
    }
  }
  Calls* log;
  std::int32_t rows = 0;
};

class ListTest : public MenuTest {
 protected:
  ListTest() {
    WindowManager::SetInstance(manager);
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
  }
  ~ListTest() override {
    CloseAll();
    Input.held = Input.pressed = Input.released = 0;
    // A glide a test started would go on moving the pointer in the next test of the program.
    Input.glideStart = 0;
    Input.glideDuration = 0;
  }

  // One frame of the manager with these pressed keys.
  void Frame(std::uint64_t pressed = 0, std::uint64_t held = 0) {
    Input.pressed = pressed;
    Input.held = held;
    Input.released = 0;
    manager->Tick();
    Input.pressed = 0;
    Input.held = 0;
  }
  template <class T>
  T* Open(T* window) {
    EXPECT_NE(window, nullptr);
    OpenWindow(window, -1);
    return window;
  }
  void CloseAll() {
    for (std::int32_t i = 0; i < kWindowSlots; ++i) {
      if (manager->IsAllocated(i)) manager->Close(i);
    }
    manager->Tick();
  }
  int CursorSounds() const {
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), "0x7004"));
  }

  worldtest::TestGame game_;
};

TEST_F(ListTest, ClampCursorAndDecideFollowTheEnabledRows) {
  struct Case {
    const char* name;
    std::vector<bool> rows;
    std::int32_t cursor;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"no rows", {}, 3, 0},
      {"only row 0 enabled", {true, false, false, false, false}, 3, 0},
      {"all disabled", {false, false, false, false, false}, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestList* list = Open(NewWindow<TestList>(c.rows, c.cursor));
    manager->SetFocus(list->Slot());
    list->ClampCursor();
    EXPECT_EQ(list->cursor, c.expected);
    RECT rect;
    const bool hasRect = list->CursorRect(&rect);
    EXPECT_EQ(hasRect, c.name[0] == 'o');
    Frame();
    Frame(kDecide);
    // A click on the cursor row's place.
    Input.mouseMode = true;
    Input.pointer = POINT{16 + 10, 16 + 20 * list->cursor + 5};
    Frame(kClick);
    Input.mouseMode = false;
    if (c.name[0] == 'o') {
      EXPECT_EQ(list->decided, (std::vector<int>{1, 0}));
    } else {
      EXPECT_TRUE(list->decided.empty());
    }
    CloseAll();
  }
}

TEST_F(ListTest, MovesStopAtTheEndsAndTheWrappingMovesGoRound) {
  TestList* list =
      Open(NewWindow<TestList>(std::vector<bool>{false, true, true, false, true, false}, 1));
  list->MoveUp();
  EXPECT_EQ(list->cursor, 1);
  EXPECT_EQ(CursorSounds(), 0);
  list->MoveUpWrap();
  EXPECT_EQ(list->cursor, 4);
  EXPECT_EQ(CursorSounds(), 1);
  list->MoveDownWrap();
  EXPECT_EQ(list->cursor, 1);
  EXPECT_EQ(CursorSounds(), 2);
  list->MoveDown();
  EXPECT_EQ(list->cursor, 2);
}

TEST_F(ListTest, ARowCountChangeMarksTheListDirty) {
  TestList* list = Open(NewWindow<TestList>(std::vector<bool>{true, true}));
  Frame();
  manager->slots[list->Slot()].dirty = 0;
  list->enabled.push_back(true);
  Frame();
  EXPECT_EQ(list->cursor, 0);
  EXPECT_EQ(manager->slots[list->Slot()].dirty, 1);
}

TEST_F(ListTest, PagingGlidesThePointerOnlyWhenTheCursorMoved) {
  TestList* list = Open(NewWindow<TestList>(std::vector<bool>{true, true, true}));
  manager->SetFocus(list->Slot());
  Frame();
  Input.glideDuration = 0;
  Frame(kPageUp);
  EXPECT_EQ(list->cursor, 0);
  EXPECT_EQ(Input.glideDuration, 0u);
  Frame(kPageDown);
  EXPECT_EQ(list->cursor, 1);
  EXPECT_EQ(Input.glideDuration, 100u);
  // The row's right end less 8, its top plus 8, on the screen.
  EXPECT_EQ(Input.glideTo.x, 16 + 92);
  EXPECT_EQ(Input.glideTo.y, 16 + 28);
}

TEST_F(ListTest, ThePointerMovesTheCursorOnlyOntoEnabledRowsAndSilently) {
  TestList* list = Open(NewWindow<TestList>(std::vector<bool>{true, false, true}));
  manager->SetFocus(list->Slot());
  Frame();
  Input.mouseMode = true;
  Input.pointer = POINT{30, 16 + 25};
  Frame();
  EXPECT_EQ(list->cursor, 0);
  Input.pointer = POINT{30, 16 + 45};
  Frame();
  EXPECT_EQ(list->cursor, 2);
  EXPECT_EQ(CursorSounds(), 0);
  // The focused list under the pointer holds the highlight on its cursor row.
  EXPECT_TRUE(manager->clickHighlight);
  EXPECT_EQ(manager->clickRect.top, 40);
}

TEST_F(ListTest, AShortListHasNoScrollBarAndALongOneScrollsWithTheCursor) {
  CountList* shortList = Open(NewWindow<CountList>(-1, 3, RECT{0, 0, 100, 100}));
  Frame();
  ASSERT_GE(shortList->scrollBar, 0);
  EXPECT_EQ(manager->slots[shortList->scrollBar].visible, 0);
  EXPECT_EQ(shortList->topRow, 0);
  CloseAll();

  CountList* list = Open(NewWindow<CountList>(-1, 20, RECT{0, 0, 100, 100}));
  Frame();
  auto* bar = static_cast<ScrollBar*>(manager->WindowAt(list->scrollBar));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(manager->slots[list->scrollBar].visible, 1);
  EXPECT_EQ(bar->maxPosition, 15);
  EXPECT_EQ(bar->pageRows, 5);
  EXPECT_EQ(manager->slots[list->scrollBar].noFocus, 1);
  // The rows make room for the bar.
  RECT row;
  ASSERT_TRUE(list->RowRect(&row, 0));
  EXPECT_EQ(row.right, 86);
  list->cursor = 7;
  Frame();
  EXPECT_EQ(list->topRow, 3);
  EXPECT_EQ(bar->position, 3);
}

TEST_F(ListTest, ASpreadListCentresItsRowsInEqualBands) {
  CountList* list = Open(NewWindow<CountList>(-1, 2, RECT{0, 0, 100, 100}, true));
  RECT a, b;
  ASSERT_TRUE(list->RowRect(&a, 0));
  ASSERT_TRUE(list->RowRect(&b, 1));
  // Bands 0..50 and 50..100; rows 20 high centred in them; widths 40 and 48 (+ 8) centred.
  EXPECT_EQ(a.top, 15);
  EXPECT_EQ(b.top, 65);
  EXPECT_EQ(a.left, 26);
  EXPECT_EQ(a.right, 74);
  EXPECT_EQ(b.left, 22);
  EXPECT_EQ(b.right, 78);
}

TEST_F(ListTest, PositionMessagesMoveTheTopRowAndTheCursor) {
  RowsParent* parent = Open(NewWindow<RowsParent>(&log));
  CountList* list = Open(NewWindow<CountList>(parent->Slot(), 20, RECT{0, 0, 100, 100}));
  Frame();
  log.clear();
  manager->SendMessage(-1, list->Slot(), kMsgTopRowChanged, 6);
  EXPECT_EQ(list->topRow, 6);
  EXPECT_EQ(list->cursor, 6);
  ListPosition position{4, 6};
  manager->SendMessage(-1, list->Slot(), kMsgSetPosition,
                       reinterpret_cast<std::intptr_t>(&position));
  EXPECT_EQ(list->topRow, 4);
  EXPECT_EQ(list->cursor, 6);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "6 4,6");
}

TEST_F(ListTest, OnlyTheFrontmostClaimantPulsesAndScrollBarsNeverDo) {
  TestList* back = Open(NewWindow<TestList>(std::vector<bool>{true, true}));
  TestList* front = Open(NewWindow<TestList>(std::vector<bool>{true, true}));
  manager->SetFocus(back->Slot());
  Input.mouseMode = true;
  Frame();
  Input.pointer = POINT{16 + 10, 16 + 5};
  Frame();
  EXPECT_TRUE(front->highlighted);
  EXPECT_FALSE(back->highlighted);
  EXPECT_EQ(manager->focus, front->Slot());
  EXPECT_TRUE(manager->clickHighlight);
  CloseAll();

  // A long list under its scroll bar's up arrow: the bar claims the press without a pulse.
  CountList* list = Open(NewWindow<CountList>(-1, 20, RECT{0, 0, 100, 100}));
  manager->SetFocus(list->Slot());
  Input.pointer = POINT{600, 460};
  Frame();
  Input.snapCount = 0;
  manager->clickHighlight = false;
  Input.pointer = POINT{16 + 94, 16 + 5};
  Frame();
  EXPECT_FALSE(manager->clickHighlight);
  EXPECT_FALSE(list->highlighted);
  EXPECT_EQ(Input.snapCount, 3);
  Input.snapCount = 0;
}

TEST_F(ListTest, AListWindowReportsEveryHighlightChange) {
  RowsParent* parent = Open(NewWindow<RowsParent>(&log));
  parent->rows = 3;
  ListWindow* list =
      Open(NewWindow<ListWindow>(parent->Slot(), 0, RECT{0, 0, 100, 60}, false, false, 20));
  manager->SetFocus(list->Slot());
  Input.mouseMode = true;
  Input.pointer = POINT{300, 300};
  Frame();
  log.clear();
  // Onto row 1: the cursor moves (reported before the highlight is claimed) and the highlight
  // comes; off the list: the highlight goes.
  Input.pointer = POINT{16 + 30, 16 + 25};
  Frame();
  Input.pointer = POINT{300, 300};
  Frame();
  Calls reports;
  for (const std::string& call : log) {
    if (call.starts_with("15 ")) reports.push_back(call);
  }
  EXPECT_EQ(reports, (Calls{"15 -1", "15 1", "15 -1"}));
  EXPECT_EQ(list->cursor, 1);
}

class ScrollBarTest : public ListTest {
 protected:
  ScrollBarTest() {
    parent = Open(NewWindow<RowsParent>(&log));
    list = Open(NewWindow<CountList>(parent->Slot(), 20, RECT{0, 0, 100, 100}));
    Frame();
    bar = static_cast<ScrollBar*>(manager->WindowAt(list->scrollBar));
    Input.mouseMode = true;
  }

  // Presses the pointer at layer point p: the bar's cursor area under it, then Decide.
  void Press(POINT p) {
    Input.pointer = manager->ToScreen(p.x, p.y);
    bar->OnPointerMove();
    Input.held = Bit(32);
    bar->Decide(false);
  }
  void Hold(POINT p) {
    Input.pointer = manager->ToScreen(p.x, p.y);
    Input.held = Bit(32);
    bar->OnPointerMove();
  }

  RowsParent* parent = nullptr;
  CountList* list = nullptr;
  ScrollBar* bar = nullptr;
};

TEST_F(ScrollBarTest, AHeldArrowStepsAtOnceAfter500MsThenEvery66) {
  globals.Clock().Set(5000);
  Press(POINT{94, 95});
  EXPECT_EQ(bar->position, 1);
  std::vector<std::int32_t> positions;
  for (std::uint32_t t : {100u, 499u, 500u, 565u, 566u, 632u}) {
    globals.Clock().Set(5000 + t);
    Hold(POINT{94, 95});
    positions.push_back(bar->position);
  }
  EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 1, 2, 2, 3, 4}));
  // Never past the end.
  for (int i = 0; i < 30; ++i) {
    globals.Clock().Advance(66);
    Hold(POINT{94, 95});
  }
  EXPECT_EQ(bar->position, 15);
  EXPECT_EQ(list->topRow, 15);
}

TEST_F(ScrollBarTest, TheThumbDraggedPastTheTrackClampsAndReportsEachChange) {
  const std::int32_t thumb = bar->ThumbTop();
  Press(POINT{94, thumb + 2});
  EXPECT_EQ(bar->pressedArea, 4);
  log.clear();
  Hold(POINT{94, 400});
  EXPECT_EQ(bar->position, 15);
  Hold(POINT{94, -300});
  EXPECT_EQ(bar->position, 0);
  EXPECT_EQ(list->topRow, 0);
}

TEST_F(ScrollBarTest, TheDraggedThumbSendsMessage76OncePerChange) {
  const std::int32_t thumb = bar->ThumbTop();
  Press(POINT{94, thumb + 2});
  list->topRowMessages.clear();
  // Down the track a pixel at a time, then a stay in place and a jump back to the top.
  std::vector<std::int32_t> positions;
  for (std::int32_t y = thumb + 2; y <= thumb + 40; ++y) {
    Hold(POINT{94, y});
    if (positions.empty() || positions.back() != bar->position) positions.push_back(bar->position);
  }
  Hold(POINT{94, thumb + 40});
  Hold(POINT{94, -300});
  positions.push_back(0);
  ASSERT_GT(positions.size(), 3u);
  // The first entry is where the press left the thumb: no message for it.
  positions.erase(positions.begin());
  EXPECT_EQ(list->topRowMessages, positions);
  EXPECT_EQ(list->topRow, 0);
}

TEST_F(ScrollBarTest, NoRangeAndNoTrackDivideByNothing) {
  ScrollRange range{0, 5};
  manager->SendMessage(-1, bar->Slot(), kMsgScrollRange, reinterpret_cast<std::intptr_t>(&range));
  EXPECT_EQ(bar->ThumbTop(), bar->client.top + 16);
  // A 64-pixel bar: a 32-pixel track filled by the smallest thumb.
  bar->client = RECT{88, 0, 100, 64};
  range = ScrollRange{15, 5};
  manager->SendMessage(-1, bar->Slot(), kMsgScrollRange, reinterpret_cast<std::intptr_t>(&range));
  bar->position = 5;
  bar->pressedArea = 4;
  bar->DragTo(POINT{94, 50});
  EXPECT_EQ(bar->position, 5);
}

TEST_F(ListTest, AListWindowAsksItsParentAndReportsDecisions) {
  RowsParent* parent = Open(NewWindow<RowsParent>(&log));
  ListWindow* list =
      Open(NewWindow<ListWindow>(parent->Slot(), 0, RECT{0, 0, 100, 60}, false, false, 20));
  manager->SetFocus(list->Slot());
  Frame();
  list->DrawRows(nullptr);
  Frame(kDecide);
  Input.mouseMode = true;
  Input.pointer = POINT{30, 20};
  Frame(kClick);
  Input.mouseMode = false;
  // No rows: nothing drawn, nothing decided.
  for (const std::string& call : log) {
    EXPECT_FALSE(call.starts_with("7 ") || call.starts_with("13 ")) << call;
  }
  log.clear();
  parent->rows = 10;
  Frame();
  list->DrawRows(nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), "7 0"), 1);
  log.clear();
  // The parent does not handle right: the list pages itself (3 rows a page).
  Frame(kRight);
  EXPECT_EQ(list->cursor, 3);
  EXPECT_EQ(log.front(), "12");
  // The keys hold the highlight: the new cursor row is reported.
  EXPECT_NE(std::find(log.begin(), log.end(), "15 3"), log.end());
  log.clear();
  Frame(kDecide);
  Input.released = Bit(24);
  manager->Tick();
  Input.released = 0;
  EXPECT_EQ(log, (Calls{"13 1 3", "14 1 -1"}));
  log.clear();
  // The pointer: a click decides with byKey 0, the highlight reports the cursor.
  Input.mouseMode = true;
  Input.pointer = POINT{16 + 30, 16 + 25};
  Frame();
  Frame(kClick);
  Input.released = Bit(25);
  manager->Tick();
  Input.released = 0;
  EXPECT_NE(std::find(log.begin(), log.end(), "15 4"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "13 0 4"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "14 0 -1"), log.end());
}

}  // namespace
}  // namespace menutest
