// The spark fountain on the effect bench: the sparks Prepare draws, the marker it stands on, the
// line list of the software path with its pixels against the line model, and the textured
// envelope of the 3-D path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/sprites/marker_lines_effect.h"
#include "game/field/maps/map.h"
#include "host/random.h"
#include "tests/game/effects/screen_spies.h"
#include "tests/support/effect_bench.h"
#include "tests/support/line_model.h"
#include "tools/resource_writers/image_writer.h"

namespace marker_lines_test {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kView{16, 16, 528, 336};
constexpr double kPi = std::numbers::pi;
// The view centred on the first marker of group 0, (1032, 800): its screen point is (272, 176).
constexpr std::int32_t kCentredX = 1032 - 256;
constexpr std::int32_t kCentredY = 800 - 160;

std::vector<std::uint8_t> FountainPicture() {
  qrvtools::ImageResource image;
  image.width = 256;
  image.height = 256;
  for (int i = 0; i < 256 * 256; ++i) {
    image.pixels.push_back(static_cast<std::uint16_t>((i * 7) & 0x7FFF));
    image.alpha.push_back(static_cast<std::uint8_t>(i % 33));
  }
  return qrvtools::BuildImage(image);
}

EffectBenchOptions Options(bool device, bool rgb565 = true, std::int32_t sceneKind = 1) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.enable3D = device;
  options.rgb565 = rgb565;
  options.scrollX = kCentredX;
  options.scrollY = kCentredY;
  options.effectEntries = {{0x22, FountainPicture()}};
  return options;
}

SceneEffectParams Group(std::int32_t group) {
  SceneEffectParams params{};
  params.value[0] = group;
  return params;
}

MarkerLinesEffect* Add(EffectBench& bench, std::int32_t group = 0) {
  auto* effect = dynamic_cast<MarkerLinesEffect*>(bench.AddEffect(16, Group(group)));
  EXPECT_NE(effect, nullptr);
  return effect;
}

// A script of random numbers: spark i gets angle number 0 and phase number i (so the phase
// is i mod 256), and the test fails if more are drawn.
host::ScopedRandomScript SparkScript(std::int32_t angleNumber = 0) {
  std::vector<int> values;
  for (int i = 0; i < MarkerLinesEffect::kSparks; ++i) {
    values.push_back(angleNumber);
    values.push_back(i);
  }
  return host::ScopedRandomScript(std::move(values),
                                  [] { ADD_FAILURE() << "the fountain drew another number"; });
}

// The lists the screen library was handed for lines and triangles, and for the lines the back
// buffer just before and after them.
using LineSpy = effecttest::DrawListSpy;

float RadiusAt(float s) { return s * ((1 - s) * 20 + 50 * s); }
float HeightAt(float s) { return s * ((1 - s) * 100 - 16 * s); }

TEST(MarkerLines, TheFactoryMakesItAndItsNeighboursSeeEveryPass) {
  EffectBench bench(Options(false));
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 16), qrvtest::ExpectedNeighbourPasses());
}

// Prepare loads the picture into layer 2 and draws two numbers a spark: the angle, then the
// phase.
TEST(MarkerLines, PrepareDrawsEachSparksAngleThenPhase) {
  EffectBench bench(Options(true));
  MarkerLinesEffect* fx = Add(bench, 1);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->Group(), 1);
  std::vector<int> values;
  for (int i = 0; i < MarkerLinesEffect::kSparks; ++i) {
    values.push_back(i * 61 % 32768);
    values.push_back(1000 + i);
  }
  {
    host::ScopedRandomScript script(values, [] { ADD_FAILURE() << "ran dry"; });
    bench.StartAndPrepare();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_TRUE(fx->Ready());
  EXPECT_EQ(bench.game().layerPictures[MarkerLinesEffect::kPictureLayer], 0x6022);
  for (int i = 0; i < MarkerLinesEffect::kSparks; ++i) {
    ASSERT_EQ(fx->Spark(i).angle, static_cast<float>(values[2 * i] * 2 * kPi / 32767)) << i;
    ASSERT_EQ(fx->Spark(i).phase, (1000 + i) % 256) << i;
  }
  EXPECT_FLOAT_EQ(fx->Spark(0).angle, 0.0f);
}

// A screen without the 3-D path keeps no layer pictures: Prepare reads no picture (the archive
// has none here) and the sparks still draw without one.
TEST(MarkerLines, WithoutThe3DPathNoPictureIsReadAndTheSparksStillDraw) {
  EffectBenchOptions options = Options(false);
  options.effectEntries.clear();
  EffectBench bench(options);
  const auto saved = ScreenTable.GetEnable3D;
  ScreenTable.GetEnable3D = [](ScreenRecord*) { return false; };
  MarkerLinesEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EXPECT_TRUE(fx->Ready());
  EXPECT_EQ(bench.game().layerPictures[MarkerLinesEffect::kPictureLayer], -1);
  {
    LineSpy spy;
    bench.RunFrames(1);
    ASSERT_EQ(spy.lines.size(), 1u);
    EXPECT_NE(spy.lines[0].after, spy.lines[0].before);
  }
  ScreenTable.GetEnable3D = saved;
}

// Markers by view centre: the group's nearest by the sum of the axis distances, the first on a
// tie; a group without markers takes entry 0.
TEST(MarkerLines, TheNearestMarkerOfTheGroupWinsTheFirstOnATie) {
  const struct {
    std::int32_t group;
    std::int32_t centreX;
    std::int32_t centreY;
    std::int32_t marker;
  } cases[] = {
      {0, 1032, 800, 0}, {0, 1720, 400, 1}, {0, 1376, 600, 0},  // the tie: 544 both
      {0, 1377, 600, 1}, {0, 1375, 600, 0}, {0, -5000, -5000, 0}, {1, 0, 0, 2},
      {1, 1720, 400, 2}, {5, 1720, 400, 0}, {-1, 1720, 400, 0},   {2, 1416, 1056, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MarkerLinesEffect::NearestMarker(c.group, c.centreX - 256, c.centreY - 160), c.marker)
        << c.group << " " << c.centreX << "," << c.centreY;
  }
}

TEST(MarkerLines, ThePathsRiseAndFallAndTheAlphaFadesOverTheLastQuarter) {
  EXPECT_EQ(MarkerLinesEffect::Radius(0), 0.0f);
  EXPECT_EQ(MarkerLinesEffect::Height(0), 0.0f);
  EXPECT_FLOAT_EQ(MarkerLinesEffect::Radius(1), 50.0f);
  EXPECT_FLOAT_EQ(MarkerLinesEffect::Height(1), -16.0f);
  EXPECT_FLOAT_EQ(MarkerLinesEffect::Radius(0.5f), 0.5f * (10 + 25));
  EXPECT_FLOAT_EQ(MarkerLinesEffect::Height(0.5f), 0.5f * (50 - 8));
  const struct {
    std::int32_t g;
    std::uint32_t alpha;
  } cases[] = {{0, 0x80}, {100, 0x80}, {192, 0x80}, {193, 126}, {224, 64}, {255, 2}};
  for (const auto& c : cases) EXPECT_EQ(MarkerLinesEffect::SparkAlpha(c.g), c.alpha) << c.g;
}

// Without the 3-D path: one unindexed list of 1,024 vertices, untextured and flat, drawn with
// DrawLines into the back buffer (use3D false) exactly as the line model draws it; the
// triangle paths stay unused.
TEST(MarkerLines, TheSoftwarePathDrawsTheSparksAsLinesInBothLayouts) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565);
    EffectBench bench(Options(false, rgb565));
    MarkerLinesEffect* fx = Add(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    LineSpy spy;
    bench.RunFrames(3);
    ASSERT_EQ(spy.lines.size(), 3u);
    EXPECT_TRUE(spy.triangles.empty());
    EXPECT_EQ(spy.emuCalls, 0);
    const LineSpy::Call& call = spy.lines.back();
    EXPECT_FALSE(call.use3D);
    EXPECT_EQ(call.head.flags, 0u);
    EXPECT_EQ(call.head.shadeMode, 1);
    EXPECT_EQ(call.head.cullMode, 1);
    EXPECT_EQ(call.head.texture, -1);
    EXPECT_EQ(call.head.vertexCount, 1024);
    EXPECT_EQ(call.head.indexCount, 0);
    EXPECT_EQ(call.head.indices, nullptr);
    EXPECT_EQ(call.head.srcBlend, 2);
    EXPECT_EQ(call.head.destBlend, 1);

    // The model draws the copied vertices over the buffer as it was.
    EXPECT_EQ(
        call.after,
        spy.ModelLines(call, rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555,
                       kView));
    EXPECT_NE(call.after, call.before);
  }
}

// The line ends: spark i from its place 16 steps back to its place now, about the marker's
// screen point; sparks early in their flight start at the origin.
TEST(MarkerLines, EachSparkRunsFromSixteenStepsBackToNow) {
  EffectBench bench(Options(false));
  MarkerLinesEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  {
    const host::ScopedRandomScript script = SparkScript(32767 / 4);
    bench.StartAndPrepare();
  }
  std::vector<D3DTLVERTEX> lines(MarkerLinesEffect::kLineVertices);
  // Clock 640: step 10 added to each phase.
  fx->BuildSparkLines(lines.data(), 272, 176, 640);
  const float c = std::cos(fx->Spark(0).angle);
  const float s = std::sin(fx->Spark(0).angle);
  for (int i = 0; i < MarkerLinesEffect::kSparks; ++i) {
    const std::int32_t g = (i + 10) % 256;
    const float ends[2] = {static_cast<float>(std::max(g - 16, 0)) / 256,
                           static_cast<float>(g) / 256};
    for (int e = 0; e < 2; ++e) {
      const D3DTLVERTEX& v = lines[2 * i + e];
      const float r = RadiusAt(ends[e]);
      ASSERT_EQ(v.sx, 272 + c * r) << i << " " << e;
      ASSERT_EQ(v.sy, 176 + s * r - HeightAt(ends[e])) << i << " " << e;
      ASSERT_EQ(v.color, MarkerLinesEffect::SparkAlpha(g) << 24 | 0xFFFFFFu) << i;
    }
    if (g < 16) {
      EXPECT_EQ(lines[2 * i].sx, 272.0f);
      EXPECT_EQ(lines[2 * i].sy, 176.0f);
    }
  }
}

// With the 3-D path: no lines, but one textured triangle list of 144 vertices and 256 triangles
// from picture layer 2, alpha-blended, Gouraud, without culling; the rim ring is transparent
// and v moves back one texel every 64 clock units.
TEST(MarkerLines, TheDevicePathDrawsTheTexturedEnvelope) {
  EffectBench bench(Options(true));
  MarkerLinesEffect* fx = Add(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.SetClock(64 * 1000 - 256, 0, 0);
  LineSpy spy;
  bench.RunFrames(1);
  bench.RunFrames(1, 64);
  EXPECT_TRUE(spy.lines.empty());
  ASSERT_EQ(spy.triangles.size(), 2u);
  EXPECT_EQ(std::count(bench.deviceLog().begin(), bench.deviceLog().end(), "draw 4 144 768 -> 0"),
            2);
  const LineSpy::Call& first = spy.triangles[0];
  EXPECT_EQ(first.head.flags & 1u, 1u);
  EXPECT_EQ(first.head.shadeMode, 2);
  EXPECT_EQ(first.head.cullMode, 1);
  EXPECT_EQ(first.head.texture, 2);
  EXPECT_EQ(first.head.srcBlend, 5);
  EXPECT_EQ(first.head.destBlend, 6);
  ASSERT_EQ(first.vertices.size(), 144u);
  ASSERT_EQ(first.indices.size(), 768u);
  // Clock 64,000: (clock >> 6) mod 256 = 1000 mod 256 = 232.
  const float scroll = static_cast<float>(255 - 232) / 256;
  for (int i = 0; i < 9; ++i) {
    const float c = static_cast<float>(i) / 8;
    for (int j = 0; j < 16; ++j) {
      const D3DTLVERTEX& v = first.vertices[16 * i + j];
      const float angle = static_cast<float>(j * kPi / 8);
      const float r = RadiusAt(c);
      ASSERT_FLOAT_EQ(v.sx, 272 + r * std::cos(angle)) << i << " " << j;
      ASSERT_FLOAT_EQ(v.sy, 176 + r * std::sin(angle) - HeightAt(c)) << i << " " << j;
      ASSERT_EQ(v.color, i == 8 ? 0x00FFFFFFu : 0xFFFFFFFFu) << i << " " << j;
      ASSERT_FLOAT_EQ(v.tu, static_cast<float>(j) / 16);
      ASSERT_FLOAT_EQ(v.tv, c + scroll);
      // One texel step later v is one step back.
      ASSERT_FLOAT_EQ(spy.triangles[1].vertices[16 * i + j].tv, v.tv - 1.0f / 256);
    }
  }
  // Quads between rings i and i + 1, wrapping around: two triangles each.
  EXPECT_EQ((std::vector<std::uint16_t>(first.indices.begin(), first.indices.begin() + 6)),
            (std::vector<std::uint16_t>{0, 1, 17, 0, 17, 16}));
  EXPECT_EQ((std::vector<std::uint16_t>(first.indices.begin() + 90, first.indices.begin() + 96)),
            (std::vector<std::uint16_t>{15, 0, 16, 15, 16, 31}));
  EXPECT_EQ((std::vector<std::uint16_t>(first.indices.end() - 6, first.indices.end())),
            (std::vector<std::uint16_t>{127, 112, 128, 127, 128, 143}));
}

// The envelope needs room for all of it: a short batch gets nothing.
TEST(MarkerLines, AShortBatchGetsNoEnvelope) {
  std::vector<BatchVertex> vertices(MarkerLinesEffect::kEnvelopeVertices);
  std::vector<BatchTriangle> triangles(MarkerLinesEffect::kEnvelopeTriangles - 1);
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(vertices.data(), static_cast<std::int32_t>(vertices.size()), 0);
  batch.SetTriangleBuffer(triangles.data(), static_cast<std::int32_t>(triangles.size()), 0);
  EXPECT_FALSE(MarkerLinesEffect::BuildEnvelope(batch, 0));
  EXPECT_EQ(batch.usedVertices, 0);
  EXPECT_EQ(batch.usedTriangles, 0);
}

// Before Prepare (a script's late AddEffect) nothing is drawn on either path, on any map kind;
// after it the fountain draws on every kind.
TEST(MarkerLines, NothingIsDrawnBeforePrepareAndAnyMapKindIsDrawnOn) {
  for (const std::int32_t kind : {0, 1, 2}) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(std::to_string(kind) + (device ? " device" : " software"));
      EffectBench bench(Options(device, true, kind));
      bench.StartAndPrepare();
      MarkerLinesEffect* fx = Add(bench);
      ASSERT_NE(fx, nullptr);
      LineSpy spy;
      bench.RunFrames(2);
      EXPECT_FALSE(fx->Ready());
      EXPECT_TRUE(spy.lines.empty());
      EXPECT_TRUE(spy.triangles.empty());
      fx->Prepare();
      bench.RunFrames(1);
      EXPECT_EQ(spy.lines.size(), device ? 0u : 1u);
      EXPECT_EQ(spy.triangles.size(), device ? 1u : 0u);
    }
  }
}

// Group 1's fountain stands on its one marker: with the view centred on it, the sparks at the
// start of their flight sit on the view's centre.
TEST(MarkerLines, TheFountainStandsOnTheMarkerOfItsGroup) {
  EffectBench bench(Options(false));
  MarkerLinesEffect* fx = Add(bench, 1);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.map().SetScroll(1416 - 256, 1056 - 160);
  LineSpy spy;
  bench.RunFrames(1);
  ASSERT_EQ(spy.lines.size(), 1u);
  bool atOrigin = false;
  for (std::size_t i = 0; i < spy.lines[0].vertices.size(); i += 2) {
    const D3DTLVERTEX& v = spy.lines[0].vertices[i];
    atOrigin = atOrigin || (v.sx == 272.0f && v.sy == 176.0f);
  }
  EXPECT_TRUE(atOrigin);
}

}  // namespace marker_lines_test
