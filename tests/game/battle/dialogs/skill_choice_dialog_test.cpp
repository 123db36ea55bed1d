// The tactic list of a battle unit and the modal dialog around it, and the member condition the
// camp menu and the battle share.
#include "game/battle/dialogs/skill_choice_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/dialogs/battle_skill_list.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"
#include "tests/game/battle/dialogs/dialogs_test_support.h"

namespace skill_choice_dialog_test {
namespace {

using dialogstest::DialogRect;

// Character 0 fights by skills 0, 1 and 2.
class SkillChoiceTest : public dialogstest::DialogBattleTest {
 protected:
  // The character table is changed in the constructor because the fixture is loaded later, in Load
  // or RunInBattle, and the load has to see the new bytes.
  SkillChoiceTest() {
    std::string& characters = fixture.archives().tables.characters;
    // Unused entries hold -1, so the character has three skills and the tests expect three rows.
    const char skills[8] = {0, 1, 2, -1, -1, -1, -1, -1};
    // Eight bytes replace eight, so the table keeps its length and everything behind them stays at
    // its offset.
    characters.replace(860, 8, skills, 8);
  }
};

TEST_F(SkillChoiceTest, TheMemberConditionReadsThePartyWithoutABattle) {
  fixture.Load();
  // This is the point of the test: the condition is asked through a static function with no battle
  // set, as the camp menu does, so it has to come from the game state.
  ASSERT_EQ(CurrentBattle, nullptr);
  // Position 0 holds character 0, positions 1..3 are empty; above 3 every position has three.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 3}, {2, 0},  {3, 0},
                                                         {5, 3}, {13, 3}, {-1, 0}};
  for (const auto& [position, rows] : cases) {
    EXPECT_EQ(Battle::GetMemberCondition(position), rows) << position;
  }
  // The party is changed in place after the load. Position 2 answered 0 above and must answer 2
  // now, so the count may not be cached.
  fixture.state().Party.Who[2] = 1;  // character 1: two skills
  EXPECT_EQ(Battle::GetMemberCondition(2), 2);
  fixture.state().Party.Who[2] = 200;  // no character
  EXPECT_EQ(Battle::GetMemberCondition(2), 0);
}

TEST_F(SkillChoiceTest, RowsByKindOfSlot) {
  RunInBattle([](Battle&) {
    struct Case {
      std::int32_t slot;
      std::vector<std::int32_t> skills;
    };
    // A member lists its character's skills, a spirit the spirits' list, an enemy three of
    // skill 1.
    const Case cases[] = {{0, {0, 1, 2}}, {5, {0, 2, 5}}, {8, {1, 1, 1}}, {13, {1, 1, 1}}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.slot);
      // The list is built on the stack and never opened: its rows have to be ready after
      // construction, without a parent window or a slot in the manager.
      BattleSkillList list(-1, 0, RECT{0, 0, 100, 60}, c.slot);
      // An assertion and not an expectation, so that the loop below does not ask the list for rows
      // it does not have.
      ASSERT_EQ(list.RowCount(), static_cast<std::int32_t>(c.skills.size()));
      for (std::size_t row = 0; row < c.skills.size(); ++row) {
        EXPECT_EQ(list.RowSkill(static_cast<std::int32_t>(row)), c.skills[row]) << row;
      }
    }
  });
}

TEST_F(SkillChoiceTest, TheDialogFitsItsRowsAndTheMarkerStaysOnTheSkillInForce) {
  RunInBattle([](Battle& battle) {
    WindowManager& manager = *WindowManager::Instance();
    // Skill 1 is in row 1 of this character's list, so that is the row the marker is expected on
    // below.
    battle.SetCommandSkill(0, 1);
    const POINT start{500, 420};
    Input.pointer = start;
    // The result is an input as well: its value on opening is the row the cursor starts on.
    std::int32_t result = 2;
    auto* dialog = NewWindow<SkillChoiceDialog>(&result, 0);
    ASSERT_NE(dialog, nullptr);
    const std::int32_t modal = manager.modalCount;
    OpenWindow(dialog);
    EXPECT_EQ(manager.modalCount, modal + 1);
    // The client is 60 high for the three rows, and the outer rectangle adds 4 on each side: 160 -
    // 4 = 156, 32 - 4 = 28, 352 + 4 = 356, 92 + 4 = 96.
    EXPECT_EQ(DialogRect(dialog->client), DialogRect(RECT{160, 32, 352, 92}));
    EXPECT_EQ(DialogRect(dialog->outer), DialogRect(RECT{156, 28, 356, 96}));
    auto* list = static_cast<BattleSkillList*>(manager.WindowAt(dialog->listSlot));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(DialogRect(list->client), DialogRect(dialog->client));
    EXPECT_EQ(manager.focus, dialog->listSlot);
    // The cursor starts on the row given; the marker shows the command skill wherever the
    // cursor goes.
    EXPECT_EQ(list->cursor, 2);
    // The cursor is put on both other rows and last on row 1 itself. IsCursorRow must follow the
    // command skill through all three, although its name suggests the cursor.
    for (const std::int32_t cursor : {0, 2, 1}) {
      list->cursor = cursor;
      list->Update();
      EXPECT_TRUE(list->IsCursorRow(1));
      EXPECT_FALSE(list->IsCursorRow(0));
      EXPECT_FALSE(list->IsCursorRow(2));
    }
    // The pointer went onto the cursor row and glides back on close.
    EXPECT_NE(Input.glideTo.y, start.y);
    CloseWindow(dialog);
    EXPECT_EQ(manager.modalCount, modal);
    EXPECT_EQ(Input.glideTo.x, start.x);
    EXPECT_EQ(Input.glideTo.y, start.y);
    manager.Reap();
  });
}

TEST_F(SkillChoiceTest, DecideSendsTheRowAndEitherCancelMinusOne) {
  RunInBattle([](Battle&) {
    WindowManager& manager = *WindowManager::Instance();
    struct Case {
      const char* what;
      std::int32_t expected;
      std::int32_t sound;
    };
    const Case cases[] = {{"decide", 2, kDecideSound},
                          {"cancel by key", -1, kCancelSound},
                          {"cancel by pointer", -1, kCancelSound}};
    // The observer lambda captures nothing, so it can reach this vector only because it is static;
    // it outlives a pass and is cleared before each case.
    static std::vector<std::int32_t> played;
    // SetPlayObserver hands back the observer it replaces, which is put back at the end of the
    // body so that later sounds are not logged here.
    const SoundMixer::PlayObserver before =
        Mixer.SetPlayObserver([](std::int32_t id, bool) { played.push_back(id); });
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      played.clear();
      // 0 is neither the row chosen below nor the answer of a cancel, so both outcomes have to be
      // written to be seen.
      std::int32_t result = 0;
      auto* dialog = NewWindow<SkillChoiceDialog>(&result, 0);
      ASSERT_NE(dialog, nullptr);
      OpenWindow(dialog);
      auto* list = static_cast<BattleSkillList*>(manager.WindowAt(dialog->listSlot));
      ASSERT_NE(list, nullptr);
      list->cursor = 2;
      const std::string what = c.what;
      if (what == "decide") {
        list->Decide(true);
      } else {
        list->Cancel(what == "cancel by key");
      }
      EXPECT_EQ(result, c.expected);
      // Checked before Reap, while the slot still exists: the dialog has to have closed itself in
      // answer to its list's message.
      EXPECT_NE(manager.slots[dialog->Slot()].closing, 0);
      // The whole log is compared, so a second sound, for instance from the dialog on top of the
      // list's, would fail the case.
      EXPECT_EQ(played, std::vector<std::int32_t>{c.sound});
      manager.Reap();
    }
    Mixer.SetPlayObserver(before);
  });
}

// A window that logs the messages of its child list.
class SkillListParent final : public Window {
 public:
  SkillListParent() : Window(-1) {}
  void Layout() override {}
  // Logs the message and its param, then leaves the handling to the base class, so the window
  // otherwise behaves like a plain one.
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    received.push_back(std::to_string(message) + " " + std::to_string(param));
    return Window::OnMessage(from, message, param);
  }
  std::vector<std::string> received;
};

TEST_F(SkillChoiceTest, TheListReportsByMessage) {
  RunInBattle([](Battle&) {
    WindowManager& manager = *WindowManager::Instance();
    auto* parent = NewWindow<SkillListParent>();
    ASSERT_NE(parent, nullptr);
    OpenWindow(parent);
    // The second argument is the row the cursor starts on; it comes back as the param of the
    // decide message, "69 1".
    auto* list = NewWindow<BattleSkillList>(parent->Slot(), 1, RECT{0, 0, 100, 60}, 0);
    ASSERT_NE(list, nullptr);
    OpenWindow(list);
    // The list only reports and leaves closing to its parent. This parent does not react, so the
    // same list can send all three messages one after the other.
    list->Decide(false);
    list->Cancel(true);
    list->Cancel(false);
    // Cancel(true), the key, is message 70 and Cancel(false), the pointer, is 71; both carry the
    // param 0.
    EXPECT_EQ(parent->received, (std::vector<std::string>{"69 1", "70 0", "71 0"}));
    CloseWindow(list);
    CloseWindow(parent);
    manager.Reap();
  });
}

TEST_F(SkillChoiceTest, RunAnswersTheChosenRow) {
  RunInBattle([this](Battle&) {
    for (const bool cancel : {false, true}) {
      int presents = 0;
      fixture.onPresent = [&] {
        // Answers once, on the second present, when the dialog is open inside Run's loop.
        if (++presents != 2) return;
        if (auto* d = dialogstest::FindDialogWindow<SkillChoiceDialog>()) {
          auto* list =
              static_cast<BattleSkillList*>(WindowManager::Instance()->WindowAt(d->listSlot));
          list->cursor = 0;
          if (cancel) {
            list->Cancel(true);
          } else {
            list->Decide(true);
          }
        }
      };
      // Run opens on row 2 and the hook decides on row 0, so the answer cannot be the start row.
      // Row 0 is a valid choice: callers must compare with -1 and not treat 0 as a cancel.
      EXPECT_EQ(SkillChoiceDialog::Run(0, 2), cancel ? -1 : 0);
      // Shows that Run kept presenting until the hook had answered and did not return early.
      EXPECT_GE(presents, 2);
      // The hook refers to `presents` and `cancel`, which end with this pass, so it is taken out
      // before they go.
      fixture.onPresent = nullptr;
    }
  });
}

}  // namespace
}  // namespace skill_choice_dialog_test
