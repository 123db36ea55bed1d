// Self-checks of the 3-D device's model: the properties the device is held to, shown on the
// model alone, so a comparison with the device means something.
#include "tests/support/device3d_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/device3d_cases.h"

namespace device3d_model {
namespace {

using pixel_model::Layout;

// The tests that loop over this table run once per pixel layout, since the two differ in bit
// positions and in the width of green.
constexpr Layout kLayouts[] = {Layout::kRgb565, Layout::kRgb555};

// NoiseTarget supplies the size, then every pixel is zeroed, so any nonzero value found later was
// put there by the draw. The pitch is 640, equal to the width.
TargetImage Blank(Layout layout) {
  TargetImage image = NoiseTarget(layout, 640, 1);
  std::fill(image.pixels.begin(), image.pixels.end(), 0);
  return image;
}

// Rows are pitch apart, not width apart, so the same lookup works on a padded target.
std::uint16_t At(const TargetImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * image.pitch + x];
}

// Pixel value of an 8-bit grey in the layout.
std::uint16_t Grey(Layout layout, int c) {
  // Low bits are cut off, not rounded. For c = 8 this gives 1, 2, 1 in 5-6-5 (0x0841) and 1, 1, 1
  // in 5-5-5 (0x0421).
  return layout == Layout::kRgb565
             ? static_cast<std::uint16_t>(((c >> 3) << 11) | ((c >> 2) << 5) | (c >> 3))
             : static_cast<std::uint16_t>(((c >> 3) << 10) | ((c >> 3) << 5) | (c >> 3));
}

TEST(Device3DModel, SharedEdgeQuadWritesEveryPixelOnce) {
  struct Row {
    int caseIndex;
    // Right and bottom are exclusive here, so 101 to 302 means columns 101 to 301. The case index
    // relies on the order in which SharedEdgeCases returns its list.
    RECT covered;
  };
  // Sample points are whole pixels: the sixteenths quad covers x 101..301 and y 100..219.
  const Row rows[] = {{0, {100, 100, 300, 220}},
                      {1, {100, 100, 300, 220}},
                      {2, {101, 100, 302, 220}},
                      {3, {101, 100, 302, 220}}};
  const std::vector<DeviceCase> cases = SharedEdgeCases();
  const TextureSet textures = MakeTextures(3);
  for (Layout layout : kLayouts) {
    for (const Row& row : rows) {
      const DeviceCase& c = cases[row.caseIndex];
      SCOPED_TRACE(c.name + " " + pixel_model::LayoutName(layout));
      TargetImage image = Blank(layout);
      // A result of 0 means the call was accepted; a refused call returns something else.
      ASSERT_EQ(DrawWithModel(c, textures, image), 0);
      // Additive steps of 8: a pixel written twice would hold 16.
      const std::uint16_t once = Grey(layout, 8);
      // Mismatches are counted and reported once, because an expectation per pixel could print up
      // to 307,200 failures.
      int wrong = 0;
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          const bool inside = x >= row.covered.left && x < row.covered.right &&
                              y >= row.covered.top && y < row.covered.bottom;
          // One comparison catches three errors: a gap along the shared edge (0 inside), a double
          // write (16 instead of 8) and a spill outside the rectangle.
          if (At(image, x, y) != (inside ? once : 0)) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(Device3DModel, ViewPortClipsEveryCorner) {
  const TextureSet textures = MakeTextures(3);
  for (Layout layout : kLayouts) {
    for (const DeviceCase& c : ViewportCornerCases()) {
      SCOPED_TRACE(c.name + " " + pixel_model::LayoutName(layout));
      const TargetImage before = NoiseTarget(layout, 703, 7);
      TargetImage after = before;
      ASSERT_EQ(DrawWithModel(c, textures, after), 0);
      EXPECT_TRUE(OutsideUnchanged(before, after, c.viewport));
      // Without this check a model that drew nothing at all would pass the clipping check above.
      EXPECT_NE(before.pixels, after.pixels);
    }
  }
}

TEST(Device3DModel, CullModesDropOneWinding) {
  // Pairs of (clockwise, counter-clockwise) drawn under cull 1, 2, 3.
  const bool drawn[3][2] = {{true, true}, {false, true}, {true, false}};
  const std::vector<DeviceCase> cases = CullCases();
  const TextureSet textures = MakeTextures(3);
  // The cases come in pairs, so k / 2 picks the cull mode and k % 2 the winding. For k = 3 that is
  // drawn[1][1]: cull 2 keeps the counter-clockwise triangle.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(cases[k].name);
    TargetImage image = Blank(Layout::kRgb565);
    ASSERT_EQ(DrawWithModel(cases[k], textures, image), 0);
    const bool any = std::any_of(image.pixels.begin(), image.pixels.end(),
                                 [](std::uint16_t p) { return p != 0; });
    EXPECT_EQ(any, drawn[k / 2][k % 2]);
  }
}

TEST(Device3DModel, BadInputIsDroppedAndTheRestDrawn) {
  const TextureSet textures = MakeTextures(3);
  const std::vector<DeviceCase> cases = BadInputCases();
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // What the list must draw: its sound triangles or lines alone.
    DeviceCase sound = c;
    // The repair is picked by the case's name, so renaming a case in BadInputCases sends it to the
    // final branch, which expects a single line from vertex 0 to vertex 2.
    if (c.name.rfind("a vertex at", 0) == 0) {
      sound.vertexCount = 3;
    } else if (c.name == "index 9 of 3 vertices" || c.name == "index count 7") {
      // Two whole triangles over the same three vertices, in opposite windings. With an index
      // count of 7, the seventh index starts a triangle that never completes and must be dropped.
      sound.indices = {0, 1, 2, 2, 1, 0};
      sound.indexCount = 6;
    } else if (c.name == "vertex count 7") {
      sound.vertexCount = 6;
    } else if (c.name.rfind("negative", 0) == 0) {
      // With both counts at zero the expected image stays plain noise, so a negative count must
      // draw nothing.
      sound.vertexCount = 0;
      sound.indexCount = 0;
    } else {
      sound.indices = {0, 2};
      sound.indexCount = 2;
    }
    // Both images start from the same noise, so the final comparison also shows any stray write
    // made by the bad part of the list.
    TargetImage image = NoiseTarget(Layout::kRgb565, 703, 9);
    TargetImage expected = image;
    // Bad vertices, indices and counts are not a refusal: the call still reports 0, unlike those
    // in RefusedCallsDrawNothing.
    EXPECT_EQ(DrawWithModel(c, textures, image), 0);
    DrawWithModel(sound, textures, expected);
    EXPECT_EQ(image.pixels, expected.pixels);
  }
}

TEST(Device3DModel, GouraudRunsFromCornerToCornerWithoutOvershoot) {
  const TextureSet textures = MakeTextures(3);
  for (Layout layout : kLayouts) {
    TargetImage image = Blank(layout);
    ASSERT_EQ(DrawWithModel(GouraudSpanCase(), textures, image), 0);
    for (int y = 100; y <= 103; ++y) {
      SCOPED_TRACE(y);
      // Starting below any blue value lets the first pixel of each row pass whatever it holds.
      int last = -1;
      for (int x = 20; x < 620; ++x) {
        // Blue is the low five bits in both layouts, so one mask serves both. A ramp that ran past
        // 31 and wrapped would show up as a drop. With 600 pixels for 32 levels, neighbours are
        // often equal, hence the test for not less.
        const int blue = At(image, x, y) & 31;
        EXPECT_GE(blue, last) << x;
        last = blue;
      }
      EXPECT_EQ(At(image, 20, y) & 31, 0);
      EXPECT_EQ(At(image, 619, y) & 31, 31);
    }
  }
}

TEST(Device3DModel, TextureWrapsAtOneAndFiltersAcrossTheSeam) {
  const TextureSet textures = MakeTextures(3);
  for (const DeviceCase& c : WrapCases()) {
    if (c.name.rfind("u 0 to 2", 0) != 0) continue;
    SCOPED_TRACE(c.name);
    TargetImage image = Blank(Layout::kRgb555);
    ASSERT_EQ(DrawWithModel(c, textures, image), 0);
    // The value of the last state in the list decides whether the case counts as nearest, so this
    // depends on the order in which the case's states are built.
    const bool nearest = c.states.back().second == 1;
    const auto& texels = textures.texels[c.texture];
    for (int y = 100; y < 120; ++y) {
      // One unit of u spans 256 pixels from column 64, so k = 0 compares columns 64 and 320. This
      // holds for filtered cases too; exact texel values are checked for nearest ones only.
      for (int k = 0; k < 256; ++k) {
        // u 1.0 lands on column 0 again.
        ASSERT_EQ(At(image, 64 + k, y), At(image, 320 + k, y)) << k << "," << y;
        if (!nearest) continue;
        // The first row drawn, y = 100, shows texture row 64, and y = 119 shows row 83. Textures
        // are 256 texels wide.
        const std::uint16_t t = texels[(64 + y - 100) * 256 + k];
        // A 4-bit channel is widened by 17 and then cut to 5 bits: 15 becomes 255 and then 31, 8
        // becomes 136 and then 17. A 1555 texel only loses its alpha bit, as the target is 5-5-5
        // as well.
        const std::uint16_t expected =
            TextureSet::IsArgb4444(c.texture)
                ? static_cast<std::uint16_t>(((((t >> 8) & 15) * 17 >> 3) << 10) |
                                             ((((t >> 4) & 15) * 17 >> 3) << 5) |
                                             ((t & 15) * 17 >> 3))
                : static_cast<std::uint16_t>(t & 0x7FFF);
        ASSERT_EQ(At(image, 64 + k, y), expected) << k << "," << y;
      }
    }
  }
}

TEST(Device3DModel, TextureBlendTakesTexelAlphaOrItsProduct) {
  const TextureSet textures = MakeTextures(3);
  for (const DeviceCase& c : TextureBlendCases()) {
    SCOPED_TRACE(c.name);
    const TargetImage before = NoiseTarget(Layout::kRgb555, 640, 11);
    TargetImage after = before;
    ASSERT_EQ(DrawWithModel(c, textures, after), 0);
    // The blend mode is read from the case's name, so the names must keep their "blend 4" text.
    const bool modulateAlpha = c.name.find("blend 4") != std::string::npos;
    int unchangedOpaque = 0;
    for (int y = 100; y < 228; ++y) {
      for (int x = 100; x < 228; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * 640 + x;
        if (x - 100 >= 64) {
          // Texel alpha 0: nothing shows in either blend.
          ASSERT_EQ(after.pixels[at], before.pixels[at]) << x << "," << y;
        } else if (after.pixels[at] == before.pixels[at]) {
          // An opaque texel can match the noise beneath it by chance, so equal pixels are counted
          // here, not failed. The limit below is 512 of the 8192 pixels in the opaque half.
          ++unchangedOpaque;
        }
      }
    }
    // Texel alpha 255 covers the screen under modulate; at vertex alpha 128 it only mixes.
    if (!modulateAlpha) {
      EXPECT_LT(unchangedOpaque, 64 * 128 / 16);
    }
  }
}

TEST(Device3DModel, SourceAlphaZeroLeavesNoTrace) {
  const TextureSet textures = MakeTextures(3);
  // The second case is whichever fixture comes last, so a case appended to AllFixtureCases must
  // also be fully transparent or this test fails.
  std::vector<DeviceCase> cases = {TransparentCase(), AllFixtureCases().back()};
  for (Layout layout : kLayouts) {
    for (const DeviceCase& c : cases) {
      SCOPED_TRACE(c.name + " " + pixel_model::LayoutName(layout));
      const TargetImage before = NoiseTarget(layout, 703, 13);
      TargetImage after = before;
      ASSERT_EQ(DrawWithModel(c, textures, after), 0);
      // The whole buffer must match exactly, so even a blend that rounds a noise pixel by one step
      // fails.
      EXPECT_EQ(after.pixels, before.pixels);
    }
  }
}

TEST(Device3DModel, LineStopsShortOfItsFarEnd) {
  struct Row {
    float x1, y1, x2, y2;
    // Both columns are inclusive. In the first row 10.4 rounds to 10 and 20.5 to 21, and the far
    // end 21 is left out, giving 10 to 20. The pair 0 and -1 is an empty range: a line of no
    // length draws nothing.
    int firstX, lastX, y;
  };
  // Ends round halves up; a line runs from its lower end along the long axis and stops short
  // of the higher one, whichever end comes first.
  const Row rows[] = {{10.4f, 20.0f, 20.5f, 20.0f, 10, 20, 20},
                      {20.5f, 20.2f, 10.4f, 19.6f, 10, 20, 20},
                      {5.0f, 5.0f, 5.0f, 5.0f, 0, -1, 5}};
  const TextureSet textures = MakeTextures(3);
  for (const Row& row : rows) {
    DeviceCase c;
    c.type = kLineList;
    c.vertices = {{row.x1, row.y1, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                  {row.x2, row.y2, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    c.vertexCount = 2;
    c.states = StatesOf({});
    TargetImage image = Blank(Layout::kRgb565);
    ASSERT_EQ(DrawWithModel(c, textures, image), 0);
    for (int x = 0; x < 640; ++x) {
      const bool on = x >= row.firstX && x <= row.lastX;
      EXPECT_EQ(At(image, x, row.y), on ? 0xFFFF : 0) << x;
    }
  }
}

TEST(Device3DModel, RefusedCallsDrawNothing) {
  const TextureSet textures = MakeTextures(3);
  DeviceCase c = CullCases().front();
  struct Row {
    const char* name;
    std::uint32_t state, value;
    int type;
  };
  // The first two rows vary a blend factor and keep a valid type; the last two vary the primitive
  // type.
  const Row rows[] = {{"source factor 0", kStateSourceBlend, 0, kTriangleList},
                      {"destination factor 11", kStateDestBlend, 11, kTriangleList},
                      {"point list", kStateShadeMode, 2, 1},
                      {"triangle fan", kStateShadeMode, 2, 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeviceCase refused = c;
    // Blending is switched on so that the bad factor would matter to the draw.
    refused.states.push_back({kStateAlphaBlendEnable, 1});
    refused.states.push_back({row.state, row.value});
    refused.type = row.type;
    TargetImage image = Blank(Layout::kRgb565);
    EXPECT_NE(DrawWithModel(refused, textures, image), 0);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(),
                            [](std::uint16_t p) { return p == 0; }));
  }
  // This model is new and no texture was made on it, so handle 9 refers to nothing and the draw
  // must be refused.
  Device3DModel model;
  model.SetRenderState(kStateTextureHandle, 9);
  TargetImage image = Blank(Layout::kRgb565);
  EXPECT_NE(model.DrawPrimitive(image.For({0, 0, 640, 480}), kTriangleList, c.vertices.data(), 3),
            0);
}

TEST(Device3DModel, RandomListsStayInsideTheirViewPort) {
  const TextureSet textures = MakeTextures(5);
  const TargetImage before = NoiseTarget(Layout::kRgb555, 703, 17);
  TargetImage after = before;
  for (const DeviceCase& c : RandomCases(23)) {
    // The target is put back to the noise before each list. Otherwise pixels drawn by an earlier
    // list with another viewport would count as changes outside this one.
    std::copy(before.pixels.begin(), before.pixels.end(), after.pixels.begin());
    ASSERT_EQ(DrawWithModel(c, textures, after), 0) << c.name;
    ASSERT_TRUE(OutsideUnchanged(before, after, c.viewport)) << c.name;
  }
}

}  // namespace
}  // namespace device3d_model
