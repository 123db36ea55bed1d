// The CPU device against its model, byte for byte: the same calls into the same noise target,
// both layouts, a pitch equal to the width and an odd one, on the SSE2 span loops and the portable
// ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/device3d/device3d.h"
#include "host/device3d/raster_path.h"
#include "host/device3d/soft_device3d.h"
#include "tests/support/device3d_cases.h"
#include "tests/support/device3d_model.h"

namespace device3d_model {
namespace {

using pixel_model::Layout;

static_assert(sizeof(host::DeviceVertex) == sizeof(D3DTLVERTEX));

// Draws the case into `image` through a fresh CPU device with the four textures made as the
// screen libraries make them; the call's result.
int DrawWithDevice(const DeviceCase& c, std::array<std::vector<std::uint16_t>, 4>& texels,
                   TargetImage& image) {
  std::unique_ptr<host::Device3D> device = std::make_unique<host::SoftDevice3D>();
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
  const host::DeviceTarget target{
      image.pixels.data(), image.pitch, 640, 480,
      image.layout == Layout::kRgb565 ? host::DeviceLayout::kRgb565 : host::DeviceLayout::kRgb555};
  const auto type = static_cast<host::PrimitiveType>(c.type);
  const int result =
      c.indexed ? device->DrawIndexedPrimitive(target, type, vertices.data(), c.vertexCount,
                                               c.indices.data(), c.indexCount)
                : device->DrawPrimitive(target, type, vertices.data(), c.vertexCount);
  device->EndScene();
  return result;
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
  std::array<std::vector<std::uint16_t>, 4> texels = textures.texels;
  const TargetImage start = NoiseTarget(layout, pitch, seed + 1);
  // Both images are filled again for every case rather than made anew: fresh pages for each
  // of a thousand cases cost more than the drawing.
  TargetImage model = start;
  TargetImage device = start;
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(start.pixels.begin(), start.pixels.end(), model.pixels.begin());
    std::copy(start.pixels.begin(), start.pixels.end(), device.pixels.begin());
    const int modelResult = DrawWithModel(c, textures, model);
    const int deviceResult = DrawWithDevice(c, texels, device);
    EXPECT_EQ(deviceResult != 0, modelResult != 0) << "device result " << deviceResult;
    ASSERT_TRUE(SameImage(device, model));
    ASSERT_TRUE(OutsideUnchanged(start, device, c.viewport));
  }
}

enum class SpanPath { kSse2, kPortable };

const char* PathName(SpanPath path) { return path == SpanPath::kSse2 ? "Sse2" : "Portable"; }

// Puts the device on one path's span loops for a test's length.
class UsePath {
 public:
  explicit UsePath(SpanPath path) {
    host::UsePortableDeviceSpansForTests(path == SpanPath::kPortable);
  }
  ~UsePath() { host::UsePortableDeviceSpansForTests(false); }
  UsePath(const UsePath&) = delete;
  UsePath& operator=(const UsePath&) = delete;
};

struct TargetShape {
  Layout layout;
  int pitch;
  SpanPath path;
  friend void PrintTo(const TargetShape& t, std::ostream* out) {
    *out << pixel_model::LayoutName(t.layout) << " pitch " << t.pitch << " " << PathName(t.path);
  }
};

class Device3DCompare : public ::testing::TestWithParam<TargetShape> {};

TEST_P(Device3DCompare, RandomListsOverEveryStateCombination) {
  // Each target draws its own lists; both paths draw the same ones.
  const TargetShape t = GetParam();
  const UsePath path(t.path);
  const std::uint32_t seed =
      101 + static_cast<std::uint32_t>(t.pitch) * 2 + (t.layout == Layout::kRgb555 ? 1 : 0);
  ExpectDeviceEqualsModel(RandomCases(seed), t.layout, t.pitch, seed);
}

TEST_P(Device3DCompare, FixtureRows) {
  const TargetShape t = GetParam();
  const UsePath path(t.path);
  ExpectDeviceEqualsModel(AllFixtureCases(), t.layout, t.pitch, 7);
}

std::vector<TargetShape> AllShapes() {
  std::vector<TargetShape> shapes;
  for (SpanPath path : {SpanPath::kSse2, SpanPath::kPortable}) {
    for (Layout layout : {Layout::kRgb565, Layout::kRgb555}) {
      for (int pitch : {640, 703}) shapes.push_back({layout, pitch, path});
    }
  }
  return shapes;
}

INSTANTIATE_TEST_SUITE_P(Targets, Device3DCompare, ::testing::ValuesIn(AllShapes()),
                         [](const ::testing::TestParamInfo<TargetShape>& info) {
                           return std::string(info.param.layout == Layout::kRgb565 ? "Rgb565"
                                                                                   : "Rgb555") +
                                  "Pitch" + std::to_string(info.param.pitch) +
                                  PathName(info.param.path);
                         });

// Rows of every length from 1 to 19 pixels at each start column mod 8, so the SSE2 loops' last
// partial chunk is met at every length; colour ramps too steep for their 32-bit stepping
// (255 over one pixel) beside gentle ones; each under the states the span loops tell apart.
std::vector<DeviceCase> SpanEdgeCases() {
  struct Look {
    const char* name;
    ListStates states;
    int texture;
  };
  const Look looks[] = {
      {"flat opaque", {.shade = 1}, -1},
      {"gouraud 5/6", {.blend = 1, .src = 5, .dest = 6}, -1},
      {"gouraud additive", {.blend = 1, .src = 2, .dest = 2}, -1},
      {"nearest modulate", {.blend = 1, .src = 5, .dest = 6}, 0},
      {"bilinear modulate-alpha",
       {.blend = 1, .textureBlend = 4, .src = 5, .dest = 6, .filter = 2},
       2},
      {"bilinear colour factors", {.blend = 1, .src = 9, .dest = 4, .filter = 2}, 3},
  };
  std::vector<DeviceCase> cases;
  for (const Look& look : looks) {
    for (int length = 1; length <= 19; ++length) {
      for (int start = 0; start < 8; start += 3) {
        const bool steep = length <= 2;
        DeviceCase c;
        c.name = std::string(look.name) + " length " + std::to_string(length) + " start " +
                 std::to_string(start);
        const float x0 = static_cast<float>(40 + start + 24 * length);
        const float x1 = x0 + static_cast<float>(length);
        const float y0 = static_cast<float>(8 + 20 * start);
        const float y1 = y0 + 3;
        const std::uint32_t far = steep ? 0x00FFFFFFu : 0x8040C020u;
        c.vertices = {{x0, y0, 0.5f, 1.0f, 0xFF000000u, 0, -0.25f, 0.1f},
                      {x1, y0, 0.5f, 1.0f, far, 0, 1.75f, 0.3f},
                      {x1, y1, 0.5f, 1.0f, far, 0, 1.5f, 2.6f},
                      {x0, y0, 0.5f, 1.0f, 0xFF000000u, 0, -0.25f, 0.1f},
                      {x1, y1, 0.5f, 1.0f, far, 0, 1.5f, 2.6f},
                      {x0, y1, 0.5f, 1.0f, 0x80FF8040u, 0, 0.0f, 2.9f}};
        c.vertexCount = 6;
        c.texture = look.texture;
        c.states = StatesOf(look.states);
        cases.push_back(c);
      }
    }
  }
  return cases;
}

TEST(Device3DPaths, SpanEdgesEqualModelOnBothPaths) {
  for (SpanPath p : {SpanPath::kSse2, SpanPath::kPortable}) {
    SCOPED_TRACE(PathName(p));
    const UsePath path(p);
    ExpectDeviceEqualsModel(SpanEdgeCases(), Layout::kRgb565, 640, 31);
    ExpectDeviceEqualsModel(SpanEdgeCases(), Layout::kRgb555, 703, 32);
  }
}

// The two paths straight against each other, without the model: every pixel of seeded lists the
// compare rows above did not draw, on both layouts.
TEST(Device3DPaths, Sse2EqualsPortableOnSeededLists) {
  if (!host::UseSse2DeviceSpans()) GTEST_SKIP() << "this build has no SSE2 span loops";
  for (Layout layout : {Layout::kRgb565, Layout::kRgb555}) {
    const std::uint32_t seed = layout == Layout::kRgb565 ? 9001 : 9002;
    const TextureSet textures = MakeTextures(seed);
    std::array<std::vector<std::uint16_t>, 4> texels = textures.texels;
    const TargetImage start = NoiseTarget(layout, 661, seed + 1);
    TargetImage sse2 = start;
    TargetImage portable = start;
    for (const DeviceCase& c : RandomCases(seed)) {
      SCOPED_TRACE(c.name);
      std::copy(start.pixels.begin(), start.pixels.end(), sse2.pixels.begin());
      std::copy(start.pixels.begin(), start.pixels.end(), portable.pixels.begin());
      int sse2Result = 0;
      int portableResult = 0;
      {
        const UsePath path(SpanPath::kSse2);
        sse2Result = DrawWithDevice(c, texels, sse2);
      }
      {
        const UsePath path(SpanPath::kPortable);
        portableResult = DrawWithDevice(c, texels, portable);
      }
      EXPECT_EQ(sse2Result, portableResult);
      ASSERT_TRUE(SameImage(sse2, portable));
    }
  }
}

}  // namespace
}  // namespace device3d_model
