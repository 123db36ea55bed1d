// Recorded input through the real input poll and window manager: a list window driven by a
// recording in the replay line format.
#include "tests/game/menus/support/recorded_input.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/input/input_state.h"
#include "game/menus/list_window.h"
#include "game/menus/window_messages.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace recorded_input_test {
namespace {

// A list window's parent with ten rows that logs every decision as "<message> <byKey> <row>".
class RecordedRowsParent : public Window {
 public:
  explicit RecordedRowsParent(Calls* calls) : Window(-1), log(calls) {}
  void Layout() override {
    client = RECT{0, 0, 200, 200};
    outer = client;
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override {
    switch (message) {
      case kMsgRowCount:
        return 10;
      case kMsgDrawRow:
        return 0;
      case kMsgDecide:
      case kMsgCancel: {
        const auto* p = reinterpret_cast<const DecideParam*>(param);
        log->push_back(std::to_string(message) + " " + std::to_string(p->byKey) + " " +
                       std::to_string(p->row));
        return 0;
      }
      default:
        return Window::OnMessage(from, message, param);
    }
  }
  Calls* log;
};

class RecordedInputTest : public MenuTest {
 protected:
  RecordedInputTest() {
    WindowManager::SetInstance(manager);
    Input.mouseMode = false;
  }
  ~RecordedInputTest() override {
    for (std::int32_t i = 0; i < kWindowSlots; ++i) {
      if (manager->IsAllocated(i)) CloseWindow(manager->WindowAt(i));
    }
    manager->Tick();
    Input.held = Input.pressed = Input.released = 0;
  }

  // Opens the parent and a list of 20-pixel rows at the layer's top-left, focused.
  ListWindow* OpenList() {
    auto* parent = NewWindow<RecordedRowsParent>(&log);
    OpenWindow(parent, -1);
    auto* list = NewWindow<ListWindow>(parent->Slot(), 0, RECT{0, 0, 100, 100}, false, false, 20);
    OpenWindow(list, -1);
    manager->SetFocus(list->Slot());
    return list;
  }

  // Frames 1..last: the recorded input step, then the manager's frame.
  void Play(RecordedInput& input, int last) {
    for (int n = 1; n <= last; ++n) {
      input.PollFrame(static_cast<std::uint64_t>(n));
      manager->Tick();
    }
  }
};

// Down held over one frame moves the cursor once; Return pressed and released within one frame
// still decides (the key reads held at the next poll); Escape cancels by key (a cancel reports
// no row).
TEST_F(RecordedInputTest, KeysMoveDecideAndCancelByKey) {
  RecordedInput input(
      "# down, return tapped, escape\n"
      "1 key 0xD0 down\n"
      "2 key 0xD0 up\n"
      "4 key 0x1C down\n"
      "4 key 0x1C up\n"
      "6 key 1 down\n"
      "7 key 1 up\n");
  ASSERT_TRUE(input.Ok()) << input.Error();
  ListWindow* list = OpenList();
  Play(input, 3);
  EXPECT_EQ(list->cursor, 1);
  for (int n = 4; n <= 9; ++n) {
    input.PollFrame(static_cast<std::uint64_t>(n));
    manager->Tick();
  }
  EXPECT_TRUE(input.Finished());
  EXPECT_EQ(log, (Calls{"13 1 1", "14 1 -1"}));
  EXPECT_EQ(sounds, Calls{"0x7004"}) << "the cursor sound once";
}

// The pointer moves by the recorded differences; a left click on the fourth row decides it by
// pointer, and the right button's release cancels by pointer.
TEST_F(RecordedInputTest, ThePointerPicksAndClicksARow) {
  const RECT layer = manager->layerRect;
  const int x = layer.left + 30;
  const int y = layer.top + 3 * 20 + 5;
  RecordedInput input(
      "1 pointer 50 50\n"
      "2 pointer " +
      std::to_string(x) + " " + std::to_string(y) +
      "\n"
      "4 button 0 down\n"
      "5 button 0 up\n"
      "7 button 1 down\n"
      "8 button 1 up\n");
  ASSERT_TRUE(input.Ok()) << input.Error();
  ListWindow* list = OpenList();
  for (int n = 1; n <= 10; ++n) {
    input.PollFrame(static_cast<std::uint64_t>(n));
    manager->Tick();
    if (n == 3) {
      EXPECT_EQ(input.DevicePointer().x, x);
      EXPECT_EQ(input.DevicePointer().y, y);
      EXPECT_TRUE(Input.mouseMode);
      EXPECT_EQ(list->cursor, 3);
    }
  }
  EXPECT_EQ(log, (Calls{"13 0 3", "14 0 -1"}));
}

// A malformed line replays nothing and says where it is.
TEST_F(RecordedInputTest, AMalformedRecordingReplaysNothing) {
  RecordedInput input("1 key 0x1C down\n2 jump\n");
  EXPECT_FALSE(input.Ok());
  EXPECT_NE(input.Error().find('2'), std::string::npos) << input.Error();
  EXPECT_TRUE(input.Finished());
}

}  // namespace
}  // namespace recorded_input_test
}  // namespace menutest
