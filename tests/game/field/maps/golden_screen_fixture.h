#pragma once

// The golden-frame tests of the maps: a game object in field mode over the in-process screen
// routines of one layout, with a back buffer and a 528 x 336 view surface (the map's ring), and
// the comparison of a part of the back buffer with tests/golden/maps/<name>_<565|555>.ppm.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/golden_image.h"

namespace maptest {

template <class Layout>
class GoldenScreenTest : public MapGameTest {
 protected:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  void SetUp() override {
    fakeHandles_ = ScreenHandles;
    screen::BindInProcess<Layout>(ScreenTable);
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &Ignore, true, false);
    ASSERT_NE(ScreenHandles.screen, nullptr);
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    ScreenHandles.view = ScreenTable.CreateScreen(ScreenHandles.screen, 528, 336, false);
    ASSERT_NE(ScreenHandles.view, nullptr);
    graphicstest::DiscardMessages();
  }
  void TearDown() override {
    if (ScreenHandles.screen == nullptr) return;
    if (ScreenHandles.view != nullptr) ScreenTable.FreeScreen(ScreenHandles.view);
    ScreenTable.FreeScreen(ScreenHandles.back);
    ScreenTable.ExitScreen(ScreenHandles.screen);
    graphicstest::DiscardMessages();
    // The game object frees its view surfaces through the table that made them.
    ScreenHandles = fakeHandles_;
    ScreenTable = qrvtest::FakeScreen::Table();
  }
  static std::intptr_t Ignore(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
  }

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

  ScreenHandleSet fakeHandles_{};
};

}  // namespace maptest
