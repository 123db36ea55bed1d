/*
 * Checks each battle shape's numbers without looking at pixels: what creation draws from the
 * random generators, where the vertices land at chosen times, and which texels, greys and indices
 * they carry. Most tests script the random values, create a shape, call Update and compare
 * vertices with positions worked out by hand. Some shapes advance their own clock on each Update
 * and others read the game's frame clock, so a test either repeats Update or moves that clock. The
 * later tests cover what shapes share: frame steps, registration for drawing, heap use and the
 * texture pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/shapes/fountain_shapes.h"
#include "game/battle/shapes/meteor_shapes.h"
#include "game/battle/shapes/quad_shapes.h"
#include "game/battle/shapes/ring_shapes.h"
#include "game/battle/shapes/spark_shapes.h"
#include "host/random.h"
#include "tests/game/battle/shapes/shape_fixture.h"
#include "tools/battle_writers/fx_texture_pages.h"

namespace {

using shapetest::ExpectVertexAt;
using shapetest::ShapeSounds;

class ShapesTest : public shapetest::ShapeTest {};

// Fills a script of n values, the first ones given.
std::vector<int> ShapeDraws(std::vector<int> first, std::size_t n, int rest) {
  // resize pads with `rest`, but would also cut the list if more than n values were given. Tests
  // choose n one above the expected number of draws when they want to prove how many were taken.
  first.resize(n, rest);
  return first;
}

// Copies just the indexCount entries in use, so whatever lies behind them in the buffer is not
// compared.
std::vector<std::uint16_t> IndexList(const FxPrim& prim) {
  return {prim.list.indices, prim.list.indices + prim.list.indexCount};
}

TEST_F(ShapesTest, SparkStreakFollowsItsCurvesFromTheFirstDraw) {
  host::ScopedRandomScript draws(ShapeDraws({1000}, 36, 1));
  SparkShape* spark = SparkShape::Create();
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->list.vertexCount, 144);
  EXPECT_EQ(spark->list.indexCount, 216);
  // 0 keeps the streaks off the software path; the golden test's model leaves out such shapes for
  // the same reason.
  EXPECT_EQ(spark->softwareVisible, 0);
  const SparkShape::Streak& s = spark->streaks[0];
  // angle 0 + 1000 % 12, L = 1000 % 56 + 16, W = L / 4, T = (64 / 6 + 40) * 256; even k.
  EXPECT_EQ(s.angle, 4);
  EXPECT_EQ(s.length, 64);
  EXPECT_EQ(s.width, 16);
  EXPECT_EQ(s.life, 12'800);
  EXPECT_EQ(s.clock, -2048);
  EXPECT_EQ(spark->streaks[1].clock, 0);

  const double C = Cos(4);
  const double S = Sin(4);
  // Clock negative: drawn at c = 0 with grey 0: a = 32, b = 8, D = 0.
  spark->Update(100, 100);
  // Each streak is a rectangle turned by its angle. Vertex 0 is the corner (-a, -b) and vertex 2
  // the corner (+a, +b), where a = 64 / 2 and b = 16 / 2; a corner (x, y) lands at (x * C - y * S,
  // x * S + y * C) from the centre.
  ExpectVertexAt(spark->vertices[0], 100 - 32 * C + 8 * S, 100 - 32 * S - 8 * C, 0);
  ExpectVertexAt(spark->vertices[2], 100 + 32 * C - 8 * S, 100 + 32 * S + 8 * C, 0);
  // Texel (64, 96) is the far corner of the 64 by 16 rectangle at (0, 80), so this shape samples
  // up to the outer edge and not to the last texel.
  EXPECT_FLOAT_EQ(spark->vertices[1].tu, 0.25f);
  EXPECT_FLOAT_EQ(spark->vertices[2].tv, 96.0f / 256);
  EXPECT_EQ(spark->visible, 1);
  // c = T / 2 = 6400 on the 34th update: a = 25.6, b = 6.4, grey 255, D0 = 115 and D = trunc of
  // 115 * 0.625 - 92 / 24 = 68.04.
  for (int i = 0; i < 33; ++i) spark->Update(100, 100);
  // Update draws first and steps the clock afterwards. The 34th call therefore draws at -2048 + 33
  // * 256 = 6400 and leaves 6656 behind.
  EXPECT_EQ(s.clock, 6400 + 256);
  ExpectVertexAt(spark->vertices[2], 100 + (68 + 25.6) * C - 6.4 * S,
                 100 + (68 + 25.6) * S + 6.4 * C, 0xFFFFFF);
  const std::vector<std::uint16_t> indices = IndexList(*spark);
  // Two triangles share the diagonal 0-2 of each quad. With 36 streaks the last quad starts at
  // vertex 35 * 4 = 140.
  EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6),
            (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(std::vector<std::uint16_t>(indices.end() - 6, indices.end()),
            (std::vector<std::uint16_t>{140, 141, 142, 140, 142, 143}));
}

TEST_F(ShapesTest, BurstGathersThenHoldsAndTakesTwoDrawsPerStreak) {
  host::ScopedRandomScript draws(ShapeDraws({1000, 5}, 73, 3));
  BurstShape* burst = BurstShape::Create();
  ASSERT_NE(burst, nullptr);
  // The 73rd value is still there: each streak took exactly two.
  EXPECT_EQ(draws.Remaining(), 1u);
  EXPECT_EQ(burst->list.vertexCount, 144);
  EXPECT_EQ(burst->list.indexCount, 216);
  const BurstShape::Streak& s = burst->streaks[0];
  // clock -(1000 % 16) * 256, angle 1000 % 12, L = 40 + 16, T = (40 / 4 + 24) * 256.
  EXPECT_EQ(s.clock, -2048);
  EXPECT_EQ(s.angle, 4);
  EXPECT_EQ(s.length, 56);
  EXPECT_EQ(s.life, 8704);
  // E = 16, B = 162: at t = 0 D = 162 and a = b = 0.5 * 0.8 * 16 = 6.4.
  const double C = Cos(4);
  const double S = Sin(4);
  // The streak's middle lies 162 from the centre along its angle, and vertex 0 is its corner
  // (-6.4, -6.4), which gives the 162 - 6.4 along the ray.
  burst->Update(50, 60);
  // Gathering at c = 0: grey 0, lifted by 48.
  ExpectVertexAt(burst->vertices[0], 50 + (162 - 6.4) * C + 6.4 * S,
                 60 + (162 - 6.4) * S - 6.4 * C + 48, 0);
  EXPECT_FLOAT_EQ(burst->vertices[1].tu, 80.0f / 256);
  EXPECT_FLOAT_EQ(burst->vertices[3].tv, 208.0f / 256);
  // c = 12,800 on the 59th update: grey 255, no lift, t = 0.
  for (int i = 0; i < 58; ++i) burst->Update(50, 60);
  // After 58 more updates the clock drawn is -2048 + 58 * 256 = 12,800. Distance and size equal
  // those of the first frame, so only the grey and the missing lift of 48 tell the two phases
  // apart.
  ExpectVertexAt(burst->vertices[0], 50 + (162 - 6.4) * C + 6.4 * S, 60 + (162 - 6.4) * S - 6.4 * C,
                 0xFFFFFF);
}

TEST_F(ShapesTest, GlowRayNotStartedShowsItsDarkEndAndRenewsFromOneDraw) {
  // Ray 0 starts at clock -768; ray 1 at clock 0 renews on the first update.
  host::ScopedRandomScript draws(ShapeDraws({1003, 1000}, 17, 1001));
  draws.Remaining();
  GlowShape* glow = GlowShape::Create();
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->rays[0].clock, -768);
  EXPECT_EQ(glow->rays[0].angle, 11);
  EXPECT_EQ(glow->rays[0].life, 11'008);
  EXPECT_EQ(glow->rays[1].clock, 0);
  // One of 17 values is left, so the 16 rays took one draw each.
  EXPECT_EQ(draws.Remaining(), 1u);
  // Ray 1's renewal value: 777 -> angle + 96 + 9, L = 137, W = 6, spin -(9 + 32) (odd).
  host::ScopedRandomScript renewal({777});
  // Kept before Update because the renewal turns the ray on from its present angle instead of
  // setting a new one. 777 % 96 = 9 gives the turn of 96 + 9 = 105, wrapped at 256.
  const std::int32_t angle = glow->rays[1].angle;
  glow->Update(10, 20);
  EXPECT_EQ(renewal.Remaining(), 0u);
  EXPECT_EQ(glow->rays[1].angle, (angle + 105) & 255);
  EXPECT_EQ(glow->rays[1].length, 137);
  EXPECT_EQ(glow->rays[1].width, 6);
  EXPECT_EQ(glow->rays[1].spin, -41);
  // Ray 0 is still waiting, so its three corners collapse onto the centre in black and nothing of
  // it can be seen.
  for (int i = 0; i < 3; ++i) ExpectVertexAt(glow->vertices[i], 10, 20, 0);
  // The rays are separate triangles that share no vertices, so index and vertex numbers run
  // together up to 16 * 3 - 1 = 47.
  EXPECT_EQ(IndexList(*glow)[47], 47);
}

TEST_F(ShapesTest, ShardDrawsItsEndStateBeforeItStartsAndRisesWhileFlying) {
  host::ScopedRandomScript draws({1002, 1000});
  ShardShape* shard = ShardShape::Create();
  ASSERT_NE(shard, nullptr);
  EXPECT_EQ(shard->quads[0].clock, -512);
  // Quad 0 comes from 1002: 1002 % 12 = 6 and 1002 & 255 = 234. Quad 1 comes from 1000: 1000 % 12
  // = 4, turned by 128 so that it flies to the opposite side.
  EXPECT_EQ(shard->Direction(0), 6);
  EXPECT_EQ(shard->Orientation(0), 234);
  EXPECT_EQ(shard->Reach(0), 10);
  EXPECT_EQ(shard->Direction(1), 4 + 128);
  EXPECT_EQ(shard->quads[1].clock, 0);
  shard->Update(200, 100);
  // Quad 0 at c = 3840: h = 32, frame 0, D = S = 10, rise -32.
  {
    const double cd = Cos(6), sd = Sin(6), co = Cos(234), so = Sin(234);
    ExpectVertexAt(shard->vertices[0], 200 + 10 * cd - 32 * co + 32 * so,
                   100 + 10 * sd - 32 * so - 32 * co - 32, 0xFFFFFF);
    EXPECT_FLOAT_EQ(shard->vertices[0].tu, 0);
    EXPECT_FLOAT_EQ(shard->vertices[0].tv, 144.0f / 256);
  }
  // Quad 1 at c = 768 (4th update): h = 16, grey 255 so frame 4, D = trunc(2.069) = 2 and rise
  // (-32 * 768) / 3840 = -6.
  for (int i = 0; i < 3; ++i) shard->Update(200, 100);
  const double cd = Cos(132), sd = Sin(132), co = Cos(232), so = Sin(232);
  // Vertex 5 is the second corner (+16, -16) of quad 1. Its clock began at 0 and the fourth update
  // draws before stepping, hence 3 * 256 = 768. The rise of -6.4 is cut to -6 by integer division.
  ExpectVertexAt(shard->vertices[5], 200 + 2 * cd + 16 * co + 16 * so,
                 100 + 2 * sd + 16 * so - 16 * co - 6, 0xFFFFFF);
  // The frames lie side by side, 48 texels wide: frame 4 spans 192 to 239, and the last texel
  // inside it is used.
  EXPECT_FLOAT_EQ(shard->vertices[5].tu, 239.0f / 256);
  EXPECT_EQ(IndexList(*shard), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(ShapesTest, ColumnPiecesRunOnTheGameClockFromTheirStart) {
  SetFrameClock(0x10000);
  host::ScopedRandomScript draws(ShapeDraws({1000}, 12, 1));
  ColumnShape* column = ColumnShape::Create();
  ASSERT_NE(column, nullptr);
  // o = 0, b = 88, a = 112: 88 * -60547 / 65535 and -(88 * 25080 / 65535); T = 30 * 256.
  EXPECT_EQ(column->pieces[0].offset, 0);
  // Both ends are cut towards zero: 88 * 60547 / 65535 is 81.3 and 88 * 25080 / 65535 is 33.7,
  // giving -81 and -33.
  EXPECT_EQ(column->pieces[0].endX, -81);
  EXPECT_EQ(column->pieces[0].endY, -33);
  EXPECT_EQ(column->pieces[0].life, 7680);
  // The start lies 1536 units before the creation, so the first update already shows this piece at
  // 1536 / 7680, a fifth of its life.
  EXPECT_EQ(column->startTime, 0x10000u - 1536);
  column->Update(300, 200);
  // e = 1536: dx = -26.568, dy = -17.952, grey 255 so frame 5.
  ExpectVertexAt(column->vertices[0], 300 - 4 - 26.568, 200 - 17.952, 0xFFFFFF);
  // Frames are 8 texels wide from 144 on, so frame 5 starts at 144 + 5 * 8 = 184.
  EXPECT_FLOAT_EQ(column->vertices[0].tu, 184.0f / 256);
  EXPECT_FLOAT_EQ(column->vertices[0].tv, 132.0f / 256);
  // At and past its life: at the end displacement, grey 0 so frame 0.
  SetFrameClock(0x10000 + 20'000);
  column->Update(300, 200);
  // 20,000 + 1536 is well past 7680, so the piece stays at its end offset of -81 and 0.8 * -33 =
  // -26.4 instead of flying on. Vertex 1 adds its own corner (+4, -4).
  ExpectVertexAt(column->vertices[1], 300 + 4 - 81, 200 - 4 + 0.8 * -33, 0xFFFFFF);
  EXPECT_FLOAT_EQ(column->vertices[1].tu, 152.0f / 256);
  // 36 indices are twelve pieces of one triangle each.
  EXPECT_EQ(column->list.indexCount, 36);
  EXPECT_EQ(IndexList(*column)[35], 35);
}

TEST_F(ShapesTest, QuadsKeepTheirCornerOrderAndTexelCorners) {
  EffectTexturePage.current = QuadShape::kPage;
  QuadShape* portal = QuadShape::Create(0, 0, 64, 128);
  ASSERT_NE(portal, nullptr);
  EXPECT_EQ(portal->list.cullMode, 1);
  portal->Update(100, 200, 60, 0);
  // The position is the middle of the bottom edge: 100 ± 64 / 2 gives 68 and 132, and the top is
  // 200 - 128 = 72.
  ExpectVertexAt(portal->vertices[0], 68, 72, 0xFFFFFF);
  ExpectVertexAt(portal->vertices[1], 132, 72, 0xFFFFFF);
  ExpectVertexAt(portal->vertices[2], 132, 200, 0xFFFFFF);
  ExpectVertexAt(portal->vertices[3], 68, 200, 0xFFFFFF);
  // At t = A: no width, five times as tall.
  portal->Update(100, 200, 60, 60);
  ExpectVertexAt(portal->vertices[1], 100, 200 - 640, 0xFFFFFF);
  // These quads end on the last texel inside their rectangle, 63 and 127, not on the edge at 64
  // and 128. The order is top left, top right, bottom right, bottom left.
  const float us[4] = {0, 63.0f / 256, 63.0f / 256, 0};
  const float vs[4] = {0, 0, 127.0f / 256, 127.0f / 256};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(portal->vertices[i].tu, us[i]);
    EXPECT_FLOAT_EQ(portal->vertices[i].tv, vs[i]);
  }
  EXPECT_EQ(IndexList(*portal), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));

  EffectTexturePage.current = FxTexturePage::kCommonPage;
  SpriteQuadShape* bloom = SpriteQuadShape::Create(FxTexturePage::kCommonPage, 1, 0, 208, 32, 32);
  ASSERT_NE(bloom, nullptr);
  bloom->Update(10, 20, 32, 32, 0, 128);
  // Unlike the portal, this quad is placed by its first corner, and the grey 128 is repeated in
  // all three colour channels.
  ExpectVertexAt(bloom->vertices[0], 10, 20, 0x808080);
  ExpectVertexAt(bloom->vertices[1], 42, 20, 0x808080);
  ExpectVertexAt(bloom->vertices[2], 42, 52, 0x808080);
  ExpectVertexAt(bloom->vertices[3], 10, 52, 0x808080);
  EXPECT_FLOAT_EQ(bloom->vertices[2].tu, 31.0f / 256);
  EXPECT_FLOAT_EQ(bloom->vertices[2].tv, 239.0f / 256);
  // A quarter turn about the first corner.
  bloom->Update(10, 20, 32, 32, 64, 255);
  // 64 of 256 steps turn (32, 0) into (0, 32) and (0, 32) into (-32, 0), so the second corner
  // moves below the first and the fourth to its left.
  ExpectVertexAt(bloom->vertices[1], 10, 52, 0xFFFFFF);
  ExpectVertexAt(bloom->vertices[3], 10 - 32, 20, 0xFFFFFF);
}

TEST_F(ShapesTest, RingGroupShrinksTwoRingsHalfACycleApartAndNeverSetsTheThird) {
  SetFrameClock(5000);
  RingGroupShape* group = RingGroupShape::Create();
  ASSERT_NE(group, nullptr);
  const auto outerX = [&](int ring) { return group->rings[ring]->vertices[0].sx - 320.0f; };
  const auto inner = [&](int ring) {
    const RingShape& r = *group->rings[ring];
    // The vertices hold the outer circle first and the inner circle after it, so index `segments`
    // is the first inner one and lies at the same angle as vertex 0.
    return r.vertices[r.segments].sx - 320.0f;
  };
  group->Update(320, 240, 200);
  // Ring 0 starts at radius 128 (band 32); ring 1 waits at the end of its cycle: 16, band 16.
  EXPECT_EQ(outerX(0), 128);
  EXPECT_EQ(inner(0), 96);
  EXPECT_EQ(outerX(1), 16);
  EXPECT_EQ(inner(1), 0);
  // 30 frames on: ring 0 at c = 7680 (R = trunc(128 - 86 * 5 / 7) = 66, grey trunc(142.86) = 142,
  // inner colour 142 * 128 / 255 = 71), ring 1 starting.
  SetFrameClock(5000 + 7680);
  group->Update(320, 240, 200);
  // The radius falls from 128 to 42 by clock 10,752, then on to 16 at 15,360. 7680 / 10,752 is 5 /
  // 7, which also scales the grey of 200 to 142.
  EXPECT_EQ(outerX(0), 66);
  // Vertex 24 is the first of the inner circle, as a ring has 24 segments; 71 is 0x47 in each
  // channel.
  EXPECT_EQ(group->rings[0]->vertices[24].color, 0x474747u);
  EXPECT_EQ(outerX(1), 128);
  // The last frame of ring 0's cycle: trunc(42 - 26 * 4352 / 4608) = 17.
  SetFrameClock(5000 + 15'360 - 256);
  group->Update(320, 240, 200);
  // 15,104 is 4352 units beyond the change of slope at 10,752, and the second stretch is 4608
  // units long.
  EXPECT_EQ(outerX(0), 17);
  EXPECT_EQ(group->rings[0]->vertices[0].sy, 240.0f);
  EXPECT_EQ(group->rings[0]->visible, 1);
  EXPECT_EQ(group->rings[1]->visible, 1);
  EXPECT_EQ(group->rings[2]->visible, 0);
  EXPECT_EQ(group->rings[2]->segments, 24);
  EXPECT_EQ(group->rings[2]->softwareVisible, 0);
}

TEST_F(ShapesTest, SpinRingsLeanAlternatelyAndFadeOnlyPastFourFifths) {
  host::ScopedRandomScript draws({1000, 1000});
  // The counter is static and carries over from shapes built by earlier tests, so which of the two
  // leans the other way depends on whether it was even here.
  const std::int32_t before = SpinRingShape::builtCount;
  SpinRingShape* first = SpinRingShape::Create(8, 64, 0, 64, 16);
  SpinRingShape* second = SpinRingShape::Create(8, 192, 64, 64, 16);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SpinRingShape::builtCount, before + 2);
  // tilt 16 + 1000 % 32 = 24; the second of every pair built leans 256 - 24.
  EXPECT_EQ((before % 2 == 0 ? first : second)->tilt, 24);
  EXPECT_EQ((before % 2 == 0 ? second : first)->tilt, 232);
  EXPECT_DOUBLE_EQ(first->squash, 0.3);
  EXPECT_EQ(first->list.vertexCount, 16);
  EXPECT_EQ(first->list.indexCount, 48);
  EXPECT_EQ(first->softwareVisible, 0);
  // The last segment closes the circle: it joins outer vertex 7 and inner vertex 15 back to 0 and
  // 8 instead of going on to 16.
  const std::vector<std::uint16_t> last = {7, 0, 15, 0, 8, 15};
  const std::vector<std::uint16_t> indices = IndexList(*first);
  EXPECT_EQ(std::vector<std::uint16_t>(indices.end() - 6, indices.end()), last);
  const struct {
    std::int32_t radius1;
    std::uint32_t colour;
  } cases[] = {{-5, 0xFFFFFF}, {80, 0xFFFFFF}, {90, 0x7F7F7F}, {100, 0}, {120, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius1);
    // What counts is radius1 against the 100 passed before it. Up to 0.8 the colour stays full,
    // and at 1.0 and beyond it is black; 0.9 is halfway, so 127.5 is cut to 127 (0x7F). A negative
    // radius stays at full colour.
    first->Update(100, 100, 100, c.radius1, 50);
    EXPECT_EQ(first->vertices[0].color, c.colour);
  }
}

TEST_F(ShapesTest, AuraTakesSeventeenEffectDrawsAndCyclesPastItsLife) {
  EffectRandomSeed = 5963;
  std::vector<int> sequence;
  for (int i = 0; i < 18; ++i) sequence.push_back(NextRandom());
  EffectRandomSeed = 5963;
  AuraShape* aura = AuraShape::Create();
  ASSERT_NE(aura, nullptr);
  // The 18th value of the same seed comes next, which proves that creation took exactly 17.
  EXPECT_EQ(NextRandom(), sequence[17]);
  // Exactly one beam has delay 0: it sounds on the first update, the others start later.
  std::int32_t started = 0;
  for (const AuraShape::Beam& beam : aura->beams) started += beam.clock == 0 ? 1 : 0;
  EXPECT_EQ(started, 1);
  aura->Update(100, 100);
  EXPECT_EQ(ShapeSounds(), std::vector<std::int32_t>{AuraShape::kStartSound});
  // A beam past its life goes back to trunc(0.2 T) and plays no second start sound.
  AuraShape::Beam& beam = aura->beams[0];
  const std::int32_t life = beam.life;
  beam.clock = life + 1;
  aura->Update(100, 100);
  // The beam falls back to a fifth of its life and is stepped by one frame in the same update,
  // hence the added 256.
  EXPECT_EQ(beam.clock, life / 5 + 256);
  EXPECT_EQ(aura->list.indexCount, 48);
  EXPECT_EQ(aura->list.vertexCount, 32);
}

TEST_F(ShapesTest, TwinBandAndFountainComeOutTheSameEveryBuild) {
  const std::uint32_t freeBefore = HeapFreeBytes();
  SetFrameClock(1000);
  std::vector<std::vector<std::uint8_t>> bands;
  for (int build = 0; build < 2; ++build) {
    // A different seed for each build: the equal results below show that the shape's numbers do
    // not depend on where the effect generator stands.
    EffectRandomSeed = 77 + build;
    TwinBandShape* band = TwinBandShape::Create(200, 150, 34, 34);
    ASSERT_NE(band, nullptr);
    std::vector<std::int32_t> delays;
    // Sorted because only the set of delays is spelled out here; their order among the blades is
    // covered by comparing the two builds.
    for (const TwinBandShape::Blade& blade : band->blades) delays.push_back(blade.delay);
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(delays, (std::vector<std::int32_t>{0, 20, 22, 24, 44, 47, 48, 70, 74, 75, 78, 80}));
    SetFrameClock(1000 + 60 * 256);
    band->Update();
    EXPECT_EQ(band->heads[0]->list.vertexCount, 24);
    // Both heads draw from one vertex array, the second starting 24 vertices in. 48 vertices make
    // four for each of the 12 blades.
    EXPECT_EQ(band->heads[1]->list.vertices, band->vertices + 24);
    EXPECT_EQ(band->heads[1]->registeredFlag, 0);
    EXPECT_EQ(band->heads[1]->visible, 1);
    // Blades whose delay has passed have sounded once.
    for (const TwinBandShape::Blade& blade : band->blades) {
      // Delays count frames of 256 units. At frame 60 the seven blades from 0 to 48 have sounded
      // and the five from 70 to 80 have not.
      EXPECT_EQ(blade.sounded, blade.delay <= 60 ? 1 : 0);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(band->vertices);
    // Copied as raw bytes before Release gives the memory back, which also makes the comparison
    // exact to the bit.
    bands.emplace_back(bytes, bytes + sizeof(band->vertices));
    band->Release();
    SetFrameClock(1000);
  }
  EXPECT_EQ(bands[0], bands[1]);
  // Free bytes back at the starting count mean that Release returned each block the builds took.
  EXPECT_EQ(HeapFreeBytes(), freeBefore);

  std::vector<std::vector<std::int32_t>> fountains;
  for (int build = 0; build < 2; ++build) {
    EffectRandomSeed = 99 + build;
    FountainShape* fountain = FountainShape::Create(300, 200, 64);
    ASSERT_NE(fountain, nullptr);
    std::vector<std::int32_t> numbers(fountain->delays, fountain->delays + 12);
    for (const PetalPath& path : fountain->paths) {
      numbers.insert(numbers.end(), path.x, path.x + 3);
      numbers.insert(numbers.end(), path.y, path.y + 3);
    }
    fountains.push_back(numbers);
    fountain->Release();
  }
  EXPECT_EQ(fountains[0], fountains[1]);
  EXPECT_EQ(HeapFreeBytes(), freeBefore);
}

TEST_F(ShapesTest, ZeroSpansTakeNoModuloOrCurveByZero) {
  // A twin band of no depth keeps every blade's base on the centre line.
  SetFrameClock(0);
  // A depth of 0 must not become a divisor, and a depth of 1 leaves only the remainder 0. Both
  // therefore put each base at y = 150.
  for (const std::int32_t depth : {0, 1}) {
    SCOPED_TRACE(depth);
    TwinBandShape* band = TwinBandShape::Create(200, 150, 34, depth);
    ASSERT_NE(band, nullptr);
    for (const TwinBandShape::Blade& blade : band->blades) EXPECT_EQ(blade.y0, 150);
    band->Release();
  }
  // A portal span of no length shows its end state: no width, five times as tall.
  EffectTexturePage.current = QuadShape::kPage;
  QuadShape* portal = QuadShape::Create(0, 0, 64, 128);
  ASSERT_NE(portal, nullptr);
  // With span and time both 0 the progress would be 0 / 0, so the end state has to be chosen
  // without dividing.
  portal->Update(100, 200, 0, 0);
  ExpectVertexAt(portal->vertices[0], 100, 200 - 640, 0xFFFFFF);
  ExpectVertexAt(portal->vertices[2], 100, 200, 0xFFFFFF);
}

TEST_F(ShapesTest, FountainReleasesEachPetalAtItsAgeAndEndsOnceNoneIsHeld) {
  SetFrameClock(0x20000);
  FountainShape* fountain = FountainShape::Create(300, 200, 0);
  ASSERT_NE(fountain, nullptr);
  std::int32_t first = -1;
  for (int k = 0; k < 12; ++k) {
    // The delays are handed out in shuffled order, so the petal that starts at once has to be
    // searched for.
    if (fountain->delays[k] == 0) first = k;
  }
  ASSERT_GE(first, 0);
  // The petal without delay starts at a = 0 and sounds; later a 0 comes only at its next cycle.
  EXPECT_TRUE(fountain->Update());
  EXPECT_EQ(ShapeSounds(), std::vector<std::int32_t>{FountainShape::kSound});
  EXPECT_EQ(fountain->petals[first]->visible, 1);
  // Age 61,440: the first petal goes, the others are still held.
  SetFrameClock(0x20000 + 61'440);
  EXPECT_TRUE(fountain->Update());
  EXPECT_EQ(fountain->petals[first], nullptr);
  SetFrameClock(0x20000 + 61'440 + 11 * 1280);
  // The update that releases the last petals still returns true. The next one, at the same clock,
  // finds none held and returns false, so a caller sees the end one call later.
  EXPECT_TRUE(fountain->Update());
  EXPECT_FALSE(fountain->Update());
  EXPECT_EQ(fountain->petals[0], nullptr);
}

TEST_F(ShapesTest, ClocksAdvanceByTheFrameStepAtEveryDivisor) {
  for (const std::int32_t divisor : {1, 2, 4}) {
    SCOPED_TRACE(divisor);
    Settings.frame.divisor = divisor;
    host::ScopedRandomScript draws(ShapeDraws({}, 36, 1001));
    SparkShape* spark = SparkShape::Create();
    ASSERT_NE(spark, nullptr);
    spark->Update(0, 0);
    // One update moves the clock by 256, 128 or 64 units at divisors 1, 2 and 4, which keeps the
    // speed the same when more frames are shown.
    EXPECT_EQ(spark->streaks[1].clock, 256 / divisor);
    spark->Release();
  }
}

TEST_F(ShapesTest, ARegisteredShapeDrawsEveryFrameWithoutAnUpdate) {
  host::ScopedRandomScript draws({1, 2});
  ShardShape* shard = ShardShape::Create();
  ASSERT_NE(shard, nullptr);
  battle_->DrawOverlays(true);
  // Creation registers the shape but leaves it hidden, so the first pass over the overlays must
  // not draw it.
  EXPECT_EQ(recorder_.CallsStartingWith("DrawPrimitivesEmu").size(), 0u);
  shard->Update(100, 100);
  battle_->DrawOverlays(true);
  battle_->DrawOverlays(true);
  // One Update makes it visible and both passes then draw it. The recorder adds up calls, so the
  // count that is still 2 after Release means the third pass drew nothing.
  EXPECT_EQ(recorder_.CallsStartingWith("DrawPrimitivesEmu").size(), 2u);
  shard->Release();
  battle_->DrawOverlays(true);
  EXPECT_EQ(recorder_.CallsStartingWith("DrawPrimitivesEmu").size(), 2u);
}

TEST_F(ShapesTest, AShapeTakesAllItsBlocksOrNone) {
  // Leave less than a group's three rings.
  const std::uint32_t room =
      static_cast<std::uint32_t>(RingGroupShape::kBlockBytes + 2 * kRingBlockBytes);
  // Takes the whole heap except for the group's own block and two rings. The third ring then finds
  // no room, and the creation has to hand back the three blocks it already holds.
  ASSERT_NE(EffectHeap.Alloc(FxHeap::kBlockBytes - room), nullptr);
  EXPECT_EQ(RingGroupShape::Create(), nullptr);
  EXPECT_EQ(HeapFreeBytes(), room);
  // The fountain also consists of several blocks, so it has to fail without keeping any of them.
  EXPECT_EQ(FountainShape::Create(0, 0, 0), nullptr);
  EXPECT_EQ(HeapFreeBytes(), room);
  // With the last bytes gone even the first block of a shape cannot be had.
  ASSERT_NE(EffectHeap.Alloc(room), nullptr);
  EXPECT_EQ(SparkShape::Create(), nullptr);
  EXPECT_EQ(TwinBandShape::Create(0, 0, 34, 34), nullptr);
  EXPECT_EQ(HeapFreeBytes(), 0u);
}

}  // namespace

namespace {

TEST(ShapeTexturePageTest, EveryRectangleTheShapesSampleIsLitInsideAndBlackAtItsRim) {
  const struct {
    int page;
    int u, v, w, h;
  } rects[] = {{0, 0, 80, 64, 16},   {0, 64, 192, 16, 16}, {0, 0, 144, 240, 48},
               {0, 144, 128, 56, 8}, {0, 64, 128, 16, 16}, {0, 64, 0, 64, 16},
               {0, 192, 64, 64, 16}, {0, 0, 208, 32, 32},  {0, 0, 192, 64, 16},
               {1, 0, 0, 64, 128}};
  // Looks at two texels per rectangle, the middle and the top left corner. For the first entry
  // these are (32, 88) and (0, 80). In strips with an odd number of frames, such as 240 by 48, the
  // middle falls inside the centre frame.
  for (const auto& r : rects) {
    SCOPED_TRACE(testing::Message() << r.page << ": " << r.u << "," << r.v);
    const std::vector<std::uint16_t> texels = qrvtools::EffectTexturePagePixels(r.page);
    const auto at = [&](int x, int y) { return texels[static_cast<std::size_t>(y * 256 + x)]; };
    EXPECT_NE(at(r.u + r.w / 2, r.v + r.h / 2), 0);
    EXPECT_EQ(at(r.u, r.v), 0);
  }
}

}  // namespace
