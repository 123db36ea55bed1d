// The magic page: castable rows and castability, the learned list with its pips and
// description, the battle's magic list, the member and page selection with its memory, and
// casting on one member or on the whole party.
#include "game/menus/camp/magic_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "game/core/base/formatted_output.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/save/save_text_writer.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/effect_amount.h"
#include "game/core/world/magic_rules.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/camp_pages.h"
#include "game/menus/camp/castable_magic.h"
#include "game/menus/camp/magic_cost_list.h"
#include "game/menus/camp/magic_lists.h"
#include "game/menus/camp/magic_menu_texts.h"
#include "game/menus/camp/member_picker.h"
#include "game/menus/select_window.h"
#include "game/menus/text_panel.h"
#include "host/random.h"
#include "host/text.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/table_fixture.h"
#include "tests/game/menus/camp/camp_frame_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/data_tables/table_writers.h"
#include "tools/window_resources/window_resources.h"

namespace magicpagetest {
namespace {

using KeyMask = std::uint64_t;
using menutest::kKeyCancel;
using menutest::kKeyDecide;
using menutest::kKeyDown;
using menutest::kKeyLeft;
using menutest::kKeyRight;

// Magic numbers of the test table.
constexpr int kAttack = 0;
constexpr int kHealAll = 1;  // kind 2, whole party, cost 5
constexpr int kCure = 2;     // kind 3, one member, cost 4
constexpr int kFire = 3;     // kind 1, not for the camp menu
constexpr int kCostly = 4;   // kind 2, cost 50, a long description
constexpr int kRevive = 5;   // kind 6: nobody to revive while all live
// The flag a magic needs to be cast from the camp menu; Attack and Fire lack it.
constexpr std::uint16_t kCampUse = 0x2;

// Characters of the party, by member slot: 0 casts, 1 has nothing castable, 2 learned nothing.
constexpr int kCaster = 0;
constexpr int kNoCastable = 1;
constexpr int kNoLearned = 2;

// Chosen between the costs: enough for HealAll (5), Cure (4) and Revive (2), but short of Costly
// (50), which is therefore greyed for want of MP.
constexpr int kCasterMp = 40;
// Uses spent of the caster's spell-list entry 0 (Special's lowest digit).
constexpr int kSpentHeal = 2;

// A description of 600 bytes: colour codes around GBK pairs, cut somewhere inside one.
std::string LongDescription() {
  // The closing \x02 has no operand of its own: read by its codes, it takes the first byte of the
  // next pass. A pass is 7 bytes, so the loop stops at 602.
  std::string text;
  while (text.size() < 600) text += "\x02\x07\xC4\xA7\xB7\xA8\x02";
  // Cutting 602 bytes to 600 drops the final 0xA8 and 0x02 and leaves the lead byte 0xB7 alone, so
  // the table's text itself ends inside a pair.
  text.resize(600);
  return text;
}

// Starts from the sample tables and replaces just the magic and character tables, so the remaining
// tables stay as the samples have them.
qrvtools::TableSet MagicTables() {
  qrvtools::TableSet files = qrvtools::SampleTables();
  // The columns follow the member order flags, kind, element, power, cost, and a row's position
  // must match the magic number constants above.
  const struct {
    std::uint16_t flags, kind, element, power, cost;
    const char* name;
  } rows[] = {{0, 0, 9, 10, 0, "Attack"},         {kCampUse, 2, 6, 40, 5, "HealAll"},
              {kCampUse, 3, 6, 0, 4, "Cure"},     {0, 1, 0, 30, 3, "Fire"},
              {kCampUse, 2, 2, 40, 50, "Costly"}, {kCampUse, 6, 7, 25, 2, "Revive"}};
  std::vector<qrvtools::MagicSpec> magic(std::size(rows));
  for (std::size_t m = 0; m < magic.size(); ++m) {
    magic[m].words[qrvtools::kMagicTargetWord] = rows[m].flags;
    magic[m].words[qrvtools::kMagicKindWord] = rows[m].kind;
    magic[m].words[qrvtools::kMagicElementWord] = rows[m].element;
    magic[m].words[qrvtools::kMagicPowerWord] = rows[m].power;
    magic[m].words[qrvtools::kMagicCostWord] = rows[m].cost;
    magic[m].words[qrvtools::kMagicChantWord] = 0x8000;
    magic[m].words[qrvtools::kMagicWaitWord] = 0x8000;
    magic[m].name = rows[m].name;
    magic[m].description = "Desc" + std::to_string(m);
  }
  // Set after the loop, which would otherwise overwrite it with the short "Desc4".
  magic[kCostly].description = LongDescription();
  files.magic = qrvtools::WriteMagicTable(magic);

  std::vector<qrvtools::CharacterSpec> characters(kCharacterCount);
  for (int c = 0; c < kCharacterCount; ++c) {
    qrvtools::CharacterSpec& spec = characters[c];
    spec.status.Level = 1;
    spec.name = "C" + std::to_string(c);
    // Both ends of a stat's range are the same 20, which leaves no spread between low and high.
    for (int i = 0; i < 9; ++i) spec.statLow[i] = spec.statHigh[i] = 20;
  }
  // The action list: the attack, then every magic of the table.
  characters[kCaster].magic = {{kAttack, 0, 0}, {kHealAll, 0, 1}, {kCure, 0, 1},
                               {kFire, 0, 1},   {kCostly, 0, 1},  {kRevive, 0, 1}};
  // The third number is the rank, the number of uses: 5 for HealAll. Entry 2 names no magic and
  // entry 3 has rank 0, so the learned list skips both and its row 2 is entry 4, Costly.
  characters[kCaster].spells = {{kHealAll, 0, 5, 1, 1},
                                {kCure, 0, 3, 1, 1},
                                {0xFFFF, 0, 5, 1, 1},
                                {kFire, 0, 0, 1, 1},
                                {kCostly, 0, 2, 1, 1}};
  // HealAll is in this action list, but the fixture gives the character use flags of 0x1, which
  // cover entry 0 alone. That is what leaves nothing castable.
  characters[kNoCastable].magic = {{kAttack, 0, 0}, {kHealAll, 0, 1}};
  characters[kNoCastable].spells = {{kHealAll, 0, 2, 1, 1}};
  files.characters = qrvtools::WriteCharacterTable(characters);
  return files;
}

// Records every chip the screen driver draws: kind (0 plain, 1 alpha, 2 flat fill), position
// and the chip's index in the system chips.
struct ChipDraw {
  int kind;
  std::int32_t x;
  std::int32_t y;
  std::int64_t chip;
  bool operator==(const ChipDraw&) const = default;
};
// Globals, because the driver entries below are lambdas without captures and cannot reach the
// fixture.
std::vector<ChipDraw> magicChipDraws;
const SpriteChip* magicChipBase = nullptr;

// The replacements note the call and draw nothing, so the tests that use them check the recorded
// calls and not pixels.
void RecordChips() {
  ScreenTable.DrawChip = [](LockInfo*, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                            const std::uint16_t*, std::int32_t) {
    // Pointer subtraction turns the chip's address into its index. The fixture's constructor sets
    // the base before a test body runs.
    magicChipDraws.push_back({0, x, y, chip - magicChipBase});
  };
  ScreenTable.DrawChipA = [](LockInfo*, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                             const std::uint16_t*, std::int32_t, std::uint32_t) {
    magicChipDraws.push_back({1, x, y, chip - magicChipBase});
  };
  ScreenTable.DrawChipF = [](LockInfo*, std::int32_t x, std::int32_t y, const SpriteChip* chip,
                             const std::uint16_t*, std::int32_t, std::uint32_t) {
    magicChipDraws.push_back({2, x, y, chip - magicChipBase});
  };
}

// The sample entries (with the camp pictures and the menu symbols among the system chips) and
// the sound of a cast.
std::map<FileId, qrvtools::ArchiveEntry> MagicPageEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = worldtest::GameEntries();
  entries[MagicMenu::kCastSound] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
  return entries;
}

class MagicPageTest : public menutest::MenuTest {
 protected:
  explicit MagicPageTest(void (*bindScreen)() = nullptr) : MenuTest(bindScreen) {
    WindowManager::SetInstance(manager);
    // The layer is 512 by 320 at (16, 16), which is why screen positions in the picture tests are
    // layer positions plus 16.
    manager->layerRect = RECT{16, 16, 528, 336};
    // Starting from 0 lets the tests read the page's own share: 1 while it is open and 0 after it
    // has been reaped.
    manager->modalCount = 0;
    startModalCount = 0;
    Input.mouseMode = false;
    // Right of and below the layer, so the pointer does not rest on a window drawn there while the
    // keys are tested.
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    qrvtest::AttachAll(game_.tables, files_);
    Party& party = game_.state->Party;
    // Three members and one empty slot. The character numbers equal the slot numbers here, so
    // Status(c) and Stats(c) can take the same constants.
    const std::uint8_t who[4] = {kCaster, kNoCastable, kNoLearned, Party::kEmptySlot};
    std::memcpy(party.Who, who, sizeof who);
    // Characters outside the party are filled in too. HP 10 of 200 leaves everybody hurt, so a
    // healing magic has someone to affect unless a test changes that.
    for (int c = 0; c < kCharacterCount; ++c) {
      CharacterStatus& status = party.CharacterStatus[c];
      status = qrvtools::EmptyStatus();
      status.Level = 1;
      status.MaxHP = 200;
      status.HP = 10;
      status.MaxMP = 50;
      status.MP = 20;
    }
    party.CharacterStatus[kCaster].MP = kCasterMp;
    // Six bits, one for each entry of the caster's action list, so nothing in it is masked out.
    party.CharacterStatus[kCaster].MagicUseFlag = 0x3F;
    party.CharacterStatus[kCaster].Special = kSpentHeal;
    party.CharacterStatus[kNoCastable].MagicUseFlag = 0x1;
    // Frames count from 1, so frame n takes entry n - 1, and frames beyond the script have no
    // keys. The test's own hook runs after the keys are set and can still change them.
    frame.onFrame = [this](int n) {
      const auto at = static_cast<std::size_t>(n - 1);
      Input.pressed = at < pressed.size() ? pressed[at] : 0;
      Input.released = at < released.size() ? released[at] : 0;
      if (onFrame) onFrame(n);
    };
    magicChipDraws.clear();
    magicChipBase = game_.systemChips != nullptr ? game_.systemChips->chips : nullptr;
  }
  // Windows are closed while the fixture's members still exist. The key state is global and is
  // cleared so that it does not reach the next test.
  ~MagicPageTest() override {
    CloseAll();
    Input.pressed = Input.released = Input.held = 0;
  }

  GameState& State() { return *game_.state; }
  CharacterStatus& Status(int c) { return State().Party.CharacterStatus[c]; }
  CharacterStats Stats(int c) {
    CharacterStats stats;
    EXPECT_TRUE(ComputeMemberStats(game_, stats, c));
    return stats;
  }

  // One frame of the manager with these keys pressed (and released).
  void Frame(KeyMask down = 0, KeyMask up = 0) {
    // The keys are set before the tick and cleared after it, so one call gives the windows a press
    // for a single frame.
    Input.pressed = down;
    Input.released = up;
    manager->Tick();
    Input.pressed = Input.released = 0;
  }
  void CloseAll() {
    for (std::int32_t i = 0; i < kWindowSlots; ++i) {
      // Slots already closing are passed over, so a window closed along with its parent is not
      // closed twice. The tick at the end lets the manager finish the closing.
      if (manager->IsAllocated(i) && manager->slots[i].closing == 0) {
        CloseWindow(manager->WindowAt(i));
      }
    }
    manager->Tick();
  }
  MagicMenu* OpenPage() {
    auto* page = static_cast<MagicMenu*>(NewMagicPage(portraits, nullptr));
    EXPECT_NE(page, nullptr);
    if (page != nullptr) OpenWindow(page, -1);
    return page;
  }
  template <class T>
  T* Child(std::int32_t slot) const {
    // The cast is unchecked: the caller must name the type that really sits in the slot.
    return static_cast<T*>(manager->WindowAt(slot));
  }
  const char* PanelText(const MagicMenu& page) const {
    return Child<TextPanel>(page.descriptionPanel)->Text();
  }
  // The description line of a magic for the caster, by its codes (colour 0 is a NUL operand).
  std::string Info(int magicId) {
    MagicCopy magic;
    game_.GetMagic(magic, magicId);
    char buffer[kMagicInfoSize];
    const std::size_t length = FormatMagicInfo(buffer, sizeof buffer, magic, Stats(kCaster));
    // Built from the returned length, because a NUL operand inside the text would cut a C string
    // short.
    return std::string(buffer, length);
  }
  // The panel's text up to the length the caster's line of that text has.
  std::string PanelInfo(const MagicMenu& page) const {
    // The panel's text carries no length and may contain NUL bytes. It is therefore compared with
    // the line of each magic the caster has learned, and the one that matches, terminator
    // included, supplies the length.
    const char* text = PanelText(page);
    if (text == nullptr) return "(none)";
    const auto* list = Child<LearnedMagicList>(page.learnedList);
    for (const int id : {kHealAll, kCure, kCostly}) {
      MagicCopy magic;
      game_.GetMagic(magic, id);
      char buffer[kMagicInfoSize];
      CharacterStats stats;
      ComputeMemberStats(game_, stats, kCaster);
      const std::size_t length = FormatMagicInfo(buffer, sizeof buffer, magic, stats);
      if (std::memcmp(text, buffer, length + 1) == 0) return std::string(buffer, length);
    }
    // Two different failures: the panel shows the list's buffer with a text that is none of the
    // three, or it points at some other memory.
    return text == list->info ? "(another line)" : "(not the list's buffer)";
  }
  // Keys of the modal loops, by frame number from 1.
  void Keys(std::vector<KeyMask> down, std::vector<KeyMask> up = {}) {
    pressed = std::move(down);
    released = std::move(up);
    // The frame counter restarts so that the script's first entry meets frame 1 of the next modal
    // loop. Keys must therefore be called before the cast that enters the loop.
    frame.frames = 0;
  }

  // The tables and archives are declared before the game, so they are built before it and
  // destroyed after it.
  qrvtools::TableSet files_ = MagicTables();
  campframetest::CampArchives archives_{MagicPageEntries()};
  worldtest::TestGame game_;
  ChipSet* portraits[4] = {};
  std::vector<KeyMask> pressed;
  std::vector<KeyMask> released;
  std::function<void(int)> onFrame;
};

// ---- Castable rows ----------------------------------------------------------------------------

TEST_F(MagicPageTest, CastableRowsComeFromTheActionListMaskedByTheUseFlags) {
  struct Case {
    const char* name;
    std::uint32_t useFlags;
    std::vector<int> rows;
  };
  // Bit n of the flags stands for entry n of the action list: 0x14 has bits 2 and 4, which are
  // Cure and Costly. Bits from 6 up have no entry and must add no rows.
  const Case cases[] = {
      // The attack (kind 0) never counts.
      {"all learned", 0x3F, {kHealAll, kCure, kFire, kCostly, kRevive}},
      {"only the attack", 0x1, {}},
      {"bits 2 and 4", 0x14, {kCure, kCostly}},
      {"bits beyond the list", 0xFFFFFFC0u, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status(kCaster).MagicUseFlag = c.useFlags;
    const CharacterStats stats = Stats(kCaster);
    EXPECT_EQ(CountCastableMagic(game_, stats), static_cast<int>(c.rows.size()));
    std::vector<int> rows;
    // Runs one row past the count on purpose, to see the -1 that ends the rows.
    for (int r = 0; r <= static_cast<int>(c.rows.size()); ++r) {
      rows.push_back(CastableMagicAt(game_, stats, r));
    }
    std::vector<int> expected = c.rows;
    expected.push_back(-1);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(CastableMagicAt(game_, stats, -1), -1);
  }
}

TEST_F(MagicPageTest, CastableNowNeedsTheCampFlagTheMpLifeAndSomeoneToAffect) {
  struct Case {
    const char* name;
    int magic;
    int mp;
    int hp;
    bool castable;
  };
  // HealAll costs 5, so 5 MP is the lowest amount that passes and 4 fails. The table has six
  // magics, which puts 99 beyond its end.
  const Case cases[] = {
      {"heal with MP to spare", kHealAll, 40, 10, true},
      {"MP exactly the cost", kHealAll, 5, 10, true},
      {"MP one short", kHealAll, 4, 10, false},
      {"the caster down", kHealAll, 40, 0, false},
      {"not for the camp menu", kFire, 40, 10, false},
      {"nobody to revive", kRevive, 40, 10, false},
      {"beyond the table", 99, 40, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status(kCaster).MP = static_cast<std::uint16_t>(c.mp);
    Status(kCaster).HP = static_cast<std::uint16_t>(c.hp);
    EXPECT_EQ(IsCastableNow(game_, Stats(kCaster), c.magic), c.castable);
  }
  // Someone down makes the revive castable.
  Status(kCaster).MP = 40;
  Status(kCaster).HP = 10;
  // Revive was refused above for want of a target alone, so one member at 0 HP is enough to turn
  // the answer.
  Status(kNoLearned).HP = 0;
  EXPECT_TRUE(IsCastableNow(game_, Stats(kCaster), kRevive));
}

TEST_F(MagicPageTest, TheCastPromptIsGbk) {
  EXPECT_EQ(std::string(kMagicCastPrompt),
            host::FromUtf8("使用魔法吗？", host::TextEncoding::kGbk));
}

// ---- The learned list -------------------------------------------------------------------------

TEST_F(MagicPageTest, LearnedRowsAreTheSpellsWithARankInListOrder) {
  struct Case {
    int member;
    std::vector<int> rows;
  };
  // Entry 2 names no magic and entry 3 has no uses: neither is a row.
  const Case cases[] = {{0, {kHealAll, kCure, kCostly}}, {1, {kHealAll}}, {2, {}}, {3, {}}};
  // Slot 3 of the party is empty, and the list must take that as no rows.
  for (const Case& c : cases) {
    SCOPED_TRACE("member " + std::to_string(c.member));
    // Opened with -1 for both the parent and the panel, so the rows are tested without a page
    // around the list.
    auto* list = NewWindow<LearnedMagicList>(-1, RECT{0, 0, 256, 160}, -1, c.member);
    ASSERT_NE(list, nullptr);
    OpenWindow(list, -1);
    std::vector<int> rows;
    for (int r = 0; r < list->RowCount(); ++r) rows.push_back(list->RowMagic(r));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(list->RowMagic(list->RowCount()), -1);
    CloseAll();
  }
}

TEST_F(MagicPageTest, PipsShowTheRankWithTheUsesLeftFilledRightToLeft) {
  RecordChips();
  std::vector<std::uint16_t> pixels(512 * 320);
  LockInfo layer{nullptr, 512, 320, 512, pixels.data()};
  const CharacterStats stats = Stats(kCaster);
  // The first pip stands at x 200 and the next ones go left. With rank 5 and 2 uses spent, 5 - 2 =
  // 3 pips are full and come first.
  DrawMagicPips(&layer, 200, 0, 40, kHealAll, stats);
  // Rank 5, 2 spent: pips 0..2 full (79), 3..4 empty (78), 4 pixels apart leftwards.
  const std::vector<ChipDraw> expected = {
      {0, 200, 40, 79}, {0, 196, 40, 79}, {0, 192, 40, 79}, {0, 188, 40, 78}, {0, 184, 40, 78}};
  EXPECT_EQ(magicChipDraws, expected);
  // None left of the row's left edge.
  magicChipDraws.clear();
  // With the left edge at 193 the pips at 200 and 196 still fit, while the one at 192 would cross
  // it.
  DrawMagicPips(&layer, 200, 193, 40, kHealAll, stats);
  EXPECT_EQ(magicChipDraws.size(), 2u);
}

TEST_F(MagicPageTest, RowIconsFollowTheElementOrForTheAttackTheWeapon) {
  const CharacterStats stats = Stats(kCaster);
  // An icon is 80 plus the element: 6 gives 86, 0 gives 80 and 2 gives 82.
  EXPECT_EQ(MagicRowIcon(kHealAll, stats), 86);
  EXPECT_EQ(MagicRowIcon(kFire, stats), 80);
  EXPECT_EQ(MagicRowIcon(kCostly, stats), 82);
  // No weapon: 94.
  EXPECT_EQ(MagicRowIcon(kAttack, stats), 94);
}

// ---- The page ---------------------------------------------------------------------------------

TEST_F(MagicPageTest, OpeningRestoresMemberAndPageAndBuildsTheChildren) {
  State().MagicMember = 0;
  State().MagicPage[kCaster] = 1;
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The selection combines member and page as 2 * member + page, so member 0 on page 1 is 1.
  EXPECT_EQ(page->selection, 1);
  EXPECT_EQ(manager->modalCount, 1);
  // The page itself refuses the focus, which goes to the list of the current page instead.
  EXPECT_EQ(manager->slots[page->Slot()].noFocus, 1);
  EXPECT_EQ(manager->focus, page->castableList);
  EXPECT_EQ(manager->slots[page->castableList].visible, 1);
  EXPECT_EQ(manager->slots[page->learnedList].visible, 0);
  EXPECT_EQ(page->client.left, 224);
  EXPECT_EQ(page->client.bottom, 288);
  const TextPanel* panel = Child<TextPanel>(page->descriptionPanel);
  // The description panel takes the bottom 54 pixels of the page, so its top is at 234.
  EXPECT_EQ(panel->client.top, 288 - 54);
  // Rows of 20 from (224, 66) to (480, 224), cut to whole rows.
  const auto* learned = Child<LearnedMagicList>(page->learnedList);
  EXPECT_EQ(learned->client.left, 224);
  EXPECT_EQ((learned->client.bottom - learned->client.top) % 20, 0);
  RECT row;
  // The member row has cells 64 pixels wide, so member 2 starts at 224 + 2 * 64 = 352. With three
  // members, row 3 does not exist and the call reports failure.
  ASSERT_TRUE(page->RowRect(&row, 2));
  EXPECT_EQ(row.left, 224 + 128);
  EXPECT_EQ(row.bottom, 32 + 32);
  EXPECT_FALSE(page->RowRect(&row, 3));
  CloseWindow(page);
  Frame();
  EXPECT_EQ(manager->modalCount, 0);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(MagicPageTest, TheCampMessagesFocusHideAndCancelThroughTheLists) {
  const std::int32_t camp = OpenLog("camp");
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The focus is put elsewhere first, so that the check below sees the message move it.
  manager->SetFocus(camp);
  // 17 focuses the list of the current page, never the member row.
  manager->SendMessage(camp, page->Slot(), kCampTakeFocus, 0);
  EXPECT_EQ(manager->focus, page->learnedList);
  // Hidden, the page hides its three children; shown again, it selects anew.
  manager->Show(page->Slot(), false);
  for (const std::int32_t child : {page->learnedList, page->castableList, page->descriptionPanel}) {
    EXPECT_EQ(manager->slots[child].visible, 0) << child;
  }
  // Changed while the page is hidden. Showing the page again selects from its own selection and
  // writes member 0 back, so the saved member does not take over an open page.
  State().MagicMember = 2;
  manager->Show(page->Slot(), true);
  EXPECT_EQ(manager->slots[page->learnedList].visible, 1);
  EXPECT_EQ(manager->slots[page->descriptionPanel].visible, 1);
  EXPECT_EQ(manager->slots[page->castableList].visible, 0);
  EXPECT_EQ(State().MagicMember, 0);
  // The cancel key in a list broadcasts 16; the pointer cancel 18.
  log.clear();
  // A frame without keys comes first; the cancel then acts on the key's release, hence the second
  // argument.
  Frame();
  Frame(0, kKeyCancel);
  EXPECT_EQ(Only({"camp msg"}),
            (menutest::Calls{"camp msg " + std::to_string(page->Slot()) + ",16,0"}));
  log.clear();
  page->Cancel(false);
  EXPECT_EQ(Only({"camp msg"}),
            (menutest::Calls{"camp msg " + std::to_string(page->Slot()) + ",18,0"}));
}

TEST_F(MagicPageTest, LeftAndRightWalkMembersAndPagesSkippingPagesWithoutCastableMagic) {
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->selection, 0);
  // The learned list's right key asks the page; the rest through the page's own steps.
  Frame();
  // Goes through the list with the focus, while the steps after it call the page directly; both
  // ways must move the same selection.
  Frame(kKeyRight);
  std::vector<int> walk{page->selection};
  for (int i = 0; i < 4; ++i) {
    // Member 1 owns selections 2 and 3, and member 2 owns 4 and 5. Neither has castable magic, so
    // 3 and 5 are skipped and the walk goes 1, 2, 4, 0, 1.
    page->SelectNext();
    walk.push_back(page->selection);
  }
  // Member 1 has no page 1; member 2 neither; the walk wraps to member 0.
  EXPECT_EQ(walk, (std::vector<int>{1, 2, 4, 0, 1}));
  walk.clear();
  for (int i = 0; i < 3; ++i) {
    page->SelectPrevious();
    walk.push_back(page->selection);
  }
  EXPECT_EQ(walk, (std::vector<int>{0, 4, 2}));
  // The walk ended on selection 2, which is member 1 on page 0, and the state follows it.
  EXPECT_EQ(State().MagicMember, 1);
  EXPECT_EQ(State().MagicPage[kNoCastable], 0);
  // Every step a pick sound.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x700D"), 8);
}

TEST_F(MagicPageTest, AClickOnAMemberTogglesItsPageOrTakesItsOwnFallingBackToPageZero) {
  // A saved page that this member cannot show, since nothing is castable for it.
  State().MagicPage[kNoCastable] = 1;
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  struct Step {
    int row;
    int selection;
  };
  // Member 0 toggles to page 1 and back; member 1's saved page 1 falls back to 0, and a click
  // on it again toggles nowhere.
  const Step steps[] = {{0, 1}, {0, 0}, {1, 2}, {1, 2}, {0, 0}};
  for (const Step& s : steps) {
    // The page's cursor is the member under the pointer, and Decide with false is the pointer's
    // way of choosing.
    page->cursor = s.row;
    page->Decide(false);
    EXPECT_EQ(page->selection, s.selection) << "row " << s.row;
  }
  // The decide key on the member row does nothing.
  page->cursor = 0;
  page->Decide(true);
  EXPECT_EQ(page->selection, 0);
}

TEST_F(MagicPageTest, WithoutLearnedMagicTheListIsEmptyAndDecidePlaysTheBuzzer) {
  State().MagicMember = 2;
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  auto* learned = Child<LearnedMagicList>(page->learnedList);
  EXPECT_EQ(learned->RowCount(), 0);
  // The focus goes to the learned list even when it is empty, so the keys for the other members
  // still have a window that takes them.
  EXPECT_EQ(manager->focus, page->learnedList);
  learned->Decide(true);
  EXPECT_EQ(sounds, (menutest::Calls{"0x7002"}));
}

TEST_F(MagicPageTest, TheDescriptionFollowsTheCursorWhileTheListHoldsTheHighlight) {
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  auto* learned = Child<LearnedMagicList>(page->learnedList);
  // The list has the focus but not the highlight, and that leaves the panel without a text.
  EXPECT_EQ(PanelText(*page), nullptr);
  // The list takes the click highlight: the cursor row's description shows.
  Frame();
  // The flag is set before the call by hand, standing in for a click on the list.
  learned->highlighted = true;
  learned->OnHighlight(true);
  EXPECT_EQ(PanelInfo(*page), Info(kHealAll));
  Frame(kKeyDown);
  EXPECT_EQ(learned->cursor, 1);
  EXPECT_EQ(PanelInfo(*page), Info(kCure));
  // Losing the highlight empties the panel.
  learned->highlighted = false;
  learned->OnHighlight(false);
  // Checked as a null pointer and not as an empty string: the panel gives up the list's buffer
  // altogether.
  EXPECT_EQ(PanelText(*page), nullptr);
}

TEST_F(MagicPageTest, ALongDescriptionFillsTheFixedBufferAndEndsOnAWholeCharacter) {
  Status(kCaster).Special = 0;
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  auto* learned = Child<LearnedMagicList>(page->learnedList);
  learned->highlighted = true;
  // Row 2 is Costly, because the spell entries without a magic and without uses are not rows.
  learned->cursor = 2;
  Frame();
  ASSERT_EQ(learned->RowMagic(learned->cursor), kCostly);
  const char* text = PanelText(*page);
  // Compared as addresses: the panel shows the list's own buffer and not a copy, so the content
  // checks below can read that buffer directly.
  ASSERT_EQ(text, learned->info);
  MagicCopy magic;
  game_.GetMagic(magic, kCostly);
  const CharacterStats stats = Stats(kCaster);
  char reference[kMagicInfoSize];
  const std::size_t length = FormatMagicInfo(reference, sizeof reference, magic, stats);
  // The 600-byte description is too long, so the text ends within the last bytes of the buffer: at
  // most size - 1, to leave room for the NUL, and a little less where a pair or code would not fit
  // whole.
  EXPECT_GE(length, kMagicInfoSize - 8);
  EXPECT_LE(length, kMagicInfoSize - 1);
  EXPECT_EQ(std::string(learned->info, length), std::string(reference, length));
  EXPECT_EQ(learned->info[length], '\0');
  // Read by its codes, the text ends exactly at its length: no pair or code was split.
  std::size_t at = 0;
  while (at < length) {
    const auto byte = static_cast<std::uint8_t>(learned->info[at]);
    at += byte == 2 || byte >= 0x81 ? 2 : 1;
  }
  EXPECT_EQ(at, length);
}

TEST_F(MagicPageTest, PositionsAreKeptPerCharacterAndPage) {
  // Positions are stored at 2 * character + page, so this is the caster's page 0.
  State().MagicTop[2 * kCaster] = 0;
  State().MagicFocus[2 * kCaster] = 2;
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  auto* learned = Child<LearnedMagicList>(page->learnedList);
  EXPECT_EQ(learned->cursor, 2);
  Frame(kKeyDown);  // the last row: no move
  Frame(0);
  // A cursor written directly reaches the state with the next frame, when the list reports its
  // position to the page.
  learned->cursor = 1;
  Frame();
  EXPECT_EQ(State().MagicFocus[2 * kCaster], 1);
  // Page 1's report is kept under 2c + 1.
  Frame(kKeyRight);
  ASSERT_EQ(page->selection, 1);
  auto* costs = Child<MagicCostList>(page->castableList);
  // Top row 1 and cursor row 3, sent by hand as if the cost list had scrolled.
  ListPosition report{1, 3};
  manager->SendMessage(costs->Slot(), page->Slot(), kMsgPositionChanged,
                       reinterpret_cast<std::intptr_t>(&report));
  EXPECT_EQ(State().MagicTop[2 * kCaster + 1], 1);
  EXPECT_EQ(State().MagicFocus[2 * kCaster + 1], 3);
  // Member 1's page 0 is its own.
  page->SelectNext();
  EXPECT_EQ(page->selection, 2);
  // Selecting another member must leave the caster's remembered cursor alone.
  EXPECT_EQ(State().MagicFocus[2 * kCaster], 1);
  CloseWindow(page);
  Frame();

  // Closed and opened again, through the save text.
  StringOutput out;
  WriteSaveText(out, State());
  const std::string text = out.Text();
  // The fields are overwritten before the text is read back, so the values checked below can only
  // come from the save text.
  State().MagicMember = 0;
  State().MagicFocus[2 * kCaster] = 0;
  State().MagicTop[2 * kCaster + 1] = 0;
  MemorySource source(text);
  // An empty result means that the text was read without an error.
  EXPECT_FALSE(ReadSaveText(source, State()).has_value());
  EXPECT_EQ(State().MagicMember, 1);
  // The saved member was 1, as the walk left it. The caster is put back so that the page opens on
  // the positions under test.
  State().MagicMember = 0;
  page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->selection, 1);
  EXPECT_EQ(State().MagicTop[2 * kCaster + 1], 1);
  EXPECT_EQ(State().MagicFocus[2 * kCaster + 1], 3);
  EXPECT_EQ(Child<LearnedMagicList>(page->learnedList)->cursor, 1);
}

// ---- Casting ----------------------------------------------------------------------------------

TEST_F(MagicPageTest, AWholePartyCastAnsweredNoOrCancelledSpendsNothing) {
  struct Case {
    const char* name;
    std::vector<KeyMask> down;
    std::vector<KeyMask> up;
  };
  // The first frame of both scripts is empty, because a window takes no keys in the frame it
  // opened. Down then moves from yes to no, and the cancel is a release in the second frame.
  const Case cases[] = {{"no", {0, kKeyDown, kKeyDecide}, {}},
                        {"cancelled", {0, 0}, {0, kKeyCancel}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MagicMenu* page = OpenPage();
    ASSERT_NE(page, nullptr);
    page->Select(1);
    sounds.clear();
    Keys(c.down, c.up);
    // The cast runs the question's loop itself and returns once it is answered, so the script has
    // to be in place before this call.
    page->CastMagic(kHealAll);
    // The question's own open sound; its decide and cancel are silent; then the menu's cancel.
    EXPECT_EQ(sounds.back(), "0x7001");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x7020"), 0);
    EXPECT_EQ(Status(kCaster).MP, kCasterMp);
    EXPECT_EQ(Status(kNoCastable).HP, 10);
    EXPECT_EQ(manager->focus, page->castableList);
    // Back to the page's own count of 1: the question has given up its share.
    EXPECT_EQ(manager->modalCount, 1);
    CloseAll();
  }
}

TEST_F(MagicPageTest, AWholePartyCastHealsEveryMemberAndChargesTheCasterOnce) {
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  page->Select(1);
  // The expected amounts, from the same formula with the generator seeded alike.
  MagicCopy magic;
  game_.GetMagic(magic, kHealAll);
  // The amounts draw on the random generator, so the expected values need the same seed and the
  // same member order as the cast itself.
  host::SeedRandom(77);
  std::vector<int> expected;
  for (int c : {kCaster, kNoCastable, kNoLearned}) {
    const CharacterStats caster = Stats(kCaster);
    const int amount = CalcEffectAmount(caster, Stats(c), magic, 0);
    // Healing starts from HP 10 and is capped at the maximum of 200.
    expected.push_back(std::min(200, 10 + amount));
    // The caster is healed before the others are computed.
    if (c == kCaster) Status(kCaster).HP = static_cast<std::uint16_t>(expected.back());
  }
  // Undoes the healing done while computing; the generator is seeded again for the real cast.
  Status(kCaster).HP = 10;
  host::SeedRandom(77);
  sounds.clear();
  // An empty frame and then decide at once: yes is the answer the question starts on.
  Keys({0, kKeyDecide});
  page->CastMagic(kHealAll);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x7020"), 1);
  EXPECT_EQ(sounds.front(), "0x7000");  // the question opens with its default sound
  EXPECT_EQ(Status(kCaster).HP, expected[0]);
  EXPECT_EQ(Status(kNoCastable).HP, expected[1]);
  EXPECT_EQ(Status(kNoLearned).HP, expected[2]);
  EXPECT_GT(expected[1], 10);
  // Three members are healed, but the cost of 5 is taken once and not per target, leaving 35.
  EXPECT_EQ(Status(kCaster).MP, kCasterMp - 5);
  // A cast on the whole party picks no target, so the remembered one stays at 0.
  EXPECT_EQ(page->lastTarget, 0);
}

TEST_F(MagicPageTest, AOneMemberCastPicksAmongTheTargetsAndRemembersTheLastOne) {
  // Member 1 is unhurt, so the cure would not affect it.
  Status(kNoCastable).HP = 200;
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  page->Select(1);
  const auto picker = [this]() -> MemberPicker* {
    // Walks the chain of open windows until the index goes negative, and knows the picker by its
    // type because the cast does not hand out its slot.
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (auto* p = dynamic_cast<MemberPicker*>(manager->WindowAt(i))) return p;
    }
    return nullptr;
  };
  std::uint32_t refused = 0;
  std::int32_t startCursor = -1;
  std::int32_t modal = -1;
  bool panelShown = true;
  RECT area{};
  // The picker exists only while CastMagic runs, so its state is copied out in the loop's first
  // frame and checked after the call.
  onFrame = [&](int n) {
    if (n != 1 || picker() == nullptr) return;
    refused = picker()->disabledMask;
    startCursor = picker()->cursor;
    modal = manager->modalCount;
    panelShown = manager->slots[page->descriptionPanel].visible != 0;
    area = picker()->client;
  };
  sounds.clear();
  // Right to member 1 (refused), right to member 2.
  Keys({0, kKeyRight, kKeyDecide, kKeyRight, kKeyDecide});
  // The script plays out as an empty frame, right to member 1, a refused decide, right to member
  // 2, and the decide that casts.
  page->CastMagic(kCure);
  // One bit per member, so 0x2 is member 1 alone. The mask 0x7 keeps the empty fourth slot out of
  // the comparison.
  EXPECT_EQ(refused & 0x7, 0x2u);
  EXPECT_EQ(startCursor, 0);
  EXPECT_EQ(modal, 1);
  EXPECT_FALSE(panelShown);
  EXPECT_EQ(area.top, 288 - 54);
  EXPECT_EQ(area.left, 224);
  EXPECT_EQ(sounds.front(), "0x700D");
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x7002"), 1);
  EXPECT_EQ(sounds.back(), "0x7020");
  // The cure fills the HP to the maximum, though the table gives it a power of 0.
  EXPECT_EQ(Status(kNoLearned).HP, 200);
  EXPECT_EQ(Status(kCaster).HP, 10);
  EXPECT_EQ(Status(kCaster).MP, kCasterMp - 4);
  EXPECT_EQ(page->lastTarget, 2);
  EXPECT_EQ(manager->modalCount, 1);
  EXPECT_EQ(manager->focus, page->castableList);
  EXPECT_EQ(manager->slots[page->descriptionPanel].visible, 1);

  // The next cast starts on the last target; a cancel spends nothing.
  sounds.clear();
  Keys({0}, {0, kKeyCancel});
  page->CastMagic(kCure);
  // The frame hook is still installed, so this value was read again from the second picker.
  EXPECT_EQ(startCursor, 2);
  EXPECT_EQ(sounds.back(), "0x7001");
  EXPECT_EQ(Status(kCaster).MP, kCasterMp - 4);
  EXPECT_EQ(page->lastTarget, 2);
}

TEST_F(MagicPageTest, OnPageOneADecideCastsAndAGreyedRowOnlyBuzzes) {
  State().MagicPage[kCaster] = 1;
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  auto* costs = Child<MagicCostList>(page->castableList);
  Frame();
  // Row 3 is the costly magic: greyed.
  costs->cursor = 3;
  Frame();
  sounds.clear();
  Frame(kKeyDecide);
  EXPECT_EQ(sounds, (menutest::Calls{"0x7002"}));
  EXPECT_EQ(Status(kCaster).MP, kCasterMp);
  // Row 0 is the heal of the whole party: the question comes.
  costs->cursor = 0;
  Frame();
  sounds.clear();
  bool asked = false;
  onFrame = [&](int) {
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (dynamic_cast<SelectWindow*>(manager->WindowAt(i)) != nullptr) asked = true;
    }
  };
  // Two sets of keys work here: the Frame call gives the decide that reaches the list, and the
  // script feeds the question's loop that runs inside that call.
  Keys({0, kKeyDecide});
  Frame(kKeyDecide);
  EXPECT_TRUE(asked);
  EXPECT_EQ(Status(kCaster).MP, kCasterMp - 5);
  // The cast left the list's position where it was, kept under 2c + 1.
  EXPECT_EQ(State().MagicFocus[2 * kCaster + 1], 0);
}

TEST_F(MagicPageTest, ThePageAnswersItsCostListFromTheSelectedMember) {
  MagicMenu* page = OpenPage();
  ASSERT_NE(page, nullptr);
  const std::int32_t from = page->castableList;
  const auto ask = [&](std::int32_t message, std::intptr_t param) {
    return manager->SendMessage(from, page->Slot(), message, param);
  };
  // The page answers while page 0 is showing, and the count takes in magic that cannot be cast
  // now: HealAll, Cure, Fire, Costly and Revive make 5.
  EXPECT_EQ(ask(kMagicListRowCount, 0), 5);
  EXPECT_EQ(ask(kMagicListRowMagic, 1), kCure);
  EXPECT_EQ(ask(kMagicListRowMagic, 5), -1);
  EXPECT_EQ(ask(kMagicListUsable, kHealAll), 1);
  EXPECT_EQ(ask(kMagicListUsable, kCostly), 0);
  CharacterStats owner{};
  EXPECT_EQ(ask(kMagicListOwner, reinterpret_cast<std::intptr_t>(&owner)), 1);
  EXPECT_EQ(owner.Status().MP, kCasterMp);
  // A null address is refused with 0 and nothing is written.
  EXPECT_EQ(ask(kMagicListOwner, 0), 0);
  // Member 1 has nothing castable.
  page->Select(2);
  EXPECT_EQ(ask(kMagicListRowCount, 0), 0);
  EXPECT_EQ(ask(kMagicListRowMagic, 0), -1);
}

// ---- Hostile saved cursors --------------------------------------------------------------------

TEST_F(MagicPageTest, HostileSavedCursorsAreClampedAndLeaveTheOtherFieldsAlone) {
  struct Case {
    const char* name;
    std::int32_t member;
    std::int32_t pageValue;
    std::int32_t top;
    std::int32_t focus;
    std::uint8_t who0;
  };
  // The party has three members, so member 3 is the first index past the end, and character 14 the
  // first past the position arrays filled below.
  const Case cases[] = {
      {"negative", -5, -7, -100, -3, kCaster},
      {"huge", 0x7FFFFFFF, 0x40000000, 0x7FFFFFFF, 0x7FFFFFFF, kCaster},
      {"beyond the party", 3, 2, 28, 17, kCaster},
      {"a slot naming no character", 0, 1, 0, 0, 14},
      {"no member at all", 0, 0, 0, 0, Party::kEmptySlot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState& state = State();
    state.MagicMember = c.member;
    for (int ch = 0; ch < kCharacterCount; ++ch) state.MagicPage[ch] = c.pageValue;
    // 28 entries are two pages for each of 14 characters. The highest good index is 2 * 13 + 1 =
    // 27, while character 14 would start at 28.
    for (int i = 0; i < 28; ++i) {
      state.MagicTop[i] = c.top;
      state.MagicFocus[i] = c.focus;
    }
    state.Party.Who[0] = c.who0;
    // Slot 3 is empty from the fixture, so clearing slots 1 and 2 as well leaves a party without
    // members.
    if (c.who0 == Party::kEmptySlot) {
      state.Party.Who[1] = state.Party.Who[2] = Party::kEmptySlot;
    }
    // A field that the magic page has no business with, kept to show up a write to the wrong
    // place.
    const std::int32_t itemTop = state.ItemTop;
    const std::uint16_t mp = Status(kCaster).MP;
    MagicMenu* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Walks members, pages and rows in both directions so that the bad positions are really used,
    // not just loaded.
    for (const KeyMask key : {kKeyRight, kKeyDown, kKeyRight, kKeyDecide, kKeyLeft, kKeyDown,
                              kKeyLeft, kKeyLeft, kKeyDecide}) {
      Frame(key);
    }
    const std::int32_t members = state.Party.Count();
    // With an empty party no index is in range, so the bounds are checked only when there is a
    // member.
    if (members > 0) {
      EXPECT_GE(state.MagicMember, 0);
      EXPECT_LT(state.MagicMember, members);
    }
    EXPECT_EQ(state.ItemTop, itemTop);
    // The two decisions in the walk must not have cast anything.
    EXPECT_EQ(Status(kCaster).MP, mp);
    CloseAll();
    EXPECT_EQ(manager->modalCount, 0);
    // The game state is shared by the cases, so the party is put back before the next one.
    state.Party.Who[0] = kCaster;
    state.Party.Who[1] = kNoCastable;
    state.Party.Who[2] = kNoLearned;
  }
}

// ---- The battle's magic list ------------------------------------------------------------------

// The parent of a MagicListWindow: rows and usability from its fields, a log of its messages.
class BattleListParent final : public Window {
 public:
  BattleListParent() : Window(-1) {}
  // The parent sets its own rectangle, large enough to hold both the list and the panel opened in
  // it.
  void Layout() override {
    client = RECT{0, 0, 300, 300};
    outer = client;
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    switch (message) {
      case kMsgMagicListRowCount:
        return static_cast<std::int32_t>(rows.size());
      case kMsgMagicListRowMagic:
        return param >= 0 && param < static_cast<std::intptr_t>(rows.size()) ? rows[param] : -1;
      case kMsgMagicListUsable:
        // Judged by magic id: Costly and Fire are refused, so row 2 is the one the list draws flat
        // and answers with the buzzer.
        return param != kCostly && param != kFire ? 1 : 0;
      case kMsgMagicListLeft:
      case kMsgMagicListRight:
      case kMsgMagicListDecide:
      case kMsgMagicListCancelKey:
      case kMsgMagicListCancelPointer:
        got.push_back(std::to_string(message) + " " + std::to_string(param));
        return 0;
      default:
        return Window::OnMessage(from, message, param);
    }
  }
  // Row 0 stands where the battle puts the attack: a magic with uses, to show it has no pips.
  std::vector<int> rows = {kHealAll, kHealAll, kCostly, kCure};
  std::vector<std::string> got;
};

TEST_F(MagicPageTest, TheBattleListDrawsRowZeroWithoutPipsAndUnusableMagicFlat) {
  RecordChips();
  auto* parent = NewWindow<BattleListParent>();
  ASSERT_NE(parent, nullptr);
  OpenWindow(parent, -1);
  const CharacterStats stats = Stats(kCaster);
  auto* panel = NewWindow<TextPanel>(parent->Slot(), RECT{40, 150, 240, 200}, 14);
  ASSERT_NE(panel, nullptr);
  OpenWindow(panel, -1);
  auto* list =
      NewWindow<MagicListWindow>(parent->Slot(), RECT{40, 40, 240, 140}, panel->Slot(), &stats, 7);
  ASSERT_NE(list, nullptr);
  OpenWindow(list, -1);
  EXPECT_EQ(list->flag, 7);
  std::vector<std::uint16_t> pixels(512 * 320);
  LockInfo layer{nullptr, 512, 320, 512, pixels.data()};
  // Drawn straight into a layer of the test's own; with the recorders in place its pixels stay as
  // they are and only the calls count.
  list->DrawRows(&layer);
  // Icons at x 44; the costly one flat.
  std::vector<std::tuple<int, std::int32_t, std::int64_t>> icons;
  int pipsOnRowZero = 0;
  for (const ChipDraw& d : magicChipDraws) {
    // Icons stand 4 pixels inside the list's left edge at 40, so x 44 separates them from the pips
    // on the right.
    if (d.x == 44) icons.emplace_back(d.kind, d.y, d.chip);
    if (d.y == 42 && (d.chip == 78 || d.chip == 79)) ++pipsOnRowZero;
  }
  // Kind 2, the flat fill, marks the unusable row. The chips are 80 plus the element: 86 for
  // HealAll and Cure, 82 for Costly.
  EXPECT_EQ(icons, (std::vector<std::tuple<int, std::int32_t, std::int64_t>>{
                       {0, 42, 86}, {0, 62, 86}, {2, 82, 82}, {0, 102, 86}}));
  EXPECT_EQ(pipsOnRowZero, 0);
  // Row 1's pips start at the client's right - 16.
  EXPECT_NE(std::find(magicChipDraws.begin(), magicChipDraws.end(), ChipDraw{0, 224, 62, 79}),
            magicChipDraws.end());

  manager->SetFocus(list->Slot());
  Frame();  // a window takes no keys in the frame it opened
  // Two presses lead from row 0 to Costly on row 2, and a third one below to Cure on row 3.
  Frame(kKeyDown);
  Frame(kKeyDown);
  Frame(kKeyDecide);  // the costly one: refused
  // The description follows the cursor row, from the list's own buffer.
  ASSERT_EQ(panel->Text(), list->info);
  EXPECT_EQ(std::string(list->info, Info(kCostly).size()), Info(kCostly));
  Frame(kKeyDown);
  EXPECT_EQ(std::string(list->info, Info(kCure).size()), Info(kCure));
  Frame(kKeyDecide);
  Frame(kKeyRight);
  Frame(0, kKeyCancel);
  // The decision carries the magic id and not the row: Cure is id 2 on row 3. The refused decide
  // on Costly is missing here and shows up as the one buzzer below.
  EXPECT_EQ(parent->got, (std::vector<std::string>{"44 " + std::to_string(kCure), "43 0", "45 0"}));
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "0x7002"), 1);
}

// ---- Pictures ---------------------------------------------------------------------------------

// Faces and member sprites of our own, squares of a colour per character: pattern c holds
// character c's face in the cells that fall into a member row (the pattern is anchored 16
// pixels into the row); the member picker draws patterns 6 and 7.
class MagicTestChips {
 public:
  static constexpr std::int32_t kFaceChip = 100;

  MagicTestChips() : chips_(128), patterns_(16) {
    for (int c = 0; c < 16; ++c) {
      // Three shades taken in turn plus a step per character give neighbouring members clearly
      // different squares.
      Paint(chips_[static_cast<std::size_t>(kFaceChip + c)],
            static_cast<std::uint16_t>(0x1084 * (c % 3 + 1) + 0x0400 * c), 14);
      // The cells are emptied first, so that only the four filled below draw something.
      std::fill(std::begin(patterns_[c].cells), std::end(patterns_[c].cells), kEmptyCell);
      for (const int cell : {9, 10, 13, 14}) {
        patterns_[c].cells[cell] = static_cast<std::uint16_t>(kFaceChip + c);
      }
    }
    set.Attach(chips_.data(), patterns_.data(), static_cast<std::int32_t>(chips_.size()),
               static_cast<std::int32_t>(patterns_.size()));
  }
  ChipSet set;

 private:
  // A centred square `size` pixels wide.
  static void Paint(SpriteChip& chip, std::uint16_t colour, int size) {
    // For a size of 14 the square starts at (16 - 14) / 2 = 1 and covers columns 1 to 14. The rows
    // are fixed at 2 to 13, whatever the size.
    const int x0 = (16 - size) / 2;
    for (int y = 0; y < 16; ++y) {
      chip.rows[y].mask = 0;
      chip.rows[y].flag = 0;
      for (int x = 0; x < 16; ++x) {
        const bool solid = x >= x0 && x < x0 + size && y >= 2 && y < 14;
        chip.rows[y].pixels[x] = solid ? colour : 0;
        // As the screen driver reads it, a set bit is a pixel left out, counted from the top bit
        // for column 0.
        if (!solid) chip.rows[y].mask |= static_cast<std::uint16_t>(0x8000 >> x);
        chip.alpha[y][x] = solid ? 255 : 0;
      }
    }
  }
  std::vector<SpriteChip> chips_;
  std::vector<ChipPattern> patterns_;
};

template <class Layout>
class MagicPagePixels : public menutest::PixelsOver<MagicPageTest, Layout> {
 protected:
  MagicPagePixels() {
    for (MagicTestChips* chips :
         {&faces_, &portraitChips_[0], &portraitChips_[1], &portraitChips_[2]}) {
      chips->set.ConvertPixels(0, chips->set.chipCapacity);
    }
    // The fourth portrait stays null, matching the party's empty slot.
    for (int i = 0; i < 3; ++i) this->portraits[i] = &portraitChips_[i].set;
    menutest::SetFlatBackground(*this->manager, Screen(0x0C63));
  }
  // The windows use the chip sets and glyphs of this class, which are destroyed before the base
  // class destructor runs its own CloseAll. They must be closed here.
  ~MagicPagePixels() override { this->CloseAll(); }

  static std::uint16_t Screen(std::uint16_t rgb555) { return menutest::ScreenColour(rgb555); }
  MagicMenu* OpenFaced() {
    auto* page = static_cast<MagicMenu*>(NewMagicPage(this->portraits, &faces_.set));
    EXPECT_NE(page, nullptr);
    if (page != nullptr) OpenWindow(page, -1);
    return page;
  }

  // The page's outer rectangle on the screen.
  static constexpr RECT kPageOnScreen{240, 48, 496, 304};

  MagicTestChips faces_;
  MagicTestChips portraitChips_[3];
  // Colour 0 white, colour 8 grey; the description's label colour 7 yellow.
  menutest::TestGlyphs glyphs_{[](std::size_t i) {
    // Indices 71 and 72 are the glyph variants for the label and the greyed text; the rest are
    // drawn in white.
    return Screen(i == 72 ? 0x4A52 : i == 71 ? 0x7FE0 : 0x7FFF);
  }};
};

TYPED_TEST_SUITE(MagicPagePixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(MagicPagePixels, PageZeroWithPipsAndTheDescription) {
  MagicMenu* page = this->OpenFaced();
  ASSERT_NE(page, nullptr);
  this->Frame();
  this->Frame();
  // Makes sure the description is there before the picture is compared, so that a missing text is
  // told apart from wrong pixels.
  ASSERT_NE(this->PanelText(*page), nullptr);
  EXPECT_TRUE(this->BackMatches("camp_magic_page0", TestFixture::kPageOnScreen));
}

TYPED_TEST(MagicPagePixels, PageOneWithAGreyedRow) {
  this->State().MagicPage[kCaster] = 1;
  MagicMenu* page = this->OpenFaced();
  ASSERT_NE(page, nullptr);
  this->Frame();
  // Moves off the first row, so the picture shows the cursor and the description of a later one.
  this->Frame(kKeyDown);
  this->Frame();
  ASSERT_NE(this->PanelText(*page), nullptr);
  EXPECT_TRUE(this->BackMatches("camp_magic_page1", TestFixture::kPageOnScreen));
}

TYPED_TEST(MagicPagePixels, WithoutLearnedMagicOnlyTheEmptyTextInGrey) {
  this->State().MagicMember = 2;
  MagicMenu* page = this->OpenFaced();
  ASSERT_NE(page, nullptr);
  this->Frame();
  EXPECT_TRUE(this->BackMatches("camp_magic_page_empty", TestFixture::kPageOnScreen));
  // Only grey text in the list area: the centred empty text.
  const std::uint16_t grey = TestFixture::Screen(0x4A52);
  const std::uint16_t white = TestFixture::Screen(0x7FFF);
  int greys = 0;
  int whites = 0;
  // The list area of the layer, (224, 66) to (480, 224), shifted by the layer's offset of 16.
  for (int y = 16 + 66; y < 16 + 224; ++y) {
    for (int x = 16 + 224; x < 16 + 480; ++x) {
      const std::uint16_t pixel = menutest::BackSurfacePixel(x, y);
      greys += pixel == grey ? 1 : 0;
      whites += pixel == white ? 1 : 0;
    }
  }
  EXPECT_GT(greys, 0);
  // White would be the text of a usable row, so none at all means that no row was drawn.
  EXPECT_EQ(whites, 0);
}

TYPED_TEST(MagicPagePixels, TheMemberPickerOverThePanel) {
  MagicMenu* page = this->OpenFaced();
  ASSERT_NE(page, nullptr);
  page->Select(1);
  // Unhurt, so this member is one the cure cannot affect, and the picture shows it refused.
  this->Status(kNoCastable).HP = 200;
  bool matched = false;
  this->onFrame = [&](int n) {
    // The picture has to be compared from inside the loop, as the picker is gone once CastMagic
    // returns.
    if (n == 3) matched = this->BackMatches("camp_magic_picker", RECT{240, 48, 496, 320});
  };
  // The cancel released in frame 4 ends the loop; without it the picker would go on waiting for an
  // answer.
  this->Keys({0, kKeyRight, 0}, {0, 0, 0, kKeyCancel});
  page->CastMagic(kCure);
  EXPECT_TRUE(matched);
}

}  // namespace
}  // namespace magicpagetest
