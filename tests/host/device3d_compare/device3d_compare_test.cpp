// The CPU device against its model, byte for byte: the same calls into the same noise target,
// both layouts, a pitch equal to the width and an odd one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/device3d/device3d.h"
#include "host/device3d/soft_device3d.h"
#include "tests/support/device3d_cases.h"
#include "tests/support/device3d_model.h"

namespace device3d_model {
namespace {

using pixel_model::Layout;

static_assert(sizeof(host::DeviceVertex) == sizeof(D3DTLVERTEX));

struct DeviceRun {
  int result = 0;
  TargetImage image;
};

// Draws the case through a fresh CPU device with the four textures made as the screen
// libraries make them.
DeviceRun DrawWithDevice(const DeviceCase& c, const TextureSet& textures,
                         const TargetImage& start) {
  DeviceRun run{0, start};
  std::unique_ptr<host::Device3D> device = std::make_unique<host::SoftDevice3D>();
  std::array<std::vector<std::uint16_t>, 4> texels = textures.texels;
  std::uint32_t handles[4] = {};
  for (int slot = 0; slot < 4; ++slot) {
    const host::TextureFormat format = TextureSet::IsArgb4444(slot)
                                           ? host::SoftDevice3D::Argb4444()
                                           : host::SoftDevice3D::Argb1555();
    host::TextureSlot* made = device->CreateTexture(format, texels[slot].data());
    EXPECT_NE(made, nullptr);
    handles[slot] = made != nullptr ? device->TextureHandle(made) : 0;
  }
  EXPECT_TRUE(
      device->SetViewport({c.viewport.left, c.viewport.top, c.viewport.right, c.viewport.bottom}));
  device->BeginScene();
  for (const auto& [state, value] : c.states) device->SetRenderState(state, value);
  device->SetRenderState(host::kStateTextureHandle, c.texture >= 0 ? handles[c.texture] : 0);
  std::vector<host::DeviceVertex> vertices(c.vertices.size());
  if (!vertices.empty()) {
    std::memcpy(vertices.data(), c.vertices.data(), vertices.size() * sizeof(host::DeviceVertex));
  }
  const host::DeviceTarget target{run.image.pixels.data(), run.image.pitch, 640, 480,
                                  run.image.layout == Layout::kRgb565
                                      ? host::DeviceLayout::kRgb565
                                      : host::DeviceLayout::kRgb555};
  const auto type = static_cast<host::PrimitiveType>(c.type);
  run.result = c.indexed
                   ? device->DrawIndexedPrimitive(target, type, vertices.data(), c.vertexCount,
                                                  c.indices.data(), c.indexCount)
                   : device->DrawPrimitive(target, type, vertices.data(), c.vertexCount);
  device->EndScene();
  return run;
}

// Names the first few differing pixels.
::testing::AssertionResult SameImage(const TargetImage& device, const TargetImage& model) {
  if (device.pixels == model.pixels) return ::testing::AssertionSuccess();
  int differences = 0;
  std::string where;
  for (std::size_t i = 0; i < device.pixels.size(); ++i) {
    if (device.pixels[i] == model.pixels[i]) continue;
    if (++differences <= 4) {
      char line[96];
      std::snprintf(line, sizeof line, " (%zu, %zu) device %04X model %04X;",
                    i % static_cast<std::size_t>(device.pitch),
                    i / static_cast<std::size_t>(device.pitch), device.pixels[i], model.pixels[i]);
      where += line;
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels differ:" << where;
}

void ExpectDeviceEqualsModel(const std::vector<DeviceCase>& cases, Layout layout, int pitch,
                             std::uint32_t seed) {
  const TextureSet textures = MakeTextures(seed);
  const TargetImage start = NoiseTarget(layout, pitch, seed + 1);
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TargetImage model = start;
    const int modelResult = DrawWithModel(c, textures, model);
    const DeviceRun device = DrawWithDevice(c, textures, start);
    EXPECT_EQ(device.result != 0, modelResult != 0) << "device result " << device.result;
    ASSERT_TRUE(SameImage(device.image, model));
    ASSERT_TRUE(OutsideUnchanged(start, device.image, c.viewport));
  }
}

struct TargetShape {
  Layout layout;
  int pitch;
  friend void PrintTo(const TargetShape& t, std::ostream* out) {
    *out << pixel_model::LayoutName(t.layout) << " pitch " << t.pitch;
  }
};

class Device3DCompare : public ::testing::TestWithParam<TargetShape> {};

TEST_P(Device3DCompare, RandomListsOverEveryStateCombination) {
  // Each target draws its own lists.
  const TargetShape t = GetParam();
  const std::uint32_t seed =
      101 + static_cast<std::uint32_t>(t.pitch) * 2 + (t.layout == Layout::kRgb555 ? 1 : 0);
  ExpectDeviceEqualsModel(RandomCases(seed), t.layout, t.pitch, seed);
}

TEST_P(Device3DCompare, FixtureRows) {
  const TargetShape t = GetParam();
  ExpectDeviceEqualsModel(AllFixtureCases(), t.layout, t.pitch, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Device3DCompare,
    ::testing::Values(TargetShape{Layout::kRgb565, 640}, TargetShape{Layout::kRgb565, 703},
                      TargetShape{Layout::kRgb555, 640}, TargetShape{Layout::kRgb555, 703}),
    [](const ::testing::TestParamInfo<TargetShape>& info) {
      return std::string(info.param.layout == Layout::kRgb565 ? "Rgb565" : "Rgb555") + "Pitch" +
             std::to_string(info.param.pitch);
    });

}  // namespace
}  // namespace device3d_model
