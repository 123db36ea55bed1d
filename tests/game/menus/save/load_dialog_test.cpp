// The title's load dialog: its frame and pointer, which rows it refuses, the pick sound of every
// page change, a cancel, a good slot loaded and copied, and a damaged one that changes nothing.
#include "game/menus/save/load_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/menus/camp/page_tab_strip.h"
#include "game/menus/notice_window.h"
#include "game/menus/save/save_slot_window.h"
#include "host/registry.h"
#include "tests/game/core/damaged_saves.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/temp_folder.h"

namespace loaddialogtest {
namespace {

using menutest::Calls;
using menutest::kKeyCancel;
using menutest::kKeyDecide;
using menutest::kKeyDown;
using menutest::kKeyLeft;
using menutest::kKeyRight;

// Plays scripted key frames into the title's load dialog and compares what it leaves behind: the
// return value, the sounds, the slot files, the settings file and the pointer. Run puts one entry
// of keys into Input per frame while RunLoadDialog loops, and a good load lands in state_. The
// fixture points the registry at a temporary folder before it writes settings, and undoes that
// when it ends. Two tests bypass the loop: one sends row messages straight to a dialog, the other
// compares the drawn picture in each screen layout.
constexpr const char* kOpen = "0x7000";
// Opening and deciding share one sound number, so in an expected list only the position tells them
// apart.
constexpr const char* kDecide = "0x7000";
constexpr const char* kCancel = "0x7001";
constexpr const char* kBuzzer = "0x7002";
constexpr const char* kCursor = "0x7004";
constexpr const char* kPick = "0x700D";

// One frame of keys: pressed, and released (the cancel key acts on release).
struct Keys {
  // Zero means no key in that frame. A cancel is written {0, kKeyCancel}, because it acts on the
  // release.
  KeyMask pressed = 0;
  KeyMask released = 0;
};

class LoadDialogTest : public menutest::MenuTest {
 protected:
  explicit LoadDialogTest(void (*bindScreen)() = nullptr) : MenuTest(bindScreen) {
    WindowManager::SetInstance(manager);
    manager->layerRect = RECT{0, 0, 640, 480};
    manager->modalCount = 0;
    Input.mouseMode = false;
    // This point lies outside the dialog's client area (192 to 448 by 144 to 336), so the first
    // test can tell that the pointer was put back after the dialog confined it.
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    // The folder must be redirected before WriteSettings below, or the write would go to whatever
    // folder was set before.
    host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, registry_.Path());
    // Slots run eight to a page, slot = page * 8 + row, so 8 opens page 1 on its first row and one
    // Down reaches slot 9.
    Settings.SaveNumber = 8;
    EXPECT_TRUE(WriteSettings());
    state_ = AllocTempState();
    state_->Clear();
    // Zero differs from the marks the tests save, so a mark found here later must have come from a
    // slot file.
    state_->Work[0] = 0;
  }
  ~LoadDialogTest() override {
    FreeTempState(state_);
    // Runs while registry_ still exists, since members are destroyed only after this body.
    host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
    Input.pressed = Input.released = 0;
  }

  // Writes a slot whose game holds `mark` in Work[0].
  static void Save(int slot, std::int32_t mark) {
    GameState* state = AllocTempState();
    state->Clear();
    state->Work[0] = mark;
    state->ScenarioFileNo = -1;
    WriteSaveFile(slot, *state);
    FreeTempState(state);
  }
  // A file that cannot be opened reads as an empty string, so two missing files compare equal.
  // Tests that compare slots write them first.
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string SlotBytes(int slot) { return FileBytes(*SaveFileName(slot)); }
  std::string SettingsBytes() const { return FileBytes(registry_.Path() + "/vantor/QRV_WIN.reg"); }
  // The open window of type T, else null.
  template <class T>
  T* Find() const {
    // Follows the open list by slot number until a negative link. A window already marked closing
    // counts as gone even though it still holds its slot.
    for (std::int32_t slot = manager->openHead; slot >= 0; slot = manager->slots[slot].next) {
      if (manager->slots[slot].closing != 0) continue;
      if (auto* window = dynamic_cast<T*>(manager->WindowAt(slot))) return window;
    }
    return nullptr;
  }
  // Runs the dialog with the keys of frames 1, 2, ...; `during` sees every frame first.
  bool Run(std::vector<Keys> keys, std::function<void(int)> during = {}) {
    // Restarting the count makes n begin at 1 on each call. The damaged-body test calls Run twice
    // on one fixture and relies on it.
    frame.frames = 0;
    frame.onFrame = [keys, during](int n) {
      // Frame n takes keys[n - 1], and frames past the end of the script get no keys. The script
      // itself must therefore hold the key that ends the dialog.
      const auto at = static_cast<std::size_t>(n - 1);
      Input.pressed = at < keys.size() ? keys[at].pressed : 0;
      Input.released = at < keys.size() ? keys[at].released : 0;
      if (during) during(n);
    };
    return RunLoadDialog(*state_);
  }

  qrvtest::TempFolder registry_;
  GameState* state_ = nullptr;
};

TEST_F(LoadDialogTest, ACentredFrameThatHoldsThePointerUntilItCloses) {
  // A zero-byte allocation only marks where the arena stands. Getting the same address after the
  // run shows that the dialog gave back what it took.
  void* const bottom = ArenaAlloc(0);
  // A failed ASSERT inside the lambda leaves only the lambda, so this flag proves that the checks
  // ran to their end.
  bool checked = false;
  const bool loaded = Run({{}, {0, kKeyCancel}}, [&](int n) {
    if (n != 1) return;
    const LoadDialog* dialog = Find<LoadDialog>();
    ASSERT_NE(dialog, nullptr);
    // The client is 256 by 192 centred in 640 by 480: (640 - 256) / 2 = 192 and (480 - 192) / 2 =
    // 144. The outer frame adds 4 pixels on each side.
    EXPECT_EQ(dialog->client.left, 192);
    EXPECT_EQ(dialog->client.top, 144);
    EXPECT_EQ(dialog->client.right, 448);
    EXPECT_EQ(dialog->client.bottom, 336);
    EXPECT_EQ(dialog->outer.left, 188);
    EXPECT_EQ(dialog->outer.bottom, 340);
    EXPECT_EQ(Input.clip.left, 192);
    EXPECT_EQ(Input.clip.bottom, 336);
    EXPECT_EQ(manager->modalCount, 1);
    // The dialog itself refuses the focus. The slot list inside it holds it, which is why the
    // focused window is cast to the list below.
    EXPECT_NE(manager->slots[dialog->Slot()].noFocus, 0);
    const auto* list = static_cast<const SaveSlotWindow*>(manager->WindowAt(manager->focus));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->page, 1);
    // The list starts 32 pixels below the dialog's client top, 144 + 32 = 176.
    EXPECT_EQ(list->client.top, 176);
    const auto* tabs = Find<PageTabStrip>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentPage, 1);
    checked = true;
  });
  EXPECT_TRUE(checked);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(sounds, (Calls{kOpen, kCancel}));
  EXPECT_EQ(Input.clip.right, 640);
  EXPECT_EQ(Input.pointer.x, 600);
  EXPECT_EQ(Input.pointer.y, 460);
  EXPECT_EQ(manager->modalCount, 0);
  EXPECT_EQ(ArenaAlloc(0), bottom);
  // Closed windows keep their slots until they are reaped, so the count is taken afterwards.
  manager->Reap();
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

// Requiring a saved game refuses an empty row; a row that could not be read is never taken.
TEST_F(LoadDialogTest, RowsTakenAndRefused) {
  const struct {
    bool requireExisting;
    bool exists;
    bool error;
    bool taken;
  } cases[] = {
      {true, true, false, true},   {true, false, false, false}, {true, true, true, false},
      {false, false, false, true}, {false, true, true, false},
  };
  Bitmap tabs;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.requireExisting << c.exists << c.error);
    sounds.clear();
    // 77 is not the slot offered below, so finding it unchanged means that the row was refused.
    std::int32_t result = 77;
    auto* dialog = NewWindow<LoadDialog>(&result, &tabs, c.requireExisting);
    ASSERT_NE(dialog, nullptr);
    OpenWindow(dialog);
    // No modal loop runs here, so the count is set by hand. Taking the row must bring it down to
    // 0, and a refusal must leave it at 1.
    manager->modalCount = 1;
    SaveSlotRow row;
    row.slot = 13;
    row.exists = c.exists;
    row.error = c.error;
    manager->SendMessage(-1, dialog->Slot(), kSlotListChosen,
                         reinterpret_cast<std::intptr_t>(&row));
    EXPECT_EQ(result, c.taken ? 13 : 77);
    EXPECT_EQ(manager->modalCount, c.taken ? 0 : 1);
    EXPECT_EQ(sounds, (Calls{kOpen, c.taken ? kDecide : kBuzzer}));
    CloseWindow(dialog);
    manager->Reap();
  }
  manager->modalCount = 0;
}

TEST_F(LoadDialogTest, AnEmptyOrUnreadableSlotSoundsTheBuzzerAndTheDialogStays) {
  Save(8, 1);
  std::ofstream(*SaveFileName(10), std::ios::binary) << "QRVX";
  // The cursor starts on slot 8. Down and decide try slot 9, which has no file, then Down and
  // decide try slot 10, whose header is bad. Only the final cancel ends the run.
  const bool loaded =
      Run({{}, {kKeyDown}, {kKeyDecide}, {kKeyDown}, {kKeyDecide}, {0, kKeyCancel}});
  EXPECT_FALSE(loaded);
  EXPECT_EQ(sounds, (Calls{kOpen, kCursor, kBuzzer, kCursor, kBuzzer, kCancel}));
  EXPECT_EQ(Settings.SaveNumber, 8);
  // Slot 0 was never written, so a file there would mean that a refused row had still been copied.
  EXPECT_FALSE(std::filesystem::exists(*SaveFileName(0)));
}

TEST_F(LoadDialogTest, EveryPageChangePlaysThePickSound) {
  std::vector<std::int32_t> pages;
  const auto pageNow = [&] {
    const auto* list = Find<SaveSlotWindow>();
    const auto* tabs = Find<PageTabStrip>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(list->page, tabs->currentPage);
    pages.push_back(list->page);
  };
  Run({{}, {kKeyLeft}, {}, {kKeyRight}, {kKeyRight}, {}, {}, {0, kKeyCancel}}, [&](int n) {
    // The callback runs before the frame's own key is handled, so frame 5 still sees the result of
    // frame 4. From page 1, Left wraps to 10, then two Rights give 1 and 2.
    if (n == 3 || n == 5 || n == 6) pageNow();
    if (n == 6) {
      // The tab of the page shown.
      const LoadDialog* dialog = Find<LoadDialog>();
      // Page 2 is already shown, yet a fourth pick sound is expected. The save page stays silent
      // in the same case.
      manager->SendMessage(dialog->tabsSlot, dialog->Slot(), kTabStripChosen, 2);
    }
    if (n == 7) pageNow();
  });
  EXPECT_EQ(pages, (std::vector<std::int32_t>{10, 1, 2, 2}));
  EXPECT_EQ(sounds, (Calls{kOpen, kPick, kPick, kPick, kPick, kCancel}));
}

TEST_F(LoadDialogTest, AGoodSlotIsLoadedThenCopiedOntoSlotsOneAndZero) {
  Save(0, 100);
  Save(1, 101);
  Save(9, 42);
  const bool loaded = Run({{}, {kKeyDown}, {kKeyDecide}});
  EXPECT_TRUE(loaded);
  EXPECT_EQ(state_->Work[0], 42);
  // Compared as a bool, so a failure does not print whole save files.
  EXPECT_TRUE(SlotBytes(0) == SlotBytes(9));
  EXPECT_TRUE(SlotBytes(1) == SlotBytes(9));
  EXPECT_EQ(Settings.SaveNumber, 9);
  EXPECT_NE(SettingsBytes().find("SaveNumber"), std::string::npos);
  // Overwrites the value in memory, so the 9 expected next can only come from the stored settings.
  Settings.SaveNumber = 0;
  ASSERT_TRUE(ReadSettings());
  EXPECT_EQ(Settings.SaveNumber, 9);
  EXPECT_EQ(sounds, (Calls{kOpen, kCursor, kDecide}));
  EXPECT_EQ(manager->modalCount, 0);
}

// A file whose header reads but whose body is damaged: the notice, and the dialog again; the
// game to continue (slots 0 and 1), the last slot used and the settings file stay as they were.
TEST_F(LoadDialogTest, ADamagedBodyShowsTheNoticeAndKeepsSlotsZeroAndOne) {
  Save(0, 100);
  Save(1, 101);
  Save(9, 42);
  const std::string good = SlotBytes(9);
  for (const int form : {1, 2}) {
    const qrvtest::DamagedSave damaged = qrvtest::DamagedSaves(good).at(form);
    SCOPED_TRACE(damaged.name);
    std::ofstream(*SaveFileName(9), std::ios::binary | std::ios::trunc) << damaged.bytes;
    char place[16];
    // The header must still read. Otherwise the list would refuse the row with a buzzer and the
    // failing load would never be reached.
    ASSERT_NO_THROW(ReadSaveHeader(place, 9));
    const std::string slot0 = SlotBytes(0);
    const std::string slot1 = SlotBytes(1);
    const std::string settings = SettingsBytes();
    sounds.clear();
    bool noticeShown = false;
    bool dialogUnderNotice = false;
    bool dialogAfter = false;
    // Frame 2 moves to slot 9 and frame 3 decides it. The notice is up over the dialog in frame 4,
    // the decide in frame 5 dismisses it, frame 7 finds the dialog alone and frame 8 cancels.
    const bool loaded =
        Run({{}, {kKeyDown}, {kKeyDecide}, {}, {kKeyDecide}, {}, {}, {0, kKeyCancel}}, [&](int n) {
          if (n == 4 && Find<NoticeWindow>() != nullptr) {
            noticeShown = true;
            dialogUnderNotice = Find<LoadDialog>() != nullptr;
          }
          if (n == 7) {
            dialogAfter = Find<LoadDialog>() != nullptr && Find<NoticeWindow>() == nullptr;
          }
        });
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(noticeShown);
    EXPECT_TRUE(dialogUnderNotice);
    EXPECT_TRUE(dialogAfter);
    EXPECT_TRUE(SlotBytes(0) == slot0);
    EXPECT_TRUE(SlotBytes(1) == slot1);
    EXPECT_TRUE(SettingsBytes() == settings);
    EXPECT_EQ(Settings.SaveNumber, 8);
    EXPECT_EQ(sounds.front(), kOpen);
    EXPECT_EQ(sounds.back(), kCancel);
    EXPECT_EQ(manager->modalCount, 0);
    manager->Reap();
    EXPECT_EQ(manager->OpenWindowCount(), 0);
  }
}

// ---- The drawn dialog ------------------------------------------------------------------------

template <class Layout>
class LoadDialogPixels : public menutest::PixelsOver<LoadDialogTest, Layout> {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  LoadDialogPixels() {
    // At the title the layer is the whole screen.
    WindowManager::CreateLayer(RECT{0, 0, 640, 480});
    menutest::SetFlatBackground(*this->manager, 0x0010);
    // File times are drawn as local time, so the zone is fixed to keep the picture the same on any
    // machine.
    setenv("TZ", "UTC", 1);
  }

  // Sets the file time of a slot to `seconds` after 1970 (UTC).
  static void SetFileTime(int slot, std::time_t seconds) {
    // The two entries are the access time and the modification time; both get the same value.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, SaveFileName(slot)->c_str(), times, 0), 0);
  }

  // Text in a light grey, colour 3 red and colour 8 a darker grey, so each row state shows.
  menutest::TestGlyphs glyphs_{[](std::size_t i) -> std::uint16_t {
    // One shade needs different bits in each layout: full red is 0xF800 with 5-6-5 bits and 0x7C00
    // with 5-5-5.
    return i == 64 + 8   ? (kRgb565 ? 0x6B4D : 0x35AD)
           : i == 64 + 3 ? (kRgb565 ? 0xF800 : 0x7C00)
                         : (kRgb565 ? 0xC618 : 0x6318);
  }};
};

TYPED_TEST_SUITE(LoadDialogPixels, graphicstest::Layouts, graphicstest::LayoutNames);

// Page 2: SaveNumber's slot with the chip, an empty slot, an unreadable one, and a good one.
TYPED_TEST(LoadDialogPixels, TheTitlesLoadDialog) {
  // 16 = 2 * 8 + 0, so the dialog opens on page 2 at its first row. Slot 17 is left without a file
  // to give the empty row.
  Settings.SaveNumber = 16;
  this->Save(16, 1);
  this->Save(19, 2);
  std::ofstream(*SaveFileName(18), std::ios::binary) << "QRVX";
  this->SetFileTime(16, 1'700'000'000);  // 11/14 22:13
  this->SetFileTime(19, 1'600'000'000);  // 09/13 12:26
  Bitmap tabs;
  tabs.Load(4122, true);
  std::int32_t result = -2;
  auto* dialog = NewWindow<LoadDialog>(&result, &tabs, true);
  ASSERT_NE(dialog, nullptr);
  OpenWindow(dialog);
  this->manager->Tick();
  // The compared area is the outer frame, the 192, 144, 448, 336 client widened by 4 pixels on
  // each side.
  EXPECT_TRUE(this->BackMatches("load_dialog_title", RECT{188, 140, 452, 340}));
  CloseWindow(dialog);
  this->manager->Reap();
}

}  // namespace
}  // namespace loaddialogtest
