#pragma once

// A whole battle on the battle fixture, stopped at its first turn frame: the HUD and gauge
// tests look at the running battle's HUD, units and back buffer from inside that frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"

namespace hudtest {

// What the battle holds: party members (characters 0..), enemy placements 0..5 (kind index or
// -1 empty), and enemy kinds by index.
struct HudScene {
  int members = 1;
  std::vector<int> placements{0};
  std::vector<qrvtools::EnemyKindSpec> kinds{qrvtools::FixtureEnemy()};
  bool rgb565 = true;
  // After the data is loaded, before the battle starts.
  std::function<void(qrvtest::BattleFixture&)> beforeRun;
};

inline std::function<void(Battle&)>& HudBody() {
  static std::function<void(Battle&)> body;
  return body;
}

inline void HudTurnFrame(void*) {
  if (HudBody()) {
    const std::function<void(Battle&)> body = HudBody();
    HudBody() = nullptr;
    body(*CurrentBattle);
  }
}

// Runs the battle and calls `body` at its first turn frame; the battle then retreats. The
// battle's result.
inline std::int32_t RunHudScene(const HudScene& scene, std::function<void(Battle&)> body,
                                qrvtest::BattleFixture* outer = nullptr) {
  qrvtest::BattleFixtureOptions options;
  options.rgb565 = scene.rgb565;
  options.party.clear();
  for (int m = 0; m < scene.members; ++m) options.party.push_back({m, m, 0});
  qrvtest::BattleFixture local(options);
  qrvtest::BattleFixture& fixture = outer != nullptr ? *outer : local;
  if (outer != nullptr) fixture.options() = options;
  std::vector<std::uint16_t> files;
  for (std::size_t k = 0; k < scene.kinds.size(); ++k) {
    const auto file = static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile + 0x10 + k);
    fixture.archives().AddEnemyKind(file, scene.kinds[k]);
    files.push_back(file);
  }
  qrvtools::BattleSpec battle =
      qrvtools::EmptyBattle(8, 6, static_cast<std::uint16_t>(scene.members));
  for (std::size_t k = 0; k < files.size(); ++k) {
    qrvtools::SetEnemyKind(battle, static_cast<int>(k), files[k], 1);
  }
  for (std::size_t p = 0; p < scene.placements.size(); ++p) {
    if (scene.placements[p] < 0) continue;
    const auto column = static_cast<std::uint16_t>(28 + 3 * (p % 3));
    const auto row = static_cast<std::uint16_t>(10 + 4 * (p / 3));
    qrvtools::SetPlacement(battle, static_cast<int>(p),
                           {column, row, 2, 4, static_cast<std::uint16_t>(scene.placements[p])});
  }
  fixture.archives().SetBattles({battle});
  fixture.Load();
  if (scene.beforeRun) scene.beforeRun(fixture);
  HudBody() = std::move(body);
  BattleTesting.onTurnFrame = &HudTurnFrame;
  BattleTesting.maxTurnFrames = 2;
  const qrvtest::BattleRunResult run = fixture.Run();
  BattleTesting = BattleTestHooks{};
  HudBody() = nullptr;
  return run.result;
}

// Locks the back buffer for `draw`; false when it cannot be locked.
template <typename Draw>
bool DrawOnBack(Draw draw) {
  LockInfo back;
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return false;
  draw(&back);
  ScreenTable.Unlock(&back);
  return true;
}

// Fills a rectangle of the back buffer with one colour.
inline void FillBack(const RECT& area, std::uint16_t colour) {
  DrawOnBack([&](LockInfo* back) {
    for (std::int32_t y = std::max<std::int32_t>(area.top, 0);
         y < area.bottom && y < static_cast<std::int32_t>(back->height); ++y) {
      for (std::int32_t x = std::max<std::int32_t>(area.left, 0);
           x < area.right && x < static_cast<std::int32_t>(back->width); ++x) {
        back->bits[static_cast<std::size_t>(y) * back->pitch + x] = colour;
      }
    }
  });
}

// A pixel of a loaded picture (in the screen format once prepared); 0 outside it.
inline std::uint16_t PicturePixel(const Bitmap& picture, std::int32_t x, std::int32_t y) {
  LockInfo desc;
  picture.GetDesc(&desc);
  if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(desc.width) ||
      y >= static_cast<std::int32_t>(desc.height)) {
    return 0;
  }
  return desc.bits[static_cast<std::size_t>(y) * desc.pitch + x];
}

// The screen images the tests build: a canvas of the back buffer's pixels in a rectangle.
struct Canvas {
  RECT area;
  std::vector<std::uint16_t> pixels;

  explicit Canvas(const RECT& r, std::uint16_t fill)
      : area(r), pixels(static_cast<std::size_t>(r.right - r.left) * (r.bottom - r.top), fill) {}
  void Set(std::int32_t x, std::int32_t y, std::uint16_t colour) {
    if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) return;
    pixels[static_cast<std::size_t>(y - area.top) * (area.right - area.left) + (x - area.left)] =
        colour;
  }
  // Copies `source` of `picture` with its corner at (x, y).
  void Piece(const Bitmap& picture, std::int32_t x, std::int32_t y, const RECT& source) {
    for (std::int32_t j = source.top; j < source.bottom; ++j) {
      for (std::int32_t i = source.left; i < source.right; ++i) {
        if (i < 0 || j < 0 || i >= picture.width || j >= picture.height) continue;
        Set(x + i - source.left, y + j - source.top, PicturePixel(picture, i, j));
      }
    }
  }
  // The back buffer's pixels of the same rectangle.
  static Canvas FromBack(const RECT& r) {
    Canvas canvas(r, 0);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      for (std::int32_t x = r.left; x < r.right; ++x) {
        canvas.Set(x, y, qrvtest::BattleBackPixel(x, y));
      }
    }
    return canvas;
  }
  // The first differing pixel as text, or empty.
  std::string FirstDifference(const Canvas& other) const {
    const std::int32_t w = area.right - area.left;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (pixels[i] != other.pixels[i]) {
        return "(" + std::to_string(area.left + static_cast<std::int32_t>(i) % w) + ", " +
               std::to_string(area.top + static_cast<std::int32_t>(i) / w) +
               "): " + std::to_string(pixels[i]) + " vs " + std::to_string(other.pixels[i]);
      }
    }
    return {};
  }
};

}  // namespace hudtest
