// The battle's list dialogs in a running battle: the questions their lists ask and the answers
// they give, the choice and the cancel with the remembered cursor, the spirit's flags, the
// layout of the dialog and its children, and what Close puts back.
#include "game/battle/dialogs/battle_list_dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/input/input_state.h"
#include "game/core/world/game.h"
#include "game/menus/text_panel.h"
#include "game/menus/window_manager.h"
#include "tests/game/battle/dialogs/dialogs_test_support.h"

namespace battle_list_dialogs_test {
namespace {

using dialogstest::DialogBattleTest;
using dialogstest::DialogRect;

// The messages of one dialog kind whose rows are a -1 terminated id list.
struct IdListMessages {
  // Only labels the failures through SCOPED_TRACE; the kind itself is told by `decide`.
  const char* name;
  // Sent by the list to its dialog with the chosen id as param. It also tells the two kinds apart
  // in NewIdListDialog and ListSlotOf, so its value has to stay unique in the table.
  std::int32_t decide;
  std::int32_t cancelKey;
  std::int32_t cancelPointer;
  // The row messages are questions to the dialog: rowCount takes no param, rowId takes a row, and
  // rowEnabled takes an id, not a row.
  std::int32_t rowCount;
  std::int32_t rowId;
  std::int32_t rowEnabled;
};
constexpr IdListMessages kIdListDialogs[] = {
    {"magic", 44, 45, 46, 47, 48, 49},
    {"craft", 35, 36, 37, 38, 39, 40},
};

// A dialog of the kind over `ids` with bit 1 of the enabled mask only.
Window* NewIdListDialog(const IdListMessages& kind, std::int32_t* result, std::int32_t slot,
                        std::int32_t* cursor, const std::int32_t* ids, const std::int32_t* values) {
  // 44 is the magic dialog's decide message; any other kind is built as a craft dialog, so a third
  // entry in the table needs a branch here and in ListSlotOf.
  if (kind.decide == 44) {
    return NewWindow<BattleMagicDialog>(result, slot, cursor, ids, values, 0b10u);
  }
  // The craft dialog takes no values, so `values` matters to the magic kind alone.
  return NewWindow<BattleCraftDialog>(result, slot, cursor, ids, 0b10u);
}

// The casts are unchecked: `dialog` must have been made by NewIdListDialog with the same `kind`,
// or a field of the wrong class is read.
std::int32_t ListSlotOf(const IdListMessages& kind, Window* dialog) {
  return kind.decide == 44 ? static_cast<BattleMagicDialog*>(dialog)->listSlot
                           : static_cast<BattleCraftDialog*>(dialog)->listSlot;
}

TEST_F(DialogBattleTest, IdListDialogsAnswerTheirListsQuestions) {
  RunInBattle([](Battle&) {
    WindowManager& manager = *WindowManager::Instance();
    // The id behind the terminator is there to be missed: if a scan ran past the -1, the row count
    // would be 4 or id 30 would be found.
    const std::int32_t ids[] = {7, 12, -1, 30};
    const std::int32_t values[] = {70, 120, 0, 300};
    const std::int32_t none[] = {-1, 5};
    for (const IdListMessages& kind : kIdListDialogs) {
      SCOPED_TRACE(kind.name);
      std::int32_t result = 99;
      std::int32_t cursor = 0;
      Window* dialog = NewIdListDialog(kind, &result, 0, &cursor, ids, values);
      ASSERT_NE(dialog, nullptr);
      OpenWindow(dialog);
      const std::int32_t slot = dialog->Slot();
      const auto ask = [&](std::int32_t message, std::intptr_t param) {
        // The questions come from sender -1 and not from the dialog's own list, so the answers can
        // depend only on the message and its param.
        return manager.SendMessage(-1, slot, message, param);
      };
      EXPECT_EQ(ask(kind.rowCount, 0), 2);
      EXPECT_EQ(ask(kind.rowId, 0), 7);
      EXPECT_EQ(ask(kind.rowId, 1), 12);
      EXPECT_EQ(ask(kind.rowId, 2), -1);   // past the terminator
      EXPECT_EQ(ask(kind.rowId, 3), -1);   // never read past it
      EXPECT_EQ(ask(kind.rowId, -1), -1);  //
      // The mask counts rows while the question names an id. Id 7 sits in row 0, whose bit is
      // clear in 0b10, and id 12 in row 1, whose bit is set.
      EXPECT_EQ(ask(kind.rowEnabled, 7), 0);
      EXPECT_EQ(ask(kind.rowEnabled, 12), 1);
      EXPECT_EQ(ask(kind.rowEnabled, 30), 0);  // behind the terminator: not in the list
      if (kind.decide == 44) {
        // The values run parallel to the ids: id 12 is found in row 1, and values[1] is 120.
        EXPECT_EQ(ask(kMsgMagicListValue, 12), 120);
        EXPECT_EQ(ask(kMsgMagicListValue, 7), 70);
      }
      // A closed window keeps its slot, marked as closing, until Reap. Reaping here keeps this
      // dialog from lingering into the next one's checks.
      CloseWindow(dialog);
      manager.Reap();

      // A list whose first id is negative has no rows.
      Window* empty = NewIdListDialog(kind, &result, 0, &cursor, none, values);
      ASSERT_NE(empty, nullptr);
      OpenWindow(empty);
      EXPECT_EQ(manager.SendMessage(-1, empty->Slot(), kind.rowCount, 0), 0);
      CloseWindow(empty);
      manager.Reap();
    }
  });
}

TEST_F(DialogBattleTest, AChoiceWritesTheIdAndTheCursorACancelOnlyMinusOne) {
  RunInBattle([](Battle&) {
    WindowManager& manager = *WindowManager::Instance();
    const std::int32_t ids[] = {7, 12, 15, -1};
    const std::int32_t values[] = {1, 2, 3};
    for (const IdListMessages& kind : kIdListDialogs) {
      // A cancel by key and one by pointer are separate messages that must have the same effect,
      // so the whole round is run for both.
      for (const std::int32_t cancel : {kind.cancelKey, kind.cancelPointer}) {
        SCOPED_TRACE(std::string(kind.name) + " cancel " + std::to_string(cancel));
        // The count is compared with this baseline and not with zero, since the running battle may
        // have modal windows of its own.
        const std::int32_t modal = manager.modalCount;
        std::int32_t result = 99;
        // The dialog is given the address of this cursor: it reads the row to open on from it and
        // writes it back only when a choice is made.
        std::int32_t cursor = 2;
        Window* dialog = NewIdListDialog(kind, &result, 0, &cursor, ids, values);
        ASSERT_NE(dialog, nullptr);
        OpenWindow(dialog);
        EXPECT_EQ(manager.modalCount, modal + 1);
        auto* list = static_cast<ListWidget*>(manager.WindowAt(ListSlotOf(kind, dialog)));
        ASSERT_NE(list, nullptr);
        // The list opens on the remembered cursor.
        EXPECT_EQ(list->cursor, 2);
        // The list is moved off the remembered row first, so that a cancel which wrote the cursor
        // back would turn the 2 into a 1 and be noticed.
        list->cursor = 1;
        manager.SendMessage(list->Slot(), dialog->Slot(), cancel, 0);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(cursor, 2);
        // The answer itself ends the modal state; this is checked before Reap, which only clears
        // away the closed window.
        EXPECT_EQ(manager.modalCount, modal);
        manager.Reap();

        // Set back to a value that neither answer gives, so the -1 of the cancel cannot be taken
        // for a result of the second dialog.
        result = 99;
        dialog = NewIdListDialog(kind, &result, 0, &cursor, ids, values);
        ASSERT_NE(dialog, nullptr);
        OpenWindow(dialog);
        const std::int32_t listSlot = ListSlotOf(kind, dialog);
        // Row 1 holds id 12, so the cursor and the param sent below describe the same choice: the
        // id goes to `result` and the row to `cursor`, which still held 2 from the cancelled
        // round.
        static_cast<ListWidget*>(manager.WindowAt(listSlot))->cursor = 1;
        manager.SendMessage(listSlot, dialog->Slot(), kind.decide, 12);
        EXPECT_EQ(result, 12);
        EXPECT_EQ(cursor, 1);
        EXPECT_EQ(manager.modalCount, modal);
        manager.Reap();
      }
    }
  });
}

TEST_F(DialogBattleTest, TheCraftDialogFillsTheUnitsStatsAndTheItemDialogAsksCanUse) {
  RunInBattle([](Battle& battle) {
    WindowManager& manager = *WindowManager::Instance();
    const std::int32_t ids[] = {1, -1};
    std::int32_t result = 0;
    std::int32_t cursor = 0;
    // Slot 0 has a unit; slot 3 none (a party of one).
    for (const std::int32_t slot : {0, 3}) {
      SCOPED_TRACE(slot);
      auto* craft = NewWindow<BattleCraftDialog>(&result, slot, &cursor, ids, 1u);
      ASSERT_NE(craft, nullptr);
      OpenWindow(craft);
      CharacterStats stats{};
      // The param carries the address of the caller's buffer. SendMessage answers directly, so a
      // local is enough, and the answer says whether the buffer was filled.
      const std::int32_t answer = manager.SendMessage(-1, craft->Slot(), kMagicListOwner,
                                                      reinterpret_cast<std::intptr_t>(&stats));
      if (battle.units[slot] != nullptr) {
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(std::string(stats.Name()), std::string(battle.units[slot]->stats.Name()));
        EXPECT_EQ(stats.Word(CharacterStats::kLevelWord),
                  battle.units[slot]->stats.Word(CharacterStats::kLevelWord));
      } else {
        // Without a unit in the slot the dialog must answer 0 and not reach through the null
        // entry.
        EXPECT_EQ(answer, 0);
      }
      CloseWindow(craft);
      manager.Reap();
    }

    auto* items = NewWindow<BattleItemDialog>(&result, &cursor);
    ASSERT_NE(items, nullptr);
    OpenWindow(items);
    const Game& game = *Game::Instance();
    // The herb (1) mends, the tonic (3) acts through the dud, the key (2) has no effect and 999
    // is no item.
    int usable = 0;
    for (const std::int32_t key : {1, 2, 3, 999}) {
      SCOPED_TRACE(key);
      ItemCopy item{};
      const bool known = game.GetItem(item, key);
      // The expectation asks the battle the same question for unit 0. The order of the && matters:
      // `item` holds a real effect only when GetItem has found the key, which it does not for 999.
      const bool expected = known && battle.CanUse(0, item.effect, false, false);
      EXPECT_EQ(manager.SendMessage(-1, items->Slot(), kMayChoose, key), expected ? 1 : 0);
      usable += expected ? 1 : 0;
    }
    // Together the two bounds demand at least one usable and one unusable key among the four;
    // otherwise a dialog with a constant answer could pass the loop above.
    EXPECT_GT(usable, 0);
    EXPECT_LT(usable, 4);
    // The choice closes the dialog by itself, which is why only Reap follows and no CloseWindow.
    manager.SendMessage(items->listSlot, items->Slot(), kChooseItem, 3);
    EXPECT_EQ(result, 3);
    manager.Reap();
  });
}

TEST_F(DialogBattleTest, ASpiritOpensTheMagicListWithTheFlagAndTheCraftListWithHalfCosts) {
  RunInBattle([](Battle&) {
    WindowManager& manager = *WindowManager::Instance();
    const std::int32_t ids[] = {0, -1};
    std::int32_t result = 0;
    std::int32_t cursor = 0;
    // The two slots lie on either side of the boundary: 3 is the last party position and gets the
    // plain lists, while 5 is a spirit's.
    for (const std::int32_t slot : {3, 5}) {
      SCOPED_TRACE(slot);
      // The id list doubles as the value list, because this test looks only at the flag and never
      // asks for a value.
      auto* magic = NewWindow<BattleMagicDialog>(&result, slot, &cursor, ids, ids, 1u);
      ASSERT_NE(magic, nullptr);
      OpenWindow(magic);
      ASSERT_NE(magic->ListWindow(), nullptr);
      EXPECT_EQ(magic->ListWindow()->flag, slot > 3 ? 1 : 0);
      auto* craft = NewWindow<BattleCraftDialog>(&result, slot, &cursor, ids, 1u);
      ASSERT_NE(craft, nullptr);
      OpenWindow(craft);
      ASSERT_NE(craft->ListWindow(), nullptr);
      // The magic list marks a spirit with an integer flag, the craft list with a bool, hence the
      // two forms of the same `slot > 3` test.
      EXPECT_EQ(craft->ListWindow()->halfCost, slot > 3);
      CloseWindow(magic);
      CloseWindow(craft);
      manager.Reap();
    }
  });
}

TEST_F(DialogBattleTest, LayoutChildrenPointerAndArena) {
  RunInBattle([](Battle&) {
    WindowManager& manager = *WindowManager::Instance();
    const std::int32_t ids[] = {0, 1, -1};
    std::int32_t result = 0;
    std::int32_t cursor = 1;
    // The start lies below the dialog, whose bottom edge is 288, so the pointer has to move to
    // reach a row and the glide back can be told from no movement.
    const POINT start{300, 400};
    Input.pointer = start;
    // An allocation of zero bytes takes nothing and returns the arena's current top, so comparing
    // two such pointers shows whether memory was taken or given back in between.
    void* const mark = ArenaAlloc(0);
    auto* dialog = NewWindow<BattleMagicDialog>(&result, 0, &cursor, ids, ids, 3u);
    ASSERT_NE(dialog, nullptr);
    OpenWindow(dialog);
    // Client and outer rectangle are equal: this dialog has no border around its client, unlike
    // the skill choice dialog.
    EXPECT_EQ(DialogRect(dialog->client), DialogRect(RECT{128, 32, 384, 288}));
    EXPECT_EQ(DialogRect(dialog->outer), DialogRect(RECT{128, 32, 384, 288}));
    // The description background came from the arena.
    EXPECT_NE(ArenaAlloc(0), mark);
    const Window* panel = manager.WindowAt(dialog->panelSlot);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(dynamic_cast<const TextPanel*>(panel), nullptr);
    // The description panel takes the full width and the lowest 54 pixels, 234 to 288. The list's
    // area ends at 220, which leaves a gap of 14 between them.
    EXPECT_EQ(DialogRect(panel->client), DialogRect(RECT{128, 234, 384, 288}));
    const MagicListWindow* list = dialog->ListWindow();
    ASSERT_NE(list, nullptr);
    // The expected rectangle goes through the same FitRectToRows, so the check is about the area
    // handed to the list and not about the rounding.
    EXPECT_EQ(DialogRect(list->rect), DialogRect(FitRectToRows(RECT{128, 32, 384, 220}, 16)));
    // The focus belongs to the child list, not to the dialog around it, because the list is what
    // takes the player's input.
    EXPECT_EQ(manager.focus, dialog->listSlot);
    // The pointer went to the list's cursor row.
    EXPECT_NE(Input.glideTo.x, start.x);

    manager.SendMessage(dialog->listSlot, dialog->Slot(), kMsgMagicListCancelKey, 0);
    EXPECT_EQ(Input.glideTo.x, start.x);
    EXPECT_EQ(Input.glideTo.y, start.y);
    // Checked before Reap: the arena must be back at the mark as soon as the dialog closes, not
    // when its window is cleared away.
    EXPECT_EQ(ArenaAlloc(0), mark);
    manager.Reap();
  });
}

// The modal runs: the battle's command input calls these and reads the answer.
TEST_F(DialogBattleTest, EachDialogRunsModallyUntilItsListAnswers) {
  RunInBattle([this](Battle& battle) {
    const std::int32_t ids[] = {7, 12, -1};
    const std::int32_t values[] = {0, 0};
    std::vector<std::string> seen;
    // Two frames after the dialog opened, its list chooses row 1 (or cancels).
    int presents = 0;
    bool cancel = false;
    // Run does not return until the dialog is answered, so the answer has to come from inside its
    // loop; the present hook is the way in.
    fixture.onPresent = [&] {
      ++presents;
      // Acting on exactly the second present sends one message per run. The counter therefore has
      // to be set to 0 before each Run, or the hook would never fire and the dialog would stay
      // open.
      if (presents != 2) return;
      WindowManager& manager = *WindowManager::Instance();
      // The open dialog is found by its type. FindDialogWindow passes over windows that are
      // already closing, so a dialog answered earlier is not picked up again.
      if (auto* d = dialogstest::FindDialogWindow<BattleMagicDialog>()) {
        seen.push_back("magic");
        manager.SendMessage(d->listSlot, d->Slot(), cancel ? 45 : 44, 12);
      } else if (auto* c = dialogstest::FindDialogWindow<BattleCraftDialog>()) {
        seen.push_back("craft");
        manager.SendMessage(c->listSlot, c->Slot(), cancel ? 37 : 35, 7);
      } else if (auto* i = dialogstest::FindDialogWindow<BattleItemDialog>()) {
        seen.push_back("item");
        manager.SendMessage(i->listSlot, i->Slot(), cancel ? 53 : 51, 3);
      }
    };
    void* const mark = ArenaAlloc(0);
    const std::int32_t modal = WindowManager::Instance()->modalCount;
    std::int32_t cursor = 0;
    presents = 0;
    // Run returns what the list's message carried, here id 12. The cursor is the battle's own, as
    // in play, while the craft run below uses a local one.
    EXPECT_EQ(BattleMagicDialog::Run(0, &battle.listCursor[0], ids, values, 3u), 12);
    presents = 0;
    EXPECT_EQ(BattleCraftDialog::Run(0, &cursor, ids, 3u), 7);
    presents = 0;
    EXPECT_EQ(BattleItemDialog::Run(&battle.itemCursor), 3);
    cancel = true;
    presents = 0;
    EXPECT_EQ(BattleItemDialog::Run(&battle.itemCursor), -1);
    // The hook refers to locals of this body, and the battle goes on for more turn frames after
    // the body returns, so it has to be removed here.
    fixture.onPresent = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"magic", "craft", "item", "item"}));
    // After three choices and one cancel the modal count and the arena must be where they started;
    // a dialog that left something behind would show up here.
    EXPECT_EQ(WindowManager::Instance()->modalCount, modal);
    EXPECT_EQ(ArenaAlloc(0), mark);
  });
}

}  // namespace
}  // namespace battle_list_dialogs_test
