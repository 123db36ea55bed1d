// What the open command ring shows, against goldens in both screen layouts: six icons with the
// chosen one turning, and the pointer out on the floor with the field cursor, the unit's ghost,
// the move label and the field outside the grid marked.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/battle/input/command_ring.h"
#include "tests/game/battle/input/input_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/golden_image.h"

namespace {

using namespace inputtest;

constexpr int kRingCropWidth = 256;
constexpr int kRingCropHeight = 192;
// Polls of the open ring before the picture: the chosen icon is halfway through its turn.
constexpr int kRingShotPolls = 4;

class CommandRingGoldenTest : public ::testing::TestWithParam<bool> {
 protected:
  // Opens the ring of a member with command set 3 (six icons) next to the field's lower-left
  // wall; `onFloor` puts the pointer on a floor cell left of the ring, else the right key
  // picks the second icon. Compares a crop around the ring with golden `name`.
  void Shoot(bool onFloor, const std::string& name) {
    qrvtest::BattleFixtureOptions options;
    options.rgb565 = GetParam();
    options.leaderX = 7;
    options.leaderY = 25;
    InputBattle b({{13, 23}}, options);
    std::vector<std::uint16_t> crop(static_cast<std::size_t>(kRingCropWidth) * kRingCropHeight);
    POINT origin{};
    bool armed = false;
    bool shot = false;
    b.fixture().onPresent = [&] {
      if (!armed || shot) return;
      shot = true;
      for (int y = 0; y < kRingCropHeight; ++y) {
        for (int x = 0; x < kRingCropWidth; ++x) {
          crop[static_cast<std::size_t>(y) * kRingCropWidth + static_cast<std::size_t>(x)] =
              qrvtest::BattleBackPixel(origin.x + x, origin.y + y);
        }
      }
    };
    b.Run([&](Battle& battle) {
      battle.units[0]->stats.SetWord(CharacterStats::kCommandSetWord, 3);
      const Map& map = *Game::Instance()->scene;
      std::vector<Step> steps;
      if (onFloor) {
        const Actor& unit = battle.units[0]->actor.actor;
        const POINT floor =
            MapToScreen((unit.X + 7) * 16 + 8, (unit.Y - 7) * 16 + 8, map.scrollX, map.scrollY);
        steps.push_back(PointAt(Shown::kRing, floor));
      } else {
        ::Input.mouseMode = false;
        steps.push_back(Key(Shown::kRing, kDikRight));
      }
      for (const Step& wait : Wait(Shown::kRing, kRingShotPolls)) steps.push_back(wait);
      steps.push_back(Check(Shown::kRing, [&] {
        // The ring's centre is the crop's.
        const Actor& icon = battle.markers[command_input::kRingLabelMarker].actor;
        const POINT centre =
            MapToScreen(icon.DispPosX + 16, icon.DispPosY + 4, map.scrollX, map.scrollY);
        origin = POINT{centre.x - kRingCropWidth / 2, centre.y - kRingCropHeight / 2};
        armed = true;
      }));
      steps.push_back(Key(Shown::kRing, kDikEscape));
      b.Script(steps);
      battle.UnitCommand(0);
    });
    ASSERT_TRUE(shot);
    const qrvtest::Image16 image{crop.data(), kRingCropWidth, kRingCropHeight, kRingCropWidth,
                                 GetParam()};
    const std::string file = name + (GetParam() ? "_565.ppm" : "_555.ppm");
    EXPECT_TRUE(
        qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" / file));
  }
};

TEST_P(CommandRingGoldenTest, SixIconsTheChosenOneTurning) { Shoot(false, "command_ring"); }

TEST_P(CommandRingGoldenTest, ThePointerOnTheFloorShowsTheCursorAndTheGhost) {
  Shoot(true, "command_ring_floor");
}

INSTANTIATE_TEST_SUITE_P(Layouts, CommandRingGoldenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Rgb565") : std::string("Rgb555");
                         });

}  // namespace
