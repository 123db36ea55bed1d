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
#include "tests/game/effects/device_pixels.h"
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

  const effecttest::DevicePixels drawn =
      effecttest::DrawThroughLibrary<TypeParam>(kView, {&beams, &white});
  ASSERT_TRUE(drawn.drawn);
  std::vector<std::uint16_t> model = drawn.before;
  const device3d_model::Target target = effecttest::ModelTarget<TypeParam>(model, drawn, kView);
  Device3DModel m;
  // What the library sets for an untextured list blended 5/6: Gouraud beams, a flat quad.
  effecttest::SetUntexturedBlendStates(m, 2);
  ASSERT_EQ(m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, beams.vertices,
                                   beams.vertexCount, beams.indices, beams.indexCount),
            0);
  m.SetRenderState(device3d_model::kStateShadeMode, 1);
  ASSERT_EQ(m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, white.vertices,
                                   white.vertexCount, white.indices, white.indexCount),
            0);
  // The white lightens the whole view (a pixel may come back to its own value) and nothing
  // outside it.
  EXPECT_GT(effecttest::ExpectModelPixels(drawn, model, kView), 512 * 320 * 9 / 10);
}

}  // namespace
}  // namespace skytest
