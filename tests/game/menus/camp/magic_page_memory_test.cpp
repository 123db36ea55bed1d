// The magic page inside the real camp menu: its member, page and list positions kept across
// closing the whole menu and a save text round trip, and hostile saved positions read from a
// save text that the page's keys then walk without touching anything else of the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/formatted_output.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/input/input_state.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/save/save_text_writer.h"
#include "game/menus/camp/camp_menu.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/magic_cost_list.h"
#include "game/menus/camp/magic_lists.h"
#include "game/menus/camp/magic_menu.h"
#include "game/menus/camp_menu_request.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/table_fixture.h"
#include "tests/game/menus/camp/camp_frame_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tools/data_tables/table_writers.h"
#include "tools/window_resources/window_resources.h"

namespace magicmemorytest {
namespace {

constexpr KeyMask kUp = KeyMask{1} << 4;
constexpr KeyMask kDown = KeyMask{1} << 5;
constexpr KeyMask kLeft = KeyMask{1} << 6;
constexpr KeyMask kRight = KeyMask{1} << 7;
constexpr KeyMask kDecide = KeyMask{1} << 19;
constexpr KeyMask kCancelKey = KeyMask{1} << 24;
constexpr KeyMask kPointerCancel = KeyMask{1} << 25;

constexpr std::uint16_t kCampUse = 0x2;
// Magic 1..kHeals heal the whole party from the camp menu; magic 0 is the attack.
constexpr int kHeals = 12;
// Ten learned rows and twelve castable ones: more than the nine a list shows.
constexpr int kLearnedRows = 10;
constexpr int kCastableRows = kHeals;

// The party by member slot: two casters around a member with one learned magic and nothing
// castable.
constexpr int kFirstCaster = 0;
constexpr int kOneSpell = 1;
constexpr int kSecondCaster = 2;

qrvtools::TableSet MemoryTables() {
  qrvtools::TableSet files = qrvtools::SampleTables();
  std::vector<qrvtools::MagicSpec> magic(kHeals + 1);
  for (std::size_t m = 0; m < magic.size(); ++m) {
    const bool heal = m > 0;
    magic[m].words[qrvtools::kMagicTargetWord] = heal ? kCampUse : 0;
    magic[m].words[qrvtools::kMagicKindWord] = heal ? 2 : 0;
    magic[m].words[qrvtools::kMagicElementWord] = heal ? 6 : 9;
    magic[m].words[qrvtools::kMagicPowerWord] = 40;
    magic[m].words[qrvtools::kMagicCostWord] = heal ? 1 : 0;
    magic[m].words[qrvtools::kMagicChantWord] = 0x8000;
    magic[m].words[qrvtools::kMagicWaitWord] = 0x8000;
    magic[m].name = "M" + std::to_string(m);
    magic[m].description = "Desc" + std::to_string(m);
  }
  files.magic = qrvtools::WriteMagicTable(magic);

  std::vector<qrvtools::CharacterSpec> characters(kCharacterCount);
  for (int c = 0; c < kCharacterCount; ++c) {
    qrvtools::CharacterSpec& spec = characters[c];
    spec.status.Level = 1;
    spec.name = "C" + std::to_string(c);
    for (int i = 0; i < 9; ++i) spec.statLow[i] = spec.statHigh[i] = 20;
  }
  for (const int c : {kFirstCaster, kSecondCaster}) {
    for (std::uint16_t m = 0; m <= kHeals; ++m) {
      characters[c].magic.push_back({m, 0, static_cast<std::uint16_t>(m > 0 ? 1 : 0)});
    }
    for (std::uint16_t m = 1; m <= kLearnedRows; ++m) {
      characters[c].spells.push_back({m, 0, 3, 1, 1});
    }
  }
  characters[kOneSpell].magic = {{0, 0, 0}, {1, 0, 1}};
  characters[kOneSpell].spells = {{1, 0, 2, 1, 1}};
  files.characters = qrvtools::WriteCharacterTable(characters);
  return files;
}

std::map<FileId, qrvtools::ArchiveEntry> MemoryEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = campframetest::CampEntries();
  entries[MagicMenu::kCastSound] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
  return entries;
}

class MagicMemoryTest : public menutest::MenuTest {
 protected:
  MagicMemoryTest() {
    WindowManager::SetInstance(manager);
    qrvtest::AttachAll(game_.tables, files_);
    GameState& state = State();
    state.Party.Who[0] = kFirstCaster;
    state.Party.Who[1] = kOneSpell;
    state.Party.Who[2] = kSecondCaster;
    state.Party.Who[3] = Party::kEmptySlot;
    for (int c = 0; c < kCharacterCount; ++c) {
      CharacterStatus& status = state.Party.CharacterStatus[c];
      status = qrvtools::EmptyStatus();
      status.Level = 1;
      status.MaxHP = 200;
      status.HP = 10;
      status.MaxMP = 50;
      status.MP = 40;
      status.MagicUseFlag = c == kOneSpell ? 0x1 : 0x1FFF;
    }
    state.RootSelect = 0;  // the magic page's row
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
    ReturnToTitle = false;
    Input.pressed = Input.released = Input.held = 0;
    Input.mouseMode = false;
    Input.mouse = DIMOUSESTATE{};
    Input.pointer = POINT{600, 20};
    // A question or picker a decide opens is cancelled.
    frame.onFrame = [](int n) {
      Input.pressed = 0;
      Input.released = n >= 2 ? kCancelKey : 0;
    };
  }
  ~MagicMemoryTest() override {
    if (menu != nullptr && manager->IsAllocated(slot)) {
      manager->SendMessage(-1, -1, kCampCloseAll, 0);
    }
    manager->Reap();
    Input.pressed = Input.released = 0;
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
  }

  GameState& State() { return *game_.state; }

  // Opens the camp menu on the magic page and gives the page the focus.
  MagicMenu* OpenMagicPage() {
    menu = NewWindow<CampMenu>(&result);
    if (menu == nullptr) return nullptr;
    OpenWindow(menu, -1);
    slot = manager->SlotOf(menu);
    menu->cursor = 0;
    menu->Decide(true);
    return static_cast<MagicMenu*>(manager->WindowAt(menu->pages[0]));
  }
  // One frame with these keys; then an idle one, since a window given the focus in a frame
  // takes no input in it.
  void Press(KeyMask down, KeyMask up = 0) {
    Input.pressed = down;
    Input.released = up;
    manager->Tick();
    Input.pressed = Input.released = 0;
    manager->Tick();
  }
  std::int32_t OpenCount() {
    manager->Reap();
    return manager->OpenWindowCount();
  }
  template <class T>
  T* Child(std::int32_t child) const {
    return child >= 0 ? static_cast<T*>(manager->WindowAt(child)) : nullptr;
  }
  // The save text of everything but the magic page's cursors.
  std::string OtherFieldsText() {
    GameState& state = State();
    const std::int32_t member = state.MagicMember;
    std::int32_t page[14], top[28], focus[28];
    std::memcpy(page, state.MagicPage, sizeof page);
    std::memcpy(top, state.MagicTop, sizeof top);
    std::memcpy(focus, state.MagicFocus, sizeof focus);
    state.MagicMember = 0;
    std::fill(std::begin(state.MagicPage), std::end(state.MagicPage), 0);
    std::fill(std::begin(state.MagicTop), std::end(state.MagicTop), 0);
    std::fill(std::begin(state.MagicFocus), std::end(state.MagicFocus), 0);
    StringOutput out;
    WriteSaveText(out, state);
    state.MagicMember = member;
    std::memcpy(state.MagicPage, page, sizeof page);
    std::memcpy(state.MagicTop, top, sizeof top);
    std::memcpy(state.MagicFocus, focus, sizeof focus);
    return out.Text();
  }

  qrvtools::TableSet files_ = MemoryTables();
  campframetest::CampArchives archives_{MemoryEntries()};
  worldtest::TestGame game_;
  std::int32_t result = -1;
  CampMenu* menu = nullptr;
  std::int32_t slot = -1;
};

struct MagicCursors {
  std::int32_t member;
  std::vector<std::int32_t> page, top, focus;
  bool operator==(const MagicCursors&) const = default;
};

// A value as the save writer puts it: its 32 bits in hex.
std::string SavedNumber(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X",
                static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return text;
}

MagicCursors CursorsOf(const GameState& state) {
  return {state.MagicMember,
          {std::begin(state.MagicPage), std::end(state.MagicPage)},
          {std::begin(state.MagicTop), std::end(state.MagicTop)},
          {std::begin(state.MagicFocus), std::end(state.MagicFocus)}};
}

TEST_F(MagicMemoryTest, PositionsSurviveClosingTheCampMenuAndASaveTextRoundTrip) {
  // The first caster's page 0 was left on row 3; nothing here moves it.
  State().MagicFocus[2 * kFirstCaster] = 3;
  MagicMenu* page = OpenMagicPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->selection, 0);
  manager->Tick();
  // To the second caster's page 0 (the middle member has no page 1), to its last learned row.
  Press(kRight);
  Press(kRight);
  Press(kRight);
  ASSERT_EQ(page->selection, 2 * kSecondCaster);
  for (int i = 0; i < kLearnedRows - 1; ++i) Press(kDown);
  // Its page 1, to the last castable row.
  Press(kRight);
  ASSERT_EQ(page->selection, 2 * kSecondCaster + 1);
  for (int i = 0; i < kCastableRows - 1; ++i) Press(kDown);
  const auto* costs = Child<MagicCostList>(page->castableList);
  ASSERT_NE(costs, nullptr);
  EXPECT_EQ(costs->cursor, kCastableRows - 1);
  EXPECT_GT(costs->topRow, 0);

  // The pointer cancel in the page closes the whole camp menu.
  Press(0, kPointerCancel);
  EXPECT_EQ(OpenCount(), 0);
  menu = nullptr;
  GameState& state = State();
  EXPECT_EQ(state.MagicMember, kSecondCaster);
  EXPECT_EQ(state.MagicPage[kSecondCaster], 1);
  EXPECT_EQ(state.MagicPage[kFirstCaster], 1);
  EXPECT_EQ(state.MagicFocus[2 * kSecondCaster], kLearnedRows - 1);
  EXPECT_GT(state.MagicTop[2 * kSecondCaster], 0);
  EXPECT_EQ(state.MagicFocus[2 * kSecondCaster + 1], kCastableRows - 1);
  EXPECT_EQ(state.MagicTop[2 * kSecondCaster + 1], costs->topRow);
  EXPECT_EQ(state.MagicFocus[2 * kFirstCaster], 3);
  const MagicCursors kept = CursorsOf(state);

  // Written to the save text and read back over cleared cursors.
  StringOutput out;
  WriteSaveText(out, state);
  const std::string text = out.Text();
  state.MagicMember = 0;
  std::fill(std::begin(state.MagicPage), std::end(state.MagicPage), 0);
  std::fill(std::begin(state.MagicTop), std::end(state.MagicTop), 0);
  std::fill(std::begin(state.MagicFocus), std::end(state.MagicFocus), 0);
  MemorySource source{std::string_view(text)};
  ASSERT_FALSE(ReadSaveText(source, state).has_value());
  EXPECT_EQ(CursorsOf(state), kept);

  // Opened again: the same member, page and rows.
  page = OpenMagicPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->selection, 2 * kSecondCaster + 1);
  costs = Child<MagicCostList>(page->castableList);
  ASSERT_NE(costs, nullptr);
  EXPECT_EQ(costs->cursor, kept.focus[2 * kSecondCaster + 1]);
  EXPECT_EQ(costs->topRow, kept.top[2 * kSecondCaster + 1]);
  manager->Tick();
  Press(kLeft);
  ASSERT_EQ(page->selection, 2 * kSecondCaster);
  const auto* learned = Child<LearnedMagicList>(page->learnedList);
  ASSERT_NE(learned, nullptr);
  EXPECT_EQ(learned->cursor, kept.focus[2 * kSecondCaster]);
  EXPECT_EQ(learned->topRow, kept.top[2 * kSecondCaster]);
  // Back on the first caster: its own rows, not the second caster's.
  Press(kLeft);
  Press(kLeft);
  ASSERT_EQ(page->selection, 2 * kFirstCaster + 1);
  Press(kLeft);
  ASSERT_EQ(page->selection, 2 * kFirstCaster);
  EXPECT_EQ(learned->cursor, 3);
  EXPECT_EQ(learned->topRow, 0);
  manager->SendMessage(-1, -1, kCampCloseAll, 0);
  EXPECT_EQ(OpenCount(), 0);
  menu = nullptr;
}

// Saved cursors of any value, read from a save text: the page opens on a member and rows
// that exist, every key works, and nothing else of the state changes.
TEST_F(MagicMemoryTest, HostileSavedCursorsFromASaveTextAreWalkedSafely) {
  const struct {
    const char* name;
    std::int32_t member;
    std::int32_t page;
    std::int32_t top;
    std::int32_t focus;
  } cases[] = {
      {"negative", -1, -1, -1, -1},
      {"most negative", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {"huge", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {"mixed signs", INT32_MAX, INT32_MIN + 1, -2, INT32_MAX - 1},
      {"the empty slot", 3, 2, kLearnedRows, kCastableRows},
      {"past the slots", 4, 1, 1000, 1000},
      {"page 1 without castable magic", kOneSpell, 1, 5, 5},
  };
  const std::vector<KeyMask> walk = {kLeft,  kRight,  kUp,   kDown,      kDecide,       kRight,
                                     kDown,  kDecide, kUp,   kLeft,      kLeft,         kDecide,
                                     kRight, kRight,  kDown, kCancelKey, kDecide,       kDown,
                                     kLeft,  kUp,     kDown, kDecide,    kPointerCancel};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "Menu { MagicMember = " + SavedNumber(c.member) + "; MagicPage = {";
    for (int i = 0; i < 14; ++i) text += " " + SavedNumber(c.page) + ",";
    text += " }; MagicTop = {";
    for (int i = 0; i < 28; ++i) text += " " + SavedNumber(c.top) + ",";
    text += " }; MagicFocus = {";
    for (int i = 0; i < 28; ++i) text += " " + SavedNumber(c.focus) + ",";
    text += " }; }";
    MemorySource source{std::string_view(text)};
    ASSERT_TRUE(ParseSaveText(source, State()));
    ASSERT_EQ(State().MagicMember, c.member);
    ASSERT_EQ(State().MagicPage[13], c.page);
    ASSERT_EQ(State().MagicTop[27], c.top);
    ASSERT_EQ(State().MagicFocus[27], c.focus);
    const std::string others = OtherFieldsText();

    MagicMenu* page = OpenMagicPage();
    ASSERT_NE(page, nullptr);
    const std::int32_t members = State().Party.Count();
    EXPECT_GE(page->selection, 0);
    EXPECT_LT(page->selection, 2 * members);
    EXPECT_GE(MagicMenu::MemberCharacter(page->selection / 2), 0);
    for (const std::int32_t child : {page->learnedList, page->castableList}) {
      const auto* list = Child<ListControl>(child);
      ASSERT_NE(list, nullptr);
      if (!manager->slots[child].visible) continue;
      EXPECT_GE(list->cursor, 0);
      EXPECT_GE(list->topRow, 0);
      EXPECT_LE(list->topRow, std::max(0, list->cursor));
    }
    manager->Tick();
    for (const KeyMask key : walk) {
      if (key == kCancelKey || key == kPointerCancel) {
        Press(0, key);
      } else if (manager->focus == slot && key == kDecide) {
        // Back on the menu after the cancel key: its decide focuses the page again.
        menu->cursor = 0;
        menu->Decide(true);
        manager->Tick();
      } else {
        Press(key);
      }
    }
    EXPECT_EQ(OpenCount(), 0);
    menu = nullptr;
    EXPECT_GE(State().MagicMember, 0);
    EXPECT_LT(State().MagicMember, members);
    EXPECT_EQ(OtherFieldsText(), others);
  }
}

}  // namespace
}  // namespace magicmemorytest
