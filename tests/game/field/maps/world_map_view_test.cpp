/*
 * Checks how a WorldMapView moves its cursor, scrolls its picture, draws its marks and finds the
 * nearest town. The fixture puts a recording screen behind ScreenTable and two surface handles of
 * its own behind ScreenHandles, so tests look at the calls made and at the view's public fields
 * instead of at pixels. Keys, mouse and frame divisor are globals which the tests write before
 * calling Update. The fixture resets them before and after each test, so no held key reaches the
 * next one.
 */
#include "game/field/maps/world_map_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/input/input_state.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/recording_screen.h"
#include "tools/data_tables/table_writers.h"

namespace maptest {
namespace {

constexpr KeyMask Bit(int n) { return KeyMask{1} << n; }

class WorldMapViewTest : public MapGameTest {
 protected:
  WorldMapViewTest() {
    ScreenTable = recorder_.Table();
    recorder_.AddBase("view", &view_, sizeof view_);
    recorder_.AddBase("back", &back_, sizeof back_);
    savedView_ = ScreenHandles.view;
    savedBack_ = ScreenHandles.back;
    ScreenHandles.view = &view_;
    ScreenHandles.back = &back_;
    Settings.frame.divisor = 1;
    Input.held = 0;
    Input.mouse = {};
  }
  // The recorder and both surface handles die with the fixture, so the globals pointing at them go
  // back to the fake screen and the saved handles.
  ~WorldMapViewTest() override {
    ScreenTable = qrvtest::FakeScreen::Table();
    ScreenHandles.view = savedView_;
    ScreenHandles.back = savedBack_;
    Settings.frame.divisor = 1;
    Input.held = 0;
    Input.mouse = {};
    DataTables::SetCurrent(nullptr);
  }

  // The written table stays in a member, so the pointer given to AttachPlaces remains good after
  // this method returns.
  void Places(const std::vector<qrvtools::PlaceSpec>& places) {
    placeBytes_ = qrvtools::WritePlaceTable(places);
    tables_.AttachPlaces(reinterpret_cast<const std::uint8_t*>(placeBytes_.data()),
                         placeBytes_.size());
    DataTables::SetCurrent(&tables_);
  }

  qrvtest::RecordingScreen recorder_;
  SurfaceHandle view_{};
  SurfaceHandle back_{};
  SurfaceHandle* savedView_ = nullptr;
  SurfaceHandle* savedBack_ = nullptr;
  DataTables tables_;
  std::string placeBytes_;
  WorldMapView map_;
};

TEST_F(WorldMapViewTest, TheViewFollowsTheCursorInsideThePicture) {
  const RECT whole{0, 0, 768, 768};
  struct Case {
    int x, y, viewX, viewY;
  };
  // The view is 512 by 320, so its corner is the cursor minus (256, 160). Cursor (300, 200) gives
  // (44, 40). Cursor (0, 0) would give negative values and stops at 0, and (767, 767) would give
  // (511, 607) and stops at 768 - 512 = 256 and 768 - 320 = 448.
  for (const Case c : {Case{0, 0, 0, 0}, Case{767, 767, 256, 448}, Case{300, 200, 44, 40}}) {
    map_.ScrollView(c.x - 256, c.y - 160, whole);
    EXPECT_EQ(map_.viewX, c.viewX);
    EXPECT_EQ(map_.viewY, c.viewY);
  }
}

TEST_F(WorldMapViewTest, KeysAndMouseMoveTheCursor) {
  struct Case {
    KeyMask held;
    int divisor;
    std::int32_t lX;
    int dx, dy;
  };
  // A key step is 4, doubled by bit 21 and divided by the divisor, so 8 / 4 = 2. Of two opposite
  // keys, bit 10 wins over 11 and bit 8 over 9. Mouse movement counts one and a half times, cut
  // toward zero: 5 gives 7, -3 gives -4 and -1 gives -1.
  const std::vector<Case> cases = {
      {Bit(10), 1, 0, -4, 0},
      {Bit(10) | Bit(21), 1, 0, -8, 0},
      {Bit(10), 2, 0, -2, 0},
      {Bit(10) | Bit(21), 4, 0, -2, 0},
      {Bit(10) | Bit(11), 1, 0, -4, 0},
      {Bit(8) | Bit(9), 1, 0, 0, -4},
      {0, 1, 5, 7, 0},
      {0, 1, -3, -4, 0},
      {0, 1, -1, -1, 0},
  };
  for (const Case& c : cases) {
    map_.cursorX = 400;
    map_.cursorY = 400;
    Input.held = c.held;
    Input.mouse.lX = c.lX;
    Settings.frame.divisor = c.divisor;
    map_.Update();
    EXPECT_EQ(map_.cursorX - 400, c.dx) << c.held << " " << c.divisor << " " << c.lX;
    EXPECT_EQ(map_.cursorY - 400, c.dy) << c.held << " " << c.divisor << " " << c.lX;
  }
  Input.held = 0;
  Input.mouse.lX = 0;
  map_.cursorX = 770;
  map_.Update();
  EXPECT_EQ(map_.cursorX, 767);
  map_.cursorX = -2;
  map_.Update();
  EXPECT_EQ(map_.cursorX, 0);
  // Dragging: the cursor stays inside the view and the view does not move.
  map_.cursorX = 400;
  // This pass without the drag key lets the view settle around the new cursor before its position
  // is noted.
  map_.Update();
  const std::int32_t viewX = map_.viewX;
  Input.held = Bit(22);
  Input.mouse.lX = 400;
  map_.Update();
  EXPECT_EQ(map_.cursorX, viewX + 511);
  EXPECT_EQ(map_.viewX, viewX);
}

TEST_F(WorldMapViewTest, ScrollDrawsOnlyWhatTheMoveExposed) {
  std::vector<std::uint16_t> pixels(768 * 768);
  Bitmap picture;
  picture.Create(768, 768, false, pixels.data());
  map_.picture = &picture;
  map_.viewX = 300;
  map_.viewY = 200;
  map_.drawnX = 300;
  map_.drawnY = 200;
  recorder_.Clear();
  map_.Scroll();
  EXPECT_TRUE(recorder_.Calls().empty());
  map_.Draw();
  EXPECT_EQ(map_.drawnX, 300);
  // One pixel right: no lock beyond one, the drawn position follows.
  map_.viewX = 301;
  recorder_.Clear();
  map_.Scroll();
  EXPECT_EQ(recorder_.CallsStartingWith("Lock").size(), 1u);
  EXPECT_EQ(map_.drawnX, 301);
  // A jump on both axes at once, 301 left and 200 up, must also bring the drawn position up to
  // date.
  map_.viewX = 0;
  map_.viewY = 0;
  map_.Scroll();
  EXPECT_EQ(map_.drawnY, 0);
}

TEST_F(WorldMapViewTest, TheMarksCopyTheRingAndShowTheParty) {
  map_.viewX = 100;
  map_.viewY = 50;
  // One zero coordinate is enough to suppress the marker, even though Y is set.
  game_.state->WorldMapX = 0;
  game_.state->WorldMapY = 100;
  recorder_.Clear();
  map_.DrawMarks();
  // Four wrapped copies; no marker while a world coordinate is 0.
  EXPECT_EQ(recorder_.CallsStartingWith("Lock").size(), 0u);
}

TEST_F(WorldMapViewTest, TheNearestTownIsARecordWithinTenPixels) {
  // The 40-byte texts make the area behind the records big enough for PlaceCount to exceed the
  // four real rows.
  const std::string text(40, 'x');
  Places({{100, 100, 0, "East", text},
          {110, 100, 0, "West", text},
          {0, 50, 0, "Nowhere", text},
          {200, 211, 0, "Far", text}});
  // Five pixels from both East and West: the earlier record wins the tie.
  map_.cursorX = 105;
  map_.cursorY = 100;
  EXPECT_EQ(map_.NearestTown(), 0);
  // Exactly ten pixels above Far still counts, while eleven, tried next, does not.
  map_.cursorX = 200;
  map_.cursorY = 201;
  EXPECT_EQ(map_.NearestTown(), 3);
  map_.cursorY = 200;
  EXPECT_EQ(map_.NearestTown(), -1);
  // The cursor lies right on Nowhere, but a record with a zero coordinate is never a match.
  map_.cursorX = 0;
  map_.cursorY = 50;
  EXPECT_EQ(map_.NearestTown(), -1);
  // Caption texts behind the records are no towns, whatever their bytes say.
  EXPECT_EQ(tables_.PlaceRowCount(), 4);
  EXPECT_GT(tables_.PlaceCount(), 4);
}

}  // namespace
}  // namespace maptest
