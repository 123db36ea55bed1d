// The rain streaks and water glints (type 14) on the effect bench: the streak table and glint
// list of Start, the glint cycle, the falling slanted streaks on both drawing paths, switching
// by message 278 and recolouring by message 2.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/weather/scatter_points_effect.h"
#include "game/field/maps/map.h"
#include "host/random.h"
#include "tests/game/effects/screen_spies.h"
#include "tests/support/effect_bench.h"
#include "tests/support/line_model.h"
#include "tools/resource_writers/chip_writer.h"

namespace scatter_points_test {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kRainView{16, 16, 528, 336};

// Ten chips, chip k a flat colour of its own (half see-through from chip 5 on); `halved`
// writes every channel at half strength, as a multiply by 16 leaves them.
std::vector<std::uint8_t> RainChips(bool halved = false) {
  std::vector<qrvtools::ChipFields> chips(10);
  for (int k = 0; k < 10; ++k) {
    const int r = 31 - k;
    const int g = 3 * k;
    const int b = 20 + k;
    const int d = halved ? 2 : 1;
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        chips[k].pixels[row][column] =
            static_cast<std::uint16_t>((r / d) << 10 | (g / d) << 5 | (b / d));
        chips[k].alphas[row][column] = k < 5 ? 255 : 128;
      }
      if (k >= 5) chips[k].flags[row] = 0x8000;
    }
  }
  return qrvtools::BuildChips(chips);
}

EffectBenchOptions RainOptions(bool enable3D = false, bool rgb565 = true, bool halved = false) {
  // The program builds the sine table at start-up.
  BuildSineTable();
  EffectBenchOptions options;
  options.enable3D = enable3D;
  options.rgb565 = rgb565;
  options.effectEntries = {{0x0E, RainChips(halved)}};
  return options;
}

SceneEffectParams RainParams(std::int32_t mode) {
  SceneEffectParams params{};
  params.value[0] = mode;
  return params;
}

ScatterPointsEffect* AddRain(EffectBench& bench, std::int32_t mode = 0) {
  auto* effect = dynamic_cast<ScatterPointsEffect*>(bench.AddEffect(14, RainParams(mode)));
  EXPECT_NE(effect, nullptr);
  return effect;
}

void ClearFlags(Map& map) {
  for (std::int32_t y = 0; y < kMapRows; ++y) {
    for (std::int32_t x = 0; x < kMapColumns; ++x) map.Cell(x, y).cellFlags = 0;
  }
}

// The DrawLines calls of the frames run while it lives, with the back buffer around each.
using RainLineSpy = effecttest::DrawListSpy;

std::vector<std::uint8_t> RainChipBytes(const ScatterPointsEffect& fx) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(fx.Chips()->chips);
  return {b, b + 10 * kChipSize};
}

TEST(Rain, TheFactoryMakesItAndItsNeighboursSeeEveryPass) {
  EffectBench bench(RainOptions());
  EXPECT_EQ(qrvtest::NeighbourPasses(bench, 14, RainParams(0)), qrvtest::ExpectedNeighbourPasses());
}

// Any mode but 0 takes nothing from the arena, draws no number and draws nothing.
TEST(Rain, AnotherModeAllocatesAndDrawsNothing) {
  for (const std::int32_t mode : {1, -1, 7}) {
    SCOPED_TRACE(mode);
    EffectBench bench(RainOptions());
    ScatterPointsEffect* fx = AddRain(bench, mode);
    ASSERT_NE(fx, nullptr);
    bench.map().Cell(3, 4).cellFlags = ScatterPointsEffect::kGlintCell;
    void* const bottom = ArenaBottom();
    {
      host::ScopedRandomScript script({}, [] { ADD_FAILURE() << "a number was drawn"; });
      bench.StartAndPrepare();
    }
    EXPECT_EQ(ArenaBottom(), bottom);
    EXPECT_EQ(fx->Streaks(), nullptr);
    EXPECT_EQ(fx->GlintCount(), 0);
    EXPECT_EQ(fx->Chips(), nullptr);
    RainLineSpy spy;
    bench.RunFrames(30);
    EXPECT_TRUE(spy.lines.empty());
  }
}

// Start: each streak draws x then y; then each flagged cell, row by row, draws its phase.
TEST(Rain, StartFillsTheStreaksThenTheGlintsInRowOrder) {
  EffectBench bench(RainOptions());
  ScatterPointsEffect* fx = AddRain(bench);
  ASSERT_NE(fx, nullptr);
  ClearFlags(bench.map());
  bench.map().Cell(7, 2).cellFlags = 0x40;
  bench.map().Cell(3, 5).cellFlags = 0xC1;
  bench.map().Cell(1, 5).cellFlags = 0x40;
  bench.map().Cell(9, 9).cellFlags = 0x3F;  // not a glint cell
  std::vector<int> values;
  for (int i = 0; i < ScatterPointsEffect::kStreaks; ++i) {
    values.push_back((i * 97) % 32768);
    values.push_back(32767 - i);
  }
  values.insert(values.end(), {0, 32767, 16384});
  {
    host::ScopedRandomScript script(values, [] { ADD_FAILURE() << "ran dry"; });
    bench.StartEffects();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_TRUE(fx->Ready());
  EXPECT_EQ(fx->Streaks()[0].x, -512);
  EXPECT_EQ(fx->Streaks()[0].y, 640);
  for (int i = 0; i < ScatterPointsEffect::kStreaks; ++i) {
    ASSERT_EQ(fx->Streaks()[i].x, values[2 * i] * 1792 / 32767 - 512) << i;
    ASSERT_EQ(fx->Streaks()[i].y, values[2 * i + 1] * 640 / 32767) << i;
  }
  ASSERT_EQ(fx->GlintCount(), 3);
  EXPECT_EQ(fx->Glints()[0].x, 7 * 16);
  EXPECT_EQ(fx->Glints()[0].y, 2 * 16);
  EXPECT_EQ(fx->Glints()[0].phase, 0);
  EXPECT_EQ(fx->Glints()[1].x, 1 * 16);
  EXPECT_EQ(fx->Glints()[1].y, 5 * 16);
  EXPECT_EQ(fx->Glints()[1].phase, 120 * 256);
  EXPECT_EQ(fx->Glints()[2].x, 3 * 16);
  EXPECT_EQ(fx->Glints()[2].phase, 60 * 256);
  EXPECT_EQ(fx->Red(), 32);
  EXPECT_EQ(fx->Green(), 32);
  EXPECT_EQ(fx->Blue(), 32);
}

// On either kind of map: no flagged cell, no glints; flagged cells glint wherever they are.
TEST(Rain, AMapWithoutFlaggedCellsHasNoGlints) {
  for (const std::int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    for (const int flagged : {0, 5}) {
      EffectBenchOptions options = RainOptions();
      options.sceneKind = kind;
      EffectBench bench(options);
      ScatterPointsEffect* fx = AddRain(bench);
      ASSERT_NE(fx, nullptr);
      ClearFlags(bench.map());
      for (int i = 0; i < flagged; ++i) bench.map().Cell(127 - i, 99 - 20 * i).cellFlags = 0x40;
      bench.StartAndPrepare();
      EXPECT_TRUE(fx->Ready());
      EXPECT_EQ(fx->GlintCount(), flagged);
      EXPECT_EQ(fx->Glints() == nullptr, flagged == 0);
      bench.RunFrames(3);
    }
  }
}

// A glint shows chips 3..9 (two frames each) for 14 frames in every 120, starting where its
// phase puts it; a cell outside the view never draws.
TEST(Rain, EachCellGlintsFourteenFramesInOneHundredTwenty) {
  EffectBench bench(RainOptions());
  ScatterPointsEffect* fx = AddRain(bench);
  ASSERT_NE(fx, nullptr);
  ClearFlags(bench.map());
  bench.map().Cell(10, 6).cellFlags = 0x40;
  std::vector<int> values(2 * ScatterPointsEffect::kStreaks, 0);
  values.push_back(32767 / 2);  // phase 59 x 256
  {
    host::ScopedRandomScript script(values);
    bench.StartAndPrepare();
  }
  ASSERT_EQ(fx->GlintCount(), 1);
  const std::int32_t phase = fx->Glints()[0].phase;
  const RECT cell{16 + 160, 16 + 96, 16 + 176, 16 + 112};
  const auto background = [&]() {
    // The same frame's pixels without the glint: the effect switched off.
    bench.SendMessage(278, 0);
    fx->DrawAfterMap();
    return bench.BackPixels(cell);
  };
  int shown = 0;
  for (std::uint32_t frames = 0; frames < 240; ++frames) {
    bench.SetClock(frames << 8, 0, 0);
    bench.RunFrames(1, 0);
    const std::vector<std::uint16_t> plain = background();
    bench.SendMessage(278, 1);
    fx->DrawAfterMap();
    const bool drawn = bench.BackPixels(cell) != plain;
    const std::uint32_t h = (static_cast<std::uint32_t>(phase) + frames) % 120;
    ASSERT_EQ(drawn, h < 14) << frames;
    shown += drawn ? 1 : 0;
  }
  EXPECT_EQ(shown, 28);
}

// Streaks fall 640 rows in 7,680 units and wrap, slanted by -22.5 degrees; each is a line from
// its head (alpha 0x80) 20 pixels back along the slant to its tail (alpha 0).
TEST(Rain, StreaksFallSlantedAndWrap) {
  EffectBench bench(RainOptions());
  ScatterPointsEffect* fx = AddRain(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  std::vector<D3DTLVERTEX> v(2 * ScatterPointsEffect::kStreaks);
  const double slope = std::sin(202.5 * M_PI / 180) / std::sin(112.5 * M_PI / 180);
  for (const std::uint32_t clock : {0u, 1000u, 3840u, 7679u, 7680u, 123456u}) {
    SCOPED_TRACE(clock);
    fx->BuildStreaks(v.data(), clock);
    const double fall = std::floor((clock % 7680) * 640.0 / 7680) * std::sin(112.5 * M_PI / 180);
    for (int i = 0; i < ScatterPointsEffect::kStreaks; i += 37) {
      const RainStreak& s = fx->Streaks()[i];
      const double m = std::fmod(std::round(fall) + s.y, 640.0);
      const double x = s.x + (m - s.y) * slope;
      EXPECT_NEAR(v[2 * i].sy, m, 1e-3) << i;
      EXPECT_NEAR(v[2 * i].sx, x, 1.0) << i;
      EXPECT_NEAR(v[2 * i + 1].sx, v[2 * i].sx + 20 * 0.38268, 1.0) << i;
      EXPECT_NEAR(v[2 * i + 1].sy, v[2 * i].sy - 20 * 0.92388, 1.0) << i;
      EXPECT_EQ(v[2 * i].color, 0x80FFFFFFu);
      EXPECT_EQ(v[2 * i + 1].color, 0x00FFFFFFu);
      EXPECT_EQ(v[2 * i].sz, 1024.0f);
      EXPECT_EQ(v[2 * i].rhw, 1.0f);
    }
  }
  // A full fall brings every streak back where it started.
  std::vector<D3DTLVERTEX> again(v.size());
  fx->BuildStreaks(v.data(), 100);
  fx->BuildStreaks(again.data(), 100 + 7680);
  for (std::size_t k = 0; k < v.size(); ++k) ASSERT_EQ(v[k].sx, again[k].sx) << k;
}

// Colour components 0..255 from factors 0..32; factors outside 0..32 are cut to it.
TEST(Rain, LineColourFromTheFactors) {
  EffectBench bench(RainOptions());
  ScatterPointsEffect* fx = AddRain(bench);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  const struct {
    std::int32_t r, g, b;
    std::uint32_t colour;
  } cases[] = {{32, 32, 32, 0xFFFFFF},
               {16, 16, 16, 0x7F7F7F},
               {0, 8, 32, 0x003FFF},
               {1, 31, 0, 0x07F700},
               {40, -3, 2147483647, 0xFF00FF}};
  for (const auto& c : cases) {
    EXPECT_TRUE(bench.SendMessage(2, c.r, c.g, c.b));
    EXPECT_EQ(fx->LineColour(), c.colour) << c.r << " " << c.g << " " << c.b;
  }
}

// 278 with 0 switches both passes off, anything else on again; the broadcast goes on.
TEST(Rain, MessageTwoSeventyEightSwitchesOffAndOn) {
  EffectBench bench(RainOptions());
  ScatterPointsEffect* fx = AddRain(bench);
  ASSERT_NE(fx, nullptr);
  qrvtest::MessageSpy& spy = bench.AddMessageSpy();
  // Stored even before Start.
  EXPECT_TRUE(bench.SendMessage(278, 0));
  EXPECT_FALSE(fx->Enabled());
  bench.StartAndPrepare();
  RainLineSpy lines;
  bench.RunFrames(5);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_TRUE(bench.SendMessage(278, -9));
  EXPECT_TRUE(fx->Enabled());
  bench.RunFrames(5);
  EXPECT_EQ(lines.lines.size(), 5u);
  EXPECT_EQ(spy.log.size(), 2u);
}

// Factors are absolute (both layouts): (16, 16, 16) halves the streaks and every chip, exactly
// as chips written at half strength; (32, 32, 32) then gives back the chips bit for bit.
TEST(Rain, MultipliesRebuildFromTheLoadedChips) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565);
    std::vector<std::uint8_t> halvedChips;
    {
      EffectBench bench(RainOptions(false, rgb565, true));
      ScatterPointsEffect* fx = AddRain(bench);
      bench.StartAndPrepare();
      halvedChips = RainChipBytes(*fx);
    }
    EffectBench bench(RainOptions(false, rgb565));
    ScatterPointsEffect* fx = AddRain(bench);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    const std::vector<std::uint8_t> prepared = RainChipBytes(*fx);
    bench.SendMessage(2, 16, 16, 16);
    EXPECT_EQ(RainChipBytes(*fx), halvedChips);
    EXPECT_EQ(fx->LineColour(), 0x7F7F7Fu);
    bench.SendMessage(2, 16, 16, 16);
    EXPECT_EQ(RainChipBytes(*fx), halvedChips);
    bench.SendMessage(2, 32, 32, 32);
    EXPECT_EQ(RainChipBytes(*fx), prepared);
    EXPECT_EQ(fx->LineColour(), 0xFFFFFFu);
  }
}

// Both paths: 800 vertices to DrawLines, flat, untextured, blended 5/6, with use3D =
// EnableDirect3D; on the software path the pixels are the line model's.
TEST(Rain, StreaksGoToDrawLinesOnTheChosenPath) {
  for (const bool rgb565 : {true, false}) {
    for (const bool device : {false, true}) {
      SCOPED_TRACE(testing::Message() << rgb565 << device);
      EffectBench bench(RainOptions(device, rgb565));
      ScatterPointsEffect* fx = AddRain(bench);
      ASSERT_NE(fx, nullptr);
      bench.StartAndPrepare();
      RainLineSpy spy;
      bench.RunFrames(3);
      ASSERT_EQ(spy.lines.size(), 3u);
      const RainLineSpy::Call& call = spy.lines.back();
      EXPECT_EQ(call.use3D, device);
      EXPECT_EQ(call.head.flags, 0u);
      EXPECT_EQ(call.head.shadeMode, 1);
      EXPECT_EQ(call.head.cullMode, 1);
      EXPECT_EQ(call.head.texture, -1);
      EXPECT_EQ(call.head.vertexCount, 800);
      EXPECT_EQ(call.head.indexCount, 0);
      EXPECT_EQ(call.head.srcBlend, 5);
      EXPECT_EQ(call.head.destBlend, 6);
      if (!device) {
        EXPECT_EQ(call.after,
                  spy.ModelLines(
                      call, rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555,
                      kRainView));
        EXPECT_NE(call.after, call.before);
      }
    }
  }
}

}  // namespace scatter_points_test

namespace scatter_points_test {

// The frame's pixels on the in-process screen with the CPU device, both layouts and both
// settings of EnableDirect3D: streaks and glints 3 frames in, from the bench's seed, with
// every fourth cell of a band in view flagged.
TEST(Rain, FramePixelsOnBothPathsAndLayouts) {
  const struct {
    bool rgb565;
    bool device;
    std::uint64_t checksum;
  } cases[] = {{true, false, 0xEFB738D0C1C4E89Full},
               {true, true, 0x3CBA549752BC5D20ull},
               {false, false, 0x84C14F861307A1C2ull},
               {false, true, 0x18DE5A16B272B4F0ull}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb565 << c.device);
    EffectBench bench(RainOptions(c.device, c.rgb565));
    ScatterPointsEffect* fx = AddRain(bench);
    ASSERT_NE(fx, nullptr);
    ClearFlags(bench.map());
    for (std::int32_t x = 0; x < 32; x += 4) bench.map().Cell(x, 10).cellFlags = 0x40;
    bench.StartAndPrepare();
    ASSERT_EQ(fx->GlintCount(), 8);
    bench.RunFrames(3);
    const std::vector<std::uint16_t> pixels = bench.BackPixels(kRainView);
    const int width = kRainView.right - kRainView.left;
    EXPECT_TRUE(qrvtest::ChecksumMatches(
        std::string("rain_") + (c.device ? "device" : "soft"), c.checksum, pixels.data(), width,
        RECT{0, 0, width, kRainView.bottom - kRainView.top}, c.rgb565));
  }
}

}  // namespace scatter_points_test
