/*
 * Checks how the wave layer effect builds a 64 x 64 picture from sixteen 16 x 16 driver chips,
 * warps it by the game time and tiles it over the view. The helpers fill map cells in rows 80 to
 * 83, add the effect through the bench and read back the scratch surface that the layer is drawn
 * to. Cells and chip pixels are written before the effect is added, because adding it also
 * prepares it and its source picture is built by then. Expected pictures come from ChipWarp and
 * ScreenTable, so the tests pin which inputs the effect hands them and not the warp arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/tiles/wave_layer_effect.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"
#include "tests/support/effect_bench.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

// Scene kind 0 is the layered map that the effect needs to become Ready; the test of other maps
// passes 1.
std::unique_ptr<EffectBench> WaveLayerBench(bool rgb565 = true, std::int32_t sceneKind = 0) {
  EffectBenchOptions options;
  options.rgb565 = rgb565;
  options.sceneKind = sceneKind;
  return std::make_unique<EffectBench>(options);
}

// Slots 0 to 7 are the wave values in the order the warp test lists them, slot 8 is the source
// block, slot 10 the number of animation frames and slot 11 the game frames per animation step.
// Slots that are not given stay 0, and values past the sixteenth are dropped.
SceneEffectParams WaveLayerParams(std::vector<std::int32_t> values) {
  SceneEffectParams params{};
  for (std::size_t i = 0; i < values.size() && i < 16; ++i) params.value[i] = values[i];
  return params;
}

// For benches of scene kind 0: the cover source has to exist, since it is dereferenced here.
MapCoverSource& WaveLayerMap(EffectBench& bench) { return *bench.map().CoverSource(); }

// Driver chip n gets pixels that tell it and its pixel apart.
void WaveLayerMarkChip(EffectBench& bench, std::int32_t n) {
  DriverMapChip& chip = WaveLayerMap(bench).DriverChips()[n];
  for (int i = 0; i < 256; ++i) chip.pixels[i] = static_cast<std::uint16_t>(n * 613 + i * 7 + 1);
}

// The source block `block` (map columns 4 block ..) made of chips first .. first + 15, and the
// cells of the animation frames after it all of chip `animated`.
void WaveLayerCells(EffectBench& bench, std::int32_t block, std::int32_t first,
                    std::int32_t animated = -1) {
  // Chip k goes to column 4 block + k mod 4 of row 80 + k / 4, so k = 6 of block 2 is cell (10,
  // 81).
  for (int k = 0; k < 16; ++k) {
    WaveLayerMarkChip(bench, first + k);
    bench.map().Cell(4 * block + k % 4, 80 + k / 4).lower = static_cast<std::uint16_t>(first + k);
    // Without an animated chip the cells to the right keep what the bench's map holds.
    if (animated < 0) continue;
    // Four frames are filled, 16 columns in all: for block 0 these are columns 4 to 19. A test
    // that animates through more frames than that has to write the further cells itself.
    for (int f = 0; f < 4; ++f) {
      bench.map().Cell(4 * block + 4 + 4 * f + k % 4, 80 + k / 4).lower =
          static_cast<std::uint16_t>(animated);
    }
  }
}

// Start and Prepare run as part of every successful add, so a test that needs the state before
// Prepare calls AddEffect itself, as the scroll message test does.
WaveLayerEffect* AddWaveLayer(EffectBench& bench, const SceneEffectParams& params) {
  auto* effect = static_cast<WaveLayerEffect*>(bench.AddEffect(12, params));
  if (effect != nullptr) bench.StartAndPrepare();
  return effect;
}

// Reads the layer row by row, since the surface's pitch, counted in pixels, may be wider than 64.
// A failed lock gives an empty vector, which cannot equal a picture of 4096 pixels.
std::vector<std::uint16_t> WaveLayerScratch() {
  std::vector<std::uint16_t> pixels;
  LockInfo lock{};
  if (!ScreenTable.Lock(ScreenHandles.effectScratch, &lock)) return pixels;
  for (std::uint32_t y = 0; y < 64; ++y) {
    pixels.insert(pixels.end(), lock.bits + y * lock.pitch, lock.bits + y * lock.pitch + 64);
  }
  ScreenTable.Unlock(&lock);
  return pixels;
}

// The 64 x 64 picture of sixteen chips in row-major chip order, as a raster.
std::vector<std::uint16_t> WaveLayerRaster(const std::uint16_t* chips) {
  std::vector<std::uint16_t> raster(64 * 64);
  for (int k = 0; k < 16; ++k) {
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        // WarpAll writes each chip as 256 pixels in a row, while the scratch surface holds whole
        // 64-pixel lines. Pixel (1, 1) of chip 6 is chips[6 * 256 + 17] and lands at (16 + 1) * 64
        // + 32 + 1 = 1121.
        raster[(16 * (k / 4) + r) * 64 + 16 * (k % 4) + c] = chips[k * 256 + r * 16 + c];
      }
    }
  }
  return raster;
}

// The 512 x 320 view inside a 16-pixel margin: exactly 8 by 5 tiles of the layer when the scroll
// is 0.
constexpr RECT kWaveLayerView{16, 16, 528, 336};

TEST(WaveLayerEffect, WithoutWavesTheLayerIsTheSourceTiledOverTheView) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565 ? "565" : "555");
    auto bench = WaveLayerBench(rgb565);
    WaveLayerCells(*bench, 2, 100);
    // The eight wave values are 0, so the clock set below must make no difference; the last value
    // picks source block 2, which the line above filled.
    WaveLayerEffect* effect = AddWaveLayer(*bench, WaveLayerParams({0, 0, 0, 0, 0, 0, 0, 0, 2}));
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->Ready());
    // Source chip (r, c) is map chip 100 + 4 r + c.
    const std::uint16_t* source = effect->Source();
    EXPECT_EQ(source[0], WaveLayerMap(*bench).DriverChips()[100].pixels[0]);
    // Row 17, column 33 lies in chip row 1 and chip column 2, which is chip 106, at its pixel (1,
    // 1) with index 17.
    EXPECT_EQ(source[17 * 64 + 33], WaveLayerMap(*bench).DriverChips()[106].pixels[17]);
    bench->SetClock(12345, 0, 0);
    effect->DrawBeforeMap();
    const std::vector<std::uint16_t> layer = WaveLayerScratch();
    ASSERT_EQ(layer, std::vector<std::uint16_t>(source, source + 64 * 64));
    const std::vector<std::uint16_t> back = bench->BackPixels(kWaveLayerView);
    for (int y = 0; y < 320; ++y) {
      for (int x = 0; x < 512; ++x) {
        // With no scroll the first tile starts at the view's top left corner, so view coordinates
        // modulo 64 address the layer directly.
        ASSERT_EQ(back[y * 512 + x], layer[(y % 64) * 64 + x % 64]) << x << "," << y;
      }
    }
  }
}

// Eight different parameter values show that none is swapped on its way into the waves. The
// picture is then compared at three times with a warp made from the effect's own source and waves.
TEST(WaveLayerEffect, TheLayerIsTheWarpedSourceAtTheGameTime) {
  auto bench = WaveLayerBench();
  WaveLayerCells(*bench, 0, 40);
  const SceneEffectParams params = WaveLayerParams({300, -200, 3, 2, 5, 7, 900, -400, 0});
  WaveLayerEffect* effect = AddWaveLayer(*bench, params);
  ASSERT_NE(effect, nullptr);
  const WarpWaves& waves = effect->Waves();
  EXPECT_EQ(waves.columnDrift, 300);
  EXPECT_EQ(waves.rowDrift, -200);
  EXPECT_EQ(waves.columnAmplitude, 3);
  EXPECT_EQ(waves.rowAmplitude, 2);
  EXPECT_EQ(waves.columnFrequency, 5);
  EXPECT_EQ(waves.rowFrequency, 7);
  EXPECT_EQ(waves.columnPhaseSpeed, 900);
  EXPECT_EQ(waves.rowPhaseSpeed, -400);
  // Time counts 256 units to a game frame: the start, frame 77, and the last whole frame before
  // the 32-bit counter wraps.
  for (const std::uint32_t time : {0u, 256u * 77, 0xFFFFFF00u}) {
    SCOPED_TRACE(time);
    bench->SetClock(time, 0, 0);
    effect->DrawBeforeMap();
    std::vector<std::uint16_t> chips(64 * 64);
    ChipWarp::WarpAll(chips.data(), effect->Source(), ChipWarp::BuildRowTable(waves, time));
    EXPECT_EQ(WaveLayerScratch(), WaveLayerRaster(chips.data()));
  }
}

// The frame is time / 256 / step modulo the frame count: at 256 * 5 with 3 frames and step 2, 5 /
// 2 = 2 gives frame 2, and at 256 * 6 the count starts again at 0. A step of 0 or below counts as
// 1, which also keeps the division defined. A frame count of 0 or below means no animation and
// gives frame -1 with step 0.
TEST(WaveLayerEffect, AnimationFrameAndTheGuardedStep) {
  const struct {
    std::int32_t p10;
    std::int32_t p11;
    std::uint32_t time;
    std::int32_t frame;
    std::int32_t step;
  } cases[] = {
      {3, 2, 0, 0, 2},           {3, 2, 256 * 2, 1, 2},  {3, 2, 256 * 5, 2, 2},
      {3, 2, 256 * 6, 0, 2},     {3, 0, 256 * 4, 1, 1},  {3, -7, 256 * 2, 2, 1},
      {40, 1, 256 * 35, 35, 1},  {0, 0, 256 * 9, -1, 0}, {-2, 0, 256 * 9, -1, 0},
      {1, 1, 0xFFFFFFFFu, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p10 << " " << c.p11 << " at " << c.time);
    const WaveLayerEffect effect(WaveLayerParams({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.p10, c.p11}));
    EXPECT_EQ(effect.FramesPerStep(), c.step);
    EXPECT_EQ(effect.AnimationFrame(c.time), c.frame);
  }
}

TEST(WaveLayerEffect, AnimationFramesReadTheBlocksRightOfTheSource) {
  auto bench = WaveLayerBench();
  WaveLayerCells(*bench, 3, 10);
  // Frame f's chip k is map column 16 + 4 f + k mod 4.
  for (int f = 0; f < 40; ++f) {
    for (int k = 0; k < 16; ++k) {
      // Columns wrap at the map's width of 128, so frame 28 starts at column 16 + 112 = 128, which
      // is 0. Frames 32 to 39 fall on the cells of frames 0 to 7; f % 32 in the value makes them
      // write the same chips again.
      bench->map().Cell((16 + 4 * f + k % 4) % 128, 80 + k / 4).lower =
          static_cast<std::uint16_t>(200 + (f % 32) * 16 + k);
    }
  }
  WaveLayerEffect* effect =
      AddWaveLayer(*bench, WaveLayerParams({0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 40, 1}));
  ASSERT_NE(effect, nullptr);
  for (const int f : {0, 1, 31, 32, 39}) {
    for (const int k : {0, 5, 15}) {
      EXPECT_EQ(effect->AnimationChip(f, k), 200 + (f % 32) * 16 + k) << f << " " << k;
    }
  }
}

// The layer chip k = 0 drawn with animation frame 0's chip of each type.
TEST(WaveLayerEffect, EachDriverChipTypeHasItsRule) {
  // No pixels are marked for this chip: it keeps the ones the bench's map gave it, and the
  // expected pictures read them from the same place.
  constexpr std::int32_t kAnimated = 90;
  const struct {
    const char* name;
    std::uint32_t type;
    std::uint8_t level;
  } cases[] = {{"type 5", 5, 0},          {"type 6", 6, 12}, {"type 7 level", 7, 20},
               {"type 7 no level", 7, 0}, {"type 0", 0, 9},  {"type 8", 8, 3}};
  for (const bool rgb565 : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (rgb565 ? "565 " : "555 ") << c.name);
      auto bench = WaveLayerBench(rgb565);
      ASSERT_GT(WaveLayerMap(*bench).DriverChipCount(), kAnimated);
      // Each cell of frames 0 to 3 names the animated chip, so the drawing rule under test applies
      // to the whole layer.
      WaveLayerCells(*bench, 0, 20, kAnimated);
      DriverMapChip& chip = WaveLayerMap(*bench).DriverChips()[kAnimated];
      chip.type = c.type;
      std::memset(chip.alpha, 0, sizeof chip.alpha);
      if (c.type == 5) {
        // Each row one run that shows the layer alone.
        for (int r = 0; r < 16; ++r) {
          chip.alpha[16 * r] = 0xC0;
          chip.alpha[16 * r + 1] = 7;
        }
      } else {
        chip.alpha[0] = c.level;
      }
      WaveLayerEffect* effect =
          AddWaveLayer(*bench, WaveLayerParams({0, 0, 3, 2, 5, 7, 900, -400, 0, 0, 4, 1}));
      ASSERT_NE(effect, nullptr);
      // Game frame 12 with 4 animation frames of step 1 is animation frame 0 again, yet the time
      // is not 0, so the waves have moved and the warped chip is not just the unmoved source.
      bench->SetClock(256 * 4 * 3, 0, 0);
      effect->DrawBeforeMap();
      MapChipPixels warped{};
      ChipWarp::WarpChip(&warped, effect->Source(), 0,
                         ChipWarp::BuildRowTable(effect->Waves(), 256 * 4 * 3));
      MapChipPixels expected{};
      // A surface descriptor over the 16 x 16 array lets the ScreenTable routines draw the
      // expected chip into plain memory.
      LockInfo target{nullptr, 16, 16, 16, &expected.pixels[0][0]};
      const auto* own = reinterpret_cast<const MapChipPixels*>(chip.pixels);
      // The rules by type: 5 lets the warped layer through here, 6 mixes the chip's own pixels
      // with it by level, 7 lays the chip's first pixel over it as a flat colour, or nothing at
      // level 0, and other types show the chip's own pixels without the layer.
      switch (c.type) {
        case 5:
          expected = warped;
          break;
        case 6:
          ScreenTable.DrawMapChipTex(&target, 0, 0, own, &warped, c.level);
          break;
        case 7:
          if (c.level == 0) {
            expected = warped;
          } else {
            ScreenTable.DrawMapChipFlt(&target, 0, 0, &warped, chip.pixels[0], c.level);
          }
          break;
        default:
          expected = *own;
          break;
      }
      const std::vector<std::uint16_t> layer = WaveLayerScratch();
      for (int r = 0; r < 16; ++r) {
        for (int x = 0; x < 16; ++x) {
          ASSERT_EQ(layer[r * 64 + x], expected.pixels[r][x]) << x << "," << r;
        }
      }
    }
  }
}

// Chip number 4000 stands for a cell whose chip the map has no entry for. It must come out black
// both in the source picture and in an animation frame, instead of being read past the chip array.
TEST(WaveLayerEffect, ChipsTheMapDoesNotHoldAreBlack) {
  auto bench = WaveLayerBench();
  WaveLayerCells(*bench, 0, 20, 4000);
  bench->map().Cell(1, 80).lower = 4000;
  WaveLayerEffect* effect = AddWaveLayer(*bench, WaveLayerParams({0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_NE(effect, nullptr);
  // Source chip 1 (columns 16..31 of the first chip row) is black, chip 0 is not.
  EXPECT_EQ(effect->Source()[5 * 64 + 20], 0);
  // Chip 20 at pixel 5 * 16 + 4 = 84 was marked 20 * 613 + 84 * 7 + 1 = 12849, so a black result
  // here would mean the whole source was lost.
  EXPECT_NE(effect->Source()[5 * 64 + 4], 0);
  // Now the animation is on and its frame cells are all 4000, so even the chips that have source
  // pixels are drawn black.
  WaveLayerEffect* animated =
      AddWaveLayer(*bench, WaveLayerParams({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1}));
  ASSERT_NE(animated, nullptr);
  animated->DrawBeforeMap();
  for (const std::uint16_t pixel : WaveLayerScratch()) ASSERT_EQ(pixel, 0);
}

// The start is 16 - ((scroll + speed * time / 65536) mod 64), with a modulo that stays in 0 to 63
// for negative sums. Scroll 3 with speed 512 at frame 40 gives 3 + 80 = 83, modulo 64 is 19, and
// 16 - 19 = -3. Results lie in -47 to 16, so the first tile starts at or before the view's edge
// and leaves no gap.
TEST(WaveLayerEffect, TileStartsFollowScrollAndSpeedByFloorModulo) {
  const struct {
    std::int32_t scroll;
    std::int32_t speed;
    std::uint32_t time;
    std::int32_t start;
  } cases[] = {
      {0, 0, 0, 16},          {10, 0, 999, 6},       {70, 0, 0, 10},          {-1, 0, 0, -47},
      {-64, 0, 0, 16},        {0, 256, 256 * 5, 11}, {0, -256, 256 * 5, -43}, {0, -256, 256, -47},
      {3, 512, 256 * 40, -3}, {0, 65536, 256, 16},   {0, 1, 65536 * 3, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scroll << " " << c.speed << " " << c.time);
    EXPECT_EQ(WaveLayerEffect::TileStart(c.scroll, c.speed, c.time), c.start);
  }
}

TEST(WaveLayerEffect, Message265ScrollsTheTiling) {
  auto bench = WaveLayerBench();
  WaveLayerCells(*bench, 0, 20);
  auto* effect = static_cast<WaveLayerEffect*>(bench->AddEffect(12, WaveLayerParams({})));
  ASSERT_NE(effect, nullptr);
  // Stored before Prepare.
  EXPECT_TRUE(bench->SendMessage(265, 256, 0));
  EXPECT_EQ(effect->ScrollSpeedX(), 256);
  EXPECT_EQ(effect->ScrollSpeedY(), 0);
  bench->StartAndPrepare();
  // Speed 256 is one pixel per game frame, so the two draws at frames 10 and 11 lie exactly one
  // pixel apart.
  bench->SetClock(256 * 10, 0, 0);
  effect->DrawBeforeMap();
  const std::vector<std::uint16_t> before = bench->BackPixels(kWaveLayerView);
  bench->SetClock(256 * 11, 0, 0);
  effect->DrawBeforeMap();
  const std::vector<std::uint16_t> after = bench->BackPixels(kWaveLayerView);
  // One pixel to the left: what was at x + 1 is now at x.
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x + 1 < 512; ++x) ASSERT_EQ(after[y * 512 + x], before[y * 512 + x + 1]);
  }
  EXPECT_TRUE(bench->SendMessage(265, 0, -256));
  EXPECT_EQ(effect->ScrollSpeedY(), -256);
}

TEST(WaveLayerEffect, TheBackgroundFlagIsSetEvenWhenTheLockFails) {
  auto bench = WaveLayerBench();
  WaveLayerEffect* effect = AddWaveLayer(*bench, WaveLayerParams({}));
  ASSERT_NE(effect, nullptr);
  // Cleared after Prepare, so that finding the flag set below can come from DrawBeforeMap alone.
  WaveLayerMap(*bench).SetTransparentCopy(false);
  const std::uint64_t before = bench->BackChecksum(kWaveLayerView);
  // The scratch surface refuses its lock during the draw; the unchanged checksum shows that the
  // view is then left as it was, without a stale layer tiled over it.
  bench->FailLocksOf(ScreenHandles.effectScratch);
  effect->DrawBeforeMap();
  bench->FailLocksOf(nullptr);
  EXPECT_TRUE(WaveLayerMap(*bench).TransparentCopy());
  EXPECT_EQ(bench->BackChecksum(kWaveLayerView), before);
}

TEST(WaveLayerEffect, OnlyLayeredMapsGetTheLayer) {
  auto bench = WaveLayerBench(true, 1);
  WaveLayerEffect* effect = AddWaveLayer(*bench, WaveLayerParams({1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_NE(effect, nullptr);
  EXPECT_FALSE(effect->Ready());
  // The frames run the drawing passes on an effect that has no source picture, which they have to
  // tolerate.
  bench->RunFrames(5);
  EXPECT_EQ(effect->Source(), nullptr);
}

// Runs zero, negative and extreme parameters through 120 frames each. They include the block
// number 2147483647, where four times the block no longer fits 32 bits, and the limits of the
// 32-bit range in the wave slots.
TEST(WaveLayerEffect, ZeroAndNegativeParametersRun120Frames) {
  const std::vector<std::vector<std::int32_t>> cases = {
      {},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, -3},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0},
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
      {0, 0, 0, 0, 0, 0, 0, 0, 2147483647, 0, 3, 1},
      {-2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647,
       -2147483647 - 1, 2147483647, -2147483647 - 1, 0, 2147483647, -2147483647 - 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto bench = WaveLayerBench();
    WaveLayerEffect* effect = AddWaveLayer(*bench, WaveLayerParams(cases[i]));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->Ready());
    // Without animation frames the step is 0, so the lower bound of 1 is asked just for a positive
    // frame count.
    if (effect->Frames() > 0) {
      EXPECT_GE(effect->FramesPerStep(), 1);
    }
    // Both scroll speeds go to the ends of their range too, so the product of speed and time is
    // large in each direction.
    bench->SendMessage(265, -2147483647 - 1, 2147483647);
    bench->RunFrames(120);
  }
}

TEST(WaveLayerEffect, TheWindowLayerIsNeverDrawnOn) {
  auto bench = WaveLayerBench();
  WaveLayerCells(*bench, 0, 20, 30);
  WaveLayerEffect* effect =
      AddWaveLayer(*bench, WaveLayerParams({300, -200, 3, 2, 5, 7, 900, -400, 0, 0, 3, 2}));
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(ScreenHandles.layer, nullptr);
  LockInfo lock{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.layer, &lock));
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    for (std::uint32_t x = 0; x < lock.width; ++x) {
      // Neighbouring pixels differ by 31 across and 17 down, so a picture moved by one pixel would
      // show as well as an overwritten one.
      lock.bits[y * lock.pitch + x] = static_cast<std::uint16_t>(x * 31 + y * 17 + 1);
    }
  }
  ScreenTable.Unlock(&lock);
  const auto layerPixels = [] {
    std::vector<std::uint16_t> pixels;
    LockInfo l{};
    if (!ScreenTable.Lock(ScreenHandles.layer, &l)) return pixels;
    for (std::uint32_t y = 0; y < l.height; ++y) {
      pixels.insert(pixels.end(), l.bits + y * l.pitch, l.bits + y * l.pitch + l.width);
    }
    ScreenTable.Unlock(&l);
    return pixels;
  };
  const std::vector<std::uint16_t> before = layerPixels();
  // With the flag cleared here, its return at the end proves that the effect did draw during the
  // 60 frames, and that the unchanged window layer is not the result of an idle effect.
  WaveLayerMap(*bench).SetTransparentCopy(false);
  bench->SendMessage(265, 300, -100);
  bench->RunFrames(60);
  EXPECT_EQ(layerPixels(), before);
  EXPECT_TRUE(WaveLayerMap(*bench).TransparentCopy());
}

}  // namespace
