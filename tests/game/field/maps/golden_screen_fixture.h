#pragma once

// The golden-frame tests of the maps: the in-process screen routines of one layout with a back
// buffer and a 528 x 336 view surface (the map's ring), a game object in field mode over them,
// and the comparison of parts of the back buffer with tests/golden/maps/<name>_<565|555>.ppm.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/golden_image.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace maptest {

// The screen table bound to the in-process routines of one layout for the object's lifetime,
// with an open screen whose back surface is the game's (the cursor calls stay the world's:
// the pointer is the input state's). `withView` adds the 528 x 336 view surface; without it the
// game makes its own view surfaces, and they are freed here too.
template <class Layout>
class InProcessScreen {
 public:
  explicit InProcessScreen(bool withView) : saved_(ScreenHandles) {
    const auto getCurPos = ScreenTable.GetCurPos;
    const auto setCurPos = ScreenTable.SetCurPos;
    screen::BindInProcess<Layout>(ScreenTable);
    ScreenTable.GetCurPos = getCurPos;
    ScreenTable.SetCurPos = setCurPos;
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &Ignore, true, false);
    if (ScreenHandles.screen == nullptr) return;
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    ScreenHandles.front = nullptr;
    ScreenHandles.layer = nullptr;
    ScreenHandles.view = nullptr;
    if (withView)
      ScreenHandles.view = ScreenTable.CreateScreen(ScreenHandles.screen, 528, 336, false);
    graphicstest::DiscardMessages();
  }
  ~InProcessScreen() {
    if (ScreenHandles.screen != nullptr) {
      if (ScreenHandles.layer != nullptr) ScreenTable.FreeScreen(ScreenHandles.layer);
      if (ScreenHandles.view != nullptr) ScreenTable.FreeScreen(ScreenHandles.view);
      ScreenTable.FreeScreen(ScreenHandles.back);
      ScreenTable.ExitScreen(ScreenHandles.screen);
      graphicstest::DiscardMessages();
    }
    // The game object frees its view surfaces through the table that made them.
    ScreenHandles = saved_;
    ScreenTable = qrvtest::FakeScreen::Table();
  }
  InProcessScreen(const InProcessScreen&) = delete;
  InProcessScreen& operator=(const InProcessScreen&) = delete;

  bool Open() const { return ScreenHandles.screen != nullptr && ScreenHandles.back != nullptr; }

 private:
  static std::intptr_t Ignore(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
  }

  ScreenHandleSet saved_;
};

// Compares parts of the back buffer with the golden images of one layout.
template <class Layout>
class GoldenFrames {
 public:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  static std::filesystem::path GoldenFile(const std::string& name) {
    return std::filesystem::path(QRV_GOLDEN_DIR) / "maps" /
           (name + (kRgb565 ? "_565.ppm" : "_555.ppm"));
  }

  // The back buffer's pixels inside `area`, row by row.
  static std::vector<std::uint16_t> BackPixels(const RECT& area) {
    std::vector<std::uint16_t> pixels;
    LockInfo back{};
    if (!ScreenTable.Lock(ScreenHandles.back, &back)) return pixels;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
      const std::uint16_t* row = back.bits + static_cast<std::size_t>(y) * back.pitch;
      pixels.insert(pixels.end(), row + area.left, row + area.right);
    }
    ScreenTable.Unlock(&back);
    return pixels;
  }

  // Compares the back buffer's `area` with the golden image `name` of this layout.
  static ::testing::AssertionResult BackMatches(const std::string& name, const RECT& area) {
    const std::vector<std::uint16_t> pixels = BackPixels(area);
    if (pixels.empty()) return ::testing::AssertionFailure() << "the back buffer does not lock";
    const int width = area.right - area.left;
    return ImageMatches(name, pixels, width);
  }

  // Compares pixels `width` a row (a strip of several frames, say) with the golden image `name`.
  static ::testing::AssertionResult ImageMatches(const std::string& name,
                                                 const std::vector<std::uint16_t>& pixels,
                                                 int width) {
    const qrvtest::Image16 image{pixels.data(), width, static_cast<int>(pixels.size()) / width,
                                 width, kRgb565};
    return qrvtest::MatchesGolden(image, GoldenFile(name));
  }
};

// The sample sorted map set on a map of the frame tests, drawn into the screen's view and back
// buffer; the chip files stay here while the map reads its chips from them.
struct SampleSortedFiles {
  std::vector<std::uint8_t> chips = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
  std::vector<std::uint8_t> composites = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());

  void Attach(SortedTileMap& map) {
    const std::vector<std::uint8_t> bytes = qrvtools::BuildMapFile(qrvtools::SampleMapSpec());
    AttachMapChips(map.table, chips.data(), chips.size());
    AttachComposites(map.table, composites.data(), composites.size());
    ExpandMapFile(map, bytes.data(), bytes.size(), map.table, 0x3001);
    map.SetScrollBounds(0, 0, 2048, 1600);
    map.viewSurface = ScreenHandles.view;
    map.backSurface = ScreenHandles.back;
  }
};

// A game object in field mode (the map tests' one) over the in-process screen with a view.
template <class Layout>
class GoldenScreenTest : public MapGameTest, public GoldenFrames<Layout> {
 protected:
  void SetUp() override {
    screen_.emplace(true);
    ASSERT_TRUE(screen_->Open());
    ASSERT_NE(ScreenHandles.view, nullptr);
  }
  void TearDown() override { screen_.reset(); }

  std::optional<InProcessScreen<Layout>> screen_;
};

}  // namespace maptest
