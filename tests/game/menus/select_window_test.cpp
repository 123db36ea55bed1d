// AskChoice and its select window: keys, sounds, refused rows, the layout, the pointer clip,
// nesting, and what happens when no slot is free.
#include "game/menus/select_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/input/input_state.h"
#include "game/core/state/pass_state.h"
#include "game/menus/list_window.h"
#include "game/menus/text_panel.h"
#include "host/input_records.h"
#include "tests/game/core/fake_tables.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

constexpr KeyMask kDown = KeyMask{1} << 5;
constexpr KeyMask kDecide = KeyMask{1} << 19;
constexpr KeyMask kCancelReleased = KeyMask{1} << 24;

class AskTest : public MenuTest {
 protected:
  AskTest() {
    WindowManager::SetInstance(manager);
    manager->layerRect = RECT{16, 16, 528, 336};
    manager->modalCount = 0;
    startModalCount = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
  }
  ~AskTest() override { Input.pressed = Input.released = 0; }

  // Input per frame: pressed keys, then released keys, by frame number from 1.
  void Keys(std::vector<KeyMask> pressed, std::vector<KeyMask> released = {}) {
    frame.onFrame = [this, pressed, released](int n) {
      const auto at = static_cast<std::size_t>(n - 1);
      Input.pressed = at < pressed.size() ? pressed[at] : 0;
      Input.released = at < released.size() ? released[at] : 0;
      if (onFrame) onFrame(n);
    };
  }
  // The open dialog and its list, or null.
  SelectWindow* Dialog() const {
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      if (auto* w = dynamic_cast<SelectWindow*>(manager->WindowAt(i))) return w;
    }
    return nullptr;
  }
  ListWindow* List() const {
    const SelectWindow* dialog = Dialog();
    return dialog != nullptr ? static_cast<ListWindow*>(manager->WindowAt(dialog->listSlot))
                             : nullptr;
  }

  std::function<void(int)> onFrame;
  worldtest::TestGame game_;
};

TEST_F(AskTest, YesNoAnsweredWithTheKeys) {
  Keys({0, kDown, kDecide});
  AskParams params;
  params.cancelValue = 1;
  params.enabledMask = 3;
  EXPECT_EQ(AskChoice(params), 1);
  EXPECT_EQ(frame.frames, 3);
  // Open, cursor, and the row equal to the cancel value.
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7004", "0x7001"}));
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(AskTest, TheCancelKeyTheStartRowAndARefusedRow) {
  AskParams params;
  params.cancelValue = 1;
  params.result = 1;
  params.enabledMask = 1;
  std::int32_t startCursor = -1;
  onFrame = [&](int n) {
    if (n == 1) startCursor = List()->cursor;
    if (n == 3) {
      EXPECT_NE(Dialog(), nullptr) << "a refused row keeps the dialog open";
    }
  };
  Keys({0, kDecide, 0}, {0, 0, kCancelReleased});
  EXPECT_EQ(AskChoice(params), 1);
  EXPECT_EQ(startCursor, 1);
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7002", "0x7001"}));
}

TEST_F(AskTest, RowsBeyondTheMaskCannotBeChosen) {
  std::vector<const char*> items(40, "X");
  items.push_back(nullptr);
  AskParams params;
  params.items = items.data();
  params.cancelValue = 2;
  params.result = 35;
  Keys({0, kDecide}, {0, 0, kCancelReleased});
  EXPECT_EQ(AskChoice(params), 2);
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7002", "0x7001"}));
}

TEST_F(AskTest, TheLayoutPutsThePromptBesideTheListAboveTheLayerBottom) {
  RECT prompt{}, list{}, client{};
  RECT clip{};
  onFrame = [&](int n) {
    if (n != 1) return;
    const SelectWindow* dialog = Dialog();
    prompt = dialog->promptRect;
    list = dialog->listRect;
    client = dialog->client;
    clip = Input.clip;
    EXPECT_EQ(manager->modalCount, 1);
    EXPECT_EQ(manager->slots[dialog->Slot()].noFocus, 1);
    EXPECT_EQ(manager->focus, dialog->listSlot);
  };
  Keys({0, kDecide});
  AskParams params;
  params.prompt =
      "ABCDEFGHIJ\x01"
      "ABCD\x01"
      "ABCDEF";
  AskChoice(params);
  EXPECT_EQ(prompt.left, 196);
  EXPECT_EQ(prompt.top, 228);
  EXPECT_EQ(prompt.right, 276);
  EXPECT_EQ(prompt.bottom, 288);
  EXPECT_EQ(list.left, 292);
  EXPECT_EQ(list.top, 228);
  EXPECT_EQ(list.right, 316);
  EXPECT_EQ(list.bottom, 268);
  EXPECT_EQ(client.left, 192);
  EXPECT_EQ(client.top, 224);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 272);
  // The pointer is held to the choices on the screen while the dialog is open.
  EXPECT_EQ(clip.left, 308);
  EXPECT_EQ(clip.top, 244);
  EXPECT_EQ(clip.right, 332);
  EXPECT_EQ(clip.bottom, 284);
  // Afterwards: the clip as before, the pointer glided back, every slot free.
  EXPECT_EQ(Input.clip.right, 640);
  EXPECT_EQ(Input.glideTo.x, 600);
  EXPECT_EQ(Input.glideTo.y, 460);
  EXPECT_TRUE(Input.pointerChanged);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(AskTest, ANestedQuestionReturnsToItsLoopWithTheModalCountIntact) {
  manager->modalCount = 3;
  startModalCount = 3;
  SnapshotFlag = false;
  Keys({0, kDecide});
  AskParams params;
  params.snapshot = 1;
  bool snapshotSeen = false;
  void* top = ArenaAlloc(0);
  // While open, the dialog's backdrop is a capture of its own from the arena, the size of its
  // outer rectangle.
  onFrame = [&](int) {
    snapshotSeen = SnapshotFlag;
    const SelectWindow* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->backdrop, nullptr);
    EXPECT_EQ(dialog->backdrop->width, dialog->outer.right - dialog->outer.left);
    EXPECT_EQ(dialog->backdrop->height, dialog->outer.bottom - dialog->outer.top);
    EXPECT_NE(dialog->backdrop, &manager->backgroundPicture);
    EXPECT_GE(static_cast<std::byte*>(ArenaAlloc(0)) - static_cast<std::byte*>(top),
              static_cast<std::ptrdiff_t>(dialog->backdrop->width) * dialog->backdrop->height * 2);
  };
  EXPECT_EQ(AskChoice(params), 0);
  EXPECT_TRUE(snapshotSeen);
  EXPECT_EQ(manager->modalCount, 3);
  EXPECT_FALSE(SnapshotFlag);
  EXPECT_EQ(ArenaAlloc(0), top);
}

TEST_F(AskTest, WithEverySlotTakenTheAnswerIsTheCancelValue) {
  std::vector<void*> taken;
  while (void* slot = manager->Alloc()) taken.push_back(slot);
  AskParams params;
  params.cancelValue = 1;
  params.result = 0;
  EXPECT_EQ(AskChoice(params), 1);
  EXPECT_EQ(frame.frames, 0);
  for (std::int32_t i = 0; i < kWindowSlots; ++i) manager->Free(i);
}

// The keyboard of the fake input table by poll: Down at the second, Return at the fifth; past a
// bound, Return at every poll so that a loop that never decides still ends (and fails).
int keyboardPolls = 0;

TEST_F(AskTest, TheSameQuestionThroughTheGamesOwnFrameSteps) {
  keyboardPolls = 0;
  InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::fill_n(keys, kKeyboardStateSize, std::uint8_t{0});
    ++keyboardPolls;
    if (keyboardPolls == 2) keys[kDikDown] = kKeyHeld;
    if (keyboardPolls == 5 || keyboardPolls > 100) keys[kDikReturn] = kKeyHeld;
    return true;
  };
  Input.Reset();
  Input.pointer = Input.last = POINT{600, 460};
  Input.mouseMode = false;
  manager->SetFrameServices(nullptr);
  AskParams params;
  params.cancelValue = 1;
  params.enabledMask = 3;
  // The game thread holds the shared lock between its yields.
  SharedLock.Lock();
  const std::int32_t answer = AskChoice(params);
  SharedLock.Unlock();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(keyboardPolls, 5);
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7004", "0x7001"}));
  EXPECT_EQ(manager->OpenWindowCount(), 0);
  // The game's clocks moved once a frame.
  EXPECT_EQ(game_.frameCounterA, 5u * 256u);
  manager->SetFrameServices(&frame);
  InputTable.GetKeyboard = qrvtest::FakeInput::Table().GetKeyboard;
}

}  // namespace
}  // namespace menutest
