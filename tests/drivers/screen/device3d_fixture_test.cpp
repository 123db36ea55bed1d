// The device fixture's own checks: a screen that could not turn its 3-D path on says so, and the
// model-checked device reports a draw the model would have drawn otherwise.
#include "tests/support/device3d_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/drivers/screen/screen_test_support.h"

namespace {

template <class Layout>
using Device3DFixture = ::testing::Test;
TYPED_TEST_SUITE(Device3DFixture, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(Device3DFixture, AScreenWhoseDeviceRefusedIsNotReady) {
  const struct {
    const char* name;
    qrvtest::Device3DRefusals refusals;
  } rows[] = {{"no device", {.noDevice = true}},
              {"no A4R4G4B4", {.noArgb4444 = true}},
              {"view port refused", {.refuseViewport = true}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    qrvtest::Device3DFactoryScope factory(qrvtest::RefusingFactory(row.refusals));
    ScreenDriver table;
    qrvtest::Device3DScreen<TypeParam> screen(table);
    EXPECT_FALSE(screen.Ready());
    EXPECT_NE(screen.Record(), nullptr) << "the screen itself opens";
  }
  ScreenDriver table;
  qrvtest::Device3DScreen<TypeParam> screen(table);
  ASSERT_TRUE(screen.Ready());
  struct {
    ScreenRecord* screen = nullptr;
    SurfaceHandle* front = nullptr;
    SurfaceHandle* back = nullptr;
    SurfaceHandle* textures[4] = {};
  } handles;
  screen.FillHandles(handles);
  EXPECT_EQ(handles.screen, screen.Record());
  EXPECT_EQ(handles.back, screen.Back());
  for (int n = 0; n < 4; ++n) EXPECT_EQ(handles.textures[n], screen.Texture(n)) << n;
}

// A shade mode set behind the model's back (the device's own SetRenderState called directly)
// makes the device draw flat where the model draws Gouraud: the tally names the draw.
TYPED_TEST(Device3DFixture, TheModelCheckFindsADifferentDrawing) {
  qrvtest::ModelCheckedDevice3D::Tally tally;
  qrvtest::ModelCheckedDevice3D device(tally);
  std::vector<std::uint16_t> pixels(64 * 64, 0x1234);
  const bool rgb565 = qrvtest::Device3DScreen<TypeParam>::kRgb565;
  const host::DeviceTarget target{
      pixels.data(), 64, 64, 64,
      rgb565 ? host::DeviceLayout::kRgb565 : host::DeviceLayout::kRgb555};
  const host::DeviceVertex triangle[3] = {{4, 4, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                                          {60, 4, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                                          {4, 60, 0.5f, 1, 0xFF0000FF, 0, 0, 0}};
  device.SetRenderState(host::kStateCullMode, 1);
  device.SetRenderState(host::kStateShadeMode, 2);
  EXPECT_EQ(device.DrawPrimitive(target, host::PrimitiveType::kTriangleList, triangle, 3), 0);
  EXPECT_EQ(tally.checked, 1);
  EXPECT_EQ(tally.differing, 0) << tally.first;

  device.host::SoftDevice3D::SetRenderState(host::kStateShadeMode, 1);
  EXPECT_EQ(device.DrawPrimitive(target, host::PrimitiveType::kTriangleList, triangle, 3), 0);
  EXPECT_EQ(tally.checked, 2);
  EXPECT_EQ(tally.differing, 1);
  EXPECT_EQ(tally.first.rfind("draw 2: result 0 model 0, pixel ", 0), 0u) << tally.first;

  // With `every` 3 only draws 1 and 4 of four are checked.
  qrvtest::ModelCheckedDevice3D::Tally sparse;
  sparse.every = 3;
  qrvtest::ModelCheckedDevice3D sparseDevice(sparse);
  for (int i = 0; i < 4; ++i) {
    sparseDevice.DrawPrimitive(target, host::PrimitiveType::kTriangleList, triangle, 3);
  }
  EXPECT_EQ(sparse.draws, 4);
  EXPECT_EQ(sparse.checked, 2);
  EXPECT_EQ(sparse.differing, 0) << sparse.first;
}

}  // namespace
