// The item page: the category table, the item window's groups, filters, position memory and
// description, the item script, the page's use and discard modes, and the drawn list.
#include "game/menus/camp/item_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/effect_amount.h"
#include "game/field/script/script_engine.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/item_category_table.h"
#include "game/menus/camp/item_script.h"
#include "game/menus/camp/item_texts.h"
#include "game/menus/camp/item_window.h"
#include "game/menus/camp/member_picker.h"
#include "game/menus/select_window.h"
#include "game/menus/text_panel.h"
#include "host/input_records.h"
#include "host/text.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/camp/camp_frame_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_writers.h"
#include "tools/script_asm/script_asm.h"
#include "tools/window_resources/window_resources.h"

namespace itempagetest {
namespace {

using menutest::Calls;

// The item flags used as filter bits. A list opened with value 4 and mask 4 enables the items that
// carry kMayUse, one opened with 1 and 1 those that carry kMayDiscard. kConsumed plays no part in
// enabling: it decides whether a use takes one piece from the inventory.
constexpr std::uint16_t kMayDiscard = 1;
constexpr std::uint16_t kMayUse = 4;
constexpr std::uint16_t kConsumed = 8;

// Name and description are derived from the key, so a test can tell from a text which record it
// came from: key 10 gives "ITEM10" and "ABOUT10". The effect is the number of the magic the item
// casts, and the default 0xFFFF stands in the items that cast none.
qrvtools::ItemSpec Item(std::uint16_t key, std::uint16_t category, std::uint16_t flags,
                        std::uint16_t effect = 0xFFFF) {
  qrvtools::ItemSpec spec;
  spec.key = key;
  spec.category = category;
  spec.flags = flags;
  spec.effect = effect;
  spec.name = "ITEM" + std::to_string(key);
  spec.description = "ABOUT" + std::to_string(key);
  return spec;
}

// The item list's rectangle on the item page.
RECT PageListRect() { return FitRectToRows(RECT{224, 62, 480, 220}, 16); }

// Ties an item table, an inventory and a logging owner window together for the tests below. A test
// calls UseItems first, then Hold for the keys it wants, then sets the saved flags and positions,
// and opens the window last, because the window takes its starting state from the saved one.
class ItemFixture : public menutest::MenuTest {
 protected:
  ItemFixture() { Prepare(); }
  explicit ItemFixture(void (*bindScreen)()) : MenuTest(bindScreen) { Prepare(); }
  // The body runs before the members are destroyed, so the windows close while game_ and the item
  // table still exist. Input is global, and keys left set here would reach the next test.
  ~ItemFixture() override {
    CloseAll();
    Input.held = Input.pressed = Input.released = 0;
  }
  void CloseAll() {
    for (std::int32_t i = 0; i < kWindowSlots; ++i) {
      // Slots already closing are passed over, so no window is closed twice; the single Reap
      // afterwards then removes them all together.
      if (manager->IsAllocated(i) && manager->slots[i].closing == 0) manager->Close(i);
    }
    manager->Reap();
  }

  // Puts the global window manager and input into a known state. The pointer rests at x 600, to
  // the right of the list's columns 224 to 480, so it cannot pick a row by hovering.
  void Prepare() {
    WindowManager::SetInstance(manager);
    manager->modalCount = 0;
    startModalCount = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
  }

  // The item table of the test, with an empty inventory over it.
  void UseItems(const std::vector<qrvtools::ItemSpec>& items) {
    // The bytes are kept in a member because AttachItems is given a bare pointer into them, and a
    // local string would be gone when this method returns.
    itemFile_ = qrvtools::WriteItemTable(items);
    game_.tables.AttachItems(reinterpret_cast<const std::uint8_t*>(itemFile_.data()),
                             itemFile_.size());
    game_.state->Inventory.AllocCounts();
    game_.state->Inventory.Clear();
  }
  // ASSERT_TRUE leaves only this helper when the inventory turns the key down; the test is marked
  // as failed but goes on with its next statement.
  void Hold(int key, int n = 1) { ASSERT_TRUE(game_.state->Inventory.Add(key, n, false)); }
  GameState& State() { return *game_.state; }
  void ExpandAll() {
    // GroupExpandedFlag returns a reference into the game state, so this writes the saved flag
    // itself. A flag of 1 means the group's items are listed below its header.
    for (int group = 0; group < kItemGroups; ++group) GroupExpandedFlag(State(), group) = 1;
  }

  // An item window under a log window that answers `answer` (message 54 included).
  ItemWindow* OpenList(std::int32_t value, std::int32_t mask, std::int32_t answer = 1,
                       std::int32_t panel = -1) {
    // The owner's slot is remembered because closing the list does not close its owner: a test
    // that opens several lists in a loop closes parentSlot_ itself before the next round.
    parentSlot_ = OpenLog("owner", -1, RECT{0, 0, 8, 8});
    At(parentSlot_)->answer = answer;
    auto* list = NewWindow<ItemWindow>(parentSlot_, PageListRect(), panel, value, mask);
    EXPECT_NE(list, nullptr);
    OpenWindow(list, -1);
    manager->SetFocus(list->Slot());
    return list;
  }
  // The rows as "H<group>" for a header and the item key for an item.
  static std::vector<std::string> Rows(ItemWindow& list) {
    std::vector<std::string> rows;
    for (std::int32_t row = 0; row < list.RowCount(); ++row) {
      const ItemWindow::Row at = list.RowAt(row);
      if (at.header) {
        rows.push_back("H" + std::to_string(at.group));
      } else {
        const ItemRecord* record = DataTables::Current()->GetItemRecordAt(at.item);
        rows.push_back(record != nullptr ? std::to_string(record->key) : "?");
      }
    }
    return rows;
  }
  // The messages the owner received, as "<message> <param>".
  Calls OwnerMessages() const {
    // A log line has the form "owner msg <slot>,<message>,<param>". The prefix and the slot are
    // cut off, since slot numbers depend on what else is open: "owner msg 3,51,10" becomes "51
    // 10".
    Calls out;
    const std::string prefix = "owner msg ";
    for (const std::string& call : log) {
      if (!call.starts_with(prefix)) continue;
      const std::string rest = call.substr(prefix.size());
      const std::size_t comma = rest.find(',');
      std::string tail = rest.substr(comma + 1);
      std::replace(tail.begin(), tail.end(), ',', ' ');
      out.push_back(tail);
    }
    return out;
  }

  worldtest::TestGame game_;
  std::string itemFile_;
  std::int32_t parentSlot_ = -1;
};

// ---- The category table and the texts --------------------------------------------------------

TEST(ItemCategoryTableTest, GroupsCoverTheCategoriesUpTo16InOrder) {
  // Only the last category of a group is stored; its first one follows from the group before.
  // Group 2 ends at 7 and so group 3 starts at 8, which is what FirstCategoryOf(3) has to return.
  const std::int32_t last[kItemGroups] = {4, 6, 7, 13, 15, 16};
  const char* const labels[kItemGroups] = {"回复药", "书", "道具", "武器", "防具", "装饰品"};
  for (int group = 0; group < kItemGroups; ++group) {
    EXPECT_EQ(ItemCategoryTable[group].lastCategory, last[group]) << group;
    EXPECT_EQ(host::ToUtf8(ItemCategoryTable[group].label, host::TextEncoding::kGbk), labels[group])
        << group;
  }
  struct Case {
    int category;
    int group;
  };
  // Both edges of the groups are tried, together with the categories just outside the table. -1
  // and 17 belong to no group and give -1.
  const Case cases[] = {{-1, -1}, {0, 0},  {4, 0},  {5, 1},  {6, 1},  {7, 2},
                        {8, 3},   {13, 3}, {14, 4}, {15, 4}, {16, 5}, {17, -1}};
  for (const Case& c : cases) EXPECT_EQ(ItemGroupOf(c.category), c.group) << c.category;
  EXPECT_EQ(FirstCategoryOf(0), 0);
  EXPECT_EQ(FirstCategoryOf(3), 8);
  EXPECT_EQ(FirstCategoryOf(5), 16);
}

// Addresses are compared and not values, so the test also fails when two groups share one flag or
// when the function hands back a copy.
TEST(ItemCategoryTableTest, EachGroupHasItsOwnSavedFlag) {
  GameState state{};
  std::uint8_t* const flags[kItemGroups] = {&state.CollapseDrug,      &state.CollapseBook,
                                            &state.CollapseItem,      &state.CollapseWeapon,
                                            &state.CollapseProtector, &state.CollapseAccessory};
  for (int group = 0; group < kItemGroups; ++group) {
    EXPECT_EQ(&GroupExpandedFlag(state, group), flags[group]) << group;
  }
}

// The readable text is encoded to GBK and compared with the constant's bytes, so a single wrong
// byte in a constant shows up here and not as a wrong glyph on the screen.
TEST(ItemTextsTest, EveryConstantIsItsTextInGbk) {
  struct Case {
    const char* bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {kItemGroupDrugLabel, "回复药"},    {kItemGroupBookLabel, "书"},
      {kItemGroupItemLabel, "道具"},      {kItemGroupWeaponLabel, "武器"},
      {kItemGroupProtectorLabel, "防具"}, {kItemGroupAccessoryLabel, "装饰品"},
      {kUseItemPrompt, "使用物品吗？"},   {kDiscardItemPrompt, "舍弃这件物品吗？"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::FromUtf8(c.utf8, host::TextEncoding::kGbk), std::string(c.bytes)) << c.utf8;
  }
}

// ---- The item window -------------------------------------------------------------------------

using ItemWindowTest = ItemFixture;

// Each case fills the inventory, compares the full list, then collapses it and compares again. A
// group appears only when one of its items is held, so an unheld category leaves no empty header,
// and key 60 in category 17 never shows because no group covers it.
TEST_F(ItemWindowTest, EveryGroupListsExactlyItsOwnItems) {
  // Category 7 has no record at all, so its first index in the inventory is 0; categories 2,
  // 3 and 9..13 have records none of which are held.
  UseItems({Item(10, 0, kMayUse), Item(11, 1, kMayUse), Item(12, 2, kMayUse), Item(13, 4, kMayUse),
            Item(20, 5, kMayUse), Item(21, 6, kMayUse), Item(30, 8, 0), Item(31, 9, 0),
            Item(40, 14, 0), Item(41, 15, 0), Item(50, 16, 0), Item(60, 17, 0)});
  struct Case {
    const char* name;
    std::vector<int> held;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"every group but the empty one",
       {10, 13, 20, 21, 30, 40, 41, 50, 60},
       {"H0", "10", "13", "H1", "20", "21", "H3", "30", "H4", "40", "41", "H5", "50"}},
      {"only the groups around the empty one", {21, 30}, {"H1", "21", "H3", "30"}},
      {"category 17 alone shows nothing", {60}, {}},
      {"the last record of a group", {31, 50}, {"H3", "31", "H5", "50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State().Inventory.Clear();
    for (int key : c.held) Hold(key);
    // Set again in each round, so the groups collapsed at the end of one case cannot carry over
    // into the next.
    ExpandAll();
    ItemWindow* list = OpenList(4, 4);
    EXPECT_EQ(Rows(*list), c.rows);
    // Collapsed, only the headers stay.
    for (int group = 0; group < kItemGroups; ++group) list->expanded[group] = false;
    std::vector<std::string> headers;
    // Headers are the only rows that begin with 'H', item rows being numbers, so the collapsed
    // list can be worked out from the expected rows and needs no second table.
    std::copy_if(c.rows.begin(), c.rows.end(), std::back_inserter(headers),
                 [](const std::string& row) { return row[0] == 'H'; });
    EXPECT_EQ(Rows(*list), headers);
    CloseWindow(list);
    manager->Close(parentSlot_);
    manager->Reap();
  }
}

// Only the weapon group starts open, giving H0, H3, 30. Opening H0 inserts item 10 and moves H3
// from row 1 to row 2, which is why the second decision is made with the cursor on 2. Expanding
// sounds 0x7000 and collapsing 0x7001, and both write the saved flag at once, without the window
// being closed.
TEST_F(ItemWindowTest, HeadersExpandAndCollapseAndTheFlagsSurviveASave) {
  UseItems({Item(10, 0, kMayUse), Item(30, 8, 0)});
  Hold(10);
  Hold(30, 3);
  State().CollapseWeapon = 1;
  ItemWindow* list = OpenList(4, 4);
  EXPECT_EQ(Rows(*list), (std::vector<std::string>{"H0", "H3", "30"}));
  list->cursor = 0;
  list->Decide(true);
  EXPECT_EQ(Rows(*list), (std::vector<std::string>{"H0", "10", "H3", "30"}));
  list->cursor = 2;
  list->Decide(true);
  EXPECT_EQ(Rows(*list), (std::vector<std::string>{"H0", "10", "H3"}));
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7001"}));
  EXPECT_EQ(State().CollapseDrug, 1);
  EXPECT_EQ(State().CollapseWeapon, 0);
  EXPECT_TRUE(OwnerMessages().empty() ||
              std::none_of(OwnerMessages().begin(), OwnerMessages().end(),
                           [](const std::string& m) { return m.starts_with("51 "); }));

  State().ScenarioFileNo = -1;
  ResetScriptStack(State().ScriptStack, State().FreeStack);
  WriteSaveFile(8, State());
  // The file is read into a second state, so the flags checked below come from the save and not
  // from memory still holding them. The book flag was never set and must come back as 0, which
  // shows that the groups are not mixed up.
  GameState* loaded = AllocState();
  LoadSaveFile(*loaded, 8);
  EXPECT_EQ(loaded->CollapseDrug, 1);
  EXPECT_EQ(loaded->CollapseWeapon, 0);
  EXPECT_EQ(loaded->CollapseBook, 0);
}

// Two independent conditions grey an item: its flags do not pass the filter, or the owner answers
// 0 when asked. Deciding on an enabled item sends message 51 with the item's key, while a greyed
// one only plays 0x7002.
TEST_F(ItemWindowTest, FiltersAndTheOwnersAnswerGreyItems) {
  UseItems({Item(10, 0, kMayUse | kConsumed), Item(11, 0, kMayDiscard), Item(12, 0, 0xFFFF)});
  Hold(10);
  Hold(11);
  Hold(12);
  State().CollapseDrug = 1;
  struct Case {
    const char* name;
    std::int32_t value;
    std::int32_t mask;
    std::int32_t answer;
    std::vector<bool> enabled;  // items 10, 11, 12
  };
  // Item 10 has the flags 4 + 8 = 12, item 11 has 1 and item 12 has every bit. Mask 1 therefore
  // lets 11 and 12 through, and mask 2 only 12. In the last case the flags would admit 10 and 12,
  // but the owner's answer overrules them.
  const Case cases[] = {
      {"use", 4, 4, 1, {true, false, true}},
      {"discard and sell", 1, 1, 1, {false, true, true}},
      {"battle", 2, 2, 1, {false, false, true}},
      {"the owner refuses", 4, 4, 0, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    log.clear();
    ItemWindow* list = OpenList(c.value, c.mask, c.answer);
    for (std::int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(list->IsItemEnabled(i), c.enabled[static_cast<std::size_t>(i)]) << i;
      // IsItemEnabled takes an index into the item table, whereas the cursor counts rows. The
      // group's header takes row 0, so item i stands on row i + 1.
      list->cursor = i + 1;
      list->Decide(true);
    }
    Calls expectedSounds;
    Calls chosen;
    for (std::size_t i = 0; i < 3; ++i) {
      if (c.enabled[i]) {
        chosen.push_back("51 " + std::to_string(10 + i));
      } else {
        expectedSounds.push_back("0x7002");
      }
    }
    EXPECT_EQ(sounds, expectedSounds);
    Calls messages = OwnerMessages();
    // The owner also hears other messages, such as 54, which asks whether an item is allowed; only
    // the choices are compared here.
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const std::string& m) { return !m.starts_with("51 "); }),
                   messages.end());
    EXPECT_EQ(messages, chosen);
    // The argument tells a key from the pointer: cancelling by key reaches the owner as message
    // 52, by pointer as 53.
    list->Cancel(true);
    list->Cancel(false);
    messages = OwnerMessages();
    // The size is checked first because size() - 2 is unsigned and would wrap round to a huge
    // index on a shorter list.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "52 0");
    EXPECT_EQ(messages.back(), "53 0");
    CloseWindow(list);
    manager->Close(parentSlot_);
    manager->Reap();
  }
}

TEST_F(ItemWindowTest, HostileSavedPositionsAreClampedIntoTheList) {
  std::vector<qrvtools::ItemSpec> items;
  for (std::uint16_t key = 1; key <= 20; ++key) items.push_back(Item(key, 0, kMayUse));
  UseItems(items);
  for (int key = 1; key <= 20; ++key) Hold(key);
  State().CollapseDrug = 1;  // 21 rows, 7 a page
  struct Case {
    std::int32_t top;
    std::int32_t focus;
    std::int32_t expectTop;
    std::int32_t expectCursor;
  };
  // With 21 rows and 7 a page the last top row is 21 - 7 = 14 and the last cursor row 20. The
  // cursor is brought into range and the top row then has to keep it visible: {100, 2} ends with
  // the top at 2, pulled up to the cursor, and {0, 1000} with the cursor at 20 and the top at 14.
  // {3, 5} is already valid and must stay as it is.
  const Case cases[] = {
      {0, 0, 0, 0},
      {-5, -9, 0, 0},
      {3, 5, 3, 5},
      {100, 2, 2, 2},
      {0, 1000, 14, 20},
      {INT32_MIN, INT32_MAX, 14, 20},
      {INT32_MAX, INT32_MIN, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.focus));
    State().ItemTop = c.top;
    State().ItemFocus = c.focus;
    ItemWindow* list = OpenList(4, 4);
    manager->Tick();
    EXPECT_EQ(list->topRow, c.expectTop);
    EXPECT_EQ(list->cursor, c.expectCursor);
    EXPECT_EQ(State().ItemFocus, c.expectCursor);
    EXPECT_GE(State().ItemTop, 0);
    EXPECT_LE(State().ItemTop, 14);
    CloseWindow(list);
    manager->Close(parentSlot_);
    manager->Reap();
  }
}

// The panel is opened first because the list needs its slot to write to. Row 1 is item 10 and row
// 2 item 11, below the header. Moving the cursor changes nothing by itself: Update carries the new
// row into the panel and into ItemFocus.
TEST_F(ItemWindowTest, TheDescriptionFollowsTheHighlightedItem) {
  UseItems({Item(10, 0, kMayUse), Item(11, 0, kMayUse)});
  Hold(10);
  Hold(11);
  State().CollapseDrug = 1;
  State().ItemFocus = 1;
  auto* panel = NewWindow<TextPanel>(-1, RECT{224, 234, 480, 288}, 14);
  OpenWindow(panel, -1);
  ItemWindow* list = OpenList(4, 4, 1, panel->Slot());
  // Without the click highlight the panel stays empty.
  EXPECT_EQ(panel->Text(), nullptr);
  list->highlighted = true;
  list->OnHighlight(true);
  ASSERT_NE(panel->Text(), nullptr);
  EXPECT_STREQ(panel->Text(), "ABOUT10");
  list->cursor = 2;
  list->Update();
  EXPECT_STREQ(panel->Text(), "ABOUT11");
  EXPECT_EQ(State().ItemFocus, 2);
  // A header has no description.
  list->cursor = 0;
  list->Update();
  EXPECT_EQ(panel->Text(), nullptr);
  CloseWindow(panel);
}

// ---- The item script -------------------------------------------------------------------------

// Register 0 holds the item key. The jump goes over a line that would mark Work 1; with the
// scene as its base it would land in the scene's bytes instead.
constexpr char kItemScript[] =
    "        Jump Store\n"
    "        SetWork 1, [99 =]\n"
    "Store:  SetWork 0, [(GetValue 1) =]\n"
    "        Return\n";

// Supplies the two things an item script needs: a code entry in the archives, and an engine that
// is already running a scene. The scene matters because the script has to be run from its own
// start, next to code that is already loaded.
class ItemScriptTest : public ItemFixture {
 protected:
  // Writes the archives again with entry 4136 holding `code` (none: left out).
  void WriteScript(const std::vector<std::uint8_t>* code) {
    // The whole data folder is written anew with one entry replaced, so the other files the game
    // reads stay available. The archive tables must then be loaded again, since they would
    // otherwise describe the earlier folder.
    auto entries = worldtest::GameEntries();
    if (code != nullptr) entries[kItemScriptFile] = qrvtools::ArchiveEntry::Packed(*code);
    qrvtools::WriteDataFolder(DataFolder, entries);
    ASSERT_TRUE(LoadArchiveTables());
  }
  // A scene file in the arena for the engine to count offsets from.
  void StartScene() {
    // The scene takes up the offsets 0 to 63, so a script added after it starts at 64;
    // RegionOf(64, 1) in the first test below relies on this size.
    scene_ = static_cast<std::uint8_t*>(ArenaAlloc(64));
    std::memset(scene_, 0, 64);
    engine_.SetCodeRegion(scene_, 64);
    game_.scriptEngine = &engine_;
  }

  class Engine final : public ScriptEngine {};
  Engine engine_;
  std::uint8_t* scene_ = nullptr;
};

TEST_F(ItemScriptTest, RunsFromTheFilesOwnStartWithTheKeyInRegisterZero) {
  const qrvtools::AssembleResult out = qrvtools::Assemble(kItemScript, "item_use.qs");
  ASSERT_TRUE(out.ok) << out.ErrorText();
  WriteScript(&out.bytes);
  StartScene();
  // An allocation of zero bytes reads the arena's current top without moving it. Getting the same
  // address after the run shows that everything the script needed there was released again.
  void* const before = ArenaAlloc(0);
  const std::int32_t freeStack = State().FreeStack;
  RunItemScript(321);
  // Work 0 receives the key only if the script ran and found it in its register. Work 1 staying 0
  // shows that the jump went past the second line, as it would otherwise hold 99.
  EXPECT_EQ(State().Work[0], 321);
  EXPECT_EQ(State().Work[1], 0);
  EXPECT_EQ(ArenaAlloc(0), before);
  EXPECT_EQ(State().FreeStack, freeStack);
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  // The file's code is gone with its region: its offset reaches nothing now.
  EXPECT_EQ(engine_.RegionOf(64, 1), nullptr);
}

TEST_F(ItemScriptTest, NothingRunsWithoutAnEngineOrCode) {
  const qrvtools::AssembleResult out = qrvtools::Assemble(kItemScript, "item_use.qs");
  ASSERT_TRUE(out.ok) << out.ErrorText();
  struct Case {
    const char* name;
    bool engine;
    bool empty;
  };
  // The order matters: StartScene leaves its engine set in game_, so the case without an engine
  // has to come before the one that calls it.
  const Case cases[] = {{"no engine", false, false}, {"an empty entry", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    const std::vector<std::uint8_t> none;
    WriteScript(c.empty ? &none : &out.bytes);
    if (c.engine) StartScene();
    void* const before = ArenaAlloc(0);
    // A value that is neither 0 nor the key 321, so both a cleared and a written Work 0 would be
    // noticed. The sound 0x7000 is expected even though no script runs.
    State().Work[0] = 7;
    RunItemScript(321);
    EXPECT_EQ(State().Work[0], 7);
    EXPECT_EQ(ArenaAlloc(0), before);
    EXPECT_EQ(sounds, (Calls{"0x7000"}));
  }
}

// ---- The item page ---------------------------------------------------------------------------

using menutest::kKeyCancel;
using menutest::kKeyDecide;
using menutest::kKeyDown;
using menutest::kKeyLeft;
using menutest::kKeyRight;
using menutest::kKeyUp;

// The sample magic: 1 heals the whole party, 2 heals one member fully.
constexpr std::uint16_t kPartyHeal = 1;
constexpr std::uint16_t kOneHeal = 2;
constexpr FileId kHealSound = 0x7020;

// One item for each kind of use. Only 10, 13 and 21 are consumed. Items 10 and 11 cast the party
// heal and 16 the heal of one member; 40 can be discarded but not used, so it is greyed in the use
// mode.
std::vector<qrvtools::ItemSpec> PageItems() {
  return {Item(10, 0, kMayUse | kConsumed | kMayDiscard, kPartyHeal),
          Item(11, 1, kMayUse, kPartyHeal),
          Item(12, 2, kMayUse),
          Item(14, 3, kMayUse),
          Item(13, 4, kMayUse | kConsumed),
          Item(20, 5, kMayUse),
          Item(21, 6, kMayUse | kConsumed),
          Item(30, 7, kMayUse),
          Item(16, 0, kMayUse | kMayDiscard, kOneHeal),
          Item(40, 14, kMayDiscard)};
}

// The camp pictures, the sound of a heal and the item script.
std::map<FileId, qrvtools::ArchiveEntry> PageEntries() {
  auto entries = campframetest::CampEntries();
  entries[kHealSound] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
  const qrvtools::AssembleResult script = qrvtools::Assemble(kItemScript, "item_use.qs");
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(script.ok) << script.ErrorText();
  entries[kItemScriptFile] = qrvtools::ArchiveEntry::Packed(script.bytes);
  return entries;
}

class ItemPageTest : public ItemFixture {
 protected:
  ItemPageTest() { Prepare(); }
  explicit ItemPageTest(void (*bindScreen)()) : ItemFixture(bindScreen) { Prepare(); }

  void Prepare() {
    std::vector<qrvtools::ItemSpec> items = PageItems();
    // Sorting brings the items of a group next to each other in the table, as in the tables of the
    // tests above. It is stable, so within category 0 item 10 stays ahead of item 16.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.category < b.category; });
    UseItems(items);
    // Two of each, so using or discarding one leaves a count of 1 and the item keeps its row in
    // the list.
    for (const auto& item : items) Hold(item.key, 2);
    ExpandAll();
    Party& party = State().Party;
    party.Who[0] = 0;
    party.Who[1] = 1;
    party.Who[2] = Party::kEmptySlot;
    party.Who[3] = Party::kEmptySlot;
    for (int c = 0; c < 2; ++c) {
      CharacterStatus& status = party.CharacterStatus[c];
      status.MaxHP = 300;
      // The members get different HP, 40 and 41, so that results written to the wrong member do
      // not go unnoticed.
      status.HP = static_cast<std::uint16_t>(40 + c);
    }
    campSlot_ = OpenLog("camp", -1, RECT{0, 0, 8, 8});
  }

  ItemMenu* OpenPage() {
    auto* page = static_cast<ItemMenu*>(NewItemPage(nullptr));
    EXPECT_NE(page, nullptr);
    OpenWindow(page, -1);
    return page;
  }
  // Pressed keys by frame, counted from the next frame on; released likewise.
  void Keys(std::vector<KeyMask> pressed, std::vector<KeyMask> released = {}) {
    const int first = frame.frames + 1;
    frame.onFrame = [first, pressed, released](int n) {
      const auto at = static_cast<std::size_t>(n - first);
      Input.pressed = at < pressed.size() ? pressed[at] : 0;
      Input.released = at < released.size() ? released[at] : 0;
    };
  }
  // The list row of an item, -1 when it has none.
  static std::int32_t RowOf(ItemWindow& list, int key) {
    for (std::int32_t row = 0; row < list.RowCount(); ++row) {
      const ItemWindow::Row at = list.RowAt(row);
      const ItemRecord* record = DataTables::Current()->GetItemRecordAt(at.item);
      if (!at.header && record != nullptr && record->key == key) return row;
    }
    return -1;
  }
  // Decides the item's row of the page's list, as the decide key would.
  void DecideItem(ItemMenu& page, int key) {
    ItemWindow* list = page.List();
    ASSERT_NE(list, nullptr);
    manager->SetFocus(list->Slot());
    list->cursor = RowOf(*list, key);
    ASSERT_GE(list->cursor, 0);
    ASSERT_TRUE(list->CanDecide());
    list->Decide(true);
  }
  // What the camp menu's stand-in heard of the results.
  Calls CampResults() const {
    Calls out;
    for (const std::string& call : log) {
      // The commas on both sides keep a slot number from matching: "camp msg 19,18,0" contains
      // "19," but not ",19,", so only the message field counts.
      if (call.find(",19,") != std::string::npos || call.find(",20,") != std::string::npos) {
        if (call.starts_with("camp msg")) out.push_back(call);
      }
    }
    return out;
  }
  std::uint16_t Hp(int c) { return State().Party.CharacterStatus[c].HP; }
  // The HP an item's magic restores to character `target` used by character 0.
  std::uint16_t HealedHp(int target, int magic) {
    // Works out the expected HP with the game's own effect calculation, from the stats after
    // equipment. It reads the target's present HP, so it has to be called before the item is used.
    // The sum stops at the MaxHP of 300 set in Prepare: 40 HP and an amount of 400 give 300.
    CharacterStats user;
    CharacterStats healed;
    State().Party.GetMemberStats(user, 0);
    Party::ApplyEquipment(user);
    State().Party.GetMemberStats(healed, target);
    Party::ApplyEquipment(healed);
    MagicCopy copy;
    game_.GetMagic(copy, magic);
    const std::int32_t amount = std::max(0, CalcEffectAmount(user, healed, copy, 1));
    return static_cast<std::uint16_t>(std::min<std::int32_t>(300, Hp(target) + amount));
  }

  campframetest::CampArchives archives_{PageEntries()};
  std::int32_t campSlot_ = -1;
};

TEST_F(ItemPageTest, UsingAnItemActsByItsCategory) {
  auto* scene = static_cast<std::uint8_t*>(ArenaAlloc(64));
  std::memset(scene, 0, 64);
  class Engine final : public ScriptEngine {
  } engine;
  engine.SetCodeRegion(scene, 64);
  game_.scriptEngine = &engine;

  struct Case {
    const char* name;
    int key;
    std::vector<KeyMask> keys;  // for the question
    Calls sounds;
    bool healed;
    Calls results;
    int countAfter;
    std::int32_t work0;
  };
  // The count goes from 2 to 1 only where the item is consumed and really used; a question
  // answered with no or cancelled leaves it at 2. Rest and world map are not carried out by the
  // page but passed to the camp menu, as messages 20 and 19. The item script leaves the key, 21,
  // in Work 0.
  const std::vector<Case> cases = {
      {"heal, consumed", 10, {0, kKeyDecide}, {"0x7000", "0x7020"}, true, {}, 1, 0},
      {"heal answered no",
       10,
       {0, kKeyDown, kKeyDecide},
       {"0x7000", "0x7004", "0x7001"},
       false,
       {},
       2,
       0},
      {"heal cancelled", 10, {0, 0}, {"0x7000", "0x7001"}, false, {}, 2, 0},
      {"heal, kept", 11, {0, kKeyDecide}, {"0x7000", "0x7020"}, true, {}, 2, 0},
      {"category 2", 12, {}, {"0x7001"}, false, {}, 2, 0},
      {"category 3", 14, {}, {"0x7001"}, false, {}, 2, 0},
      {"rest", 13, {}, {"0x7000"}, false, {"camp msg S,20,0"}, 1, 0},
      {"world map", 20, {}, {"0x7000"}, false, {"camp msg S,19,0"}, 2, 0},
      {"item script", 21, {}, {"0x7000"}, false, {}, 1, 21},
      {"category 7", 30, {}, {"0x7001"}, false, {}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemMenu* page = OpenPage();
    // The heals of earlier cases changed the HP, so they are put back before the expected values
    // are taken from them.
    for (int ch = 0; ch < 2; ++ch)
      State().Party.CharacterStatus[ch].HP = static_cast<std::uint16_t>(40 + ch);
    const std::uint16_t healed[2] = {HealedHp(0, kPartyHeal), HealedHp(1, kPartyHeal)};
    State().Work[0] = 0;
    sounds.clear();
    log.clear();
    // A cancelled question: the cancel key released on its second frame.
    if (std::string(c.name) == "heal cancelled") {
      Keys(c.keys, {0, kKeyCancel});
    } else {
      Keys(c.keys);
    }
    void* const before = ArenaAlloc(0);
    DecideItem(*page, c.key);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(Hp(0), c.healed ? healed[0] : 40);
    EXPECT_EQ(Hp(1), c.healed ? healed[1] : 41);
    Calls results = CampResults();
    const std::string slot = std::to_string(page->Slot());
    // The sender's slot may differ from run to run, so it is replaced by S: for slot 3, "camp msg
    // 3,20,0" becomes "camp msg S,20,0".
    for (std::string& r : results) r.replace(r.find(slot + ","), slot.size(), "S");
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(State().Inventory.Count(c.key), c.countAfter);
    EXPECT_EQ(State().Work[0], c.work0);
    EXPECT_EQ(ArenaAlloc(0), before);
    EXPECT_EQ(manager->focus, page->itemList);
    // Brings the stock back to two for the next case: 2 - 1 = 1 piece is added after a consumed
    // item, and none otherwise.
    State().Inventory.Add(c.key, 2 - State().Inventory.Count(c.key), false);
    CloseWindow(page);
    manager->Reap();
  }
}

TEST_F(ItemPageTest, AOneMemberHealPicksItsTargetAmongTheMembersItReaches) {
  ItemMenu* page = OpenPage();
  // Character 0 is well, so only member 1 can be chosen.
  State().Party.CharacterStatus[0].HP = 300;
  std::uint32_t refused = 0;
  std::int32_t modalDuring = -1;
  bool panelShown = true;
  // The picker exists only while DecideItem is running, so its state has to be noted from inside
  // the frame callback. The open windows are walked from openHead along next until a negative slot
  // ends the chain.
  const auto watch = [&](int) {
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (auto* picker = dynamic_cast<MemberPicker*>(manager->WindowAt(i))) {
        refused = picker->disabledMask;
        modalDuring = manager->modalCount;
        panelShown = manager->slots[page->descriptionPanel].visible != 0;
      }
    }
  };
  // Decide on the refused member, move on, decide.
  Keys({0, kKeyDecide, kKeyRight, kKeyDecide});
  // Keys has just installed its callback; it is copied and wrapped so that both run in each frame,
  // with the keys set before the picker is looked at.
  auto keys = frame.onFrame;
  frame.onFrame = [&, keys](int n) {
    keys(n);
    watch(n);
  };
  const std::int32_t modalBefore = manager->modalCount;
  DecideItem(*page, 16);
  // Bits 0 and 1 belong to the two members present, and the mask drops the bits of the empty
  // places. A result of 1 means that member 0 is refused and member 1 can be chosen.
  EXPECT_EQ(refused & 3u, 1u);
  EXPECT_EQ(modalDuring, 1);
  EXPECT_FALSE(panelShown);
  EXPECT_EQ(manager->modalCount, modalBefore);
  EXPECT_EQ(manager->slots[page->descriptionPanel].visible, 1);
  // The sounds follow the script: the picker opens, the refused member answers 0x7002, the move to
  // the right sounds 0x7004, and the heal 0x7020.
  EXPECT_EQ(sounds, (Calls{"0x700D", "0x7002", "0x7004", "0x7020"}));
  EXPECT_EQ(Hp(0), 300);
  EXPECT_EQ(Hp(1), 300);
  EXPECT_EQ(page->lastTarget, 1);
  EXPECT_EQ(State().Inventory.Count(16), 2);
  EXPECT_EQ(manager->focus, page->itemList);

  // The next use starts on the member chosen last; cancelling uses nothing.
  State().Party.CharacterStatus[1].HP = 41;
  sounds.clear();
  Keys({0, 0}, {0, kKeyCancel});
  DecideItem(*page, 16);
  EXPECT_EQ(sounds, (Calls{"0x700D", "0x7001"}));
  EXPECT_EQ(Hp(1), 41);
  sounds.clear();
  // No move is made here and yet member 1 is healed, so the picker must have started on
  // lastTarget; starting on member 0 would have given the refusal sound.
  Keys({0, kKeyDecide});
  DecideItem(*page, 16);
  EXPECT_EQ(sounds, (Calls{"0x700D", "0x7020"}));
  EXPECT_EQ(Hp(1), 300);
  CloseWindow(page);
}

TEST_F(ItemPageTest, TheUseModeOffersOnlyUsableItemsAndHealsThatReachSomeone) {
  ItemMenu* page = OpenPage();
  ItemWindow* list = page->List();
  ASSERT_NE(list, nullptr);
  struct Case {
    const char* name;
    std::int32_t mode;
    bool fullHp;
    std::vector<int> enabled;
    std::vector<int> greyed;
  };
  // Full HP greys 10, 11 and 16 although their flags allow use, because their magic would reach
  // nobody. Item 13 stays enabled, as it is not tied to a healing magic. The discard case runs
  // with full HP too, which shows that only the flags count in that mode.
  const Case cases[] = {
      {"use", ItemMenu::kUseMode, false, {10, 11, 12, 13, 16, 20, 21, 30}, {40}},
      {"use with everyone well", ItemMenu::kUseMode, true, {12, 13, 20, 21, 30}, {10, 11, 16, 40}},
      {"discard", ItemMenu::kDiscardMode, true, {10, 16, 40}, {11, 12, 13, 20, 21, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int ch = 0; ch < 2; ++ch) {
      State().Party.CharacterStatus[ch].HP = c.fullHp ? 300 : static_cast<std::uint16_t>(40 + ch);
    }
    page->SetMode(c.mode);
    // The list asks by table index, so the key is translated first; after the sort in Prepare the
    // two no longer follow the same order.
    for (int key : c.enabled)
      EXPECT_TRUE(list->IsItemEnabled(DataTables::Current()->FindItemIndex(key))) << key;
    for (int key : c.greyed) {
      EXPECT_FALSE(list->IsItemEnabled(DataTables::Current()->FindItemIndex(key))) << key;
      sounds.clear();
      list->cursor = RowOf(*list, key);
      list->Decide(true);
      EXPECT_EQ(sounds, (Calls{"0x7002"})) << key;
    }
  }
  CloseWindow(page);
}

TEST_F(ItemPageTest, DiscardingAsksWithNoPreselected) {
  ItemMenu* page = OpenPage();
  page->SetMode(ItemMenu::kDiscardMode);
  struct Case {
    const char* name;
    std::vector<KeyMask> pressed;
    std::vector<KeyMask> released;
    Calls sounds;
    int countAfter;
  };
  // Row 0 is yes and row 1 no, with no chosen at the start, so a hasty decide keeps the item. The
  // case that really discards comes last, since it lowers the count that the others expect to be
  // 2.
  const Case cases[] = {
      {"decide at once: no", {0, kKeyDecide}, {}, {"0x7000", "0x7001"}, 2},
      {"cancel: no", {0, 0}, {0, kKeyCancel}, {"0x7000", "0x7001"}, 2},
      {"up, then yes", {0, kKeyUp, kKeyDecide}, {}, {"0x7000", "0x7004", "0x7000"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    Keys(c.pressed, c.released);
    bool snapshot = false;
    std::int32_t startRow = -1;
    const int first = frame.frames + 1;
    auto keys = frame.onFrame;
    frame.onFrame = [&, keys, first](int n) {
      keys(n);
      // Only the first frame is recorded: later key presses move the row held in params->result,
      // and the preselected one could no longer be seen.
      if (n != first) return;
      snapshot = SnapshotFlag;
      for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
        if (auto* dialog = dynamic_cast<SelectWindow*>(manager->WindowAt(i))) {
          startRow = dialog->params->result;
        }
      }
    };
    DecideItem(*page, 10);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_TRUE(snapshot);
    EXPECT_EQ(startRow, 1);
    EXPECT_EQ(State().Inventory.Count(10), c.countAfter);
    EXPECT_EQ(manager->focus, page->itemList);
  }
  CloseWindow(page);
}

TEST_F(ItemPageTest, TheModeRowsAndTheListsCancels) {
  ItemMenu* page = OpenPage();
  ItemWindow* list = page->List();
  ASSERT_NE(list, nullptr);
  manager->SetFocus(page->Slot());
  EXPECT_EQ(list->filterValue, 4);
  EXPECT_EQ(list->filterMask, 4);
  // Steps without wrapping; the cursor sound only when the cursor moved.
  page->MoveLeft();
  page->MoveRight();
  page->MoveRight();
  EXPECT_EQ(page->cursor, 1);
  EXPECT_EQ(page->mode, ItemMenu::kUseMode);
  EXPECT_EQ(sounds, (Calls{"0x7004"}));
  sounds.clear();
  page->Decide(true);
  EXPECT_EQ(page->mode, ItemMenu::kDiscardMode);
  EXPECT_EQ(list->filterValue, 1);
  EXPECT_EQ(manager->focus, list->Slot());
  EXPECT_EQ(sounds, (Calls{"0x700D"}));
  // A click on the row already chosen does nothing.
  sounds.clear();
  page->Decide(false);
  EXPECT_TRUE(sounds.empty());
  // The list's cancel key gives the row back the focus.
  list->Cancel(true);
  EXPECT_EQ(manager->focus, page->Slot());
  EXPECT_EQ(sounds, (Calls{"0x7001"}));
  // Hidden with the page, shown again with the page's filter.
  manager->Show(page->Slot(), false);
  EXPECT_EQ(manager->slots[page->itemList].visible, 0);
  EXPECT_EQ(manager->slots[page->descriptionPanel].visible, 0);
  // A filter that belongs to neither mode is put in while the page is hidden. Finding 1 again
  // after showing it proves that the page sets its filter anew and does not just make the list
  // visible.
  list->SetFilter(2, 2);
  manager->Show(page->Slot(), true);
  EXPECT_EQ(manager->slots[page->itemList].visible, 1);
  EXPECT_EQ(list->filterValue, 1);
  // The pointer's cancel closes every camp window.
  log.clear();
  list->Cancel(false);
  EXPECT_NE(std::find(log.begin(), log.end(), "camp msg " + std::to_string(page->Slot()) + ",18,0"),
            log.end());
  manager->Reap();
  EXPECT_FALSE(manager->IsAllocated(page->itemList));
  EXPECT_FALSE(manager->IsAllocated(page->descriptionPanel));
}

TEST_F(ItemPageTest, HostileSavedCursorsLoadedFromASaveAreClampedWhileTheKeysWalk) {
  struct Case {
    std::int32_t top;
    std::int32_t focus;
    std::uint8_t flags;
  };
  // The flag bytes include values other than 0 and 1, and the positions lie below, above and at
  // the limits of their type. In the last pair the focus 17 is past the end even with all groups
  // open: four headers and ten items make 14 rows, 0 to 13.
  const Case cases[] = {{-1, -1, 0},
                        {1000, 1000, 0xFF},
                        {INT32_MIN, INT32_MAX, 7},
                        {INT32_MAX, INT32_MIN, 1},
                        {5, 17, 0x80}};
  State().ScenarioFileNo = -1;
  ResetScriptStack(State().ScriptStack, State().FreeStack);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.focus));
    State().ItemTop = c.top;
    State().ItemFocus = c.focus;
    for (int group = 0; group < kItemGroups; ++group) GroupExpandedFlag(State(), group) = c.flags;
    WriteSaveFile(9, State());
    GameState* loaded = AllocState();
    LoadSaveFile(*loaded, 9);
    // Loading must return the numbers unchanged; bringing them into range is left to the window,
    // which the walk below tests.
    ASSERT_EQ(loaded->ItemTop, c.top);
    ASSERT_EQ(loaded->ItemFocus, c.focus);
    State().ItemTop = loaded->ItemTop;
    State().ItemFocus = loaded->ItemFocus;
    for (int group = 0; group < kItemGroups; ++group) {
      GroupExpandedFlag(State(), group) = GroupExpandedFlag(*loaded, group);
    }
    // Party and counts are copied before the page opens, to show afterwards that odd cursor values
    // have not led to writes into the neighbouring game data.
    const Party party = State().Party;
    std::vector<std::uint8_t> counts(State().Inventory.counts,
                                     State().Inventory.counts + Inventory::Size());
    ItemMenu* page = OpenPage();
    ItemWindow* list = page->List();
    ASSERT_NE(list, nullptr);
    manager->SetFocus(list->Slot());
    const std::vector<KeyMask> walk = {kKeyDown, kKeyDown, kKeyRight, kKeyDown,
                                       kKeyUp,   kKeyLeft, kKeyUp,    kKeyDown};
    // The limits are checked after every key and not just at the end, because left and right may
    // change the number of rows or the page, and a position out of range for a single frame would
    // already be wrong.
    for (KeyMask key : walk) {
      Input.pressed = key;
      manager->Tick();
      Input.pressed = 0;
      const std::int32_t rows = list->RowCount();
      EXPECT_GE(list->cursor, 0);
      // An empty list still has its cursor at 0, so the upper bound is never less than 1. Likewise
      // the top row must be 0 when the rows fit on one page: 4 headers on 7 rows give max(0, -3) =
      // 0.
      EXPECT_LT(list->cursor, std::max(rows, 1));
      EXPECT_EQ(State().ItemFocus, list->cursor);
      EXPECT_GE(State().ItemTop, 0);
      EXPECT_LE(State().ItemTop, std::max(0, rows - list->PageRows()));
    }
    EXPECT_EQ(std::memcmp(&party, &State().Party, sizeof party), 0);
    EXPECT_TRUE(std::equal(counts.begin(), counts.end(), State().Inventory.counts));
    CloseWindow(page);
    manager->Reap();
  }
}

// ---- The drawn page --------------------------------------------------------------------------

template <class Layout>
class ItemPagePixels : public menutest::PixelsOver<ItemPageTest, Layout> {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  ItemPagePixels() {
    // The highlighted mode row is laid over the background picture: a known one, not the
    // arena's leftovers.
    this->manager->backgroundPicture.Clear();
  }
  // Closes the windows while glyphs_ and the drawing fixture still exist; ItemFixture's own
  // destructor closes them only after those are gone.
  ~ItemPagePixels() override { this->ItemFixture::CloseAll(); }

  // Text in a grey of each layout, colour 8 darker, so a greyed name shows.
  menutest::TestGlyphs glyphs_{[](std::size_t i) -> std::uint16_t {
    // The two values of each pair are the same shade in different bit layouts: 0x6B4D splits into
    // 13, 26, 13 with six green bits, and 0x35AD into 13, 13, 13 with five.
    return i == 64 + 8   ? (kRgb565 ? 0x6B4D : 0x35AD)
           : i == 64 + 2 ? (kRgb565 ? 0xFE60 : 0x7F20)
                         : (kRgb565 ? 0xC618 : 0x6318);
  }};
};

TYPED_TEST_SUITE(ItemPagePixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(ItemPagePixels, TheListWithOneGroupExpandedAGreyedItemAndTheScrollBar) {
  // Group 0 stays open from Prepare, so the list has four headers and the six items of categories
  // 0 to 4, ten rows in all, more than the seven of a page, and the scroll bar must appear.
  for (int group = 1; group < kItemGroups; ++group) GroupExpandedFlag(this->State(), group) = 0;
  // Everyone well: the healing items are greyed in the use mode.
  for (int c = 0; c < 2; ++c) this->State().Party.CharacterStatus[c].HP = 300;
  // Row 2 is item 16, after the header and item 10, so the highlight lies on an item that is
  // greyed at full HP and the picture covers both at once.
  this->State().ItemFocus = 2;
  ItemMenu* page = this->OpenPage();
  ItemWindow* list = page->List();
  ASSERT_NE(list, nullptr);
  this->manager->SetFocus(list->Slot());
  this->manager->Tick();
  EXPECT_EQ(list->RowCount(), 10);
  EXPECT_TRUE(list->ScrollBarShown());
  EXPECT_FALSE(list->IsItemEnabled(DataTables::Current()->FindItemIndex(16)));
  EXPECT_TRUE(this->BackMatches("item_list", RECT{232, 40, 520, 312}));
}

}  // namespace
}  // namespace itempagetest
