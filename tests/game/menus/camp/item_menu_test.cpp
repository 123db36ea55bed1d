// The item page: the category table, the item window's groups, filters, position memory and
// description, the item script, the page's use and discard modes, and the drawn list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/field/script/script_engine.h"
#include "game/menus/camp/item_category_table.h"
#include "game/menus/camp/item_script.h"
#include "game/menus/camp/item_texts.h"
#include "game/menus/camp/item_window.h"
#include "game/menus/text_panel.h"
#include "host/text.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_writers.h"
#include "tools/script_asm/script_asm.h"

namespace itempagetest {
namespace {

using menutest::Calls;

constexpr std::uint16_t kMayDiscard = 1;
constexpr std::uint16_t kMayUse = 4;
constexpr std::uint16_t kConsumed = 8;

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

class ItemFixture : public menutest::MenuTest {
 protected:
  ItemFixture() { Prepare(); }
  explicit ItemFixture(void (*bindScreen)()) : MenuTest(bindScreen) { Prepare(); }
  ~ItemFixture() override {
    for (std::int32_t i = 0; i < kWindowSlots; ++i) {
      if (manager->IsAllocated(i)) manager->Close(i);
    }
    manager->Reap();
    Input.held = Input.pressed = Input.released = 0;
  }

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
    itemFile_ = qrvtools::WriteItemTable(items);
    game_.tables.AttachItems(reinterpret_cast<const std::uint8_t*>(itemFile_.data()),
                             itemFile_.size());
    game_.state->Inventory.AllocCounts();
    game_.state->Inventory.Clear();
  }
  void Hold(int key, int n = 1) { ASSERT_TRUE(game_.state->Inventory.Add(key, n, false)); }
  GameState& State() { return *game_.state; }
  void ExpandAll() {
    for (int group = 0; group < kItemGroups; ++group) GroupExpandedFlag(State(), group) = 1;
  }

  // An item window under a log window that answers `answer` (message 54 included).
  ItemWindow* OpenList(std::int32_t value, std::int32_t mask, std::int32_t answer = 1,
                       std::int32_t panel = -1) {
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
  const Case cases[] = {{-1, -1}, {0, 0},  {4, 0},  {5, 1},  {6, 1},  {7, 2},
                        {8, 3},   {13, 3}, {14, 4}, {15, 4}, {16, 5}, {17, -1}};
  for (const Case& c : cases) EXPECT_EQ(ItemGroupOf(c.category), c.group) << c.category;
  EXPECT_EQ(FirstCategoryOf(0), 0);
  EXPECT_EQ(FirstCategoryOf(3), 8);
  EXPECT_EQ(FirstCategoryOf(5), 16);
}

TEST(ItemCategoryTableTest, EachGroupHasItsOwnSavedFlag) {
  GameState state{};
  std::uint8_t* const flags[kItemGroups] = {&state.CollapseDrug,      &state.CollapseBook,
                                            &state.CollapseItem,      &state.CollapseWeapon,
                                            &state.CollapseProtector, &state.CollapseAccessory};
  for (int group = 0; group < kItemGroups; ++group) {
    EXPECT_EQ(&GroupExpandedFlag(state, group), flags[group]) << group;
  }
}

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
    ExpandAll();
    ItemWindow* list = OpenList(4, 4);
    EXPECT_EQ(Rows(*list), c.rows);
    // Collapsed, only the headers stay.
    for (int group = 0; group < kItemGroups; ++group) list->expanded[group] = false;
    std::vector<std::string> headers;
    std::copy_if(c.rows.begin(), c.rows.end(), std::back_inserter(headers),
                 [](const std::string& row) { return row[0] == 'H'; });
    EXPECT_EQ(Rows(*list), headers);
    CloseWindow(list);
    manager->Close(parentSlot_);
    manager->Reap();
  }
}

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
  GameState* loaded = AllocState();
  LoadSaveFile(*loaded, 8);
  EXPECT_EQ(loaded->CollapseDrug, 1);
  EXPECT_EQ(loaded->CollapseWeapon, 0);
  EXPECT_EQ(loaded->CollapseBook, 0);
}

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
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const std::string& m) { return !m.starts_with("51 "); }),
                   messages.end());
    EXPECT_EQ(messages, chosen);
    list->Cancel(true);
    list->Cancel(false);
    messages = OwnerMessages();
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

class ItemScriptTest : public ItemFixture {
 protected:
  // Writes the archives again with entry 4136 holding `code` (none: left out).
  void WriteScript(const std::vector<std::uint8_t>* code) {
    auto entries = worldtest::GameEntries();
    if (code != nullptr) entries[kItemScriptFile] = qrvtools::ArchiveEntry::Packed(*code);
    qrvtools::WriteDataFolder(DataFolder, entries);
    ASSERT_TRUE(LoadArchiveTables());
  }
  // A scene file in the arena for the engine to count offsets from.
  void StartScene() {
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
  void* const before = ArenaAlloc(0);
  const std::int32_t freeStack = State().FreeStack;
  RunItemScript(321);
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
  const Case cases[] = {{"no engine", false, false}, {"an empty entry", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    const std::vector<std::uint8_t> none;
    WriteScript(c.empty ? &none : &out.bytes);
    if (c.engine) StartScene();
    void* const before = ArenaAlloc(0);
    State().Work[0] = 7;
    RunItemScript(321);
    EXPECT_EQ(State().Work[0], 7);
    EXPECT_EQ(ArenaAlloc(0), before);
    EXPECT_EQ(sounds, (Calls{"0x7000"}));
  }
}

}  // namespace
}  // namespace itempagetest
