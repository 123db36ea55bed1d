// The light map's mesh drawn by the screen library's 3-D path on the in-process screen of both
// layouts, against the device model drawing the same list with the states the library sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "game/core/base/arena.h"
#include "game/effects/lighting/light_map.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/device3d_model.h"

namespace lighttest {
namespace {

using device3d_model::Device3DModel;

constexpr RECT kView{16, 16, 528, 336};

template <class Layout>
class LightMeshPixels : public ::testing::Test {
 protected:
  void TearDown() override { screentest::DiscardMessages(); }
};
TYPED_TEST_SUITE(LightMeshPixels, screentest::Layouts, screentest::LayoutNames);

// Ambient 200 in colour 0x102030 with three lights, one of them reaching past the view's corner,
// so that the mesh has lit, dark and clipped parts and quads cut both ways.
TYPED_TEST(LightMeshPixels, TheDeviceShadesTheViewAsTheModelDoes) {
  ArenaInit();
  SceneEffectParams params{};
  params.value[0] = 0x10;
  params.value[1] = 0x20;
  params.value[2] = 0x30;
  params.value[3] = 200;
  LightMap light(params);
  light.Prepare();
  light.Update(0, 0);
  light.AddLight(256, 160, -300, 96);
  light.AddLight(100, 250, -150, 48);
  light.AddLight(520, 330, -255, 64);
  light.BuildMesh();
  PrimitiveList list = light.Primitives();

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

  EXPECT_EQ(driver.DrawPrimitives(screen, &list), 0);
  driver.EndScene(screen);
  ASSERT_TRUE(driver.Lock(back, &lock));
  const std::vector<std::uint16_t> device = screentest::ReadPixels(lock);
  driver.Unlock(&lock);
  driver.FreeScreen(back);
  driver.ExitScreen(screen);
  screentest::DiscardMessages();

  std::vector<std::uint16_t> model = before;
  Device3DModel m;
  // What the library sets for a Gouraud list without texture, blended 5/6.
  m.SetRenderState(device3d_model::kStateDithering, 0);
  m.SetRenderState(device3d_model::kStateShadeMode, 2);
  m.SetRenderState(device3d_model::kStateCullMode, 1);
  m.SetRenderState(device3d_model::kStateTextureHandle, 0);
  m.SetRenderState(device3d_model::kStateAlphaBlendEnable, 1);
  m.SetRenderState(device3d_model::kStateTextureMapBlend, 4);
  m.SetRenderState(device3d_model::kStateSourceBlend, 5);
  m.SetRenderState(device3d_model::kStateDestBlend, 6);
  const device3d_model::Target target{model.data(),
                                      width,
                                      width,
                                      height,
                                      std::is_same_v<TypeParam, screen::Rgb565>
                                          ? pixel_model::Layout::kRgb565
                                          : pixel_model::Layout::kRgb555,
                                      kView};
  ASSERT_EQ(m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, list.vertices,
                                   list.vertexCount, list.indices, list.indexCount),
            0);

  ASSERT_EQ(device.size(), model.size());
  int differences = 0;
  int changed = 0;
  for (std::size_t i = 0; i < device.size(); ++i) {
    if (device[i] != before[i]) ++changed;
    if (device[i] != model[i] && ++differences <= 4) {
      ADD_FAILURE() << "pixel " << i % width << "," << i / width << " device " << device[i]
                    << " model " << model[i];
    }
  }
  EXPECT_EQ(differences, 0);
  // Darkened nearly everywhere inside the view, nothing outside it.
  EXPECT_GT(changed, 512 * 320 / 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= kView.left && x < kView.right && y >= kView.top && y < kView.bottom;
      if (!inside) {
        ASSERT_EQ(device[y * width + x], before[y * width + x]) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace lighttest
