// The save and load page: where it opens, its mode moves and pages, saving (over a slot, and
// failing), loading (a good slot, a damaged body), deleting, refusing empty and unreadable
// slots, the direct requests of the status panel, the end list, quitting on a real game
// thread, and its pictures.
#include "game/menus/save/save_load_menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/core/data/settings.h"
#include "game/core/program/game_thread.h"
#include "game/core/save/file_error_text.h"
#include "game/menus/camp/camp_menu.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/page_tab_strip.h"
#include "game/menus/list_window.h"
#include "game/menus/save/save_slot_window.h"
#include "host/messages.h"
#include "host/window_messages.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/save/save_fixture.h"

namespace savemenutest {
namespace {

using menutest::Calls;
using menutest::kKeyCancel;
using menutest::kKeyDecide;
using menutest::kKeyDown;
using menutest::kKeyLeft;
using menutest::kKeyPointerCancel;
using menutest::kKeyRight;
using menutest::kKeyUp;

// Exercises the camp menu's save and load page both from outside, with keys scripted through the
// modal loop, and from inside, by calling its methods or sending it messages. OpenCamp gives the
// whole camp menu, whose outcome arrives in result_, while OpenPage gives the page alone. Most
// checks compare slot files, the stored save number, sounds and focus before and after an action.
// Quitting ends the thread it is called on, so those tests run it on a real game thread and wait
// for its end message. The last part compares pictures in each screen layout.
constexpr std::time_t kJune30 = 1782817200;  // 2026-06-30 11:00:00 UTC

class SaveLoadMenuTest : public SaveMenuTest {
 protected:
  SaveLoadMenuTest() = default;
  explicit SaveLoadMenuTest(void (*bindScreen)()) : SaveMenuTest(bindScreen) {}

  // The camp menu on its save and load row; the page is returned.
  SaveLoadMenu* OpenCamp() {
    // The menu reports its outcome through this pointer, so result_ has to outlive it.
    camp_ = NewWindow<CampMenu>(&result_);
    if (camp_ == nullptr) return nullptr;
    OpenWindow(camp_, -1);
    return Page();
  }
  SaveLoadMenu* Page() const {
    // Looks the page up through camp_, so it may be called only while the camp menu is open.
    // Checks made after a run use values saved earlier.
    return static_cast<SaveLoadMenu*>(manager->WindowAt(camp_->pages[CampMenu::kSaveLoadRow]));
  }
  // The page alone, as the pixel tests and the message tests use it.
  SaveLoadMenu* OpenPage() {
    // No camp menu stands around this page, so result_ says nothing in tests that open it this
    // way.
    Window* page = NewSaveLoadPage();
    if (page == nullptr) return nullptr;
    OpenWindow(page, -1);
    return static_cast<SaveLoadMenu*>(page);
  }
  SaveSlotWindow* List(const SaveLoadMenu* page) const {
    return static_cast<SaveSlotWindow*>(manager->WindowAt(page->slotList));
  }
  // A negative number means that there is no such window, and counts as not shown.
  bool Shown(std::int32_t slot) const { return slot >= 0 && manager->slots[slot].visible != 0; }
  // Runs the camp menu with the keys, then closes every camp window when it is still open.
  void RunCamp(std::vector<Keys> keys, std::function<void(int)> check = nullptr) {
    // Must be read before keys is moved into Run on the next line.
    const std::size_t count = keys.size();
    Run(std::move(keys), [this, check, count](int n) {
      if (check) check(n);
      // Check n comes after the frame that took keys[n - 1], so count + 1 leaves one idle frame
      // after the last key. A menu that has closed by itself ends the loop before this; one still
      // open is closed here and reports 0.
      if (static_cast<std::size_t>(n) == count + 1) manager->SendMessage(-1, -1, kCampCloseAll, 0);
    });
  }
  std::int32_t OpenCount() {
    // Closed windows stay counted until they are reaped.
    manager->Reap();
    return manager->OpenWindowCount();
  }

  CampMenu* camp_ = nullptr;
  // -1 means no outcome yet. The tests expect 0 for a plain close, 3 for a loaded game and 4 for
  // the return to the title.
  std::int32_t result_ = -1;
};

TEST_F(SaveLoadMenuTest, OpensInactiveOnThePageOfTheLastSave) {
  const struct {
    std::int32_t saveNumber;
    std::int32_t page;
    // Page and row come from saveNumber / 8 and saveNumber % 8, with the page kept within 1 to 10.
    // 50 gives page 6 row 2, 3 would give page 0 and is raised to 1, and 90 would give page 11 and
    // is lowered to 10.
    std::int32_t row;
  } cases[] = {{3, 1, 3}, {8, 1, 0}, {50, 6, 2}, {90, 10, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saveNumber);
    Settings.SaveNumber = c.saveNumber;
    SaveLoadMenu* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->inactive);
    EXPECT_FALSE(page->direct);
    EXPECT_EQ(page->page, c.page);
    EXPECT_EQ(List(page)->page, c.page);
    EXPECT_EQ(List(page)->cursor, c.row);
    // The list is visible but not active, which is the state in which it shows its prompt.
    EXPECT_EQ(manager->slots[page->slotList].active, 0);
    EXPECT_EQ(static_cast<PageTabStrip*>(manager->WindowAt(page->tabs))->currentPage, c.page);
    // Before a mode is chosen only the slot list (showing its prompt) is up.
    EXPECT_FALSE(Shown(page->tabs));
    EXPECT_TRUE(Shown(page->slotList));
    EXPECT_FALSE(Shown(page->endList));
    EXPECT_FALSE(page->IsCursorRow(0));
    CloseWindow(page);
    manager->Reap();
  }
}

TEST_F(SaveLoadMenuTest, ModeMovesFollowTheTableAndSoundOnlyOnAChange) {
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  struct Case {
    void (SaveLoadMenu::*move)();
    // Indexed by the mode the move starts from: 0 save, 1 load, 2 delete, 3 end.
    std::int32_t to[4];
  };
  // The first three modes form a ring for left and right, with end below them. Up and down both
  // lead from any of the three to end, and from end back to load. Left from end gives save and
  // right gives delete.
  const Case cases[] = {{&SaveLoadMenu::MoveLeft, {2, 0, 1, 0}},
                        {&SaveLoadMenu::MoveRight, {1, 2, 0, 2}},
                        {&SaveLoadMenu::MoveUp, {3, 3, 3, 1}},
                        {&SaveLoadMenu::MoveDown, {3, 3, 3, 1}}};
  for (const Case& c : cases) {
    for (std::int32_t from = 0; from < 4; ++from) {
      // The cursor is only the row the keys stand on. The mode in force changes when that row is
      // decided.
      page->cursor = from;
      sounds.clear();
      (page->*c.move)();
      EXPECT_EQ(page->cursor, c.to[from]) << "from " << from;
      EXPECT_EQ(sounds, from != c.to[from] ? Calls{"0x7004"} : Calls{});
    }
  }
  CloseWindow(page);
}

TEST_F(SaveLoadMenuTest, PagesWrapAndTheTabsChooseAPage) {
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // Decides the row under the cursor, which takes the page out of its inactive state before the
  // lists are used.
  page->Decide(true);
  const std::int32_t list = page->slotList;
  const struct {
    const char* name;
    std::int32_t from;
    std::int32_t sender;
    std::int32_t message;
    // For a tab message this is the chosen page; the list's previous and next messages leave it 0.
    std::intptr_t param;
    std::int32_t page;
  } cases[] = {{"page 1 left", 1, list, kSlotListPreviousPage, 0, 10},
               {"page 10 right", 10, list, kSlotListNextPage, 0, 1},
               {"page 4 right", 4, list, kSlotListNextPage, 0, 5},
               {"tab 7", 2, page->tabs, kTabStripChosen, 7, 7},
               {"the tab of the page shown", 7, page->tabs, kTabStripChosen, 7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the sounds are cleared, so that only the message under test can add one.
    page->SetPage(c.from);
    sounds.clear();
    manager->SendMessage(c.sender, page->Slot(), c.message, c.param);
    EXPECT_EQ(page->page, c.page);
    EXPECT_EQ(List(page)->page, c.page);
    EXPECT_EQ(static_cast<PageTabStrip*>(manager->WindowAt(page->tabs))->currentPage, c.page);
    // Choosing the tab of the page already shown is silent here, while the load dialog sounds for
    // it.
    EXPECT_EQ(sounds, c.from != c.page ? Calls{"0x700D"} : Calls{});
  }
  CloseWindow(page);
}

// The page keys on the mode row: the mode's list takes the focus and, for the slot list, pages;
// before a mode is chosen they do nothing.
TEST_F(SaveLoadMenuTest, ThePageKeysPageTheModesList) {
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  manager->SetFocus(page->Slot());
  // No mode is chosen yet, so the key must neither wrap the page from 1 to 10 nor move the focus
  // off the mode row.
  page->PageUp();
  EXPECT_EQ(page->page, 1);
  EXPECT_EQ(manager->focus, page->Slot());
  const struct {
    std::int32_t mode;
    void (SaveLoadMenu::*key)();
    // The starting pages cover both wraps, 1 up to 10 and 10 down to 1, and a plain step from 3 to
    // 4. The end list has no pages, so 3 stays 3 and only the focus moves.
    std::int32_t from;
    std::int32_t page;
  } cases[] = {{SaveLoadMenu::kSaveMode, &SaveLoadMenu::PageUp, 1, 10},
               {SaveLoadMenu::kLoadMode, &SaveLoadMenu::PageDown, 10, 1},
               {SaveLoadMenu::kDeleteMode, &SaveLoadMenu::PageDown, 3, 4},
               {SaveLoadMenu::kEndMode, &SaveLoadMenu::PageDown, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    page->cursor = c.mode;
    page->Decide(true);
    page->SetPage(c.from);
    // The focus goes back to the mode row after the decide, so that the move to a list checked
    // below is the page key's own doing.
    manager->SetFocus(page->Slot());
    (page->*c.key)();
    EXPECT_EQ(page->page, c.page);
    EXPECT_EQ(manager->focus, c.mode == SaveLoadMenu::kEndMode ? page->endList : page->slotList);
  }
  CloseWindow(page);
}

// A click on the mode already chosen only wakes the list; a new mode or the key sounds.
TEST_F(SaveLoadMenuTest, DecidingTheChosenModeByPointerIsSilent) {
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The order of the cases matters, since each starts from the mode that the one before it left.
  // The second repeats mode 1 by pointer and is silent only because the first chose it.
  const struct {
    const char* name;
    bool inactive;
    std::int32_t cursor;
    bool byKey;
    Calls sounds;
  } cases[] = {{"first choice by pointer", true, 1, false, {"0x700D"}},
               {"same mode by pointer", false, 1, false, {}},
               {"same mode by key", false, 1, true, {"0x700D"}},
               {"another mode by pointer", false, 3, false, {"0x700D"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page->inactive = c.inactive;
    page->cursor = c.cursor;
    sounds.clear();
    page->Decide(c.byKey);
    EXPECT_FALSE(page->inactive);
    EXPECT_EQ(page->mode, c.cursor);
    // Holds for the end mode as well: the slot list is marked active there even though the end
    // list is the one in use.
    EXPECT_EQ(manager->slots[page->slotList].active, 1);
    EXPECT_EQ(sounds, c.sounds);
  }
  CloseWindow(page);
}

// Saving over a slot asks nothing: the file is written, slots 0 and 1 become copies of it,
// the last save number is stored and the rows are read again.
TEST_F(SaveLoadMenuTest, SavingOverASlotAsksNothing) {
  // Gives slot 9 an old game of level 3. The live game then gets level 21 and mark 222, so the
  // checks can tell an overwritten file from the old one.
  SaveGame(9, 3, 111);
  game_.state->Party.CharacterStatus[0].Level = 21;
  game_.state->Work[0] = 222;
  const auto settingsBefore = SettingsFile();
  SaveLoadMenu* page = OpenCamp();
  ASSERT_NE(page, nullptr);
  std::int32_t levelAfter = 0;
  // Into the page, choose save, one row down, decide.
  RunCamp({{kKeyDecide}, {}, {kKeyDecide}, {}, {kKeyDown}, {kKeyDecide}, {}}, [&](int n) {
    // Row 1 of page 1 is slot 9. Check 7 comes after the decide in key 6, so a level of 21 shows
    // that the list was read again while the menu was still open.
    if (n == 7) levelAfter = List(Page())->rows[1].level;
  });
  EXPECT_EQ(levelAfter, 21);
  // Loading into a separate state leaves the live game as it is.
  GameState* loaded = AllocTempState();
  LoadSaveFile(*loaded, 9);
  EXPECT_EQ(loaded->Work[0], 222);
  FreeTempState(loaded);
  EXPECT_TRUE(SlotBytes(0) == SlotBytes(9));
  EXPECT_TRUE(SlotBytes(1) == SlotBytes(9));
  EXPECT_EQ(Settings.SaveNumber, 9);
  EXPECT_NE(SettingsFile(), settingsBefore);
  Settings.SaveNumber = 0;
  ASSERT_TRUE(ReadSettings());
  EXPECT_EQ(Settings.SaveNumber, 9);
  EXPECT_TRUE(notices.empty());
  // One pick sound for entering the page and one for choosing save, then the cursor step and the
  // decide. A question before overwriting would have added an entry to notices.
  EXPECT_EQ(sounds, (Calls{"0x700D", "0x700D", "0x7004", "0x7000"}));
  EXPECT_EQ(result_, 0);
}

TEST_F(SaveLoadMenuTest, AFailedSaveShowsTheErrorAndChangesNothing) {
  SaveGame(0, 1, 10);
  SaveGame(1, 1, 11);
  SaveGame(10, 1, 12);
  const auto zero = SlotBytes(0);
  const auto one = SlotBytes(1);
  const auto ten = SlotBytes(10);
  const auto settingsBefore = SettingsFile();
  // A folder in the file's place makes opening it for writing fail for any user, the superuser
  // included.
  std::filesystem::create_directory(SlotPath(9));
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  page->Decide(true);
  frame.onFrame = nullptr;
  struct Case {
    const char* name;
    std::int32_t slot;
    bool readOnly;
  };
  std::vector<Case> cases = {{"the slot's path is a folder", 9, false}};
  // Permissions do not stop the superuser.
  if (::geteuid() != 0) cases.push_back({"the save folder read-only", 10, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    if (c.readOnly)
      std::filesystem::permissions(SaveFolder, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
    // SaveToSlot shows its notice in a modal loop and returns only once that is dismissed, so this
    // handler has to press decide. It may record the same text on several frames, which is why
    // only the first is compared.
    frame.onFrame = [this](int) {
      Input.pressed = 0;
      if (const char* text = NoticeText()) {
        notices.emplace_back(text);
        Input.pressed = kKeyDecide;
      }
    };
    page->SaveToSlot(c.slot);
    frame.onFrame = nullptr;
    // The right to write is given back before any ASSERT can leave the test, so the folder is not
    // left read-only for what follows.
    if (c.readOnly)
      std::filesystem::permissions(SaveFolder, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    ASSERT_FALSE(notices.empty());
    // Either text is accepted, because the two cases fail in different ways.
    EXPECT_TRUE(notices[0] == FileErrorDisplayText(0) || notices[0] == FileErrorDisplayText(1))
        << notices[0];
    EXPECT_EQ(Settings.SaveNumber, 8);
    EXPECT_TRUE(SlotBytes(0) == zero);
    EXPECT_TRUE(SlotBytes(1) == one);
    // Slot 10 is the target of the read-only case and already held a game, so a failed save must
    // also leave the old file whole.
    EXPECT_TRUE(SlotBytes(10) == ten);
    EXPECT_EQ(SettingsFile(), settingsBefore);
  }
  CloseWindow(page);
}

// Loading or deleting needs a slot that exists and reads.
TEST_F(SaveLoadMenuTest, LoadAndDeleteRefuseEmptyAndUnreadableSlots) {
  PutUnreadableHeader(10);
  SaveGame(0, 1, 10);
  const auto zero = SlotBytes(0);
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  for (const std::int32_t mode : {SaveLoadMenu::kLoadMode, SaveLoadMenu::kDeleteMode}) {
    page->cursor = mode;
    page->Decide(true);
    for (const std::int32_t slot : {9, 10}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " slot " + std::to_string(slot));
      SaveSlotRow row;
      // Fills the row as read from the file: slot 9 does not exist, and slot 10 exists with a
      // header that cannot be read.
      ReadSlotRow(row, slot);
      sounds.clear();
      manager->SendMessage(page->slotList, page->Slot(), kSlotListChosen,
                           reinterpret_cast<std::intptr_t>(&row));
      EXPECT_EQ(sounds, Calls{"0x7002"});
      // In delete mode this also shows that an unreadable file is not removed.
      EXPECT_EQ(SlotBytes(10), "QRVX garbage\n\n");
      EXPECT_FALSE(SlotBytes(9));
      EXPECT_TRUE(SlotBytes(0) == zero);
      EXPECT_EQ(Settings.SaveNumber, 8);
    }
  }
  CloseWindow(page);
}

TEST_F(SaveLoadMenuTest, DeletingAGoodSlotRemovesItsFileAndRereadsTheRows) {
  SaveGame(12, 4, 1);
  SaveLoadMenu* page = OpenCamp();
  ASSERT_NE(page, nullptr);
  // Starts as true, so it can turn false only if check 11 ran and found the row empty.
  bool existsAfter = true;
  // Into the page, to delete, decide, four rows down, decide.
  RunCamp({{kKeyDecide},
           {},
           {kKeyLeft},
           {kKeyDecide},
           {},
           {kKeyDown},
           {kKeyDown},
           {kKeyDown},
           {kKeyDown},
           {kKeyDecide},
           {}},
          [&](int n) {
            // Slot 12 is row 4 of page 1 (12 = 8 + 4). Left from save wraps round to delete, and
            // the four Downs lead from slot 8 to 12.
            if (n == 11) existsAfter = List(Page())->rows[4].exists;
          });
  EXPECT_FALSE(SlotBytes(12));
  EXPECT_FALSE(existsAfter);
  EXPECT_EQ(result_, 0);
}

TEST_F(SaveLoadMenuTest, LoadingAGoodSlotEndsTheCampMenuWithResultThree) {
  SaveGame(9, 6, 333);
  const auto nine = SlotBytes(9);
  SaveLoadMenu* page = OpenCamp();
  ASSERT_NE(page, nullptr);
  // Decide enters the page, Right moves from save to load, the second decide chooses it, and Down
  // and decide take slot 9.
  RunCamp({{kKeyDecide}, {}, {kKeyRight}, {kKeyDecide}, {}, {kKeyDown}, {kKeyDecide}});
  EXPECT_EQ(result_, 3);
  // A successful load closes the camp menu by itself. The closing message of RunCamp would have
  // left 0, not 3, in result_.
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_EQ(Settings.SaveNumber, 9);
  Settings.SaveNumber = 0;
  ASSERT_TRUE(ReadSettings());
  EXPECT_EQ(Settings.SaveNumber, 9);
  EXPECT_TRUE(SlotBytes(1) == nine);
  // The live game is the system menu's to replace.
  EXPECT_EQ(game_.state->Work[0], 0);
}

// A body that does not load must not replace the continue slots.
TEST_F(SaveLoadMenuTest, ADamagedBodyShowsTheErrorAndKeepsSlotsZeroAndOne) {
  SaveGame(0, 1, 10);
  SaveGame(1, 1, 11);
  SaveGame(9, 6, 333);
  // The header stays readable, so the row is accepted and the failure comes only when the body is
  // loaded.
  DamageBody(9);
  const auto zero = SlotBytes(0);
  const auto one = SlotBytes(1);
  const auto settingsBefore = SettingsFile();
  SaveLoadMenu* page = OpenCamp();
  ASSERT_NE(page, nullptr);
  bool stillOpen = false;
  RunCamp({{kKeyDecide}, {}, {kKeyRight}, {kKeyDecide}, {}, {kKeyDown}, {kKeyDecide}, {}},
          [&](int n) {
            // Frames spent on the notice do not advance the script, so check 8 comes after it was
            // dismissed. The focus must then be back in the slot list, ready for another choice.
            if (n == 8) stillOpen = manager->focus == Page()->slotList;
          });
  // A failed load has a text of its own, index 2, apart from the 0 and 1 seen when a save fails.
  EXPECT_EQ(notices, (std::vector<std::string>{FileErrorDisplayText(2)}));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result_, 0);
  EXPECT_TRUE(SlotBytes(0) == zero);
  EXPECT_TRUE(SlotBytes(1) == one);
  EXPECT_EQ(Settings.SaveNumber, 8);
  EXPECT_EQ(SettingsFile(), settingsBefore);
  EXPECT_EQ(game_.state->Work[0], 0);
}

// The status panel's save, load and end buttons: the page locked to that mode, its list
// focused from the first frame, and any cancel ends the camp menu.
TEST_F(SaveLoadMenuTest, ADirectRequestLocksTheModeAndAnyCancelEndsTheMenu) {
  const struct {
    std::int32_t request;
    Keys cancel;
  } cases[] = {{0, {0, kKeyCancel}},
               {1, {0, kKeyCancel}},
               {3, {0, kKeyCancel}},
               {0, {0, kKeyPointerCancel}},
               {3, {0, kKeyPointerCancel}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("request " + std::to_string(c.request) + " key " +
                 std::to_string(c.cancel.released));
    // Both request values must be set before OpenCamp, because the page is already locked to its
    // mode when that returns.
    CampMenuEntryMask = 16;
    CampMenuStartPage = c.request;
    result_ = -1;
    SaveLoadMenu* page = OpenCamp();
    ASSERT_NE(page, nullptr);
    const std::int32_t list = c.request == 3 ? page->endList : page->slotList;
    EXPECT_EQ(manager->focus, list);
    EXPECT_EQ(page->mode, c.request);
    EXPECT_FALSE(page->inactive);
    for (std::int32_t row = 0; row < 4; ++row) {
      // Only the requested mode can be used; the other three rows are disabled.
      EXPECT_EQ(page->IsRowEnabled(row), row == c.request) << row;
    }
    // The moves below would all leave this row on an unlocked page, so a cursor that stays put
    // shows the lock.
    page->cursor = c.request;
    for (auto move : {&SaveLoadMenu::MoveLeft, &SaveLoadMenu::MoveRight, &SaveLoadMenu::MoveUp,
                      &SaveLoadMenu::MoveDown}) {
      (page->*move)();
      EXPECT_EQ(page->cursor, c.request);
    }
    EXPECT_EQ(Shown(page->endList), c.request == 3);
    EXPECT_EQ(Shown(page->slotList), c.request != 3);
    EXPECT_EQ(Shown(page->tabs), c.request != 3);
    std::vector<std::int32_t> focus;
    // Uses Run rather than RunCamp, so no closing message is sent at the end. The cancel alone has
    // to end the menu, or the loop would not finish.
    Run({{}, c.cancel}, [&](int n) {
      if (n == 1) focus.push_back(manager->focus);
    });
    // Comparing the whole vector also shows that check 1 ran, and ran once.
    EXPECT_EQ(focus, std::vector<std::int32_t>{list});
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(OpenCount(), 0);
  }
}

// Without a direct request the cancel key in a list gives the focus back to the mode row.
TEST_F(SaveLoadMenuTest, TheCancelKeyInAListGoesBackToTheModeRow) {
  SaveLoadMenu* page = OpenCamp();
  ASSERT_NE(page, nullptr);
  // Kept from before the run, since the page is gone when the results are compared.
  const std::int32_t pageSlot = page->Slot();
  const std::int32_t endList = page->endList;
  std::vector<std::int32_t> seen;
  RunCamp({{kKeyDecide}, {}, {kKeyDown}, {kKeyDecide}, {}, {0, kKeyCancel}}, [&](int n) {
    // Stores focus and cursor in pairs: entries 0 and 1 while the end list is in use, entries 2
    // and 3 after the cancel.
    if (n == 5 || n == 6) seen.insert(seen.end(), {manager->focus, Page()->cursor});
  });
  // An ASSERT, because the lines below index into the vector.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], endList);
  EXPECT_EQ(seen[2], pageSlot);
  EXPECT_EQ(seen[3], SaveLoadMenu::kEndMode);
  EXPECT_EQ(sounds.back(), "0x7001");
  EXPECT_EQ(result_, 0);
}

TEST_F(SaveLoadMenuTest, ReturningToTheTitleSavesSlotOneAndDropsSlotZero) {
  SaveGame(0, 1, 10);
  game_.state->Work[0] = 444;
  SaveLoadMenu* page = OpenCamp();
  ASSERT_NE(page, nullptr);
  // Down from save reaches the end mode and decide opens its list. There the second row returns to
  // the title, while the first quits the program.
  RunCamp({{kKeyDecide}, {}, {kKeyDown}, {kKeyDecide}, {}, {kKeyDown}, {kKeyDecide}});
  EXPECT_EQ(result_, 4);
  EXPECT_TRUE(ReturnToTitle);
  // Slot 0 is removed on the way to the title, and the live game with mark 444 is kept in slot 1.
  EXPECT_FALSE(SlotBytes(0));
  GameState* loaded = AllocTempState();
  LoadSaveFile(*loaded, 1);
  EXPECT_EQ(loaded->Work[0], 444);
  FreeTempState(loaded);
}

TEST_F(SaveLoadMenuTest, EndingWithSlotOneUnwritableShowsTheErrorOnly) {
  SaveGame(0, 1, 10);
  const auto zero = SlotBytes(0);
  // A folder at slot 1's path makes its save fail, and both ways of ending write that slot first.
  std::filesystem::create_directory(SlotPath(1));
  for (const std::int32_t row : {0, 1}) {
    SCOPED_TRACE(row);
    notices.clear();
    result_ = -1;
    SaveLoadMenu* page = OpenCamp();
    ASSERT_NE(page, nullptr);
    std::vector<Keys> keys = {{kKeyDecide}, {}, {kKeyDown}, {kKeyDecide}, {}};
    // Row 0 quits and row 1 returns to the title, so the second case needs one more step down.
    if (row == 1) keys.push_back({kKeyDown});
    keys.push_back({kKeyDecide});
    keys.push_back({});
    RunCamp(keys);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0] == FileErrorDisplayText(0) || notices[0] == FileErrorDisplayText(1));
    EXPECT_EQ(result_, 0);
    EXPECT_FALSE(ReturnToTitle);
    // Slot 0 may be dropped only once slot 1 is written; after a failed save it must still be
    // there.
    EXPECT_TRUE(SlotBytes(0) == zero);
  }
}

TEST_F(SaveLoadMenuTest, HidingThePageHidesItsListsAndLeavesItInactive) {
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  page->cursor = SaveLoadMenu::kEndMode;
  page->Decide(true);
  EXPECT_TRUE(Shown(page->endList));
  // Hidden through the manager, as a change of page would do it; the page itself has to take its
  // lists down with it.
  manager->Show(page->Slot(), false);
  EXPECT_TRUE(page->inactive);
  EXPECT_FALSE(Shown(page->endList));
  EXPECT_FALSE(Shown(page->slotList));
  EXPECT_FALSE(Shown(page->tabs));
  manager->Show(page->Slot(), true);
  // Inactive again: the slot list with its prompt, whatever mode was last chosen.
  EXPECT_TRUE(Shown(page->slotList));
  EXPECT_FALSE(Shown(page->endList));
  // Showing the page again does not bring back the end mode chosen earlier; a mode has to be
  // decided anew.
  EXPECT_EQ(manager->slots[page->slotList].active, 0);
  CloseWindow(page);
}

// ---- Quitting --------------------------------------------------------------------------------

// Waits (yielding, about 10 s at most) for the message that the game thread has ended.
bool SaveMenuGameThreadEnded() {
  for (int i = 0; i < 10'000'000; ++i) {
    host::Message m;
    // Takes messages off the queue until it is empty, so others waiting ahead of the end message
    // are dropped.
    while (host::PeekMessage(m, true)) {
      // The end message belongs to no window, so a window's message with the same number is not
      // mistaken for it.
      if (m.window == nullptr && m.message == kGameThreadEnded) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

// "游戏结束" from the status panel's end button ends the game thread with 0.
TEST_F(SaveLoadMenuTest, EndingTheGameQuitsTheProgramOnTheGameThread) {
  SaveGame(0, 1, 10);
  for (int ch = 0; ch < 4; ++ch) {
    // These values differ from the cleared ones, -1 and 0x10000, so the checks after the run show
    // that quitting reset the channels.
    game_.state->SE[ch] = 5 + ch;
    game_.state->SEVolume[ch] = 0x4000;
  }
  game_.state->Work[0] = 555;
  CampMenuEntryMask = 16;
  CampMenuStartPage = SaveLoadMenu::kEndMode;
  ASSERT_NE(OpenCamp(), nullptr);
  worldtest::Log().Clear();
  // Quitting ends the thread it runs on, so the menu's loop runs on the game thread while this one
  // waits.
  ASSERT_TRUE(StartGameThread(0, [this](int) {
    try {
      // One decide is enough: the request opened the end list directly, and its first row quits. A
      // loop that runs on too long is caught, so the thread still ends, with 9.
      Run({{kKeyDecide}});
    } catch (const menutest::RunawayLoop&) {
    }
    // Only when the menu returned instead of ending the thread.
    return 9;
  }));
  ASSERT_TRUE(SaveMenuGameThreadEnded());
  // 0 comes from quitting inside the menu, and 9 would mean that the menu had returned.
  EXPECT_EQ(StopGameThread(), 0);
  // The ambient sounds are saved first, while the channels still hold their values; the fades
  // follow.
  EXPECT_EQ(worldtest::Logged({"SaveAmbientSe", "FadeOut", "FadeScreen"}),
            (Calls{"SaveAmbientSe 1", "FadeOut object 1000 1", "FadeScreen null 0 0"}));
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(game_.state->SE[ch], -1);
    EXPECT_EQ(game_.state->SEVolume[ch], 0x10000);
  }
  EXPECT_EQ(sounds, Calls{"0x7000"});
  EXPECT_FALSE(SlotBytes(0));
  GameState* loaded = AllocTempState();
  LoadSaveFile(*loaded, 1);
  // Slot 1 holds the live game from the moment of quitting, so it can be continued later.
  EXPECT_EQ(loaded->Work[0], 555);
  FreeTempState(loaded);
  // The ended thread left the camp windows open; the program would exit now.
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
  manager->Reap();
}

// QuitProgram itself: slot 0 goes, slot 1 stays, the ambient channels are saved before they
// are cleared.
TEST_F(SaveLoadMenuTest, QuitProgramKeepsSlotOne) {
  SaveGame(0, 1, 10);
  SaveGame(1, 1, 11);
  const auto one = SlotBytes(1);
  SaveLoadMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  worldtest::Log().Clear();
  ASSERT_TRUE(StartGameThread(0, [page](int) {
    // Called directly, without the end list that saves slot 1 first. The live game's mark is not
    // 11, so slot 1 would differ if QuitProgram wrote it.
    page->QuitProgram();
    return 9;
  }));
  ASSERT_TRUE(SaveMenuGameThreadEnded());
  EXPECT_EQ(StopGameThread(), 0);
  EXPECT_FALSE(SlotBytes(0));
  EXPECT_TRUE(SlotBytes(1) == one);
  EXPECT_EQ(worldtest::Logged({"SaveAmbientSe", "FadeOut", "FadeScreen"}),
            (Calls{"SaveAmbientSe 1", "FadeOut object 1000 1", "FadeScreen null 0 0"}));
  CloseWindow(page);
}

// ---- Pixels ----------------------------------------------------------------------------------

template <class Layout>
class SaveLoadPixels : public menutest::PixelsOver<SaveLoadMenuTest, Layout> {
 protected:
  SaveLoadPixels() {
    // The fixture sets the last save number to 8, so this slot gets the chip. Slot 9 is left
    // without a file for the empty row.
    this->SaveGame(8, 7, 1);
    SetSlotTime(8, kJune30);
    PutUnreadableHeader(10);
    this->SaveGame(11, 42, 2);
    // 40 days, 9 hours and 7 minutes after the first time gives 9 August 2026, 20:07 UTC, so the
    // two good rows show different dates and times.
    SetSlotTime(11, kJune30 + 86400 * 40 + 3600 * 9 + 60 * 7);
  }

  menutest::TestGlyphs glyphs_;
};

// Each picture test runs once for every screen layout in the list.
TYPED_TEST_SUITE(SaveLoadPixels, graphicstest::Layouts, graphicstest::LayoutNames);

// The page lies at (224, 32) of the layer, which lies at (16, 16) of the screen.
constexpr RECT kPageOnScreen{240, 48, 496, 304};

TYPED_TEST(SaveLoadPixels, InactiveShowsOnlyThePrompt) {
  SaveLoadMenu* page = this->OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(this->BackMatches("save_page_inactive", kPageOnScreen));
  CloseWindow(page);
  this->manager->Tick();
}

// Save chosen: the tabs, slot 8 with the last-save chip, an empty, an unreadable and another
// good slot.
TYPED_TEST(SaveLoadPixels, ActiveShowsTheRowStatesAndTheChip) {
  SaveLoadMenu* page = this->OpenPage();
  ASSERT_NE(page, nullptr);
  // The cursor is on save at this point, so this chooses the save mode and brings up the tabs and
  // the rows.
  page->Decide(true);
  EXPECT_TRUE(this->BackMatches("save_page_active", kPageOnScreen));
  CloseWindow(page);
  this->manager->Tick();
}

}  // namespace
}  // namespace savemenutest
