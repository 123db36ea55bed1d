// The picture view of the game object, over a real kind-2 map and the recording screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/resource_read.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/field/maps/sprite_overlay_map.h"
#include "tests/game/core/world/test_effect.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/recording_screen.h"
#include "tools/sample_data/sample_maps.h"

namespace maptest {
namespace {

constexpr std::uint32_t kSurfaceWidth = 544;
constexpr std::uint32_t kSurfaceHeight = 352;

// The fixture swaps the global ScreenTable and ScreenHandles for a recorder and two handles of its
// own, so a test can read both the calls made and the pixels kept. Locking yields surface_, filled
// with a known pattern, and each test compares that with what game_ holds after opening, redrawing
// or closing the picture.
class PictureViewTest : public MapGameTest {
 protected:
  // The handles are copied in the initializer list, before the body below overwrites the global.
  PictureViewTest() : savedHandles_(ScreenHandles), surface_(kSurfaceWidth * kSurfaceHeight) {
    ScreenTable = recorder_.Table();
    // A registered name lets a recorded pointer argument be compared as Ptr("view") instead of by
    // address.
    recorder_.AddBase("view", &view_, sizeof view_);
    recorder_.AddBase("back", &back_, sizeof back_);
    ScreenHandles.view = &view_;
    ScreenHandles.back = &back_;
    for (std::size_t i = 0; i < surface_.size(); ++i) {
      // The final | 1 keeps every pixel nonzero (i = 0 gives 1), so an all-zero picture cannot
      // have been copied from this surface.
      surface_[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 7) | 1;
    }
    // The lock result points into surface_, so the vector must not be resized afterwards.
    recorder_.SetLockResult(
        LockInfo{nullptr, kSurfaceWidth, kSurfaceHeight, kSurfaceWidth, surface_.data()});
    map_ = ArenaNew<SpriteOverlayMap>();
    map_->Init();
    map_->viewSurface = &view_;
    map_->backSurface = &back_;
    // The chip and composite bytes sit in members and last as long as the fixture; the map file's
    // bytes below live only until the constructor ends.
    chipBytes_ = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
    compositeBytes_ = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());
    AttachMapChips(map_->table, chipBytes_.data(), chipBytes_.size());
    AttachComposites(map_->table, compositeBytes_.data(), compositeBytes_.size());
    const std::vector<std::uint8_t> bytes = qrvtools::BuildMapFile(qrvtools::SampleMapSpec());
    ExpandMapFile(*map_, bytes.data(), bytes.size(), map_->table, kMemoryResource);
    map_->SetScrollBounds(0, 0, 2048, 1600);
    game_.scene = map_;
    // Kind 2 lies outside the sorted kinds 1 and 3. Tests that need those change only this number
    // and keep the same map object.
    game_.sceneKind = 2;
  }
  ~PictureViewTest() override {
    // Both globals refer to members of this fixture, so they are put back before those members are
    // destroyed.
    ScreenTable = qrvtest::FakeScreen::Table();
    ScreenHandles = savedHandles_;
  }

  // The surface's view rectangle as the picture holds it.
  std::vector<std::uint16_t> ViewPixels() const {
    std::vector<std::uint16_t> out;
    for (std::int32_t y = 0; y < 320; ++y) {
      for (std::int32_t x = 0; x < 512; ++x) {
        // Surface rows are 544 pixels apart while the result is packed at 512 a row, so the index
        // needs the surface's own width as well as the view's offset.
        out.push_back(surface_[static_cast<std::size_t>(ViewRect.top + y) * kSurfaceWidth +
                               static_cast<std::size_t>(ViewRect.left + x)]);
      }
    }
    return out;
  }
  std::vector<std::uint16_t> Picture() const {
    // Two pointers select the range constructor, which copies 163840 pixels. A picture must be
    // open, so callers assert pictureView first.
    return {game_.pictureView->pixels, game_.pictureView->pixels + 512 * 320};
  }

  decltype(ScreenHandles) savedHandles_;
  qrvtest::RecordingScreen recorder_;
  SurfaceHandle view_{};
  SurfaceHandle back_{};
  std::vector<std::uint16_t> surface_;
  // This hides the base fixture's map_, which code in the base class goes on using.
  SpriteOverlayMap* map_ = nullptr;
  std::vector<std::uint8_t> chipBytes_;
  std::vector<std::uint8_t> compositeBytes_;
};

TEST_F(PictureViewTest, OpenDrawsTheSceneAndKeepsTheBackBuffersView) {
  worldtest::TestEffects pool{game_};
  pool.Add();
  // Cleared after the effect is added, so that only calls made by opening the picture are counted.
  qrvtest::Log().Clear();
  void* const bottom = ArenaBottom();
  game_.OpenPictureView(0, 0x100000, 0x100082);
  std::vector<std::string> actors;
  for (const std::string& call : qrvtest::Log().Calls()) {
    if (call.starts_with("e0:DrawActors(")) actors.push_back(call);
  }
  ASSERT_EQ(actors.size(), 1u);
  // The mask is logged in decimal, so the call must end in ",0,1048706)".
  EXPECT_TRUE(actors[0].ends_with(",0," + std::to_string(0x100082) + ")")) << actors[0];
  EXPECT_EQ(game_.pictureViewValue, 0x100000);
  EXPECT_EQ(game_.pictureViewMask, 0x100082);
  EXPECT_EQ(game_.pictureGrey, 0);
  // No grey level equals -1, so the next frame sees a change even at grey 0.
  EXPECT_EQ(game_.pictureGreyShown, -1);
  EXPECT_EQ(game_.pictureViewMark, bottom);
  const std::int32_t full[4] = {0, 0, 512, 320};
  EXPECT_TRUE(std::equal(full, full + 4, game_.pictureRect));
  ASSERT_NE(game_.pictureView, nullptr);
  EXPECT_EQ(Picture(), ViewPixels());
  // Screen-format pixels stay as they are outside the sorted kinds.
  EXPECT_TRUE(recorder_.CallsStartingWith("RestorePixel").empty());
}

TEST_F(PictureViewTest, TheSortedKindsKeepTheirPictureInRgb555) {
  for (const std::uint32_t kind : {1u, 3u}) {
    SCOPED_TRACE(kind);
    game_.sceneKind = kind;
    // Without this the calls recorded for kind 1 would satisfy the check for kind 3.
    recorder_.Clear();
    game_.OpenPictureView(0, 0, 0);
    EXPECT_FALSE(recorder_.CallsStartingWith("RestorePixel").empty());
    game_.ClosePictureView();
  }
}

TEST_F(PictureViewTest, AnUnreadableBackBufferGivesABlackPicture) {
  recorder_.FailLock(true);
  game_.OpenPictureView(0, 0, 0);
  ASSERT_NE(game_.pictureView, nullptr);
  EXPECT_EQ(Picture(), std::vector<std::uint16_t>(512 * 320, 0));
}

TEST_F(PictureViewTest, OpeningTwiceKeepsOneBlockAndClosingGivesItBack) {
  void* const bottom = ArenaBottom();
  game_.OpenPictureView(0, 0, 0);
  void* const afterOne = ArenaBottom();
  game_.OpenPictureView(0, 0, 0);
  EXPECT_EQ(ArenaBottom(), afterOne);
  // The second opening must not move the mark up to the raised bottom, or closing would leave the
  // block taken.
  EXPECT_EQ(game_.pictureViewMark, bottom);
  game_.ClosePictureView();
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_EQ(game_.pictureView, nullptr);
  EXPECT_EQ(game_.pictureViewMark, nullptr);
}

TEST_F(PictureViewTest, ClosingWithoutAnOpenPictureLeavesTheArenaAlone) {
  // Something the scene holds above the bottom must survive the extra closes.
  auto* held = static_cast<std::uint8_t*>(ArenaAlloc(64));
  std::fill(held, held + 64, std::uint8_t{0x5A});
  void* const bottom = ArenaBottom();
  // The mark is still null here, so there is no level to go back to.
  game_.ClosePictureView();
  EXPECT_EQ(ArenaBottom(), bottom);
  game_.OpenPictureView(0, 0, 0);
  game_.ClosePictureView();
  game_.ClosePictureView();
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_EQ(std::count(held, held + 64, std::uint8_t{0x5A}), 64);
}

// A battle action that begins while another's spotlight is up takes its memory above the
// picture; closing the picture then must not give that memory back with it.
TEST_F(PictureViewTest, ClosingKeepsWhatWasTakenAboveThePicture) {
  void* const bottom = ArenaBottom();
  game_.OpenPictureView(0, 0, 0);
  auto* held = static_cast<std::uint8_t*>(ArenaAlloc(64));
  std::fill(held, held + 64, std::uint8_t{0x5A});
  void* const above = ArenaBottom();
  game_.ClosePictureView();
  EXPECT_EQ(game_.pictureView, nullptr);
  // The picture's block stays taken beneath the held bytes, because lowering the bottom to the
  // mark would release both.
  EXPECT_EQ(ArenaBottom(), above);
  // The next picture is taken above the held block, not over it.
  game_.OpenPictureView(0, 0, 0);
  EXPECT_EQ(game_.pictureViewMark, above);
  game_.ClosePictureView();
  EXPECT_EQ(ArenaBottom(), above);
  EXPECT_EQ(std::count(held, held + 64, std::uint8_t{0x5A}), 64);
  // The picture's block goes back with the mark below it.
  ArenaRelease(bottom);
}

TEST_F(PictureViewTest, TheGreyIsSubtractedOncePerChangeOutsideTheSortedKinds) {
  game_.OpenPictureView(0, 0, 0);
  // Grey 5 takes 5 off each channel; a level past 31 (a battle dims to 60) stays at 31.
  const struct {
    std::int32_t grey;
    // 0x421 has a one in each five-bit channel, so multiplying spreads a level over all three: 5
    // gives 0x14A5 and 31 gives 0x7FFF.
    std::int32_t colour;
  } greys[] = {{5, 5 * 0x421}, {37, 31 * 0x421}, {60, 31 * 0x421}};
  for (const auto [grey, colour] : greys) {
    game_.pictureGrey = grey;
    recorder_.Clear();
    // Called directly, this draws each time, even for 60 after 37, where the clamped colour is the
    // same.
    game_.RedrawPictureGrey();
    const auto calls = recorder_.CallsStartingWith("SubCompose");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], qrvtest::Int(0));
    EXPECT_EQ(calls[0].args[2], qrvtest::Int(0));
    EXPECT_EQ(calls[0].args.back(), qrvtest::Int(colour));
    EXPECT_EQ(recorder_.Calls().front().name, "Lock");
    EXPECT_EQ(recorder_.Calls().front().args[0], qrvtest::Ptr("view"));
    // The subtraction must not leave its draw mode behind on the picture.
    EXPECT_EQ(game_.pictureView->drawMode, kDrawNormal);
  }
  // Through the frame: grey 0, 5, 5, 9 draws on the first, second and fourth frame.
  std::size_t draws = 0;
  // The frame redraws only when pictureGrey differs from pictureGreyShown, so the value left by
  // the direct calls above is reset first.
  game_.pictureGreyShown = -1;
  for (const std::int32_t grey : {0, 5, 5, 9}) {
    game_.pictureGrey = grey;
    recorder_.Clear();
    game_.DrawFrame(0, 0);
    draws += recorder_.CallsStartingWith("SubCompose").size();
  }
  EXPECT_EQ(draws, 3u);
  // The sorted kinds, no picture and a failed lock draw nothing.
  game_.sceneKind = 3;
  recorder_.Clear();
  game_.RedrawPictureGrey();
  // A sorted kind returns before locking anything, whereas the failed lock below is itself a
  // recorded call, so there only SubCompose is checked.
  EXPECT_TRUE(recorder_.Calls().empty());
  game_.sceneKind = 2;
  recorder_.FailLock(true);
  game_.RedrawPictureGrey();
  EXPECT_TRUE(recorder_.CallsStartingWith("SubCompose").empty());
  // Locking works again, so the missing picture is the sole reason for the last silence.
  recorder_.FailLock(false);
  game_.ClosePictureView();
  recorder_.Clear();
  game_.RedrawPictureGrey();
  EXPECT_TRUE(recorder_.Calls().empty());
}

}  // namespace
}  // namespace maptest
