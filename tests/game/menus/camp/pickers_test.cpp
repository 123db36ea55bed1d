// The camp menus' pickers: the member picker over the status panel (spread, keys, nearest
// pick, refusal, card marks, blinking), the formation grid (moves, pick and swap, cancels,
// drawing order), the face grid and the page tab strip, on small sprite sets and pictures
// made here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/camp/formation_grid.h"
#include "game/menus/camp/member_picker.h"
#include "game/menus/camp/page_tab_strip.h"
#include "game/menus/camp/party_face_grid.h"
#include "game/menus/status_panel.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/window_resources/camp_pictures.h"

namespace pickers_test {
namespace {

using menutest::Calls;

// Bit positions in the Input.pressed mask. Tests put one of these there for a single frame or a
// single FocusTick and then clear it.
constexpr std::uint64_t kRightKey = std::uint64_t{1} << 7;
constexpr std::uint64_t kDecideKey = std::uint64_t{1} << 19;

// RGB555 colours of the test sprites: pattern 6 (standing) and 7 (the blink), per member.
constexpr std::array<std::uint16_t, 4> kStandColours = {0x7C00, 0x03E0, 0x001F, 0x7FE0};
// Each blink colour is its standing colour at about half strength, so the two can't be mistaken
// for each other in a pixel check. Member 0's red field, for instance, goes from 31 (0x7C00) to 16
// (0x4000).
constexpr std::array<std::uint16_t, 4> kBlinkColours = {0x4000, 0x0200, 0x0010, 0x4200};

// One sprite set per member: patterns 0..7, where pattern 6 fills the 32 x 48 body (columns 1
// and 2, the three lowest chips of the 64 x 64 frame) with the member's standing colour and
// pattern 7 with its blink colour; the others are empty.
class MemberSprites {
 public:
  // Chip 0 carries the standing colour and chip 1 the blink colour, and a pattern cell holds the
  // number of the chip to show. A member outside 0..3 would read past the colour tables.
  explicit MemberSprites(int member) : chips_(2) {
    Paint(chips_[0], kStandColours[static_cast<std::size_t>(member)]);
    Paint(chips_[1], kBlinkColours[static_cast<std::size_t>(member)]);
    for (ChipPattern& pattern : patterns_) {
      // The patterns start zeroed, and zero is a real chip number here, so without this step every
      // unused cell would show the standing chip.
      for (std::uint16_t& cell : pattern.cells) cell = kEmptyCell;
    }
    for (int column = 1; column <= 2; ++column) {
      for (int row = 0; row < 3; ++row) {
        // Cells are stored column by column, four to a column, with row 0 the lowest. Columns 1
        // and 2 with rows 0 to 2 give cells 4, 5, 6 and 8, 9, 10, which is two chips wide and
        // three high: 32 x 48.
        patterns_[6].cells[4 * column + row] = 0;
        patterns_[7].cells[4 * column + row] = 1;
      }
    }
    // The set gets pointers into this object's own chips and patterns, so the object has to stay
    // where it was built for as long as the set is used.
    set.Attach(chips_.data(), patterns_.data(), 2, 8);
  }
  // Chips in the screen's format, as prepared sets are.
  void Prepare() { set.ConvertPixels(0, 2); }

  ChipSet set;

 private:
  // Fills all 16 x 16 pixels alike with full alpha, so a test may sample any point of the body and
  // expect the same colour.
  static void Paint(SpriteChip& chip, std::uint16_t colour) {
    for (int y = 0; y < 16; ++y) {
      chip.rows[y].mask = 0;
      chip.rows[y].flag = 0;
      for (int x = 0; x < 16; ++x) {
        chip.rows[y].pixels[x] = colour;
        chip.alpha[y][x] = 255;
      }
    }
  }

  std::vector<SpriteChip> chips_;
  std::array<ChipPattern, 8> patterns_{};
};

// Faces of characters 0..3: pattern c fills a 32 x 32 square (columns 1 and 2, the two lowest
// chips) with member c's standing colour.
class TestFaces {
 public:
  // Face c uses chip c alone, and its cells hold the number c. Two columns by two rows of 16-pixel
  // chips make the 32 x 32 square. The chips stay in RGB555 until a test converts them.
  TestFaces() : chips_(4) {
    for (ChipPattern& pattern : patterns_) {
      for (std::uint16_t& cell : pattern.cells) cell = kEmptyCell;
    }
    for (int c = 0; c < 4; ++c) {
      SpriteChip& chip = chips_[static_cast<std::size_t>(c)];
      for (int y = 0; y < 16; ++y) {
        chip.rows[y].mask = 0;
        chip.rows[y].flag = 0;
        for (int x = 0; x < 16; ++x) {
          chip.rows[y].pixels[x] = kStandColours[static_cast<std::size_t>(c)];
          chip.alpha[y][x] = 255;
        }
      }
      for (int column = 1; column <= 2; ++column) {
        for (int row = 0; row < 2; ++row) {
          patterns_[static_cast<std::size_t>(c)].cells[4 * column + row] =
              static_cast<std::uint16_t>(c);
        }
      }
    }
    set.Attach(chips_.data(), patterns_.data(), 4, 4);
  }

  ChipSet set;

 private:
  std::vector<SpriteChip> chips_;
  std::array<ChipPattern, 4> patterns_{};
};

// The party of `count` members 0..count-1 standing at the given formation positions.
void SetParty(Party& party, int count, std::array<std::uint8_t, 4> positions = {0, 1, 2, 3}) {
  // Each slot gets a position, even the empty ones past count. With count 3 and the default
  // positions, slot 3 is empty but still holds position 3, so a position counts only together with
  // its Who entry.
  for (int i = 0; i < Party::kSlots; ++i) {
    party.Who[i] = i < count ? static_cast<std::uint8_t>(i) : Party::kEmptySlot;
    party.Position[i] = positions[static_cast<std::size_t>(i)];
  }
}

// What the pickers share: the game with a status panel, the party, the sprite sets.
class PickerTest : public menutest::MenuTest {
 protected:
  PickerTest() : PickerTest(nullptr) {}
  // The members declared below are built before this body runs, so game_ can be used here. The
  // pointer position and the clip set here are the values the tests expect back after a picker
  // closes, and a zero frame counter starts the cursor member in its standing look.
  explicit PickerTest(void (*bindScreen)()) : MenuTest(bindScreen) {
    WindowManager::SetInstance(manager);
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    Input.pressed = Input.released = Input.held = 0;
    game_.statusPanel = ArenaNew<StatusPanel>();
    game_.frameCounterA = 0;
    SetParty(game_.state->Party, 3);
  }
  ~PickerTest() override { Input.pressed = Input.released = 0; }

  Party& party() { return game_.state->Party; }
  std::vector<std::int32_t> Marks() const {
    const StatusPanel& panel = *game_.statusPanel;
    // Two pointers select the vector's range constructor, so the result is a copy of all the card
    // marks that a test can compare in one go.
    return {panel.cardMarks, panel.cardMarks + StatusPanel::kCards};
  }
  bool Closing(const Window* window) const {
    // A closed window keeps its slot for a while with this flag raised. The tests therefore ask
    // right after the close, while SlotOf still finds the window.
    return manager->slots[manager->SlotOf(window)].closing != 0;
  }
  // Puts the pointer over layer point p.
  void PointAt(POINT p) const { Input.pointer = manager->ToScreen(p.x, p.y); }

  // The result pointer works both ways: its value on opening picks the starting cursor row, and
  // the choice is written back to it, or -1 on cancel. It has to outlive the picker. The default
  // rectangle is 400 wide, which puts three members exactly 100 apart.
  MemberPicker* OpenPicker(std::int32_t* result, RECT rect = RECT{0, 200, 400, 300}) {
    auto* picker = NewWindow<MemberPicker>(-1, rect, result, sets_.data());
    // EXPECT is used because ASSERT returns without a value and so can't appear in a function that
    // returns a pointer.
    EXPECT_NE(picker, nullptr);
    OpenWindow(picker, -1);
    return picker;
  }

  worldtest::TestGame game_;
  // The elements are built in place from these temporaries, with no copy or move, so the pointers
  // each constructor handed to its set stay valid.
  MemberSprites sprites_[4] = {MemberSprites(0), MemberSprites(1), MemberSprites(2),
                               MemberSprites(3)};
  // Holds pointers into sprites_, and so must be declared after it. The windows take the array as
  // a plain pointer, one set for each member.
  std::array<ChipSet*, 4> sets_ = {&sprites_[0].set, &sprites_[1].set, &sprites_[2].set,
                                   &sprites_[3].set};
};

// ---- MemberPicker ----------------------------------------------------------------------------

TEST_F(PickerTest, ThreeMembersStandAtQuartersAndTheKeysJumpAndWrap) {
  // The width is split into one part more than there are members, so the centres are at 100, 200
  // and 300. A 32 x 48 cell around centre 100, 250 begins at 84, 226.
  std::int32_t result = 0;
  MemberPicker* picker = OpenPicker(&result);
  RECT cell{};
  for (int row = 0; row < 3; ++row) {
    ASSERT_TRUE(picker->RowRect(&cell, row));
    EXPECT_EQ(cell.left, 100 * (row + 1) - 16) << row;
    EXPECT_EQ(cell.top, 226);
    EXPECT_EQ(cell.right - cell.left, 32);
    EXPECT_EQ(cell.bottom - cell.top, 48);
  }
  EXPECT_FALSE(picker->RowRect(&cell, 3));
  EXPECT_FALSE(picker->RowRect(&cell, -1));

  sounds.clear();
  std::vector<std::int32_t> cursors;
  // Starting on row 0, down jumps to the last row, right wraps from 2 to 0, left wraps back to 2
  // and up jumps to the first row. The second up has nowhere to go, which is why five moves give
  // only four sounds.
  picker->MoveDown();
  cursors.push_back(picker->cursor);
  picker->MoveRight();
  cursors.push_back(picker->cursor);
  picker->MoveLeft();
  cursors.push_back(picker->cursor);
  picker->MoveUp();
  cursors.push_back(picker->cursor);
  picker->MoveUp();
  cursors.push_back(picker->cursor);
  EXPECT_EQ(cursors, (std::vector<std::int32_t>{2, 0, 2, 0, 0}));
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004", "0x7004", "0x7004"}));
  picker->Cancel(true);
}

// Opening and closing must balance. The picker takes the focus, raises the modal count by one and
// replaces pointer and clip; closing has to undo the count, the pointer and the clip.
TEST_F(PickerTest, OpeningTakesFocusPointerAndClipAndClosingGivesThemBack) {
  std::int32_t result = 1;
  const std::int32_t modal = manager->modalCount;
  MemberPicker* picker = OpenPicker(&result);
  const std::int32_t slot = manager->SlotOf(picker);
  EXPECT_EQ(manager->focus, slot);
  EXPECT_EQ(manager->modalCount, modal + 1);
  EXPECT_EQ(picker->cursor, 1);
  // The pointer goes to the cursor member; the clip is the picker on the screen.
  const POINT expected = manager->ToScreen(184 + 32 - 8, 226 + 8);
  // Row 1's cell begins at 184, 226 and is 32 wide, so the pointer lands 8 pixels in from its
  // right edge and 8 below its top, at layer point 208, 234.
  EXPECT_EQ(Input.pointer.x, expected.x);
  EXPECT_EQ(Input.pointer.y, expected.y);
  // Layer coordinates lie 16 pixels right of and below the screen's origin, so the rectangle 0,
  // 200, 400, 300 becomes 16, 216, 416, 316.
  EXPECT_EQ(Input.clip.left, 16);
  EXPECT_EQ(Input.clip.top, 216);
  EXPECT_EQ(Input.clip.right, 416);
  EXPECT_EQ(Input.clip.bottom, 316);

  picker->Cancel(true);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(Closing(picker));
  EXPECT_EQ(manager->modalCount, modal);
  EXPECT_EQ(Input.pointer.x, 600);
  EXPECT_EQ(Input.pointer.y, 460);
  EXPECT_EQ(Input.clip.right, 640);
  // A second close does not lower the count again.
  CloseWindow(picker);
  // Cancel has already lowered the count. Lowering it again on the extra close would leave it
  // below the value the test started with.
  EXPECT_EQ(manager->modalCount, modal);
}

TEST_F(PickerTest, RunModallyTheKeysChooseAMemberAndTheLoopEndsWithThePicker) {
  std::int32_t result = 0;
  MemberPicker* picker = OpenPicker(&result);
  // Bit n refuses row n. In this party rows and members have the same numbers, so member 1 is the
  // refused one.
  picker->disabledMask = 1u << 1;
  // A new window sits its first frame out; then right onto the refused member, decide on it
  // (the buzzer), right, decide.
  const std::vector<std::uint64_t> keys = {0, kRightKey, kDecideKey, kRightKey, kDecideKey};
  frame.onFrame = [&keys](int n) {
    // Frames count from 1, hence the n - 1. Past the end of the list no key is pressed, so a
    // picker that stayed open would idle and not repeat the last key.
    const auto at = static_cast<std::size_t>(n - 1);
    Input.pressed = at < keys.size() ? keys[at] : 0;
    Input.released = 0;
  };
  sounds.clear();
  // Returns only once the picker has ended. The five frames are: idle, right to row 1, refused
  // decide, right to row 2, accepted decide. The accepted one makes no sound of its own, so three
  // sounds remain.
  manager->RunModal(manager->SlotOf(picker), true);
  // The callback refers to the local key list, so it is removed before that list goes out of
  // scope.
  frame.onFrame = nullptr;
  Input.pressed = 0;
  EXPECT_EQ(result, 2);
  EXPECT_EQ(frame.frames, 5);
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7002", "0x7004"}));
  EXPECT_EQ(manager->modalCount, startModalCount);
  EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

// Opening marks the cursor's card at once, but a later move reaches the panel only through Update.
// The cursor goes 1, 2, 0 here, and deciding on 0 clears all four marks.
TEST_F(PickerTest, TheCardMarksFollowTheCursorAndAreClearedOnClose) {
  std::int32_t result = 1;
  MemberPicker* picker = OpenPicker(&result);
  EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 1, 0, 0}));
  picker->MoveRight();
  picker->Update();
  EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 0, 1, 0}));
  picker->MoveRight();
  picker->Update();
  EXPECT_EQ(Marks(), (std::vector<std::int32_t>{1, 0, 0, 0}));
  picker->Decide(true);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Marks(), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

TEST_F(PickerTest, ARefusedMemberGivesTheBuzzerAndKeepsThePickerOpen) {
  std::int32_t result = 1;
  MemberPicker* picker = OpenPicker(&result);
  picker->disabledMask = 1u << 1;
  sounds.clear();
  // The decide key through the list's own command handling.
  Input.pressed = kDecideKey;
  // Goes through FocusTick so that the key takes the same route as in play, unlike the direct
  // Decide call further down.
  picker->FocusTick();
  Input.pressed = 0;
  EXPECT_EQ(sounds, (Calls{"0x7002"}));
  // The result started at 1, which is also the refused row, so this line alone can't tell a
  // refusal from a choice. The buzzer and the open window settle it.
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(Closing(picker));
  picker->MoveRight();
  picker->Decide(true);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(Closing(picker));
}

struct NearestCase {
  POINT pointer;  // layer coordinates
  std::int32_t expected;
};

// Both axes count, and points outside every body still pick someone. At 150, 250 rows 0 and 1 are
// both 50 away and row 0 wins, while 251, 250 is 51 from row 1 and 49 from row 2, so row 2 wins.
TEST_F(PickerTest, ThePointerPicksTheMemberWithTheNearestCentreAndATieGoesToTheLowerRow) {
  // Centres at (100, 250), (200, 250) and (300, 250).
  const NearestCase cases[] = {
      {{150, 250}, 0}, {{250, 250}, 1}, {{251, 250}, 2}, {{150, 0}, 0},
      {{0, 0}, 0},     {{399, 299}, 2}, {{199, 400}, 1}, {{260, 240}, 2},
  };
  std::int32_t result = 0;
  MemberPicker* picker = OpenPicker(&result);
  Input.mouseMode = true;
  for (const NearestCase& c : cases) {
    // Starts the cursor on a row other than the expected one, so a pointer move that did nothing
    // would fail the check.
    picker->cursor = c.expected == 0 ? 2 : 0;
    PointAt(c.pointer);
    picker->OnPointerMove();
    EXPECT_EQ(picker->cursor, c.expected) << c.pointer.x << "," << c.pointer.y;
  }
  picker->Cancel(false);
}

TEST_F(PickerTest, AClickAnywhereDecidesTheMemberUnderTheCursor) {
  std::int32_t result = 0;
  MemberPicker* picker = OpenPicker(&result);
  Input.mouseMode = true;
  // Far from every sprite, nearest to the third.
  PointAt(POINT{395, 205});
  picker->OnPointerMove();
  // The click decides the row the cursor is already on. The pointer move before it is what brings
  // the cursor from row 0 to row 2.
  EXPECT_TRUE(picker->OnPointerClick());
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(Closing(picker));
}

TEST_F(PickerTest, ThePickerAlwaysHoldsTheClickHighlightOnTheCursorMember) {
  std::int32_t result = 2;
  MemberPicker* picker = OpenPicker(&result);
  Input.mouseMode = true;
  // This point is outside every cell and nearest to row 0, but no pointer move is sent, so the
  // cursor stays on row 2 and the highlight must follow the cursor and not the pointer.
  PointAt(POINT{5, 5});
  manager->clickHighlight = false;
  EXPECT_TRUE(picker->OnClick());
  EXPECT_TRUE(manager->clickHighlight);
  RECT cell{};
  ASSERT_TRUE(picker->RowRect(&cell, 2));
  EXPECT_EQ(manager->clickRect.left, cell.left);
  EXPECT_EQ(manager->clickRect.top, cell.top);
  manager->clickHighlight = false;
  manager->Show(manager->SlotOf(picker), false);
  // A hidden picker must not claim the click, even though it is still open. It is shown again
  // before it is cancelled.
  EXPECT_FALSE(picker->OnClick());
  manager->Show(manager->SlotOf(picker), true);
  picker->Cancel(true);
}

// With no rows the cursor has no member to stand on. A click must return false and not decide,
// drawing must cope with the missing row, and cancel is still the way out with -1.
TEST_F(PickerTest, APartyOfNoneHasNoRowsAndOnlyCancels) {
  SetParty(party(), 0);
  std::int32_t result = 0;
  MemberPicker* picker = OpenPicker(&result);
  EXPECT_EQ(picker->RowCount(), 0);
  EXPECT_FALSE(picker->OnPointerClick());
  picker->PostDraw2();
  picker->Cancel(true);
  EXPECT_EQ(result, -1);
}

// ---- FormationGrid ---------------------------------------------------------------------------

class FormationTest : public PickerTest {
 protected:
  // The parent is a window that logs the messages it receives, so the tests can check what the
  // grid reports. The grid is given the focus by hand here, while the member picker takes it on
  // opening.
  FormationGrid* OpenGrid() {
    parent_ = OpenLog("parent");
    auto* grid = NewWindow<FormationGrid>(parent_, 100, 50, sets_.data());
    EXPECT_NE(grid, nullptr);
    OpenWindow(grid, -1);
    manager->SetFocus(manager->SlotOf(grid));
    return grid;
  }
  Calls ParentMessages() const { return Only({"parent msg"}); }

  std::int32_t parent_ = -1;
};

struct MoveCase {
  std::int32_t from;
  int command;  // 1 up, 2 down, 3 left, 4 right
  std::int32_t to;
  bool sound;
};

// Positions are 3 * depth + column, with position 0 at the front left. Up adds 3, down takes 3
// away, and left and right step by one inside a row of three. Position 3 is in column 0, so left
// must stay there and not slip to 2. Nothing wraps, unlike in the member picker.
TEST_F(FormationTest, MovesStepColumnAndDepthAndStaySilentAtTheEdges) {
  const MoveCase cases[] = {
      {0, 1, 3, true}, {3, 1, 6, true},  {6, 1, 6, false}, {7, 2, 4, true},  {1, 2, 1, false},
      {4, 3, 3, true}, {3, 3, 3, false}, {4, 4, 5, true},  {8, 4, 8, false}, {2, 3, 1, true},
  };
  FormationGrid* grid = OpenGrid();
  for (const MoveCase& c : cases) {
    grid->cursor = c.from;
    sounds.clear();
    switch (c.command) {
      case 1:
        grid->MoveUp();
        break;
      case 2:
        grid->MoveDown();
        break;
      case 3:
        grid->MoveLeft();
        break;
      default:
        grid->MoveRight();
        break;
    }
    EXPECT_EQ(grid->cursor, c.to) << c.from << " command " << c.command;
    // A move that changes nothing must also make no sound, so an edge case expects an empty list.
    EXPECT_EQ(sounds, c.sound ? Calls{"0x7004"} : Calls{}) << c.from << " command " << c.command;
  }
  CloseWindow(grid);
}

TEST_F(FormationTest, PickingTwoPositionsSwapsTheirMembers) {
  // The fourth slot is empty but has position 6, which none of the picks below touches.
  SetParty(party(), 3, {0, 4, 7, 6});
  FormationGrid* grid = OpenGrid();
  sounds.clear();
  grid->cursor = 0;
  grid->Decide(true);
  // The first decide only remembers the position; the second does the exchange and drops the pick.
  // Member 0 goes from 0 to 4, member 1 from 4 to 0, and member 2 stays on 7.
  EXPECT_EQ(grid->picked, 0);
  grid->cursor = 4;
  grid->Decide(true);
  EXPECT_EQ(grid->picked, -1);
  EXPECT_EQ(sounds, (Calls{"0x700D", "0x7000"}));
  EXPECT_EQ(party().Position[0], 4);
  EXPECT_EQ(party().Position[1], 0);
  EXPECT_EQ(party().Position[2], 7);
  // An empty position swaps too: the member moves there.
  grid->cursor = 7;
  grid->Decide(true);
  grid->cursor = 8;
  grid->Decide(false);
  EXPECT_EQ(party().Position[2], 8);
  // The swap is written straight into the party's positions, and the parent gets no message about
  // it.
  EXPECT_EQ(ParentMessages(), Calls{});
  CloseWindow(grid);
}

TEST_F(FormationTest, CancelDropsAPickSilentlyElseTellsTheParentHowItCame) {
  FormationGrid* grid = OpenGrid();
  const std::int32_t slot = manager->SlotOf(grid);
  grid->Decide(true);
  sounds.clear();
  // With a pick held, cancel only lets go of it: a sound plays and the parent hears nothing. Only
  // the next cancels reach the parent, as message 60 for Cancel(true) and 61 for Cancel(false).
  grid->Cancel(true);
  EXPECT_EQ(grid->picked, -1);
  EXPECT_EQ(sounds, Calls{"0x7001"});
  EXPECT_EQ(ParentMessages(), Calls{});
  grid->Cancel(true);
  grid->Cancel(false);
  EXPECT_EQ(ParentMessages(), (Calls{"parent msg " + std::to_string(slot) + ",60,0",
                                     "parent msg " + std::to_string(slot) + ",61,0"}));
  // Any focus change drops a pick.
  grid->Decide(true);
  ASSERT_EQ(grid->picked, 0);
  manager->SetFocus(parent_);
  EXPECT_EQ(grid->picked, -1);
  CloseWindow(grid);
}

TEST_F(FormationTest, TheCursorHighlightIsDrawnOnceOnItsOwnRectangleAndThePickInItsColour) {
  // Each highlight as "colour left,top" of its outer ring (two pixels outside the rectangle,
  // screen coordinates).
  static Calls outlines;
  // The list is static because the drawing hook below captures nothing, so it can only reach
  // variables with static storage. That also means it must be emptied at the start of each run.
  outlines.clear();
  // Records the first vertex of each line list in place of drawing it. The mask drops the alpha
  // byte and leaves the RGB value.
  ScreenTable.DrawLines = [](ScreenRecord*, const PrimitiveList* list, bool) {
    const D3DTLVERTEX& v = list->vertices[0];
    char text[48];
    std::snprintf(text, sizeof text, "%06X %d,%d", v.color & 0xFFFFFFu, static_cast<int>(v.sx),
                  static_cast<int>(v.sy));
    outlines.push_back(text);
  };
  FormationGrid* grid = OpenGrid();
  grid->cursor = 4;
  RECT cell{};
  // Columns are 32 apart and each step deeper is drawn 16 higher. Position 4 is column 1, depth 1,
  // so with the grid at 100, 50 it starts at 100 + 32 and 50 + 16.
  ASSERT_TRUE(grid->RowRect(&cell, 4));
  EXPECT_EQ(cell.left, 132);
  EXPECT_EQ(cell.top, 66);
  EXPECT_EQ(cell.bottom, 114);
  manager->clickHighlight = true;
  manager->clickRect = RECT{0, 0, 10, 10};
  // The highlight rectangle belongs to something else at this point, so the grid must neither draw
  // it nor clear the flag.
  grid->PostDraw2();
  EXPECT_TRUE(manager->clickHighlight);
  EXPECT_EQ(outlines, Calls{});
  manager->clickRect = cell;
  // Now the rectangle is the cursor's cell, so the grid draws it and clears the flag, which keeps
  // it from being drawn a second time. The ring starts at 132 + 16 - 2 and 66 + 16 - 2, that is
  // 146, 80.
  grid->PostDraw2();
  EXPECT_FALSE(manager->clickHighlight);
  EXPECT_EQ(outlines, Calls{"FFFFFF 146,80"});
  // The pick at position 6: (100, 50), drawn besides the cursor.
  grid->cursor = 6;
  grid->Decide(true);
  outlines.clear();
  grid->PostDraw2();
  // Only the pick's outline is expected, since the highlight flag was used up by the earlier draw.
  EXPECT_EQ(outlines, Calls{"4040FF 114,64"});
  CloseWindow(grid);
}

// ---- PartyFaceGrid ---------------------------------------------------------------------------

TEST_F(PickerTest, TheFaceGridTakesNoKeysAndReportsPointerPicksAndItsHighlight) {
  const std::int32_t parent = OpenLog("parent");
  auto* grid = NewWindow<PartyFaceGrid>(parent, 40, 60, 1, &sprites_[0].set);
  ASSERT_NE(grid, nullptr);
  OpenWindow(grid, -1);
  const std::int32_t slot = manager->SlotOf(grid);
  EXPECT_EQ(manager->slots[slot].noFocus, 1);
  EXPECT_EQ(grid->highlightedMember, 1);
  RECT cell{};
  ASSERT_TRUE(grid->RowRect(&cell, 2));
  // Faces stand two to a row in 32-pixel cells, so member 2 starts the second row: 60 + 32 gives
  // 92.
  EXPECT_EQ(cell.left, 40);
  EXPECT_EQ(cell.top, 92);
  EXPECT_FALSE(grid->RowRect(&cell, 3));  // three members

  EXPECT_EQ(manager->SendMessage(parent, slot, kFaceGridHighlight, 2), 0);
  EXPECT_EQ(grid->highlightedMember, 2);
  // The parent's log below must hold nothing from this call. The first message there is 80 with
  // member 1, the cell under the pointer at 75, 65.
  grid->Decide(true);
  Input.mouseMode = true;
  PointAt(POINT{75, 65});
  grid->OnPointerMove();
  EXPECT_EQ(grid->cursor, 1);
  EXPECT_TRUE(grid->OnPointerClick());
  EXPECT_TRUE(grid->OnClick());
  const std::string from = std::to_string(slot);
  EXPECT_EQ(Only({"parent msg"}),
            (Calls{"parent msg " + from + ",80,1", "parent msg " + from + ",81,0"}));
  CloseWindow(grid);
}

// ---- PageTabStrip ----------------------------------------------------------------------------

TEST_F(PickerTest, TheTabStripReportsTheChosenPageButShowsTheOneItsOwnerSets) {
  const std::int32_t parent = OpenLog("parent");
  auto* strip = NewWindow<PageTabStrip>(parent, 3, 10, 20, nullptr);
  ASSERT_NE(strip, nullptr);
  OpenWindow(strip, -1);
  const std::int32_t slot = manager->SlotOf(strip);
  EXPECT_EQ(manager->slots[slot].noFocus, 1);
  // Pages count from 1 and tabs from 0, so page 3 is tab 2.
  EXPECT_EQ(strip->cursor, 2);
  RECT tab{};
  ASSERT_TRUE(strip->RowRect(&tab, 9));
  EXPECT_EQ(tab.left, 224);
  EXPECT_EQ(tab.top, 24);
  EXPECT_EQ(tab.right, 248);
  EXPECT_EQ(tab.bottom, 44);
  EXPECT_FALSE(strip->RowRect(&tab, 10));

  strip->cursor = 3;
  // Choosing tab 3 only sends page 4 to the parent in message 30. The strip goes on showing page 3
  // until its owner answers with kTabStripSetPage, so the owner can keep the page as it is.
  strip->Decide(false);
  EXPECT_EQ(strip->currentPage, 3);
  EXPECT_TRUE(strip->IsCursorRow(2));
  EXPECT_FALSE(strip->IsCursorRow(3));
  manager->SendMessage(parent, slot, kTabStripSetPage, 4);
  EXPECT_TRUE(strip->IsCursorRow(3));
  // The two kinds of cancel reach the parent as different messages, 31 for true and 32 for false.
  strip->Cancel(true);
  strip->Cancel(false);
  const std::string from = std::to_string(slot);
  EXPECT_EQ(Only({"parent msg"}),
            (Calls{"parent msg " + from + ",30,4", "parent msg " + from + ",31,0",
                   "parent msg " + from + ",32,0"}));
  CloseWindow(strip);
}

// ---- Drawing ---------------------------------------------------------------------------------

// A panel of one flat colour with a line of text, as the page's description panel looks.
menutest::FlatWindow* NewFlatPanel(RECT rect, std::uint16_t colour) {
  return NewWindow<menutest::FlatWindow>(rect, colour, "DESCRIPTION");
}

// The drawing tests run once for each screen layout. Expected colours go through Screen() so that
// one RGB555 constant serves both, and layer coordinates get 16 added before a pixel is read.
template <class Layout>
class PickerPixels : public menutest::PixelsOver<PickerTest, Layout> {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  PickerPixels() {
    // The sprites are built in RGB555 and must be converted before anything draws them. The base
    // is a dependent type here, so its members need the explicit this.
    for (MemberSprites& sprites : this->sprites_) sprites.Prepare();
  }

  // An RGB555 colour as the screen stores it.
  static std::uint16_t Screen(std::uint16_t rgb555) { return menutest::ScreenColour(rgb555); }
  std::uint16_t Pixel(int x, int y) const { return menutest::BackSurfacePixel(x, y); }

  // White in the layout under test: all 16 bits in RGB565, the lower 15 in RGB555.
  menutest::TestGlyphs glyphs_{kRgb565 ? std::uint16_t{0xFFFF} : std::uint16_t{0x7FFF}};
};

TYPED_TEST_SUITE(PickerPixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(PickerPixels, TheCursorMemberBlinksEverySixteenFrames) {
  std::int32_t result = 1;
  MemberPicker* picker = this->OpenPicker(&result);
  // Member 1's body at layer (184..216, 226..274), the others beside it.
  const int x = 16 + 200;
  const int y = 16 + 250;
  std::vector<std::uint16_t> cursor;
  std::vector<std::uint16_t> other;
  for (const std::uint32_t frame : {0u, 15u, 16u, 31u, 32u}) {
    // The frame number sits above the counter's low eight bits. Frames 0 to 15 show the standing
    // look, 16 to 31 the blink and 32 the standing look again, so the samples are taken on both
    // sides of each change.
    this->game_.frameCounterA = frame << 8;
    this->manager->fullRedraw = true;
    this->manager->DrawWindows();
    cursor.push_back(this->Pixel(x, y));
    other.push_back(this->Pixel(16 + 100, y));
  }
  const std::uint16_t stand = TestFixture::Screen(kStandColours[1]);
  const std::uint16_t blink = TestFixture::Screen(kBlinkColours[1]);
  EXPECT_EQ(cursor, (std::vector<std::uint16_t>{stand, stand, blink, blink, stand}));
  const std::uint16_t first = TestFixture::Screen(kStandColours[0]);
  EXPECT_EQ(other, (std::vector<std::uint16_t>(5, first)));
  picker->Cancel(true);
}

TYPED_TEST(PickerPixels, TheMemberPickerOverThePanel) {
  // The panel has the same rectangle as the picker and is opened first, so it lies beneath the
  // sprites.
  auto* panel = NewFlatPanel(RECT{96, 200, 480, 300},
                             TestFixture::Screen(0x2529));  // dark slate
  ASSERT_NE(panel, nullptr);
  OpenWindow(panel, -1);
  std::int32_t result = 0;
  SetParty(this->party(), 4);
  MemberPicker* picker = this->OpenPicker(&result, RECT{96, 200, 480, 300});
  picker->disabledMask = 1u << 2;
  this->game_.frameCounterA = 16 << 8;
  // Four members split the width of 384 into fifths. Member 2 is centred at 96 + 230 = 326 in the
  // layer, or 342 on the screen; the -16 and +16 at the end go to the cell's left edge and back to
  // its middle.
  const int refusedX = 16 + 96 + 384 * 3 / 5 - 16 + 16;
  this->manager->DrawWindows();
  // The refused member is darkened: every channel lower than its own colour, none above.
  const std::uint16_t own = TestFixture::Screen(kStandColours[2]);
  const std::uint16_t drawn = this->Pixel(refusedX, 16 + 250);
  EXPECT_NE(drawn, own);
  // Member 2's colour is pure blue, and blue takes the low five bits in both layouts, so this one
  // mask works for either.
  EXPECT_LE(drawn & 0x1F, own & 0x1F);
  EXPECT_TRUE(this->BackMatches("camp_member_picker", RECT{96, 200, 512, 332}));
  picker->Cancel(true);
  CloseWindow(panel);
}

TYPED_TEST(PickerPixels, FrontFormationRowsOverlapTheDeeperOnes) {
  // Member 0 at position 0 (front), member 1 right behind it at position 3.
  SetParty(this->party(), 2, {0, 3, 8, 8});
  auto* grid = NewWindow<FormationGrid>(-1, 100, 50, this->sets_.data());
  ASSERT_NE(grid, nullptr);
  OpenWindow(grid, -1);
  // The cursor waits on a position where nobody stands, so neither sampled member is in its blink
  // look during the first draw.
  grid->cursor = 8;
  this->manager->DrawWindows();
  // Position 0 covers layer rows 82..130, position 3 rows 66..114.
  EXPECT_EQ(this->Pixel(16 + 116, 16 + 90), TestFixture::Screen(kStandColours[0]));
  // The bodies overlap in layer rows 82 to 114. Row 90 is inside that band and must show the front
  // member, while row 70 is above it and belongs to the deeper one alone.
  EXPECT_EQ(this->Pixel(16 + 116, 16 + 70), TestFixture::Screen(kStandColours[1]));
  // The cursor position blinks every 8 frames.
  grid->cursor = 3;
  this->game_.frameCounterA = 8 << 8;
  this->manager->DrawWindows();
  EXPECT_EQ(this->Pixel(16 + 116, 16 + 70), TestFixture::Screen(kBlinkColours[1]));
  CloseWindow(grid);
}

TYPED_TEST(PickerPixels, TheTabOfTheCurrentPageIsHighlightedAndTheOthersNormal) {
  constexpr std::uint16_t kHighlighted = 0x7E00;
  constexpr std::uint16_t kNormal = 0x0210;
  std::vector<std::uint16_t> pixels(256 * 64);
  for (int y = 0; y < 64; ++y) {
    // The upper 32 rows hold the highlighted look of the strip and the lower 32 the normal look,
    // one flat colour each, so a single pixel tells which half a tab was copied from.
    for (int x = 0; x < 256; ++x) pixels[y * 256 + x] = y < 32 ? kHighlighted : kNormal;
  }
  Bitmap picture;
  picture.Create(256, 64, false, pixels.data());
  picture.ToScreenFormat();
  // A black panel under the strip makes the places the strip leaves undrawn readable as black.
  auto* back = NewFlatPanel(RECT{100, 100, 356, 132}, TestFixture::Screen(0x0000));
  ASSERT_NE(back, nullptr);
  OpenWindow(back, -1);
  auto* strip = NewWindow<PageTabStrip>(-1, 3, 100, 100, &picture);
  ASSERT_NE(strip, nullptr);
  OpenWindow(strip, -1);
  this->manager->DrawWindows();
  const auto at = [this](int x, int y) { return this->Pixel(16 + 100 + x, 16 + 100 + y); };
  EXPECT_EQ(at(105, 10), TestFixture::Screen(kHighlighted));  // tab 2: page 3
  EXPECT_EQ(at(120, 10), TestFixture::Screen(kNormal));       // tab 3
  EXPECT_EQ(at(30, 10), TestFixture::Screen(kNormal));        // the label
  EXPECT_EQ(at(245, 10), TestFixture::Screen(0x0000));        // right of the last tab
  EXPECT_EQ(at(70, 26), TestFixture::Screen(0x0000));         // below the tabs
  CloseWindow(strip);
  CloseWindow(back);
}

TYPED_TEST(PickerPixels, TheHighlightedFaceIsOpaqueAndTheOthersHalfTransparent) {
  SetParty(this->party(), 4);
  TestFaces faces;
  // The fixture converts only the member sprites, so the faces made in this test need their own
  // conversion.
  faces.set.ConvertPixels(0, 4);
  // The panel's text line lies above the grid.
  auto* back = NewFlatPanel(RECT{100, 30, 164, 124}, TestFixture::Screen(0x0000));
  ASSERT_NE(back, nullptr);
  OpenWindow(back, -1);
  auto* grid = NewWindow<PartyFaceGrid>(-1, 100, 60, 2, &faces.set);
  ASSERT_NE(grid, nullptr);
  OpenWindow(grid, -1);
  this->manager->DrawWindows();
  // Each face fills its own cell of the grid.
  std::vector<std::uint16_t> centres;
  RECT cell{};
  for (std::int32_t member = 0; member < 4; ++member) {
    ASSERT_TRUE(grid->RowRect(&cell, member));
    centres.push_back(this->Pixel(16 + cell.left + 16, 16 + cell.top + 16));
    // Opposite corners of the cell must match. A face shifted against its cell would leave one of
    // them showing something else.
    EXPECT_EQ(this->Pixel(16 + cell.left, 16 + cell.top),
              this->Pixel(16 + cell.right - 1, 16 + cell.bottom - 1));
  }
  EXPECT_EQ(centres[2], TestFixture::Screen(kStandColours[2]));
  for (const std::int32_t member : {0, 1, 3}) {
    const std::uint16_t own = TestFixture::Screen(kStandColours[static_cast<std::size_t>(member)]);
    // A blended face must differ from its own colour, which rules out opaque drawing, and from the
    // black behind it, which rules out not being drawn.
    EXPECT_NE(centres[static_cast<std::size_t>(member)], own) << member;
    EXPECT_NE(centres[static_cast<std::size_t>(member)], TestFixture::Screen(0x0000)) << member;
  }
  // Message 79 moves the highlight.
  this->manager->SendMessage(-1, grid->Slot(), kFaceGridHighlight, 0);
  this->manager->DrawWindows();
  ASSERT_TRUE(grid->RowRect(&cell, 0));
  EXPECT_EQ(this->Pixel(16 + cell.left + 16, 16 + cell.top + 16),
            TestFixture::Screen(kStandColours[0]));
  CloseWindow(grid);
  CloseWindow(back);
}

TYPED_TEST(PickerPixels, TheSampleStripShowsItsUpperHalfOnTheCurrentTabOnly) {
  Bitmap picture;
  picture.Load(qrvtools::kCampTabStripPicture, true);
  ASSERT_EQ(picture.width, 256);
  ASSERT_EQ(picture.height, 64);
  auto* strip = NewWindow<PageTabStrip>(-1, 10, 120, 200, &picture);
  ASSERT_NE(strip, nullptr);
  OpenWindow(strip, -1);
  this->manager->DrawWindows();
  // Inside every tab and the label: the tab of page 10 from the upper half, the rest from the
  // lower one, pixel for pixel.
  for (std::int32_t tab = -1; tab < PageTabStrip::kTabs; ++tab) {
    // Used as it stands for tab -1, the label left of the tabs. For real tabs TabRect replaces it
    // with a rectangle relative to the strip's own corner.
    RECT area{22, 5, 61, 29};
    if (tab >= 0) {
      ASSERT_TRUE(PageTabStrip::TabRect(&area, tab));
    }
    // Page 10 is tab 9, the only one taken from the upper half. All others, the label included,
    // are read 32 rows further down the picture.
    const std::int32_t look = tab == 9 ? 0 : 32;
    for (std::int32_t y = area.top; y < area.bottom; y += 3) {
      for (std::int32_t x = area.left; x < area.right; x += 3) {
        // ASSERT stops at the first wrong pixel, so a misplaced strip gives one message and not
        // hundreds.
        ASSERT_EQ(this->Pixel(16 + 120 + x, 16 + 200 + y),
                  TestFixture::Screen(
                      qrvtools::CampPictureColour(qrvtools::kCampTabStripPicture, x, y + look)))
            << "tab " << tab << " at " << x << "," << y;
      }
    }
  }
  CloseWindow(strip);
}

}  // namespace
}  // namespace pickers_test
