/*
 * Checks a bounded list of rectangle pointers, the starting value of the view rectangle, and the
 * step that brings the view over from the previous frame. The list, the settings and the screen
 * table are globals, so each test that changes them first sets up the state it needs. The calls of
 * the last part go to a fake screen table, whose log gives their order.
 */
#include "game/core/graphics/sync_rects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "tests/game/core/fake_tables.h"

namespace {

using qrvtest::FakeScreen;
using qrvtest::Log;

TEST(AddSyncRect, RegistersEachPointerOnce) {
  SyncRectList = SyncRectSet{};
  const RECT a{0, 0, 1, 1};
  const RECT b{0, 0, 2, 2};
  AddSyncRect(&a);
  AddSyncRect(&b);
  // Compared by address, not by content: the next test adds 32 rectangles with equal contents and
  // all of them count.
  AddSyncRect(&a);
  EXPECT_EQ(SyncRectList.count, 2);
  EXPECT_EQ(SyncRectList.rects[0], &a);
  EXPECT_EQ(SyncRectList.rects[1], &b);
}

// A write past the list would hit the global's red zone in the sanitizer build.
TEST(AddSyncRect, IgnoresRectanglesBeyondThirtyTwo) {
  SyncRectList = SyncRectSet{};
  RECT rects[40] = {};
  for (RECT& rect : rects) AddSyncRect(&rect);
  EXPECT_EQ(SyncRectList.count, SyncRectSet::kCapacity);
  // Of the 40 offered, the first 32 stay in order and the last 8 are dropped without disturbing
  // them.
  for (int i = 0; i < SyncRectSet::kCapacity; ++i) EXPECT_EQ(SyncRectList.rects[i], &rects[i]);
  // Emptied, the list takes rectangles again.
  SyncRectList.count = 0;
  AddSyncRect(&rects[39]);
  EXPECT_EQ(SyncRectList.rects[0], &rects[39]);
}

TEST(ViewRect, StartsAsTheFieldView) {
  EXPECT_EQ(ViewRect.left, 16);
  EXPECT_EQ(ViewRect.top, 16);
  EXPECT_EQ(ViewRect.right, 528);
  EXPECT_EQ(ViewRect.bottom, 336);
}

TEST(SyncViewRect, WorksOnlyWithFrameSync) {
  FakeScreen::Reset();
  ScreenTable = FakeScreen::Table();
  ScreenHandles.screen = FakeScreen::record;
  ScreenHandles.back = &FakeScreen::back;

  Settings.frame = {false, 1};
  SyncViewRect();
  EXPECT_TRUE(Log().Calls().empty());

  Settings.frame = {true, 2};
  SyncViewRect();
  // The copy of the view comes before the lock on the back buffer, and that lock is released at
  // once.
  EXPECT_EQ(Log().Calls(),
            (std::vector<std::string>{"SyncPrevFrame 16,16,528,336", "Lock back", "Unlock back"}));
  ScreenTable = {};
  ScreenHandles = ScreenHandleSet{};
}

}  // namespace
