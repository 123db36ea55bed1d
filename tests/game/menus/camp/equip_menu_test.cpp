// The equipment page: its candidate list, the stat comparison and the page around them.
#include "game/menus/camp/equip_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/data_tables.h"
#include "game/core/data/level_rules.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/input_state.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/state/character_stats.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/equip_candidate_list.h"
#include "game/menus/camp/equip_messages.h"
#include "game/menus/camp/equip_texts.h"
#include "game/menus/camp/party_face_grid.h"
#include "game/menus/camp/stat_compare.h"
#include "game/menus/list_window.h"
#include "game/menus/text_panel.h"
#include "host/text.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/table_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/data_tables/table_writers.h"
#include "tools/window_resources/camp_pictures.h"

namespace equiptest {
namespace {

using menutest::Calls;

// Items by key. Bonus kinds: 0 attack, 1 defence, 2 wait, 3 hit, 4 magic power, 5 magic
// defence, 6 speed, 8 evasion.
constexpr int kSword = 100;  // category 8, part 0, attack +5 (character 0 wears one)
constexpr int kBlade = 101;  // category 8, part 0, attack -3, wait -20
constexpr int kAxe = 102;    // category 8, part 0, hit +7
constexpr int kMail = 110;   // category 14, part 1, defence +4
// The gem and the stone share category 10 so that one list can hold two items, and so that
// removing one of them leaves a row to check.
constexpr int kGem = 120;    // category 10: category 9 is left out of the table
constexpr int kStone = 121;  // category 10

constexpr int kWeapons = 8;
constexpr int kGems = 10;
// The index is the equipment part and the value is the item category that part accepts: part 0
// takes weapons, part 2 takes gems. Part 3 names category 16, for which the item table below has
// no entry, so tests can change that part's category without losing candidates.
constexpr std::int16_t kEquipTypes[4] = {kWeapons, 14, kGems, 16};

// Flat stat curves: Stat(i) is 11 (i + 1) at every level, wait (Stat(7)) 880.
constexpr std::uint16_t kStat[9] = {11, 22, 33, 44, 55, 66, 77, 880, 100};

// Starts from the sample tables and replaces only the items and the characters, so the other
// tables stay as the sample has them.
qrvtools::TableSet EquipTables() {
  qrvtools::TableSet files = qrvtools::SampleTables();
  // The categories are deliberately mixed: the gem stands between the blade and the axe. A weapon
  // list therefore has to pass over an entry of another category instead of taking one unbroken
  // run. Keys and positions also differ, so code that confuses the two fails.
  std::vector<qrvtools::ItemSpec> items = {
      {.key = kSword,
       .flags = 0x100,
       .category = kWeapons,
       .bonus = {{{0, 5}}},
       .name = "Sword",
       .description = "SWORD TEXT"},
      {.key = 90, .flags = 0, .category = 0, .name = "Herb", .description = ""},
      {.key = kBlade,
       .flags = 0x100,
       .category = kWeapons,
       .bonus = {{{0, -3}, {2, -20}}},
       .name = "Blade",
       .description = "BLADE TEXT"},
      {.key = kGem, .flags = 0x400, .category = kGems, .name = "Gem", .description = "GEM"},
      {.key = kAxe,
       .flags = 0x100,
       .category = kWeapons,
       .bonus = {{{3, 7}}},
       .name = "Axe",
       .description = "AXE TEXT"},
      {.key = kMail,
       .flags = 0x200,
       .category = 14,
       .bonus = {{{1, 4}}},
       .name = "Mail",
       .description = "MAIL TEXT"},
      {.key = kStone, .flags = 0x400, .category = kGems, .name = "Stone", .description = "STONE"},
  };
  files.items = qrvtools::WriteItemTable(items);
  std::vector<qrvtools::CharacterSpec> characters(kCharacterCount);
  for (int c = 0; c < kCharacterCount; ++c) {
    qrvtools::CharacterSpec& spec = characters[c];
    spec.status.Level = 3;
    // A different value for each character. Character 0 gets 250, which the comparison test
    // expects as its experience.
    spec.status.EXP = static_cast<std::uint16_t>(250 + c);
    for (int i = 0; i < 4; ++i) spec.status.EquipType[i] = kEquipTypes[i];
    // Equal low and high values keep the curves flat, so the level has no influence on the
    // expected numbers and only equipment bonuses move them.
    for (int i = 0; i < 9; ++i) spec.statLow[i] = spec.statHigh[i] = kStat[i];
    spec.name = "C" + std::to_string(c);
    spec.skills = {0};
  }
  // Only character 0 is given a weapon here. The unequip tests use member 1 as the one whose
  // weapon part is empty.
  characters[0].status.Equipment[0] = kSword;
  files.characters = qrvtools::WriteCharacterTable(characters);
  return files;
}

// The test game with the tables above, members 0 and 1 in the party, one blade, axe, mail, gem
// and stone held.
class EquipWorld {
 public:
  // By the time this body runs, the members have been built in their declared order, so the
  // current tables set here are the last word over anything the construction of game_ did. The
  // counts are allocated before the inventory is cleared and filled.
  EquipWorld() {
    qrvtest::AttachAll(tables_, files_);
    DataTables::SetCurrent(&tables_);
    GameState& state = *game_.state;
    state.Inventory.AllocCounts();
    state.Inventory.Clear();
    Party& party = state.Party;
    for (int c = 0; c < kCharacterCount; ++c) {
      // Copies the status out of the table, so a test may change levels, parts or equipment
      // without touching the table's record.
      party.CharacterStatus[c] = tables_.GetCharacter(c)->status;
    }
    party.Who[0] = 0;
    party.Who[1] = 1;
    party.Who[2] = Party::kEmptySlot;
    party.Who[3] = Party::kEmptySlot;
    // The sword is left out on purpose: it is worn, not held. It first appears in a weapon list
    // when it is taken off or when a test adds it.
    for (int key : {kBlade, kAxe, kMail, kGem, kStone}) state.Inventory.Add(key, 1, true);
  }
  // The current tables are a pointer to tables_, which dies with this object. It is turned back to
  // the game's own tables while game_ is still alive, because members are destroyed only after
  // this body ends.
  ~EquipWorld() { DataTables::SetCurrent(&game_.tables); }
  // A copy would leave the current-table pointer on the first object while both destructors reset
  // it.
  EquipWorld(const EquipWorld&) = delete;
  EquipWorld& operator=(const EquipWorld&) = delete;

  // Declared before tables_, which is attached to these files, so the files are destroyed after
  // the tables that use them.
  qrvtools::TableSet files_ = EquipTables();
  DataTables tables_;
  worldtest::TestGame game_;
};

class EquipPageTest : public menutest::MenuTest {
 protected:
  // The windows are reached through the manager instance, so it is set before a test opens one.
  // Pointer mode is off so that the key paths are the ones exercised.
  EquipPageTest() {
    WindowManager::SetInstance(manager);
    manager->layerRect = RECT{16, 16, 528, 336};
    Input.mouseMode = false;
  }
  // Input is shared by all tests, so a key left pressed here would be seen by the next one.
  ~EquipPageTest() override {
    Input.pressed = 0;
    Input.released = 0;
  }

  GameState& State() { return *game_.state; }
  // Reads a save text's fields into the live state, as a load would.
  bool LoadMenuText(const std::string& text) {
    MemorySource source{std::string_view(text)};
    return ParseSaveText(source, State());
  }
  // Takes a character number, not a party position. The two agree in these tests because positions
  // 0 and 1 hold characters 0 and 1.
  CharacterStatus& Status(int c) { return State().Party.CharacterStatus[c]; }
  // Turns an item key into its table index. List rows, CanEquip and the decision message carry the
  // index, while the equipment parts, the inventory and Compute use the key. Passing one for the
  // other compiles without complaint, so check which is wanted.
  int Index(int key) const { return tables_.FindItemIndex(key); }

  // A candidate list under a recording parent, beside a real comparison and panel.
  EquipCandidateList* OpenList() {
    // The list is given the slots of the comparison and the panel when it is made, so both must
    // exist first. The parent only records messages: a decision made in this setup equips nothing.
    parent_ = OpenLog("page");
    compare_ = NewWindow<StatCompare>(parent_, RECT{300, 144, 480, 214});
    OpenWindow(compare_);
    panel_ = NewWindow<TextPanel>(parent_, RECT{224, 234, 480, 288}, 14);
    OpenWindow(panel_);
    list_ = NewWindow<EquipCandidateList>(parent_, RECT{364, 32, 480, 128}, compare_->Slot(),
                                          panel_->Slot());
    OpenWindow(list_);
    return list_;
  }
  void SetList(int member, int part) {
    // The parameter is a local passed by address. This works because SendMessage handles the
    // message before it returns. The member is a party position and is turned into a character
    // number through Who for the equipment lookup.
    EquipListParam param{member, part,
                         State().Party.GetEquipField(State().Party.Who[member], part)};
    manager->SendMessage(parent_, list_->Slot(), kEquipSetList,
                         reinterpret_cast<std::intptr_t>(&param));
  }
  void CloseAll() {
    // Closes the list before the panel and the comparison it refers to, and the parent last.
    // Pointers still null are skipped, so this also works when OpenList was never called.
    for (Window* w : {static_cast<Window*>(list_), static_cast<Window*>(panel_),
                      static_cast<Window*>(compare_)}) {
      if (w != nullptr) CloseWindow(w);
    }
    if (parent_ >= 0) CloseWindow(At(parent_));
    manager->Tick();
  }
  // Reads the rows as keys, which are easier to compare than table indices. A negative index marks
  // the unequip row and is kept as -1, since it has no record to look up.
  std::vector<int> Rows() {
    std::vector<int> keys;
    for (int row = 0; row < list_->RowCount(); ++row) {
      const int index = list_->ItemAt(row);
      keys.push_back(index < 0 ? -1 : tables_.GetItemRecordAt(index)->key);
    }
    return keys;
  }

  // Must stay above the two references below, which bind to its members during construction.
  EquipWorld world_;
  DataTables& tables_ = world_.tables_;
  worldtest::TestGame& game_ = world_.game_;
  std::int32_t parent_ = -1;
  StatCompare* compare_ = nullptr;
  TextPanel* panel_ = nullptr;
  EquipCandidateList* list_ = nullptr;
};

// ---- Texts ------------------------------------------------------------------------------------

TEST(EquipTexts, EveryStoredTextIsItsUnicodeTextInItsCodePage) {
  // The stored texts are bytes in an old code page, so each is compared with a UTF-8 text
  // converted to that same code page. The order of the labels matters too: the comparison's values
  // use the same indices.
  const struct {
    const char* stored;
    const char* utf8;
    host::TextEncoding encoding;
  } cases[] = {
      {kUnequipText, "卸下装备", host::TextEncoding::kGbk},
      {kStatLabels[0], "攻击", host::TextEncoding::kGbk},
      {kStatLabels[1], "防御", host::TextEncoding::kGbk},
      {kStatLabels[2], "命中", host::TextEncoding::kGbk},
      {kStatLabels[3], "回避", host::TextEncoding::kGbk},
      {kStatLabels[4], "待机", host::TextEncoding::kGbk},
      {kStatLabels[5], "魔力", host::TextEncoding::kGbk},
      {kStatLabels[6], "魔防", host::TextEncoding::kGbk},
      {kStatLabels[7], "速度", host::TextEncoding::kGbk},
      {kExpLabel, "经验值", host::TextEncoding::kGbk},
      {kInventoryFullSjis, "アイテムがいっぱいです。", host::TextEncoding::kShiftJis},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.stored), host::FromUtf8(c.utf8, c.encoding)) << c.utf8;
  }
  // The notice reaches the text writer as GBK.
  EXPECT_EQ(InventoryFullDisplayText(),
            host::FromUtf8("アイテムがいっぱいです。", host::TextEncoding::kGbk));
}

// ---- The comparison ---------------------------------------------------------------------------

TEST(StatCompareLines, AreTheFormatPiecesWithTheColourAsTheOperandOfCodeThree) {
  const std::string attack = kStatLabels[0];
  const std::string wait = kStatLabels[4];
  // Value 4 is wait, where the smaller number wins. The colour byte after code 3 is 5 for better,
  // 6 for worse and 0 for equal, with chips 28, 29 and 27 beside them. With no candidate, the line
  // ends after the current value and the chip is 0.
  const struct {
    int value;
    int a, b;
    bool shown;
    std::string bytes;
    int chip;
  } cases[] = {
      {0, 11, 16, true, attack + "  11   \x03\x05 16\x01", 28},
      {0, 11, 8, true, attack + "  11   \x03\x06  8\x01", 29},
      // Colour 0 is a byte of the line, not its end.
      {0, 11, 11, true, attack + "  11   \x03" + std::string(1, '\0') + " 11\x01", 27},
      // Less wait is better.
      {4, 88, 86, true, wait + "  88   \x03\x05 86\x01", 28},
      {4, 88, 90, true, wait + "  88   \x03\x06 90\x01", 29},
      {0, 11, 0, false, attack + "  11\x01", 0},
  };
  for (const auto& c : cases) {
    const CompareLine line = FormatCompareLine(c.value, c.a, c.b, c.shown);
    // The string is built from the stated length, because a colour byte of 0 would end it early if
    // it were read as a C string. The length therefore has to count that byte.
    EXPECT_EQ(std::string(line.bytes, static_cast<std::size_t>(line.length)), c.bytes)
        << c.value << " " << c.a << " " << c.b;
    EXPECT_EQ(line.chip, c.chip);
  }
}

TEST_F(EquipPageTest, TheEightValuesAreReadInTheLabelOrder) {
  CharacterStats stats;
  State().Party.GetMemberStats(stats, 1);
  std::int32_t values[StatCompare::kValues];
  // Reorders the stats for display. The curves run 11, 22, 33 and so on in their own order, so
  // hit, which is third on screen, comes out as 66 and wait, which is fifth, as 880.
  ReadCompareValues(stats, values);
  // attack, defence, hit, evasion, wait, magic power, magic defence, speed
  EXPECT_EQ(std::vector<int>(values, values + 8),
            (std::vector<int>{11, 22, 66, 77, 880, 33, 44, 55}));

  StatCompare* compare = NewWindow<StatCompare>(-1, RECT{0, 0, 180, 70});
  OpenWindow(compare);
  compare->Compute(0, kBlade);
  EXPECT_TRUE(compare->candidateShown);
  // The sword's +5 now, the blade's -3 and -20 wait instead.
  EXPECT_EQ(compare->current[0], 16);
  EXPECT_EQ(compare->candidate[0], 8);
  EXPECT_EQ(compare->current[4], 880);
  EXPECT_EQ(compare->candidate[4], 860);
  EXPECT_EQ(compare->experience, 250);
  EXPECT_EQ(compare->nextExp, GetLevelExp(3));
  // Nothing to compare: only the current values.
  compare->Compute(0, -1);
  EXPECT_FALSE(compare->candidateShown);
  // The key already worn comes off in the comparison.
  compare->Compute(0, kSword);
  // Compute reads the worn key as taking the item off, which gives the bare 11. A list row holding
  // a second copy of the worn item must show no comparison at all, so the list has to tell these
  // two cases apart itself.
  EXPECT_TRUE(compare->candidateShown);
  EXPECT_EQ(compare->candidate[0], 11);
  EXPECT_EQ(manager->slots[compare->Slot()].noFocus, 1);
  CloseWindow(compare);
  manager->Tick();
}

// ---- The candidate list -----------------------------------------------------------------------

TEST_F(EquipPageTest, TheListHoldsTheUnequipRowThenTheHeldItemsOfThePartsCategoryInTableOrder) {
  OpenList();
  SetList(0, 0);
  EXPECT_EQ(Rows(), (std::vector<int>{-1, kBlade, kAxe}));
  // Category 10 follows a category left out of the table: it lists exactly its own items.
  SetList(0, 2);
  EXPECT_EQ(Rows(), (std::vector<int>{-1, kGem, kStone}));
  State().Inventory.Remove(kGem, 1);
  // The rows are read again without a new SetList: the list follows the inventory as it stands, so
  // an item that leaves it takes its row along.
  EXPECT_EQ(Rows(), (std::vector<int>{-1, kStone}));
  // A part whose category is no item category: the unequip row alone, and nothing remembered.
  Status(0).EquipType[3] = 300;
  // The value 5 is a marker in the last remembered position. Category 300 lies far outside these
  // arrays, so moving the cursor must neither write there nor fall back to entry 16.
  State().EquipTop[16] = 5;
  State().EquipFocus[16] = 5;
  SetList(0, 3);
  EXPECT_EQ(Rows(), (std::vector<int>{-1}));
  list_->MoveDown();
  EXPECT_EQ(State().EquipFocus[16], 5);
  CloseAll();
}

TEST_F(EquipPageTest, UnequipWithoutRoomForTheItemIsGreyedAndOnlyBuzzes) {
  OpenList();
  const struct {
    const char* name;
    int swordsHeld;
    int kinds;
  } cases[] = {{"ten held", 10, 0}, {"a new kind past 64", 0, 64}};
  for (const auto& c : cases) {
    State().Inventory.Clear();
    if (c.swordsHeld > 0) State().Inventory.Add(kSword, c.swordsHeld, true);
    // Set after the swords are added, so each case meets one limit only: the first has ten swords
    // but a kind count of 0, the second has no swords but a full kind count.
    State().Inventory.kinds = c.kinds;
    SetList(0, 0);
    sounds.clear();
    EXPECT_FALSE(list_->CanEquip(-1)) << c.name;
    list_->cursor = 0;
    list_->Decide(true);
    EXPECT_EQ(sounds, (Calls{"0x7002"})) << c.name;
    EXPECT_EQ(Status(0).Equipment[0], kSword) << c.name;
    // No notice, no decision to the page.
    EXPECT_EQ(manager->OpenWindowCount(), 5) << c.name;
    // Message 56 is the list's decision. Its absence shows that the list stopped the request
    // before the page could act on it.
    EXPECT_TRUE(Only({"page msg " + std::to_string(list_->Slot()) + ",56"}).empty());
  }
  // An empty part has nothing to take off.
  State().Inventory.Clear();
  // There is plenty of room again, so the empty part is the only reason left to refuse.
  State().Inventory.kinds = 0;
  SetList(1, 0);
  EXPECT_FALSE(list_->CanEquip(-1));
  sounds.clear();
  list_->cursor = 0;
  list_->Decide(true);
  EXPECT_EQ(sounds, (Calls{"0x7002"}));
  CloseAll();
}

TEST_F(EquipPageTest, EquipWhoseDisplacedItemCannotGoBackBuzzesAndShowsTheNotice) {
  OpenList();
  // With ten swords held, taking the worn one off would make eleven. Swapping to the blade must
  // then fail, although the blade itself is available.
  State().Inventory.Add(kSword, 10, true);
  SetList(0, 0);
  list_->cursor = 2;  // the blade, after the held swords
  list_->Update();
  EXPECT_FALSE(list_->CanEquip(Index(kBlade)));
  std::string shown;
  manager->modalCount = 0;
  // The notice runs its own frames inside Decide, so the test can look at it and answer it only
  // from this hook. It copies the text while the panel exists and presses the key on frame 2 to
  // let Decide return.
  frame.onFrame = [&](int n) {
    // Cleared on every frame, so the key counts as pressed for frame 2 alone.
    Input.pressed = 0;
    for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
      // Looks through all window slots for a text panel other than the description panel, which is
      // open as well and must not be taken for the notice.
      auto* panel = dynamic_cast<TextPanel*>(manager->WindowAt(slot));
      if (panel != nullptr && panel != panel_ && panel->Text() != nullptr) shown = panel->Text();
    }
    if (n == 2) Input.pressed = menutest::kKeyDecide;
  };
  sounds.clear();
  list_->Decide(true);
  // The hook refers to locals of this test, so it is removed before they go out of scope.
  frame.onFrame = nullptr;
  EXPECT_EQ(shown, InventoryFullDisplayText());
  // The buzzer; the notice itself opens and closes silently.
  EXPECT_EQ(sounds, (Calls{"0x7002"}));
  EXPECT_EQ(Status(0).Equipment[0], kSword);
  // The blade is still held: a refused swap changes neither side, not just the worn part.
  EXPECT_EQ(State().Inventory.Count(kBlade), 1);
  CloseAll();
}

TEST_F(EquipPageTest, TheCursorRowPreviewsItsComparisonAndDescription) {
  OpenList();
  SetList(0, 0);
  list_->highlighted = true;
  // Current attack stays 16 on each row. Taking the sword off gives 11, the blade gives 11 - 3 =
  // 8, and the axe gives 11 again because its bonus is to hit and not to attack.
  const struct {
    int row;
    bool shown;
    int attack;
    const char* text;
  } cases[] = {
      // The unequip row compares without the worn sword.
      {0, true, 11, nullptr},
      {1, true, 8, "BLADE TEXT"},
      {2, true, 11, "AXE TEXT"},
  };
  for (const auto& c : cases) {
    list_->cursor = c.row;
    list_->Preview(true);
    EXPECT_EQ(compare_->candidateShown, c.shown) << c.row;
    EXPECT_EQ(compare_->candidate[0], c.attack) << c.row;
    EXPECT_EQ(compare_->current[0], 16) << c.row;
    // A missing description is a null pointer, from which a std::string must not be built, so both
    // sides are replaced by the word null.
    EXPECT_EQ(panel_->Text() == nullptr ? std::string("null") : std::string(panel_->Text()),
              c.text == nullptr ? std::string("null") : std::string(c.text))
        << c.row;
  }
  // Without the highlight: no comparison, no description.
  list_->Preview(false);
  EXPECT_FALSE(compare_->candidateShown);
  EXPECT_EQ(panel_->Text(), nullptr);
  // A candidate equal to the worn item shows the current values only.
  State().Inventory.Add(kSword, 1, true);
  list_->cursor = 1;  // the sword comes first in the table
  list_->Preview(true);
  EXPECT_FALSE(compare_->candidateShown);
  EXPECT_STREQ(panel_->Text(), "SWORD TEXT");
  CloseAll();
}

TEST_F(EquipPageTest, TheListRemembersTopRowAndCursorPerCategoryNotPerMember) {
  OpenList();
  SetList(0, 0);
  list_->MoveDown();
  list_->MoveDown();
  // Two steps down from row 0 reach the axe in row 2. The position is stored under the category
  // number, not under the part or the member.
  list_->Update();
  EXPECT_EQ(State().EquipFocus[kWeapons], 2);
  // The other member's weapon list opens on the same row.
  SetList(1, 0);
  EXPECT_EQ(list_->cursor, 2);
  // Another category keeps its own.
  SetList(1, 1);
  EXPECT_EQ(list_->cursor, 0);
  EXPECT_EQ(State().EquipFocus[14], 0);
  EXPECT_EQ(State().EquipFocus[kWeapons], 2);
  // Hostile saved positions are clamped into the list.
  State().EquipTop[kWeapons] = -7;
  State().EquipFocus[kWeapons] = 1000;
  SetList(0, 0);
  // The list has three rows (unequip, blade, axe), so a cursor of 1000 becomes 2 and a top row of
  // -7 becomes 0.
  EXPECT_EQ(list_->cursor, 2);
  EXPECT_EQ(list_->topRow, 0);
  CloseAll();
}

TEST_F(EquipPageTest, DecideSendsTheItemToThePageAndCancelTellsHow) {
  OpenList();
  SetList(0, 0);
  list_->cursor = 2;
  list_->Update();
  sounds.clear();
  log.clear();
  list_->Decide(true);
  list_->Cancel(true);
  list_->Cancel(false);
  const std::string from = "page msg " + std::to_string(list_->Slot()) + ",";
  // The decision carries the axe's table index. The flag given to Cancel picks the message: true
  // sends 57 and false sends 58.
  EXPECT_EQ(Only({from + "56", from + "57", from + "58"}),
            (Calls{from + "56," + std::to_string(Index(kAxe)), from + "57,0", from + "58,0"}));
  // The list stays silent when a decision goes through. The sounds for equipping and cancelling
  // come from the page.
  EXPECT_TRUE(sounds.empty());
  CloseAll();
}

// ---- The page ---------------------------------------------------------------------------------

class EquipMenuTest : public EquipPageTest {
 protected:
  EquipMenu* OpenPage() {
    Window* page = NewEquipPage(nullptr);
    // This cannot be an ASSERT, because those return without a value and this function has to
    // return a pointer.
    EXPECT_NE(page, nullptr);
    OpenWindow(page);
    menu_ = static_cast<EquipMenu*>(page);
    return menu_;
  }
  template <class T>
  T* Child(std::int32_t slot) const {
    // The cast is unchecked: the slot must hold a window of exactly the requested type.
    return static_cast<T*>(manager->WindowAt(slot));
  }
  EquipCandidateList* Candidates() const { return Child<EquipCandidateList>(menu_->candidateList); }
  ListWindow* Parts() const { return Child<ListWindow>(menu_->partList); }
  StatCompare* Compare() const { return Child<StatCompare>(menu_->compare); }
  std::int32_t FromParts(std::int32_t message, std::intptr_t param = 0) {
    // Speaks to the page as its part list would, so the page's answers can be tested without real
    // input.
    return manager->SendMessage(menu_->partList, menu_->Slot(), message, param);
  }
  void ClosePage() {
    // Only the page is closed. A count of 0 afterwards shows that its child windows went with it,
    // so a test must close its other windows before calling this.
    CloseWindow(menu_);
    manager->Tick();
    EXPECT_EQ(manager->OpenWindowCount(), 0);
  }

  EquipMenu* menu_ = nullptr;
};

TEST_F(EquipMenuTest, WithAParentTheMenuIsTheSquareAtTheParentsBottomRight) {
  const std::int32_t shop = OpenLog("shop", -1, RECT{20, 10, 420, 330});
  auto* menu = NewWindow<EquipMenu>(shop, nullptr);
  OpenWindow(menu);
  menu_ = menu;
  const auto rect = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  };
  // The menu is a 256 by 256 square set against the parent's corner at (420, 330): 420 - 256 = 164
  // and 330 - 256 = 74. The children keep fixed offsets from there, the candidate list for example
  // starting 140 to the right.
  EXPECT_EQ(rect(menu->client), "164,74,420,330");
  EXPECT_EQ(rect(menu->outer), "164,74,420,330");
  EXPECT_EQ(rect(Parts()->client), "164,74,294,154");
  EXPECT_EQ(rect(Candidates()->client), "304,74,420,170");
  EXPECT_EQ(rect(Compare()->client), "232,186,412,256");
  EXPECT_EQ(rect(Child<TextPanel>(menu->panel)->client), "164,276,420,330");
  EXPECT_EQ(rect(Child<Window>(menu->faceGrid)->client), "164,186,228,250");
  // Without a parent: the camp page's place.
  EquipMenu* camp = OpenPage();
  EXPECT_EQ(rect(camp->client), "224,32,480,288");
  EXPECT_EQ(manager->slots[camp->Slot()].noFocus, 1);
  // OpenPage has replaced menu_, so the shop's menu is closed through its own pointer and
  // ClosePage takes care of the camp page.
  CloseWindow(menu);
  CloseWindow(At(shop));
  ClosePage();
}

TEST_F(EquipMenuTest, AKeyDecisionOnAPartListsItsCandidatesAndFocusesThem) {
  State().EquipPart = 0;
  OpenPage();
  manager->SendMessage(-1, menu_->Slot(), kCampTakeFocus, 0);
  EXPECT_EQ(manager->focus, menu_->partList);
  EXPECT_EQ(Candidates()->category, kWeapons);
  EXPECT_EQ(FromParts(kMsgRowCount), 4);
  // The marker shows the part already chosen, here row 0.
  EXPECT_EQ(FromParts(kMsgCursorMarker, 0), 1);

  sounds.clear();
  // The first field tells a key decision (1) from a pointer one (0), and the second is the row.
  DecideParam decide{1, 1};
  FromParts(kMsgDecide, reinterpret_cast<std::intptr_t>(&decide));
  EXPECT_EQ(menu_->part, 1);
  EXPECT_EQ(State().EquipPart, 1);
  EXPECT_EQ(Candidates()->category, 14);
  EXPECT_EQ(Candidates()->part, 1);
  EXPECT_EQ(manager->focus, menu_->candidateList);
  EXPECT_EQ(sounds, (Calls{"0x700D"}));
  // A pointer click on the part already chosen does nothing.
  sounds.clear();
  decide = DecideParam{0, 1};
  FromParts(kMsgDecide, reinterpret_cast<std::intptr_t>(&decide));
  EXPECT_TRUE(sounds.empty());
  // A click the face grid took focuses the parts.
  manager->SendMessage(menu_->faceGrid, menu_->Slot(), kFaceGridClaimed, 0);
  EXPECT_EQ(manager->focus, menu_->partList);
  // Moves the focus away from the parts again. Otherwise the check after the cancel would pass
  // without any change.
  manager->SetFocus(menu_->candidateList);
  // The candidate list's cancel key gives the focus back to the parts.
  manager->SendMessage(menu_->candidateList, menu_->Slot(), kEquipCancelByKey, 0);
  EXPECT_EQ(sounds, (Calls{"0x7001"}));
  EXPECT_EQ(manager->focus, menu_->partList);
  ClosePage();
}

TEST_F(EquipMenuTest, EquippingAndUnequippingMoveItemsBetweenThePartAndTheInventory) {
  State().EquipPart = 0;
  // Set before the page opens, because the list takes its starting row from this remembered
  // position.
  State().EquipFocus[kWeapons] = 1;  // the blade
  OpenPage();
  EquipCandidateList* list = Candidates();
  // If the cursor stood elsewhere, the decision below would equip a different item and every later
  // check would mislead.
  ASSERT_EQ(list->cursor, 1);
  sounds.clear();
  list->Decide(true);
  EXPECT_EQ(Status(0).Equipment[0], kBlade);
  EXPECT_EQ(State().Inventory.Count(kBlade), 0);
  EXPECT_EQ(State().Inventory.Count(kSword), 1);
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  // The list now holds the sword where the blade was.
  EXPECT_EQ(list->ItemAt(1), Index(kSword));

  list->cursor = 0;
  // Row 0 unequips: the blade returns to the inventory and the part becomes -1. The sound list is
  // not cleared in between, so it now holds both equip sounds.
  list->Decide(true);
  EXPECT_EQ(Status(0).Equipment[0], -1);
  EXPECT_EQ(State().Inventory.Count(kBlade), 1);
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7000"}));
  ClosePage();
}

TEST_F(EquipMenuTest, LeftAndRightStepTheMemberWithWrapAndKeepThePart) {
  State().EquipPart = 1;
  OpenPage();
  sounds.clear();
  // The party has two members, so a step left from 0 wraps to 1 and the step right below wraps
  // back to 0. The answer 1 tells the part list that the page used the key.
  EXPECT_EQ(FromParts(kMsgLeft), 1);
  EXPECT_EQ(menu_->member, 1);
  EXPECT_EQ(State().EquipMember, 1);
  EXPECT_EQ(Candidates()->member, 1);
  EXPECT_EQ(Candidates()->part, 1);
  EXPECT_EQ(FromParts(kMsgRight), 1);
  EXPECT_EQ(menu_->member, 0);
  EXPECT_EQ(sounds, (Calls{"0x700D", "0x700D"}));
  // A face picked with the pointer: the pick sound only when the member changes.
  sounds.clear();
  manager->SendMessage(menu_->faceGrid, menu_->Slot(), kFaceGridPicked, 0);
  EXPECT_TRUE(sounds.empty());
  manager->SendMessage(menu_->faceGrid, menu_->Slot(), kFaceGridPicked, 1);
  EXPECT_EQ(sounds, (Calls{"0x700D"}));
  EXPECT_EQ(menu_->member, 1);
  ClosePage();
}

TEST_F(EquipMenuTest, ThePartsHighlightDescribesTheWornItem) {
  OpenPage();
  auto* panel = Child<TextPanel>(menu_->panel);
  FromParts(kMsgHighlightedRow, 0);
  EXPECT_STREQ(panel->Text(), "SWORD TEXT");
  FromParts(kMsgHighlightedRow, 1);
  EXPECT_EQ(panel->Text(), nullptr);
  // Fills the panel again first, so that the empty text afterwards is due to row -1 and not left
  // over from row 1.
  FromParts(kMsgHighlightedRow, 0);
  FromParts(kMsgHighlightedRow, -1);
  EXPECT_EQ(panel->Text(), nullptr);
  ClosePage();
}

TEST_F(EquipMenuTest, ThePointerCancelClosesThePageAndTheKeyGivesTheFocusBack) {
  // Opened before the page so that it can record what the page sends. The page has no parent, yet
  // the message still reaches this window.
  const std::int32_t camp = OpenLog("camp");
  OpenPage();
  log.clear();
  DecideParam cancel{1, -1};
  FromParts(kMsgCancel, reinterpret_cast<std::intptr_t>(&cancel));
  EXPECT_EQ(Only({"camp msg"}), (Calls{"camp msg " + std::to_string(menu_->Slot()) + ",16,0"}));
  manager->SendMessage(menu_->candidateList, menu_->Slot(), kEquipCancelOther, 0);
  manager->Tick();
  // Only the camp window is left. The modal count must also be back at its starting value, or
  // later input would still be held by a page that is gone.
  EXPECT_EQ(manager->OpenWindowCount(), 1);
  EXPECT_EQ(manager->modalCount, startModalCount);
  CloseWindow(At(camp));
  manager->Tick();
}

// The keys through the real window manager: choose the armour part, equip the mail, back out.
TEST_F(EquipMenuTest, TheKeysChooseAPartEquipAnItemAndBackOut) {
  const std::int32_t camp = OpenLog("camp");
  State().EquipPart = 0;
  OpenPage();
  manager->SendMessage(camp, menu_->Slot(), kCampTakeFocus, 0);
  const auto press = [this](KeyMask key, bool released = false) {
    // The flag is passed on for the cancel key, which these steps send as a release and not as a
    // press.
    menutest::TapKey(*manager, key, released);
  };
  using menutest::kKeyCancel;
  using menutest::kKeyDecide;
  using menutest::kKeyDown;
  manager->Tick();
  sounds.clear();
  press(kKeyDown);
  EXPECT_EQ(Parts()->cursor, 1);
  press(kKeyDecide);
  EXPECT_EQ(menu_->part, 1);
  EXPECT_EQ(manager->focus, menu_->candidateList);
  press(kKeyDown);
  EXPECT_EQ(Candidates()->ItemAt(Candidates()->cursor), Index(kMail));
  EXPECT_TRUE(Compare()->candidateShown);
  // Character 0 wears no armour, so defence goes from 22 to 22 + 4 = 26 with the mail.
  EXPECT_EQ(Compare()->candidate[1], Compare()->current[1] + 4);
  press(kKeyDecide);
  EXPECT_EQ(Status(0).Equipment[1], kMail);
  EXPECT_EQ(State().Inventory.Count(kMail), 0);
  press(kKeyCancel, true);
  EXPECT_EQ(manager->focus, menu_->partList);
  log.clear();
  press(kKeyCancel, true);
  const std::string broadcast = "camp msg " + std::to_string(menu_->Slot()) + ",16,0";
  EXPECT_EQ(Only({broadcast}), (Calls{broadcast}));
  // The sounds in order are cursor down, part chosen, cursor down, item equipped, and cancel back
  // to the parts. The second cancel, from the part list, only sends its message and adds no sound.
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x700D", "0x7004", "0x7000", "0x7001"}));
  CloseWindow(At(camp));
  ClosePage();
}

// Hostile cursors from a save: every index is brought into range and the page still works.
TEST_F(EquipMenuTest, SavedCursorsOutsideTheirRangesAreClamped) {
  // With two members and four parts, 99 becomes member 1 and 7 becomes part 3, while negative
  // values become 0. The categories include 17, one past the last of the 17 remembered positions,
  // and -1, just before the first.
  const struct {
    std::int32_t member;
    std::int32_t part;
    std::int16_t category;
    std::int32_t expectMember;
    std::int32_t expectPart;
  } cases[] = {
      {-5, -3, kWeapons, 0, 0},
      {99, 7, 300, 1, 3},
      {1, 2, -1, 1, 2},
      {0x7FFFFFFF, -0x7FFFFFFF, 17, 1, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(LoadMenuText("Menu { EquipMember = " + std::to_string(c.member) +
                             "; EquipPart = " + std::to_string(c.part) +
                             "; EquipTop = { -1, 99999, -2147483648, 2147483647, 5, 5, 5, 5, "
                             "-9, 1000, 3, 3, 3, 3, 3, 3, -1 }; EquipFocus = { 2147483647, -1, "
                             "7, 7, 7, 7, 7, 7, 99, 7, 7, 7, 7, 7, 7, 7, -100 }; }"));
    // Copied after the load and before the page opens, so any later difference comes from the
    // page.
    const GameState before = State();
    Status(0).EquipType[3] = c.category;
    Status(1).EquipType[3] = c.category;
    // Member 1's part 2 is changed as well, because the third case opens on exactly that part.
    Status(1).EquipType[2] = c.category;
    // No part shown in these cases names category 16 any more, so its stored value must survive.
    // An index that slipped past the range or was clamped to the last entry could show up here.
    const std::int32_t top16 = State().EquipTop[16];
    OpenPage();
    EXPECT_EQ(menu_->member, c.expectMember) << c.member;
    EXPECT_EQ(menu_->part, c.expectPart) << c.part;
    EquipCandidateList* list = Candidates();
    list->MoveDown();
    list->MoveDown();
    list->MoveUp();
    list->Update();
    list->Decide(true);
    FromParts(kMsgLeft);
    FromParts(kMsgRight);
    // Rows -1 and 4 lie just outside the four parts on either side and must do no harm.
    for (int row = -1; row <= 4; ++row) FromParts(kMsgHighlightedRow, row);
    EXPECT_EQ(State().EquipTop[16], top16);
    ClosePage();
    // Only the equipment and the page's own cursors may have changed.
    EXPECT_EQ(std::memcmp(State().MagicTop, before.MagicTop, sizeof before.MagicTop), 0);
    EXPECT_EQ(State().RootSelect, before.RootSelect);
    EXPECT_EQ(State().BattleMember, before.BattleMember);
    EXPECT_EQ(std::memcmp(State().Party.Who, before.Party.Who, sizeof before.Party.Who), 0);
    // The cases share one game state, so the part categories are restored before the next one.
    Status(0).EquipType[3] = kEquipTypes[3];
    Status(1).EquipType[3] = kEquipTypes[3];
    Status(1).EquipType[2] = kEquipTypes[2];
  }
}

// A slot naming no character 0..13 is no member: stepping onto it shows no parts and equips
// nothing.
TEST_F(EquipMenuTest, AMemberSlotNamingNoCharacterShowsNoParts) {
  State().Party.Who[1] = 20;
  OpenPage();
  // Stepping does not skip the bad slot: the page does move to member 1 and has to cope with it
  // there.
  FromParts(kMsgRight);
  EXPECT_EQ(menu_->member, 1);
  EXPECT_EQ(FromParts(kMsgRowCount), 0);
  EXPECT_EQ(Candidates()->RowCount(), 1);
  EXPECT_FALSE(Candidates()->CanEquip(-1));
  EXPECT_FALSE(Candidates()->CanEquip(Index(kBlade)));
  // Sent straight to the page, past the list's own CanEquip check, so the page must refuse by
  // itself.
  manager->SendMessage(menu_->candidateList, menu_->Slot(), kEquipDecided, Index(kBlade));
  manager->SendMessage(menu_->candidateList, menu_->Slot(), kEquipDecided, -1);
  EXPECT_EQ(State().Inventory.Count(kBlade), 1);
  Compare()->Compute(20, kBlade);
  EXPECT_FALSE(Compare()->candidateShown);
  ClosePage();
}

TEST_F(EquipMenuTest, APartyWithoutMembersShowsThePictureOnly) {
  for (std::uint8_t& who : State().Party.Who) who = Party::kEmptySlot;
  // With no members there is no valid position to clamp to, so the saved 3 must not be used to
  // look anyone up.
  State().EquipMember = 3;
  OpenPage();
  EXPECT_EQ(manager->OpenWindowCount(), 1);
  // No child windows were opened, so the page has to answer a message that claims to come from a
  // part list it does not have.
  EXPECT_EQ(FromParts(kMsgRowCount), 0);
  manager->SendMessage(-1, menu_->Slot(), kCampTakeFocus, 0);
  manager->SendMessage(-1, menu_->Slot(), kEquipDecided, -1);
  EXPECT_NE(manager->focus, menu_->Slot());
  ClosePage();
}

}  // namespace
}  // namespace equiptest

namespace equiptest {
namespace {

// ---- Pixels -----------------------------------------------------------------------------------

template <class Layout>
class EquipPixels : public menutest::PixelMenuTest<Layout> {
 protected:
  EquipPixels() {
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    WindowManager::SetInstance(this->manager);
    Input.mouseMode = false;
    // The sample's menu chips: pattern c is character c's face.
    faces_ = ArenaNew<ChipSet>();
    faces_->Load(qrvtools::kCampMenuChipFile, qrvtools::kCampMenuPatternFile, true);
    // The click highlight's lines clip to the view, as in the field; the pulse at its brightest.
    const RECT view{16, 16, 528, 336};
    // The same rectangle that the other page tests use for the layer.
    ScreenTable.SetViewPort(ScreenHandles.screen, &view);
    world_.game_.frameCounterA = 16 * 64;
  }
  ~EquipPixels() override { Input.pressed = 0; }

  EquipWorld world_;
  ChipSet* faces_ = nullptr;
  menutest::TestGlyphs glyphs_;
};

TYPED_TEST_SUITE(EquipPixels, graphicstest::Layouts, graphicstest::LayoutNames);

// The weapon part chosen, the blade under the cursor: attack worse, wait better, the rest equal.
TYPED_TEST(EquipPixels, ThePageWithTheComparisonArrows) {
  GameState& state = *this->world_.game_.state;
  state.EquipPart = 0;
  state.EquipFocus[kWeapons] = 1;
  Window* page = NewEquipPage(this->faces_);
  ASSERT_NE(page, nullptr);
  OpenWindow(page);
  auto* menu = static_cast<EquipMenu*>(page);
  // The comparison follows the highlighted candidate row, so the focus has to be on that list
  // before the frames are drawn.
  this->manager->SetFocus(menu->candidateList);
  this->manager->Tick();
  this->manager->Tick();
  auto* compare = static_cast<StatCompare*>(this->manager->WindowAt(menu->compare));
  // The numbers are checked before the picture, so that a pixel difference points to the drawing
  // and not to the calculation.
  ASSERT_TRUE(compare->candidateShown);
  EXPECT_EQ(compare->candidate[0], 8);
  EXPECT_EQ(compare->candidate[4], 860);
  // The page lies at (224, 32) of the layer, which lies at (16, 16) of the screen.
  EXPECT_TRUE(this->BackMatches("equip_page", RECT{232, 40, 504, 312}));
  CloseWindow(menu);
  this->manager->Tick();
}

}  // namespace
}  // namespace equiptest
