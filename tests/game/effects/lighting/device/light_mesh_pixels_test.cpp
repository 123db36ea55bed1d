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
#include "tests/game/effects/device_pixels.h"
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

  const effecttest::DevicePixels drawn = effecttest::DrawThroughLibrary<TypeParam>(kView, {&list});
  ASSERT_TRUE(drawn.drawn);
  std::vector<std::uint16_t> model = drawn.before;
  Device3DModel m;
  // What the library sets for a Gouraud list without texture, blended 5/6.
  effecttest::SetUntexturedBlendStates(m, 2);
  ASSERT_EQ(m.DrawIndexedPrimitive(effecttest::ModelTarget<TypeParam>(model, drawn, kView),
                                   device3d_model::kTriangleList, list.vertices, list.vertexCount,
                                   list.indices, list.indexCount),
            0);
  // Darkened nearly everywhere inside the view, nothing outside it.
  EXPECT_GT(effecttest::ExpectModelPixels(drawn, model, kView), 512 * 320 / 2);
}

}  // namespace
}  // namespace lighttest
