// The camp menu: its rows and their mask, the shown page and the focus between menu and page,
// the cancels, a direct save/load request, the results the pages end it with, and its
// picture over the background.
#include "game/menus/camp/camp_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/state/pass_state.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp_menu_request.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/camp/camp_frame_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace campframetest {
namespace {

using menutest::kKeyCancel;
using menutest::kKeyClick;
using menutest::kKeyDecide;
using menutest::kKeyDown;
using menutest::kKeyLeft;
using menutest::kKeyPointerCancel;
using menutest::kKeyRight;
using menutest::kKeyUp;

constexpr int kHerb = 1;    // category 0
constexpr int kRing = 300;  // category 17, not listed by the item page

// One frame of input: keys pressed and released, then a check run after the frame's input.
struct Frame {
  KeyMask pressed = 0;
  KeyMask released = 0;
};

// Sets the party and the inventory the camp menu reads; the window pool is the test's.
void SetUpCampGame(worldtest::TestGame& game) {
  GameState& state = *game.state;
  state.Party.Who[0] = 0;
  state.Party.Who[1] = 2;
  state.Party.Who[2] = 1;
  state.Party.Who[3] = Party::kEmptySlot;
  state.Inventory.Clear();
  state.Inventory.Add(kHerb, 1, true);
  state.RootSelect = 0;
  CampMenuEntryMask = -1;
  CampMenuStartPage = -1;
  ReturnToTitle = false;
  Input.pressed = Input.released = Input.held = 0;
  Input.mouseMode = true;
  Input.mouse = DIMOUSESTATE{};
  // Away from every camp window: a list under the pointer takes the focus.
  Input.pointer = POINT{600, 20};
}

class CampMenuTest : public menutest::MenuTest {
 protected:
  CampMenuTest() {
    WindowManager::SetInstance(manager);
    SetUpCampGame(game_);
  }
  ~CampMenuTest() override {
    Input.pressed = Input.released = 0;
    ReturnToTitle = false;
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
  }

  CampMenu* OpenMenu() {
    menu = NewWindow<CampMenu>(&result);
    if (menu != nullptr) OpenWindow(menu, -1);
    slot = manager->SlotOf(menu);
    return menu;
  }
  // Runs the menu modally. Windows opened in a frame take their input from the next one on, so
  // the first frame is idle; frame n + 1 gets frames[n - 1]'s input (none after them) and, after
  // that frame's windows ticked, `check` (n) runs at the start of the next frame.
  void Run(const std::vector<Frame>& frames, std::function<void(int)> check = nullptr) {
    frame.onFrame = [frames, check](int n) {
      if (check && n > 2) check(n - 2);
      const auto at = static_cast<std::size_t>(n - 2);
      if (n < 2) {
        Input.pressed = Input.released = 0;
        return;
      }
      Input.pressed = at < frames.size() ? frames[at].pressed : 0;
      Input.released = at < frames.size() ? frames[at].released : 0;
    };
    manager->RunModal(-1, true);
    Input.pressed = Input.released = 0;
  }
  bool FocusIsIn(std::int32_t page) const {
    std::int32_t at = manager->focus;
    for (int depth = 0; at >= 0 && depth < 64; ++depth) {
      if (at == page) return true;
      const Window* window = manager->WindowAt(at);
      if (window == nullptr) return false;
      at = window->parent;
    }
    return false;
  }
  bool Shown(std::int32_t row) const { return manager->slots[menu->pages[row]].visible != 0; }
  std::int32_t OpenCount() {
    manager->Reap();
    return manager->OpenWindowCount();
  }
  // The pointer over the middle of a row, on the screen.
  static void PointAtRow(std::int32_t row) {
    Input.pointer = POINT{16 + 100, 16 + 112 + 32 * row + 16};
  }

  CampArchives archives_;
  worldtest::TestGame game_;
  std::int32_t result = -1;
  CampMenu* menu = nullptr;
  std::int32_t slot = -1;
};

TEST_F(CampMenuTest, OpensWithItsSixPagesOnTheRememberedRow) {
  game_.state->RootSelect = 2;
  ASSERT_NE(OpenMenu(), nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(manager->modalCount, startModalCount + 7);
  EXPECT_EQ(menu->shownRow, 2);
  EXPECT_EQ(menu->cursor, 2);
  EXPECT_EQ(manager->focus, slot);
  for (std::int32_t row = 0; row < CampMenu::kRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    ASSERT_TRUE(manager->IsAllocated(menu->pages[row]));
    EXPECT_EQ(Shown(row), row == 2);
  }
  // Portraits of the three members; none for the empty slot.
  EXPECT_NE(menu->memberPortraits[0], nullptr);
  EXPECT_NE(menu->memberPortraits[2], nullptr);
  EXPECT_EQ(menu->memberPortraits[3], nullptr);
  ASSERT_NE(menu->menuChips, nullptr);
  EXPECT_GT(menu->menuChips->chipCount, 0);
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
  EXPECT_EQ(OpenCount(), 0);
}

// A saved RootSelect out of range opens on the nearest row and is not written back.
TEST_F(CampMenuTest, ASavedRowOutOfRangeOpensOnTheNearestRow) {
  const struct {
    std::int32_t saved;
    std::int32_t shown;
  } cases[] = {{-1, 0}, {INT32_MIN, 0}, {6, 5}, {INT32_MAX, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    game_.state->RootSelect = c.saved;
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(menu->shownRow, c.shown);
    EXPECT_EQ(menu->cursor, c.shown);
    EXPECT_TRUE(Shown(c.shown));
    EXPECT_EQ(game_.state->RootSelect, c.saved);
    manager->SendMessage(-1, -1, kCampCloseAll, 0);
    EXPECT_EQ(OpenCount(), 0);
  }
}

TEST_F(CampMenuTest, ASlotNamingNoCharacterHasNoPortrait) {
  game_.state->Party.Who[1] = 20;
  game_.state->Party.Who[2] = 0x7F;
  ASSERT_NE(OpenMenu(), nullptr);
  EXPECT_NE(menu->memberPortraits[0], nullptr);
  EXPECT_EQ(menu->memberPortraits[1], nullptr);
  EXPECT_EQ(menu->memberPortraits[2], nullptr);
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
}

// Deciding on a row shows its page alone and gives it the focus (message 17).
TEST_F(CampMenuTest, DecidingOnARowShowsItsPageAndGivesItTheFocus) {
  ASSERT_NE(OpenMenu(), nullptr);
  for (std::int32_t row = 0; row < CampMenu::kRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    manager->SetFocus(slot);
    menu->cursor = row;
    sounds.clear();
    menu->Decide(true);
    // A page gives the focus to its working child where it has one.
    EXPECT_TRUE(FocusIsIn(menu->pages[row])) << "focus " << manager->focus;
    EXPECT_EQ(menu->shownRow, row);
    EXPECT_EQ(game_.state->RootSelect, row);
    for (std::int32_t other = 0; other < CampMenu::kRows; ++other) {
      EXPECT_EQ(Shown(other), other == row) << "page " << other;
    }
    EXPECT_EQ(sounds, (menutest::Calls{"0x700D"}));
  }
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
}

TEST_F(CampMenuTest, ADisabledRowIsSkippedByEveryMove) {
  CampMenuEntryMask = 0b011011;  // rows 2 and 5 locked
  game_.state->RootSelect = 1;
  ASSERT_NE(OpenMenu(), nullptr);
  const struct {
    const char* name;
    KeyMask key;
    std::int32_t cursor;
  } moves[] = {{"down over row 2", kKeyDown, 3}, {"down", kKeyDown, 4},
               {"down at the end", kKeyDown, 4}, {"left", kKeyLeft, 0},
               {"right", kKeyRight, 4},          {"up", kKeyUp, 3},
               {"up over row 2", kKeyUp, 1}};
  std::vector<Frame> frames;
  for (const auto& m : moves) frames.push_back({m.key, 0});
  frames.push_back({0, kKeyCancel});
  std::vector<std::int32_t> cursors;
  Run(frames, [&](int n) {
    if (n <= static_cast<int>(std::size(moves))) cursors.push_back(menu->cursor);
  });
  ASSERT_EQ(cursors.size(), std::size(moves));
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    EXPECT_EQ(cursors[i], moves[i].cursor) << moves[i].name;
  }
  // Moving the cursor never changes the shown page.
  EXPECT_EQ(game_.state->RootSelect, 1);
  EXPECT_EQ(sounds, (menutest::Calls{"0x7004", "0x7004", "0x7004", "0x7004", "0x7004", "0x7004"}));
}

// A scene may lock every row: the menu still opens on the remembered row, no key or click
// reaches a page, and the cancel closes it.
TEST_F(CampMenuTest, WithEveryRowLockedNothingButTheCancelActs) {
  for (const std::int32_t mask : {0, 0b000010}) {
    SCOPED_TRACE("mask " + std::to_string(mask));
    CampMenuEntryMask = mask;
    game_.state->Inventory.Clear();  // the item row, when its bit is set, has nothing to list
    game_.state->RootSelect = 3;
    sounds.clear();
    frame.frames = 0;
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(menu->shownRow, 3);
    EXPECT_TRUE(Shown(3));
    std::vector<std::int32_t> focus;
    std::vector<std::int32_t> shownRows;
    PointAtRow(3);
    Run({{kKeyDown, 0},
         {kKeyRight, 0},
         {kKeyDecide, 0},
         {kKeyClick, 0},
         {kKeyLeft, 0},
         {kKeyDecide, 0},
         {0, kKeyCancel}},
        [&](int n) {
          if (n > 6) return;
          focus.push_back(manager->focus);
          shownRows.push_back(menu->shownRow);
        });
    EXPECT_EQ(focus, std::vector<std::int32_t>(6, slot));
    EXPECT_EQ(shownRows, std::vector<std::int32_t>(6, 3));
    EXPECT_EQ(game_.state->RootSelect, 3);
    // No row was decided: the pick sound never plays.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x700D"), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(manager->modalCount, startModalCount);
    Input.pointer = POINT{600, 20};
  }
}

TEST_F(CampMenuTest, WithoutListedItemsTheItemRowIsLockedAndSkippedOnOpening) {
  game_.state->Inventory.Remove(kHerb, 1);
  game_.state->Inventory.Add(kRing, 1, true);
  game_.state->RootSelect = 1;
  ASSERT_NE(OpenMenu(), nullptr);
  EXPECT_FALSE(menu->IsRowEnabled(1));
  EXPECT_TRUE(menu->IsRowEnabled(0));
  EXPECT_EQ(menu->shownRow, 2);
  EXPECT_TRUE(Shown(2));
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
}

TEST_F(CampMenuTest, RightLandsOnTheLastEnabledRowLeftOnTheFirst) {
  CampMenuEntryMask = 0b011110;
  game_.state->RootSelect = 2;
  ASSERT_NE(OpenMenu(), nullptr);
  std::vector<std::int32_t> cursors;
  Run({{kKeyRight, 0}, {kKeyLeft, 0}, {0, kKeyCancel}}, [&](int n) {
    if (n <= 2) cursors.push_back(menu->cursor);
  });
  EXPECT_EQ(cursors, (std::vector<std::int32_t>{4, 1}));
}

TEST_F(CampMenuTest, CancelOnTheMenuClosesEverythingInThatFrame) {
  for (const KeyMask key : {kKeyCancel, kKeyPointerCancel}) {
    SCOPED_TRACE(key == kKeyCancel ? "key" : "pointer");
    frame.frames = 0;
    ASSERT_NE(OpenMenu(), nullptr);
    Run({{0, 0}, {0, key}});
    EXPECT_EQ(frame.frames, 3);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(manager->modalCount, startModalCount);
    EXPECT_TRUE(Input.pointerChanged);
  }
}

// In a page the cancel key only gives the focus back to the menu; the pointer's cancel closes
// the whole menu.
TEST_F(CampMenuTest, TheCancelKeyInAPageGivesTheFocusBackThePointerCancelCloses) {
  game_.state->RootSelect = 5;
  ASSERT_NE(OpenMenu(), nullptr);
  std::vector<std::int32_t> focus;
  std::vector<std::int32_t> open;
  // A window's first frame with the focus gives it no input: an idle frame after each change.
  Run({{kKeyDecide, 0},
       {0, 0},
       {0, kKeyCancel},
       {0, 0},
       {kKeyDecide, 0},
       {0, 0},
       {0, kKeyPointerCancel}},
      [&](int n) {
        if (n % 2 == 0 || n > 5) return;
        focus.push_back(manager->focus);
        open.push_back(manager->OpenWindowCount());
      });
  const std::int32_t page = menu->pages[5];
  EXPECT_EQ(focus, (std::vector<std::int32_t>{page, slot, page}));
  // The seven camp windows and the pages' own children stay open throughout.
  ASSERT_EQ(open.size(), 3u);
  EXPECT_GE(open[0], 7);
  EXPECT_EQ(open, (std::vector<std::int32_t>{open[0], open[0], open[0]}));
  EXPECT_EQ(frame.frames, 8);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_EQ(sounds, (menutest::Calls{"0x700D", "0x7001", "0x700D"}));
}

// A list under the pointer takes the focus back as the pointer rests on its cursor row, so the
// pointer leaves the menu after each click.
TEST_F(CampMenuTest, AClickOnTheShownRowDoesNothingTheDecideKeyFocusesItsPage) {
  game_.state->RootSelect = 4;
  ASSERT_NE(OpenMenu(), nullptr);
  PointAtRow(4);
  std::vector<std::int32_t> focus;
  Run({{kKeyClick, 0}, {kKeyDecide, 0}, {0, 0}, {0, kKeyPointerCancel}}, [&](int n) {
    if (n > 2) return;
    focus.push_back(manager->focus);
    Input.pointer = POINT{600, 20};
  });
  EXPECT_EQ(focus, (std::vector<std::int32_t>{slot, menu->pages[4]}));
  EXPECT_EQ(sounds, (menutest::Calls{"0x700D"}));
}

TEST_F(CampMenuTest, AClickOnAnotherRowShowsItsPage) {
  game_.state->RootSelect = 4;
  ASSERT_NE(OpenMenu(), nullptr);
  PointAtRow(5);
  std::vector<bool> shown;
  // The pointer's move over the row comes first, then the click.
  Run({{0, 0}, {kKeyClick, 0}, {0, kKeyPointerCancel}}, [&](int n) {
    if (n == 2) shown = {Shown(4), Shown(5)};
  });
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
  EXPECT_EQ(game_.state->RootSelect, 5);
  EXPECT_EQ(sounds, (menutest::Calls{"0x700D"}));
}

// The status panel's save, load and end buttons open the menu on the save/load page alone.
TEST_F(CampMenuTest, ADirectRequestLeavesTheFocusOnTheSaveLoadPage) {
  CampMenuEntryMask = 16;
  game_.state->RootSelect = 4;
  CampMenuStartPage = 1;
  ASSERT_NE(OpenMenu(), nullptr);
  const std::int32_t page = menu->pages[4];
  // The page's slot list has the focus.
  EXPECT_NE(manager->focus, page);
  EXPECT_TRUE(FocusIsIn(page));
  for (std::int32_t row = 0; row < CampMenu::kRows; ++row) {
    EXPECT_EQ(menu->IsRowEnabled(row), row == 4) << "row " << row;
  }
  std::vector<bool> focus;
  // The cancel key in the page ends the menu: there is no row to go back to.
  Run({{kKeyUp, 0}, {kKeyDown, 0}, {0, kKeyCancel}}, [&](int n) {
    if (n <= 2) focus.push_back(FocusIsIn(page));
  });
  EXPECT_EQ(focus, (std::vector<bool>{true, true}));
  EXPECT_EQ(frame.frames, 4);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(CampMenuTest, APageEndsTheMenuWithAResult) {
  const struct {
    std::int32_t message;
    std::int32_t result;
    bool toTitle;
  } cases[] = {{kCampShowWorldMap, 1, false},
               {kCampRest, 2, false},
               {kCampLoadSlot, 3, false},
               {kCampReturnToTitle, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("message " + std::to_string(c.message));
    ReturnToTitle = false;
    frame.frames = 0;
    ASSERT_NE(OpenMenu(), nullptr);
    const std::int32_t page = menu->pages[5];
    frame.onFrame = [&](int n) {
      if (n == 2) manager->SendMessage(page, slot, c.message, 0);
    };
    manager->RunModal(-1, true);
    EXPECT_EQ(frame.frames, 2);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ReturnToTitle, c.toTitle);
    EXPECT_EQ(OpenCount(), 0);
  }
}

// The options page inside another window (the title's options dialog) fills its client area.
TEST_F(CampMenuTest, TheOptionsPageTakesItsParentsClientRectangle) {
  const std::int32_t parent = OpenLog("dialog", -1, RECT{192, 112, 448, 368});
  Window* page = NewOptionsPage(parent);
  ASSERT_NE(page, nullptr);
  OpenWindow(page, -1);
  EXPECT_EQ(page->client.left, 192);
  EXPECT_EQ(page->client.top, 112);
  EXPECT_EQ(page->client.right, 448);
  EXPECT_EQ(page->client.bottom, 368);
  Window* alone = NewOptionsPage(-1);
  ASSERT_NE(alone, nullptr);
  OpenWindow(alone, -1);
  EXPECT_EQ(alone->client.left, 224);
  EXPECT_EQ(alone->client.bottom, 288);
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
  CloseWindow(At(parent));
  EXPECT_EQ(OpenCount(), 0);
}

// ---- The picture ---------------------------------------------------------------------------

template <class Layout>
class CampMenuPixels : public menutest::PixelMenuTest<Layout> {
 protected:
  CampMenuPixels() {
    WindowManager::SetInstance(this->manager);
    SetUpCampGame(game_);
    menutest::SetFlatBackground(*this->manager, 0x0421);
    LoadCampBase(normal, darkened);
  }
  ~CampMenuPixels() override {
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
  }

  static std::uint16_t LayerPixel(std::int32_t x, std::int32_t y) {
    return menutest::PixelMenuTest<Layout>::BackPixel(x + 16, y + 16);
  }
  static std::uint16_t At(const Bitmap& picture, std::int32_t x, std::int32_t y) {
    return picture.pixels[(y - 112) * picture.width + (x - 32)];
  }

  CampArchives archives_;
  worldtest::TestGame game_;
  Bitmap normal{};
  Bitmap darkened{};
};

TYPED_TEST_SUITE(CampMenuPixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(CampMenuPixels, LockedRowsAreDarkenedInThePicture) {
  CampMenuEntryMask = 0b111011;
  this->game_.state->Inventory.Remove(kHerb, 1);
  std::int32_t result = 0;
  CampMenu* menu = NewWindow<CampMenu>(&result);
  ASSERT_NE(menu, nullptr);
  OpenWindow(menu, -1);
  this->manager->DrawWindows();
  for (const std::int32_t x : {32, 90, 175}) {
    SCOPED_TRACE("x " + std::to_string(x));
    // Row 0 is shown: its part of the highlight, not of the normal picture.
    EXPECT_NE(this->LayerPixel(x, 120), this->At(this->normal, x, 120));
    EXPECT_EQ(this->LayerPixel(x, 150), this->At(this->darkened, x, 150));  // no items
    EXPECT_EQ(this->LayerPixel(x, 180), this->At(this->darkened, x, 180));  // locked
    EXPECT_EQ(this->LayerPixel(x, 210), this->At(this->normal, x, 210));
    EXPECT_EQ(this->LayerPixel(x, 303), this->At(this->normal, x, 303));
  }
  this->manager->SendMessage(-1, -1, kCampCloseAll, 0);
  this->manager->Reap();
}

}  // namespace
}  // namespace campframetest
