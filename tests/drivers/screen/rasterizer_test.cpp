// The software triangle rasteriser against its reference model on random valid lists, and the
// rasteriser's edge cases as fixtures, in both layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "drivers/screen/primitive_cores.h"
#include "drivers/screen/raster_fill.h"
#include "drivers/screen/shared/raster_clip.h"
#include "drivers/screen/shared/raster_setup.h"
#include "tests/drivers/screen/layout_cases.h"
#include "tests/support/canary_image.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/primitive_random.h"
#include "tests/support/raster_model.h"

namespace {

using pixel_model::CanaryImage;
using pixel_model::GeneratedList;
using pixel_model::PixelRandom;
using pixel_model::PrimitiveRandom;

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

D3DTLVERTEX Vertex(float x, float y, std::uint32_t color = kOpaqueWhite, float tu = 0,
                   float tv = 0) {
  return D3DTLVERTEX{x, y, 0.5f, 1.0f, color, 0, tu, tv};
}

// A list head over caller-owned vertices: flat, no culling, opaque, untextured.
PrimitiveList List(std::vector<D3DTLVERTEX>& vertices, std::int32_t cull = 1) {
  return PrimitiveList{
      0, 1, cull, 0, static_cast<std::int32_t>(vertices.size()), 0, 2, 1, vertices.data(), nullptr};
}

template <class Case>
class Rasterizer : public ::testing::Test {
 protected:
  using L = typename Case::Layout;
  static constexpr pixel_model::Layout kLayout = Case::kModel;

  // Draws the list with the library into `actual`, and with the model into a copy of what
  // `actual` held, and compares the whole images.
  static ::testing::AssertionResult DrawsAsModel(CanaryImage& actual, const PrimitiveList& list,
                                                 const RECT& clip) {
    CanaryImage expected = actual;
    screen::RasterizeList<L>(actual.info(), &list, &clip);
    pixel_model::RasterizeList(kLayout, *expected.info(), list, clip);
    return pixel_model::SamePixels(actual, expected);
  }

  // The pixels that changed between two images, as (x, y) of the drawable part.
  static std::vector<std::pair<int, int>> Changed(const CanaryImage& before,
                                                  const CanaryImage& after) {
    std::vector<std::pair<int, int>> changed;
    const int border = CanaryImage::kBorder;
    for (int y = -border; y < static_cast<int>(before.height()) + border; ++y) {
      for (int x = -border; x < static_cast<int>(before.pitch()) - border; ++x) {
        if (before.at(x, y) != after.at(x, y)) changed.emplace_back(x, y);
      }
    }
    return changed;
  }

  // A memory target of uniform pixels.
  struct Plain {
    std::vector<std::uint16_t> pixels;
    LockInfo info;
    Plain(std::uint32_t width, std::uint32_t height, std::uint16_t value)
        : pixels(static_cast<std::size_t>(width) * height, value),
          info{nullptr, width, height, width, pixels.data()} {}
    std::uint16_t at(int x, int y) const { return pixels[y * info.pitch + x]; }
  };
};
TYPED_TEST_SUITE(Rasterizer, LayoutCases, LayoutCaseNames);

TYPED_TEST(Rasterizer, RandomListsOfEveryMemberMatchTheModel) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  for (const std::uint32_t pitch : {640u, 641u, 97u}) {
    const std::uint32_t seed = 26000 + pitch;
    SCOPED_TRACE("pitch " + std::to_string(pitch) + " seed " + std::to_string(seed));
    PixelRandom random(seed);
    PrimitiveRandom lists(random, kLayout);
    const std::uint32_t height = pitch == 97 ? 96 : 120;
    CanaryImage image(pitch, height, kLayout, random);
    const int width = static_cast<int>(image.width());
    int drawn = 0;
    for (int member = 0; member < pixel_model::kRasterMemberCount; ++member) {
      for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(std::string(pixel_model::kRasterMemberNames[member]) + " list " +
                     std::to_string(n));
        const GeneratedList generated = lists.List(member, width, static_cast<int>(height));
        const PrimitiveList list = generated.Head();
        ASSERT_STREQ(pixel_model::RasterMemberName(list), pixel_model::kRasterMemberNames[member]);
        RECT clip = lists.Clip(width, static_cast<int>(height));
        // Even and odd clip lefts in turn.
        if ((clip.left & 1) != (n & 1)) clip.left += clip.left + 1 < clip.right ? 1 : -1;
        if (clip.left < 0) clip.left = 0;
        const CanaryImage before = image;
        ASSERT_TRUE(TestFixture::DrawsAsModel(image, list, clip));
        if (!TestFixture::Changed(before, image).empty()) ++drawn;
      }
    }
    // The generator's lists mostly show something.
    EXPECT_GT(drawn, pixel_model::kRasterMemberCount * 10 / 3);
  }
}

// The clockwise triangle (0,0), (10,0), (0,10) fills row y from x = 0 to x = 9 - y; its bottom
// row and the right end of every row stay as they were. Counter-clockwise it draws the same
// without culling and nothing with either culling mode.
TYPED_TEST(Rasterizer, TheSmallTriangleFillsExactly55Pixels) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(55);
  const CanaryImage image(64, 16, kLayout, random);
  const std::uint32_t red = 0xFFF80000;
  const std::uint16_t redPixel = pixel_model::Join(kLayout, {31, 0, 0});
  CanaryImage expected = image;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x <= 9 - y; ++x) expected.at(x, y) = redPixel;
  }
  const RECT clip{0, 0, 48, 16};
  const struct {
    const char* name;
    std::vector<D3DTLVERTEX> vertices;
    std::int32_t cull;
    bool drawn;
  } cases[] = {
      {"clockwise", {Vertex(0, 0, red), Vertex(10, 0, red), Vertex(0, 10, red)}, 1, true},
      {"clockwise culled", {Vertex(0, 0, red), Vertex(10, 0, red), Vertex(0, 10, red)}, 3, true},
      {"counter-clockwise", {Vertex(0, 0, red), Vertex(0, 10, red), Vertex(10, 0, red)}, 1, true},
      {"counter-clockwise cull 2",
       {Vertex(0, 0, red), Vertex(0, 10, red), Vertex(10, 0, red)},
       2,
       false},
      {"counter-clockwise cull 3",
       {Vertex(0, 0, red), Vertex(0, 10, red), Vertex(10, 0, red)},
       3,
       false},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    CanaryImage actual = image;
    const PrimitiveList list = List(c.vertices, c.cull);
    screen::RasterizeList<typename TypeParam::Layout>(actual.info(), &list, &clip);
    EXPECT_TRUE(pixel_model::SamePixels(actual, c.drawn ? expected : image));
    if (c.drawn) {
      EXPECT_EQ(TestFixture::Changed(image, actual).size(), 55u);
    }
  }
}

// Two triangles sharing the diagonal of a convex quadrilateral add blue 1 to a zero target:
// no pixel is written twice, and none more than a pixel inside the quadrilateral is missed.
TYPED_TEST(Rasterizer, SharedEdgesAreWrittenOnce) {
  using Plain = typename TestFixture::Plain;
  PixelRandom random(4);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Corners on an ellipse in clockwise order (y down) are convex.
    double angle = random.Between(0, 359) * std::numbers::pi / 180;
    const double cx = random.Between(40, 160);
    const double cy = random.Between(30, 90);
    const double rx = random.Between(5, 40);
    const double ry = random.Between(5, 30);
    std::vector<D3DTLVERTEX> quad;
    for (int k = 0; k < 4; ++k) {
      angle += random.Between(30, 110) * std::numbers::pi / 180;
      quad.push_back(Vertex(static_cast<float>(std::lround(cx + rx * std::cos(angle))),
                            static_cast<float>(std::lround(cy + ry * std::sin(angle))),
                            0xFF000008));
    }
    // Rounding may spoil convexity; such quadrilaterals are skipped.
    double cross[4];
    bool convex = true;
    for (int k = 0; k < 4; ++k) {
      const D3DTLVERTEX& a = quad[k];
      const D3DTLVERTEX& b = quad[(k + 1) % 4];
      const D3DTLVERTEX& c = quad[(k + 2) % 4];
      cross[k] = (b.sx - a.sx) * (c.sy - b.sy) - (b.sy - a.sy) * (c.sx - b.sx);
      convex = convex && cross[k] > 0;
    }
    if (!convex) continue;
    std::vector<D3DTLVERTEX> vertices = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
    PrimitiveList list = List(vertices);
    list.srcBlend = 2;
    list.destBlend = 2;
    Plain target(208, 128, 0);
    const RECT clip{0, 0, 208, 128};
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 208; ++x) {
        ASSERT_LE(target.at(x, y), 1) << x << ", " << y;
        // Distance of the pixel's centre inside every edge.
        bool deepInside = true;
        for (int k = 0; k < 4; ++k) {
          const D3DTLVERTEX& a = quad[k];
          const D3DTLVERTEX& b = quad[(k + 1) % 4];
          const double ex = b.sx - a.sx;
          const double ey = b.sy - a.sy;
          const double inside =
              (ex * (y + 0.5 - a.sy) - ey * (x + 0.5 - a.sx)) / std::hypot(ex, ey);
          deepInside = deepInside && inside > 1.0;
        }
        if (deepInside) {
          ASSERT_EQ(target.at(x, y), 1) << x << ", " << y;
        }
      }
    }
  }
}

TYPED_TEST(Rasterizer, DegenerateTrianglesAreNotSetUp) {
  const struct {
    const char* name;
    D3DTLVERTEX a, b, c;
  } cases[] = {
      {"two equal corners", Vertex(5, 5), Vertex(5, 5), Vertex(20, 9)},
      {"equal after truncation", Vertex(5.2f, 5.9f), Vertex(5.7f, 5.1f), Vertex(20, 9)},
      {"three corners on a line", Vertex(0, 0), Vertex(10, 5), Vertex(30, 15)},
  };
  PixelRandom random(9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen::TriangleSetup setup{};
    EXPECT_FALSE(screen::SetupTriangle(&setup, &c.a, &c.b, &c.c, false));
    CanaryImage image(64, 32, TypeParam::kModel, random);
    const CanaryImage before = image;
    std::vector<D3DTLVERTEX> vertices = {c.a, c.b, c.c};
    const PrimitiveList list = List(vertices);
    const RECT clip{0, 0, 32, 32};
    screen::RasterizeList<typename TypeParam::Layout>(image.info(), &list, &clip);
    EXPECT_TRUE(pixel_model::SamePixels(image, before));
  }
}

// A triangle wholly on one side of the clip is dropped before clipping; one over a corner of
// the clip is cut to it and drawn as the model draws it.
TYPED_TEST(Rasterizer, TrianglesAreClippedToTheRectangle) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const RECT clip{21, 13, 60, 40};
  screen::TriangleSetup setup{};
  const D3DTLVERTEX left[3] = {Vertex(0, 0), Vertex(20, 30), Vertex(5, 60)};
  ASSERT_TRUE(screen::SetupTriangle(&setup, &left[0], &left[1], &left[2], false));
  screen::ClipStore store;
  EXPECT_FALSE(screen::PrepareTriangle(&setup, clip, &store));

  PixelRandom random(13);
  CanaryImage image(96, 64, kLayout, random);
  const CanaryImage before = image;
  std::vector<D3DTLVERTEX> corner = {Vertex(10, 5, 0xFF10E040), Vertex(40, 20, 0xFFFF0000),
                                     Vertex(15, 30, 0xFF0000FF)};
  PrimitiveList list = List(corner);
  list.shadeMode = 2;
  ASSERT_TRUE(TestFixture::DrawsAsModel(image, list, clip));
  const auto changed = TestFixture::Changed(before, image);
  EXPECT_FALSE(changed.empty());
  for (const auto& [x, y] : changed) {
    EXPECT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
        << x << ", " << y;
  }
  std::vector<D3DTLVERTEX> clipped = {left[0], left[1], left[2]};
  CanaryImage again = before;
  const PrimitiveList leftList = List(clipped);
  screen::RasterizeList<typename TypeParam::Layout>(again.info(), &leftList, &clip);
  EXPECT_TRUE(pixel_model::SamePixels(again, before));
}

// Flat members take colour and weight from the triangle's first vertex, also when clipping
// leaves that vertex out.
TYPED_TEST(Rasterizer, FlatListsTakeTheFirstVertexEvenWhenItIsClippedAway) {
  using Plain = typename TestFixture::Plain;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const std::uint16_t red = pixel_model::Join(kLayout, {31, 0, 0});
  const std::uint16_t background = pixel_model::Join(kLayout, {3, 9, 27});
  for (const std::int32_t srcBlend : {2, 5}) {
    SCOPED_TRACE("source blend " + std::to_string(srcBlend));
    std::vector<D3DTLVERTEX> vertices = {Vertex(-20, -10, 0xFFFF0000), Vertex(50, 5, 0x0000FF00),
                                         Vertex(10, 40, 0x0000FF00)};
    PrimitiveList list = List(vertices);
    list.srcBlend = srcBlend;
    Plain target(64, 48, background);
    const RECT clip{0, 0, 64, 48};
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    int drawn = 0;
    for (std::uint16_t pixel : target.pixels) {
      if (pixel == background) continue;
      EXPECT_EQ(pixel, red);
      ++drawn;
    }
    EXPECT_GT(drawn, 100);
  }
}

TYPED_TEST(Rasterizer, FlatAlphaBytesBecomeWeights) {
  using Plain = typename TestFixture::Plain;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const std::uint16_t d = pixel_model::Join(kLayout, {30, 17, 2});
  const std::uint16_t s = pixel_model::Join(kLayout, {1, 31, 24});  // 0x08FFC0
  const struct {
    std::uint32_t alphaByte;
    int weight;
  } cases[] = {{255, 32}, {4, 1}, {3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alphaByte);
    const std::uint32_t colour = c.alphaByte << 24 | 0x08FFC0;
    std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0, colour), Vertex(8, 0, 0), Vertex(0, 8, 0)};
    PrimitiveList list = List(vertices);
    list.srcBlend = 5;
    list.destBlend = 6;
    Plain target(16, 16, d);
    const RECT clip{0, 0, 16, 16};
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    const std::uint16_t blended =
        c.weight == 0
            ? d
            : static_cast<std::uint16_t>(pixel_model::ScalePixel(kLayout, d, 32 - c.weight) +
                                         pixel_model::ScalePixel(kLayout, s, c.weight));
    EXPECT_EQ(target.at(0, 0), blended);
    EXPECT_EQ(target.at(3, 2), blended);
    EXPECT_EQ(target.at(9, 0), d);
  }
}

// Texture columns: u 0 and u 1 both sample column 0 (u wraps), and a gradient takes the
// nearest texel column at each pixel's centre.
TYPED_TEST(Rasterizer, TexturesSampleTheNearestTexelAndWrap) {
  using Plain = typename TestFixture::Plain;
  std::vector<std::uint16_t> texels(256 * 256);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) texels[v * 256 + u] = static_cast<std::uint16_t>(0x4000 | u);
  }
  const RECT clip{0, 0, 300, 8};
  for (const float tu : {0.0f, 1.0f}) {
    SCOPED_TRACE(tu);
    std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0, kOpaqueWhite, tu, 0.5f),
                                         Vertex(256, 0, kOpaqueWhite, tu, 0.5f),
                                         Vertex(0, 8, kOpaqueWhite, tu, 0.5f)};
    PrimitiveList list = List(vertices);
    list.texture = reinterpret_cast<std::intptr_t>(texels.data());
    Plain target(300, 8, 0);
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    for (int x = 0; x < 200; ++x) EXPECT_EQ(target.at(x, 0), 0x4000) << x;
  }
  // u from 0 to 0.5 over 256 pixels: half a texel a pixel, so no centre lies on a tie.
  std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0, kOpaqueWhite, 0.0f, 0.0f),
                                       Vertex(256, 0, kOpaqueWhite, 0.5f, 0.0f),
                                       Vertex(0, 64, kOpaqueWhite, 0.0f, 0.0f)};
  PrimitiveList list = List(vertices);
  list.texture = reinterpret_cast<std::intptr_t>(texels.data());
  Plain target(300, 8, 0);
  screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
  int checked = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 256; ++x) {
      if (target.at(x, y) == 0) continue;
      const double u = (x + 0.5) / 512.0 * 256.0;
      EXPECT_EQ(target.at(x, y) & 0xFF, static_cast<int>(std::floor(u + 0.5)) & 0xFF)
          << x << ", " << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1500);
}

// No member multiplies texels by the vertex colours: only their alpha bytes count.
TYPED_TEST(Rasterizer, TexturedListsIgnoreVertexColours) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(31);
  PrimitiveRandom lists(random, kLayout);
  const CanaryImage image(96, 64, kLayout, random);
  for (const int member : {2, 3, 4, 7, 8, 11, 12}) {
    SCOPED_TRACE(pixel_model::kRasterMemberNames[member]);
    for (int n = 0; n < 6; ++n) {
      GeneratedList coloured = lists.List(member, 64, 64);
      GeneratedList white = coloured;
      for (D3DTLVERTEX& v : white.vertices) v.color |= 0x00FFFFFF;
      const RECT clip{0, 0, 64, 64};
      CanaryImage a = image;
      CanaryImage b = image;
      const PrimitiveList first = coloured.Head();
      const PrimitiveList second = white.Head();
      screen::RasterizeList<typename TypeParam::Layout>(a.info(), &first, &clip);
      screen::RasterizeList<typename TypeParam::Layout>(b.info(), &second, &clip);
      EXPECT_TRUE(pixel_model::SamePixels(a, b));
    }
  }
}

// A source factor of 5 blends by weight whatever the destination factor; the pair 2, 2 adds
// with saturation at 31 per channel.
TYPED_TEST(Rasterizer, BlendFactorsChooseWeightedOrAdditive) {
  using Plain = typename TestFixture::Plain;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const std::uint16_t d = pixel_model::Join(kLayout, {20, 4, 30});
  const std::uint16_t s = pixel_model::Join(kLayout, {20, 8, 5});
  const std::uint32_t colour = 0x80A04028;  // alpha 128: weight 16; red 20, green 8, blue 5
  const RECT clip{0, 0, 16, 16};
  const struct {
    std::int32_t src, dst;
    std::uint16_t expected;
  } cases[] = {
      {5, 2,
       static_cast<std::uint16_t>(pixel_model::ScalePixel(kLayout, d, 16) +
                                  pixel_model::ScalePixel(kLayout, s, 16))},
      {2, 2, pixel_model::Join(kLayout, {31, 12, 31})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.src) + ", " + std::to_string(c.dst));
    std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0, colour), Vertex(8, 0, colour),
                                         Vertex(0, 8, colour)};
    PrimitiveList list = List(vertices);
    list.srcBlend = c.src;
    list.destBlend = c.dst;
    Plain target(16, 16, d);
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    EXPECT_EQ(target.at(1, 1), c.expected);
    EXPECT_EQ(target.at(1, 6), c.expected);
  }
}

TYPED_TEST(Rasterizer, KeyedTexturesLeaveTexelZeroOut) {
  using Plain = typename TestFixture::Plain;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const std::vector<std::uint16_t> zero(256 * 256, 0);
  const std::uint16_t d = pixel_model::Join(kLayout, {7, 7, 7});
  const RECT clip{0, 0, 16, 16};
  for (const bool keyed : {true, false}) {
    SCOPED_TRACE(keyed);
    std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0), Vertex(8, 0), Vertex(0, 8)};
    PrimitiveList list = List(vertices);
    list.texture = reinterpret_cast<std::intptr_t>(zero.data());
    list.flags = keyed ? 1 : 0;
    Plain target(16, 16, d);
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    EXPECT_EQ(target.at(1, 1), keyed ? d : 0);
    EXPECT_EQ(target.at(0, 7), keyed ? d : 0);
  }
}

TYPED_TEST(Rasterizer, VerticesLeftOverFromTriplesAreIgnored) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(7);
  std::vector<D3DTLVERTEX> seven = {Vertex(0, 0, 0xFFFF0000),   Vertex(30, 2, 0xFFFF0000),
                                    Vertex(4, 25, 0xFFFF0000),  Vertex(40, 10, 0xFF00FF00),
                                    Vertex(60, 30, 0xFF00FF00), Vertex(35, 40, 0xFF00FF00),
                                    Vertex(10, 40, 0xFF0000FF)};
  std::vector<D3DTLVERTEX> six(seven.begin(), seven.begin() + 6);
  const RECT clip{0, 0, 64, 48};
  CanaryImage a(96, 48, kLayout, random);
  CanaryImage b = a;
  const CanaryImage before = a;
  const PrimitiveList withSeven = List(seven);
  const PrimitiveList withSix = List(six);
  screen::RasterizeList<typename TypeParam::Layout>(a.info(), &withSeven, &clip);
  screen::RasterizeList<typename TypeParam::Layout>(b.info(), &withSix, &clip);
  EXPECT_TRUE(pixel_model::SamePixels(a, b));
  EXPECT_FALSE(TestFixture::Changed(before, a).empty());
}

// Gouraud values that rounding carries past their corners' range are held to it: a row from
// red 30 to red 31 over 512 pixels would otherwise end in red 32, which wraps to 0, and an
// alpha from 31 to 32 in a weight of 33.
TYPED_TEST(Rasterizer, GouraudValuesStayInTheirRange) {
  using Plain = typename TestFixture::Plain;
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const RECT clip{0, 0, 520, 4};
  {
    std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0, 0xFFF00000), Vertex(512, 0, 0xFFF80000),
                                         Vertex(0, 16000, 0xFFF00000)};
    PrimitiveList list = List(vertices);
    list.shadeMode = 2;
    Plain target(520, 4, 0);
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    for (int x = 0; x < 512; ++x) {
      const int red = pixel_model::Split(kLayout, target.at(x, 0)).red;
      EXPECT_TRUE(red == 30 || red == 31) << x;
    }
    EXPECT_EQ(pixel_model::Split(kLayout, target.at(511, 0)).red, 31);
  }
  {
    // White over white: weight 31 gives channels of 30, weight 32 of 31.
    const std::uint16_t white = pixel_model::Join(kLayout, {31, 31, 31});
    const std::uint16_t weight31 = pixel_model::Join(kLayout, {30, 30, 30});
    std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0, 0xF7FFFFFF), Vertex(512, 0, 0xFFFFFFFF),
                                         Vertex(0, 16000, 0xF7FFFFFF)};
    PrimitiveList list = List(vertices);
    list.shadeMode = 2;
    list.srcBlend = 5;
    Plain target(520, 4, white);
    screen::RasterizeList<typename TypeParam::Layout>(&target.info, &list, &clip);
    for (int x = 0; x < 512; ++x) {
      EXPECT_TRUE(target.at(x, 0) == weight31 || target.at(x, 0) == white) << x;
    }
    EXPECT_EQ(target.at(0, 0), weight31);
    EXPECT_EQ(target.at(511, 0), white);
  }
}

// Corners beyond the fixed point's limits, or not numbers, drop their triangle; the others of
// the list draw as the model draws them, and nothing outside the clip changes.
TYPED_TEST(Rasterizer, CornersOutsideTheLimitsDropTheirTriangle) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    D3DTLVERTEX bad;
    bool textured;
  } cases[] = {
      {"x 16384", Vertex(16384, 10), false},
      {"x -16385", Vertex(-16385, 10), false},
      {"y 1e9", Vertex(10, 1e9f), false},
      {"x NaN", Vertex(nan, 10), false},
      {"y infinity", Vertex(10, inf), false},
      {"x -infinity", Vertex(-inf, 10), false},
      {"tu 64", Vertex(30, 30, kOpaqueWhite, 64, 0), true},
      {"tv NaN", Vertex(30, 30, kOpaqueWhite, 0, nan), true},
  };
  PixelRandom random(1);
  const std::vector<std::uint16_t> texels = PrimitiveRandom(random, kLayout).Texture();
  const RECT clip{3, 5, 60, 40};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0),  Vertex(50, 4),  Vertex(5, 45),
                                         Vertex(10, 8), Vertex(55, 20), c.bad,
                                         Vertex(20, 2), Vertex(58, 38), Vertex(2, 30)};
    PrimitiveList list = List(vertices);
    list.shadeMode = 2;
    if (c.textured) list.texture = reinterpret_cast<std::intptr_t>(texels.data());
    CanaryImage image(96, 48, kLayout, random);
    CanaryImage without = image;
    ASSERT_TRUE(TestFixture::DrawsAsModel(image, list, clip));
    for (const auto& [x, y] : TestFixture::Changed(without, image)) {
      EXPECT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
          << x << ", " << y;
    }
    // The same as the list without the bad triangle.
    std::vector<D3DTLVERTEX> good = {vertices[0], vertices[1], vertices[2],
                                     vertices[6], vertices[7], vertices[8]};
    PrimitiveList goodList = list;
    goodList.vertices = good.data();
    goodList.vertexCount = 6;
    screen::RasterizeList<typename TypeParam::Layout>(without.info(), &goodList, &clip);
    EXPECT_TRUE(pixel_model::SamePixels(image, without));
  }
}

// An index at or past vertexCount drops its triangle instead of reading past the array.
TYPED_TEST(Rasterizer, IndicesPastTheVerticesDropTheirTriangle) {
  constexpr pixel_model::Layout kLayout = TypeParam::kModel;
  PixelRandom random(2);
  // Exactly as many vertices as named, so a read past them is seen by AddressSanitizer.
  auto vertices = std::make_unique<D3DTLVERTEX[]>(6);
  const D3DTLVERTEX corners[6] = {Vertex(0, 0, 0xFFFF0000),   Vertex(40, 3, 0xFF00FF00),
                                  Vertex(6, 30, 0xFF0000FF),  Vertex(60, 10, 0xFFFFFF00),
                                  Vertex(50, 40, 0xFF00FFFF), Vertex(20, 44, 0xFFFF00FF)};
  std::copy(std::begin(corners), std::end(corners), vertices.get());
  std::vector<std::uint16_t> indices = {0, 1, 2, 1, 3, 6, 1, 3, 4, 2, 4, 5};
  PrimitiveList list{0, 2, 1, 0, 6, 12, 2, 1, vertices.get(), indices.data()};
  const RECT clip{0, 0, 64, 48};
  CanaryImage image(96, 48, kLayout, random);
  CanaryImage three = image;
  ASSERT_TRUE(TestFixture::DrawsAsModel(image, list, clip));
  std::vector<std::uint16_t> valid = {0, 1, 2, 1, 3, 4, 2, 4, 5};
  PrimitiveList validList = list;
  validList.indices = valid.data();
  validList.indexCount = 9;
  screen::RasterizeList<typename TypeParam::Layout>(three.info(), &validList, &clip);
  EXPECT_TRUE(pixel_model::SamePixels(image, three));
  // Negative counts draw nothing.
  const CanaryImage before = image;
  list.indexCount = -3;
  screen::RasterizeList<typename TypeParam::Layout>(image.info(), &list, &clip);
  list.indices = nullptr;
  list.vertexCount = -6;
  screen::RasterizeList<typename TypeParam::Layout>(image.info(), &list, &clip);
  EXPECT_TRUE(pixel_model::SamePixels(image, before));
}

// A chain walk that stops above the bottom row (a corner rounded higher than the one before
// it) is closed at the bottom corner, so both chains end on the bottom row. Clipping a
// triangle spreads its crossings apart rather than together, so no clipped triangle was found
// to reach this; the walk is checked on such a polygon directly.
TEST(RasterizerChains, AWalkStoppedEarlyIsClosedAtTheBottom) {
  const auto corner = [](std::int32_t x, std::int32_t y) {
    screen::RasterVertex v{};
    v.x = x;
    v.y = y;
    return v;
  };
  const screen::RasterVertex polygon[5] = {corner(10, 0), corner(20, 5), corner(22, 12),
                                           corner(12, 9), corner(8, 10)};
  screen::TriangleSetup setup{};
  ASSERT_TRUE(screen::BuildPolygonChains(&setup, polygon, 5));
  EXPECT_EQ(setup.topRow, 0);
  EXPECT_EQ(setup.bottomRow, 12);
  const auto entries = [&polygon](const screen::EdgeChain& chain) {
    std::vector<std::ptrdiff_t> out;
    for (int k = 0; k < chain.count; ++k) out.push_back(chain.entries[k] - polygon);
    return out;
  };
  EXPECT_EQ(entries(setup.left), (std::vector<std::ptrdiff_t>{0, 4, 2}));
  EXPECT_EQ(entries(setup.right), (std::vector<std::ptrdiff_t>{0, 1, 2}));
}

// Span divisions through the reciprocal table truncate exactly as integer division does,
// whole quotients and their neighbours included.
TEST(RasterizerSpans, DivisionThroughReciprocalsIsExact) {
  PixelRandom random(1024);
  for (std::int32_t n = 1; n < 1100; ++n) {
    for (int k = 0; k < 200; ++k) {
      const std::int32_t q = random.Between(0, 0x7FFFFFFE / n);
      for (const std::int64_t x :
           {std::int64_t{q} * n - 1, std::int64_t{q} * n, std::int64_t{q} * n + 1,
            std::int64_t{random.Between(0, 0x7FFFFFFE)}}) {
        if (x > 0x7FFFFFFE) continue;
        const auto v = static_cast<std::int32_t>(x);
        ASSERT_EQ(screen::raster::DivideSpan(v, n), v / n) << v << " / " << n;
        ASSERT_EQ(screen::raster::DivideSpan(-v, n), -v / n) << -v << " / " << n;
      }
    }
  }
}

// In RGB565 a written pair of an additive span clears the lowest green bit of a half whose
// source is 0; a single last pixel over texel 0 is not written at all.
TEST(RasterizerRgb565, AdditivePairsClearTheLowestGreenBitOfAZeroHalf) {
  std::vector<std::uint16_t> texels(256 * 256);
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) texels[v * 256 + u] = u % 2 == 1 ? 0x0841 : 0;
  }
  // A tall triangle whose first rows run exactly over x = 0..4, one texel a pixel.
  std::vector<D3DTLVERTEX> vertices = {Vertex(0, 0, kOpaqueWhite, 0, 0),
                                       Vertex(5, 0, kOpaqueWhite, 5.0f / 256, 0),
                                       Vertex(0, 1000, kOpaqueWhite, 0, 0)};
  PrimitiveList list = List(vertices);
  list.texture = reinterpret_cast<std::intptr_t>(texels.data());
  list.destBlend = 2;
  std::vector<std::uint16_t> pixels(8 * 4, 0x0020);
  LockInfo target{nullptr, 8, 4, 8, pixels.data()};
  const RECT clip{0, 0, 8, 4};
  screen::RasterizeList<screen::Rgb565>(&target, &list, &clip);
  for (int y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    const std::uint16_t* row = &pixels[y * 8];
    EXPECT_EQ(row[0], 0x0000);
    EXPECT_EQ(row[1], 0x0841);
    EXPECT_EQ(row[2], 0x0000);
    EXPECT_EQ(row[3], 0x0841);
    EXPECT_EQ(row[4], 0x0020);
    EXPECT_EQ(row[5], 0x0020);
  }
}

}  // namespace
