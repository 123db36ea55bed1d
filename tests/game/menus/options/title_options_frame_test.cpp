// The title's options frame: its place in the layer, the menu inside it taking the focus and the
// pointer, and both cancels closing it with the modal count, the arena and the pointer put back.
#include "game/menus/options/title_options_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/input/input_state.h"
#include "game/core/program/title_actions.h"
#include "game/core/state/pass_state.h"
#include "game/menus/options/options_menu.h"
#include "game/menus/title_menu_list.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace title_options_frame_test {

class TitleOptionsFrameTest : public MenuTest {
 protected:
  TitleOptionsFrameTest() {
    WindowManager::SetInstance(manager);
    manager->layerRect = RECT{0, 0, 640, 480};
    manager->modalCount = 0;
    startModalCount = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    Desktop16Bit = true;
    Settings.ScreenMode = 0;
  }
  ~TitleOptionsFrameTest() override {
    Input.pressed = Input.released = 0;
    Desktop16Bit = savedDesktop16Bit_;
    Settings = savedSettings_;
  }

  // The title's options row, keys pressed and released by frame number from 1.
  void Run(std::vector<KeyMask> pressed, std::vector<KeyMask> released = {}) {
    frame.onFrame = [this, pressed, released](int n) {
      const auto at = static_cast<std::size_t>(n - 1);
      Input.pressed = at < pressed.size() ? pressed[at] : 0;
      Input.released = at < released.size() ? released[at] : 0;
      if (n == 1) Seen();
    };
    TitleOptions();
  }
  // What the first frame shows of the open frame and its menu.
  void Seen() {
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (auto* w = dynamic_cast<TitleOptionsFrame*>(manager->WindowAt(i))) dialog = w;
    }
    ASSERT_NE(dialog, nullptr);
    client = dialog->client;
    outer = dialog->outer;
    frameNoFocus = manager->slots[dialog->Slot()].noFocus;
    menu = dynamic_cast<OptionsMenu*>(manager->WindowAt(dialog->menuSlot));
    ASSERT_NE(menu, nullptr);
    menuParent = menu->parent;
    menuClient = menu->client;
    focusOnMenu = manager->focus == dialog->menuSlot;
    menuInFront = manager->zFront == dialog->menuSlot;
    clip = Input.clip;
    glideTo = Input.glideTo;
  }

  TitleOptionsFrame* dialog = nullptr;
  OptionsMenu* menu = nullptr;
  RECT client{}, outer{}, menuClient{}, clip{};
  POINT glideTo{};
  std::int32_t menuParent = -2;
  std::uint8_t frameNoFocus = 0;
  bool focusOnMenu = false;
  bool menuInFront = false;
  worldtest::TestGame game_;
  bool savedDesktop16Bit_ = Desktop16Bit;
  SettingsRecord savedSettings_ = Settings;
};

std::vector<std::int32_t> Sides(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST_F(TitleOptionsFrameTest, CentredInTheLayerWithTheMenuInsideTakingTheFocusAndThePointer) {
  Run({0}, {0, kKeyCancel});
  EXPECT_EQ(Sides(client), (std::vector<std::int32_t>{192, 112, 448, 368}));
  EXPECT_EQ(Sides(outer), (std::vector<std::int32_t>{188, 108, 452, 372}));
  EXPECT_EQ(Sides(menuClient), Sides(client));
  EXPECT_EQ(menuParent, dialog->Slot());
  EXPECT_EQ(frameNoFocus, 1);
  EXPECT_TRUE(focusOnMenu);
  EXPECT_TRUE(menuInFront);
  // The pointer is held to the frame and glides onto the menu's row: "window", (183, 1)-(213, 21)
  // in the client, at its right - 8, top + 8.
  EXPECT_EQ(Sides(clip), Sides(client));
  EXPECT_EQ(menu->cursor, 2);
  EXPECT_EQ(glideTo.x, 192 + 213 - 8);
  EXPECT_EQ(glideTo.y, 112 + 1 + 8);
}

TEST_F(TitleOptionsFrameTest, BothCancelsCloseItWithTheCancelSoundAndPutEverythingBack) {
  const struct {
    const char* name;
    std::vector<KeyMask> pressed;
    std::vector<KeyMask> released;
  } cases[] = {
      {"cancel key", {0}, {0, kKeyCancel}},
      {"pointer cancel", {0}, {0, kKeyPointerCancel}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    frame.frames = 0;
    manager->modalCount = 2;
    void* const top = ArenaAlloc(0);
    Run(c.pressed, c.released);
    EXPECT_EQ(frame.frames, 2);
    // The decide sound as it opens, the cancel sound as it closes, nothing else.
    EXPECT_EQ(sounds, (Calls{"0x7000", "0x7001"}));
    EXPECT_EQ(manager->modalCount, 2);
    EXPECT_EQ(ArenaAlloc(0), top);
    EXPECT_EQ(Sides(Input.clip), (std::vector<std::int32_t>{0, 0, 640, 480}));
    EXPECT_EQ(Input.glideTo.x, 600);
    EXPECT_EQ(Input.glideTo.y, 460);
    manager->Reap();
    EXPECT_EQ(manager->OpenWindowCount(), 0) << "the menu closes with its frame";
    manager->modalCount = 0;
  }
}

// From the title's list: the options open over it and, once closed, leave it open with the focus
// and its own modal count.
TEST_F(TitleOptionsFrameTest, TheTitlesOptionsRowOpensTheFrameAndComesBackToTheList) {
  std::uint8_t result = 0xEE;
  const std::int32_t title = game_.Game::OpenTitleMenu(&result);
  ASSERT_GE(title, 0);
  std::vector<std::int32_t> modal;
  int framesOpen = 0;
  bool back = false;
  const std::vector<KeyMask> pressed{0, kKeyDown, kKeyDown, kKeyDown, kKeyDecide};
  frame.onFrame = [&](int n) {
    const auto at = static_cast<std::size_t>(n - 1);
    Input.pressed = at < pressed.size() ? pressed[at] : 0;
    Input.released = 0;
    bool open = false;
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (dynamic_cast<TitleOptionsFrame*>(manager->WindowAt(i)) != nullptr) open = true;
    }
    if (open) {
      modal.push_back(manager->modalCount);
      // The menu's first frame with the focus takes no input.
      if (++framesOpen == 2) Input.released = kKeyCancel;
    } else if (framesOpen > 0 && !back) {
      back = true;
      modal.push_back(manager->modalCount);
      EXPECT_EQ(manager->focus, title);
      CloseWindow(manager->WindowAt(title));
    }
  };
  manager->RunModal(title, true);
  EXPECT_TRUE(back);
  // 1 for the frame's own loop while it is open, then the title's count again.
  EXPECT_EQ(modal, (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(sounds, (Calls{"0x7004", "0x7004", "0x7004", "0x7000", "0x7001"}));
  EXPECT_EQ(result, 0xEE);
}

TEST_F(TitleOptionsFrameTest, WithoutASlotForTheMenuTheFrameClosesAtOnce) {
  auto* opened = NewWindow<TitleOptionsFrame>();
  ASSERT_NE(opened, nullptr);
  std::vector<void*> taken;
  while (void* slot = manager->Alloc()) taken.push_back(slot);
  OpenWindow(opened, -1);
  EXPECT_NE(manager->slots[opened->Slot()].closing, 0);
  EXPECT_EQ(manager->modalCount, 0);
  EXPECT_EQ(Sides(Input.clip), (std::vector<std::int32_t>{0, 0, 640, 480}));
  manager->Reap();
  for (std::int32_t i = 0; i < kWindowSlots; ++i) {
    if (manager->IsAllocated(i)) manager->Free(i);
  }
}

template <class Layout>
class TitleOptionsFramePixels : public PixelMenuTest<Layout> {
 protected:
  TitleOptionsFramePixels() {
    WindowManager::SetInstance(this->manager);
    // At the title the layer is the whole screen.
    WindowManager::CreateLayer(RECT{0, 0, 640, 480});
    this->manager->modalCount = 0;
    this->startModalCount = 0;
    Desktop16Bit = true;
    Settings.ScreenMode = 0;
    Settings.MessageWait = 4;
    Settings.BGMVolume = 12 * 4096;
    Settings.SEVolume = 5 * 4096;
  }
  ~TitleOptionsFramePixels() override {
    Desktop16Bit = savedDesktop16Bit_;
    Settings = savedSettings_;
  }

  worldtest::TestGame game_;
  bool savedDesktop16Bit_ = Desktop16Bit;
  SettingsRecord savedSettings_ = Settings;
};

TYPED_TEST_SUITE(TitleOptionsFramePixels, graphicstest::Layouts, graphicstest::LayoutNames);

// The frame around the menu over a title-sized layer; the sound-volume thumb at layer y 336
// lies below the field view and still shows.
TYPED_TEST(TitleOptionsFramePixels, TheFrameWithEveryThumb) {
  auto* opened = NewWindow<TitleOptionsFrame>();
  ASSERT_NE(opened, nullptr);
  OpenWindow(opened, -1);
  EXPECT_TRUE(this->BackMatches("title_options_frame", RECT{172, 92, 468, 388}));
  CloseWindow(opened);
}

}  // namespace title_options_frame_test
}  // namespace menutest
