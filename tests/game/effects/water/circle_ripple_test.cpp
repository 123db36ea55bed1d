/*
 * Checks a water effect that shifts a growing ring of back-buffer pixels and can also draw three
 * fixed patterns. A test builds a bench holding tagged chip data, adds the effect, starts and
 * prepares it, and then drives it by setting frameCounterB and calling DrawLast, by running whole
 * frames, or by sending messages. Results are read back from the surfaces behind ScreenHandles,
 * which the helpers fill with a known picture first. The expected rings come from a separate model
 * that shares only the effect's own row tables, and those tables are pinned by literal values in
 * the first test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "game/effects/water/circle_ripple_effect.h"
#include "host/random.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/chip_writer.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;
using RippleSpan = CircleRippleEffect::Span;

// Chips whose first row mask tells them apart: `tag` + index.
std::vector<std::uint8_t> RippleTaggedChips(int count, int tag) {
  // Every pixel is non-zero and every alpha is 255, so a drawn chip shows up on a black surface.
  // The tag goes through a 16-bit cast, so tag + count has to stay below 65536 for the masks to
  // remain distinct.
  std::vector<qrvtools::ChipFields> chips(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    qrvtools::ChipFields& chip = chips[static_cast<std::size_t>(i)];
    chip.masks[0] = static_cast<std::uint16_t>(tag + i);
    for (auto& row : chip.pixels) row.fill(static_cast<std::uint16_t>(0x1234 + i));
    for (auto& row : chip.alphas) row.fill(255);
  }
  return qrvtools::BuildChips(chips);
}

std::unique_ptr<EffectBench> RippleBench(bool rgb565 = true, std::int32_t sceneKind = 1) {
  EffectBenchOptions options;
  options.rgb565 = rgb565;
  options.sceneKind = sceneKind;
  options.commonEntries = {{0x3E, RippleTaggedChips(8, 2000)}, {0x3F, RippleTaggedChips(8, 3000)}};
  return std::make_unique<EffectBench>(options);
}

// The effect comes back ready to draw, or null if it could not be added, which callers assert on.
// The static_cast relies on id 29 creating a CircleRippleEffect. Tests of the state before Prepare
// add the effect themselves instead.
CircleRippleEffect* AddRipples(EffectBench& bench) {
  auto* effect = static_cast<CircleRippleEffect*>(bench.AddEffect(29));
  if (effect != nullptr) bench.StartAndPrepare();
  return effect;
}

// A picture with some black pixels, so the colour key shows.
std::uint16_t RipplePixel(std::int32_t x, std::int32_t y) {
  if ((x * 7 + y * 3) % 11 == 0) return 0;
  // The mask keeps bit 15 clear, so the same values fit both the 555 and the 565 layout.
  return static_cast<std::uint16_t>((x * 37 + y * 101 + 5) & 0x7FFF);
}

void RippleFill(SurfaceHandle* surface, std::uint16_t (*pixel)(std::int32_t, std::int32_t)) {
  LockInfo lock{};
  ASSERT_TRUE(ScreenTable.Lock(surface, &lock));
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    for (std::uint32_t x = 0; x < lock.width; ++x) {
      lock.bits[y * lock.pitch + x] =
          pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
  }
  ScreenTable.Unlock(&lock);
}

// Rows are copied one by one without the padding between width and pitch. A failed lock gives an
// empty vector and no test failure.
std::vector<std::uint16_t> RippleSurfacePixels(SurfaceHandle* surface) {
  std::vector<std::uint16_t> pixels;
  LockInfo lock{};
  if (!ScreenTable.Lock(surface, &lock)) return pixels;
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    pixels.insert(pixels.end(), lock.bits + y * lock.pitch,
                  lock.bits + y * lock.pitch + lock.width);
  }
  ScreenTable.Unlock(&lock);
  return pixels;
}

// Puts a ripple straight into the effect's list, so a test can choose its centre and age without a
// birth or any random draw. The age is later frameCounterB minus this birth value.
void PlaceRipple(CircleRippleEffect& effect, std::int32_t x, std::int32_t y, std::uint32_t birth) {
  NodeRecord16* node = effect.Ripples().Take();
  ASSERT_NE(node, nullptr);
  node->word[CircleRippleEffect::kBirth] = static_cast<std::int32_t>(birth);
  node->word[CircleRippleEffect::kX] = x;
  node->word[CircleRippleEffect::kY] = y;
}

constexpr RECT kRippleScreen{0, 0, 640, 480};

// Spans are half-open and {0, 0} is an empty row. Rows mirror about the middle: 64 and 191 both
// lie 63 steps from it and share a span. A larger factor gives a flatter ellipse, so row 64 is 172
// wide at 1.5 but 196 wide at 1.3.
TEST(RippleTables, RowsOfBothEllipses) {
  const struct {
    double f;
    int row;
    RippleSpan span;
  } cases[] = {
      {1.5, 0, {0, 0}},  {1.5, 64, {42, 214}},  {1.5, 128, {0, 256}}, {1.5, 191, {42, 214}},
      {1.3, 0, {0, 0}},  {1.3, 64, {30, 226}},  {1.3, 128, {0, 256}}, {1.3, 191, {30, 226}},
      {1.5, 42, {0, 0}}, {1.5, 43, {110, 146}}, {1.3, 255, {0, 0}},
  };
  RippleSpan table[256];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f << " row " << c.row);
    CircleRippleEffect::BuildTable(c.f, table);
    EXPECT_EQ(table[c.row].left, c.span.left);
    EXPECT_EQ(table[c.row].right, c.span.right);
  }
}

TEST(RippleEffect, PrepareBuildsTheTablesAndHidesThePatterns) {
  auto bench = RippleBench();
  auto* effect = static_cast<CircleRippleEffect*>(bench->AddEffect(29));
  ASSERT_NE(effect, nullptr);
  // Stored before Prepare, cleared by it.
  bench->SendMessage(283);
  EXPECT_TRUE(effect->Showing());
  bench->StartEffects();
  // Starting alone is not enough: the effect becomes ready only once PrepareEffects has run.
  EXPECT_FALSE(effect->Ready());
  bench->PrepareEffects();
  EXPECT_TRUE(effect->Ready());
  EXPECT_FALSE(effect->Showing());
  EXPECT_EQ(effect->OuterRow(64).left, 42);
  EXPECT_EQ(effect->InnerRow(64).right, 226);
}

TEST(RippleEffect, NothingIsDrawnBeforePrepare) {
  auto bench = RippleBench();
  auto* effect = static_cast<CircleRippleEffect*>(bench->AddEffect(29));
  ASSERT_NE(effect, nullptr);
  bench->StartEffects();
  RippleFill(ScreenHandles.back, &RipplePixel);
  const std::uint64_t before = bench->BackChecksum(kRippleScreen);
  // 4096 is a birth value for a prepared effect, so the empty list below shows that DrawLast stops
  // before it adds a ripple. Message 4 still returns true although it draws nothing.
  bench->game().frameCounterB = 4096;
  effect->DrawLast();
  EXPECT_TRUE(bench->SendMessage(4));
  EXPECT_EQ(bench->BackChecksum(kRippleScreen), before);
  EXPECT_EQ(effect->Ripples().LiveCount(), 0);
}

TEST(RippleEffect, ARippleIsBornWheneverCounterBIsAMultipleOf4096) {
  auto bench = RippleBench();
  CircleRippleEffect* effect = AddRipples(*bench);
  ASSERT_NE(effect, nullptr);
  Game& game = bench->game();
  {
    // Each birth takes two random numbers, x first and then y, so four values serve the two
    // births. The extremes 0 and 32767 give the ends of the ranges: x from 48 to 496 and y from 48
    // to 304.
    host::ScopedRandomScript script({32767, 0, 0, 32767},
                                    [] { ADD_FAILURE() << "a ripple drew a random number"; });
    // Only 4096 and 8192 are multiples of 4096. At 8448 the first ripple is 4352 old, well inside
    // its life of 0x8000, so both are still listed.
    for (const std::uint32_t b : {256u, 4095u, 4096u, 6000u, 8192u, 8448u}) {
      game.frameCounterB = b;
      effect->DrawLast();
    }
  }
  ASSERT_EQ(effect->Ripples().LiveCount(), 2);
  const NodeRecord16& first = effect->Ripples().At(0);
  EXPECT_EQ(first.word[CircleRippleEffect::kBirth], 4096);
  EXPECT_EQ(first.word[CircleRippleEffect::kX], 48 + 448);
  EXPECT_EQ(first.word[CircleRippleEffect::kY], 48);
  const NodeRecord16& second = effect->Ripples().At(1);
  EXPECT_EQ(second.word[CircleRippleEffect::kBirth], 8192);
  EXPECT_EQ(second.word[CircleRippleEffect::kX], 48);
  EXPECT_EQ(second.word[CircleRippleEffect::kY], 48 + 256);
}

TEST(RippleEffect, EightLiveInSteadyStateEachFor128Frames) {
  auto bench = RippleBench();
  CircleRippleEffect* effect = AddRipples(*bench);
  ASSERT_NE(effect, nullptr);
  // A frame adds 256 to frameCounterB, so 16 frames make 4096. A life of 128 frames is then
  // 0x8000, and the ripple is still drawn at exactly that age.
  bench->SetClock(0, 0, 0);
  // One ripple a 16 frames: the first is born at frame 16 and drawn last at frame 144.
  bench->RunFrames(16);
  EXPECT_EQ(effect->Ripples().LiveCount(), 1);
  bench->RunFrames(128);
  // Births at frames 16, 32 and so on up to 144 make nine, because the first ripple is removed
  // only at frame 145.
  EXPECT_EQ(effect->Ripples().LiveCount(), 9);
  bench->RunFrames(1);
  EXPECT_EQ(effect->Ripples().LiveCount(), 8);
  for (int i = 0; i < 100; ++i) {
    bench->RunFrames(1);
    // The oldest is drawn once more at the frame the next one is born.
    const bool birthFrame = bench->game().frameCounterB % 4096 == 0;
    EXPECT_EQ(effect->Ripples().LiveCount(), birthFrame ? 9 : 8) << i;
  }
}

// The pixels one ripple of radius c moves: the ring between the two ellipses lands two
// pixels down and to the right, its black pixels and everything else stay as they were.
std::vector<std::uint16_t> RippleModel(const CircleRippleEffect& effect, std::int32_t x,
                                       std::int32_t y, std::int32_t c) {
  std::vector<std::uint16_t> screen(640 * 480);
  for (int sy = 0; sy < 480; ++sy) {
    for (int sx = 0; sx < 640; ++sx) screen[sy * 640 + sx] = RipplePixel(sx, sy);
  }
  // The outer ellipse fills a box of side 2c. The inner one starts once c passes 8 and grows
  // faster, with half side (c - 8) * 32 / 24: c = 16 gives 10, c = 24 gives 21, and c = 32 gives
  // 32, where it has caught up with the outer box.
  const int n = 2 * c;
  const int h = c > 8 ? (c - 8) * 32 / 24 : 0;
  const int m = 2 * h;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // The 256-row table is scaled to the box. For c = 32, i = 16 reads row 64, whose outer span
      // 42..214 becomes columns 10 to 52. The inner span 30..226 becomes 7 to 55, so nothing of
      // that row is kept.
      const RippleSpan& outer = effect.OuterRow(i * 256 / n);
      bool kept = j >= n * outer.left / 256 && j < n * outer.right / 256;
      // k and l are the same pixel measured from the corner of the inner box, which shares its
      // centre with the outer one.
      const int k = i - (c - h);
      const int l = j - (c - h);
      if (m > 0 && k >= 0 && k < m) {
        const RippleSpan& inner = effect.InnerRow(k * 256 / m);
        if (l >= m * inner.left / 256 && l < m * inner.right / 256) kept = false;
      }
      // The source is the untouched picture, not the screen being built. Reading from the screen
      // would let pixels already moved be moved again where source and target overlap.
      const std::uint16_t source = RipplePixel(x - c + j, y - c + i);
      // There is no clipping here, so the centre must lie far enough from the edges for the
      // shifted box to fit.
      if (kept && source != 0) screen[(y - c + 2 + i) * 640 + (x - c + 2 + j)] = source;
    }
  }
  return screen;
}

TEST(RippleEffect, TheRingLandsTwoPixelsDownRightAndBlackVanishesInBothLayouts) {
  for (const bool rgb565 : {true, false}) {
    // These ages give radii 4, 16, 24 and 32: before the inner ellipse appears, twice during its
    // growth, and at the last drawn age.
    for (const std::uint32_t age : {0x1000u, 0x4000u, 0x6000u, 0x8000u}) {
      SCOPED_TRACE(testing::Message() << (rgb565 ? "565" : "555") << " age " << age);
      auto bench = RippleBench(rgb565);
      CircleRippleEffect* effect = AddRipples(*bench);
      ASSERT_NE(effect, nullptr);
      RippleFill(ScreenHandles.back, &RipplePixel);
      // A birth at 100 keeps every counter value used here off a multiple of 4096, so no second
      // ripple is born during the draw.
      PlaceRipple(*effect, 200, 150, 100);
      bench->game().frameCounterB = 100 + age;
      effect->DrawLast();
      const auto c = static_cast<std::int32_t>(age * 32 / 0x8000);
      EXPECT_EQ(bench->BackPixels(kRippleScreen), RippleModel(*effect, 200, 150, c));
      if (c > 8) {
        // The middle of the ripple is inside the inner ellipse: untouched.
        EXPECT_EQ(bench->BackPixels(RECT{202, 152, 203, 153})[0], RipplePixel(202, 152));
      }
    }
  }
}

TEST(RippleEffect, ARippleOfRadiusZeroOrAFailedLockChangesNothing) {
  auto bench = RippleBench();
  CircleRippleEffect* effect = AddRipples(*bench);
  ASSERT_NE(effect, nullptr);
  RippleFill(ScreenHandles.back, &RipplePixel);
  const std::uint64_t before = bench->BackChecksum(kRippleScreen);
  // The radius is age * 32 / 0x8000 in whole numbers: 1023 gives 32736 / 32768, which truncates to
  // 0, while 1024 would give 1.
  PlaceRipple(*effect, 300, 200, 100);
  // Age 1023: radius 0.
  bench->game().frameCounterB = 100 + 1023;
  effect->DrawLast();
  EXPECT_EQ(bench->BackChecksum(kRippleScreen), before);
  bench->FailLocksOf(ScreenHandles.effectScratch);
  bench->game().frameCounterB = 100 + 0x4000;
  effect->DrawLast();
  EXPECT_EQ(bench->BackChecksum(kRippleScreen), before);
  bench->FailLocksOf(nullptr);
  // The same ripple at the same counter now changes the screen, so the failed lock neither used it
  // up nor hid a draw that had nothing to do.
  effect->DrawLast();
  EXPECT_NE(bench->BackChecksum(kRippleScreen), before);
}

// The three patterns cover 160..384 across and 176..304 down.
constexpr RECT kRipplePatternArea{160, 176, 384, 304};

TEST(RippleEffect, MessagesShowAndHideThePatternsAndFourDrawsThemOnce) {
  auto bench = RippleBench();
  CircleRippleEffect* effect = AddRipples(*bench);
  ASSERT_NE(effect, nullptr);
  // The steps run in order on one effect. 999 follows a show message to prove that an id with no
  // meaning here leaves the flag alone, and 4 follows a hide message to prove that it does not set
  // the flag.
  const struct {
    std::int32_t id;
    bool showing;
  } steps[] = {{5, true}, {6, false}, {283, true}, {999, true}, {6, false}, {4, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.id);
    EXPECT_TRUE(bench->SendMessage(step.id));
    EXPECT_EQ(effect->Showing(), step.showing);
  }
  // 100 is not a multiple of 4096, so no ripple is born and only the patterns can change the
  // checksum.
  bench->game().frameCounterB = 100;
  RippleFill(ScreenHandles.back, [](std::int32_t, std::int32_t) { return std::uint16_t{0}; });
  const std::uint64_t black = bench->BackChecksum(kRipplePatternArea);
  effect->DrawLast();
  EXPECT_EQ(bench->BackChecksum(kRipplePatternArea), black);
  // Message 4 draws at once: the pixels are there before any further DrawLast.
  EXPECT_TRUE(bench->SendMessage(4));
  const std::uint64_t drawn = bench->BackChecksum(kRipplePatternArea);
  EXPECT_NE(drawn, black);
  // Once: the next frame without the flag draws nothing more.
  RippleFill(ScreenHandles.back, [](std::int32_t, std::int32_t) { return std::uint16_t{0}; });
  effect->DrawLast();
  EXPECT_EQ(bench->BackChecksum(kRipplePatternArea), black);
  // Shown: every frame draws the same three patterns.
  bench->SendMessage(283);
  effect->DrawLast();
  EXPECT_EQ(bench->BackChecksum(kRipplePatternArea), drawn);
}

TEST(RippleEffect, AFailedBackLockSkipsThePatterns) {
  auto bench = RippleBench();
  CircleRippleEffect* effect = AddRipples(*bench);
  ASSERT_NE(effect, nullptr);
  // The fill has to come before the lock failure is switched on, because RippleFill locks the same
  // surface and asserts that it succeeds.
  RippleFill(ScreenHandles.back, [](std::int32_t, std::int32_t) { return std::uint16_t{0}; });
  const std::uint64_t black = bench->BackChecksum(kRipplePatternArea);
  bench->FailLocksOf(ScreenHandles.back);
  EXPECT_TRUE(bench->SendMessage(4));
  bench->FailLocksOf(nullptr);
  EXPECT_EQ(bench->BackChecksum(kRipplePatternArea), black);
}

TEST(RippleEffect, TheWindowLayerIsNeverDrawnOn) {
  for (const std::int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    auto bench = RippleBench(true, kind);
    CircleRippleEffect* effect = AddRipples(*bench);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(ScreenHandles.layer, nullptr);
    ASSERT_NE(ScreenHandles.effectScratch, nullptr);
    RippleFill(ScreenHandles.layer, &RipplePixel);
    const std::vector<std::uint16_t> layer = RippleSurfacePixels(ScreenHandles.layer);
    // With the patterns showing and ripples running, both kinds of drawing get the chance to touch
    // the layer.
    bench->SendMessage(283);
    bench->SetClock(0, 0, 0);
    bench->RunFrames(60);
    // Births at frames 16, 32 and 48 prove that the effect was really running while the layer
    // stayed the same.
    EXPECT_EQ(effect->Ripples().LiveCount(), 3);
    EXPECT_EQ(RippleSurfacePixels(ScreenHandles.layer), layer);
  }
}

TEST(RippleEffect, ChipFilesLongerThanTheirRoomGiveWhatFits) {
  EffectBenchOptions options;
  // 300 common chips fill the whole set before the two 64-chip ranges are read over them; the
  // third file is cut at the end of the set, the patterns at 16.
  std::vector<qrvtools::PatternCells> patterns(40);
  for (auto& cells : patterns) cells.fill(0);
  options.commonEntries = {{0x34, RippleTaggedChips(300, 1000)},
                           {0x3E, RippleTaggedChips(10, 2000)},
                           {0x3F, RippleTaggedChips(100, 3000)},
                           {0x46, qrvtools::BuildPatterns(patterns)}};
  EffectBench bench(options);
  CircleRippleEffect* effect = AddRipples(bench);
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->Ready());
  const SpriteChip* chips = effect->Chips().chips;
  // Each case sits at the edge of a range. The ten chips of 0x3E cover only 64 to 73, so 74 to 127
  // keep the common chips 1074 to 1127. The hundred chips of 0x3F start at 128 and stop at 191,
  // the last chip of the set, with tag 3063.
  const struct {
    int chip;
    int tag;
  } cases[] = {{0, 1000},  {63, 1063},  {64, 2000},  {73, 2009},
               {74, 1074}, {127, 1127}, {128, 3000}, {191, 3063}};
  for (const auto& c : cases) EXPECT_EQ(chips[c.chip].rows[0].mask, c.tag) << c.chip;
  // All sixteen patterns read, none past them.
  EXPECT_EQ(effect->Chips().patternCapacity, 16);
  EXPECT_EQ(effect->Chips().patterns[15].cells[0], 0);
  // Running on with the patterns shown checks that the cut-off files leave an effect that still
  // draws and gives birth at the usual rate.
  bench.SendMessage(283);
  bench.SetClock(0, 0, 0);
  bench.RunFrames(60);
  EXPECT_EQ(effect->Ripples().LiveCount(), 3);
}

}  // namespace
