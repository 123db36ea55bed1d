// The whole-screen flash in a running battle: the field view shows the flash colour instead of
// the map and its units, and what lies outside the view (panels, windows) still draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"

namespace {

constexpr std::uint16_t kFlashColour = 0x03E0;

// Turns the flash on at the first turn frame; the test turns it off once it was seen.
int flashTurnFrames = 0;
void FlashOnTurnFrame(void*) {
  if (++flashTurnFrames > 1) return;
  Game& game = *Game::Instance();
  game.screenFlash = 1;
  game.screenFlashColour = kFlashColour;
}

// Every 8th pixel inside or outside the field view (16, 16)-(528, 336).
std::vector<std::uint16_t> FlashSamples(bool inside) {
  std::vector<std::uint16_t> samples;
  for (int y = 0; y < 480; y += 8) {
    for (int x = 0; x < 640; x += 8) {
      const bool inView = x >= 16 && x < 528 && y >= 16 && y < 336;
      if (inView == inside) samples.push_back(qrvtest::BattleBackPixel(x, y));
    }
  }
  return samples;
}

TEST(ScreenFlashBattleTest, TheFlashFillsTheViewAndLeavesThePanels) {
  qrvtest::BattleFixture fixture;
  fixture.Load();
  flashTurnFrames = 0;
  BattleTesting.onTurnFrame = &FlashOnTurnFrame;
  BattleTesting.maxTurnFrames = 4;
  std::vector<std::uint16_t> outsideBefore;
  std::vector<std::uint16_t> inside;
  std::vector<std::uint16_t> outside;
  std::uint16_t converted = 0;
  fixture.onPresent = [&] {
    Game& game = *Game::Instance();
    if (game.screenFlash == 0 && inside.empty()) outsideBefore = FlashSamples(false);
    if (game.screenFlash != 0 && inside.empty()) {
      converted = game.screenFlashColour;
      ScreenTable.ConvertPixel(ScreenHandles.screen, &converted, 1);
      inside = FlashSamples(true);
      outside = FlashSamples(false);
      game.screenFlash = 0;
    }
  };
  fixture.Run();
  ASSERT_FALSE(inside.empty());
  ASSERT_EQ(outside.size(), outsideBefore.size());
  // The gauges and markers of the battle's layer pass may cover a few view pixels.
  std::size_t filled = 0;
  for (const std::uint16_t pixel : inside) filled += pixel == converted ? 1 : 0;
  EXPECT_GT(filled, inside.size() * 9 / 10);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < outside.size(); ++i) kept += outside[i] == outsideBefore[i] ? 1 : 0;
  EXPECT_GT(kept, outside.size() * 9 / 10);
  std::size_t flashOutside = 0;
  for (const std::uint16_t pixel : outside) flashOutside += pixel == converted ? 1 : 0;
  EXPECT_LT(flashOutside, outside.size() / 10);
}

}  // namespace
