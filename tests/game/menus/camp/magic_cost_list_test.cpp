// The magic cost list: every question and decision goes to its parent, costs halved rounded
// up, the greyed row's buzzer, the description handed to its panel, and the rows and the empty
// text drawn (with a magic table and system chips of the test's own).
#include "game/menus/camp/magic_cost_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/state/character_stats.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/core/world/magic_rules.h"
#include "host/text.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/data_tables/table_writers.h"

namespace magic_cost_list_test {
namespace {

using menutest::Calls;

// The constant texts against iconv of their Unicode form.
TEST(MagicCostListText, TheEmptyTextIsShiftJisStoredAndGbkDrawn) {
  const std::string utf8 = "魔法が使えません";
  EXPECT_EQ(std::string(kNoMagicTextSjis), host::FromUtf8(utf8, host::TextEncoding::kShiftJis));
  // Size equals length plus one only if the first NUL is the array's last byte, so this rules out
  // padding and an embedded NUL.
  EXPECT_EQ(sizeof kNoMagicTextSjis, std::strlen(kNoMagicTextSjis) + 1);
  EXPECT_EQ(std::string(NoMagicText()), host::FromUtf8(utf8, host::TextEncoding::kGbk));
}

TEST(MagicCostListText, HalfCostsRoundUp) {
  // Odd costs show the rounding: 5 gives 3 and 99 gives 50, while 1 stays 1, so halving cannot
  // make a magic with a cost free.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{5, 3}, {4, 2}, {1, 1},
                                                         {0, 0}, {7, 4}, {99, 50}};
  for (const auto& [cost, half] : cases) EXPECT_EQ(HalfMagicCost(cost), half) << cost;
}

// Magic 0..3 of the test's table: {element, cost, name}.
struct MagicRow {
  std::uint16_t element;
  std::uint16_t cost;
  const char* name;
};
// A row's index is its magic id. The pixel tests rely on the costs having one, two and three
// digits (5, 12, 100), and on element 12 having no icon.
constexpr MagicRow kMagic[] = {
    {0, 12, "FIRE"}, {4, 5, "HEAL"}, {9, 100, "BOLT"}, {12, 7, "ODD"}, {1, 3, "LONG"}};
// Must stay the index of the LONG row: MagicTable gives the long description to the element at
// this index.
constexpr std::int32_t kLongMagic = 4;

// 600 bytes of coloured words and GBK characters: longer than the list's buffer.
std::string LongDescription() {
  // One pass adds 2 + 4 + 2 + 1 = 9 bytes, so the loop stops after 67 passes with 603 bytes.
  std::string text;
  while (text.size() < 600) {
    // The code bytes are a literal of their own because a hex escape takes all hex digits that
    // follow it; joined with the next text, \x07 would swallow the A and B.
    text += "\x02\x07";
    text += "AB\xB0\xA1";
    text += "\x02\x05";
    text += "C";
  }
  return text;
}

std::string MagicTable() {
  std::vector<qrvtools::MagicSpec> specs;
  // The row is taken by reference because the description below is chosen by comparing addresses.
  // A copy would never equal &kMagic[kLongMagic], and the long text would be lost.
  for (const MagicRow& row : kMagic) {
    qrvtools::MagicSpec spec;
    spec.words[qrvtools::kMagicElementWord] = row.element;
    spec.words[qrvtools::kMagicCostWord] = row.cost;
    spec.words[qrvtools::kMagicKindWord] = 1;
    spec.words[qrvtools::kMagicPowerWord] = 30;
    spec.name = row.name;
    spec.description =
        &row == &kMagic[kLongMagic] ? LongDescription() : std::string("ABOUT ") + row.name;
    specs.push_back(spec);
  }
  return qrvtools::WriteMagicTable(specs);
}

// The parent: rows of magic ids, the usable ones, the stats of the listed character; logs the
// reports 33-37 as "<message> <param>".
class CostListOwner final : public Window {
 public:
  // The row ids and the usable set are moved in and owned here. The stats are only pointed to, so
  // they must outlive this window; null stands for "no owner record".
  CostListOwner(std::vector<std::int32_t> rowIds, std::set<std::int32_t> usableIds,
                const CharacterStats* owner)
      : Window(-1), ids(std::move(rowIds)), usable(std::move(usableIds)), stats(owner) {}
  void Layout() override {}
  // Answers are read from the fields at the moment of the message, so a test can change a field
  // after the list has opened. Messages not listed go on to the base class.
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    switch (message) {
      case kMagicListLeft:
      case kMagicListRight:
        reports.push_back(std::to_string(message) + " " + std::to_string(param));
        // A non-zero answer tells the list that the parent has taken the key, and the list's
        // cursor then stays put; with 0 the list turns its own page.
        return pagedByParent ? 1 : 0;
      case kMagicListDecide:
      case kMagicListCancelByKey:
      case kMagicListCancelByPointer:
        reports.push_back(std::to_string(message) + " " + std::to_string(param));
        return 0;
      case kMagicListRowCount:
        return static_cast<std::int32_t>(ids.size());
      case kMagicListRowMagic:
        return param >= 0 && static_cast<std::size_t>(param) < ids.size()
                   ? ids[static_cast<std::size_t>(param)]
                   : -1;
      case kMagicListUsable:
        // The parameter is a magic id, not a row: with rows 0, 1, 2, 0, 1, 2, 0, 1 and ids 0 and 2
        // usable, rows 1, 4 and 7 are greyed.
        return usable.count(static_cast<std::int32_t>(param)) != 0 ? 1 : 0;
      case kMagicListOwner:
        // The parameter carries the address of a CharacterStats to fill in. Without a record the
        // answer is 0 and that memory is left untouched.
        if (stats == nullptr) return 0;
        *reinterpret_cast<CharacterStats*>(param) = *stats;
        return 1;
      default:
        return Window::OnMessage(from, message, param);
    }
  }

  std::vector<std::int32_t> ids;
  std::set<std::int32_t> usable;
  const CharacterStats* stats;
  bool pagedByParent = false;
  Calls reports;
};

// System chips of our own: 48..57 the scroll bar in grey, 80 + e a magic icon in a colour of
// its own.
class TestSystemChips {
 public:
  // 96 slots cover the highest index painted, 80 + 9 = 89.
  TestSystemChips() : chips_(96) {
    for (int i = 48; i <= 57; ++i) Paint(chips_[static_cast<std::size_t>(i)], 0x4210);
    for (int e = 0; e <= 9; ++e) Paint(chips_[static_cast<std::size_t>(80 + e)], IconColour(e));
    set.Attach(chips_.data(), nullptr, static_cast<std::int32_t>(chips_.size()), 0);
  }
  static std::uint16_t IconColour(int element) {
    // In RGB555 terms, red falls by 3 and green and blue rise by 1 per element, so no two icons
    // share a colour: element 0 is 0x7C00, element 4 is 0x4C84, element 9 is 0x1129.
    return static_cast<std::uint16_t>(0x7C00 - 0x0C00 * element + 0x0021 * element);
  }
  ChipSet set;

 private:
  static void Paint(SpriteChip& chip, std::uint16_t colour) {
    for (int y = 0; y < 16; ++y) {
      chip.rows[y].mask = 0;
      chip.rows[y].flag = 0;
      for (int x = 0; x < 16; ++x) {
        // A 12 by 12 square in columns and rows 2 to 13, leaving a transparent border of two
        // pixels.
        const bool solid = x >= 2 && x < 14 && y >= 2 && y < 14;
        chip.rows[y].pixels[x] = solid ? colour : 0;
        // A set mask bit marks a transparent pixel, with column 0 in the top bit. A row through
        // the square gets 0xC003 and a row above or below it 0xFFFF.
        if (!solid) chip.rows[y].mask |= static_cast<std::uint16_t>(0x8000 >> x);
        chip.alpha[y][x] = solid ? 255 : 0;
      }
    }
  }
  std::vector<SpriteChip> chips_;
};

class CostListTest : public menutest::MenuTest {
 protected:
  CostListTest() : CostListTest(nullptr) {}
  explicit CostListTest(void (*bindScreen)()) : MenuTest(bindScreen), table_(MagicTable()) {
    WindowManager::SetInstance(manager);
    Input.mouseMode = false;
    // Outside the lists' rectangles, so the resting pointer does not point at a row.
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    // The attach takes a bare pointer and size, so the table's bytes are held in a member of the
    // fixture and not in a temporary.
    game_.tables.AttachMagic(reinterpret_cast<const std::uint8_t*>(table_.data()), table_.size());
    game_.systemChips = &systemChips_.set;
    game_.state->Party.GetMemberStats(stats_, 0);
  }

  // The owner, then the list in it.
  MagicCostList* OpenList(std::vector<std::int32_t> ids, std::set<std::int32_t> usable,
                          bool half = false, std::int32_t panel = -1,
                          RECT rect = RECT{40, 40, 240, 140}) {
    // The owner has to exist first, because the list is constructed with the owner's slot as its
    // parent. The default rectangle is 100 pixels high, which gives five rows of 20.
    owner_ = NewWindow<CostListOwner>(std::move(ids), std::move(usable), &stats_);
    EXPECT_NE(owner_, nullptr);
    OpenWindow(owner_, -1);
    auto* list = NewWindow<MagicCostList>(owner_->Slot(), rect, panel, half);
    EXPECT_NE(list, nullptr);
    OpenWindow(list, -1);
    return list;
  }
  // Reaped at once: the owner's containers are freed by its destructor.
  void CloseAll(MagicCostList* list) {
    CloseWindow(list);
    CloseWindow(owner_);
    manager->Reap();
  }

  worldtest::TestGame game_;
  std::string table_;
  TestSystemChips systemChips_;
  CharacterStats stats_{};
  CostListOwner* owner_ = nullptr;
};

TEST_F(CostListTest, DecisionsCancelsAndPagesGoToTheParent) {
  MagicCostList* list = OpenList({0, 1, 2, 0, 1, 2, 0, 1}, {0, 2});
  sounds.clear();
  // The cursor starts on row 0, which is usable, so this decision is reported as "35 0".
  list->Decide(true);
  list->cursor = 1;
  list->Decide(true);  // greyed: the buzzer only
  list->cursor = 2;
  list->Decide(false);
  list->Cancel(true);
  list->Cancel(false);
  EXPECT_EQ(owner_->reports, (Calls{"35 0", "35 2", "36 0", "37 0"}));
  // The sound log holds the greyed row's buzzer and nothing else: the list itself is silent for
  // accepted decisions and for both cancels, leaving those sounds to the parent.
  EXPECT_EQ(sounds, Calls{"0x7002"});

  // The parent may take left and right (the magic page turns its member); else the list pages.
  owner_->reports.clear();
  // The cursor is written directly, so Update has to run before the list is paged from there. With
  // eight rows and five to a page, left then goes from 7 to 2 and right from 2 back to 7.
  list->cursor = 7;
  list->Update();
  owner_->pagedByParent = true;
  list->MoveLeft();
  EXPECT_EQ(list->cursor, 7);
  owner_->pagedByParent = false;
  list->MoveLeft();
  EXPECT_EQ(list->cursor, 2);
  list->MoveRight();
  EXPECT_EQ(list->cursor, 7);
  // Message 33 appears twice because the parent is asked first in both cases, including the one
  // where it declines and the list pages by itself.
  EXPECT_EQ(owner_->reports, (Calls{"33 0", "33 0", "34 0"}));
  CloseAll(list);
}

TEST_F(CostListTest, TheCursorRowIsDescribedWhileHighlightedAndTheTextEmptiedWhenItIsLost) {
  const std::int32_t panel = OpenLog("panel");
  MagicCostList* list = OpenList({0, 1, 2}, {0, 1, 2}, false, panel);
  const std::int32_t slot = list->Slot();
  const std::string from = "panel msg " + std::to_string(slot) + ",73,";
  // Message 73 carries either 0 for "no text" or the address of the list's own buffer, so the
  // expected log line holds that address as a number.
  const std::string buffer = std::to_string(reinterpret_cast<std::intptr_t>(list->description));
  // Formats the same magic separately into a buffer of the same size, so that a text too long for
  // the buffer would be cut at the same place.
  const auto expected = [this](int magic) {
    MagicCopy copy;
    game_.GetMagic(copy, magic);
    std::array<char, MagicCostList::kDescriptionSize> text{};
    const std::size_t length = FormatMagicInfo(text.data(), text.size(), copy, stats_);
    return std::string(text.data(), length);
  };
  // Taken by length and not as a C string, since a colour code's operand may be a NUL and would
  // end the string early.
  const auto described = [list](std::size_t length) {
    return std::string(list->description, length);
  };
  // Opening empties the panel: the keys have not yet claimed the highlight.
  EXPECT_EQ(Only({"panel msg"}), Calls{from + "0"});
  log.clear();

  // The focus must move before the press is sent: the same message with the focus on the owner,
  // further down, takes the highlight away.
  manager->SetFocus(slot);
  manager->SendMessage(-1, slot, kMsgPointerPressed, 0);
  ASSERT_TRUE(list->highlighted);
  // The panel is first emptied and then given the buffer. That address is the same for every
  // magic, so the log cannot tell which one is shown, and the buffer's content is compared as
  // well.
  EXPECT_EQ(Only({"panel msg"}), (Calls{from + "0", from + buffer}));
  const std::string first = expected(0);
  EXPECT_EQ(described(first.size()), first);

  log.clear();
  // Moving the cursor alone sends nothing; the new row is described when Update notices the
  // change.
  list->cursor = 2;
  list->Update();
  EXPECT_EQ(Only({"panel msg"}), (Calls{from + "0", from + buffer}));
  const std::string third = expected(2);
  EXPECT_EQ(described(third.size()), third);
  // Guards the two comparisons above: if both magics had the same text, a list that failed to
  // refresh would pass.
  EXPECT_NE(first, third);

  log.clear();
  manager->SetFocus(owner_->Slot());
  manager->SendMessage(-1, slot, kMsgPointerPressed, 0);
  EXPECT_FALSE(list->highlighted);
  EXPECT_EQ(Only({"panel msg"}), Calls{from + "0"});
  CloseAll(list);
  CloseWindow(At(panel));
}

TEST_F(CostListTest, WithoutAnOwnerRecordThePanelStaysEmpty) {
  const std::int32_t panel = OpenLog("panel");
  MagicCostList* list = OpenList({0}, {0}, false, panel);
  // Taken away after opening, so the list's next request for its owner's stats is answered with 0.
  owner_->stats = nullptr;
  log.clear();
  // Asked to show a text, the list gets as far as emptying the panel; without stats there is
  // nothing to format, and no buffer address follows.
  list->ShowDescription(true);
  EXPECT_EQ(Only({"panel msg"}), Calls{"panel msg " + std::to_string(list->Slot()) + ",73,0"});
  CloseAll(list);
  CloseWindow(At(panel));
}

TEST_F(CostListTest, ALongDescriptionFillsTheBufferAndEndsOnAWholeCharacter) {
  const std::int32_t panel = OpenLog("panel");
  MagicCostList* list = OpenList({kLongMagic}, {kLongMagic}, false, panel);
  manager->SetFocus(list->Slot());
  manager->SendMessage(-1, list->Slot(), kMsgPointerPressed, 0);
  ASSERT_TRUE(list->highlighted);
  MagicCopy copy;
  game_.GetMagic(copy, kLongMagic);
  std::array<char, MagicCostList::kDescriptionSize> expected{};
  const std::size_t length = FormatMagicInfo(expected.data(), expected.size(), copy, stats_);
  // The 603-byte description does not fit, so the result must come close to the buffer's size. The
  // few bytes of slack allow for a pair or code left out whole at the cut.
  EXPECT_GT(length, MagicCostList::kDescriptionSize - 8);
  EXPECT_LT(length, MagicCostList::kDescriptionSize);
  // One byte more than the length, so that the terminating NUL is compared too.
  EXPECT_EQ(std::string(list->description, length + 1), std::string(expected.data(), length + 1));
  // Walked by its codes, the text ends exactly at its length.
  std::size_t at = 0;
  // Byte 2 has an operand and a byte from 0x81 up starts a GBK pair, so both advance by two. Had
  // the cut split one, the last step would land on length + 1 and the check below would fail.
  while (at < length) {
    const auto byte = static_cast<std::uint8_t>(list->description[at]);
    at += byte == 2 || byte >= 0x81 ? 2 : 1;
  }
  EXPECT_EQ(at, length);
  CloseAll(list);
  CloseWindow(At(panel));
}

// ---- Drawing ---------------------------------------------------------------------------------

template <class Layout>
class CostListPixels : public menutest::PixelsOver<CostListTest, Layout> {
 protected:
  static constexpr std::uint16_t kInk = 0x7FFF;
  static constexpr std::uint16_t kGreyInk = 0x4A52;
  static constexpr std::uint16_t kBackdrop = 0x0842;

  CostListPixels() {
    // The chips are painted in RGB555 and must be converted to the screen's pixel layout before
    // drawing. The expected colours go through Screen for the same reason.
    this->systemChips_.set.ConvertPixels(0, this->systemChips_.set.chipCapacity);
    // A flat colour behind the list, as the magic page's picture would be.
    backdrop_ = NewWindow<menutest::FlatWindow>(RECT{24, 24, 280, 248}, Screen(kBackdrop));
    OpenWindow(backdrop_, -1);
  }
  ~CostListPixels() override { CloseWindow(backdrop_); }

  static std::uint16_t Screen(std::uint16_t rgb555) { return menutest::ScreenColour(rgb555); }
  // BackMatches for `area` in layer coordinates.
  ::testing::AssertionResult Matches(const std::string& name, const RECT& area) {
    // The layer sits 16 pixels right of and below the screen's corner, so both edges are shifted
    // by 16.
    return this->BackMatches(
        name, RECT{area.left + 16, area.top + 16, area.right + 16, area.bottom + 16});
  }
  // The rightmost column of the layer rectangle holding the colour, -1 for none.
  static std::int32_t RightmostOf(std::uint16_t colour, const RECT& area) {
    std::int32_t right = -1;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      for (std::int32_t x = area.left; x < area.right; ++x) {
        if (menutest::BackSurfacePixel(16 + x, 16 + y) == colour) right = std::max(right, x);
      }
    }
    return right;
  }
  static std::int32_t LeftmostOf(std::uint16_t colour, const RECT& area) {
    // Columns form the outer loop, so the first hit is already the leftmost one; RightmostOf scans
    // by rows and has to keep a maximum instead.
    for (std::int32_t x = area.left; x < area.right; ++x) {
      for (std::int32_t y = area.top; y < area.bottom; ++y) {
        if (menutest::BackSurfacePixel(16 + x, 16 + y) == colour) return x;
      }
    }
    return -1;
  }

  // Colour 0 white, colour 8 grey.
  menutest::TestGlyphs glyphs_{[](std::size_t i) { return Screen(i == 72 ? kGreyInk : kInk); }};
  menutest::FlatWindow* backdrop_ = nullptr;
};

TYPED_TEST_SUITE(CostListPixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(CostListPixels, RowsWithIconNameAndRightAlignedCost) {
  // FIRE usable, HEAL greyed, BOLT usable, ODD (element 12: no icon) usable.
  MagicCostList* list = this->OpenList({0, 1, 2, 3}, {0, 2, 3});
  EXPECT_TRUE(this->Matches("camp_magic_cost_list", RECT{24, 24, 280, 168}));
  // Row r's text band: y 42 + 20r .. 58 + 20r; the costs end 4 pixels before the right edge.
  const std::uint16_t ink = TestFixture::Screen(TestFixture::kInk);
  const std::uint16_t grey = TestFixture::Screen(TestFixture::kGreyInk);
  // The costs end 4 pixels before the edge at 240, so the last inked column is 240 - 4 - 1 = 235.
  // Glyphs are 8 pixels wide: "12" starts at 236 - 16 = 220 and "100" at 236 - 24 = 212.
  EXPECT_EQ(TestFixture::RightmostOf(ink, RECT{40, 42, 240, 58}), 235);
  EXPECT_EQ(TestFixture::LeftmostOf(ink, RECT{140, 42, 240, 58}), 220);  // "12"
  EXPECT_EQ(TestFixture::LeftmostOf(grey, RECT{40, 62, 240, 78}), 68);   // the greyed name
  // In the greyed row the name is grey but the cost keeps the white ink.
  EXPECT_EQ(TestFixture::LeftmostOf(ink, RECT{140, 62, 240, 78}), 228);  // "5"
  EXPECT_EQ(TestFixture::LeftmostOf(ink, RECT{140, 82, 240, 98}), 212);  // "100"
  EXPECT_EQ(menutest::BackSurfacePixel(16 + 50, 16 + 50),
            TestFixture::Screen(TestSystemChips::IconColour(0)));
  EXPECT_EQ(menutest::BackSurfacePixel(16 + 50, 16 + 70),
            TestFixture::Screen(TestSystemChips::IconColour(4)));
  // Element 12 has no icon, so the backdrop shows through where the other rows have theirs.
  EXPECT_EQ(menutest::BackSurfacePixel(16 + 50, 16 + 110),
            TestFixture::Screen(TestFixture::kBackdrop));
  this->CloseAll(list);
}

TYPED_TEST(CostListPixels, HalvedCostsMakeRoomForTheScrollBar) {
  // Eight rows in a page of five: the bar shows, the costs end 20 pixels before the edge.
  MagicCostList* list = this->OpenList({1, 1, 1, 1, 1, 1, 1, 1}, {1}, true);
  list->Update();
  this->manager->DrawWindows();
  ASSERT_TRUE(list->ScrollBarShown());
  const std::uint16_t ink = TestFixture::Screen(TestFixture::kInk);
  // With the bar shown, the last inked column is 240 - 20 - 1 = 219, and the single digit covers
  // 212 to 219.
  EXPECT_EQ(TestFixture::RightmostOf(ink, RECT{140, 42, 230, 58}), 219);
  EXPECT_EQ(TestFixture::LeftmostOf(ink, RECT{140, 42, 230, 58}), 212);  // "3", half of 5
  this->CloseAll(list);
}

TYPED_TEST(CostListPixels, WithoutMagicTheEmptyTextIsCentredInGrey) {
  MagicCostList* list = this->OpenList({}, {});
  this->manager->DrawWindows();
  // 16 bytes of 8 pixels centred in 40..240: from 76, the last glyph ending at 203; the row
  // (40 + 140 - 16) / 2 = 82.
  const std::uint16_t grey = TestFixture::Screen(TestFixture::kGreyInk);
  const RECT client{40, 40, 240, 140};
  EXPECT_EQ(TestFixture::LeftmostOf(grey, client), 76);
  EXPECT_EQ(TestFixture::RightmostOf(grey, client), 203);
  EXPECT_EQ(TestFixture::RightmostOf(TestFixture::Screen(TestFixture::kInk), client), -1);
  this->sounds.clear();
  // An empty list has no magic under its cursor, so a decision is refused like one on a greyed
  // row: the buzzer sounds and the parent hears nothing.
  list->Decide(true);
  EXPECT_EQ(this->sounds, Calls{"0x7002"});
  EXPECT_EQ(this->owner_->reports, Calls{});
  this->CloseAll(list);
}

}  // namespace
}  // namespace magic_cost_list_test
