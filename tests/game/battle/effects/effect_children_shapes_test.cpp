#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/battle/effects/effect_children.h"
#include "game/battle/fx/ring_shape.h"
#include "game/core/base/sine_table.h"
#include "tests/game/battle/effects/children_fixture.h"

namespace childtest {
namespace {

// ---- The burst records, written out once more from the table of rows and users.

TEST(BurstRowsTest, RowsHoldTheListedValues) {
  const std::int32_t a[12][15] = {
      {-1, -1, 0, 64, 20, 0, 0, 0, 16, 72, 164, 64, 0, 50, 0},
      {-1, -1, 70, 192, 24, 0, 0, 0, 0, 32, 90, 64, 0, 50, 1},
      {-1, -1, 0, 48, 25, 0, 0, 0, 255, 128, 32, 64, 0, 50, 0},
      {-1, -1, 70, 164, 20, 164, 32, 16, 0, 0, 0, 64, 0, 50, 0},
      {-1, -1, 70, 164, 40, 0, 0, 0, 16, 32, 164, 64, 0, 50, 0},
      {-1, -1, 0, 48, 60, 0, 0, 0, 192, 192, 224, 64, 0, 50, 0},
      {-1, -1, 0, 128, 60, 255, 128, 32, 0, 0, 0, 64, 0, 50, 0},
      {272, 131, 70, 320, 20, 255, 255, 255, 0, 0, 0, 0, 0, 100, 1},
      {341, 206, 70, 128, 45, 255, 0, 128, 0, 0, 0, 20, 32, 50, 1},
      {414, 183, 70, 128, 45, 255, 0, 128, 0, 0, 0, 64, 32, 50, 1},
      {270, 105, 70, 96, 30, 255, 224, 192, 0, 0, 0, 64, 16, 75, 1},
      {271, 194, 50, 160, 60, 8653, 128, 64, 16, 64, 0, 0, 0, 100, 1},
  };
  const std::int32_t bAngles[5] = {44, 72, 99, 118, 150};
  const std::int32_t bSquash[5] = {35, 20, 40, 35, 20};
  const auto words = [](const BurstParams& row) {
    return std::vector<std::int32_t>(&row.x, &row.x + 15);
  };
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(words(kBurstRowsA[i]), std::vector<std::int32_t>(a[i], a[i] + 15)) << "A" << i;
  }
  for (int i = 0; i < 5; ++i) {
    const std::vector<std::int32_t> expected = {279, 154, 50, 160,        60, 156,        48, 8,
                                                0,   0,   0,  bAngles[i], 0,  bSquash[i], 1};
    EXPECT_EQ(words(kBurstRowsB[i]), expected) << "B" << i;
  }
  EXPECT_EQ(words(kBurstRowsB[5]),
            (std::vector<std::int32_t>{0, 0, 70, 64, 15, 64, 0, 255, 0, 0, 0, 64, 0, 50, 0}));
}

// Values worked out by hand from the curves: a 20-frame burst of radius 100 at its middle has
// grown to 0.8 and faded by 0.2 (k = 204); an implode there has shrunk to 0.8 and risen to
// k = 204 too; at the end a burst is full size and black, an implode gone and at full colour.
TEST(BurstFrameTest, CurvesPassThroughTheirThreePoints) {
  const BurstParams params{-1, -1, 50, 100, 20, 255, 128, 0, 0, 0, 255, 64, 0, 50, 0};
  struct Case {
    BurstKind kind;
    std::int32_t t;
    std::int32_t radius;
    std::int32_t inner;
    std::uint32_t outer;
    std::uint32_t innerColour;
  };
  const Case cases[] = {
      {BurstKind::kGrow, 0, 0, 0, 0xFF8000, 0x0000FF},
      {BurstKind::kGrow, 10, 80, 40, 0xCB6600, 0x0000CB},
      {BurstKind::kGrow, 20, 100, 50, 0x000000, 0x000000},
      {BurstKind::kImplode, 0, 100, 50, 0x000000, 0x000000},
      {BurstKind::kImplode, 10, 80, 40, 0xCB6600, 0x0000CB},
      {BurstKind::kImplode, 20, 0, 0, 0xFF8000, 0x0000FF},
  };
  for (const Case& c : cases) {
    const BurstFrame frame = ComputeBurstFrame(c.kind, params, 300, 200, c.t);
    SCOPED_TRACE(c.t);
    EXPECT_EQ(frame.outerRadius, c.radius);
    EXPECT_EQ(frame.innerRadius, c.inner);
    EXPECT_EQ(frame.outerColour, c.outer);
    EXPECT_EQ(frame.innerColour, c.innerColour);
    // No travel: the centre stays where it started.
    EXPECT_EQ(frame.x, 300);
    EXPECT_EQ(frame.y, 200);
    EXPECT_EQ(frame.rotation, (64 + 192) & 255);
    EXPECT_FLOAT_EQ(frame.yScale, 0.5f);
  }
}

// Between its points the fade dips below 0 (k above 256): no channel may spill into the next.
TEST(BurstFrameTest, ColoursNeverSpillIntoTheNextChannel) {
  const BurstParams params{0, 0, 50, 100, 64, 255, 255, 255, 255, 255, 255, 0, 0, 100, 0};
  for (std::int32_t t = 0; t <= 64; ++t) {
    EXPECT_LE(ComputeBurstFrame(BurstKind::kGrow, params, 0, 0, t).outerColour, 0xFFFFFFu);
    EXPECT_LE(ComputeBurstFrame(BurstKind::kImplode, params, 0, 0, t).outerColour, 0xFFFFFFu);
  }
}

// The textured ring starts as a thin circle, thickens as it shrinks, is white and turns one
// step a frame; its centre travels with the size.
TEST(BurstFrameTest, TexturedRingThickensTurnsAndTravels) {
  BuildSineTable();
  BurstParams params = kBurstRowsA[11];
  params.travel = 40;
  params.angle = 0;
  const BurstFrame start = ComputeBurstFrame(BurstKind::kTextured, params, 271, 194, 0);
  EXPECT_EQ(start.outerRadius, 160);
  EXPECT_EQ(start.innerRadius, 160);
  EXPECT_EQ(start.x, 311);
  EXPECT_EQ(start.y, 194);
  EXPECT_EQ(start.rotation, 192);
  EXPECT_EQ(start.outerColour, 0xFFFFFFu);
  const BurstFrame middle = ComputeBurstFrame(BurstKind::kTextured, params, 271, 194, 30);
  EXPECT_EQ(middle.outerRadius, 128);
  // 128 x (100 - 0.2 x 50) / 100.
  EXPECT_EQ(middle.innerRadius, 115);
  EXPECT_EQ(middle.x, 271 + 32);
  EXPECT_EQ(middle.rotation, 222);
  EXPECT_EQ(ComputeBurstFrame(BurstKind::kTextured, params, 271, 194, 60).rotation, 252);
}

// ---- The children on a running battle.

EffectHandler BurstHandlerOf(BurstKind kind) {
  switch (kind) {
    case BurstKind::kGrow:
      return &BattleEffects::BurstChild;
    case BurstKind::kImplode:
      return &BattleEffects::ImplodeChild;
    case BurstKind::kTextured:
      return &BattleEffects::TexturedBurstChild;
  }
  return nullptr;
}

// A burst of no length ends on its first call with nothing drawn; one of a single frame draws
// on two frames (t = 0 and 1) with finite corners and ends on the third, giving its block back.
TEST_F(ChildrenTest, BurstsOfZeroAndOneFrame) {
  const BurstKind kinds[] = {BurstKind::kGrow, BurstKind::kImplode, BurstKind::kTextured};
  const std::uint32_t heapBefore = HeapFreeBytes();
  for (const BurstKind kind : kinds) {
    for (const std::int32_t duration : {0, 1}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << " duration " << duration);
      BurstParams params = kind == BurstKind::kTextured ? kBurstRowsA[11] : kBurstRowsA[4];
      params.duration = duration;
      params.travel = 10;
      EffectActor& child = SpawnBurst(BurstHandlerOf(kind), params, 200, 150);
      std::vector<int> drawn;
      for (int frame = 1; frame <= 4; ++frame) {
        Frame();
        const FxPrim* prim = Overlay(0);
        if (prim != nullptr && prim->visible != 0) {
          drawn.push_back(frame);
          for (std::int32_t v = 0; v < prim->list.vertexCount; ++v) {
            EXPECT_TRUE(std::isfinite(prim->list.vertices[v].sx));
            EXPECT_TRUE(std::isfinite(prim->list.vertices[v].sy));
          }
        }
      }
      EXPECT_EQ(drawn, (duration == 0 ? std::vector<int>{} : std::vector<int>{1, 2}));
      EXPECT_FALSE(Running(child));
      EXPECT_EQ(OverlayCount(), 0);
      EXPECT_EQ(HeapFreeBytes(), heapBefore);
      Engine().FreeTree(&child);
      for (EffectActor*& slot : Root().children) slot = nullptr;
    }
  }
}

// A record whose x and y are -1 is drawn on the child's start point; a fixed point otherwise.
// With travel 0 the ring stays centred there all its life.
TEST_F(ChildrenTest, BurstCentreComesFromTheRecordOrTheStartPoint) {
  struct Case {
    BurstParams params;
    std::int32_t x;
    std::int32_t y;
  };
  BurstParams fixed = kBurstRowsA[7];
  const Case cases[] = {{kBurstRowsA[0], 120, 90}, {kBurstRowsA[3], 120, 90}, {fixed, 272, 131}};
  for (const Case& c : cases) {
    EffectActor& child = SpawnBurst(&BattleEffects::BurstChild, c.params, 120, 90);
    for (std::int32_t t = 0; t <= c.params.duration; ++t) {
      Frame();
      const auto* ring = static_cast<const RingShape*>(Overlay(0));
      ASSERT_NE(ring, nullptr);
      // The outer ring's points lie around the centre: opposite points average to it.
      const std::int32_t n = ring->segments;
      const D3DTLVERTEX& right = ring->vertices[0];
      const D3DTLVERTEX& left = ring->vertices[n / 2];
      EXPECT_NEAR((right.sx + left.sx) / 2, c.x, 0.5) << t;
      EXPECT_NEAR((right.sy + left.sy) / 2, c.y, 0.5) << t;
    }
    Frame();
    EXPECT_FALSE(Running(child));
    EXPECT_EQ(OverlayCount(), 0);
    Engine().FreeTree(&child);
    for (EffectActor*& slot : Root().children) slot = nullptr;
  }
}

// A parent that frees a burst child before it ended takes its ring off the screen and gives
// the block back.
TEST_F(ChildrenTest, FreeingARunningBurstReleasesItsRing) {
  const std::uint32_t heapBefore = HeapFreeBytes();
  EffectActor& child = SpawnBurst(&BattleEffects::ImplodeChild, kBurstRowsA[4], 100, 100);
  Frame();
  Frame();
  EXPECT_EQ(OverlayCount(), 1);
  EXPECT_LT(HeapFreeBytes(), heapBefore);
  Engine().FreeTree(&child);
  EXPECT_EQ(OverlayCount(), 0);
  EXPECT_EQ(HeapFreeBytes(), heapBefore);
}

// A burst that finds the heap full ends on its first call and draws nothing.
TEST_F(ChildrenTest, BurstWithoutAHeapBlockEndsAtOnce) {
  std::vector<void*> taken;
  while (void* block = EffectHeap.Alloc(2048)) taken.push_back(block);
  EffectActor& child = SpawnBurst(&BattleEffects::BurstChild, kBurstRowsA[0], 100, 100);
  Frame();
  EXPECT_FALSE(Running(child));
  EXPECT_EQ(OverlayCount(), 0);
  for (void* block : taken) EffectHeap.Free(block);
}

// Glides: the position after each frame of a 4-frame glide. A rise on the spot keeps its
// height until the end; y and z changing together move both along.
TEST_F(ChildrenTest, GlidesMoveAlongAndPauseAtTheEnd) {
  struct Case {
    const char* name;
    std::int32_t from[3];
    std::int32_t to[3];
    std::vector<std::vector<std::int32_t>> path;  // x, y, z after frames 1..5
  };
  const Case cases[] = {
      {"rise on the spot",
       {32, 48, 0},
       {32, 48, 64},
       {{32, 48, 0}, {32, 48, 0}, {32, 48, 0}, {32, 48, 0}, {32, 48, 64}}},
      {"y and z",
       {0, 0, 0},
       {64, 32, 64},
       {{0, 0, 0}, {16, 8, 16}, {32, 16, 32}, {48, 24, 48}, {64, 32, 64}}},
      {"flat",
       {64, 0, 16},
       {0, 0, 16},
       {{64, 0, 16}, {48, 0, 16}, {32, 0, 16}, {16, 0, 16}, {0, 0, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectActor& child = Spawn(&BattleEffects::GlideChild, 4);
    child.move.fromX = c.from[0];
    child.move.fromY = c.from[1];
    child.move.fromZ = c.from[2];
    child.move.toX = c.to[0];
    child.move.toY = c.to[1];
    child.move.toZ = c.to[2];
    for (std::size_t frame = 0; frame < c.path.size(); ++frame) {
      Frame();
      const Actor& self = child.actor;
      EXPECT_EQ((std::vector<std::int32_t>{self.DispPosX, self.DispPosY, self.DispPosZ}),
                c.path[frame])
          << "frame " << frame + 1;
      EXPECT_NE(self.Status & kEffectMoving, 0);
      const bool last = frame + 1 == c.path.size();
      EXPECT_EQ(Engine().AnyChildBusy(Root()), !last);
      EXPECT_EQ(child.phase, last ? 0 : 1);
    }
    // Paused, the glide is no longer called: it stays where it ended.
    Frame();
    EXPECT_EQ(child.actor.DispPosX, c.to[0]);
    EXPECT_NE(child.flags & kEffectPaused, 0);
    Engine().FreeTree(&child);
    for (EffectActor*& slot : Root().children) slot = nullptr;
  }
}

// A flash of 256 clock units fills the view for one frame, then turns off and leaves the
// colour at white.
TEST_F(ChildrenTest, FlashOfOneFrame) {
  Game& game = *Game::Instance();
  game.screenFlashColour = 0x1234;
  EffectActor& child = Spawn(&BattleEffects::FlashChild, 99, 256);
  std::vector<int> on;
  for (int frame = 1; frame <= 4; ++frame) {
    Frame();
    if (game.screenFlash != 0) on.push_back(frame);
    EXPECT_EQ(game.screenFlashColour, 0x7FFF);
  }
  EXPECT_EQ(on, std::vector<int>{1});
  EXPECT_NE(child.flags & kEffectPaused, 0);
  EXPECT_FALSE(Engine().AnyChildBusy(Root()));
}

// A parent that frees its flash child while the flash is still on takes the flash away too.
TEST_F(ChildrenTest, FreeingAFlashStillOnTurnsItOff) {
  Game& game = *Game::Instance();
  EffectActor& child = Spawn(&BattleEffects::FlashChild, 0, 256 * 10);
  Frame();
  Frame();
  ASSERT_EQ(game.screenFlash, 1);
  Engine().FreeTree(&child);
  EXPECT_EQ(game.screenFlash, 0);
  EXPECT_EQ(game.screenFlashColour, 0x7FFF);
}

}  // namespace
}  // namespace childtest

namespace childtest {
namespace {

// The spray sounds once, on the frame its own clock is exactly 12,800 (the 50th), and ends
// after 120 frames giving its block back.
TEST_F(ChildrenTest, SpraySoundsAtFiftyFramesAndEndsAfter120) {
  const std::uint32_t heapBefore = HeapFreeBytes();
  EffectActor& child = Spawn(&BattleEffects::SparkSprayChild, 300, 200);
  std::vector<int> sounds;
  int ended = -1;
  for (int frame = 1; frame <= 130 && ended < 0; ++frame) {
    attacktest::PlayedSounds().clear();
    Frame();
    if (CountOf(attacktest::PlayedSounds(), 0x713C) != 0) sounds.push_back(frame);
    if (!Running(child)) ended = frame;
    if (ended < 0) {
      EXPECT_EQ(OverlayCount(), 1);
    }
  }
  EXPECT_EQ(sounds, std::vector<int>{50});
  // Own clock 121 x 256 is the first above 30,720.
  EXPECT_EQ(ended, 121);
  EXPECT_EQ(OverlayCount(), 0);
  EXPECT_EQ(HeapFreeBytes(), heapBefore);
}

// Under a deferred root the clock moves by the game time since the last deferred tick; one
// that steps over 12,800 plays no sound.
TEST_F(ChildrenTest, SprayUnderADeferredRootThatStepsOverTheMarkIsSilent) {
  Engine().SetDeferred(&Root());
  EffectActor& child = Spawn(&BattleEffects::SparkSprayChild, 300, 200);
  Game& game = *Game::Instance();
  attacktest::PlayedSounds().clear();
  bool passed = false;
  for (int frame = 0; frame < 2000 && Running(child); ++frame) {
    game.frameCounterA += 300;
    game.state->Time += 300;
    Engine().TickDeferred();
    passed = passed || child.clock > 12800;
    EXPECT_NE(child.clock, 12800u);
  }
  EXPECT_TRUE(passed);
  EXPECT_FALSE(Running(child));
  EXPECT_EQ(CountOf(attacktest::PlayedSounds(), 0x713C), 0);
}

// The bloom waits 70 frames, grows to a 40-pixel square centred on its point over 30 frames,
// holds it 60 frames, then shrinks it away over 240.
TEST_F(ChildrenTest, BloomGrowsHoldsAndShrinks) {
  const std::uint32_t heapBefore = HeapFreeBytes();
  EffectActor& child = Spawn(&BattleEffects::SpriteBloomChild, 200, 100);
  struct Square {
    int frame;
    float left;
    float top;
    float side;
  };
  std::vector<Square> seen;
  std::vector<int> sounds;
  int ended = -1;
  for (int frame = 1; frame <= 500 && ended < 0; ++frame) {
    attacktest::PlayedSounds().clear();
    Frame();
    if (CountOf(attacktest::PlayedSounds(), 0x713B) != 0) sounds.push_back(frame);
    if (!Running(child)) {
      ended = frame;
      break;
    }
    if (const FxPrim* prim = Overlay(0); prim != nullptr && prim->visible != 0) {
      const D3DTLVERTEX* v = prim->list.vertices;
      seen.push_back({frame, v[0].sx, v[0].sy, v[1].sx - v[0].sx});
    }
  }
  EXPECT_EQ(sounds, std::vector<int>{71});
  const auto at = [&seen](int frame) {
    for (const Square& square : seen) {
      if (square.frame == frame) return square;
    }
    return Square{-1, 0, 0, 0};
  };
  // Growing: e = 0, 15, 30 from frame 71.
  const Square grow[] = {{71, 200, 100, 0}, {86, 190, 90, 20}, {101, 180, 80, 40}};
  // Shrinking from frame 162 (hold of 60 after frame 102): e = 0, 120, 240.
  const Square shrink[] = {{162, 180, 80, 40}, {282, 190, 90, 20}, {402, 200, 100, 0}};
  for (const Square& expected : {grow[0], grow[1], grow[2], shrink[0], shrink[1], shrink[2]}) {
    const Square got = at(expected.frame);
    EXPECT_EQ(got.frame, expected.frame);
    EXPECT_FLOAT_EQ(got.left, expected.left) << expected.frame;
    EXPECT_FLOAT_EQ(got.top, expected.top) << expected.frame;
    EXPECT_FLOAT_EQ(got.side, expected.side) << expected.frame;
  }
  // Nothing drawn before frame 71; the full square stays during the hold.
  EXPECT_EQ(seen.front().frame, 71);
  EXPECT_FLOAT_EQ(at(130).side, 40);
  EXPECT_EQ(ended, 403);
  EXPECT_EQ(OverlayCount(), 0);
  EXPECT_EQ(HeapFreeBytes(), heapBefore);
}

// The flare keeps its three shapes up to own clock 15,360 and gives all three back at the
// first call past it.
TEST_F(ChildrenTest, FlareReleasesItsThreeShapesAtItsEnd) {
  const std::uint32_t heapBefore = HeapFreeBytes();
  EffectActor& child = Spawn(&BattleEffects::FlareChild, 320, 180);
  int ended = -1;
  for (int frame = 1; frame <= 70; ++frame) {
    Frame();
    if (!Running(child)) {
      ended = frame;
      break;
    }
    EXPECT_EQ(OverlayCount(), 3) << frame;
    EXPECT_EQ(HeapFreeBytes(), heapBefore - 5816 - 2 * 992) << frame;
  }
  EXPECT_EQ(ended, 61);
  EXPECT_EQ(OverlayCount(), 0);
  EXPECT_EQ(HeapFreeBytes(), heapBefore);
}

// Children that find no room in the heap end on their first call and leave nothing behind;
// a flare that gets only some of its shapes gives them back.
TEST_F(ChildrenTest, ChildrenWithoutRoomEndAtOnce) {
  // Room for one spinning ring only.
  void* taken = EffectHeap.Alloc(HeapFreeBytes() - 992);
  ASSERT_NE(taken, nullptr);
  const std::uint32_t heapBefore = HeapFreeBytes();
  ASSERT_EQ(heapBefore, 992u);
  const EffectHandler handlers[] = {&BattleEffects::SparkSprayChild, &BattleEffects::FlareChild,
                                    &BattleEffects::BurstChild};
  for (const EffectHandler handler : handlers) {
    EffectActor& child = handler == &BattleEffects::BurstChild
                             ? SpawnBurst(handler, kBurstRowsA[0], 10, 10)
                             : Spawn(handler, 10, 10);
    Frame();
    EXPECT_FALSE(Running(child));
    EXPECT_EQ(OverlayCount(), 0);
    EXPECT_EQ(HeapFreeBytes(), heapBefore);
  }
  EffectHeap.Free(taken);
}

// A flare that gets its sparks and first ring but not the second gives both back and ends.
TEST_F(ChildrenTest, FlareWithoutRoomForItsSecondRingGivesTheOthersBack) {
  void* taken = EffectHeap.Alloc(HeapFreeBytes() - 5816 - 992);
  ASSERT_NE(taken, nullptr);
  const std::uint32_t heapBefore = HeapFreeBytes();
  EffectActor& child = Spawn(&BattleEffects::FlareChild, 10, 10);
  Frame();
  EXPECT_FALSE(Running(child));
  EXPECT_EQ(OverlayCount(), 0);
  EXPECT_EQ(HeapFreeBytes(), heapBefore);
  EffectHeap.Free(taken);
}

// The flare's rings move only inside their windows of the own clock: the first while it is
// below 5,632 (frames 1..21), the second while it is in 938 < clock <= 7,849 (frames 4..30),
// starting at radius 16; the sparks move every frame.
TEST_F(ChildrenTest, FlareRingsMoveOnlyInsideTheirWindows) {
  Spawn(&BattleEffects::FlareChild, 320, 180);
  std::vector<std::vector<float>> before(3);
  std::vector<std::vector<int>> moved(3);
  for (int frame = 1; frame <= 40; ++frame) {
    Frame();
    for (int k = 0; k < 3; ++k) {
      const FxPrim* prim = Overlay(k);
      ASSERT_NE(prim, nullptr);
      std::vector<float> now;
      if (prim->visible != 0) {
        for (std::int32_t v = 0; v < prim->list.vertexCount; ++v) {
          now.push_back(prim->list.vertices[v].sx);
          now.push_back(prim->list.vertices[v].sy);
        }
      }
      if (now != before[k]) moved[k].push_back(frame);
      before[k] = now;
    }
  }
  const auto span = [](int first, int last) {
    std::vector<int> frames;
    for (int f = first; f <= last; ++f) frames.push_back(f);
    return frames;
  };
  EXPECT_EQ(moved[0], span(1, 40));
  EXPECT_EQ(moved[1].front(), 1);
  EXPECT_EQ(moved[1].back(), 21);
  EXPECT_EQ(moved[2].front(), 4);
  // Its radii at frame 30 (sine entry 62) round to those of frame 29 (entry 60): 159 and 31.
  EXPECT_EQ(moved[2].back(), 29);
}

}  // namespace
}  // namespace childtest
