// What the effect children draw at mid-life, against goldens in both screen layouts: on the
// software path (re-checked against the independent triangle model) and on the device path.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "game/battle/effects/effect_children.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/shapes/ring_shapes.h"
#include "game/core/data/settings.h"
#include "game/core/devices/screen_handles.h"
#include "tests/game/battle/effects/children_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/golden_image.h"
#include "tests/support/raster_model.h"

namespace childtest {
namespace {

// The field view the overlays are drawn over.
constexpr RECT kChildView = {16, 16, 528, 336};
constexpr int kChildViewWidth = kChildView.right - kChildView.left;
constexpr int kChildViewHeight = kChildView.bottom - kChildView.top;
// The centre the children are placed on: the middle of the view.
constexpr std::int32_t kChildCentreX = 272;
constexpr std::int32_t kChildCentreY = 176;

// Parameters: RGB565 (else RGB555), device path (else software).
class ChildrenGoldenTest : public ChildrenTest,
                           public ::testing::WithParamInterface<std::tuple<bool, bool>> {
 protected:
  void SetUp() override {
    ChildrenTest::SetUp();
    rgb565_ = std::get<0>(GetParam());
    device_ = std::get<1>(GetParam());
    ASSERT_TRUE(qrvtest::OpenBattleScreen(rgb565_, nullptr, device_));
    Settings.EnableDirect3D = device_;
    // The battle draws with the field view as its view port.
    ScreenTable.SetViewPort(ScreenHandles.screen, &kChildView);
    // The page is converted to the screen's format and put in the device's texture slot.
    EffectTexturePage.Init();
    battle_->ClearOverlays();
  }
  void TearDown() override {
    qrvtest::CloseBattleScreen();
    ChildrenTest::TearDown();
  }

  // Runs `frames` frames, draws the overlays once on a black back buffer and compares the
  // view with golden `name`.
  void Shoot(int frames, const std::string& name) {
    for (int frame = 0; frame < frames; ++frame) Frame();
    ASSERT_GT(OverlayCount(), 0);
    std::vector<std::uint16_t> model(640 * 480, 0);
    const LockInfo modelTarget{nullptr, 640, 480, 640, model.data()};
    const pixel_model::Layout layout =
        rgb565_ ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
    for (FxPrim* prim : battle_->overlays) {
      if (prim == nullptr) continue;
      const bool drawn = prim->Draw() != 0;
      if (drawn && !device_)
        pixel_model::RasterizeList(layout, modelTarget, prim->list, kChildView);
    }
    if (device_) ScreenTable.EndScene(ScreenHandles.screen);
    std::vector<std::uint16_t> crop(static_cast<std::size_t>(kChildViewWidth) * kChildViewHeight);
    int lit = 0;
    for (int y = 0; y < kChildViewHeight; ++y) {
      for (int x = 0; x < kChildViewWidth; ++x) {
        const std::uint16_t pixel =
            qrvtest::BattleBackPixel(kChildView.left + x, kChildView.top + y);
        crop[static_cast<std::size_t>(y) * kChildViewWidth + x] = pixel;
        lit += pixel != 0 ? 1 : 0;
        if (!device_) {
          const std::uint16_t expected =
              model[static_cast<std::size_t>(kChildView.top + y) * 640 + kChildView.left + x];
          if (pixel != expected) ++modelMismatches_;
        }
      }
    }
    EXPECT_EQ(modelMismatches_, 0);
    litPixels_ = lit;
    const qrvtest::Image16 image{crop.data(), kChildViewWidth, kChildViewHeight, kChildViewWidth,
                                 rgb565_};
    const std::string file = name + (device_ ? "_3d" : "") + (rgb565_ ? "_565.ppm" : "_555.ppm");
    EXPECT_TRUE(
        qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" / file));
  }

  bool rgb565_ = true;
  bool device_ = false;
  int modelMismatches_ = 0;
  int litPixels_ = 0;
};

// The rings are drawn on the software path as well, so both paths show them.
BurstParams ShownOnBothPaths(BurstParams params) {
  params.softwareToo = 1;
  return params;
}

TEST_P(ChildrenGoldenTest, BurstAtMidLife) {
  static const BurstParams params = ShownOnBothPaths(kBurstRowsA[1]);
  SpawnBurst(&BattleEffects::BurstChild, params, kChildCentreX, kChildCentreY);
  Shoot(13, "children_burst");
  EXPECT_GT(litPixels_, 0);
}

TEST_P(ChildrenGoldenTest, ImplodeAtMidLife) {
  static const BurstParams params = ShownOnBothPaths(kBurstRowsA[4]);
  SpawnBurst(&BattleEffects::ImplodeChild, params, kChildCentreX, kChildCentreY);
  Shoot(21, "children_implode");
  EXPECT_GT(litPixels_, 0);
}

TEST_P(ChildrenGoldenTest, TexturedBurstAtMidLife) {
  SpawnBurst(&BattleEffects::TexturedBurstChild, kBurstRowsA[11]);
  Shoot(31, "children_textured_burst");
  EXPECT_GT(litPixels_, 0);
}

TEST_P(ChildrenGoldenTest, SprayAtMidLife) {
  host::SeedRandom(7);
  Spawn(&BattleEffects::SparkSprayChild, kChildCentreX, kChildCentreY);
  Shoot(40, "children_spray");
}

// The flare's shapes are drawn by the device only; the software path shows nothing.
TEST_P(ChildrenGoldenTest, FlareAtMidLife) {
  host::SeedRandom(7);
  // Every second spinning ring of a run tilts the other way: count from a run's start.
  SpinRingShape::builtCount = 0;
  Spawn(&BattleEffects::FlareChild, kChildCentreX, kChildCentreY);
  Shoot(20, "children_flare");
  EXPECT_EQ(litPixels_ > 0, device_);
}

INSTANTIATE_TEST_SUITE_P(LayoutsAndPaths, ChildrenGoldenTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "Rgb565" : "Rgb555") +
                                  (std::get<1>(info.param) ? "Device" : "Software");
                         });

}  // namespace
}  // namespace childtest
