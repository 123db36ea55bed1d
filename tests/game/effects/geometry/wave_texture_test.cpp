// The wave texture on the effect bench: off until message 257, the still picture as the layered
// map's overlay without the device (and on no other map), the device mesh's vertices and
// indices, and the texture it reads.

#include "game/effects/geometry/wave_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "game/field/maps/layered_chip_map.h"
#include "tests/game/effects/screen_spies.h"
#include "tests/support/device3d_model.h"
#include "tests/support/effect_bench.h"

namespace wave_texture_test {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kView{16, 16, 528, 336};
constexpr char kMeshDraw[] = "draw 4 280 1482 -> 0";

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint16_t TexelColour(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>((x * 3 + y * 7 * 32 + (x ^ y)) & 0x7FFF);
}

// An image resource of TexelColour pixels; alpha plane of `alpha` unless negative.
std::vector<std::uint8_t> Picture(std::int32_t width, std::int32_t height, std::int32_t alpha) {
  std::vector<std::uint8_t> out;
  PutI32(out, width);
  PutI32(out, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint16_t pixel = TexelColour(x, y);
      out.push_back(static_cast<std::uint8_t>(pixel));
      out.push_back(static_cast<std::uint8_t>(pixel >> 8));
    }
  }
  if (alpha >= 0) out.insert(out.end(), static_cast<std::size_t>(width * height), alpha & 0xFF);
  return out;
}

// Pictures of index 0 and 1: textures 0x6005/0x6006, still pictures 0x6009/0x600A.
EffectBenchOptions Options(std::int32_t sceneKind, bool enable3D) {
  EffectBenchOptions options;
  options.sceneKind = sceneKind;
  options.enable3D = enable3D;
  options.effectEntries = {{0x05, Picture(256, 256, 32)},
                           {0x06, Picture(256, 256, 16)},
                           {0x09, Picture(256, 256, 20)},
                           {0x0A, Picture(256, 256, 20)}};
  return options;
}

struct WaveParams {
  std::int32_t uSpeed = 0;
  std::int32_t vSpeed = 0;
  std::int32_t xPhaseSpeed = 0;
  std::int32_t yPhaseSpeed = 0;
  std::int32_t xFrequency = 0;
  std::int32_t yFrequency = 0;
  std::int32_t xAmplitude = 0;
  std::int32_t yAmplitude = 0;
  std::int32_t picture = 0;
};

SceneEffectParams Params(const WaveParams& p) {
  SceneEffectParams params{};
  const std::int32_t values[9] = {p.uSpeed,      p.vSpeed,     p.xPhaseSpeed,
                                  p.yPhaseSpeed, p.xFrequency, p.yFrequency,
                                  p.xAmplitude,  p.yAmplitude, p.picture};
  std::copy(std::begin(values), std::end(values), params.value);
  return params;
}

int MeshDraws(EffectBench& bench) {
  return static_cast<int>(
      std::count(bench.deviceLog().begin(), bench.deviceLog().end(), std::string(kMeshDraw)));
}

LayeredChipMap& Layered(EffectBench& bench) { return dynamic_cast<LayeredChipMap&>(bench.map()); }

class WaveTextureTest : public ::testing::Test {
 protected:
  WaveTextureTest() { BuildSineTable(); }

  static WaveTextureEffect* Add(EffectBench& bench, const WaveParams& p = {}) {
    auto* effect = dynamic_cast<WaveTextureEffect*>(bench.AddEffect(8, Params(p)));
    EXPECT_NE(effect, nullptr);
    return effect;
  }
};

// Type 8 makes a wave texture; its neighbours in the list see every pass and message in order,
// as with no effect between them.
TEST_F(WaveTextureTest, NeighboursSeeThePassesUnchanged) {
  std::vector<std::string> logs[2];
  for (const bool withEffect : {false, true}) {
    EffectBench bench(Options(0, true));
    bench.AddPassRecorder("a");
    if (withEffect) {
      ASSERT_NE(Add(bench), nullptr);
    }
    bench.AddPassRecorder("b");
    bench.StartAndPrepare();
    bench.SendMessage(257);
    bench.RunFrames(2);
    logs[withEffect ? 1 : 0] = bench.passLog();
  }
  EXPECT_EQ(logs[0], logs[1]);
}

TEST_F(WaveTextureTest, NothingIsDrawnBeforeMessage257) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device);
    EffectBench bench(Options(0, device));
    WaveTextureEffect* effect = Add(bench);
    ASSERT_NE(effect, nullptr);
    bench.StartAndPrepare();
    ASSERT_TRUE(effect->Ready());
    bench.RunFrames(3);
    EXPECT_EQ(Layered(bench).overlay, nullptr);
    EXPECT_EQ(MeshDraws(bench), 0);
    // 257 switches on and passes on, like every other id.
    EXPECT_TRUE(bench.SendMessage(257));
    EXPECT_TRUE(bench.SendMessage(258));
    EXPECT_TRUE(effect->Enabled());
    for (int frame = 0; frame < 3; ++frame) {
      bench.RunFrames(1);
      EXPECT_EQ(Layered(bench).overlay, device ? nullptr : &effect->StillPicture());
    }
    EXPECT_EQ(MeshDraws(bench), device ? 3 : 0);
  }
}

// Switching the device path on takes the overlay away again; off gives it back.
TEST_F(WaveTextureTest, TheOverlayFollowsThePath) {
  EffectBench bench(Options(0, false));
  WaveTextureEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  bench.SendMessage(257);
  bench.RunFrames(1);
  EXPECT_EQ(Layered(bench).overlay, &effect->StillPicture());
  bench.SetEnable3D(true);
  bench.RunFrames(1);
  EXPECT_EQ(Layered(bench).overlay, nullptr);
  EXPECT_EQ(MeshDraws(bench), 1);
  bench.SetEnable3D(false);
  bench.RunFrames(1);
  EXPECT_EQ(Layered(bench).overlay, &effect->StillPicture());
}

// On maps without an overlay the software path does nothing: the view is the map's alone.
TEST_F(WaveTextureTest, OtherMapKindsGetNothing) {
  for (const std::int32_t kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    std::uint64_t sums[2] = {};
    for (const bool withEffect : {false, true}) {
      EffectBench bench(Options(kind, false));
      if (withEffect) {
        ASSERT_NE(Add(bench), nullptr);
      }
      bench.StartAndPrepare();
      bench.SendMessage(257);
      bench.RunFrames(2);
      sums[withEffect ? 1 : 0] = bench.BackChecksum(kView);
    }
    EXPECT_EQ(sums[0], sums[1]);
  }
}

// Picture indices outside the tables (and an effect a script adds after Prepare) load nothing
// and draw nothing on either path, though 257 is still kept.
TEST_F(WaveTextureTest, WithoutItsPicturesTheEffectIsInert) {
  struct Case {
    std::int32_t picture;
    bool late;
  };
  for (const Case c : {Case{-1, false}, Case{4, false}, Case{0, true}}) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.picture << " late " << c.late << " device " << device);
      EffectBench bench(Options(0, device));
      WaveTextureEffect* effect = nullptr;
      if (!c.late) effect = Add(bench, WaveParams{.picture = c.picture});
      bench.StartAndPrepare();
      if (c.late) effect = Add(bench, WaveParams{.picture = c.picture});
      ASSERT_NE(effect, nullptr);
      EXPECT_TRUE(bench.SendMessage(257));
      EXPECT_TRUE(effect->Enabled());
      EXPECT_FALSE(effect->Ready());
      bench.RunFrames(2);
      EXPECT_EQ(Layered(bench).overlay, nullptr);
      EXPECT_EQ(MeshDraws(bench), 0);
      const std::int32_t loaded = bench.game().layerPictures[kWaveTextureLayer];
      EXPECT_TRUE(loaded < 0x6005 || loaded > 0x6008) << loaded;
    }
  }
}

// A still picture the map cannot take is not handed to it.
TEST_F(WaveTextureTest, AStillPictureOfAnotherFormIsNoOverlay) {
  for (const auto& entry : {Picture(128, 256, 20), Picture(256, 256, -1)}) {
    EffectBenchOptions options = Options(0, false);
    options.effectEntries[0x09] = entry;
    EffectBench bench(options);
    WaveTextureEffect* effect = Add(bench);
    ASSERT_NE(effect, nullptr);
    bench.StartAndPrepare();
    bench.SendMessage(257);
    bench.RunFrames(2);
    EXPECT_EQ(Layered(bench).overlay, nullptr);
  }
}

TEST_F(WaveTextureTest, TheIndicesCutEachCellIntoTwoTriangles) {
  EffectBench bench(Options(1, true));
  WaveTextureEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  const PrimitiveList& list = effect->Primitives();
  EXPECT_EQ(list.flags, 2u);
  EXPECT_EQ(list.shadeMode, 1);
  EXPECT_EQ(list.cullMode, 1);
  EXPECT_EQ(list.texture, 2);
  EXPECT_EQ(list.vertexCount, 280);
  EXPECT_EQ(list.indexCount, 1482);
  EXPECT_EQ(list.srcBlend, 5);
  EXPECT_EQ(list.destBlend, 6);
  const std::vector<std::uint16_t> first(list.indices, list.indices + 12);
  EXPECT_EQ(first, (std::vector<std::uint16_t>{0, 1, 21, 0, 21, 20, 1, 2, 22, 1, 22, 21}));
  // Row 1 starts at vertex 20; the last cell is row 12, column 18 (vertex 258).
  const std::vector<std::uint16_t> row1(list.indices + 19 * 6, list.indices + 19 * 6 + 6);
  EXPECT_EQ(row1, (std::vector<std::uint16_t>{20, 21, 41, 20, 41, 40}));
  const std::vector<std::uint16_t> last(list.indices + 1476, list.indices + 1482);
  EXPECT_EQ(last, (std::vector<std::uint16_t>{258, 259, 279, 258, 279, 278}));
}

// Hand-computed vertices. Frequencies of 32 step the angle 2 a pixel, so the sines land on 0,
// 64, 128 and 192; amplitudes 8 and 4 are pixels at sine 1.
TEST_F(WaveTextureTest, MeshVerticesForAScrollAndAClock) {
  struct Case {
    std::int32_t scrollX, scrollY;
    std::uint32_t time;
    std::int32_t xPhaseSpeed;
    std::int32_t row, column;
    float x, y;
    std::int32_t u256, v256;  // texture coordinates x 256
  };
  const Case cases[] = {
      // fx = -40, fy = -38; uo = 1000 & 255 = 232, vo = 2000 & 255 = 208. Row 0 lies on an odd
      // map cell row (bit 5 of 32), so its frequencies are negated.
      {40, 70, 1000, 0, 0, 0, -32, -18, -232, -176},
      {40, 70, 1000, 0, 0, 1, 8, -18, -200, -176},
      {40, 70, 1000, 0, 0, 2, 48, -18, -168, -176},
      {40, 70, 1000, 0, 1, 0, -24, 14, -232, -144},
      {40, 70, 1000, 0, 1, 1, 0, 14, -200, -144},
      // The phase adds T x 4096 >> 16 = 64 to every angle; uo = vo = 0.
      {40, 70, 1024, 4096, 0, 0, -24, -18, 0, 32},
      {40, 70, 1024, 4096, 1, 0, -32, 14, 0, 64},
      // Negative scroll: fx = fy = -56, row 0 odd (bit 5 of -96).
      {-8, -40, 0, 0, 0, 0, -32, -36, -64, -96},
      // Row 13 even (bit 5 of 320): angle 512 + 19 x 64, sine -1.
      {-8, -40, 0, 0, 13, 19, 608 - 8 - 56 + 16, 416 + 4 - 56 + 16, -64 + 608, -96 + 416},
  };
  EffectBench bench(Options(1, true));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scrollX << "," << c.scrollY << " T " << c.time << " r"
                                    << c.row << " c" << c.column);
    WaveParams p{.uSpeed = 65536,
                 .vSpeed = 131072,
                 .xPhaseSpeed = c.xPhaseSpeed,
                 .xFrequency = 32,
                 .xAmplitude = 8,
                 .yAmplitude = 4};
    WaveTextureEffect wave(Params(p));
    wave.Prepare();
    ASSERT_TRUE(wave.Ready());
    wave.BuildMesh(c.scrollX, c.scrollY, c.time);
    const D3DTLVERTEX& v = wave.Primitives().vertices[20 * c.row + c.column];
    EXPECT_FLOAT_EQ(v.sx, c.x);
    EXPECT_FLOAT_EQ(v.sy, c.y);
    EXPECT_FLOAT_EQ(v.sz, 1280.0f);
    EXPECT_FLOAT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(v.color, 0xFFFFFFFFu);
    EXPECT_EQ(v.specular, 0u);
    EXPECT_FLOAT_EQ(v.tu, static_cast<float>(c.u256) / 256.0f);
    EXPECT_FLOAT_EQ(v.tv, static_cast<float>(c.v256) / 256.0f);
  }
}

// A scroll of a whole cell leaves the vertices where they were and moves the texture
// coordinates by one cell: the texture stays on the map. One pixel moves the vertices instead.
TEST_F(WaveTextureTest, AScrollOfACellMovesTheOriginBackAWholeCell) {
  EffectBench bench(Options(1, true));
  WaveTextureEffect* effect = Add(bench);
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  const auto mesh = [&](std::int32_t sx, std::int32_t sy) {
    effect->BuildMesh(sx, sy, 500);
    const D3DTLVERTEX* v = effect->Primitives().vertices;
    return std::vector<D3DTLVERTEX>(v, v + kWaveVertices);
  };
  const std::vector<D3DTLVERTEX> at = mesh(40, 70);
  const std::vector<D3DTLVERTEX> right = mesh(72, 70);
  const std::vector<D3DTLVERTEX> down = mesh(40, 102);
  const std::vector<D3DTLVERTEX> pixel = mesh(41, 71);
  for (std::int32_t r = 0; r < kWaveRows; ++r) {
    for (std::int32_t c = 0; c < kWaveColumns; ++c) {
      const std::int32_t i = 20 * r + c;
      EXPECT_EQ(right[i].sx, at[i].sx);
      EXPECT_EQ(down[i].sy, at[i].sy);
      EXPECT_EQ(pixel[i].sx, at[i].sx - 1);
      EXPECT_EQ(pixel[i].sy, at[i].sy - 1);
      EXPECT_EQ(pixel[i].tu, at[i].tu);
      if (c + 1 < kWaveColumns) {
        EXPECT_EQ(right[i].tu, at[i + 1].tu);
      }
      if (r + 1 < kWaveRows) {
        EXPECT_EQ(down[i].tv, at[i + 20].tv);
      }
    }
  }
}

// Scroll positions and amplitudes at the ends of the int32 range still give finite vertices
// (the sums are taken in 64 bits).
TEST_F(WaveTextureTest, ExtremeScrollsAndAmplitudesStayFinite) {
  EffectBench bench(Options(1, true));
  WaveTextureEffect* effect = Add(bench, WaveParams{.uSpeed = 2147483647,
                                                    .vSpeed = -2147483647 - 1,
                                                    .xPhaseSpeed = 2147483647,
                                                    .yPhaseSpeed = -7,
                                                    .xFrequency = 2147483647,
                                                    .yFrequency = -2147483647 - 1,
                                                    .xAmplitude = 2147483647,
                                                    .yAmplitude = -2147483647 - 1});
  ASSERT_NE(effect, nullptr);
  bench.StartAndPrepare();
  for (const std::int32_t scroll : {2147483647, -2147483647 - 1, 0}) {
    effect->BuildMesh(scroll, scroll, 0xFFFFFFFFu);
    for (std::int32_t i = 0; i < kWaveVertices; ++i) {
      const D3DTLVERTEX& v = effect->Primitives().vertices[i];
      ASSERT_TRUE(std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.tu) &&
                  std::isfinite(v.tv))
          << scroll << " " << i;
    }
  }
}

// The mesh reads picture layer 2, which holds picture 0x6005 + index as four-bit texels.
TEST_F(WaveTextureTest, TextureTwoHoldsTheTexturePicture) {
  for (const std::int32_t index : {0, 1}) {
    SCOPED_TRACE(index);
    EffectBench bench(Options(1, true));
    ASSERT_NE(Add(bench, WaveParams{.picture = index}), nullptr);
    bench.StartAndPrepare();
    EXPECT_EQ(bench.game().layerPictures[2], 0x6005 + index);
    SurfaceHandle* texture = ScreenHandles.textures[2];
    ASSERT_NE(texture, nullptr);
    LockInfo lock{};
    ASSERT_TRUE(ScreenTable.Lock(texture, &lock));
    const std::uint32_t alpha = index == 0 ? 15 : (15 * 16 + 16) >> 5;
    int wrong = 0;
    for (std::int32_t y = 0; y < 256; ++y) {
      for (std::int32_t x = 0; x < 256; ++x) {
        const std::uint16_t c = TexelColour(x, y);
        const auto expected = static_cast<std::uint16_t>(alpha << 12 | ((c >> 11) & 15) << 8 |
                                                         ((c >> 6) & 15) << 4 | ((c >> 1) & 15));
        if (lock.bits[y * lock.pitch + x] != expected) ++wrong;
      }
    }
    ScreenTable.Unlock(&lock);
    EXPECT_EQ(wrong, 0);
  }
}

// Replays each mesh draw on the device model with texture 2's texels (see DeviceModelSpy).
effecttest::ModelledList ChooseWaveMesh(const PrimitiveList& list) {
  return {list.vertexCount == kWaveVertices, kWaveTextureLayer, true};
}

// The filtered, textured mesh on the device of both layouts covers the view as the device
// model draws the same list with the same states and texels.
TEST_F(WaveTextureTest, TheDeviceDrawsTheMeshAsTheModelDoes) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565);
    EffectBenchOptions options = Options(1, true);
    options.rgb565 = rgb565;
    options.scrollX = 40;
    options.scrollY = 70;
    EffectBench bench(options);
    ASSERT_NE(Add(bench, WaveParams{.uSpeed = 30000,
                                    .vSpeed = 20000,
                                    .xPhaseSpeed = 700,
                                    .yPhaseSpeed = 500,
                                    .xFrequency = 3,
                                    .yFrequency = 2,
                                    .xAmplitude = 6,
                                    .yAmplitude = 5}),
              nullptr);
    bench.StartAndPrepare();
    bench.SendMessage(257);
    effecttest::DeviceModelSpy spy(
        bench, rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555, kView,
        &ChooseWaveMesh);
    bench.RunFrames(2, 1000);
    EXPECT_EQ(spy.modelled, 2);
    EXPECT_EQ(spy.modelFailures, 0);
    EXPECT_EQ(spy.differences, 0);
    EXPECT_GT(spy.changed, 512 * 320);
  }
}

}  // namespace wave_texture_test
