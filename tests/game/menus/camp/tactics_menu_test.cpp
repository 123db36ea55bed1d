// The tactics page: the formation and skill rows, the skill command list and the member steps.
#include "game/menus/camp/tactics_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/input/input_state.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/formation_grid.h"
#include "game/menus/camp/party_face_grid.h"
#include "game/menus/camp/skill_command_list.h"
#include "game/menus/camp/tactics_messages.h"
#include "tests/game/core/table_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tools/data_tables/table_writers.h"

namespace tacticstest {
namespace {

using menutest::Calls;

// Character 0 knows eight skills, character 1 one, character 2 three.
qrvtools::TableSet TacticsTables() {
  qrvtools::TableSet files = qrvtools::SampleTables();
  std::vector<qrvtools::SkillSpec> skills(8);
  for (int i = 0; i < 8; ++i) skills[i].name = "SKILL" + std::to_string(i);
  files.skills = qrvtools::WriteSkillTable(skills);
  std::vector<qrvtools::CharacterSpec> characters(kCharacterCount);
  for (int c = 0; c < kCharacterCount; ++c) {
    characters[c].status.Level = 1;
    characters[c].name = "C" + std::to_string(c);
    characters[c].skills = {0, 1, 2};
  }
  characters[0].skills = {0, 1, 2, 3, 4, 5, 6, 7};
  characters[1].skills = {5};
  files.characters = qrvtools::WriteCharacterTable(characters);
  return files;
}

class TacticsTest : public menutest::MenuTest {
 protected:
  TacticsTest() {
    WindowManager::SetInstance(manager);
    manager->layerRect = RECT{16, 16, 528, 336};
    Input.mouseMode = false;
    qrvtest::AttachAll(tables_, files_);
    DataTables::SetCurrent(&tables_);
    Party& party = game_.state->Party;
    party.Who[0] = 0;
    party.Who[1] = 1;
    party.Who[2] = 2;
    party.Who[3] = Party::kEmptySlot;
    for (int c = 0; c < kCharacterCount; ++c) party.Command[c] = 0;
  }
  ~TacticsTest() override {
    Input.pressed = 0;
    Input.released = 0;
    Input.mouseMode = true;
    DataTables::SetCurrent(&game_.tables);
  }

  GameState& State() { return *game_.state; }
  TacticsMenu* OpenPage() {
    Window* page = NewTacticsPage(portraits_, nullptr);
    EXPECT_NE(page, nullptr);
    OpenWindow(page);
    menu_ = static_cast<TacticsMenu*>(page);
    return menu_;
  }
  SkillCommandList* Skills() const {
    return static_cast<SkillCommandList*>(manager->WindowAt(menu_->skillList));
  }
  std::int32_t FromSkills(std::int32_t message, std::intptr_t param = 0) {
    return manager->SendMessage(menu_->skillList, menu_->Slot(), message, param);
  }
  void ClosePage() {
    CloseWindow(menu_);
    manager->Tick();
    EXPECT_EQ(manager->OpenWindowCount(), 0);
  }

  qrvtools::TableSet files_ = TacticsTables();
  DataTables tables_;
  worldtest::TestGame game_;
  ChipSet* portraits_[4] = {};
  TacticsMenu* menu_ = nullptr;
};

TEST_F(TacticsTest, TheSkillListHasARowPerSkillOfTheMembersCharacter) {
  State().BattleMember = 1;
  OpenPage();
  EXPECT_EQ(Skills()->RowCount(), 1);
  EXPECT_EQ(Skills()->member, 1);
  menu_->SelectMember(0);
  EXPECT_EQ(Skills()->RowCount(), 8);
  // The marker follows the stored command.
  State().Party.SetCommand(0, 3);
  EXPECT_TRUE(Skills()->IsCursorRow(3));
  EXPECT_FALSE(Skills()->IsCursorRow(0));
  ClosePage();
}

TEST_F(TacticsTest, ChoosingTheCurrentCommandStoresItWithoutTheDecideSound) {
  OpenPage();
  State().Party.SetCommand(0, 2);
  const struct {
    int row;
    Calls sounds;
  } cases[] = {{2, {}}, {4, {"0x7000"}}, {4, {}}, {0, {"0x7000"}}};
  for (const auto& c : cases) {
    sounds.clear();
    Skills()->cursor = c.row;
    Skills()->Decide(true);
    EXPECT_EQ(State().Party.GetCommand(0), c.row);
    EXPECT_EQ(sounds, c.sounds) << c.row;
  }
  ClosePage();
}

TEST_F(TacticsTest, LeftAndRightInTheSkillListStepTheMemberWithWrapAndHighlightRowOne) {
  State().BattleSelect = 0;
  OpenPage();
  EXPECT_EQ(menu_->select, 0);
  sounds.clear();
  Skills()->MoveLeft();
  EXPECT_EQ(menu_->select, 1);
  EXPECT_EQ(menu_->member, 2);
  EXPECT_EQ(State().BattleMember, 2);
  EXPECT_EQ(Skills()->member, 2);
  Skills()->MoveRight();
  Skills()->MoveRight();
  EXPECT_EQ(menu_->member, 1);
  EXPECT_EQ(sounds, (Calls{"0x700D", "0x700D", "0x700D"}));
  // The answer 1 keeps the list from paging itself.
  EXPECT_EQ(FromSkills(kSkillPrevMember), 1);
  ClosePage();
}

TEST_F(TacticsTest, TheSkillListsTopRowIsRememberedPerCharacterAndRestoredOnReopening) {
  State().BattleMember = 0;
  OpenPage();
  for (int i = 0; i < 7; ++i) Skills()->MoveDown();
  Skills()->Update();
  ASSERT_EQ(Skills()->topRow, 3);
  EXPECT_EQ(State().BattleTop[0], 3);
  ClosePage();
  OpenPage();
  EXPECT_EQ(Skills()->topRow, 3);
  // Another character has its own.
  menu_->SelectMember(2);
  EXPECT_EQ(Skills()->topRow, 0);
  EXPECT_EQ(State().BattleTop[0], 3);
  ClosePage();
}

TEST_F(TacticsTest, OnlyTheKeysDecideARowWhichFocusesItsChild) {
  OpenPage();
  manager->SendMessage(-1, menu_->Slot(), kCampTakeFocus, 0);
  EXPECT_EQ(manager->focus, menu_->Slot());
  const struct {
    int row;
    bool byKey;
    int select;
    Calls sounds;
  } cases[] = {{1, false, 0, {}}, {1, true, 1, {"0x700D"}}, {0, true, 0, {"0x700D"}}};
  for (const auto& c : cases) {
    sounds.clear();
    menu_->cursor = c.row;
    menu_->Decide(c.byKey);
    EXPECT_EQ(menu_->select, c.select) << c.row << c.byKey;
    EXPECT_EQ(State().BattleSelect, c.select) << c.row << c.byKey;
    EXPECT_EQ(sounds, c.sounds) << c.row << c.byKey;
    if (c.byKey) {
      EXPECT_EQ(manager->focus, c.row == 0 ? menu_->formationGrid : menu_->skillList);
    }
  }
  // Message 17 brings the cursor to the highlighted row.
  menu_->select = 1;
  menu_->cursor = 0;
  manager->SendMessage(-1, menu_->Slot(), kCampTakeFocus, 0);
  EXPECT_EQ(menu_->cursor, 1);
  EXPECT_EQ(manager->focus, menu_->Slot());
  // Left and right put the cursor on the first and the last row.
  sounds.clear();
  menu_->MoveLeft();
  EXPECT_EQ(menu_->cursor, 0);
  menu_->MoveLeft();
  menu_->MoveRight();
  EXPECT_EQ(menu_->cursor, 1);
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004"}));
  ClosePage();
}

TEST_F(TacticsTest, PointerHoverHighlightsTheRowWithoutClaimingTheClick) {
  OpenPage();
  Input.mouseMode = true;
  const struct {
    int x, y;  // layer coordinates
    int select;
  } cases[] = {
      {240, 40, 0},   // on row 0's hot area
      {400, 140, 0},  // below it, above row 1's
      {240, 150, 1},  // on row 1's
      {470, 280, 1},  // below row 1, inside the page
      {100, 40, 1},   // outside the page: unchanged
      {300, 144, 0},  // one pixel above row 1's top
      {300, 145, 1},  // its top
  };
  for (const auto& c : cases) {
    Input.pointer = POINT{c.x + 16, c.y + 16};
    menu_->Tick();
    EXPECT_EQ(menu_->select, c.select) << c.x << "," << c.y;
    EXPECT_FALSE(menu_->OnClick());
  }
  EXPECT_FALSE(manager->clickHighlight);
  ClosePage();
}

TEST_F(TacticsTest, ChildCancelsByKeyFocusTheRowsAndOtherCancelsCloseTheCamp) {
  const std::int32_t camp = OpenLog("camp");
  OpenPage();
  for (std::int32_t message : {kFormationCancelByKey, kSkillCancelByKey}) {
    manager->SetFocus(menu_->skillList);
    sounds.clear();
    manager->SendMessage(menu_->skillList, menu_->Slot(), message, 0);
    EXPECT_EQ(sounds, (Calls{"0x7001"}));
    EXPECT_EQ(manager->focus, menu_->Slot());
  }
  log.clear();
  Skills()->Cancel(false);
  EXPECT_EQ(Only({"camp msg"}), (Calls{"camp msg " + std::to_string(menu_->Slot()) + ",18,0"}));
  manager->Tick();
  EXPECT_EQ(manager->OpenWindowCount(), 1);
  CloseWindow(At(camp));
  manager->Tick();
}

// Hostile cursors from a save: every index is brought into range and the page still works.
TEST_F(TacticsTest, SavedCursorsOutsideTheirRangesAreClamped) {
  const struct {
    std::int32_t select;
    std::int32_t member;
    std::int32_t top;
    std::int32_t expectSelect;
    std::int32_t expectMember;
    std::int32_t expectTop;
  } cases[] = {
      {-4, -9, -100, 0, 0, 0},
      {9, 77, 1000, 1, 2, 0},
      {1, 0, 0x7FFFFFFF, 1, 0, 3},
  };
  for (const auto& c : cases) {
    State().BattleSelect = c.select;
    State().BattleMember = c.member;
    for (std::int32_t& top : State().BattleTop) top = c.top;
    OpenPage();
    EXPECT_EQ(menu_->select, c.expectSelect);
    EXPECT_EQ(menu_->member, c.expectMember);
    EXPECT_EQ(Skills()->topRow, c.expectTop);
    for (int i = 0; i < 10; ++i) Skills()->MoveDown();
    Skills()->MoveRight();
    Skills()->Decide(true);
    menu_->Decide(true);
    ClosePage();
  }
}

TEST_F(TacticsTest, APartyWithoutMembersShowsThePictureOnly) {
  for (std::uint8_t& who : State().Party.Who) who = Party::kEmptySlot;
  State().BattleMember = 2;
  OpenPage();
  EXPECT_EQ(manager->OpenWindowCount(), 1);
  menu_->cursor = 1;
  menu_->Decide(true);
  manager->SendMessage(-1, menu_->Slot(), kSkillDecided, 1);
  manager->SendMessage(-1, menu_->Slot(), kSkillNextMember, 0);
  ClosePage();
}

}  // namespace
}  // namespace tacticstest
