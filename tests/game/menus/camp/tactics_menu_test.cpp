// The tactics page: the formation and skill rows, the skill command list and the member steps.
#include "game/menus/camp/tactics_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/formation_grid.h"
#include "game/menus/camp/party_face_grid.h"
#include "game/menus/camp/skill_command_list.h"
#include "game/menus/camp/tactics_messages.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/table_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/data_tables/table_writers.h"
#include "tools/window_resources/camp_pictures.h"

namespace tacticstest {
namespace {

using menutest::Calls;

// Character 0 knows eight skills, character 1 one, character 2 three.
qrvtools::TableSet TacticsTables() {
  // Starts from the sample tables and replaces just the skill and character tables, so the row
  // counts the tests expect are set here.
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
  // For character 0 the row number equals the skill number. Character 1's single skill is number 5
  // but stands in row 0, so a row count of 1 can come from no other member.
  characters[0].skills = {0, 1, 2, 3, 4, 5, 6, 7};
  characters[1].skills = {5};
  files.characters = qrvtools::WriteCharacterTable(characters);
  return files;
}

// Runs the tactics page on a real window manager with a party of three and slot 3 empty. Each test
// sets the saved cursors first, opens the page, drives it through its methods or messages, and
// closes it again. The results are read from the page, the game state and the recorded sounds.
class TacticsTest : public menutest::MenuTest {
 protected:
  TacticsTest() {
    WindowManager::SetInstance(manager);
    // The layer starts at 16,16 on the screen, so a layer coordinate plus 16 is the pointer
    // coordinate the hover test needs.
    manager->layerRect = RECT{16, 16, 528, 336};
    Input.mouseMode = false;
    // files_ is declared before tables_ and so is destroyed after it, which keeps the table data
    // alive as long as the tables attached to it.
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
    // The current tables go back to the game's own before the members are destroyed, because a
    // static pointer to tables_ would outlive the fixture.
    DataTables::SetCurrent(&game_.tables);
  }

  GameState& State() { return *game_.state; }
  // The portraits are four null pointers and the face set is null, since these tests check state
  // and not pixels. The null check is an EXPECT because a gtest ASSERT can't be used in a function
  // that returns a value.
  TacticsMenu* OpenPage() {
    Window* page = NewTacticsPage(portraits_, nullptr);
    EXPECT_NE(page, nullptr);
    OpenWindow(page);
    menu_ = static_cast<TacticsMenu*>(page);
    return menu_;
  }
  // Looks the list up by its slot on every call. Use it only while the page is open and has
  // members: the cast is unchecked, and a page without members opens no list.
  SkillCommandList* Skills() const {
    return static_cast<SkillCommandList*>(manager->WindowAt(menu_->skillList));
  }
  // Sends a message to the page in the skill list's name and returns the page's answer, so the
  // handler can be tested without moving the list's cursor.
  std::int32_t FromSkills(std::int32_t message, std::intptr_t param = 0) {
    return manager->SendMessage(menu_->skillList, menu_->Slot(), message, param);
  }
  // The windows are counted after a Tick, and a count of zero shows that the page's children
  // closed along with it. menu_ is stale afterwards until OpenPage runs again.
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
  // Set before opening, because the page takes its first member from the saved state.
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
  // Each case starts from the command the previous one stored, so their order matters: 2 is
  // already stored and stays silent, 4 is new and sounds, 4 again is silent, and 0 is new again.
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
  // Left from member 0 wraps to member 2, passing over the empty slot 3. The two steps right then
  // go from 2 to 0 and on to 1.
  Skills()->MoveLeft();
  // The page opened with row 0 highlighted; stepping the member from the skill list moves the
  // highlight to row 1.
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
  // Seven steps down reach row 7, the last of character 0's eight skills. A top row of 3 then
  // means that rows 3 to 7, five in all, are in view.
  for (int i = 0; i < 7; ++i) Skills()->MoveDown();
  Skills()->Update();
  ASSERT_EQ(Skills()->topRow, 3);
  EXPECT_EQ(State().BattleTop[0], 3);
  ClosePage();
  OpenPage();
  // The reopened page has a new list, so the 3 can only have come from BattleTop in the game
  // state.
  EXPECT_EQ(Skills()->topRow, 3);
  // Another character has its own.
  menu_->SelectMember(2);
  EXPECT_EQ(Skills()->topRow, 0);
  EXPECT_EQ(State().BattleTop[0], 3);
  ClosePage();
}

TEST_F(TacticsTest, OnlyTheKeysDecideARowWhichFocusesItsChild) {
  OpenPage();
  // Gives the page itself the focus first, so that the later focus checks show a real move to a
  // child.
  manager->SendMessage(-1, menu_->Slot(), kCampTakeFocus, 0);
  EXPECT_EQ(manager->focus, menu_->Slot());
  // The first case decides row 1 without a key and must change nothing. The same row by key then
  // moves the highlight from 0 to 1, and the last case brings it back.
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
  // A click the face grid took focuses the skill list.
  manager->SendMessage(menu_->faceGrid, menu_->Slot(), kFaceGridClaimed, 0);
  EXPECT_EQ(manager->focus, menu_->skillList);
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
  // The cursor already stands on row 0, so this step is silent: three moves give only two sounds.
  menu_->MoveLeft();
  menu_->MoveRight();
  EXPECT_EQ(menu_->cursor, 1);
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004"}));
  ClosePage();
}

TEST_F(TacticsTest, PointerHoverHighlightsTheRowWithoutClaimingTheClick) {
  OpenPage();
  Input.mouseMode = true;
  // The highlight carries over between cases. The point outside the page keeps the 1 left by the
  // case before it, and the last two points show that row 1 begins exactly at y 145.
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
    // Hovering changes the highlight, yet the page must still refuse the click, even with the
    // pointer on a row.
    EXPECT_FALSE(menu_->OnClick());
  }
  EXPECT_FALSE(manager->clickHighlight);
  ClosePage();
}

TEST_F(TacticsTest, ChildCancelsByKeyFocusTheRowsAndOtherCancelsCloseTheCamp) {
  // A logging window stands in for the camp menu and records the message that the page passes up.
  const std::int32_t camp = OpenLog("camp");
  OpenPage();
  // Both messages are sent from the skill list's slot, so the page has to react to the message and
  // not to its sender.
  for (std::int32_t message : {kFormationCancelByKey, kSkillCancelByKey}) {
    manager->SetFocus(menu_->skillList);
    sounds.clear();
    manager->SendMessage(menu_->skillList, menu_->Slot(), message, 0);
    EXPECT_EQ(sounds, (Calls{"0x7001"}));
    EXPECT_EQ(manager->focus, menu_->Slot());
  }
  log.clear();
  // A cancel without the key doesn't return to the rows: the page sends message 18 to its parent
  // under its own slot.
  Skills()->Cancel(false);
  EXPECT_EQ(Only({"camp msg"}), (Calls{"camp msg " + std::to_string(menu_->Slot()) + ",18,0"}));
  manager->Tick();
  // Only the logging window is left, so the page and its children are already gone. That is why
  // this test closes the camp window itself and doesn't call ClosePage.
  EXPECT_EQ(manager->OpenWindowCount(), 1);
  CloseWindow(At(camp));
  manager->Tick();
}

// The keys through the real window manager: the skill row, a new command, the next member,
// back to the rows.
TEST_F(TacticsTest, TheKeysChooseACommandStepTheMemberAndBackOut) {
  State().BattleSelect = 0;
  State().BattleMember = 0;
  OpenPage();
  manager->SendMessage(-1, menu_->Slot(), kCampTakeFocus, 0);
  const auto press = [this](KeyMask key, bool released = false) {
    menutest::TapKey(*manager, key, released);
  };
  using menutest::kKeyCancel;
  using menutest::kKeyDecide;
  using menutest::kKeyDown;
  using menutest::kKeyRight;
  // A frame runs before the sounds are cleared, so the list checked at the end holds only what the
  // six taps caused.
  manager->Tick();
  sounds.clear();
  press(kKeyDown);
  press(kKeyDecide);
  EXPECT_EQ(menu_->select, 1);
  EXPECT_EQ(State().BattleSelect, 1);
  EXPECT_EQ(manager->focus, menu_->skillList);
  press(kKeyDown);
  press(kKeyDecide);
  EXPECT_EQ(State().Party.GetCommand(0), 1);
  press(kKeyRight);
  EXPECT_EQ(menu_->member, 1);
  EXPECT_EQ(Skills()->RowCount(), 1);
  press(kKeyCancel, true);
  EXPECT_EQ(manager->focus, menu_->Slot());
  // One sound per tap, in order: row down, row decided, list down, new command stored, member
  // stepped, cancelled back to the rows.
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x700D", "0x7004", "0x7000", "0x700D", "0x7001"}));
  ClosePage();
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
    // The cursors go in through the save parser, as a loaded game would bring them.
    std::string text = "Menu { BattleSelect = " + std::to_string(c.select) +
                       "; BattleMember = " + std::to_string(c.member) + "; BattleTop = {";
    for (int i = 0; i < kCharacterCount; ++i) text += " " + std::to_string(c.top) + ",";
    text += " }; }";
    MemorySource source{std::string_view(text)};
    ASSERT_TRUE(ParseSaveText(source, State()));
    // The parser keeps the value as written, for example 77, so it is the page that brings it into
    // range. Member 77 becomes 2, the last filled slot, and with only three skills there the top
    // row 1000 falls to 0.
    ASSERT_EQ(State().BattleMember, c.member);
    OpenPage();
    EXPECT_EQ(menu_->select, c.expectSelect);
    EXPECT_EQ(menu_->member, c.expectMember);
    EXPECT_EQ(Skills()->topRow, c.expectTop);
    // Ten steps are more than any of the lists has rows. Nothing is compared after these calls;
    // they show that the clamped cursors can be used and that the page still closes completely.
    for (int i = 0; i < 10; ++i) Skills()->MoveDown();
    Skills()->MoveRight();
    Skills()->Decide(true);
    menu_->Decide(true);
    ClosePage();
  }
}

TEST_F(TacticsTest, AMemberSlotNamingNoCharacterHasNoSkills) {
  // 30 names no character but differs from kEmptySlot, so the slot still counts as a member and
  // stepping left from member 0 stops on it.
  State().Party.Who[2] = 30;
  OpenPage();
  Skills()->MoveLeft();
  EXPECT_EQ(menu_->member, 2);
  EXPECT_EQ(Skills()->RowCount(), 0);
  EXPECT_FALSE(Skills()->IsCursorRow(0));
  sounds.clear();
  FromSkills(kSkillDecided, 0);
  EXPECT_TRUE(sounds.empty());
  ClosePage();
}

TEST_F(TacticsTest, APartyWithoutMembersShowsThePictureOnly) {
  for (std::uint8_t& who : State().Party.Who) who = Party::kEmptySlot;
  State().BattleMember = 2;
  OpenPage();
  // The page is the only window: without a member it opens neither the grids nor the skill list.
  EXPECT_EQ(manager->OpenWindowCount(), 1);
  menu_->cursor = 1;
  menu_->Decide(true);
  // With no child to send them, the messages come from -1. The page has to take them without a
  // member or a list to act on.
  manager->SendMessage(-1, menu_->Slot(), kSkillDecided, 1);
  manager->SendMessage(-1, menu_->Slot(), kSkillNextMember, 0);
  ClosePage();
}

// Chips of one flat colour each, in the screen's format once Prepare ran; pattern n draws chip
// n over `cells` (4 x column + row of the 4 x 4 pattern), the other patterns are empty.
class TacticsChips {
 public:
  // Both vectors get their full size here and must not be resized later, because the set is
  // attached to their data by pointer.
  TacticsChips(const std::vector<std::uint16_t>& colours, const std::vector<int>& cells,
               int patterns)
      : chips_(colours.size()), patterns_(static_cast<std::size_t>(patterns)) {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      for (int y = 0; y < 16; ++y) {
        chips_[i].rows[y].mask = 0;
        chips_[i].rows[y].flag = 0;
        for (int x = 0; x < 16; ++x) {
          chips_[i].rows[y].pixels[x] = colours[i];
          chips_[i].alpha[y][x] = 255;
        }
      }
    }
    for (std::size_t p = 0; p < patterns_.size(); ++p) {
      for (std::uint16_t& cell : patterns_[p].cells) cell = kEmptyCell;
      if (p >= colours.size()) continue;
      // Cells 4, 5, 6 are column 1, rows 0 to 2, and 8, 9, 10 are column 2. Two chips across and
      // three down give the 32 x 48 block.
      for (int cell : cells) patterns_[p].cells[cell] = static_cast<std::uint16_t>(p);
    }
    set.Attach(chips_.data(), patterns_.data(), static_cast<std::int32_t>(chips_.size()), patterns);
  }
  // Separate from the constructor, so that the fixture can convert the pixels in its constructor
  // body, after its base class has been built.
  void Prepare() { set.ConvertPixels(0, static_cast<std::int32_t>(chips_.size())); }

  ChipSet set;

 private:
  std::vector<SpriteChip> chips_;
  std::vector<ChipPattern> patterns_;
};

// Member m's body (pattern 6) and its blink (pattern 7): a 32 x 48 block of its own colours.
std::vector<std::uint16_t> TacticsBodyColours(int m) {
  std::vector<std::uint16_t> colours(8, 0);
  // The colours are RGB555: red, green, blue and yellow for members 0 to 3. The array index is
  // unchecked, so m must stay in that range.
  colours[6] =
      static_cast<std::uint16_t>(std::array<std::uint16_t, 4>{0x7C00, 0x03E0, 0x001F, 0x7FE0}[m]);
  colours[7] = 0x7FFF;
  return colours;
}

// Draws the page in each pixel layout and compares the result with a stored picture. Everything
// that could change a pixel is therefore fixed here: party, positions, stored command, background,
// clipping and pulse.
template <class Layout>
class TacticsPixels : public menutest::PixelMenuTest<Layout> {
 protected:
  TacticsPixels() {
    WindowManager::SetInstance(this->manager);
    Input.mouseMode = false;
    qrvtest::AttachAll(tables_, files_);
    DataTables::SetCurrent(&tables_);
    Party& party = game_.state->Party;
    // Slot 3 is empty although it has a position, so only positions 1, 3 and 5 are held by
    // members.
    const std::uint8_t who[4] = {0, 1, 2, Party::kEmptySlot};
    const std::uint8_t position[4] = {1, 3, 5, 7};
    for (int i = 0; i < 4; ++i) {
      party.Who[i] = who[i];
      party.Position[i] = position[i];
    }
    party.SetCommand(0, 2);
    menutest::SetFlatBackground(*this->manager, 0x0C63);
    // The highlight lines clip to the view, as in the field; the pulse at its most opaque.
    const RECT view{16, 16, 528, 336};
    ScreenTable.SetViewPort(ScreenHandles.screen, &view);
    game_.frameCounterA = 16 * 64;
    for (TacticsChips& body : bodies_) body.Prepare();
    // The sample's menu chips: pattern c is character c's face.
    faces_ = ArenaNew<ChipSet>();
    faces_->Load(qrvtools::kCampMenuChipFile, qrvtools::kCampMenuPatternFile, true);
  }
  ~TacticsPixels() override {
    Input.pressed = 0;
    Input.mouseMode = true;
    DataTables::SetCurrent(&game_.tables);
  }

  qrvtools::TableSet files_ = TacticsTables();
  DataTables tables_;
  worldtest::TestGame game_;
  menutest::TestGlyphs glyphs_;
  TacticsChips bodies_[4] = {{TacticsBodyColours(0), {4, 5, 6, 8, 9, 10}, 8},
                             {TacticsBodyColours(1), {4, 5, 6, 8, 9, 10}, 8},
                             {TacticsBodyColours(2), {4, 5, 6, 8, 9, 10}, 8},
                             {TacticsBodyColours(3), {4, 5, 6, 8, 9, 10}, 8}};
  // Takes the addresses of the sets in bodies_, which must therefore stay declared before this
  // array.
  ChipSet* portraits_[4] = {&bodies_[0].set, &bodies_[1].set, &bodies_[2].set, &bodies_[3].set};
  ChipSet* faces_ = nullptr;
};

TYPED_TEST_SUITE(TacticsPixels, graphicstest::Layouts, graphicstest::LayoutNames);

// Formation row chosen, position 3 (member 1) picked and the cursor on position 4; the skill
// list of member 0 with its marker on the stored command, skill 2.
TYPED_TEST(TacticsPixels, TheFormationGridWithAPickAndTheSkillList) {
  this->game_.state->BattleSelect = 0;
  this->game_.state->BattleMember = 0;
  Window* page = NewTacticsPage(this->portraits_, this->faces_);
  ASSERT_NE(page, nullptr);
  OpenWindow(page);
  auto* menu = static_cast<TacticsMenu*>(page);
  menu->cursor = 0;
  // Deciding row 0 by key moves the focus to the formation grid, which the pick below depends on.
  menu->Decide(true);
  auto* grid = static_cast<FormationGrid*>(this->manager->WindowAt(menu->formationGrid));
  ASSERT_EQ(this->manager->focus, menu->formationGrid);
  // The focus change reaches the grid in the frame; a pick made before it would be dropped.
  this->manager->Tick();
  grid->cursor = 3;
  // Deciding on position 3 picks up member 1. The cursor then moves on without a second decide, so
  // the pick and the cursor appear on different positions.
  grid->Decide(true);
  grid->cursor = 4;
  // Draws the frame that is compared; without it the back surface would still show the grid before
  // the pick.
  this->manager->Tick();
  ASSERT_EQ(grid->picked, 3);
  EXPECT_TRUE(this->BackMatches("tactics_page", RECT{232, 40, 520, 312}));
  CloseWindow(menu);
  this->manager->Tick();
}

}  // namespace
}  // namespace tacticstest
