/*
 * Runs a SpriteOverlayMap on a recording screen and checks what a frame does and in which order.
 * The fixture builds sample chip, composite and map data, attaches them to the map and makes it
 * the game's scene. FrameSteps then draws one frame and turns the effect log and the recorded
 * screen calls into a list of steps and two counters. Later tests look at the map made for scene
 * kind 2, at the chips converted ahead of drawing, and at the rectangles of the stretched picture.
 */
#include "game/field/maps/sprite_overlay_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/resource_read.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/scene_maps.h"
#include "tests/game/core/world/test_effect.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/recording_screen.h"
#include "tools/sample_data/sample_maps.h"

namespace maptest {
namespace {

class SpriteOverlayMapTest : public MapGameTest {
 protected:
  // The recording table goes in first, so that screen calls made from here on reach the recorder.
  // The chip and composite tables are attached before ExpandMapFile, which is handed map_->table.
  // Their bytes are members and last as long as the fixture, while the map file's bytes are a
  // local that ends with the constructor.
  SpriteOverlayMapTest() {
    ScreenTable = recorder_.Table();
    // Naming the two surfaces lets a recorded pointer be reported by name, so a lock of view_
    // appears as "Lock view".
    recorder_.AddBase("view", &view_, sizeof view_);
    recorder_.AddBase("back", &back_, sizeof back_);
    map_ = ArenaNew<SpriteOverlayMap>();
    map_->Init();
    map_->viewSurface = &view_;
    map_->backSurface = &back_;
    game_.scene = map_;
    chipBytes_ = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
    compositeBytes_ = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());
    AttachMapChips(map_->table, chipBytes_.data(), chipBytes_.size());
    AttachComposites(map_->table, compositeBytes_.data(), compositeBytes_.size());
    const std::vector<std::uint8_t> bytes = qrvtools::BuildMapFile(qrvtools::SampleMapSpec());
    ExpandMapFile(*map_, bytes.data(), bytes.size(), map_->table, kMemoryResource);
    map_->SetScrollBounds(0, 0, 2048, 1600);
  }
  // ScreenTable is global, so it must stop pointing at recorder_ before that member is destroyed.
  ~SpriteOverlayMapTest() override { ScreenTable = qrvtest::FakeScreen::Table(); }

  // The effect passes and the surface locks of one frame, in order.
  std::vector<std::string> FrameSteps(bool zoomed) {
    qrvtest::Log().Clear();
    recorder_.Clear();
    if (zoomed) {
      map_->DrawFrameZoomed(0, 0);
    } else {
      map_->DrawFrame(0, 0);
    }
    // The two logs are joined one after the other. The result orders the effect passes among
    // themselves and the locks among themselves, but it says nothing about a pass relative to a
    // lock.
    std::vector<std::string> steps;
    for (const std::string& call : qrvtest::Log().Calls()) {
      // The prefix "e0:" is three characters long, so substr(3) leaves the bare call. DrawActors
      // is shortened to "actors", which keeps its arguments out of the comparison.
      if (call.starts_with("e0:"))
        steps.push_back(call.starts_with("e0:DrawActors(") ? "actors" : call.substr(3));
    }
    for (const qrvtest::RecordedCall& call : recorder_.Calls()) {
      if (call.name == "Lock") steps.push_back("Lock " + call.args[0].base);
      // These counters add up over calls of FrameSteps and are not reset here, so a test that
      // checks them should draw one frame. A BltStretch counts as a copy too, because it starts
      // with "Blt".
      if (call.name.starts_with("DrawMapChipCv")) ++composed_;
      if (call.name.starts_with("Blt")) ++copies_;
    }
    return steps;
  }

  qrvtest::RecordingScreen recorder_;
  SurfaceHandle view_{};
  SurfaceHandle back_{};
  SpriteOverlayMap* map_ = nullptr;
  std::vector<std::uint8_t> chipBytes_;
  std::vector<std::uint8_t> compositeBytes_;
  std::size_t composed_ = 0;
  std::size_t copies_ = 0;
};

TEST_F(SpriteOverlayMapTest, TheFrameComposesTheMapThenDrawsTheSpritesOverIt) {
  worldtest::TestEffects pool{game_};
  pool.Add();
  game_.hotActor = 0;
  const std::vector<std::string> steps = FrameSteps(false);
  const std::vector<std::string> expected = {"DrawBeforeMap()", "DrawAfterMap()", "actors",
                                             "DrawLast()",      "Lock view",      "Lock back",
                                             "Lock back"};
  EXPECT_EQ(steps, expected);
  // One compose call for each tile of the window: 33 columns * 21 rows = 693.
  EXPECT_EQ(composed_, 693u);
  EXPECT_GE(copies_, 1u);
  // The frame uses up hotActor: it was 0 before drawing and must be -1 afterwards, so a mark does
  // not carry over into the next frame.
  EXPECT_EQ(game_.hotActor, -1);
  // The actors are sprites of the game, not nodes of the tile lists.
  EXPECT_EQ(map_->droppedNodes, 0u);
}

TEST_F(SpriteOverlayMapTest, ACoveringEffectSkipsTheMapLayerButNotTheSprites) {
  worldtest::TestEffects pool{game_};
  pool.Add();
  game_.mapEffectFlags = 1;
  game_.hotActor = 0;
  const std::vector<std::string> steps = FrameSteps(false);
  // Compared with the plain frame, DrawAfterMap() and the view lock are gone, while both back
  // locks stay.
  const std::vector<std::string> expected = {"DrawBeforeMap()", "actors", "DrawLast()", "Lock back",
                                             "Lock back"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(composed_, 0u);
  EXPECT_EQ(copies_, 0u);
  EXPECT_EQ(game_.hotActor, -1);
}

TEST_F(SpriteOverlayMapTest, AnEffectThatDrewTheActorsStillLeavesTheMarkAndOverlays) {
  worldtest::TestEffects pool{game_};
  pool.Add().drawsActors = true;
  game_.hotActor = 0;
  // The steps are ignored here. The reset of hotActor is the sign that the mark was still handled.
  FrameSteps(false);
  EXPECT_EQ(game_.hotActor, -1);
}

TEST_F(SpriteOverlayMapTest, AFailedViewLockSkipsOnlyTheCompose) {
  worldtest::TestEffects pool{game_};
  pool.Add();
  recorder_.FailLock(true);
  // A failed lock is still recorded, so the steps equal those of the plain frame. Only the zero
  // compose count shows the difference.
  const std::vector<std::string> steps = FrameSteps(false);
  const std::vector<std::string> expected = {"DrawBeforeMap()", "DrawAfterMap()", "actors",
                                             "DrawLast()",      "Lock view",      "Lock back",
                                             "Lock back"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(composed_, 0u);
}

TEST_F(SpriteOverlayMapTest, TheZoomedFrameStretchesThePictureAndDrawsTheActors) {
  worldtest::TestEffects pool{game_};
  pool.Add();
  game_.hotActor = 2;
  // The picture rectangle is as large as the view, 512 by 320, so this frame is stretched at a
  // scale of one.
  game_.pictureRect[0] = 0;
  game_.pictureRect[1] = 0;
  game_.pictureRect[2] = 512;
  game_.pictureRect[3] = 320;
  const std::vector<std::string> steps = FrameSteps(true);
  const std::vector<std::string> expected = {"DrawBeforeMap()", "DrawAfterMap()", "actors",
                                             "DrawLast()", "Lock back"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(composed_, 0u);
  EXPECT_EQ(recorder_.CallsStartingWith("BltStretch").size(), 1u);
  // The mark belongs to the normal frame only.
  EXPECT_EQ(game_.hotActor, 2);
}

TEST_F(SpriteOverlayMapTest, KindTwoScenesGetThisMapWithItsTileServices) {
  Map* map = NewSceneMap(2, POINT{0, 0});
  ASSERT_NE(map, nullptr);
  EXPECT_NE(dynamic_cast<SpriteOverlayMap*>(map), nullptr);
  EXPECT_EQ(map->AsSortedTileMap(),
            static_cast<SortedTileMap*>(static_cast<SpriteOverlayMap*>(map)));
  const auto* overlay = static_cast<SpriteOverlayMap*>(map);
  // The same 2048 is the number of actor chips that ConvertPixels prepares in the next test.
  EXPECT_EQ(overlay->characterChipCount, 2048);
  EXPECT_EQ(overlay->drawActorsFlag, 1);
}

TEST_F(SpriteOverlayMapTest, ThePreparedSetsAreTheCommonActorAndMarkChips) {
  // Owns the storage that its ChipSet is attached to, so it must outlive each use of the set.
  // Setting chipCount to the capacity makes every slot count as a chip.
  struct Set {
    std::vector<SpriteChip> chips;
    std::vector<ChipPattern> patterns{1};
    ChipSet set;
    explicit Set(std::int32_t capacity) : chips(static_cast<std::size_t>(capacity)) {
      set.Attach(chips.data(), patterns.data(), capacity, 1);
      set.chipCount = capacity;
    }
  };
  Set common{3};
  // Two chips more than the limit of 2,048, so indexes 2048 and 2049 show that conversion stops
  // there.
  Set actors{2050};
  Set marks{2};
  // The replacement sets are locals of this test, so the game's own pointers must be back in place
  // before they go out of scope.
  ChipSet* const saved[3] = {game_.commonChips, game_.actorChips, game_.markChips};
  game_.commonChips = &common.set;
  game_.actorChips = &actors.set;
  game_.markChips = &marks.set;
  map_->ConvertPixels();
  for (std::int32_t k = 0; k < 3; ++k) EXPECT_TRUE(common.set.convertedChips.IsConverted(k));
  for (std::int32_t k = 0; k < 2; ++k) EXPECT_TRUE(marks.set.convertedChips.IsConverted(k));
  EXPECT_TRUE(actors.set.convertedChips.IsConverted(0));
  EXPECT_TRUE(actors.set.convertedChips.IsConverted(2047));
  EXPECT_FALSE(actors.set.convertedChips.IsConverted(2048));
  EXPECT_FALSE(actors.set.convertedChips.IsConverted(2049));
  // An actor set smaller than 2,048 chips is prepared whole rather than refused.
  Set few{5};
  game_.actorChips = &few.set;
  map_->ConvertPixels();
  EXPECT_TRUE(few.set.convertedChips.IsConverted(4));
  game_.commonChips = saved[0];
  game_.actorChips = saved[1];
  game_.markChips = saved[2];
}

// ---- The stretched picture ----------------------------------------------------------------

class PictureViewStretchTest : public SpriteOverlayMapTest {
 protected:
  // The global handles are copied before they are overwritten. The surfaces belong to the base
  // fixture, so they already exist here and still exist when the destructor puts the copy back.
  PictureViewStretchTest() : savedHandles_(ScreenHandles) {
    ScreenHandles.view = &view_;
    ScreenHandles.back = &back_;
  }
  ~PictureViewStretchTest() override { ScreenHandles = savedHandles_; }

  decltype(ScreenHandles) savedHandles_;
};

TEST_F(PictureViewStretchTest, TheRectangleIsScaledOverTheViewIn64Bits) {
  // The expected destinations are absolute screen positions and hold only for a view whose corner
  // is at (16, 16), hence the fatal checks.
  ASSERT_EQ(ViewRect.left, 16);
  ASSERT_EQ(ViewRect.top, 16);
  using qrvtest::Ptr;
  using qrvtest::Rect;
  // The third case is 1024 by 640, twice the view, so the scale is one half. Its left edge lies
  // 256 pixels outside the source, which moves the destination to 16 + 256 / 2 = 144, and the
  // right edge becomes 16 + (512 + 256) / 2 = 400. Among the undrawn cases are an empty width, an
  // empty height and a rectangle starting at 600, past the 512 source columns.
  const struct {
    std::int32_t rect[4];
    bool drawn;
    RECT source;
    RECT destination;
  } cases[] = {
      {{0, 0, 512, 320}, true, {0, 0, 512, 320}, {16, 16, 528, 336}},
      {{128, 80, 384, 240}, true, {128, 80, 384, 240}, {16, 16, 528, 336}},
      {{-256, -160, 768, 480}, true, {0, 0, 512, 320}, {144, 96, 400, 256}},
      {{0, 0, 2'000'000'000, 320}, true, {0, 0, 512, 320}, {16, 16, 528, 336}},
      {{-5'000'000, -5'000'000, 512, 320}, false, {}, {}},
      {{256, 0, 256, 320}, false, {}, {}},
      {{10, 50, 20, 50}, false, {}, {}},
      {{600, 0, 700, 320}, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3]);
    for (int i = 0; i < 4; ++i) game_.pictureRect[i] = c.rect[i];
    recorder_.Clear();
    game_.DrawPictureView();
    const auto calls = recorder_.CallsStartingWith("BltStretch");
    if (!c.drawn) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    const qrvtest::RecordedCall expected{
        "BltStretch",
        {Ptr("back"),
         Rect(c.destination.left, c.destination.top, c.destination.right, c.destination.bottom),
         Ptr("view"), Rect(c.source.left, c.source.top, c.source.right, c.source.bottom)}};
    EXPECT_EQ(calls[0], expected);
  }
}

}  // namespace
}  // namespace maptest
