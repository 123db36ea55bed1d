// The battle's own pool in a whole battle on the battle fixture: made at the start over the HUD
// sheet, ticked once a frame and drawn over the field.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/core/data/settings.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"

namespace {

std::function<void(int frame)> poolTurnFrame;
int poolTurnFrames = 0;
void PoolTurnFrameHook(void*) {
  if (poolTurnFrame) poolTurnFrame(poolTurnFrames);
  ++poolTurnFrames;
}

class BattlePoolTest : public ::testing::Test {
 protected:
  ~BattlePoolTest() override {
    poolTurnFrame = nullptr;
    BattleTesting = BattleTestHooks{};
  }
};

TEST_F(BattlePoolTest, TheBattleTicksAndDrawsItsPoolOfTheHudSheetEveryFrame) {
  // One enemy that stands still; the turn loop ends with a retreat after 40 frames.
  qrvtest::BattleFixture fixture;
  fixture.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  qrvtools::SetPlacement(battle, 0, {30, 12, 2, 4, 0});
  fixture.archives().SetBattles({battle});
  fixture.Load();
  constexpr int kSpawnFrame = 2;
  constexpr int kReleaseFrame = 20;
  constexpr int kX = 100;
  constexpr int kY = 100;
  SpriteEffectPool* pool = nullptr;
  SpriteSlot* sprite = nullptr;
  std::uint32_t clockAtSpawn = 0;
  std::uint32_t clockAtRelease = 0;
  constexpr int kPanelFrame = 10;
  constexpr int kPanelX = 300;
  constexpr int kPanelY = 60;
  std::uint16_t panelBefore = 0;
  std::uint16_t outsideBattle = 0;
  std::uint16_t panelAfter = 0;
  poolTurnFrame = [&](int frame) {
    Battle& battle = *CurrentBattle;
    if (frame == 0) {
      pool = battle.EffectPool();
      ASSERT_NE(pool, nullptr);
      EXPECT_EQ(battle.pools[0], pool);
      for (int i = 1; i < 4; ++i) EXPECT_EQ(battle.pools[i], nullptr);
      EXPECT_EQ(pool->count, 128);
      EXPECT_EQ(pool->sprites[127].chipSet, battle.hudSheet);
    }
    if (frame == kSpawnFrame) {
      clockAtSpawn = pool->clock;
      sprite = pool->Spawn(nullptr, 0, kX, kY);
      ASSERT_NE(sprite, nullptr);
      sprite->sprite->chip = 5;
    }
    if (frame == kPanelFrame) {
      // Straight into the back buffer, away from where the frames draw it: the panel pass
      // draws the pool, and outside a battle the layer pass draws nothing.
      sprite->sprite->x = kPanelX;
      sprite->sprite->y = kPanelY;
      panelBefore = qrvtest::BattleBackPixel(kPanelX + 8, kPanelY + 8);
      CurrentBattle = nullptr;
      DrawBattleLayers();
      DrawBattlePanels();
      CurrentBattle = &battle;
      outsideBattle = qrvtest::BattleBackPixel(kPanelX + 8, kPanelY + 8);
      DrawBattlePanels();
      panelAfter = qrvtest::BattleBackPixel(kPanelX + 8, kPanelY + 8);
    }
    if (frame == kReleaseFrame) {
      clockAtRelease = pool->clock;
      pool->Release(*sprite);
    }
  };
  poolTurnFrames = 0;
  BattleTesting.onTurnFrame = &PoolTurnFrameHook;
  BattleTesting.maxTurnFrames = 40;
  // The pixel at the sprite's middle at each present, with the turn frame it came after.
  std::vector<std::pair<int, std::uint16_t>> pixels;
  fixture.onPresent = [&] {
    pixels.emplace_back(poolTurnFrames, qrvtest::BattleBackPixel(kX + 8, kY + 8));
  };
  const qrvtest::BattleRunResult run = fixture.Run();
  EXPECT_EQ(run.result, 3);
  ASSERT_GT(poolTurnFrames, kReleaseFrame + 4);

  EXPECT_EQ(clockAtRelease - clockAtSpawn,
            static_cast<std::uint32_t>((kReleaseFrame - kSpawnFrame) * Settings.FrameStep()));
  std::vector<std::uint16_t> shown;
  std::vector<std::uint16_t> after;
  for (const auto& [frame, pixel] : pixels) {
    if (frame > kSpawnFrame && frame <= kReleaseFrame) shown.push_back(pixel);
    if (frame > kReleaseFrame + 1 && frame < kReleaseFrame + 10) after.push_back(pixel);
  }
  ASSERT_FALSE(shown.empty());
  ASSERT_FALSE(after.empty());
  for (const std::uint16_t pixel : shown) EXPECT_EQ(pixel, shown.front());
  for (const std::uint16_t pixel : after) EXPECT_NE(pixel, shown.front());
  EXPECT_EQ(outsideBattle, panelBefore);
  EXPECT_NE(panelBefore, shown.front());
  EXPECT_EQ(panelAfter, shown.front());
}

}  // namespace
