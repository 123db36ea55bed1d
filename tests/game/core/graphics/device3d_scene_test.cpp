// One scene on the 3-D device, kept as a golden image of each layout: a bilinear quad of each
// texture format, an additive Gouraud fan, the field's light mesh at alpha 5/6 over the sample
// world picture and a lit cube from a mesh through the sorted flush. The device's arithmetic is
// integer after one snapping, so the -O0 sanitizer build and the -O2 build keep the same files;
// each draw is also checked against the device's independent model.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/primitive_batch.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/device3d_fixture.h"
#include "tests/support/golden_image.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/sample_data/sample_data.h"

namespace graphicstest::device3dscene {
namespace {

// The part of the screen the golden image keeps: the view's top left corner.
constexpr RECT kCrop = {16, 16, 272, 208};

// The light mesh of the field: 34 x 22 vertices 16 pixels apart from (16, 16), two triangles a
// cell.
constexpr int kLightColumns = 34;
constexpr int kLightRows = 22;

D3DTLVERTEX Vertex(float x, float y, std::uint32_t colour, float u = 0, float v = 0) {
  return D3DTLVERTEX{x, y, 0.5f, 1.0f, colour, 0, u, v};
}

// The sample world picture (RGB555 after its 8-byte header), placed so that one of its towns
// lies in the middle of the crop and another at its right edge; sea beyond the picture.
class WorldBackground {
 public:
  static constexpr int kSide = 768;
  static constexpr int kOffsetX = 156;
  static constexpr int kOffsetY = 204;
  WorldBackground() : entry_(qrvtools::SampleWorldPicture()) {}
  std::uint16_t At(int x, int y) const {
    const int sx = x + kOffsetX;
    const int sy = y + kOffsetY;
    if (sx < 0 || sy < 0 || sx >= kSide || sy >= kSide) return 0x0008;
    const std::size_t at = 8 + 2 * (static_cast<std::size_t>(sy) * kSide + sx);
    return static_cast<std::uint16_t>(entry_[at] | entry_[at + 1] << 8);
  }
  // Where a town of the picture lands on the screen.
  static constexpr POINT kTowns[] = {{300 - kOffsetX, 320 - kOffsetY},
                                     {420 - kOffsetX, 260 - kOffsetY}};

 private:
  std::vector<std::uint8_t> entry_;
};

// A 256 x 256 picture: a colour checker of 16-texel squares (red across and green down, or
// blue across and red down) whose alpha is opaque in a disc round the centre and fades to
// nothing 100 texels out.
struct TexturePicture {
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(256 * 256);
  std::vector<std::uint8_t> alpha = std::vector<std::uint8_t>(256 * 256);

  explicit TexturePicture(bool blueAcross) {
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const int across = x >> 3;
        const int down = y >> 3;
        const int rest = 31 - ((x + y) >> 4);
        std::uint16_t colour = static_cast<std::uint16_t>(
            blueAcross ? down << 10 | rest << 5 | across : across << 10 | down << 5 | rest);
        if (((x >> 4) + (y >> 4)) % 2 == 0)
          colour = static_cast<std::uint16_t>(colour >> 1 & 0x3DEF);
        const int d2 = (x - 128) * (x - 128) + (y - 128) * (y - 128);
        const int a = d2 <= 40 * 40 ? 32 : d2 >= 100 * 100 ? 0 : 32 * (100 * 100 - d2) / 8400;
        pixels[static_cast<std::size_t>(y) * 256 + x] = colour;
        alpha[static_cast<std::size_t>(y) * 256 + x] = static_cast<std::uint8_t>(a);
      }
    }
  }
};

template <class Layout>
class Device3DSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_.Ready());
    screen_.FillHandles(ScreenHandles);
    savedDirect3D_ = Settings.EnableDirect3D;
    Settings.EnableDirect3D = true;
  }
  void TearDown() override {
    Settings.EnableDirect3D = savedDirect3D_;
    ScreenHandles = ScreenHandleSet{};
  }

  std::int32_t Draw(PrimitiveList list) {
    return ScreenTable.DrawPrimitives(screen_.Record(), &list);
  }

  // Black night with two warm pools of light round the towns, at alpha 5/6.
  void DrawLightMesh() {
    std::vector<D3DTLVERTEX> vertices;
    for (int j = 0; j < kLightRows; ++j) {
      for (int i = 0; i < kLightColumns; ++i) {
        const int x = 16 + 16 * i;
        const int y = 16 + 16 * j;
        int d2 = 1 << 30;
        for (const POINT& town : WorldBackground::kTowns) {
          d2 = std::min(d2, (x - town.x) * (x - town.x) + (y - town.y) * (y - town.y));
        }
        const std::uint32_t alpha = static_cast<std::uint32_t>(std::min(208, d2 / 24));
        const std::uint32_t colour = alpha > 100 ? 0x000818 : 0x503000;
        vertices.push_back(
            Vertex(static_cast<float>(x), static_cast<float>(y), alpha << 24 | colour));
      }
    }
    std::vector<std::uint16_t> indices;
    for (int j = 0; j + 1 < kLightRows; ++j) {
      for (int i = 0; i + 1 < kLightColumns; ++i) {
        const auto at = [](int c, int r) {
          return static_cast<std::uint16_t>(r * kLightColumns + c);
        };
        indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j),
                                       at(i + 1, j + 1), at(i, j + 1)});
      }
    }
    ASSERT_EQ(vertices.size(), 748u);
    ASSERT_EQ(indices.size(), 4158u);
    EXPECT_EQ(Draw({0, 2, 1, -1, 748, 4158, 5, 6, vertices.data(), indices.data()}), 0);
  }

  // A quad turned by 20 degrees round (cx, cy), the middle half of texture n on it, Gouraud
  // tinted, modulate-alpha and bilinear.
  void DrawTexturedQuad(std::int32_t n, float cx, float cy) {
    const float c = 0.9396926f;
    const float s = 0.3420201f;
    const float h = 36;
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float uv[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
    const std::uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFF60, 0xFF60FFFF, 0xFFFFFFFF};
    std::array<D3DTLVERTEX, 4> quad;
    for (int k = 0; k < 4; ++k) {
      quad[k] = Vertex(cx + c * corners[k][0] - s * corners[k][1],
                       cy + s * corners[k][0] + c * corners[k][1], colours[k], uv[k][0], uv[k][1]);
    }
    std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(Draw({3, 2, 1, n, 4, 6, 2, 1, quad.data(), indices}), 0);
  }

  // Twelve triangles round (cx, cy), a dim centre and rim colours round the hue circle, added.
  void DrawAdditiveFan(float cx, float cy, float radius) {
    const std::uint32_t rim[6] = {0xFFC00000, 0xFFC0C000, 0xFF00C000,
                                  0xFF00C0C0, 0xFF0000C0, 0xFFC000C0};
    // cos and sin of k x 30 degrees, written out so no maths library takes part.
    const float cosines[12] = {1,  0.8660254f,  0.5f,  0, -0.5f, -0.8660254f,
                               -1, -0.8660254f, -0.5f, 0, 0.5f,  0.8660254f};
    const auto rimPoint = [&](int k) {
      return Vertex(cx + radius * cosines[k % 12], cy + radius * cosines[(k + 9) % 12], rim[k % 6]);
    };
    std::vector<D3DTLVERTEX> fan;
    for (int k = 0; k < 12; ++k) {
      fan.push_back(Vertex(cx, cy, 0xFF202020));
      fan.push_back(rimPoint(k));
      fan.push_back(rimPoint(k + 1));
    }
    EXPECT_EQ(Draw({0, 2, 1, -1, 36, 0, 2, 2, fan.data(), nullptr}), 0);
  }

  // The cube preset turned so that three faces show, ten units in front of the viewer, lit
  // from the upper left and flushed in perspective with the faces turned away culled.
  void DrawLitCube(float cx, float cy) {
    const std::vector<std::uint8_t> bytes =
        qrvtools::BuildMesh(qrvtools::CubeMesh({255, 200, 120, 0, 1.0f, 0.8f}));
    Mesh3D mesh;
    mesh.Attach(bytes.data(), bytes.size());
    std::array<RampEntry, kRampEntries> diffuse{};
    std::array<RampEntry, kRampEntries> specular{};
    MeshLight light{{-0.3f, 0.8f, 0.52f}, diffuse.data(), specular.data()};
    Mesh3D::BuildLightRamps(light, 1, 1, 1, 0.2f, 1, 0.6f, 8.0);
    std::array<BatchVertex, 64> vertices{};
    std::array<BatchTriangle, 64> triangles{};
    PrimitiveBatch batch;
    batch.Reset();
    batch.SetVertexBuffer(vertices.data(), static_cast<std::int32_t>(vertices.size()), 0);
    batch.SetTriangleBuffer(triangles.data(), static_cast<std::int32_t>(triangles.size()), 0);
    batch.list.cullMode = 3;
    batch.offsetX = cx;
    batch.horizonY = cy;
    MeshInstance instance{};
    instance.batch = &batch;
    instance.light = &light;
    const float c = 0.8f, s = 0.6f;
    const float turn[9] = {c, s, 0, -s * c, c * c, s, s * s, -s * c, c};
    std::copy(turn, turn + 9, instance.vertexMatrix);
    std::copy(turn, turn + 9, instance.normalMatrix);
    instance.translation = {0, -10, 0};
    mesh.Transform(&Mesh3D::DrawFace, instance);
    ASSERT_EQ(batch.usedTriangles, 12);
    batch.FlushSorted(200, 1);
  }

  ScreenGlobals globals_;
  // Every draw of the scene is checked against the model as it is made.
  qrvtest::ModelCheckedDevice3D::Tally tally_;
  qrvtest::Device3DFactoryScope factory_{qrvtest::ModelCheckedFactory(tally_)};
  qrvtest::Device3DScreen<Layout> screen_{ScreenTable};
  bool savedDirect3D_ = false;
};
TYPED_TEST_SUITE(Device3DSceneTest, Layouts, LayoutNames);

TYPED_TEST(Device3DSceneTest, MatchesTheGoldenImage) {
  const WorldBackground world;
  auto& screen = this->screen_;
  screen.PaintBack([&](int x, int y) { return screen.FromRgb555(world.At(x, y)); });
  const TexturePicture red(false);
  const TexturePicture blue(true);
  ASSERT_TRUE(screen.WriteTexture(0, 256, 256, red.pixels.data(), red.alpha.data()));
  ASSERT_TRUE(screen.WriteTexture(2, 256, 256, blue.pixels.data(), blue.alpha.data()));

  qrvtest::Device3DRecorder recorder;
  this->DrawLightMesh();
  this->DrawTexturedQuad(0, 72, 72);
  this->DrawTexturedQuad(2, 216, 72);
  this->DrawAdditiveFan(72, 166, 36);
  this->DrawLitCube(216, 166);
  ScreenTable.EndScene(screen.Record());
  // Every part reached the device, in one scene.
  std::vector<std::string> draws;
  for (const std::string& line : recorder.log) {
    if (line.rfind("draw", 0) == 0) draws.push_back(line);
  }
  EXPECT_EQ(draws,
            (std::vector<std::string>{"draw 4 748 4158 -> 0", "draw 4 4 6 -> 0", "draw 4 4 6 -> 0",
                                      "draw 4 36 -1 -> 0", "draw 4 24 36 -> 0"}));
  EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "begin"), 1);
  EXPECT_EQ(this->tally_.checked, 5);
  EXPECT_EQ(this->tally_.differing, 0) << this->tally_.first;

  const std::vector<std::uint16_t> pixels = screen.Pixels(kCrop);
  const bool rgb565 = qrvtest::Device3DScreen<TypeParam>::kRgb565;
  const qrvtest::Image16 image{pixels.data(), 256, 192, 256, rgb565};
  const std::filesystem::path golden = std::filesystem::path(QRV_GOLDEN_DIR) / "device3d" /
                                       (std::string("scene_") + (rgb565 ? "565" : "555") + ".ppm");
  EXPECT_TRUE(qrvtest::MatchesGolden(image, golden));
}

}  // namespace
}  // namespace graphicstest::device3dscene
