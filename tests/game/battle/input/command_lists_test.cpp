/*
 * Tests the lists and questions that open from the command input: items, command skills, recalling
 * a spirit, and the latches that carry input over from running actions. Choices in the item and
 * skill lists are made by sending the dialog its list's own message, while the questions are
 * answered with scripted keys. Each test sets its script before the call that opens the window,
 * then reads the return value and the state of the unit or battle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/turns/battle_turns.h"
#include "game/core/state/game_state.h"
#include "game/core/state/inventory.h"
#include "tests/game/battle/input/input_fixture.h"

namespace {

using namespace inputtest;

// Messages the lists send their dialogs: an item chosen, a skill row chosen.
constexpr std::int32_t kItemChosen = 51;
constexpr std::int32_t kSkillChosen = 69;

// The lists' own item table: key 1 used up by its command, key 2 kept (both on the user).
constexpr std::uint16_t kUsedUpItem = 1;
constexpr std::uint16_t kKeptItem = 2;
constexpr std::uint16_t kBattleItem = 0x2;
// An item with this bit puts its key into the command; without it the command's itemKey is -1.
constexpr std::uint16_t kItemGoesWithCommand = 0x8;

std::string ListItems() {
  std::vector<qrvtools::ItemSpec> items(8);
  // Key and index are made equal, so the constants above can index the vector directly.
  for (std::size_t k = 0; k < items.size(); ++k) {
    items[k].key = static_cast<std::uint16_t>(k);
    items[k].name = "item";
  }
  // The effect is the action the item performs, and it ends up as the command's actionId.
  items[kUsedUpItem].effect = kSelfSpell;
  items[kUsedUpItem].flags = kBattleItem | kItemGoesWithCommand;
  items[kKeptItem].effect = kSelfSpell;
  items[kKeptItem].flags = kBattleItem;
  return qrvtools::WriteItemTable(items);
}

// Sends the open window `T` the message its list sends on a choice.
template <class T>
void ChooseInOpen(std::int32_t message, std::intptr_t value) {
  // Finds the open dialog by its type. The ASSERT returns early on null, which is allowed only in
  // a function returning void.
  T* dialog = OpenWindowOf<T>();
  ASSERT_NE(dialog, nullptr);
  WindowManager::Instance()->SendMessage(dialog->listSlot, dialog->Slot(), message, value);
}

TEST(ItemListTest, TheItemKeyGoesWithTheCommandOnlyForItemsThatAreUsedUp) {
  InputBattle b;
  // Replaced before Run, so the battle is set up with this table.
  b.fixture().archives().tables.items = ListItems();
  struct Case {
    std::uint16_t key;
    std::int32_t itemKey;
  } cases[] = {{kUsedUpItem, kUsedUpItem}, {kKeptItem, -1}};
  b.Run([&](Battle& battle) {
    Inventory& inventory = Game::Instance()->state->Inventory;
    inventory.Add(kUsedUpItem, 1, false);
    inventory.Add(kKeptItem, 1, false);
    for (const Case& c : cases) {
      // Resets the order, so the second item cannot pass on the command left by the first.
      battle.SetCommand(0, kCommandNone, -1, -1, -1, kModeIdle, 0, 0, 0);
      b.Script(
          {Check(Shown::kItemList, [&] { ChooseInOpen<BattleItemDialog>(kItemChosen, c.key); })});
      EXPECT_EQ(battle.ItemList(0), 1) << c.key;
      const BattleCommand& command = battle.units[0]->command;
      EXPECT_EQ(command.kind, kCommandItem) << c.key;
      EXPECT_EQ(command.actionId, kSelfSpell) << c.key;
      EXPECT_EQ(command.itemKey, c.itemKey) << c.key;
      EXPECT_EQ(command.targetSlot, 0) << c.key;
    }
  });
}

TEST(CommandSkillListTest, ATacticPutsTheUnitOnAutoAndManualTakesItBack) {
  InputBattle b;
  // Character 0's command rows: manual, then the attacking tactic.
  std::string& characters = b.fixture().archives().tables.characters;
  // Offset of character 0's first skill row in the table. The rows hold skills 0 and 2, and -1
  // closes the list.
  constexpr std::size_t kSkillsByte = 860;
  characters[kSkillsByte] = 0;
  characters[kSkillsByte + 1] = 2;
  characters[kSkillsByte + 2] = static_cast<char>(-1);
  b.Run([&](Battle& battle) {
    BattleUnit& unit = *battle.units[0];
    ASSERT_FALSE(battle.IsAuto(0));
    // A marker value: going on auto must overwrite it.
    unit.aiTime = 12345;
    // The value sent is a row, not a skill: row 1 holds skill 2, the tactic, and row 0 holds
    // manual.
    b.Script({Check(Shown::kSkillList, [] { ChooseInOpen<SkillChoiceDialog>(kSkillChosen, 1); })});
    EXPECT_EQ(battle.CommandSkillList(0), 1);
    EXPECT_TRUE(battle.IsAuto(0));
    EXPECT_EQ(unit.command.kind, kCommandAuto);
    EXPECT_EQ(unit.command.targetMode, kModeIdle);
    EXPECT_NE(unit.aiTime, 12345u);

    b.Script({Check(Shown::kSkillList, [] { ChooseInOpen<SkillChoiceDialog>(kSkillChosen, 0); })});
    EXPECT_EQ(battle.CommandSkillList(0), 1);
    EXPECT_FALSE(battle.IsAuto(0));
    EXPECT_EQ(unit.command.kind, kCommandNone);

    // A cancelled list changes nothing.
    b.Script({Key(Shown::kSkillList, kDikEscape)});
    EXPECT_EQ(battle.CommandSkillList(0), 0);
    // Still the manual skill picked just before, since Escape leaves the choice alone.
    EXPECT_EQ(battle.GetCommandSkill(0), 0);
  });
}

TEST(AskRecallTest, YesRecallsTheSpiritNoKeepsIt) {
  InputBattle b;
  b.Run([&](Battle& battle) {
    battle.SummonSpirit(4, static_cast<std::int32_t>(qrvtools::kSpiritRecordFile));
    ASSERT_NE(battle.units[4], nullptr);
    ASSERT_EQ(battle.units[4]->flags & kUnitAbsent, 0u);
    std::int32_t startRow = -1;
    b.Script({Check(Shown::kQuestion, [&] { startRow = OpenQuestion()->params->result; }),
              Key(Shown::kQuestion, kDikReturn)});
    // The question opens on row 1, "no", so Return alone keeps the spirit and gives 0.
    EXPECT_EQ(battle.AskRecall(4), 0);
    EXPECT_EQ(startRow, 1);
    EXPECT_EQ(battle.units[4]->flags & kUnitAbsent, 0u);

    b.Script(Wait(Shown::kQuestion, 10));
    b.Append({Key(Shown::kQuestion, kDikUp), Key(Shown::kQuestion, kDikReturn)});
    EXPECT_EQ(battle.AskRecall(4), 1);
    // Recalling leaves the unit in slot 4 and only flags it absent, so the pointer can still be
    // read.
    EXPECT_NE(battle.units[4]->flags & kUnitAbsent, 0u);
  });
}

TEST(LatchInputTest, KeysAndCancelDuringActionsAreKeptForTheNextInputPass) {
  InputBattle b;
  b.Run([&](Battle& battle) {
    Input.mouseMode = false;
    b.Script({Key(Shown::kAnything, kDikDown), Key(Shown::kAnything, kDikEscape)});
    // Runs until both inputs are latched, with 20 frames as the limit so that a missing latch
    // fails the checks instead of hanging.
    for (int i = 0; i < 20 && (battle.keyLatch == 0 || battle.retreatLatch == 0); ++i) {
      battle.StepFrame(false);
    }
    EXPECT_EQ(battle.keyLatch, 1);
    EXPECT_EQ(battle.retreatLatch, 1);
    EXPECT_GE(CountInputSound(0x7000), 1);
    // The latched cancel asks to retreat at the next pass; "no" goes on.
    b.Script({Key(Shown::kQuestion, kDikReturn)});
    // No cancel is passed in, so the question appears only because of the latch. Asking also
    // clears the latch, or the same cancel would ask again at the next pass.
    EXPECT_EQ(battle.AskRetreat(false, true), 0);
    EXPECT_EQ(battle.retreatLatch, 0);
  });
}

}  // namespace
