// The place-name caption: placement, its timed close by the game's caption mode, and what
// else closes it.
#include "game/menus/place_name_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/data/data_tables.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/stderr_capture.h"

namespace menutest {
namespace {

class CaptionTest : public MenuTest {
 protected:
  CaptionTest() {
    // The game makes a manager of its own; the test's stays the one windows reach.
    WindowManager::SetInstance(manager);
    game_.placeNameMode = 0;
    game_.state->Time = 1000;
  }

  // The one caption on the open list, or null.
  PlaceNameWindow* Caption() const {
    return manager->openHead >= 0
               ? static_cast<PlaceNameWindow*>(manager->WindowAt(manager->openHead))
               : nullptr;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      game_.state->Time += 256;
      manager->Tick();
    }
  }

  worldtest::TestGame game_;
};

TEST_F(CaptionTest, ASixteenByteNameIsCentredNearTheTopOfTheView) {
  manager->frameStyle = 3;
  PlaceNameWindow* caption = NewWindow<PlaceNameWindow>("ABCDEFGHIJKLMNOPQRST");
  OpenWindow(caption);
  // Cut at 16 bytes: 128 pixels centred in 512.
  EXPECT_STREQ(caption->name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(caption->client.left, 192);
  EXPECT_EQ(caption->client.top, 80);
  EXPECT_EQ(caption->client.right, 320);
  EXPECT_EQ(caption->client.bottom, 100);
  EXPECT_EQ(caption->outer.left, 180);
  EXPECT_EQ(caption->outer.top, 76);
  EXPECT_EQ(caption->outer.right, 332);
  EXPECT_EQ(caption->outer.bottom, 104);
  EXPECT_FALSE(caption->opaque);
  EXPECT_EQ(manager->slots[caption->Slot()].translucent, 1);
  EXPECT_EQ(caption->frameStyle, 3);
  EXPECT_EQ(manager->focus, caption->Slot());
  CloseWindow(caption);
  manager->Tick();
}

TEST_F(CaptionTest, TheCaptionModeDecidesWhenItCloses) {
  struct Case {
    std::int32_t mode;
    std::uint32_t start;
    int closedOn;  // the frame it closes on; -1 never within the run
  };
  // 46080 units are 180 frames of 256; the clock may wrap meanwhile.
  for (const Case c :
       {Case{0, 1000, 180}, Case{0, 0xFFFFFF00u, 180}, Case{2, 1000, 2}, Case{1, 1000, -1}}) {
    game_.placeNameMode = c.mode;
    game_.state->Time = c.start;
    OpenPlaceNameCaption();
    ASSERT_NE(Caption(), nullptr);
    // The frame it opens in gives it no FocusTick.
    Frames(1);
    int frames = 1;
    while (Caption() != nullptr && frames < 400) {
      Frames(1);
      ++frames;
    }
    if (c.closedOn < 0) {
      EXPECT_NE(Caption(), nullptr);
      // Back to mode 0 long after three seconds: closed on the next frame.
      game_.placeNameMode = 0;
      Frames(1);
      EXPECT_EQ(Caption(), nullptr);
    } else {
      EXPECT_EQ(frames, c.closedOn) << c.mode << " " << c.start;
    }
  }
}

TEST_F(CaptionTest, AnotherWindowTakingTheFocusOrMessage88ClosesIt) {
  OpenPlaceNameCaption();
  ASSERT_NE(Caption(), nullptr);
  const std::int32_t caption = Caption()->Slot();
  const std::int32_t other = OpenLog("menu");
  manager->SetFocus(other);
  EXPECT_TRUE(manager->slots[caption].closing);
  CloseWindow(At(other));
  manager->Tick();
  EXPECT_EQ(manager->OpenWindowCount(), 0);

  OpenPlaceNameCaption();
  const std::int32_t menu = OpenLog("menu");
  manager->SetFocus(menu);
  manager->Tick();
  OpenPlaceNameCaption();
  manager->SetFocus(menu);
  manager->SendMessage(-1, -1, 88, 0);
  manager->Tick();
  EXPECT_EQ(manager->OpenWindowCount(), 1);
  CloseWindow(At(menu));
  manager->Tick();
}

TEST_F(CaptionTest, ATownNumberOutsideThePlaceTableOpensNothing) {
  for (const std::int32_t town : {DataTables::Current()->PlaceCount(), -1, 1 << 30}) {
    game_.state->TownNo = town;
    OpenPlaceNameCaption();
    EXPECT_EQ(manager->OpenWindowCount(), 0) << town;
  }
  // No free slot: nothing either.
  game_.state->TownNo = 0;
  std::vector<std::int32_t> slots;
  for (int i = 0; i < kWindowSlots; ++i) slots.push_back(OpenLog("w"));
  qrvtest::StderrCapture quiet;
  OpenPlaceNameCaption();
  EXPECT_EQ(manager->OpenWindowCount(), kWindowSlots);
  for (std::int32_t slot : slots) CloseWindow(At(slot));
  manager->Tick();
}

}  // namespace
}  // namespace menutest
