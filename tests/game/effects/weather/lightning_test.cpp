// The lightning bolts and the light pillar (type 5) on the effect bench: the bolts' shape, fade
// and reshaping, the stages of message 256, the pillar's beams and sprite, the shared chip set,
// recolouring, and the lines on both drawing paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/weather/lightning_effect.h"
#include "host/random.h"
#include "tests/game/effects/screen_spies.h"
#include "tests/support/effect_bench.h"
#include "tests/support/line_model.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/sample_data/sample_pillar.h"

namespace lightning_test {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;

constexpr RECT kLightningView{16, 16, 528, 336};
constexpr std::uint32_t kStep = 256;
// Cell (20, 15): map point (328, 240), screen point (344, 256) with the view at the origin.
constexpr std::int32_t kScreenX = 344;
constexpr std::int32_t kScreenY = 256;

// Chip 0 grey, chip 1 reddish and half see-through; pattern k shows chip k at the bottom left
// of its middle columns.
std::vector<std::uint8_t> LightningChips() {
  std::vector<qrvtools::ChipFields> chips(2);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      chips[0].pixels[row][column] = qrvtools::ToRgb555(160, 160, 160);
      chips[0].alphas[row][column] = 255;
      chips[1].pixels[row][column] = qrvtools::ToRgb555(248, 80, 40);
      chips[1].alphas[row][column] = 128;
    }
    chips[1].flags[row] = 0x8000;
  }
  return qrvtools::BuildChips(chips);
}

std::vector<std::uint8_t> LightningPatterns() {
  std::vector<qrvtools::PatternCells> patterns(2);
  for (int p = 0; p < 2; ++p) {
    patterns[p].fill(qrvtools::kNoChip);
    patterns[p][13] = static_cast<std::uint16_t>(p);
  }
  return qrvtools::BuildPatterns(patterns);
}

EffectBenchOptions LightningOptions(bool enable3D = false, bool rgb565 = true) {
  // The program builds the sine table at start-up.
  BuildSineTable();
  EffectBenchOptions options;
  options.enable3D = enable3D;
  options.rgb565 = rgb565;
  options.effectEntries = {{0x02, LightningChips()}, {0x03, LightningPatterns()}};
  return options;
}

SceneEffectParams LightningParams(std::int32_t mode, std::int32_t id, std::int32_t count) {
  SceneEffectParams params{};
  params.value[0] = mode;
  params.value[1] = id;
  params.value[2] = 20;
  params.value[3] = 15;
  params.value[4] = count;
  return params;
}

LightningEffect* AddLightning(EffectBench& bench, std::int32_t mode, std::int32_t id,
                              std::int32_t count) {
  auto* effect =
      dynamic_cast<LightningEffect*>(bench.AddEffect(5, LightningParams(mode, id, count)));
  EXPECT_NE(effect, nullptr);
  return effect;
}

// The DrawLines calls of the frames run while it lives, with the back buffer around each.
using LightningLineSpy = effecttest::DrawListSpy;

std::uint32_t AlphaOf(std::uint32_t colour) { return colour >> 24; }

// A pillar's drawn chips and line colours after the tints, sent after Prepare (or, with
// `early`, between Start and Prepare). One bench at a time: each run has its own.
struct LightningTinted {
  std::vector<std::uint8_t> chips;
  std::vector<std::uint32_t> colours;
};
LightningTinted TintedPillar(bool rgb565, const std::vector<std::int32_t>& tints,
                             bool early = false) {
  EffectBench bench(LightningOptions(false, rgb565));
  auto* fx = dynamic_cast<LightningEffect*>(bench.AddEffect(5, LightningParams(1, 1, 2)));
  if (fx == nullptr) {
    ADD_FAILURE() << "no pillar";
    return {};
  }
  bench.StartEffects();
  if (early) {
    for (const std::int32_t tint : tints) bench.SendMessage(1, tint);
  }
  bench.PrepareEffects();
  if (!early) {
    for (const std::int32_t tint : tints) EXPECT_TRUE(bench.SendMessage(1, tint));
  }
  const auto* b = reinterpret_cast<const std::uint8_t*>(fx->Chips()->chips);
  return {{b, b + 2 * kChipSize}, {fx->Colour(0), fx->Colour(1), fx->Colour(2)}};
}

// The pillar asks the effects before it for its chip set as it starts.
TEST(Lightning, TheFactoryMakesItAndItsNeighboursSeeEveryPass) {
  for (const std::int32_t mode : {0, 1}) {
    std::vector<std::string> expected = qrvtest::ExpectedNeighbourPasses();
    if (mode == 1) expected.insert(expected.begin() + 1, {"before Message 0", "after Message 0"});
    EffectBench bench(LightningOptions());
    EXPECT_EQ(qrvtest::NeighbourPasses(bench, 5, LightningParams(mode, 1, 3)), expected) << mode;
  }
}

TEST(Lightning, TheConstructorTakesThePointAndCountsBelowZeroAsZero) {
  EffectBench bench(LightningOptions());
  LightningEffect* fx = AddLightning(bench, 0, 7, 3);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->Mode(), 0);
  EXPECT_EQ(fx->Id(), 7);
  EXPECT_EQ(fx->PointX(), 20 * 16 + 8);
  EXPECT_EQ(fx->PointY(), 15 * 16);
  EXPECT_EQ(fx->Count(), 3);
  EXPECT_FALSE(fx->Ready());
  EXPECT_EQ(AddLightning(bench, 0, 7, -5)->Count(), 0);
  // Cells beyond any map stay beyond it.
  SceneEffectParams far = LightningParams(0, 7, 2);
  far.value[2] = 1 << 30;
  far.value[3] = -(1 << 30);
  auto* distant = dynamic_cast<LightningEffect*>(bench.AddEffect(5, far));
  ASSERT_NE(distant, nullptr);
  EXPECT_EQ(distant->PointX(), 2147483647);
  EXPECT_EQ(distant->PointY(), -2147483647 - 1);
  EXPECT_EQ(AddLightning(bench, 1, 7, -2147483647 - 1)->Count(), 0);
}

// Count 0 (also from a negative count, and a script's AddEffect with 16 zeros): no vertex
// array and no lines over 120 frames in any stage.
TEST(Lightning, ACountOfZeroAllocatesAndDrawsNothing) {
  const SceneEffectParams zeros{};
  for (const std::int32_t count : {0, -1, -100000}) {
    SCOPED_TRACE(count);
    EffectBench bench(LightningOptions());
    LightningEffect* fx = AddLightning(bench, 0, 1, count);
    ASSERT_NE(fx, nullptr);
    auto* fromScript = dynamic_cast<LightningEffect*>(bench.AddEffect(5, zeros));
    ASSERT_NE(fromScript, nullptr);
    // A mode of neither kind draws nothing, and neither does a count whose vertices the arena
    // could not hold.
    LightningEffect* otherMode = AddLightning(bench, 7, 1, 5);
    LightningEffect* huge = AddLightning(bench, 0, 1, 2147483647);
    ASSERT_NE(otherMode, nullptr);
    ASSERT_NE(huge, nullptr);
    void* const bottom = ArenaBottom();
    bench.StartAndPrepare();
    EXPECT_EQ(ArenaBottom(), bottom);
    for (const LightningEffect* e : {fx, fromScript, otherMode, huge}) {
      EXPECT_TRUE(e->Ready());
      EXPECT_EQ(e->Count(), 0);
      EXPECT_EQ(e->List().vertices, nullptr);
      EXPECT_EQ(e->List().vertexCount, 0);
    }
    LightningLineSpy spy;
    for (const std::int32_t stage : {1, 2, 10}) {
      bench.SendMessage(LightningEffect::kStageMessage, -1, stage);
      bench.RunFrames(40);
    }
    EXPECT_TRUE(spy.lines.empty());
  }
}

// A point far off the map draws its bolts and pillar off the screen: the view is untouched.
TEST(Lightning, APointFarOffTheMapDrawsOffTheScreen) {
  for (const std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    std::vector<std::uint16_t> plain;
    {
      EffectBench quiet(LightningOptions());
      quiet.RunFrames(20);
      plain = quiet.BackPixels(kLightningView);
    }
    EffectBench bench(LightningOptions());
    SceneEffectParams params = LightningParams(mode, 1, 3);
    params.value[2] = 134217727;
    params.value[3] = -2147483647 - 1;
    ASSERT_NE(bench.AddEffect(5, params), nullptr);
    bench.StartAndPrepare();
    bench.SendMessage(256, 1, mode == 0 ? 1 : 3);
    bench.RunFrames(20);
    EXPECT_EQ(bench.BackPixels(kLightningView), plain);
  }
}

// Each bolt: 8 segments of 3 lines. The seven jags draw rand mod 16 for x, then rand mod 32 for
// y; the last segment one number for x and ends 320 rows above the point.
TEST(Lightning, EachBoltIsFortyEightVerticesFromThePointUpward) {
  EffectBench bench(LightningOptions());
  LightningEffect* fx = AddLightning(bench, 0, 1, 2);
  ASSERT_NE(fx, nullptr);
  bench.StartEffects();
  ASSERT_EQ(fx->List().vertexCount, 96);
  EXPECT_EQ(fx->List().srcBlend, 5);
  EXPECT_EQ(fx->List().destBlend, 6);
  std::vector<int> values;
  for (int n = 0; n < 30; ++n) values.push_back(100 + n);
  {
    host::ScopedRandomScript script(values, [] { ADD_FAILURE() << "the bolts drew another"; });
    bench.PrepareEffects();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  const D3DTLVERTEX* v = fx->List().vertices;
  for (int bolt = 0; bolt < 2; ++bolt) {
    std::int32_t px = kScreenX - 1;
    std::int32_t py = kScreenY;
    for (int k = 1; k <= 8; ++k) {
      const int* r = &values[15 * bolt + 2 * (k - 1)];
      const std::int32_t nx = kScreenX + r[0] % 16 - 8;
      const std::int32_t ny = k < 8 ? kScreenY - 16 - 40 * k + r[1] % 32 : kScreenY - 320;
      for (int j = 0; j < 3; ++j) {
        const D3DTLVERTEX& a = v[48 * bolt + 6 * (k - 1) + 2 * j];
        const D3DTLVERTEX& b = v[48 * bolt + 6 * (k - 1) + 2 * j + 1];
        EXPECT_EQ(a.sx, static_cast<float>(px + j)) << bolt << " " << k << " " << j;
        EXPECT_EQ(a.sy, static_cast<float>(py));
        EXPECT_EQ(b.sx, static_cast<float>(nx + j));
        EXPECT_EQ(b.sy, static_cast<float>(ny));
        EXPECT_EQ(a.sz, 1280.0f);
        EXPECT_EQ(a.rhw, 1.0f);
        EXPECT_EQ(a.color, b.color);
        // Prepare builds them with fade 0: invisible.
        EXPECT_EQ(a.color, LightningEffect::kBoltColours[j] & 0x00FFFFFFu);
      }
      px = nx;
      py = ny;
    }
  }
}

// Fade a = (elapsed >> 8) x 16 at each rebuild: the first bolt is invisible the frame after its
// stage begins and full (centre 255, sides 127) 16 frames later; the second follows 16 frames
// after it.
TEST(Lightning, BoltsFadeInOneAfterAnother) {
  EffectBench bench(LightningOptions());
  LightningEffect* fx = AddLightning(bench, 0, 4, 2);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.SetClock(50000, 0, 0);
  bench.SendMessage(LightningEffect::kStageMessage, 4, 1);
  EXPECT_EQ(fx->Stage(), 1);
  EXPECT_EQ(fx->StageStart(), 50000u);
  LightningLineSpy spy;
  bench.RunFrames(32);
  ASSERT_EQ(spy.lines.size(), 32u);
  const auto alphas = [&](int frame, int bolt) {
    const std::vector<D3DTLVERTEX>& v = spy.lines[frame - 1].vertices;
    return std::vector<std::uint32_t>{AlphaOf(v[48 * bolt].color), AlphaOf(v[48 * bolt + 2].color),
                                      AlphaOf(v[48 * bolt + 4].color)};
  };
  using Alphas = std::vector<std::uint32_t>;
  EXPECT_EQ(alphas(1, 0), (Alphas{0, 0, 0}));
  EXPECT_EQ(alphas(8, 0), (Alphas{64, 128, 64}));
  EXPECT_EQ(alphas(16, 0), (Alphas{127, 255, 127}));
  EXPECT_EQ(alphas(16, 1), (Alphas{0, 0, 0}));
  EXPECT_EQ(alphas(24, 1), (Alphas{64, 128, 64}));
  EXPECT_EQ(alphas(32, 1), (Alphas{127, 255, 127}));
  EXPECT_EQ(alphas(32, 0), (Alphas{127, 255, 127}));
}

// A new shape when (elapsed >> 8) mod 4 = 0, the same shape in the frames between.
TEST(Lightning, BoltsReshapeEveryFourFrames) {
  EffectBench bench(LightningOptions());
  LightningEffect* fx = AddLightning(bench, 0, 4, 3);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  bench.SendMessage(LightningEffect::kStageMessage, 4, 1);
  LightningLineSpy spy;
  bench.RunFrames(13);
  ASSERT_EQ(spy.lines.size(), 13u);
  const auto shape = [&](int frame) {
    std::vector<float> out;
    for (const D3DTLVERTEX& v : spy.lines[frame - 1].vertices) {
      out.push_back(v.sx);
      out.push_back(v.sy);
    }
    return out;
  };
  for (int frame = 2; frame <= 13; ++frame) {
    if (frame % 4 == 0) {
      EXPECT_NE(shape(frame), shape(frame - 1)) << frame;
    } else {
      EXPECT_EQ(shape(frame), shape(frame - 1)) << frame;
    }
  }
}

// 256 addressed by id moves that effect only and stops the broadcast; a negative address with
// data[1] = -1 steps every lightning effect and passes on; another address changes nothing.
TEST(Lightning, MessageTwoFiftySixByIdOrToEveryLightning) {
  EffectBench bench(LightningOptions());
  LightningEffect* first = AddLightning(bench, 0, 3, 1);
  LightningEffect* second = AddLightning(bench, 1, 4, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  qrvtest::MessageSpy& spy = bench.AddMessageSpy();
  bench.StartAndPrepare();
  spy.log.clear();
  bench.SetClock(1000, 0, 0);
  EXPECT_FALSE(bench.SendMessage(256, 3, 2));
  EXPECT_EQ(first->Stage(), 2);
  EXPECT_EQ(first->StageStart(), 1000u);
  EXPECT_EQ(second->Stage(), 0);
  EXPECT_TRUE(spy.log.empty());

  bench.SetClock(2000, 0, 0);
  EXPECT_TRUE(bench.SendMessage(256, -1, -1));
  EXPECT_EQ(first->Stage(), 3);
  EXPECT_EQ(second->Stage(), 1);
  EXPECT_EQ(first->StageStart(), 2000u);
  EXPECT_EQ(second->StageStart(), 2000u);
  EXPECT_EQ(spy.log.size(), 1u);

  EXPECT_TRUE(bench.SendMessage(256, 9, 5));
  EXPECT_TRUE(bench.SendMessage(256, -7, 10));
  EXPECT_EQ(first->Stage(), 10);
  EXPECT_EQ(second->Stage(), 10);
  // Stepping past the largest stage stays there.
  EXPECT_FALSE(bench.SendMessage(256, 4, 2147483647));
  EXPECT_FALSE(bench.SendMessage(256, 4, -1));
  EXPECT_EQ(second->Stage(), 2147483647);
  // Other ids pass; a script's message 0 carries no query and is passed on.
  EXPECT_TRUE(bench.SendMessage(0, 0x6002, 0x6003));
  EXPECT_TRUE(bench.SendMessage(257, 3, 1));
}

// The pillar: stage 1 shows only the sprite and ends after 8,191 units; stage 2 grows the
// beams to 320 rows over 15,360 units, then stage 3 holds them; stage 10 widens the circle to 6
// over 15,360 units, then stage 11.
TEST(Lightning, PillarStagesAdvanceByThemselves) {
  EffectBench bench(LightningOptions());
  LightningEffect* fx = AddLightning(bench, 1, 2, 4);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  EXPECT_EQ(fx->List().vertexCount, 24);
  bench.SendMessage(256, 2, 1);
  LightningLineSpy spy;
  bench.RunFrames(31);
  EXPECT_EQ(fx->Stage(), 1);
  EXPECT_TRUE(spy.lines.empty());
  bench.RunFrames(1);  // elapsed 8,192
  EXPECT_EQ(fx->Stage(), 2);
  bench.RunFrames(1);  // elapsed 8,448: length 176
  ASSERT_EQ(spy.lines.size(), 1u);
  {
    const std::vector<D3DTLVERTEX>& v = spy.lines[0].vertices;
    ASSERT_EQ(v.size(), 24u);
    for (int beam = 0; beam < 4; ++beam) {
      const std::int32_t angle = (8448 / 128 + 64 * beam) & 255;
      const std::int32_t bx = kScreenX + (SineTable[angle] >> 16);
      const std::int32_t by = kScreenY + (SineTable[(angle + 64) & 255] >> 16);
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(v[6 * beam + 2 * j].sx, static_cast<float>(bx + j - 1)) << beam << " " << j;
        EXPECT_EQ(v[6 * beam + 2 * j + 1].sx, static_cast<float>(bx + j - 1));
        EXPECT_EQ(v[6 * beam + 2 * j].sy, static_cast<float>(by));
        EXPECT_EQ(v[6 * beam + 2 * j + 1].sy, static_cast<float>(by - 176));
        // Without the device path every colour is opaque and the blend is one, zero.
        EXPECT_EQ(AlphaOf(v[6 * beam + 2 * j].color), 0xFFu);
      }
    }
    EXPECT_EQ(spy.lines[0].head.srcBlend, 2);
    EXPECT_EQ(spy.lines[0].head.destBlend, 1);
  }
  bench.RunFrames(26);  // elapsed 15,104
  EXPECT_EQ(fx->Stage(), 2);
  bench.RunFrames(1);  // elapsed 15,360: full length
  EXPECT_EQ(fx->Stage(), 3);
  EXPECT_EQ(spy.lines.back().vertices[1].sy, spy.lines.back().vertices[0].sy - 320);

  bench.SendMessage(256, 2, 10);
  bench.RunFrames(59);
  EXPECT_EQ(fx->Stage(), 10);
  bench.RunFrames(1);
  EXPECT_EQ(fx->Stage(), 11);
  bench.RunFrames(100);
  EXPECT_EQ(fx->Stage(), 11);
  // Radius 6 about the point.
  const D3DTLVERTEX& base = spy.lines.back().vertices[2];
  const std::int32_t angle = ((15360 + 100 * 256) / 128) & 255;
  EXPECT_EQ(base.sx, static_cast<float>(kScreenX + ((6 * SineTable[angle]) >> 16)));
  EXPECT_EQ(base.sy, static_cast<float>(kScreenY + ((6 * SineTable[(angle + 64) & 255]) >> 16)));
}

// Stages without a beam shape draw no lines, however long they last, and keep the sprite at
// level 0 (fully shown), as the stages after 1 do.
TEST(Lightning, PillarStagesWithoutAShapeDrawNoBeams) {
  const RECT foot{kScreenX - 32, kScreenY - 8, kScreenX + 32, kScreenY + 16};
  // The sprite alone at level 0: a pillar of no beams in stage 3.
  std::vector<std::uint16_t> shown;
  {
    EffectBench quiet(LightningOptions());
    LightningEffect* still = AddLightning(quiet, 1, 2, 0);
    ASSERT_NE(still, nullptr);
    quiet.StartAndPrepare();
    quiet.SendMessage(256, 2, 3);
    quiet.RunFrames(1);
    shown = quiet.BackPixels(foot);
  }
  for (const std::int32_t stage : {4, 9, 12, 1000}) {
    SCOPED_TRACE(stage);
    EffectBench bench(LightningOptions());
    LightningEffect* fx = AddLightning(bench, 1, 2, 4);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    bench.SendMessage(256, 2, stage);
    LightningLineSpy spy;
    bench.RunFrames(600);
    EXPECT_EQ(fx->Stage(), stage);
    EXPECT_TRUE(spy.lines.empty());
    EXPECT_EQ(bench.BackPixels(foot), shown);
  }
}

// Two pillars load the sprite once: the second asks with message 0, borrows the first's chip
// set and does not prepare it again.
TEST(Lightning, TwoPillarsShareOneChipSetPreparedOnce) {
  std::vector<std::uint8_t> once;
  {
    EffectBench single(LightningOptions());
    LightningEffect* alone = AddLightning(single, 1, 1, 2);
    ASSERT_NE(alone, nullptr);
    single.StartAndPrepare();
    ASSERT_NE(alone->Chips(), nullptr);
    ASSERT_EQ(alone->Chips()->chipCount, 2);
    const auto* b = reinterpret_cast<const std::uint8_t*>(alone->Chips()->chips);
    once.assign(b, b + 2 * kChipSize);
  }

  EffectBench bench(LightningOptions());
  LightningEffect* first = AddLightning(bench, 1, 1, 2);
  LightningEffect* second = AddLightning(bench, 1, 2, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const int reads = bench.packedReads();
  bench.StartEffects();
  EXPECT_EQ(bench.packedReads() - reads, 2);
  EXPECT_EQ(first->ChipFile(), 0x6002);
  EXPECT_EQ(second->ChipFile(), -1);
  EXPECT_EQ(second->Chips(), first->Chips());
  bench.PrepareEffects();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(first->Chips()->chips);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 2 * kChipSize), once);
}

// Tints are absolute (both layouts): white after red gives what white alone gives, which for
// the grey chip is the chip as prepared; the line colours likewise start from the mode's own.
TEST(Lightning, TintsRebuildFromTheLoadedChipsAndColours) {
  constexpr std::int32_t kRed = 31 << 16;
  constexpr std::int32_t kWhite = 0x001F1F1F;
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565);
    const std::vector<std::int32_t> none;
    const LightningTinted plain = TintedPillar(rgb565, none);
    const LightningTinted red = TintedPillar(rgb565, {kRed});
    const LightningTinted white = TintedPillar(rgb565, {kWhite});
    const LightningTinted redThenWhite = TintedPillar(rgb565, {kRed, kWhite});
    EXPECT_NE(red.chips, plain.chips);
    EXPECT_EQ(red.colours[1] & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(red.colours[0] & 0x00FFFFFFu, 0x00C80000u);
    EXPECT_EQ(redThenWhite.chips, white.chips);
    EXPECT_EQ(redThenWhite.colours, white.colours);
    // The grey chip comes back bit for bit.
    EXPECT_TRUE(std::equal(plain.chips.begin(), plain.chips.begin() + kChipSize,
                           redThenWhite.chips.begin()));
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(white.colours[j],
                LightningEffect::TintColour(LightningEffect::kPillarColours[j], kWhite));
    }
  }
  // The colour rule: each channel is the tint's share of the brightest channel, alpha kept.
  EXPECT_EQ(LightningEffect::TintColour(0xFF82C840u, 0x001F0000u), 0xFFC80000u);
  EXPECT_EQ(LightningEffect::TintColour(0x12345678u, 0x00000000u), 0x12000000u);
  // Components above 31 saturate instead of spilling into the next channel.
  EXPECT_EQ(LightningEffect::TintColour(0x00FFFFFFu, 0x00FF00FFu), 0x00FF00FFu);
}

// A tint that comes before Prepare is applied there; a borrowing pillar leaves the shared chips
// to their owner.
TEST(Lightning, ATintBeforePrepareWaitsAndABorrowerDoesNotTint) {
  const LightningTinted late = TintedPillar(true, {0x001F0000});
  EXPECT_EQ(TintedPillar(true, {0x001F0000}, true).chips, late.chips);

  EffectBench bench(LightningOptions());
  LightningEffect* owner = AddLightning(bench, 1, 1, 2);
  LightningEffect* borrower = AddLightning(bench, 1, 2, 2);
  bench.StartAndPrepare();
  std::vector<std::uint8_t> before(2 * kChipSize);
  std::memcpy(before.data(), owner->Chips()->chips, before.size());
  // Sent to the borrower alone (through its slot): the shared chips stay.
  EffectMessageData data{};
  data.word[0] = 0x001F0000;
  EXPECT_TRUE(borrower->Message(1, data));
  EXPECT_EQ(std::memcmp(before.data(), owner->Chips()->chips, before.size()), 0);
  EXPECT_EQ(borrower->Colour(1) & 0x00FFFFFFu, 0x00FF0000u);
}

// Both paths: the list goes to DrawLines with use3D = EnableDirect3D. On the software path the
// pixels are the line model's; on the device path the pillar's alphas and blend change.
TEST(Lightning, LinesGoToDrawLinesOnTheChosenPath) {
  for (const bool rgb565 : {true, false}) {
    for (const bool device : {false, true}) {
      for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << rgb565 << device << mode);
        EffectBench bench(LightningOptions(device, rgb565));
        LightningEffect* fx = AddLightning(bench, mode, 1, 3);
        ASSERT_NE(fx, nullptr);
        bench.StartAndPrepare();
        bench.SendMessage(256, 1, mode == 0 ? 1 : 3);
        LightningLineSpy spy;
        bench.RunFrames(20);
        ASSERT_EQ(spy.lines.size(), 20u);
        const LightningLineSpy::Call& call = spy.lines.back();
        EXPECT_EQ(call.use3D, device);
        EXPECT_EQ(call.head.flags, 0u);
        EXPECT_EQ(call.head.shadeMode, 1);
        EXPECT_EQ(call.head.cullMode, 1);
        EXPECT_EQ(call.head.texture, -1);
        EXPECT_EQ(call.head.indexCount, 0);
        EXPECT_EQ(call.head.vertexCount, mode == 0 ? 144 : 18);
        if (mode == 1) {
          EXPECT_EQ(call.head.srcBlend, device ? 5 : 2);
          EXPECT_EQ(call.head.destBlend, device ? 6 : 1);
          EXPECT_EQ(AlphaOf(call.vertices[0].color), device ? 0xC4u : 0xFFu);
          EXPECT_EQ(AlphaOf(call.vertices[2].color), 0xFFu);
        }
        if (!device) {
          EXPECT_EQ(call.after,
                    spy.ModelLines(
                        call, rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555,
                        kLightningView));
          EXPECT_NE(call.after, call.before);
        }
        EXPECT_NE(bench.BackPixels(kLightningView), std::vector<std::uint16_t>());
      }
    }
  }
}

}  // namespace lightning_test

namespace lightning_test {

// The frame's pixels on the in-process screen with the CPU device, both layouts and both
// settings of EnableDirect3D: bolts 20 frames into stage 1 and the pillar 20 frames into
// stage 3, from the bench's seed.
TEST(Lightning, FramePixelsOnBothPathsAndLayouts) {
  const struct {
    bool rgb565;
    bool device;
    std::int32_t mode;
    std::uint64_t checksum;
  } cases[] = {
      {true, false, 0, 0xF98CFAABDF44136Bull},  {true, true, 0, 0xBDFB78D9063F8F0Eull},
      {false, false, 0, 0x97AB6960B68339CFull}, {false, true, 0, 0x04D20CAAE220C32Dull},
      {true, false, 1, 0xD12D3845520CFEE5ull},  {true, true, 1, 0x7A87B82E6295D829ull},
      {false, false, 1, 0x928ACDD73D355C25ull}, {false, true, 1, 0x3FF38582931E74E3ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb565 << c.device << c.mode);
    EffectBench bench(LightningOptions(c.device, c.rgb565));
    LightningEffect* fx = AddLightning(bench, c.mode, 1, 3);
    ASSERT_NE(fx, nullptr);
    bench.StartAndPrepare();
    bench.SendMessage(256, 1, c.mode == 0 ? 1 : 3);
    bench.RunFrames(20);
    const std::vector<std::uint16_t> pixels = bench.BackPixels(kLightningView);
    const int width = kLightningView.right - kLightningView.left;
    EXPECT_TRUE(qrvtest::ChecksumMatches(
        std::string("lightning_") + (c.device ? "device_" : "soft_") + std::to_string(c.mode),
        c.checksum, pixels.data(), width,
        RECT{0, 0, width, kLightningView.bottom - kLightningView.top}, c.rgb565));
  }
}

}  // namespace lightning_test

namespace lightning_test {

// The sample's pillar sprite: four chips, two patterns whose glow sits at the pillar's foot;
// the pillar fades it in over stage 1.
TEST(Lightning, TheSamplePillarSpriteFadesInAtTheFoot) {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddSamplePillarEntries(entries);
  ASSERT_EQ(entries.size(), 2u);
  EffectBenchOptions options = LightningOptions();
  options.effectEntries = {{0x02, entries[qrvtools::kSamplePillarChipFile].data},
                           {0x03, entries[qrvtools::kSamplePillarPatternFile].data}};
  EffectBench bench(options);
  LightningEffect* fx = AddLightning(bench, 1, 1, 0);
  ASSERT_NE(fx, nullptr);
  bench.StartAndPrepare();
  ASSERT_NE(fx->Chips(), nullptr);
  EXPECT_EQ(fx->Chips()->chipCount, 4);
  EXPECT_EQ(fx->Chips()->patternCapacity, qrvtools::kSamplePillarPatterns);
  const RECT foot{kScreenX - 16, kScreenY, kScreenX + 16, kScreenY + 16};
  bench.RunFrames(1);
  const std::vector<std::uint16_t> ground = bench.BackPixels(foot);
  bench.SendMessage(256, 1, 1);
  bench.RunFrames(2);
  const std::vector<std::uint16_t> faint = bench.BackPixels(foot);
  bench.RunFrames(30);
  const std::vector<std::uint16_t> full = bench.BackPixels(foot);
  EXPECT_EQ(fx->Stage(), 2);
  EXPECT_NE(faint, full);
  EXPECT_NE(full, ground);
}

}  // namespace lightning_test
