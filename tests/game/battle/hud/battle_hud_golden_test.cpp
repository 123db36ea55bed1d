// The whole HUD in both screen layouts against its golden image: four members (one chanting,
// one with AT stopped, one poisoned, one highlighted) and six enemy rows (one highlighted, one
// absent, one weak to element 3).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/battle/hud/battle_hud.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "tests/game/battle/hud/hud_fixture.h"
#include "tests/support/golden_image.h"

namespace {

// The parameter picks the 16-bit pixel layout: true for 565, false for 555.
class BattleHudGoldenTest : public ::testing::TestWithParam<bool> {};

TEST_P(BattleHudGoldenTest, TheHudWithFourMembersAndSixEnemyRows) {
  const bool rgb565 = GetParam();
  hudtest::HudScene scene;
  scene.rgb565 = rgb565;
  scene.members = 4;
  // Entry i fills enemy slot 8 + i with the kind of that index, and -1 leaves the slot absent.
  // Slot 10 is therefore empty and slot 11 is the only BAT.
  scene.placements = {0, 0, -1, 1, 0, 0};
  scene.kinds = {qrvtools::FixtureEnemy(), qrvtools::FixtureEnemy()};
  scene.kinds[0].name = "WOLF";
  scene.kinds[1].name = "BAT";
  scene.kinds[1].affinities = {50, 100, 100, 100};
  std::vector<std::uint16_t> frame;
  hudtest::RunHudScene(scene, [&](Battle& battle) {
    for (std::int32_t slot = 0; slot < 4; ++slot) {
      ASSERT_NE(battle.units[slot], nullptr);
      ASSERT_EQ(battle.units[slot]->flags & kUnitAbsent, 0u) << "member " << slot;
    }
    BattleHud& hud = *battle.hud;
    // The waits cover a full gauge (350), an empty one (0) and a negative value (-1), which must
    // also draw.
    const struct {
      std::int32_t slot;
      std::uint32_t flags;
      std::int32_t atWait;
    } units[] = {{0, kUnitChanting, 200},
                 {1, kUnitAtStopped, 120},
                 {2, 1u << 17, 350},
                 {3, 0, 40},
                 {8, 0, 300},
                 {9, kUnitChanting, 90},
                 {11, 0, 120},
                 {12, 0, 0},
                 {13, 0, -1}};
    for (const auto& u : units) {
      battle.units[u.slot]->flags |= u.flags;
      battle.units[u.slot]->atWait = u.atWait;
      // Brings the member's icon in line with the flags just set; for the enemy slots the call
      // changes nothing.
      hud.UpdateStatusIcon(u.slot);
    }
    battle.units[9]->SetHp(120);
    battle.units[12]->SetHp(9);
    battle.units[1]->SetHp(battle.units[1]->MaxHp() / 2);
    // Checks the scene before drawing, so a changed fixture fails here with a clear cause and not
    // as a picture mismatch.
    ASSERT_EQ(battle.units[11]->WeakestElement(), 3);
    ASSERT_NE(battle.units[10]->flags & kUnitAbsent, 0u);
    hud.Highlight(3, 0);
    hud.Highlight(8, 0);
    hud.ShowCommand(0, 9);
    hud.ShowCommand(3, 2);
    hud.Draw();
    // Sized only once the checks above have passed, so an empty frame means that the callback
    // stopped early.
    frame.resize(640 * 480);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        // The field view is the other rooms' picture; only the HUD around it is compared.
        const bool view = x >= 16 && x < 528 && y >= 16 && y < 336;
        frame[static_cast<std::size_t>(y * 640 + x)] = view ? 0 : qrvtest::BattleBackPixel(x, y);
      }
    }
  });
  // A failed ASSERT inside the callback leaves only the callback. This check stops the test before
  // an empty frame is handed over as 640 by 480 pixels.
  ASSERT_EQ(frame.size(), 640u * 480u);
  const qrvtest::Image16 image{frame.data(), 640, 480, 640, rgb565};
  // Each pixel layout has its own golden image.
  EXPECT_TRUE(
      qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
                                        (rgb565 ? "battle_hud_565.ppm" : "battle_hud_555.ppm")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BattleHudGoldenTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Rgb565" : "Rgb555";
                         });

}  // namespace
