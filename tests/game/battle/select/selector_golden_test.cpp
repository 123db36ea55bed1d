// What the area and field selectors show, against goldens in both screen layouts: the rings,
// the cursor and the marks over the units inside the area.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/game/battle/select/select_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/golden_image.h"

namespace selecttest {
namespace {

// Around the cursor; the field selector's disc spans the whole 512 x 320 view.
constexpr int kCropWidth = 256;
constexpr int kCropHeight = 192;
constexpr RECT kWholeView = {16, 16, 528, 336};
// Frames of the selector before the picture is taken: the rings pulse and the marks cycle.
constexpr std::size_t kShotPoll = 24;

class SelectorGoldenTest : public ::testing::TestWithParam<bool> {
 protected:
  // Runs `selector` for `action` on a battle with a foe inside the area (slot 8, the cursor's
  // start) and one outside it, and compares a crop around `centre` (a map point, given the
  // battle) with golden `name`.
  void Shoot(TargetSelector& selector, std::uint16_t action, const std::string& name,
             bool centreOnCursor) {
    const int width = centreOnCursor ? kCropWidth : kWholeView.right - kWholeView.left;
    const int height = centreOnCursor ? kCropHeight : kWholeView.bottom - kWholeView.top;
    qrvtest::BattleFixtureOptions options;
    options.rgb565 = GetParam();
    options.device3D = true;
    SelectorBattle scene({{24, 15}, {34, 20}}, options);
    std::vector<std::uint16_t> crop;
    POINT origin{};
    bool shot = false;
    scene.fixture().onPresent = [&] {
      if (shot || scene.StepsRun() < kShotPoll) return;
      shot = true;
      crop.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          crop[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] = qrvtest::BattleBackPixel(origin.x + x, origin.y + y);
        }
      }
    };
    scene.Run([&](Battle& battle) {
      const Map& map = *Game::Instance()->scene;
      const Actor& foe = battle.units[8]->actor.actor;
      const POINT at = MapToScreen(foe.X * 16 + 16, foe.Y * 16, map.scrollX, map.scrollY);
      origin = centreOnCursor ? POINT{at.x - kCropWidth / 2, at.y - kCropHeight / 2}
                              : POINT{kWholeView.left, kWholeView.top};
      std::int32_t remembered = 8;
      std::vector<Step> steps;
      Idle(steps, static_cast<int>(kShotPoll) + 2);
      scene.Script(steps);
      ::Input.mouseMode = false;
      SelectorBattle::RunSelector(selector, 0, action, &remembered);
    });
    ASSERT_TRUE(shot);
    const qrvtest::Image16 image{crop.data(), width, height, width, GetParam()};
    const std::string file = name + (GetParam() ? "_565.ppm" : "_555.ppm");
    EXPECT_TRUE(
        qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" / file));
  }
};

TEST_P(SelectorGoldenTest, AreaSelectorOverTwoFoesOneInside) {
  AreaSelector selector;
  Shoot(selector, kAreaSpell, "select_area", true);
}

TEST_P(SelectorGoldenTest, FieldSelector) {
  FieldSelector selector;
  Shoot(selector, kFieldSpell, "select_field", false);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SelectorGoldenTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Rgb565") : std::string("Rgb555");
                         });

}  // namespace
}  // namespace selecttest
