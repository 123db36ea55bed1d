#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/effects/water/grid_wave_effect.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_water_surface.h"

namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;
using Displacement = GridWaveEffect::Displacement;

constexpr std::uint32_t kTextureIndex = 0x0D;
constexpr std::uint32_t kDropletIndex = 0x0E;
constexpr RECT kGridWaveView{16, 16, 528, 336};
const std::string kGridWaveGridDraw = "draw 4 324 1734 -> 0";
const std::string kGridWaveRingDraw = "draw 4 32 96 -> 0";
const std::string kGridWaveShaftDraw = "draw 4 128 192 -> 0";

std::vector<std::uint8_t> GridWaveUniformTexture(int side, std::uint16_t colour) {
  qrvtools::ImageResource image;
  image.width = side;
  image.height = side;
  image.pixels.assign(static_cast<std::size_t>(side) * side, colour);
  return qrvtools::BuildImage(image);
}

struct GridWaveSetUp {
  std::int32_t kind = 1;
  bool rgb565 = true;
  bool enable3D = true;
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  std::vector<std::uint8_t> texture = qrvtools::WaterSurfaceTexture();
};

struct GridWaveRig {
  std::unique_ptr<EffectBench> bench;
  GridWaveEffect* effect = nullptr;
};

GridWaveRig MakeGridWaveRig(const GridWaveSetUp& setUp = {}) {
  EffectBenchOptions options;
  options.sceneKind = setUp.kind;
  options.rgb565 = setUp.rgb565;
  options.enable3D = setUp.enable3D;
  options.scrollX = setUp.scrollX;
  options.scrollY = setUp.scrollY;
  options.effectEntries[kTextureIndex] = setUp.texture;
  options.effectEntries[kDropletIndex] = qrvtools::DropletChips();
  GridWaveRig rig;
  rig.bench = std::make_unique<EffectBench>(options);
  BuildSineTable();
  rig.effect = dynamic_cast<GridWaveEffect*>(rig.bench->AddEffect(11));
  rig.bench->StartAndPrepare();
  return rig;
}

int GridWaveCount(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

Actor& GridWaveActor(EffectBench& bench, std::int32_t index) { return *bench.game().actors[index]; }

// The height function of the waves written out from its definition: 16.16 cosine of the
// phase bent into a slow rise and a fast fall.
Displacement GridWaveFromHeight(std::int64_t f) {
  return {static_cast<std::int32_t>((0x8000 - 16 * f) >> 16),
          static_cast<std::int32_t>((24 * f + 0x8000) >> 16)};
}
std::int32_t GridWaveCos(std::int32_t q) { return SineTable[(q + 64) & 255]; }

TEST(GridWaveEffect, TheFactoryMakesItAndNothingIsDrawnBeforeTheStartMessage) {
  GridWaveRig rig = MakeGridWaveRig();
  ASSERT_NE(rig.effect, nullptr);
  EXPECT_TRUE(rig.effect->Ready());
  EXPECT_EQ(rig.effect->stage(), 0);
  EXPECT_EQ(rig.effect->actor(), -1);
  rig.bench->RunFrames(3);
  EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveGridDraw), 0);
  EXPECT_EQ(rig.bench->game().mapEffectFlags & 1, 0u);
  // The list is laid out once: 17 x 17 quads of two triangles.
  const std::uint16_t* indices = rig.effect->gridIndices();
  EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6),
            (std::vector<std::uint16_t>{0, 1, 19, 0, 19, 18}));
  const int last = 6 * (16 * 17 + 16);
  EXPECT_EQ(std::vector<std::uint16_t>(indices + last, indices + last + 6),
            (std::vector<std::uint16_t>{304, 305, 323, 304, 323, 322}));
  const PrimitiveList& list = rig.effect->gridList();
  EXPECT_EQ(list.shadeMode, 1);
  EXPECT_EQ(list.cullMode, 3);
  EXPECT_EQ(list.srcBlend, 2);
  EXPECT_EQ(list.destBlend, 1);
}

TEST(GridWaveEffect, StartSetsActorOffsetStageAndTheTileFlagAndStageOneHasNoShafts) {
  GridWaveRig rig = MakeGridWaveRig();
  const std::int32_t actor = rig.bench->AddActor(10, 8, 0);
  EXPECT_TRUE(rig.bench->SendMessage(262, actor, 3, -4, 1));
  EXPECT_EQ(rig.effect->actor(), actor);
  EXPECT_EQ(rig.effect->offsetX(), 3);
  EXPECT_EQ(rig.effect->offsetY(), -4);
  EXPECT_EQ(rig.effect->stage(), 1);
  EXPECT_EQ(rig.bench->game().mapEffectFlags & 1, 1u);
  rig.bench->RunFrames(2);
  EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveGridDraw), 2);
  EXPECT_EQ(rig.effect->level(), 0);
  EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveShaftDraw), 0);
  // 264 reports and changes nothing; every message passes on.
  std::int32_t word0 = -1;
  EXPECT_TRUE(rig.bench->SendMessage(264, 0, 0, 0, 0, &word0));
  EXPECT_EQ(word0, 1);
  EXPECT_EQ(rig.effect->stage(), 1);
  EXPECT_TRUE(rig.bench->SendMessage(999));
  EXPECT_TRUE(rig.bench->SendMessage(263));
  EXPECT_EQ(rig.effect->stage(), 2);
}

// Stages 2, 5, 6 and 7 move on by themselves; 256 units a frame.
TEST(GridWaveEffect, StagesAdvanceByThemselvesAtTheirTimes) {
  const struct {
    std::int32_t stage;
    int framesBefore;  // still in the stage after these
    std::int32_t next;
    std::int32_t level;  // the level in the frame before the change
  } cases[] = {
      {2, 59, 3, 59 * 256 * 128 / 15360},
      {5, 149, 6, 256},
      {6, 10, 7, 256},
      {7, 60, 8, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    GridWaveRig rig = MakeGridWaveRig();
    const std::int32_t actor = rig.bench->AddActor(10, 8, 0);
    rig.bench->SendMessage(262, actor, 0, 0, c.stage);
    rig.bench->RunFrames(c.framesBefore);
    EXPECT_EQ(rig.effect->stage(), c.stage);
    EXPECT_EQ(rig.effect->level(), c.level);
    rig.bench->RunFrames(1);
    EXPECT_EQ(rig.effect->stage(), c.next);
  }
}

TEST(GridWaveEffect, StageSixBurstsOneLargeRingFromTheActor) {
  GridWaveRig rig = MakeGridWaveRig();
  const std::int32_t actor = rig.bench->AddActor(10, 8, 0);
  rig.bench->SendMessage(262, actor, 5, -7, 6);
  rig.bench->RunFrames(11);
  ASSERT_EQ(rig.effect->rings().LiveCount(), 1);
  const GridWaveEffect::Ring& ring = rig.effect->rings().At(0);
  const Actor& a = GridWaveActor(*rig.bench, actor);
  // The map point of the actor on the screen (no scroll), plus the offset.
  EXPECT_EQ(ring.x, 16 + a.DispPosX + 5);
  EXPECT_EQ(ring.y, 16 + a.DispPosY - 7);
  EXPECT_EQ(ring.startRadius, 16);
  EXPECT_EQ(ring.endRadius, 256);
  EXPECT_EQ(ring.innerScale, 204);
  EXPECT_EQ(ring.duration, 60u * 256);
  EXPECT_EQ(ring.fadeStart, 40u * 256);
  EXPECT_EQ(rig.effect->stage(), 7);
}

TEST(GridWaveEffect, SourcesSendRingsAndDropletsAndStageFourAddsNoSecondSet) {
  GridWaveRig rig = MakeGridWaveRig();
  rig.bench->SendMessage(262, -1, 0, 0, 3);
  EXPECT_EQ(rig.effect->sources().LiveCount(), 16);
  EXPECT_EQ(rig.effect->droplets().LiveCount(), 0);
  const std::uint32_t start = rig.bench->game().state->Time;
  rig.bench->RunFrames(1);
  // The first spot waits one frame: one ring and one droplet born now.
  ASSERT_EQ(rig.effect->rings().LiveCount(), 1);
  const GridWaveEffect::Ring& ring = rig.effect->rings().At(0);
  EXPECT_EQ(ring.x, 152);
  EXPECT_EQ(ring.y, 265);
  EXPECT_EQ(ring.startRadius, 4);
  EXPECT_EQ(ring.endRadius, 16);
  EXPECT_EQ(ring.innerScale, 204);
  EXPECT_EQ(ring.birth, start + 256);
  EXPECT_EQ(ring.duration, 30u * 256);
  EXPECT_EQ(ring.fadeStart, 20u * 256);
  ASSERT_EQ(rig.effect->droplets().LiveCount(), 1);
  EXPECT_EQ(rig.effect->droplets().At(0).birth, start + 256);
  EXPECT_EQ(rig.effect->sources().At(0).period, 0x4800u);
  EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveRingDraw), 1);

  rig.bench->SendMessage(263);
  EXPECT_EQ(rig.effect->stage(), 4);
  EXPECT_EQ(rig.effect->sources().LiveCount(), 16);
  EXPECT_EQ(rig.effect->droplets().LiveCount(), 1);
  // Rings end after their 30 frames; sources go in any other stage.
  rig.bench->RunFrames(30);
  EXPECT_EQ(rig.effect->level(), 128);
  rig.bench->SendMessage(263);
  rig.bench->RunFrames(1);
  EXPECT_EQ(rig.effect->sources().LiveCount(), 0);
}

TEST(GridWaveEffect, RingsGrowFlattenedAndFadeAfterTheirFadeStart) {
  BuildSineTable();
  const GridWaveEffect::Ring ring{100, 200, 4, 16, 204, 0, 30 * 256, 20 * 256};
  D3DTLVERTEX vertices[GridWaveEffect::kRingVertices];
  std::uint16_t indices[GridWaveEffect::kRingIndices];
  // Half-way: radius 10, inner radius 10 x 204 / 256 = 7; y is flattened to 0.8.
  GridWaveEffect::RingList(ring, 15 * 256, vertices, indices);
  EXPECT_FLOAT_EQ(vertices[0].sx, 110.0f);
  EXPECT_FLOAT_EQ(vertices[0].sy, 200.0f);
  EXPECT_FLOAT_EQ(vertices[4].sx, 100.0f);
  EXPECT_FLOAT_EQ(vertices[4].sy, 208.0f);
  EXPECT_FLOAT_EQ(vertices[8].sx, 90.0f);
  EXPECT_FLOAT_EQ(vertices[16 + 4].sy, 205.6f);
  EXPECT_FLOAT_EQ(vertices[16].sx, 107.0f);
  EXPECT_FLOAT_EQ(vertices[0].sz, 256.0f);
  EXPECT_FLOAT_EQ(vertices[0].rhw, 1.0f);
  EXPECT_EQ(vertices[3].color, 0xFFFFFFu);
  EXPECT_EQ(vertices[19].color, 0u);
  EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + 6),
            (std::vector<std::uint16_t>{0, 1, 16, 1, 17, 16}));
  EXPECT_EQ(std::vector<std::uint16_t>(indices + 90, indices + 96),
            (std::vector<std::uint16_t>{15, 0, 31, 0, 16, 31}));
  // Five frames into the ten-frame fade: (5,120 - 6,400) x 255 / 2,560 + 255 = 128.
  GridWaveEffect::RingList(ring, 25 * 256, vertices, indices);
  EXPECT_EQ(vertices[0].color, 0x808080u);
  EXPECT_EQ(vertices[16].color, 0u);
}

TEST(GridWaveEffect, StageFourFromStartAddsDropletsYoungerThanTheirLife) {
  GridWaveRig rig = MakeGridWaveRig();
  rig.bench->SendMessage(262, -1, 0, 0, 4);
  EXPECT_EQ(rig.effect->sources().LiveCount(), 16);
  // Delays of 70 and 75 frames are 17,920 units and more: not added.
  EXPECT_EQ(rig.effect->droplets().LiveCount(), 14);
}

TEST(GridWaveEffect, DropletsRiseAndFadeOverTheirLastTenFrames) {
  const struct {
    std::uint32_t age;
    std::int32_t fade;
  } fades[] = {{0, 0}, {15359, 0}, {15360, 0}, {16640, 16}, {17663, 29}, {17919, 32}};
  for (const auto& c : fades) EXPECT_EQ(GridWaveEffect::DropletFade(c.age), c.fade) << c.age;
  // From the view's top row a droplet rises 100 pixels over its life, from its bottom 200.
  EXPECT_EQ(GridWaveEffect::DropletRow(16, 0), 8);
  EXPECT_EQ(GridWaveEffect::DropletRow(16, 17920), 16 - 100 - 8);
  EXPECT_EQ(GridWaveEffect::DropletRow(336, 17920), 336 - 200 - 8);
  EXPECT_EQ(GridWaveEffect::DropletRow(176, 8960), 176 - 75 - 8);

  GridWaveRig rig = MakeGridWaveRig(GridWaveSetUp{.enable3D = false});
  rig.bench->SendMessage(262, -1, 0, 0, 3);
  rig.bench->RunFrames(1);
  ASSERT_EQ(rig.effect->droplets().LiveCount(), 1);
  rig.bench->SendMessage(263);
  rig.bench->SendMessage(263);
  rig.bench->RunFrames(68);
  EXPECT_EQ(rig.effect->droplets().LiveCount(), 1);
  rig.bench->RunFrames(2);
  EXPECT_EQ(rig.effect->droplets().LiveCount(), 0);
}

TEST(GridWaveEffect, WavesRipplesAndTheirBlendAtChosenPoints) {
  GridWaveRig rig = MakeGridWaveRig();
  // Waves at (100, 60), clock 5,120: p = 60 + trunc(0.7071 x 160) = 173, q = 128 + 13 x 127 / 95.
  EXPECT_EQ(rig.effect->Waves(100, 60, 5120), GridWaveFromHeight(GridWaveCos(145)));
  // p = 0 + 0: q = 0; and p wraps at 256 (a + b = 400 gives 282 - 256 = 26, q = 20).
  EXPECT_EQ(rig.effect->Waves(0, 0, 0), GridWaveFromHeight(GridWaveCos(0)));
  EXPECT_EQ(rig.effect->Waves(200, 200, 0), GridWaveFromHeight(GridWaveCos(26 * 128 / 160)));
  // Ripples 50 pixels from the centre (across 32 / 0.8 = 40, along 30): p = 100,
  // q = 128 + 20 x 127 / 175, height grows by (48 + 64) / 256.
  EXPECT_EQ(GridWaveEffect::Ripples(130, 232, 0, 100, 200),
            GridWaveFromHeight(std::int64_t{GridWaveCos(142)} * 112 / 256));
  // The clock runs the ripples outward: 512 units move p back by 12.
  EXPECT_EQ(GridWaveEffect::Ripples(130, 232, 512, 100, 200),
            GridWaveFromHeight(std::int64_t{GridWaveCos(88 * 128 / 80)} * 112 / 256));

  // Stage 5 half-way: half of the way from the waves to the ripples, around the actor.
  const std::int32_t actor = rig.bench->AddActor(4, 3, 0);
  Actor& a = GridWaveActor(*rig.bench, actor);
  rig.bench->SendMessage(262, actor, 2, 1, 5);
  const std::uint32_t start = rig.bench->game().state->Time;
  rig.bench->SetClock(start + 15360, 0, 0);
  const std::int32_t cx = a.DispPosX + 2;
  const std::int32_t cy = a.DispPosY + 1;
  const Displacement waves = rig.effect->Waves(300, 40, start + 15360);
  const Displacement ripples = GridWaveEffect::Ripples(300, 40, start + 15360, cx, cy);
  EXPECT_EQ(rig.effect->Displace(300, 40), (Displacement{waves.dx + (ripples.dx - waves.dx) / 2,
                                                         waves.dy + (ripples.dy - waves.dy) / 2}));
  rig.bench->SetClock(start + 30720, 0, 0);
  EXPECT_EQ(rig.effect->Displace(300, 40), GridWaveEffect::Ripples(300, 40, start + 30720, cx, cy));
}

TEST(GridWaveEffect, GridVerticesFollowTheScrollAndTheClock) {
  GridWaveRig rig = MakeGridWaveRig(GridWaveSetUp{.scrollX = 40, .scrollY = 30});
  rig.bench->SendMessage(262, -1, 0, 0, 1);
  rig.bench->SetClock(0x12345, 0, 0);
  rig.bench->RunFrames(1);
  const std::uint32_t now = rig.bench->game().state->Time;
  // mx = 8, my = 10; row 1, column 2 is map point (96, 40) on screen at (72, 26).
  const D3DTLVERTEX& v = rig.effect->gridVertices()[18 + 2];
  const Displacement d = rig.effect->Waves(96, 40, now);
  EXPECT_FLOAT_EQ(v.sx, 72.0f);
  EXPECT_FLOAT_EQ(v.sy, 26.0f);
  EXPECT_FLOAT_EQ(v.sz, 1280.0f);
  EXPECT_FLOAT_EQ(v.rhw, 1.0f);
  EXPECT_EQ(v.color, 0xFFFFFFu);
  EXPECT_NEAR(v.tu, (96 + d.dx) / 256.0, 1e-6);
  EXPECT_NEAR(v.tv, ((((now >> 9) + 20) % 256) + 20 + d.dy) / 256.0, 1e-6);
}

TEST(GridWaveEffect, TheActorAndItsFollowersBobWithoutDrifting) {
  GridWaveRig rig = MakeGridWaveRig();
  EffectBench& bench = *rig.bench;
  const std::int32_t leader = bench.AddActor(10, 8, 0);
  const std::int32_t follower = bench.AddActor(10, 8, 0, 0x4000);
  const std::int32_t other = bench.AddActor(10, 8, 0, 0x4000);
  const std::int32_t still = bench.AddActor(12, 8, 0, 0x1000);
  GridWaveActor(bench, follower).SyncActor = leader;
  GridWaveActor(bench, other).SyncActor = 99;
  bench.SendMessage(262, leader, 6, 2, 1);
  Actor& l = GridWaveActor(bench, leader);
  Actor& f = GridWaveActor(bench, follower);
  Actor& o = GridWaveActor(bench, other);
  const std::int32_t y0 = l.DispPosY;
  const std::int32_t z0 = l.DispPosZ;
  int moved = 0;
  for (int frame = 0; frame < 40; ++frame) {
    // What the actor update writes each frame for an actor that moves by itself; the follower
    // (Status 0x4000) is left as it is, like the still actor.
    l.DispPosY = y0;
    l.DispPosZ = z0;
    bench.RunFrames(1);
    const std::uint32_t now = bench.game().state->Time;
    const std::int32_t dy = rig.effect->Waves(l.DispPosX + 6, 2 + y0, now).dy;
    moved += dy != 0 ? 1 : 0;
    ASSERT_EQ(l.DispPosY, y0 - dy) << frame;
    ASSERT_EQ(l.DispPosZ, z0 + dy) << frame;
    ASSERT_EQ(f.DispPosY, y0 - dy) << frame;
    ASSERT_EQ(f.DispPosZ, z0 + dy) << frame;
    ASSERT_EQ(o.DispPosY, y0) << frame;
  }
  EXPECT_GT(moved, 10);
  // Only the followed actor's followers move; the still actor with bit 12 is not one.
  EXPECT_EQ(GridWaveActor(bench, still).DispPosY, 8 * 16);
}

// An index outside the actor table is no actor: no bobbing, no shafts, no burst, and the plain
// waves where the ripples would be.
TEST(GridWaveEffect, AStageWithoutAnActorKeepsTheWaves) {
  for (const bool viaStart : {false, true}) {
    for (const std::int32_t index : {-1, 500}) {
      SCOPED_TRACE(testing::Message() << viaStart << " " << index);
      GridWaveRig rig = MakeGridWaveRig();
      const std::int32_t lone = rig.bench->AddActor(10, 8, 0);
      const std::int32_t y0 = GridWaveActor(*rig.bench, lone).DispPosY;
      if (viaStart) {
        rig.bench->SendMessage(262, index, 0, 0, 5);
      } else {
        for (int i = 0; i < 5; ++i) rig.bench->SendMessage(263);
      }
      EXPECT_EQ(rig.effect->stage(), 5);
      rig.bench->RunFrames(20);
      EXPECT_EQ(rig.effect->Displace(100, 50),
                rig.effect->Waves(100, 50, rig.bench->game().state->Time));
      rig.bench->SendMessage(263);
      rig.bench->RunFrames(200);
      EXPECT_EQ(rig.effect->stage(), 8);
      EXPECT_EQ(rig.effect->rings().LiveCount(), 0);
      EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveShaftDraw), 0);
      EXPECT_EQ(GridWaveActor(*rig.bench, lone).DispPosY, y0);
    }
  }
}

// Offsets from a script at the ends of the range: the sums wrap instead of overflowing.
TEST(GridWaveEffect, ExtremeOffsetsFromAScriptAreHarmless) {
  for (const std::int32_t stage : {3, 5, 6}) {
    GridWaveRig rig = MakeGridWaveRig(GridWaveSetUp{.enable3D = stage != 5});
    const std::int32_t actor = rig.bench->AddActor(10, 8, 0, 0x1000);
    rig.bench->SendMessage(262, actor, INT32_MAX, INT32_MIN, stage);
    rig.bench->RunFrames(40);
    rig.bench->SendMessage(262, actor, INT32_MIN, INT32_MAX, stage + 1);
    rig.bench->RunFrames(40);
  }
}

TEST(GridWaveEffect, ShaftsShineNearTheActorWhileTheLevelIsUp) {
  GridWaveRig rig = MakeGridWaveRig();
  const std::int32_t actor = rig.bench->AddActor(10, 8, 0);
  rig.bench->SendMessage(262, actor, 0, 0, 3);
  rig.bench->RunFrames(3);
  EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveShaftDraw), 3);
  for (int i = 0; i < GridWaveEffect::kShafts; ++i) {
    const GridWaveEffect::Shaft& shaft = rig.effect->ShaftAt(i);
    EXPECT_GE(shaft.xOffset, -48);
    EXPECT_LE(shaft.xOffset, -16);
    EXPECT_GE(shaft.length, 100);
    EXPECT_LE(shaft.length, 120);
    EXPECT_GE(shaft.duration, 15360u);
    EXPECT_LE(shaft.duration, 30720u);
  }
}

int gridWaveRefusals = 0;
ScreenResult GridWaveRefusingDraw(ScreenRecord*, const PrimitiveList*) {
  ++gridWaveRefusals;
  return 1;
}

// A device that refuses a frame's lists, or a back buffer that cannot be locked, costs that
// frame's drawing only.
TEST(GridWaveEffect, ARefusedDrawOrAFailedLockCostsOneFrame) {
  GridWaveRig rig = MakeGridWaveRig();
  EffectBench& bench = *rig.bench;
  bench.SendMessage(262, -1, 0, 0, 3);
  const auto real = ScreenTable.DrawPrimitives;
  ScreenTable.DrawPrimitives = &GridWaveRefusingDraw;
  bench.RunFrames(1);
  ScreenTable.DrawPrimitives = real;
  EXPECT_GE(gridWaveRefusals, 2);  // the grid and the first ring
  EXPECT_EQ(GridWaveCount(bench.deviceLog(), kGridWaveGridDraw), 0);
  bench.RunFrames(1);
  EXPECT_EQ(GridWaveCount(bench.deviceLog(), kGridWaveGridDraw), 1);
  EXPECT_EQ(GridWaveCount(bench.deviceLog(), kGridWaveRingDraw), 1);

  // The droplet waits while the back buffer cannot be locked: it is neither drawn nor freed.
  ASSERT_EQ(rig.effect->droplets().LiveCount(), 1);
  bench.SendMessage(263);
  bench.SendMessage(263);
  bench.FailLocksOf(ScreenHandles.back);
  bench.RunFrames(80);
  EXPECT_EQ(rig.effect->droplets().LiveCount(), 1);
  bench.FailLocksOf(nullptr);
  bench.RunFrames(1);
  EXPECT_EQ(rig.effect->droplets().LiveCount(), 0);
}

struct GridWaveEmuCall {
  std::intptr_t texture;
  std::int32_t vertexCount;
  std::int32_t indexCount;
  std::int32_t shade;
  std::int32_t cull;
  std::int32_t srcBlend;
  std::int32_t destBlend;
  bool operator==(const GridWaveEmuCall&) const = default;
};
std::vector<GridWaveEmuCall> gridWaveEmuCalls;
bool GridWaveRecordingEmu(ScreenRecord*, const PrimitiveList* list) {
  gridWaveEmuCalls.push_back({list->texture, list->vertexCount, list->indexCount, list->shadeMode,
                              list->cullMode, list->srcBlend, list->destBlend});
  return true;
}

// Without the device the grid goes to the software rasteriser with the prepared picture's own
// pixels as its texture, and the rings untextured; the device sees no list of the effect.
TEST(GridWaveEffect, TheSoftwarePathHandsThePicturesPixelsToTheRasteriser) {
  GridWaveRig rig = MakeGridWaveRig(GridWaveSetUp{.enable3D = false});
  rig.bench->SendMessage(262, -1, 0, 0, 3);
  gridWaveEmuCalls.clear();
  const auto real = ScreenTable.DrawPrimitivesEmu;
  ScreenTable.DrawPrimitivesEmu = &GridWaveRecordingEmu;
  rig.bench->RunFrames(1);
  ScreenTable.DrawPrimitivesEmu = real;
  const auto soft = reinterpret_cast<std::intptr_t>(rig.effect->SoftTexture());
  ASSERT_NE(soft, 0);
  EXPECT_EQ(gridWaveEmuCalls,
            (std::vector<GridWaveEmuCall>{{soft, 324, 1734, 1, 3, 2, 1}, {0, 32, 96, 2, 3, 2, 2}}));
  EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveGridDraw), 0);
  EXPECT_EQ(GridWaveCount(rig.bench->deviceLog(), kGridWaveRingDraw), 0);
}

// The grid covers the whole view of a layered map with its texture on both paths and in both
// layouts; a software texture that is not 256 x 256 leaves the software grid out.
TEST(GridWaveEffect, BothPathsCoverTheViewWithTheTexture) {
  constexpr std::uint16_t kColour = 0x2A55;  // RGB555 (10, 18, 21)
  for (const bool rgb565 : {true, false}) {
    for (const bool device : {true, false}) {
      SCOPED_TRACE(testing::Message() << rgb565 << " " << device);
      std::uint16_t expected = 0;
      {
        GridWaveRig rig =
            MakeGridWaveRig(GridWaveSetUp{.kind = 0,
                                          .rgb565 = rgb565,
                                          .enable3D = device,
                                          .texture = GridWaveUniformTexture(256, kColour)});
        rig.bench->SendMessage(262, -1, 0, 0, 1);
        rig.bench->RunFrames(1);
        const std::vector<std::uint16_t> pixels = rig.bench->BackPixels(kGridWaveView);
        ASSERT_FALSE(pixels.empty());
        const std::uint16_t first = pixels[0];
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), first),
                  static_cast<std::ptrdiff_t>(pixels.size()));
        // Red 10 and blue 21 in either layout.
        EXPECT_EQ(first >> (rgb565 ? 11 : 10), 10);
        EXPECT_EQ(first & 31, 21);
        expected = first;
      }
      GridWaveRig small =
          MakeGridWaveRig(GridWaveSetUp{.kind = 0,
                                        .rgb565 = rgb565,
                                        .enable3D = device,
                                        .texture = GridWaveUniformTexture(128, kColour)});
      small.bench->SendMessage(262, -1, 0, 0, 1);
      small.bench->RunFrames(2);
      const std::vector<std::uint16_t> after = small.bench->BackPixels(kGridWaveView);
      const auto covered = std::count(after.begin(), after.end(), expected);
      if (device) {
        EXPECT_EQ(GridWaveCount(small.bench->deviceLog(), kGridWaveGridDraw), 2);
      } else {
        EXPECT_LT(covered, static_cast<std::ptrdiff_t>(after.size()));
      }
    }
  }
}

}  // namespace
