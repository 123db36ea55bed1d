// The sky light's beams and white quad drawn by the screen library's 3-D path on the in-process
// screen of both layouts, against the device model drawing the same lists with the states the
// library sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "game/core/base/arena.h"
#include "game/effects/staged/sky_light.h"
#include "host/random.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/device3d_model.h"

namespace skytest {
namespace {

using device3d_model::Device3DModel;

constexpr RECT kView{16, 16, 528, 336};

template <class Layout>
class SkyLightPixels : public ::testing::Test {
 protected:
  void TearDown() override { screentest::DiscardMessages(); }
};
TYPED_TEST_SUITE(SkyLightPixels, screentest::Layouts, screentest::LayoutNames);

// Group 5's 61 beams grown far (some reaching past the view) and the white quad half way up.
TYPED_TEST(SkyLightPixels, TheDeviceDrawsTheBeamsAndTheWhiteAsTheModelDoes) {
  ArenaInit();
  host::SeedRandom(5);
  SkyLightEffect fx{SceneEffectParams{}};
  EffectMessageData data;
  for (int i = 0; i < 3; ++i) fx.Message(276, data);
  fx.RunStep(nullptr, fx.StepStart() + SkyLightEffect::kWhiteStart + 1'280);
  ASSERT_EQ(fx.BeamCount(), 61);
  ASSERT_GT(fx.WhiteLevel(), 0);
  fx.BuildDeviceLists();
  PrimitiveList beams = fx.BeamList();
  PrimitiveList white = fx.WhiteList();

  ScreenDriver driver = screentest::InProcessDriver<TypeParam>();
  ScreenRecord* screen = driver.InitScreen(0, 0, &screentest::RecordingProc, true, true);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(driver.SetViewPort(screen, &kView));
  SurfaceHandle* back = driver.GetBack(screen);
  LockInfo lock{};
  ASSERT_TRUE(driver.Lock(back, &lock));
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    screentest::FillCanary(lock.bits + static_cast<std::size_t>(y) * lock.pitch, lock.width, y);
  }
  const std::vector<std::uint16_t> before = screentest::ReadPixels(lock);
  const int width = static_cast<int>(lock.width);
  const int height = static_cast<int>(lock.height);
  driver.Unlock(&lock);

  EXPECT_EQ(driver.DrawPrimitives(screen, &beams), 0);
  EXPECT_EQ(driver.DrawPrimitives(screen, &white), 0);
  driver.EndScene(screen);
  ASSERT_TRUE(driver.Lock(back, &lock));
  const std::vector<std::uint16_t> device = screentest::ReadPixels(lock);
  driver.Unlock(&lock);
  driver.FreeScreen(back);
  driver.ExitScreen(screen);
  screentest::DiscardMessages();

  std::vector<std::uint16_t> model = before;
  const device3d_model::Target target{model.data(),
                                      width,
                                      width,
                                      height,
                                      std::is_same_v<TypeParam, screen::Rgb565>
                                          ? pixel_model::Layout::kRgb565
                                          : pixel_model::Layout::kRgb555,
                                      kView};
  Device3DModel m;
  // What the library sets for an untextured list blended 5/6: Gouraud beams, a flat quad.
  m.SetRenderState(device3d_model::kStateDithering, 0);
  m.SetRenderState(device3d_model::kStateCullMode, 1);
  m.SetRenderState(device3d_model::kStateTextureHandle, 0);
  m.SetRenderState(device3d_model::kStateAlphaBlendEnable, 1);
  m.SetRenderState(device3d_model::kStateTextureMapBlend, 4);
  m.SetRenderState(device3d_model::kStateSourceBlend, 5);
  m.SetRenderState(device3d_model::kStateDestBlend, 6);
  m.SetRenderState(device3d_model::kStateShadeMode, 2);
  ASSERT_EQ(m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, beams.vertices,
                                   beams.vertexCount, beams.indices, beams.indexCount),
            0);
  m.SetRenderState(device3d_model::kStateShadeMode, 1);
  ASSERT_EQ(m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, white.vertices,
                                   white.vertexCount, white.indices, white.indexCount),
            0);

  ASSERT_EQ(device.size(), model.size());
  int differences = 0;
  for (std::size_t i = 0; i < device.size(); ++i) {
    if (device[i] != model[i] && ++differences <= 4) {
      ADD_FAILURE() << "pixel " << i % width << "," << i / width << " device " << device[i]
                    << " model " << model[i];
    }
  }
  EXPECT_EQ(differences, 0);
  // The white lightens the whole view (a pixel may come back to its own value) and nothing
  // outside it.
  int changed = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= kView.left && x < kView.right && y >= kView.top && y < kView.bottom;
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (inside) {
        changed += device[i] != before[i] ? 1 : 0;
      } else {
        ASSERT_EQ(device[i], before[i]) << x << "," << y;
      }
    }
  }
  EXPECT_GT(changed, 512 * 320 * 9 / 10);
}

}  // namespace
}  // namespace skytest
