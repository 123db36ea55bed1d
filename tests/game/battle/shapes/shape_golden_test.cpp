// Mid-life frames of the ring group, a meteor's shards and chips, the portal quad and the
// fountain, on the software path (re-checked against the independent triangle model) and on
// the 3-D device, in both screen layouts, against goldens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "game/battle/shapes/fountain_shapes.h"
#include "game/battle/shapes/meteor_shapes.h"
#include "game/battle/shapes/quad_shapes.h"
#include "game/battle/shapes/ring_shapes.h"
#include "game/core/devices/screen_handles.h"
#include "host/random.h"
#include "tests/game/battle/shapes/shape_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/golden_image.h"
#include "tests/support/raster_model.h"
#include "tools/battle_writers/fx_texture_pages.h"

namespace {

// Right and bottom are exclusive: 512 by 320 pixels with the centre at (272, 176), the point most
// of these tests draw around.
constexpr RECT kShapeView = {16, 16, 528, 336};
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Around the centre of the view.
constexpr int kCropLeft = 144;
constexpr int kCropTop = 48;
// 144 + 256 / 2 = 272 and 48 + 256 / 2 = 176, so the crop is centred on the view.
constexpr int kCropWidth = 256;
constexpr int kCropHeight = 256;

// (RGB565, 3-D device).
class ShapeGoldenTest : public shapetest::ShapeTest,
                        public ::testing::WithParamInterface<std::tuple<bool, bool>> {
 protected:
  void SetUp() override {
    shapetest::ShapeTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for here
    // before going on without a game.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(qrvtest::OpenBattleScreen(Rgb565(), nullptr, Device()));
    // Set only once the screen is open; after a failed opening TearDown must not close it.
    opened_ = true;
    // The base SetUp switched the device off. Its TearDown restores the value from before the
    // test.
    Settings.EnableDirect3D = Device();
    ScreenTable.SetViewPort(ScreenHandles.screen, &kShapeView);
    ScreenTable.FillScreen(ScreenHandles.back, 0, &kShapeView);
    // Two separate generators feed the shapes. Both get a fixed seed, otherwise the frames would
    // differ from the goldens on each run.
    host::SeedRandom(4242);
    EffectRandomSeed = 5963;
  }
  void TearDown() override {
    // The screen closes first, while the game and battle that the base TearDown discards still
    // exist.
    if (opened_) qrvtest::CloseBattleScreen();
    shapetest::ShapeTest::TearDown();
  }
  bool Rgb565() const { return std::get<0>(GetParam()); }
  bool Device() const { return std::get<1>(GetParam()); }

  // Puts the writer's page `page` (0: 8653, 1: 8654) where the shapes sample it, as a battle's
  // page selection does.
  void LoadPage(int page) {
    Bitmap& bitmap = EffectTexturePage.page;
    bitmap.Create(256, 256, false);
    const std::vector<std::uint16_t> texels = qrvtools::EffectTexturePagePixels(page);
    std::memcpy(bitmap.pixels, texels.data(), texels.size() * sizeof(std::uint16_t));
    const std::int32_t file = page == 0 ? FxTexturePage::kCommonPage : QuadShape::kPage;
    game_->ShowPicture(1, file, bitmap);
    bitmap.Premultiply();
    bitmap.ToScreenFormat();
    // Names the page whose texels were just put in place, so the current page number and the
    // bitmap agree when the shapes are created.
    EffectTexturePage.current = file;
  }

  static std::vector<std::uint16_t> BackBuffer() {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
            qrvtest::BattleBackPixel(x, y);
      }
    }
    return pixels;
  }

  // Draws `prims` in order, checks the software path against the model, and compares the crop
  // with the golden `name`.
  void Shoot(const std::vector<FxPrim*>& prims, const std::string& name) {
    // Taken before anything is drawn, so the model paints over the same background as the real
    // path.
    std::vector<std::uint16_t> expected = BackBuffer();
    for (FxPrim* prim : prims) prim->Draw();
    const std::vector<std::uint16_t> actual = BackBuffer();
    // The model covers the software path only; device frames are judged by the golden alone.
    if (!Device()) {
      const pixel_model::Layout layout =
          Rgb565() ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
      for (FxPrim* prim : prims) {
        // A shape that is hidden, or not meant for the software path, must leave no pixel there.
        // Leaving it out of the model makes a stray draw show up as a difference.
        if (prim->visible == 0 || prim->softwareVisible != 1) continue;
        pixel_model::RasterizeList(
            layout, LockInfo{nullptr, kScreenWidth, kScreenHeight, kScreenWidth, expected.data()},
            prim->list, kShapeView);
      }
      // Compares the whole 640 by 480 buffer, so a pixel written outside the view or the crop
      // fails as well.
      EXPECT_EQ(actual, expected);
    }
    std::vector<std::uint16_t> crop(static_cast<std::size_t>(kCropWidth) * kCropHeight);
    for (int y = 0; y < kCropHeight; ++y) {
      for (int x = 0; x < kCropWidth; ++x) {
        crop[static_cast<std::size_t>(y) * kCropWidth + static_cast<std::size_t>(x)] =
            actual[static_cast<std::size_t>(kCropTop + y) * kScreenWidth +
                   static_cast<std::size_t>(kCropLeft + x)];
      }
    }
    const qrvtest::Image16 image{crop.data(), kCropWidth, kCropHeight, kCropWidth, Rgb565()};
    // The ring group on the device in RGB565 is compared with shape_ring_group_device_565.ppm;
    // each shape has four such files, one per layout and path.
    const std::string file =
        "shape_" + name + (Device() ? "_device" : "") + (Rgb565() ? "_565.ppm" : "_555.ppm");
    EXPECT_TRUE(
        qrvtest::MatchesGolden(image, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" / file));
  }

  bool opened_ = false;
};

// The group counts from the clock at its creation, so the second SetFrameClock shows it 40 frames
// (10,240 units) into its cycle. The third ring is handed over too, although Update leaves it
// hidden.
TEST_P(ShapeGoldenTest, RingGroup) {
  LoadPage(0);
  SetFrameClock(0x8000);
  RingGroupShape* group = RingGroupShape::Create();
  ASSERT_NE(group, nullptr);
  SetFrameClock(0x8000 + 40 * 256);
  group->Update(272, 176, 255);
  Shoot({group->rings[0], group->rings[1], group->rings[2]}, "ring_group");
}

// The shards step their own clocks with each Update, while the column reads the game clock. The
// loop therefore has to do both: move the clock and update, eight times.
TEST_P(ShapeGoldenTest, MeteorShardsAndChips) {
  LoadPage(0);
  SetFrameClock(0x8000);
  ShardShape* shard = ShardShape::Create();
  ColumnShape* column = ColumnShape::Create();
  ASSERT_NE(shard, nullptr);
  ASSERT_NE(column, nullptr);
  for (int frame = 0; frame < 8; ++frame) {
    SetFrameClock(0x8000 + static_cast<std::uint32_t>(frame) * 256);
    shard->Update(272, 200);
    column->Update(272, 200);
  }
  Shoot({shard, column}, "meteor");
}

// Shows the quad at 20 of a span of 60, standing on y = 290 and centred on x = 272. Page 1 has to
// be loaded, as this shape samples its own page.
TEST_P(ShapeGoldenTest, PortalQuad) {
  LoadPage(1);
  QuadShape* portal = QuadShape::Create(0, 0, 64, 128);
  ASSERT_NE(portal, nullptr);
  portal->Update(272, 290, 60, 20);
  Shoot({portal}, "portal");
}

TEST_P(ShapeGoldenTest, Fountain) {
  LoadPage(0);
  SetFrameClock(0x8000);
  FountainShape* fountain = FountainShape::Create(272, 280, 64);
  ASSERT_NE(fountain, nullptr);
  // Updates frame by frame from 0 to 40, as in play, instead of jumping to the end, so that
  // whatever a petal starts on its way is started.
  for (int frame = 0; frame <= 40; ++frame) {
    SetFrameClock(0x8000 + static_cast<std::uint32_t>(frame) * 256);
    fountain->Update();
  }
  std::vector<FxPrim*> petals;
  for (PetalShape* petal : fountain->petals) {
    // A petal that has been released leaves a null pointer in its slot.
    if (petal != nullptr) petals.push_back(petal);
  }
  Shoot(petals, "fountain");
}

// Two Bool generators combined run each test four times; the names read like Rgb555Device or
// Rgb565Software.
INSTANTIATE_TEST_SUITE_P(LayoutsAndPaths, ShapeGoldenTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "Rgb565" : "Rgb555") +
                                  (std::get<1>(info.param) ? "Device" : "Software");
                         });

}  // namespace
