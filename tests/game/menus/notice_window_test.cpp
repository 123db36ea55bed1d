// Text panels, text measuring and the modal notice.
#include "game/menus/notice_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/core/input/input_state.h"
#include "game/menus/text_panel.h"
#include "tests/game/menus/support/menu_fixture.h"

namespace menutest {
namespace {

std::string Size(const RECT& r) {
  return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

TEST(MeasureText, CountsColumnsOfTheLongestLineAndLines) {
  struct Case {
    const char* text;
    const char* size;
  };
  for (const Case c : {Case{"AAAAAAAAAA\x01"
                            "AAAA",
                            "80x40"},
                       Case{"", "0x20"},
                       Case{"\x02\x05"
                            "AB",
                            "16x20"},
                       Case{"\xB0\xA1\x01\x85x", "16x40"}}) {
    EXPECT_EQ(Size(MeasureText(c.text, 3, 4)), c.size) << c.text;
  }
  EXPECT_EQ(MeasureText("A", 3, 4).left, 3);
  EXPECT_EQ(MeasureText("A", 3, 4).top, 4);
  // A lead byte right before the terminator ends the text; nothing after it is read.
  const auto exact = std::make_unique<char[]>(3);
  // The three bytes copied include the terminator and fill the allocation exactly, so reading a
  // trail byte beyond it would leave the buffer. The unpaired byte adds no width.
  std::memcpy(exact.get(), "\x41\x81", 3);
  EXPECT_EQ(Size(MeasureText(exact.get(), 0, 0)), "8x20");
  std::memcpy(exact.get(), "A\x02", 3);
  EXPECT_EQ(Size(MeasureText(exact.get(), 0, 0)), "8x20");
}

TEST(FitRectToRows, CutsToWholeRowsWithHalfTheSpareAbove) {
  // The 100-pixel height loses 2 pixels at the top and 2 at the bottom, leaving 96; the sides stay
  // as given.
  const RECT r = FitRectToRows(RECT{10, 100, 50, 200}, 20);
  EXPECT_EQ(r.top, 102);
  EXPECT_EQ(r.bottom, 198);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 50);
}

class NoticeTest : public MenuTest {
 protected:
  NoticeTest() { manager->layerRect = RECT{16, 16, 528, 336}; }
};

TEST_F(NoticeTest, ATextPanelTakesANewTextAndMarksItselfAndItsParentDirty) {
  const std::int32_t parent = OpenLog("parent");
  TextPanel* panel = NewWindow<TextPanel>(parent, RECT{0, 0, 100, 40}, 16);
  OpenWindow(panel);
  const char* text = "AB";
  manager->SendMessage(-1, panel->Slot(), 73, reinterpret_cast<std::intptr_t>(text));
  // Opening and the first text may have set these flags, so they are cleared to show that sending
  // the same pointer again sets neither.
  manager->slots[parent].dirty = 0;
  manager->slots[panel->Slot()].dirty = 0;
  manager->SendMessage(-1, panel->Slot(), 73, reinterpret_cast<std::intptr_t>(text));
  EXPECT_EQ(manager->slots[parent].dirty, 0);
  EXPECT_EQ(manager->slots[panel->Slot()].dirty, 0);
  const char* other = "CD";
  manager->SendMessage(-1, panel->Slot(), 73, reinterpret_cast<std::intptr_t>(other));
  EXPECT_EQ(panel->Text(), other);
  EXPECT_EQ(manager->slots[parent].dirty, 1);
  EXPECT_EQ(manager->slots[panel->Slot()].dirty, 1);
  CloseWindow(panel);
  CloseWindow(At(parent));
  manager->Tick();
}

TEST_F(NoticeTest, ANoticeIsCentredModalAndClosesOnDecideAfterItsFirstFrame) {
  // Four distinct values make the restored clip recognisable after the notice has closed.
  Input.clip = RECT{1, 2, 3, 4};
  manager->modalCount = 0;
  NoticeWindow* seen = nullptr;
  frame.onFrame = [&](int n) {
    Input.pressed = 0;
    if (n == 1) {
      seen = static_cast<NoticeWindow*>(
          manager->WindowAt(manager->zFront == -1 ? -1 : manager->slots[manager->zFront].zNext));
      // The clip is lifted while the notice is open.
      EXPECT_LT(Input.clip.left, -1000);
      EXPECT_GT(Input.clip.right, 1000);
      EXPECT_EQ(manager->modalCount, 1);
    }
    // The press in frame 1 must be ignored and the one in frame 3 must close the notice, hence
    // three frames in all. Clearing the keys at the top of each frame keeps a press from lasting
    // into the next.
    if (n == 1 || n == 3) Input.pressed = KeyMask{1} << 19;
  };
  ShowNotice("ABCDEFGHIJKLMNOPQRST", false, 0, 0);
  Input.pressed = 0;
  EXPECT_EQ(frame.frames, 3);
  // Open sound 0 and close sound 0 are both the decide sound.
  EXPECT_EQ(sounds, (Calls{"0x7000", "0x7000"}));
  ASSERT_NE(seen, nullptr);
  // Twenty characters make a 160x20 client in a 512x320 layer: left is (512 - 160) / 2 = 176 and
  // top is (320 - 20) / 2 = 150. The outer rectangle adds 12 pixels at each side and 4 above and
  // below.
  EXPECT_EQ(seen->client.left, 176);
  EXPECT_EQ(seen->client.top, 150);
  EXPECT_EQ(seen->client.right, 336);
  EXPECT_EQ(seen->client.bottom, 170);
  EXPECT_EQ(seen->outer.left, 164);
  EXPECT_EQ(seen->outer.top, 146);
  EXPECT_EQ(seen->outer.right, 348);
  EXPECT_EQ(seen->outer.bottom, 174);
  EXPECT_EQ(Input.clip.left, 1);
  EXPECT_EQ(Input.clip.bottom, 4);
  EXPECT_EQ(manager->OpenWindowCount(), 0);
}

TEST_F(NoticeTest, ANoticeInsideAnotherModalLoopEndsOnlyItsOwnLoop) {
  // A nonzero count stands for loops already running; it must be 3 again once both notices have
  // closed.
  manager->modalCount = 3;
  frame.onFrame = [](int n) { Input.released = n == 2 ? KeyMask{1} << 24 : 0; };
  ShowNotice("A", true, 0x7001, 0x7002);
  Input.released = 0;
  EXPECT_EQ(frame.frames, 2);
  EXPECT_EQ(sounds, (Calls{"0x7001", "0x7002"}));
  // A close sound of -1 is silence.
  sounds.clear();
  // Restarting the count lets the callback see frame 2 again, whose key release ends the second
  // notice.
  frame.frames = 0;
  ShowNotice("A", false, 0, -1);
  Input.released = 0;
  EXPECT_EQ(sounds, (Calls{"0x7000"}));
  EXPECT_EQ(manager->modalCount, 3);
  EXPECT_FALSE(SnapshotFlag);
  manager->modalCount = 0;
}

}  // namespace
}  // namespace menutest
