/*
 * Draws small lists of screen-space vertices with the software 3-D device and checks the 16-bit
 * words that end up in memory. A test usually builds a noise-filled canvas, copies it, sets the
 * render states, draws through the canvas's target and then compares the words with the copy or
 * with values worked out by hand. The parameterised tests repeat this for both pixel layouts, with
 * a pitch equal to the width and a wider one. The last tests cover what surrounds the drawing:
 * texture handles, the view port, the observer and the factory. Observer and factory outlive a
 * single device, so the tests that install one put the default back before they end.
 */
#include "host/device3d/device3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/device3d/device3d_observer.h"
#include "host/device3d/soft_device3d.h"

namespace {

using host::DeviceLayout;
using host::DeviceResult;
using host::DeviceVertex;
using host::PrimitiveType;
using host::SoftDevice3D;

// A 640 x 480 target inside a larger noise-filled block: the rows above and below and the words
// past the width of each row are canaries no draw may touch.
class Canvas {
 public:
  // The canvas is as large as the biggest view port the device accepts, so a full-screen draw
  // comes right up to the canaries.
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kBorderRows = 16;

  // The pitch counts 16-bit words, not bytes. The noise depends only on the seed and the layout,
  // so two canvases built with equal arguments hold equal words. With a pitch of 640 the canaries
  // are just the 16 rows above and below; with 703 there are 63 more at the end of each row.
  Canvas(DeviceLayout layout, int pitch, std::uint32_t seed = 1)
      : layout_(layout), pitch_(pitch), words_((kHeight + 2 * kBorderRows) * pitch) {
    for (auto& word : words_) {
      seed = seed * 1103515245u + 12345u;
      word = static_cast<std::uint16_t>(seed >> 16);
      // This layout has 15 colour bits, so the noise keeps the top bit clear, like the words the
      // tests expect for it.
      if (layout == DeviceLayout::kRgb555) {
        word &= 0x7FFF;
      }
    }
  }

  // The target points into words_, past the upper border rows, and owns nothing: it must not be
  // used after its canvas is gone. A copied canvas has its own words, so drawing on one leaves the
  // other alone.
  host::DeviceTarget Target() {
    return {&words_[kBorderRows * pitch_], pitch_, kWidth, kHeight, layout_};
  }
  // Row 0 is the first row below the upper border. Nothing is range-checked, so the caller keeps
  // to the canvas.
  std::uint16_t& At(int x, int y) { return words_[(kBorderRows + y) * pitch_ + x]; }
  // Sets the visible pixels and leaves the canaries as noise.
  void Fill(std::uint16_t word) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        At(x, y) = word;
      }
    }
  }
  const std::vector<std::uint16_t>& Words() const { return words_; }
  DeviceLayout Layout() const { return layout_; }

  // Pixels that differ from `before`, as (x, y) with y -1 for a canary word.
  std::vector<std::pair<int, int>> Changed(const Canvas& before) const {
    std::vector<std::pair<int, int>> changed;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] != before.words_[i]) {
        // Turns the position in the block back into canvas coordinates. With a pitch of 703, word
        // 11898 is row 11898 / 703 - 16 = 0 and column 650: past the width, so it is reported as
        // (650, -1). A y of -1 fails the tests' view port check whatever the column.
        const int row = static_cast<int>(i) / pitch_ - kBorderRows;
        const int column = static_cast<int>(i) % pitch_;
        const bool inside = row >= 0 && row < kHeight && column < kWidth;
        changed.emplace_back(column, inside ? row : -1);
      }
    }
    return changed;
  }

 private:
  DeviceLayout layout_;
  int pitch_;
  std::vector<std::uint16_t> words_;
};

// The colour is 0xAARRGGBB and opaque white by default. The fields the tests rarely care about get
// fixed values, so that a vertex reads as position, colour and texture coordinates.
DeviceVertex Vertex(float x, float y, std::uint32_t color = 0xFFFFFFFF, float u = 0, float v = 0) {
  return {x, y, 0.5f, 1.0f, color, 0, u, v};
}

// The states of an opaque untextured list, then any overrides.
void SetOpaque(host::Device3D& device, std::uint32_t shade = 1, std::uint32_t cull = 1) {
  device.SetRenderState(host::kStateShadeMode, shade);
  // Mode 1 draws both windings, so callers need not care about the order of their corners.
  device.SetRenderState(host::kStateCullMode, cull);
  // Handle 0 means no texture; a textured test sets its handle after calling SetOpaque.
  device.SetRenderState(host::kStateTextureHandle, 0);
  device.SetRenderState(host::kStateAlphaBlendEnable, 0);
  device.SetRenderState(host::kStateTextureMapBlend, 2);
  device.SetRenderState(host::kStateSourceBlend, 2);
  device.SetRenderState(host::kStateDestBlend, 1);
  device.SetRenderState(host::kStateTextureMag, 1);
  device.SetRenderState(host::kStateTextureMin, 1);
}

// Call this after SetOpaque, which switches blending off and overwrites both factors.
void SetBlend(host::Device3D& device, std::uint32_t source, std::uint32_t dest) {
  device.SetRenderState(host::kStateAlphaBlendEnable, 1);
  device.SetRenderState(host::kStateSourceBlend, source);
  device.SetRenderState(host::kStateDestBlend, dest);
}

// The count passed on is the number of vertices, not of triangles. The device's result is returned
// so that tests of bad states can check it.
DeviceResult DrawTriangles(host::Device3D& device, Canvas& canvas,
                           const std::vector<DeviceVertex>& vertices) {
  return device.DrawPrimitive(canvas.Target(), PrimitiveType::kTriangleList, vertices.data(),
                              static_cast<std::int32_t>(vertices.size()));
}

// One combination of pixel layout and row pitch for the parameterised tests.
struct TargetKind {
  DeviceLayout layout;
  int pitch;
};

// Holds no state of its own: each TEST_P runs once for each of the four combinations below and
// builds its canvas from GetParam().
class DeviceTargets : public ::testing::TestWithParam<TargetKind> {};

INSTANTIATE_TEST_SUITE_P(Layouts, DeviceTargets,
                         ::testing::Values(TargetKind{DeviceLayout::kRgb565, 640},
                                           TargetKind{DeviceLayout::kRgb565, 703},
                                           TargetKind{DeviceLayout::kRgb555, 640},
                                           TargetKind{DeviceLayout::kRgb555, 703}));

// Two triangles sharing a diagonal, added onto black: a pixel written twice would be brighter.
TEST_P(DeviceTargets, QuadOfTwoTrianglesWritesEachPixelOnce) {
  // Mostly fractional edges, to pin down the rounding: the columns covered are 11 to 70 and the
  // rows 21 to 60, 60 x 40 pixels. The bottom edge lies exactly on row 61, which must stay black.
  const float left = 10.3f;
  const float top = 20.5f;
  const float right = 70.75f;
  const float bottom = 61.0f;
  // 8 is the smallest channel value that survives in five bits: 8 >> 3 = 1, and 8 >> 2 = 2 in
  // six-bit green. A second addition would double it, so an overlap shows at once.
  const DeviceVertex a = Vertex(left, top, 0xFF080808);
  const DeviceVertex b = Vertex(right, top, 0xFF080808);
  const DeviceVertex c = Vertex(right, bottom, 0xFF080808);
  const DeviceVertex d = Vertex(left, bottom, 0xFF080808);
  // The same rectangle cut along a-c and then along b-d, because the rule for the shared edge has
  // to hold for both slopes.
  const std::vector<std::vector<DeviceVertex>> diagonals = {{a, b, c, a, c, d}, {a, b, d, b, c, d}};
  for (const auto& quad : diagonals) {
    Canvas canvas(GetParam().layout, GetParam().pitch);
    canvas.Fill(0);
    SoftDevice3D device;
    SetOpaque(device);
    // Factors 2 and 2 add the source to the screen; over black, one write leaves the source colour
    // itself.
    SetBlend(device, 2, 2);
    ASSERT_EQ(DrawTriangles(device, canvas, quad), host::kDeviceOk);
    const std::uint16_t once = GetParam().layout == DeviceLayout::kRgb565
                                   ? static_cast<std::uint16_t>((1 << 11) | (2 << 5) | 1)
                                   : static_cast<std::uint16_t>((1 << 10) | (1 << 5) | 1);
    for (int y = 0; y < Canvas::kHeight; ++y) {
      for (int x = 0; x < Canvas::kWidth; ++x) {
        // Sample points (x, y) on the left and top edges belong to the quad, the others not.
        const bool inside = x >= left && x < right && y >= top && y < bottom;
        ASSERT_EQ(canvas.At(x, y), inside ? once : 0) << x << ", " << y;
      }
    }
  }
}

// Corners beyond each side of the view port: only pixels inside it change, and all of them.
TEST_P(DeviceTargets, ViewPortClipsEverySide) {
  // One corner far out to the left, the top, the right and the bottom in turn, then a triangle
  // that surrounds the view port. Its long side is x + y = 2000, while the view port's far corner
  // only reaches 528 + 336 = 864.
  const std::vector<std::vector<DeviceVertex>> triangles = {
      {Vertex(-300, 100), Vertex(300, 0), Vertex(300, 400)},
      {Vertex(100, -300), Vertex(500, 300), Vertex(0, 300)},
      {Vertex(900, 100), Vertex(300, 400), Vertex(300, 0)},
      {Vertex(100, 900), Vertex(0, 100), Vertex(500, 100)},
      {Vertex(-1000, -1000), Vertex(3000, -1000), Vertex(-1000, 3000)},
  };
  for (const auto& triangle : triangles) {
    Canvas canvas(GetParam().layout, GetParam().pitch);
    const Canvas before = canvas;
    SoftDevice3D device;
    // The rectangle is left, top, right, bottom, with right and bottom excluded: 512 x 320 pixels.
    ASSERT_TRUE(device.SetViewport({16, 16, 528, 336}));
    SetOpaque(device);
    ASSERT_EQ(DrawTriangles(device, canvas, triangle), host::kDeviceOk);
    const auto changed = canvas.Changed(before);
    // Without this, a device that drew nothing would pass the loop below.
    ASSERT_FALSE(changed.empty());
    for (const auto& [x, y] : changed) {
      ASSERT_TRUE(x >= 16 && x < 528 && y >= 16 && y < 336) << x << ", " << y;
    }
  }
  // The last one covers the whole view port.
  Canvas canvas(GetParam().layout, GetParam().pitch);
  // Over black, a white pixel is told from an untouched one by being non-zero, so this pass can
  // also find holes, which the comparison with noise could not.
  canvas.Fill(0);
  SoftDevice3D device;
  ASSERT_TRUE(device.SetViewport({16, 16, 528, 336}));
  SetOpaque(device);
  DrawTriangles(device, canvas, triangles.back());
  for (int y = 0; y < Canvas::kHeight; ++y) {
    for (int x = 0; x < Canvas::kWidth; ++x) {
      const bool inside = x >= 16 && x < 528 && y >= 16 && y < 336;
      ASSERT_EQ(canvas.At(x, y) != 0, inside) << x << ", " << y;
    }
  }
}

// Seeded random lists over every state combination, with bad vertices, indices and handles
// among them: nothing outside the view port (or past the target) ever changes.
TEST_P(DeviceTargets, RandomListsStayInsideTheViewPort) {
  // The seed is fixed, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // Gives a number from 0 to range - 1. The low bits of such a generator repeat quickly, so the
  // lowest eight are dropped; 24 bits remain, enough for the largest range used here, 65536.
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  // One value in ten is a NaN, an infinity or very large. The others are sixteenths from -200 to
  // 799.9375, so the corners fall on both sides of the view port's edges and often between pixels.
  const auto coordinate = [&]() -> float {
    switch (next(40)) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return std::numeric_limits<float>::infinity();
      case 2:
        return 2000000.0f;
      case 3:
        return -1048576.0f;
      default:
        return static_cast<float>(next(16 * 1000)) / 16.0f - 200.0f;
    }
  };
  std::vector<std::uint16_t> texels1555(256 * 256);
  std::vector<std::uint16_t> texels4444(256 * 256);
  for (std::size_t i = 0; i < texels1555.size(); ++i) {
    texels1555[i] = static_cast<std::uint16_t>(next(65536));
    texels4444[i] = static_cast<std::uint16_t>(next(65536));
  }
  // The canvas is not reset between lists. Changes pile up over all 300 and are compared once, at
  // the end, with this untouched copy.
  Canvas canvas(GetParam().layout, GetParam().pitch, 9);
  Canvas outside = canvas;
  SoftDevice3D device;
  ASSERT_TRUE(device.SetViewport({16, 16, 528, 336}));
  host::TextureSlot* slots[2] = {device.CreateTexture(SoftDevice3D::Argb1555(), texels1555.data()),
                                 device.CreateTexture(SoftDevice3D::Argb4444(), texels4444.data())};
  // Asking again for a slot's handle makes the earlier one stale, so the handles are fetched once
  // and kept for the whole run.
  const std::uint32_t handles[2] = {device.TextureHandle(slots[0]), device.TextureHandle(slots[1])};
  // The last pair, 0 and 11, is outside the table of factors and makes a blended draw fail. That
  // is one reason why the results of the draws are not checked below.
  const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{2, 1}, {2, 2},  {5, 6}, {5, 2},
                                                           {3, 4}, {9, 10}, {7, 8}, {0, 11}};
  for (int list = 0; list < 300; ++list) {
    device.SetRenderState(host::kStateShadeMode, 1 + next(3));
    device.SetRenderState(host::kStateCullMode, next(5));
    // 0 and 1 pick a real texture, 2 picks none, and 3 and 4 give the made-up handles 1003 and
    // 1004.
    const std::uint32_t texture = next(5);
    device.SetRenderState(host::kStateTextureHandle, texture < 2    ? handles[texture]
                                                     : texture == 2 ? 0
                                                                    : 1000 + texture);
    device.SetRenderState(host::kStateTextureMag, 1 + next(2));
    device.SetRenderState(host::kStateTextureMapBlend, next(2) == 0 ? 2 : 4);
    device.SetRenderState(host::kStateAlphaBlendEnable, next(3) != 0);
    const auto& pair = pairs[next(8)];
    device.SetRenderState(host::kStateSourceBlend, pair.first);
    device.SetRenderState(host::kStateDestBlend, pair.second);
    // From 1 to 12 vertices, so many lists end in an incomplete triangle or line.
    std::vector<DeviceVertex> vertices(1 + next(12));
    for (auto& vertex : vertices) {
      // The generator's state serves as the colour, so alpha varies as well. The texture
      // coordinates run from -4 to just under 4, which needs wrapping in both directions, and one
      // v in fifty is infinite.
      vertex = Vertex(coordinate(), coordinate(), seed, static_cast<float>(next(4000)) / 500 - 4,
                      next(50) == 0 ? std::numeric_limits<float>::infinity()
                                    : static_cast<float>(next(4000)) / 500 - 4);
    }
    // The index list may be empty; its length is independent of the number of vertices.
    std::vector<std::uint16_t> indices(next(14));
    for (auto& index : indices) {
      // The range goes two past the last valid index, so some indices point outside the vertices
      // and must be refused before they are read.
      index = static_cast<std::uint16_t>(next(static_cast<std::uint32_t>(vertices.size()) + 2));
    }
    // Type 2, 3 or 4; 3 is the line strip and 4 the triangle list, as the observer test's text
    // shows.
    const auto type = static_cast<PrimitiveType>(2 + next(3));
    if (next(2) == 0) {
      device.DrawPrimitive(canvas.Target(), type, vertices.data(),
                           static_cast<std::int32_t>(vertices.size()));
    } else {
      device.DrawIndexedPrimitive(canvas.Target(), type, vertices.data(),
                                  static_cast<std::int32_t>(vertices.size()), indices.data(),
                                  static_cast<std::int32_t>(indices.size()));
    }
  }
  const auto changed = canvas.Changed(outside);
  // Guards against a run in which nearly all lists were rejected and the check below had nothing
  // to look at.
  EXPECT_GT(changed.size(), 1000u);
  for (const auto& [x, y] : changed) {
    ASSERT_TRUE(x >= 16 && x < 528 && y >= 16 && y < 336) << x << ", " << y;
  }
}

// With y growing downwards (10,10) (60,10) (10,60) runs clockwise.
TEST(Device3DCull, ModesCullByWinding) {
  const std::vector<DeviceVertex> clockwise = {Vertex(10, 10), Vertex(60, 10), Vertex(10, 60)};
  const std::vector<DeviceVertex> counter = {Vertex(10, 10), Vertex(10, 60), Vertex(60, 10)};
  struct Row {
    std::uint32_t mode;
    bool clockwiseDrawn;
    bool counterDrawn;
  };
  // Mode 2 drops clockwise triangles and mode 3 the others. Modes 0 and 7 are not among the
  // culling values and must behave like mode 1, which drops nothing.
  const Row rows[] = {
      {1, true, true}, {2, false, true}, {3, true, false}, {0, true, true}, {7, true, true}};
  for (const Row& row : rows) {
    for (const bool isClockwise : {true, false}) {
      Canvas canvas(DeviceLayout::kRgb565, 640);
      const Canvas before = canvas;
      // A new device for each case, so that no state is carried over from the previous one.
      SoftDevice3D device;
      SetOpaque(device, 1, row.mode);
      DrawTriangles(device, canvas, isClockwise ? clockwise : counter);
      EXPECT_EQ(!canvas.Changed(before).empty(),
                isClockwise ? row.clockwiseDrawn : row.counterDrawn)
          << "mode " << row.mode << (isClockwise ? " clockwise" : " counter-clockwise");
    }
  }
}

// Lists the hardware trusted: the bad triangles are dropped, the good ones drawn as alone.
TEST(Device3DInput, BadVerticesAndIndicesAreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<DeviceVertex> good = {Vertex(10, 10, 0xFF00FF00), Vertex(90, 10, 0xFF00FF00),
                                          Vertex(10, 90, 0xFF00FF00)};
  struct Row {
    const char* name;
    DeviceVertex bad;
  };
  // Three values that are not finite and one that is finite but too large; one such vertex is
  // enough to drop its triangle.
  const Row rows[] = {{"NaN", Vertex(nan, 20)},
                      {"+inf", Vertex(30, inf)},
                      {"-inf", Vertex(-inf, 20)},
                      {"2,000,000", Vertex(2000000, 40)}};
  for (const Row& row : rows) {
    Canvas expected(DeviceLayout::kRgb565, 703);
    // Copied before anything is drawn, so both canvases start from the same noise and can be
    // compared word for word, canaries included.
    Canvas actual = expected;
    SoftDevice3D device;
    SetOpaque(device, 2);
    DrawTriangles(device, expected, good);
    std::vector<DeviceVertex> list = good;
    // The bad triangle follows the good one and would be red and white, so a part of it that was
    // drawn would stand out from the green.
    list.insert(list.end(), {Vertex(100, 100, 0xFFFF0000), row.bad, Vertex(300, 300)});
    // A skipped triangle is not an error: the draw still reports success.
    EXPECT_EQ(DrawTriangles(device, actual, list), host::kDeviceOk);
    EXPECT_EQ(actual.Words(), expected.Words()) << row.name;
  }

  // Index 9 of 3 vertices skips its triangle; a seventh index is an incomplete triangle.
  const std::vector<DeviceVertex> three = good;
  // Read in threes: 0, 1, 2 is drawn, 0, 9, 2 is skipped, and the last 1 is left over. The result
  // must equal the plain three-vertex list.
  std::vector<std::uint16_t> indices = {0, 1, 2, 0, 9, 2, 1};
  Canvas expected(DeviceLayout::kRgb555, 640);
  Canvas actual = expected;
  SoftDevice3D device;
  SetOpaque(device);
  DrawTriangles(device, expected, good);
  EXPECT_EQ(device.DrawIndexedPrimitive(actual.Target(), PrimitiveType::kTriangleList, three.data(),
                                        3, indices.data(), 7),
            host::kDeviceOk);
  EXPECT_EQ(actual.Words(), expected.Words());

  // Negative counts draw nothing.
  const Canvas before = actual;
  // Unlike a bad vertex, a negative count is reported as an error. The vertex count of both calls
  // and the index count are tried in turn.
  EXPECT_NE(device.DrawPrimitive(actual.Target(), PrimitiveType::kTriangleList, three.data(), -3),
            host::kDeviceOk);
  EXPECT_NE(device.DrawIndexedPrimitive(actual.Target(), PrimitiveType::kTriangleList, three.data(),
                                        -1, indices.data(), 3),
            host::kDeviceOk);
  EXPECT_NE(device.DrawIndexedPrimitive(actual.Target(), PrimitiveType::kTriangleList, three.data(),
                                        3, indices.data(), -6),
            host::kDeviceOk);
  EXPECT_EQ(actual.Words(), before.Words());
}

// Red from 0 to 255 over 600 pixels: it rises along the row, never spills into green or blue.
TEST_P(DeviceTargets, GouraudChannelsStayInRange) {
  // The two triangles form a strip about three rows high. Its upper edge slopes from 100 to 100.5
  // and its lower edge is 103, so rows 101 and 102 are the ones covered from x = 10 to 609.
  Canvas canvas(GetParam().layout, GetParam().pitch);
  SoftDevice3D device;
  SetOpaque(device, 2);
  DrawTriangles(
      device, canvas,
      {Vertex(10, 100, 0xFF000000), Vertex(610, 100.5f, 0xFFFF0000), Vertex(10, 103, 0xFF000000),
       Vertex(610, 100.5f, 0xFFFF0000), Vertex(610, 103, 0xFFFF0000), Vertex(10, 103, 0xFF000000)});
  const bool rgb565 = GetParam().layout == DeviceLayout::kRgb565;
  const int redShift = rgb565 ? 11 : 10;
  for (int y = 101; y < 103; ++y) {
    int previous = 0;
    for (int x = 10; x < 610; ++x) {
      const std::uint16_t word = canvas.At(x, y);
      // The mask covers the bits below red, 0x7FF or 0x3FF. Green and blue are 0 at all corners,
      // so a bit set here would have come from rounding or from a carry out of another channel.
      ASSERT_EQ(word & ((1 << redShift) - 1), 0) << x << ", " << y;
      const int red = word >> redShift;
      ASSERT_GE(red, previous) << x << ", " << y;
      previous = red;
    }
    EXPECT_EQ(canvas.At(10, y) >> redShift, 0);
    // At x = 609 red is 255 x 599 / 600 = 254.6, and 254 >> 3 = 31. The top of the range is
    // reached without wrapping back to 0.
    EXPECT_EQ(canvas.At(609, y) >> redShift, 31);
  }
}

// Writes a texture whose texel at column c is word(c) in every row.
template <typename Word>
std::vector<std::uint16_t> ColumnTexture(Word word) {
  std::vector<std::uint16_t> texels(host::kTextureSize * host::kTextureSize);
  for (int y = 0; y < host::kTextureSize; ++y) {
    for (int x = 0; x < host::kTextureSize; ++x) {
      texels[y * host::kTextureSize + x] = word(x);
    }
  }
  return texels;
}

// Splits the column number over red (upper five bits) and green (lower three), so the 256 columns
// get different words and a sample that is off by one is noticed. Column 130 gives red 16 and
// green 2, 0xC040. The top bit makes the texel opaque.
std::uint16_t ColumnWord1555(int column) {
  return static_cast<std::uint16_t>(0x8000 | ((column >> 3) << 10) | ((column & 7) << 5));
}

// The same idea with four bits a channel: column 130 is red 8 and green 2, which gives 0xF820 with
// full alpha.
std::uint16_t ColumnWord4444(int column) {
  return static_cast<std::uint16_t>(0xF000 | ((column >> 4) << 8) | ((column & 15) << 4));
}

// The screen word an opaque texel of either format becomes under a white vertex, by hand.
std::uint16_t Written(std::uint16_t texel, bool argb4444, DeviceLayout layout) {
  int r;
  int g;
  int b;
  if (argb4444) {
    // Multiplying by 17 repeats the four bits, so 15 becomes 255 and 8 becomes 136.
    r = ((texel >> 8) & 15) * 17;
    g = ((texel >> 4) & 15) * 17;
    b = (texel & 15) * 17;
  } else {
    // Fills the low three bits with the top three, so that 31 becomes 255 and not 248; 16 becomes
    // 132.
    const auto five = [](int c) { return (c << 3) | (c >> 2); };
    r = five((texel >> 10) & 31);
    g = five((texel >> 5) & 31);
    b = five(texel & 31);
  }
  if (layout == DeviceLayout::kRgb565) {
    // RGB565 keeps six bits of green. A five-bit green of 2 widens to 16 and is stored as 16 >> 2
    // = 4 here, but as 16 >> 3 = 2 in RGB555.
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  }
  return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// u from -3.5 to 4.5 over 512 pixels: 64 pixels a texture, so pixel x samples column
// (4x + 128) mod 256, and u = 1.0 (x = 288) samples column 0 again.
TEST_P(DeviceTargets, TextureCoordinatesWrapNearest) {
  for (const bool argb4444 : {false, true}) {
    std::vector<std::uint16_t> texels =
        argb4444 ? ColumnTexture(ColumnWord4444) : ColumnTexture(ColumnWord1555);
    Canvas canvas(GetParam().layout, GetParam().pitch);
    SoftDevice3D device;
    host::TextureSlot* slot = device.CreateTexture(
        argb4444 ? SoftDevice3D::Argb4444() : SoftDevice3D::Argb1555(), texels.data());
    ASSERT_NE(slot, nullptr);
    SetOpaque(device);
    device.SetRenderState(host::kStateTextureHandle, device.TextureHandle(slot));
    // u and v start below zero, so wrapping has to work for negative coordinates too. The texture
    // is the same in each row, so v has no effect on the expected colour.
    const DeviceVertex a = Vertex(0, 0, 0xFFFFFFFF, -3.5f, -3.5f);
    const DeviceVertex b = Vertex(512, 0, 0xFFFFFFFF, 4.5f, -3.5f);
    const DeviceVertex c = Vertex(512, 16, 0xFFFFFFFF, 4.5f, -3.25f);
    const DeviceVertex d = Vertex(0, 16, 0xFFFFFFFF, -3.5f, -3.25f);
    ASSERT_EQ(DrawTriangles(device, canvas, {a, b, c, a, c, d}), host::kDeviceOk);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 512; ++x) {
        // At pixel x, u is -3.5 + x / 64, which is texel 4x - 896; adding four whole textures
        // (1024) gives 4x + 128 without changing the remainder.
        const int column = (4 * x + 128) % 256;
        const std::uint16_t texel = argb4444 ? ColumnWord4444(column) : ColumnWord1555(column);
        ASSERT_EQ(canvas.At(x, y), Written(texel, argb4444, GetParam().layout))
            << x << ", " << y << (argb4444 ? " A4R4G4B4" : " A1R5G5B5");
      }
    }
    // u is 1.0 at x = 288 and 0.0 at x = 224; both must land on column 0.
    EXPECT_EQ(canvas.At(288, 5), canvas.At(224, 5));
  }
}

// Bilinear at a whole u samples half of column 255 and half of column 0 (both wrapped).
TEST_P(DeviceTargets, BilinearMixesAcrossTheWrap) {
  // Opaque red in column 0, opaque blue in column 255 and opaque black between them. The two
  // colours are neighbours only across the wrap, so purple can come from nowhere else.
  const auto redOrBlue1555 = [](int column) -> std::uint16_t {
    return column == 0 ? 0xFC00 : column == 255 ? 0x801F : 0x8000;
  };
  const auto redOrBlue4444 = [](int column) -> std::uint16_t {
    return column == 0 ? 0xFF00 : column == 255 ? 0xF00F : 0xF000;
  };
  for (const bool argb4444 : {false, true}) {
    std::vector<std::uint16_t> texels =
        argb4444 ? ColumnTexture(redOrBlue4444) : ColumnTexture(redOrBlue1555);
    Canvas canvas(GetParam().layout, GetParam().pitch);
    SoftDevice3D device;
    host::TextureSlot* slot = device.CreateTexture(
        argb4444 ? SoftDevice3D::Argb4444() : SoftDevice3D::Argb1555(), texels.data());
    SetOpaque(device);
    // Both filters are set to bilinear. The texture is shrunk here, four texels to a pixel, and
    // the test should not depend on which of the two the device consults.
    device.SetRenderState(host::kStateTextureMag, 2);
    device.SetRenderState(host::kStateTextureMin, 2);
    device.SetRenderState(host::kStateTextureHandle, device.TextureHandle(slot));
    const DeviceVertex a = Vertex(0, 0, 0xFFFFFFFF, -3.5f, 0.5f);
    const DeviceVertex b = Vertex(512, 0, 0xFFFFFFFF, 4.5f, 0.5f);
    const DeviceVertex c = Vertex(512, 16, 0xFFFFFFFF, 4.5f, 0.5f);
    const DeviceVertex d = Vertex(0, 16, 0xFFFFFFFF, -3.5f, 0.5f);
    ASSERT_EQ(DrawTriangles(device, canvas, {a, b, c, a, c, d}), host::kDeviceOk);
    // (255 x 128 x 256 + 32768) >> 16 = 128 for red and blue, green 0.
    const std::uint16_t half = GetParam().layout == DeviceLayout::kRgb565
                                   ? static_cast<std::uint16_t>((16 << 11) | 16)
                                   : static_cast<std::uint16_t>((16 << 10) | 16);
    // At these pixels u is 0, 1 and 2: once at the texture's own edge and twice at a repeat of it.
    for (const int x : {224, 288, 352}) {
      EXPECT_EQ(canvas.At(x, 4), half) << x << (argb4444 ? " A4R4G4B4" : " A1R5G5B5");
    }
    // Here u is 0.5, between columns 127 and 128, which are both black.
    EXPECT_EQ(canvas.At(256, 4), 0) << "the middle of the texture is black";
  }
}

// Vertex alpha 128 over texel alpha 0 and 255, blended (5, 6) over grey RGB565 (16, 32, 16),
// which widens to (132, 130, 132): modulate takes the texel's alpha, modulate-alpha the product.
TEST(Device3DTextureBlend, ModulateAndModulateAlpha) {
  struct Row {
    std::uint32_t mapBlend;
    std::uint16_t texel;
    std::uint16_t expected;
  };
  // Alpha 128 over grey: 128 + 132 x 127 / 255 = 194 for red and blue, 128 + 65 = 193 green.
  const auto half = static_cast<std::uint16_t>((24 << 11) | (48 << 5) | 24);
  // With texel alpha 0 both modes leave the grey, 0x8410. With full texel alpha, mode 2 ignores
  // the vertex's 128 and writes pure white, while mode 4 keeps it and gives the half mix.
  const Row rows[] = {
      {2, 0x0FFF, 0x8410}, {2, 0xFFFF, 0xFFFF}, {4, 0x0FFF, 0x8410}, {4, 0xFFFF, half}};
  for (const Row& row : rows) {
    std::vector<std::uint16_t> texels(256 * 256, row.texel);
    Canvas canvas(DeviceLayout::kRgb565, 640);
    canvas.Fill(0x8410);
    SoftDevice3D device;
    host::TextureSlot* slot = device.CreateTexture(SoftDevice3D::Argb4444(), texels.data());
    SetOpaque(device);
    SetBlend(device, 5, 6);
    device.SetRenderState(host::kStateTextureMapBlend, row.mapBlend);
    device.SetRenderState(host::kStateTextureHandle, device.TextureHandle(slot));
    // The texture coordinates stay at 0, which does no harm because the texels are all equal.
    DrawTriangles(device, canvas,
                  {Vertex(0, 0, 0x80FFFFFF), Vertex(64, 0, 0x80FFFFFF), Vertex(0, 64, 0x80FFFFFF)});
    EXPECT_EQ(canvas.At(5, 5), row.expected)
        << "blend " << row.mapBlend << " texel " << std::hex << row.texel;
  }
}

// Source alpha 0 with (5, 6) keeps every pixel's exact value, whatever the colours.
TEST_P(DeviceTargets, TransparentSourceLeavesTheScreen) {
  // Noise rather than a flat colour, so that many different words must survive being widened,
  // blended and packed again.
  Canvas canvas(GetParam().layout, GetParam().pitch, 77);
  const Canvas before = canvas;
  SoftDevice3D device;
  SetOpaque(device, 2);
  SetBlend(device, 5, 6);
  device.SetRenderState(host::kStateTextureMapBlend, 4);
  // The two triangles reach beyond each side of the target. Their colours are not black, so a
  // source that leaked in despite alpha 0 would show.
  EXPECT_EQ(DrawTriangles(device, canvas,
                          {Vertex(-20, -20, 0x00FF0000), Vertex(700, 0, 0x0000FF00),
                           Vertex(0, 600, 0x000000FF), Vertex(700, 0, 0x00FFFFFF),
                           Vertex(700, 600, 0x00123456), Vertex(0, 600, 0x00FFFFFF)}),
            host::kDeviceOk);
  EXPECT_TRUE(canvas.Changed(before).empty());
}

// The scene a frame without 3-D drawing still gets: its states and its one triangle.
TEST_P(DeviceTargets, TransparentSceneTriangleChangesNothing) {
  Canvas canvas(GetParam().layout, GetParam().pitch, 5);
  const Canvas before = canvas;
  SoftDevice3D device;
  device.BeginScene();
  device.SetRenderState(host::kStateDither, 0);
  device.SetRenderState(host::kStateShadeMode, 1);
  device.SetRenderState(host::kStateCullMode, 1);
  device.SetRenderState(host::kStateTextureHandle, 0);
  device.SetRenderState(host::kStateAlphaBlendEnable, 1);
  device.SetRenderState(host::kStateTextureMapBlend, 4);
  device.SetRenderState(host::kStateSourceBlend, 5);
  device.SetRenderState(host::kStateDestBlend, 6);
  // The colour is 0, so alpha is 0 too, and factors 5 and 6 then leave the screen as it was. The
  // third field, 1280, lies far outside 0 to 1 and must not turn the draw into an error.
  const std::vector<DeviceVertex> triangle = {{270, 190, 1280.0f, 1.0f, 0, 0, 0, 0},
                                              {370, 190, 1280.0f, 1.0f, 0, 0, 0, 0},
                                              {270, 290, 1280.0f, 1.0f, 0, 0, 0, 0}};
  EXPECT_EQ(DrawTriangles(device, canvas, triangle), host::kDeviceOk);
  device.EndScene();
  EXPECT_TRUE(canvas.Changed(before).empty());
}

// Tries a source of 0, a destination of 11 and a source of 12, each beside a factor that other
// tests use. The error is looked for in the draw's result, and it must come before a pixel is
// written.
TEST(Device3DState, BlendFactorOutsideTheTableIsAnError) {
  for (const auto& [source, dest] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}, {5, 11}, {12, 6}}) {
    Canvas canvas(DeviceLayout::kRgb565, 640);
    const Canvas before = canvas;
    SoftDevice3D device;
    SetOpaque(device);
    SetBlend(device, source, dest);
    EXPECT_EQ(DrawTriangles(device, canvas, {Vertex(0, 0), Vertex(64, 0), Vertex(0, 64)}),
              host::kDeviceBadBlendFactor);
    EXPECT_TRUE(canvas.Changed(before).empty());
  }
}

// Handles are new and non-zero each time; after a loss the old ones draw nothing and fail.
TEST(Device3DTextures, HandlesGoStaleAfterALoss) {
  std::vector<std::uint16_t> texels(256 * 256, 0xFFFF);
  SoftDevice3D device;
  host::TextureSlot* slot = device.CreateTexture(SoftDevice3D::Argb1555(), texels.data());
  ASSERT_NE(slot, nullptr);
  // Two requests for the same slot, with no loss between them: the second handle replaces the
  // first.
  const std::uint32_t first = device.TextureHandle(slot);
  const std::uint32_t second = device.TextureHandle(slot);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  const std::vector<DeviceVertex> triangle = {Vertex(0, 0), Vertex(64, 0), Vertex(0, 64)};
  Canvas canvas(DeviceLayout::kRgb555, 640);
  const Canvas before = canvas;
  SetOpaque(device);
  device.SetRenderState(host::kStateTextureHandle, first);
  // The first handle was replaced rather than lost, yet it fails in the same way as one from
  // before a loss.
  EXPECT_EQ(DrawTriangles(device, canvas, triangle), host::kDeviceTextureLost);
  device.SetRenderState(host::kStateTextureHandle, second);
  device.LoseTextures();
  EXPECT_EQ(DrawTriangles(device, canvas, triangle), host::kDeviceTextureLost);
  EXPECT_TRUE(canvas.Changed(before).empty());
  // After a loss the slot itself is still good: a new handle is enough to draw with it again,
  // without a second CreateTexture.
  device.SetRenderState(host::kStateTextureHandle, device.TextureHandle(slot));
  EXPECT_EQ(DrawTriangles(device, canvas, triangle), host::kDeviceOk);
  EXPECT_FALSE(canvas.Changed(before).empty());

  // Creation is refused without texels, and for a format that differs from a supported one in a
  // single mask.
  EXPECT_EQ(device.CreateTexture(SoftDevice3D::Argb1555(), nullptr), nullptr);
  host::TextureFormat other = SoftDevice3D::Argb1555();
  other.alphaMask = 0;
  EXPECT_EQ(device.CreateTexture(other, texels.data()), nullptr);
}

TEST(Device3DViewport, RefusesEmptyOrOutsideRectangles) {
  SoftDevice3D device;
  EXPECT_TRUE(device.SetViewport({16, 16, 528, 336}));
  EXPECT_TRUE(device.SetViewport({0, 0, 640, 480}));
  // Empty in width, empty in height, reversed, then one step over the left, right and bottom
  // limits.
  for (const host::DeviceRect rect : {host::DeviceRect{10, 10, 10, 20},
                                      {10, 20, 30, 20},
                                      {30, 10, 20, 20},
                                      {-1, 0, 100, 100},
                                      {0, 0, 641, 480},
                                      {0, 0, 640, 481}}) {
    EXPECT_FALSE(device.SetViewport(rect))
        << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
  }
  // A refused rectangle leaves the last accepted one in force, here the full 640 x 480.
  EXPECT_EQ(device.Viewport().right, 640);
}

// Five vertices in a list draw two lines; the far end of each is not drawn; a strip of one
// vertex draws nothing.
TEST_P(DeviceTargets, LinesStepWithoutTheirFarEnd) {
  Canvas canvas(GetParam().layout, GetParam().pitch);
  canvas.Fill(0);
  SoftDevice3D device;
  SetOpaque(device);
  // Vertices 0 and 1 make the first line, 2 and 3 the second, and the fifth has no partner. Ten
  // pixels a line give the 20 counted below.
  const std::vector<DeviceVertex> list = {Vertex(10, 10), Vertex(20, 10), Vertex(30, 30),
                                          Vertex(30, 20), Vertex(50, 50)};
  ASSERT_EQ(device.DrawPrimitive(canvas.Target(), PrimitiveType::kLineList, list.data(), 5),
            host::kDeviceOk);
  int written = 0;
  for (int y = 0; y < Canvas::kHeight; ++y) {
    for (int x = 0; x < Canvas::kWidth; ++x) {
      const bool onFirst = y == 10 && x >= 10 && x < 20;
      // The second line is listed from (30, 30) to (30, 20), yet row 20 is lit and row 30 is not.
      // The end left out is the one with the larger y, whichever vertex comes first in the list.
      const bool onSecond = x == 30 && y >= 20 && y < 30;  // drawn upwards from (30, 20)
      ASSERT_EQ(canvas.At(x, y) != 0, onFirst || onSecond) << x << ", " << y;
      written += canvas.At(x, y) != 0;
    }
  }
  EXPECT_EQ(written, 20);
  const Canvas before = canvas;
  device.DrawPrimitive(canvas.Target(), PrimitiveType::kLineStrip, list.data(), 1);
  EXPECT_TRUE(canvas.Changed(before).empty());
}

// A Gouraud line runs from its first colour towards its second; a flat one keeps the first.
TEST(Device3DLines, GouraudAndFlatColour) {
  for (const std::uint32_t shade : {1u, 2u}) {
    // The canvas starts as noise, so the zeros expected below have to be written by the line; they
    // are not what an undrawn canvas would normally hold.
    Canvas canvas(DeviceLayout::kRgb565, 640);
    SoftDevice3D device;
    SetOpaque(device, shade);
    const std::vector<DeviceVertex> line = {Vertex(0, 5, 0xFF000000), Vertex(256, 5, 0xFFFF0000)};
    device.DrawPrimitive(canvas.Target(), PrimitiveType::kLineList, line.data(), 2);
    EXPECT_EQ(canvas.At(0, 5), 0);
    // 255 x 255 / 256 = 254 after flooring, and 254 >> 3 = 31. With flat shading the whole line
    // keeps the black of its first vertex.
    EXPECT_EQ(canvas.At(255, 5), shade == 2 ? (31 << 11) : 0) << shade;
    // 128 x 255 / 256 = 127.5, floored: red 127 >> 3.
    EXPECT_EQ(canvas.At(128, 5), shade == 2 ? (15 << 11) : 0) << shade;
  }
}

// Lines with ends far outside and a steep diagonal: each pixel clipped on its own.
TEST_P(DeviceTargets, LinesClipEachPixel) {
  Canvas canvas(GetParam().layout, GetParam().pitch);
  const Canvas before = canvas;
  SoftDevice3D device;
  ASSERT_TRUE(device.SetViewport({16, 16, 528, 336}));
  SetOpaque(device);
  // Three joined lines that each cross the view port; the last climbs 900050 rows over 200
  // columns. The coordinates are large but well below the 2000000 that makes a vertex invalid.
  const std::vector<DeviceVertex> strip = {Vertex(-500000, -300000), Vertex(900, 700),
                                           Vertex(100, -50), Vertex(300, 900000)};
  EXPECT_EQ(device.DrawPrimitive(canvas.Target(), PrimitiveType::kLineStrip, strip.data(), 4),
            host::kDeviceOk);
  const auto changed = canvas.Changed(before);
  EXPECT_FALSE(changed.empty());
  for (const auto& [x, y] : changed) {
    ASSERT_TRUE(x >= 16 && x < 528 && y >= 16 && y < 336) << x << ", " << y;
  }
}

// Turns each callback into a line of text, so that the order, the arguments and the results can be
// compared in one step with a list of strings.
class RecordingObserver : public host::Device3DObserver {
 public:
  void OnBeginScene() override { calls.push_back("begin"); }
  void OnEndScene() override { calls.push_back("end"); }
  void OnRenderState(std::uint32_t state, std::uint32_t value) override {
    calls.push_back("state " + std::to_string(state) + "=" + std::to_string(value));
  }
  void OnViewport(const host::DeviceRect& rect, bool accepted) override {
    calls.push_back("viewport " + std::to_string(rect.right - rect.left) + "x" +
                    std::to_string(rect.bottom - rect.top) + (accepted ? " ok" : " refused"));
  }
  // A draw without indices arrives with an index count of -1, which sets it apart from an indexed
  // draw with an empty list.
  void OnDraw(PrimitiveType type, std::int32_t vertexCount, std::int32_t indexCount,
              DeviceResult result) override {
    calls.push_back("draw " + std::to_string(static_cast<int>(type)) + " " +
                    std::to_string(vertexCount) + " " + std::to_string(indexCount) + " -> " +
                    std::to_string(result));
  }
  std::vector<std::string> calls;
};

TEST(Device3DObserver, SeesEveryCallInOrder) {
  RecordingObserver observer;
  // The setter returns the observer it replaces; null shows that no earlier test left one behind.
  ASSERT_EQ(host::SetDevice3DObserver(&observer), nullptr);
  std::unique_ptr<host::Device3D> device = host::CreateDevice3D();
  Canvas canvas(DeviceLayout::kRgb565, 640);
  const std::vector<DeviceVertex> vertices = {Vertex(0, 0), Vertex(9, 0), Vertex(0, 9)};
  const std::uint16_t indices[] = {0, 1, 2};
  device->SetViewport({0, 0, 640, 480});
  // An empty rectangle: the refusal must be reported as well, not just accepted view ports.
  device->SetViewport({5, 5, 5, 5});
  device->BeginScene();
  device->SetRenderState(host::kStateDither, 0);
  // No texture was created, so handle 99 is unknown. The draw that follows fails and must still
  // reach the observer, together with its result.
  device->SetRenderState(host::kStateTextureHandle, 99);
  device->DrawPrimitive(canvas.Target(), PrimitiveType::kTriangleList, vertices.data(), 3);
  device->SetRenderState(host::kStateTextureHandle, 0);
  device->DrawIndexedPrimitive(canvas.Target(), PrimitiveType::kLineStrip, vertices.data(), 3,
                               indices, 3);
  device->EndScene();
  // Taken out before the test returns, because the observer is a local object and the host would
  // otherwise keep a pointer to it.
  EXPECT_EQ(host::SetDevice3DObserver(nullptr), &observer);
  // Called without an observer: the expected list stops at "end", so a call recorded here would
  // make the comparison fail.
  device->BeginScene();
  const std::vector<std::string> expected = {
      "viewport 640x480 ok",
      "viewport 0x0 refused",
      "begin",
      "state 26=0",
      "state 1=99",
      "draw 4 3 -1 -> " + std::to_string(host::kDeviceTextureLost),
      "state 1=0",
      "draw 3 3 3 -> 0",
      "end"};
  EXPECT_EQ(observer.calls, expected);
}

// A device that offers nothing, as a test would install to refuse a step of the set-up.
class NoFormatDevice : public SoftDevice3D {
 public:
  std::vector<host::TextureFormat> TextureFormats() const override { return {}; }
};

TEST(Device3DFactory, TestsReplaceAndRestoreTheDevice) {
  EXPECT_NE(dynamic_cast<SoftDevice3D*>(host::CreateDevice3D().get()), nullptr);
  // A factory may return null, and CreateDevice3D hands that on, so a test can act out a machine
  // without a device.
  host::SetDevice3DFactoryForTests([] { return std::unique_ptr<host::Device3D>(); });
  EXPECT_EQ(host::CreateDevice3D(), nullptr);
  host::SetDevice3DFactoryForTests([] { return std::make_unique<NoFormatDevice>(); });
  std::unique_ptr<host::Device3D> device = host::CreateDevice3D();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->TextureFormats().empty());
  // The setter returns the factory it replaces, so a non-empty result shows the test's own was
  // still installed. Passing null brings the default back, which the next lines confirm.
  EXPECT_TRUE(static_cast<bool>(host::SetDevice3DFactoryForTests(nullptr)));
  const std::vector<host::TextureFormat> formats = host::CreateDevice3D()->TextureFormats();
  ASSERT_EQ(formats.size(), 2u);
  // The order is fixed as well: the format with one alpha bit first, then the one with four.
  EXPECT_EQ(formats[0].alphaMask, 0x8000u);
  EXPECT_EQ(formats[1].alphaMask, 0xF000u);
}

}  // namespace
