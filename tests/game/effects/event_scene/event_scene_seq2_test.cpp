// The event scene's camera flight driven directly on the effect bench: its start, the picture
// view's rectangles, the stars, the spheres, the falling mesh, the curtain, and what it keeps.

#include "game/effects/event_scene/event_scene_seq2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "host/random.h"
#include "tests/game/effects/event_scene/event_scene_seq2_fixture.h"
#include "tools/sample_data/sample_event_scene2.h"

namespace {

using qrvtest::EffectBench;
using seq2test::FlightData;
using seq2test::FlightListSpy;
using seq2test::FlightOptions;
using seq2test::FlightSphere;

// Plays the scripted camera flight on a bench and checks the sequence's state, the captured draw
// lists and the pixels of the back surface. Seq2Run holds a bench and a sequence: Start comes
// first, then Frame turns a frame number into a clock value and passes it to DrawBeforeMap and
// DrawLast. Picture rectangles and stars are judged after both calls, while the sphere, falling
// mesh and curtain tests call DrawLast alone. Movement is measured against the height of the frame
// before, so star tests draw one frame to set that height and judge the next.
constexpr std::uint32_t kSeq2Clock = 0x10000;
// The picture is 512 x 320 with its corner at (16, 16) on the back surface. Its centre there is
// (16 + 256, 16 + 160) = (272, 176), the point from which streaks are measured below.
constexpr RECT kSeq2View{16, 16, 528, 336};

// A frame lasts 512 clock units, so t = 1.5 gives 0x10000 + 768. The half frames used below
// convert without rounding, as each is 256 units.
std::uint32_t Seq2At(float t) { return kSeq2Clock + static_cast<std::uint32_t>(t * 512); }

// Members are built in the order they are declared, so the bench is up before the sequence is
// created and is torn down after it. Swapping the two members would break that.
struct Seq2Run {
  explicit Seq2Run(const FlightData& data, bool enable3D = true, bool rgb565 = true)
      : bench(FlightOptions(data, enable3D, rgb565)),
        sequence(std::make_unique<EventSceneSequence2>()) {}
  void Start() { sequence->Start(kSeq2Clock); }
  // Both halves of a frame get the same moment and the same start clock. Frame numbers may jump or
  // repeat between calls, and the tests rely on that to reach a moment directly.
  void Frame(float t) {
    sequence->DrawBeforeMap(Seq2At(t), kSeq2Clock);
    sequence->DrawLast(Seq2At(t), kSeq2Clock);
  }
  // Copies the values out as left, top, right and bottom, so a saved rectangle keeps its numbers
  // when a later frame changes the game's.
  std::vector<std::int32_t> Rect() {
    const std::int32_t* r = bench.game().pictureRect;
    return {r[0], r[1], r[2], r[3]};
  }
  EffectBench bench;
  std::unique_ptr<EventSceneSequence2> sequence;
};

// Infinities and NaNs come from dividing by a depth at or near zero, which is what the callers
// look for. No lists, or lists without vertices, count as finite, so a caller that needs something
// drawn must check that separately.
bool Seq2AllFinite(const std::vector<FlightListSpy::List>& lists) {
  for (const auto& list : lists) {
    for (const D3DTLVERTEX& v : list.vertices) {
      if (!std::isfinite(v.sx) || !std::isfinite(v.sy) || !std::isfinite(v.sz) ||
          !std::isfinite(v.rhw) || !std::isfinite(v.tu) || !std::isfinite(v.tv)) {
        return false;
      }
    }
  }
  return true;
}

// The shade mode tells apart lists that share an entry point: in these tests the spheres and the
// falling mesh use 1, the curtain and the streaks 2. The matches are copied, so they survive a
// later clear of the spy, and they keep the order of drawing.
std::vector<FlightListSpy::List> Seq2Lists(const FlightListSpy& spy, const char* entry,
                                           std::int32_t shade) {
  std::vector<FlightListSpy::List> out;
  for (const auto& list : spy.lists) {
    if (list.entry == entry && list.head.shadeMode == shade) out.push_back(list);
  }
  return out;
}

TEST(Seq2StartTest, OpensThePictureViewAndSeeds256Stars) {
  FlightData data;
  // Equal heights make the camera stand still, so 40 is both the start height and the last height
  // after Start.
  data.fromHeight = data.toHeight = 40;
  Seq2Run run(data);
  EXPECT_EQ(run.bench.game().pictureView, nullptr);
  run.Start();
  EXPECT_NE(run.bench.game().pictureView, nullptr);
  EXPECT_EQ(run.sequence->Stars().LiveCount(), 256);
  EXPECT_FLOAT_EQ(run.sequence->StartHeight(), 40.0f);
  EXPECT_EQ(run.sequence->LastHeight(), 40);
  // Every seeded star lies in front of the camera within the far bound of its projection.
  for (const Star& star : run.sequence->Stars().Pool()) {
    // Depth is negative in front of the camera, so a star at z = -960 has depth -1000. The
    // position is projected with a factor of 80, and the extra 1 in the bound absorbs rounding.
    const float depth = star.z - 40.0f;
    ASSERT_LT(depth, -1.0f);
    const float px = 80 * star.x / depth;
    const float py = 80 * star.y / depth;
    EXPECT_LE(-depth, StarField::FarBound(px, py) + 1.0f);
  }
}

TEST(Seq2StartTest, ImpactPointsDownForALeaderOnTheViewCentre) {
  FlightData data;
  Seq2Run run(data);
  const std::int32_t leader = run.bench.AddActor(10, 10, 0);
  Actor& actor = *run.bench.game().actors[leader];
  actor.DispPosX = 240;  // + 16 is the view centre's 256
  actor.DispPosY = 144;
  run.Start();
  ASSERT_EQ(run.sequence->ImpactCount(), 1);
  const FlightImpact& impact = run.sequence->Impact(0);
  // With the leader on the centre the offset has no length to divide by, so the direction falls
  // back to (0, 1), straight down. The scale is then 100 / 1, which puts z at -100.
  EXPECT_FLOAT_EQ(impact.dx, 0);
  EXPECT_FLOAT_EQ(impact.dy, 1);
  EXPECT_FLOAT_EQ(impact.x, 0);
  EXPECT_FLOAT_EQ(impact.depth, 160);
  EXPECT_FLOAT_EQ(impact.z, -100);

  // A leader 30 right and 40 down: k = 100 / 50.
  actor.DispPosX = 270;
  actor.DispPosY = 184;
  // Starting again works the impact out afresh from the leader's current position. The offset (30,
  // 40) has length 50 and k = 2, so x = 30 x 2 = 60 and z = -40 x 2 = -80. The depth is 1.6 times
  // 80 = 128, in the same proportion as 160 to 100 above.
  run.Start();
  const FlightImpact& moved = run.sequence->Impact(0);
  EXPECT_FLOAT_EQ(moved.x, 60);
  EXPECT_FLOAT_EQ(moved.depth, 128);
  EXPECT_FLOAT_EQ(moved.z, -80);
  EXPECT_FLOAT_EQ(moved.dx, 30);
  EXPECT_FLOAT_EQ(moved.dy, 40);
}

TEST(Seq2PictureViewTest, CameraRectangleIsTheWholePictureAtThirteenAndNarrows) {
  struct Case {
    float f;
    std::int32_t rect[4];
  };
  // Half the width is 256 x f / 13 and half the height 160 x f / 13, both cut to whole pixels
  // around (256, 160). For f = 1 they are 19 and 12, giving 237 to 275 and 148 to 172. At f = 0
  // the rectangle is empty but still sits on the centre.
  const Case cases[] = {
      {13, {0, 0, 512, 320}},
      {6.5f, {128, 80, 384, 240}},
      {1, {237, 148, 275, 172}},
      {0, {256, 160, 256, 160}},
  };
  for (const Case& c : cases) {
    std::int32_t rect[4];
    EventSceneSequence2::CameraRect(c.f, rect);
    EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4),
              std::vector<std::int32_t>(c.rect, c.rect + 4))
        << "f = " << c.f;
  }

  // On the bench: the camera falls from 40 to 27 over 300 frames; f = 13 at the start.
  FlightData data;
  data.fromHeight = 40;
  data.toHeight = 27;
  Seq2Run run(data);
  run.Start();
  run.Frame(0);
  EXPECT_EQ(run.Rect(), (std::vector<std::int32_t>{0, 0, 512, 320}));
  // Halfway through the fall the camera is at 33.5, which is 6.5 above its end height of 27, so
  // the rectangle has half its full size.
  run.Frame(150);
  EXPECT_EQ(run.Rect(), (std::vector<std::int32_t>{128, 80, 384, 240}));
}

TEST(Seq2PictureViewTest, ShakeRectanglesAndNothingFromSixty) {
  struct Case {
    float x;
    std::int32_t rect[4];
  };
  // The even moments here trim the right edge and the odd ones the left, so the picture jumps from
  // side to side. The trimmed strip shrinks from 32 pixels to 16 at x = 30 and 2 at x = 59, while
  // top and bottom stay put.
  const Case cases[] = {
      {0, {0, 0, 480, 320}},
      {1, {32, 0, 512, 320}},
      {30, {0, 0, 496, 320}},
      {59, {2, 0, 512, 320}},
  };
  FlightData data;
  data.cameraFrames = 100;
  Seq2Run run(data);
  run.Start();
  for (const Case& c : cases) {
    std::int32_t rect[4];
    EventSceneSequence2::ShakeRect(c.x, rect);
    EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4),
              std::vector<std::int32_t>(c.rect, c.rect + 4))
        << "x = " << c.x;
    // The shake's own count x starts two frames after the camera track ends, so x = 0 falls on
    // frame 102 of a track of 100.
    run.Frame(100 + 2 + c.x);
    EXPECT_EQ(run.Rect(), std::vector<std::int32_t>(c.rect, c.rect + 4)) << "x = " << c.x;
  }
  // Between the flight's end and the shake the whole picture shows.
  run.Frame(101);
  EXPECT_EQ(run.Rect(), (std::vector<std::int32_t>{0, 0, 512, 320}));
  run.Frame(100 + 2 + 59);
  // The rectangle of x = 59 is kept as the reference. From x = 60 on the frames must leave it
  // alone, neither moving it nor resetting it to the whole picture.
  const std::vector<std::int32_t> last = run.Rect();
  run.Frame(100 + 2 + 60);
  run.Frame(100 + 2 + 200);
  EXPECT_EQ(run.Rect(), last);
}

TEST(Seq2StarsTest, AStandingCameraBirthsNothingAndRedrawsTheStars) {
  FlightData data;
  data.fromHeight = data.toHeight = 40;
  Seq2Run run(data, false);
  run.Start();
  const std::int32_t live = run.sequence->Stars().LiveCount();
  run.Frame(10);
  EXPECT_EQ(run.sequence->Stars().LiveCount(), live);
  // The software path plots stars as pixels, so two equal pictures show that the stars were
  // redrawn in the same places although no height changed.
  const std::vector<std::uint16_t> first = run.bench.BackPixels(kSeq2View);
  run.Frame(11);
  EXPECT_EQ(run.bench.BackPixels(kSeq2View), first);
  std::int32_t white = 0;
  for (std::uint16_t p : first) white += p == 0xFFFF ? 1 : 0;
  // Two black pictures would also be equal, so a fair number of white pixels must be present.
  EXPECT_GT(white, 100);
}

TEST(Seq2StarsTest, ARisingCameraAddsAdvancingStarsAndAFallingOneStreaks) {
  for (const bool enable3D : {false, true}) {
    SCOPED_TRACE(enable3D ? "device" : "software");
    // Rising 600 over 300 frames: 2 a frame, n = 1 star a frame.
    FlightData rising;
    rising.fromHeight = 0;
    rising.toHeight = 600;
    {
      Seq2Run run(rising, enable3D);
      run.Start();
      FlightListSpy spy;
      // The first frame settles the previous height; the next one then sees a step of exactly one
      // frame, 2 units upwards.
      run.Frame(0);
      // Without the seeded stars (some of which the rising camera leaves behind) the one
      // new star is all there is.
      run.sequence->Stars().Clear();
      run.Frame(1);
      EXPECT_EQ(run.sequence->Stars().LiveCount(), 1);
      // A rising camera must not draw streaks, and shade mode 2 keeps other kinds of line list out
      // of the check.
      EXPECT_TRUE(Seq2Lists(spy, "DrawLines", 2).empty());
    }
    // Falling: n < 0 gives streaks, lines on the device path, single white pixels otherwise.
    FlightData falling;
    falling.fromHeight = 600;
    falling.toHeight = 0;
    Seq2Run run(falling, enable3D);
    run.Start();
    FlightListSpy spy;
    run.Frame(0);
    run.Frame(1);
    // Taken from both frames; the last list belongs to the later one, where the camera has moved 2
    // units down.
    const auto lines = Seq2Lists(spy, "DrawLines", 2);
    if (enable3D) {
      ASSERT_FALSE(lines.empty());
      const auto& list = lines.back();
      EXPECT_TRUE(list.use3D);
      EXPECT_EQ(list.head.cullMode, 1);
      EXPECT_EQ(list.head.srcBlend, 5);
      EXPECT_EQ(list.head.destBlend, 6);
      EXPECT_EQ(list.head.indexCount, 0);
      // There are no indices, so vertices are used two by two and an odd count would leave a line
      // without its end.
      EXPECT_EQ(list.head.vertexCount % 2, 0);
      // The first vertex of a pair is the tail, with alpha 0, and the second the head, with alpha
      // 255. Both are white, so the line fades out towards its tail.
      EXPECT_EQ(list.vertices[0].color, 0x00FFFFFFu);
      EXPECT_EQ(list.vertices[1].color, 0xFFFFFFFFu);
    } else {
      EXPECT_TRUE(lines.empty());
      std::int32_t white = 0;
      for (std::uint16_t p : run.bench.BackPixels(kSeq2View)) white += p == 0xFFFF ? 1 : 0;
      EXPECT_GT(white, 0);
    }
  }
}

TEST(Seq2StarsTest, ABackSurfaceThatCannotBeLockedShowsNoStars) {
  FlightData data;
  data.fromHeight = data.toHeight = 40;
  data.sphereFrames = 0;  // the spheres go through the screen library, which locks on its own
  Seq2Run run(data, false);
  run.Start();
  run.Frame(1);
  LockInfo lock{};
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
  // Filled row by row because the pitch, counted here in 16-bit pixels, may be larger than the
  // width.
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    std::fill(lock.bits + y * lock.pitch, lock.bits + y * lock.pitch + lock.width, 0x1234);
  }
  ScreenTable.Unlock(&lock);
  const std::vector<std::uint16_t> filled = run.bench.BackPixels(kSeq2View);
  // While locking fails, the frames must leave the fill as it is and keep all the stars alive.
  // Handing over a null surface afterwards lifts the failure, and frame 4 shows the stars again.
  run.bench.FailLocksOf(ScreenHandles.back);
  run.Frame(2);
  run.Frame(3);
  run.bench.FailLocksOf(nullptr);
  EXPECT_EQ(run.bench.BackPixels(kSeq2View), filled);
  EXPECT_EQ(run.sequence->Stars().LiveCount(), 256);
  run.Frame(4);
  EXPECT_NE(run.bench.BackPixels(kSeq2View), filled);
}

TEST(Seq2StarsTest, EarlyStreakTailsLieBehindTheirHeads) {
  // The camera falls at t = 100, where the length's curve would be negative.
  FlightData data;
  data.fromHeight = 600;
  data.toHeight = 0;
  Seq2Run run(data, true);
  run.Start();
  FlightListSpy spy;
  // Frame 99 sets the previous height, so the streaks of frame 100 come from a single frame's
  // fall.
  run.Frame(99);
  run.Frame(100);
  const auto lines = Seq2Lists(spy, "DrawLines", 2);
  ASSERT_FALSE(lines.empty());
  std::int32_t pairs = 0;
  for (const auto& list : lines) {
    for (std::size_t i = 0; i + 1 < list.vertices.size(); i += 2) {
      const D3DTLVERTEX& tail = list.vertices[i];
      const D3DTLVERTEX& head = list.vertices[i + 1];
      // Reach is the distance from the view centre at (272, 176). A streak points outwards, so its
      // tail may not be further out than its head; with a negative length the two would change
      // places. The 1e-3 allows for rounding.
      const float tailReach = std::hypot(tail.sx - 272, tail.sy - 176);
      const float headReach = std::hypot(head.sx - 272, head.sy - 176);
      EXPECT_LE(tailReach, headReach + 1e-3f);
      ++pairs;
    }
  }
  // Without at least one pair the loop above would have compared nothing.
  EXPECT_GT(pairs, 0);
  EXPECT_FLOAT_EQ(StarField::StreakLength(100), 20);
}

TEST(Seq2SpheresTest, CullingAtlasQuartersAndTheRing) {
  FlightData data;
  // Nodes 0..5; node 1 stands behind the camera and is never drawn; node 4 is hidden.
  data.spheres = {{-100, -400, 0}, {0, 50, 0},         {100, -400, 0},
                  {0, -400, 60},   {0, -400, 0, true}, {0, -400, -60}};
  for (const bool enable3D : {false, true}) {
    SCOPED_TRACE(enable3D ? "device" : "software");
    Seq2Run run(data, enable3D);
    run.Start();
    FlightListSpy spy;
    // DrawLast alone is enough for the spheres, and at frame 5 the falling mesh and the curtain
    // have not begun.
    run.sequence->DrawLast(Seq2At(5), kSeq2Clock);
    const auto flat = Seq2Lists(spy, enable3D ? "DrawPrimitives" : "DrawPrimitivesEmu", 1);
    // Nodes 0, 2, 3 and 5.
    ASSERT_EQ(flat.size(), 4u);
    const std::int32_t sphereVertices = static_cast<std::int32_t>(flat[0].vertices.size());
    EXPECT_EQ(flat[1].head.vertexCount, flat[0].head.vertexCount);
    // The ring's 48 vertices come with node 3 only.
    EXPECT_EQ(static_cast<std::int32_t>(flat[2].vertices.size()), sphereVertices + 48);
    EXPECT_EQ(static_cast<std::int32_t>(flat[3].vertices.size()), sphereVertices);
    for (const auto& list : flat) EXPECT_EQ(list.head.flags & 1u, 1u);
    // Quarter offsets between the same mesh corners: node 2 (0, 0.5), node 3 and node 5 (0.5,
    // 0.5), against node 0 (0, 0).
    const auto offset = [&](std::size_t list) {
      return std::vector<float>{flat[list].vertices[0].tu - flat[0].vertices[0].tu,
                                flat[list].vertices[0].tv - flat[0].vertices[0].tv};
    };
    EXPECT_NEAR(offset(1)[0], 0, 1e-5);
    EXPECT_NEAR(offset(1)[1], 0.5, 1e-5);
    EXPECT_NEAR(offset(2)[0], 0.5, 1e-5);
    EXPECT_NEAR(offset(2)[1], 0.5, 1e-5);
    EXPECT_EQ(offset(3), offset(2));
    // The sequence still holds the quarter of the last sphere drawn, node 5.
    EXPECT_FLOAT_EQ(run.sequence->AtlasU(), 0.5f);
    EXPECT_FLOAT_EQ(run.sequence->AtlasV(), 0.5f);
    EXPECT_TRUE(Seq2AllFinite(spy.lists));
    // After track B's frames no sphere is drawn (the falling mesh's lists are untextured).
    spy.lists.clear();
    run.sequence->DrawLast(Seq2At(300), kSeq2Clock);
    for (const auto& list : spy.lists) {
      // A texture of -1 on the device path and 0 on the software path marks an untextured list, so
      // a sphere left over at this frame would stand out.
      EXPECT_EQ(list.head.texture, enable3D ? -1 : 0) << list.entry;
    }
  }
}

TEST(Seq2SpheresTest, SpheresAndTheFallingMeshShowOnBothPaths) {
  for (const bool enable3D : {false, true}) {
    SCOPED_TRACE(enable3D ? "device" : "software");
    // Indexed first by whether spheres are on, then by moment: 0 is frame 5 and 1 is frame 240.
    std::uint64_t sums[2][2] = {};
    for (const int spheres : {0, 1}) {
      FlightData data;
      data.cameraFrames = 300;
      // A sphere track of zero frames switches the spheres off while the rest of the flight stays
      // the same.
      data.sphereFrames = spheres != 0 ? 300 : 0;
      data.spheres = {{60, -300, 0}};
      Seq2Run run(data, enable3D);
      run.Start();
      run.sequence->DrawLast(Seq2At(5), kSeq2Clock);
      sums[spheres][0] = run.bench.BackChecksum(kSeq2View);
      // The falling mesh in a frame after the spheres left the blend flag set.
      run.sequence->DrawLast(Seq2At(240), kSeq2Clock);
      sums[spheres][1] = run.bench.BackChecksum(kSeq2View);
    }
    // At frame 5 the two runs differ in their spheres alone. The last check has no spheres in
    // either picture, so the change by frame 240 has to come from the falling mesh.
    EXPECT_NE(sums[1][0], sums[0][0]);
    EXPECT_NE(sums[1][1], sums[1][0]);
    EXPECT_NE(sums[0][1], sums[0][0]);
  }
  // The sphere's and the mesh's vertices are opaque.
  FlightData data;
  data.spheres = {{60, -300, 0}};
  Seq2Run run(data, true);
  run.Start();
  FlightListSpy spy;
  run.sequence->DrawLast(Seq2At(240), kSeq2Clock);
  ASSERT_FALSE(spy.lists.empty());
  for (const auto& list : spy.lists) {
    // Alpha is the top byte of the colour, and 0xFF is fully opaque.
    for (const D3DTLVERTEX& v : list.vertices) EXPECT_EQ(v.color >> 24, 0xFFu) << list.entry;
  }
}

TEST(Seq2SpheresTest, ATextureOtherThan256SquareDrawsNoSoftwareSpheres) {
  FlightData data;
  data.textureSize = 128;
  for (const bool enable3D : {false, true}) {
    Seq2Run run(data, enable3D);
    run.Start();
    FlightListSpy spy;
    run.sequence->DrawLast(Seq2At(5), kSeq2Clock);
    EXPECT_EQ(Seq2Lists(spy, "DrawPrimitivesEmu", 1).size(), 0u);
    // The device path still draws its one sphere from the 128 texture, so the size rule binds the
    // software path alone.
    EXPECT_EQ(Seq2Lists(spy, "DrawPrimitives", 1).size(), enable3D ? 1u : 0u);
  }
}

TEST(Seq2FallingMeshTest, PositionsThroughTheFallAndTheLanding) {
  const FlightImpact impact{10, 200, -50, 20, 30};
  // The landing begins at c, which is 210 less than the camera track's length: 360 gives 150, 240
  // gives 30 and 200 gives -10.
  const float c = 150;  // FA = 360
  struct Case {
    float v;
    Vector3 position;
    float scale;
  };
  // From v = 30 to c the mesh moves evenly from y = -768 to minus the impact's depth, so v = 100
  // has covered 70 of 120 frames and 331.3 of 568 units. The landing takes two frames towards (dx,
  // -256, -dy) while the scale halves: v = 151 is midway, with x = (10 + 20) / 2 = 15, y = -228
  // and z = -40.
  const Case cases[] = {
      {15, {10, -646.5f, -50}, 1},
      {30, {10, -768, -50}, 1},
      {100, {10, -768 + 70.0f / 120 * 568, -50}, 1},
      {151, {15, -228, -40}, 0.75f},
      {152, {20, -256, -30}, 0.5f},
  };
  for (const Case& k : cases) {
    float scale = 0;
    const Vector3 p = EventSceneSequence2::FallingPosition(impact, k.v, c, &scale);
    EXPECT_NEAR(p.x, k.position.x, 1e-3) << "v = " << k.v;
    EXPECT_NEAR(p.y, k.position.y, 1e-2) << "v = " << k.v;
    EXPECT_NEAR(p.z, k.position.z, 1e-3) << "v = " << k.v;
    EXPECT_FLOAT_EQ(scale, k.scale) << "v = " << k.v;
  }
}

TEST(Seq2FallingMeshTest, ShortCameraTracksAndTwoCornerFacesStayFinite) {
  // The cube's six faces are quads: each gives its first three corners (faces of fewer
  // corners are refused when the mesh loads).
  const qrvtools::MeshSpec mesh = qrvtools::CubeMesh();
  for (const std::int32_t frames : {200, 240, 360}) {
    SCOPED_TRACE(frames);
    FlightData data;
    data.cameraFrames = frames;
    // With the spheres off, the lists of shade mode 1 belong to the falling mesh, so the count
    // below is not mixed up.
    data.sphereFrames = 0;
    data.falling = mesh;
    Seq2Run run(data, true);
    run.Start();
    FlightListSpy spy;
    std::int32_t drawn = 0;
    // Half frames also hit moments between whole ones, and the 70 extra frames run past the end of
    // the curtain at 62 after the track.
    for (float t = 0; t < frames + 70; t += 0.5f) {
      spy.lists.clear();
      run.sequence->DrawLast(Seq2At(t), kSeq2Clock);
      ASSERT_TRUE(Seq2AllFinite(spy.lists)) << "t = " << t;
      for (const auto& list : Seq2Lists(spy, "DrawPrimitives", 1)) {
        // Six faces of three corners make 18 vertices.
        EXPECT_EQ(list.head.vertexCount, 18);
        ++drawn;
      }
    }
    // Nothing of the fall fits a track of 200 frames (c = -10); 240 goes from the recede
    // straight to the landing.
    if (frames == 200) {
      EXPECT_EQ(drawn, 0);
    } else {
      EXPECT_GT(drawn, 0);
    }
  }
  float scale = 0;
  const FlightImpact impact{0, 160, -100, 0, 1};
  // With c = 30 the fall from v = 30 to c has no length, so dividing by it must be avoided. Here v
  // = 31 is midway through the landing: 160 plus half of 256 - 160 is 208, at scale 0.75.
  const Vector3 p = EventSceneSequence2::FallingPosition(impact, 31, 30, &scale);
  EXPECT_NEAR(p.y, -(160 + 0.5f * 96), 1e-3);
  EXPECT_FLOAT_EQ(scale, 0.75f);
}

TEST(Seq2CurtainTest, ColoursFromThePatternPictureAndTheFade) {
  // A 4 x 9 picture with a distinct RGB555 colour in every pixel.
  std::vector<std::uint16_t> pixels(4 * 9);
  for (std::int32_t y = 0; y < 9; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) {
      // Red holds the column, green the row and blue their sum, so a wrong pixel shows up in the
      // colour. The largest value is 13, well inside five bits.
      pixels[static_cast<std::size_t>(y * 4 + x)] =
          static_cast<std::uint16_t>((x + 1) << 10 | (y + 1) << 5 | (x + y + 2));
    }
  }
  Bitmap pattern;
  pattern.Create(4, 9, false, pixels.data());
  // Five-bit channels are widened by 8 and then scaled by fade / 256. Pixel (3, 6) gives 32, 56
  // and 88 at full strength and 16, 28 and 44 at 128.
  const auto rgb = [](std::int32_t x, std::int32_t y, std::int32_t fade) {
    const std::uint32_t r = static_cast<std::uint32_t>((x + 1) * 8 * fade / 256);
    const std::uint32_t g = static_cast<std::uint32_t>((y + 1) * 8 * fade / 256);
    const std::uint32_t b = static_cast<std::uint32_t>((x + y + 2) * 8 * fade / 256);
    return r << 16 | g << 8 | b;
  };
  // Row 5 at now = 1024: column (5 x 3 / 10 + 2) mod 4 = 3; level 2 reads row 8 - 2 = 6.
  EXPECT_EQ(EventSceneSequence2::CurtainColour(pattern, 5, 2, 1024, 256), rgb(3, 6, 256));
  // Row 9 at now = 0: column 27 / 10 = 2; level 8 reads row 0.
  EXPECT_EQ(EventSceneSequence2::CurtainColour(pattern, 9, 8, 0, 256), rgb(2, 0, 256));
  // Half faded (x = 50).
  EXPECT_EQ(EventSceneSequence2::CurtainColour(pattern, 5, 2, 1024, 128), rgb(3, 6, 128));
  // Rows 0 and 10 and level 0 are black.
  EXPECT_EQ(EventSceneSequence2::CurtainColour(pattern, 0, 4, 0, 256), 0u);
  EXPECT_EQ(EventSceneSequence2::CurtainColour(pattern, 10, 4, 0, 256), 0u);
  EXPECT_EQ(EventSceneSequence2::CurtainColour(pattern, 4, 0, 0, 256), 0u);

  // Pictures without a column or a second row give a black curtain.
  Bitmap empty;
  EXPECT_EQ(EventSceneSequence2::CurtainColour(empty, 5, 2, 0, 256), 0u);
  // The one pixel is white, so a black result has to come from the missing second row and not from
  // the picture.
  std::uint16_t one = 0x7FFF;
  Bitmap single;
  single.Create(1, 1, false, &one);
  EXPECT_EQ(EventSceneSequence2::CurtainColour(single, 5, 2, 0, 256), 0u);
}

TEST(Seq2CurtainTest, DrawnAfterTheFlightAndFadedAfterForty) {
  // A picture of one row (an empty one is refused when it loads) gives a black curtain.
  for (const std::int32_t rows : {1, 16}) {
    SCOPED_TRACE(rows);
    FlightData data;
    data.cameraFrames = 100;
    data.sphereFrames = 0;
    data.patternWidth = 32;
    data.patternHeight = rows;
    Seq2Run run(data, true);
    run.Start();
    FlightListSpy spy;
    // The curtain begins two frames after the track ends, so frame 101 must not show it yet.
    run.sequence->DrawLast(Seq2At(101), kSeq2Clock);
    EXPECT_TRUE(Seq2Lists(spy, "DrawPrimitives", 2).empty());
    std::vector<std::uint32_t> peaks;
    for (const float x : {0.0f, 20.0f, 45.0f, 59.5f}) {
      spy.lists.clear();
      run.sequence->DrawLast(Seq2At(102 + x), kSeq2Clock);
      const auto curtain = Seq2Lists(spy, "DrawPrimitives", 2);
      ASSERT_EQ(curtain.size(), 1u) << "x = " << x;
      // The grid has 11 rows, 0 to 10, and 9 levels, 0 to 8, which makes 99 points. Its 10 x 8
      // cells take two triangles each: 80 x 6 = 480 indices.
      EXPECT_EQ(curtain[0].head.vertexCount, 99);
      EXPECT_EQ(curtain[0].head.indexCount, 480);
      EXPECT_EQ(curtain[0].head.srcBlend, 2);
      EXPECT_EQ(curtain[0].head.destBlend, 2);
      std::uint32_t brightest = 0;
      for (const D3DTLVERTEX& v : curtain[0].vertices) {
        // The blue byte stands in for brightness, which is enough to compare one moment with
        // another.
        brightest = std::max(brightest, v.color & 0xFF);
      }
      peaks.push_back(brightest);
      if (rows == 1) {
        EXPECT_EQ(brightest, 0u);
      } else if (x < 40) {
        EXPECT_GT(brightest, 0u);
      }
    }
    // The same columns at x = 20 and x = 45 (now / 512 differs by 25 of 32): the fade shows
    // as a dimmer peak once x passes 40, and almost nothing is left just before 60.
    if (rows != 1) {
      EXPECT_LT(peaks[3], peaks[1]);
      // The fade is already down to half at x = 50, so at 59.5 the peak must be no more than an
      // eighth of the unfaded one at x = 20.
      EXPECT_LE(peaks[3], peaks[1] / 8);
    }
    spy.lists.clear();
    run.sequence->DrawLast(Seq2At(162), kSeq2Clock);
    EXPECT_TRUE(Seq2Lists(spy, "DrawPrimitives", 2).empty());
  }
}

TEST(Seq2KeepsTest, RestartsLoadNothingAgainAndDrawTheSame) {
  FlightData data;
  data.fromHeight = 600;
  data.toHeight = 0;
  Seq2Run run(data, false);
  const auto play = [&run] {
    // Start draws random numbers for the stars, so the generator is reseeded before each start;
    // otherwise two plays could not give the same checksum.
    EffectBench::SeedRandom(7);
    run.Start();
    for (float t = 0; t < 20; t += 0.5f) run.Frame(t);
    return run.bench.BackChecksum(kSeq2View);
  };
  const std::uint64_t first = play();
  // Noted after the first play, when the first loading is done. The 198 bare restarts and the last
  // play may then neither raise the arena's top nor read a packed entry again.
  const void* top = ArenaTop();
  const int reads = run.bench.packedReads();
  for (int i = 0; i < 198; ++i) {
    EffectBench::SeedRandom(7);
    run.Start();
  }
  EXPECT_EQ(play(), first);
  EXPECT_EQ(ArenaTop(), top);
  EXPECT_EQ(run.bench.packedReads(), reads);
}

TEST(Seq2KeepsTest, ClosingThePictureViewLeavesTheViewPictureWhole) {
  FlightData data;
  data.fromHeight = data.toHeight = 40;
  Seq2Run run(data, false);
  run.Start();
  run.Frame(1);
  const std::vector<std::uint16_t> drawn = run.bench.BackPixels(kSeq2View);
  run.bench.ClosePictureView();
  // The released arena is taken and scribbled over.
  const std::size_t free = ArenaFreeBytes();
  ASSERT_GT(free, 0u);
  // Overwriting half of the free arena would spoil the view picture if it lived in the memory just
  // released. The camera stands still and the moment repeats, so the pixels must stay exactly as
  // first drawn.
  void* block = ArenaAlloc(free / 2);
  std::memset(block, 0xA5, free / 2);
  for (int i = 0; i < 60; ++i) run.Frame(1);
  EXPECT_EQ(run.bench.BackPixels(kSeq2View), drawn);
}

TEST(Seq2KeepsTest, TheWindowLayerIsNeverDrawnInto) {
  FlightData data;
  data.fromHeight = 600;
  data.toHeight = 0;
  Seq2Run run(data, true);
  ASSERT_NE(ScreenHandles.layer, nullptr);
  const auto layerPixels = [] {
    LockInfo lock{};
    std::vector<std::uint16_t> out;
    if (!ScreenTable.Lock(ScreenHandles.layer, &lock)) return out;
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      out.insert(out.end(), lock.bits + y * lock.pitch, lock.bits + y * lock.pitch + lock.width);
    }
    ScreenTable.Unlock(&lock);
    return out;
  };
  // A window's pixels in the layer.
  {
    LockInfo lock{};
    ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.layer, &lock));
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      for (std::uint32_t x = 0; x < lock.width; ++x) {
        // A pattern that changes from pixel to pixel shows a fill or a shifted copy, which a
        // single colour might hide.
        lock.bits[y * lock.pitch + x] = static_cast<std::uint16_t>(x * 31 + y);
      }
    }
    ScreenTable.Unlock(&lock);
  }
  const std::vector<std::uint16_t> before = layerPixels();
  run.Start();
  for (int i = 0; i < 60; ++i) run.Frame(static_cast<float>(i) * 0.5f);
  EXPECT_EQ(layerPixels(), before);
  // The picture itself reached the back surface.
  EXPECT_NE(run.bench.BackPixels(RECT{16, 16, 17, 17})[0], 0);
}

TEST(Seq2PathsTest, BothPathsDrawTheSameRunAlikeInBothLayouts) {
  FlightData data;
  data.cameraFrames = 240;
  data.fromHeight = 600;
  data.toHeight = 0;
  data.spheres = {{-100, -400, 0}, {100, -400, 0}, {0, -300, 40}, {0, -500, 60}};
  for (const bool rgb565 : {true, false}) {
    for (const bool enable3D : {false, true}) {
      SCOPED_TRACE(std::string(rgb565 ? "565 " : "555 ") + (enable3D ? "device" : "software"));
      std::uint64_t sums[2][3] = {};
      // Each pass builds a new run with the same seed, and the checksums are compared between
      // passes of one path and one layout, not across them.
      for (int pass = 0; pass < 2; ++pass) {
        Seq2Run run(data, enable3D, rgb565);
        EffectBench::SeedRandom(3);
        run.Start();
        // The moments lie early in the flight, just before its end at 240, and in the curtain at x
        // = 8.
        const float moments[3] = {10, 235, 250};
        for (int m = 0; m < 3; ++m) {
          run.Frame(moments[m]);
          sums[pass][m] = run.bench.BackChecksum(kSeq2View);
        }
      }
      for (int m = 0; m < 3; ++m) EXPECT_EQ(sums[0][m], sums[1][m]) << "moment " << m;
      EXPECT_NE(sums[0][0], sums[0][1]);
    }
  }
}

TEST(Seq2SampleTest, TheSampleFlightPlaysWithinItsLimits) {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  qrvtools::AddSampleEventScene2Entries(entries);
  qrvtools::AddSampleEventScene2SystemEntries(entries);
  for (const bool enable3D : {false, true}) {
    SCOPED_TRACE(enable3D ? "device" : "software");
    qrvtest::EffectBenchOptions options;
    options.enable3D = enable3D;
    for (const auto& [id, entry] : entries) {
      // The low 12 bits of an id are the index within its archive and the bits above choose the
      // archive: 6 goes to the effect entries, other values to the system ones.
      const std::uint32_t index = static_cast<std::uint32_t>(id) & 0xFFF;
      (static_cast<std::uint32_t>(id) >> 12 == 6 ? options.effectEntries
                                                 : options.systemEntries)[index] = entry.data;
    }
    EffectBench bench(options);
    EventSceneSequence2 sequence;
    sequence.Start(kSeq2Clock);
    const Track3D& camera = sequence.CameraTrack();
    EXPECT_EQ(camera.FrameCount(), qrvtools::kSampleFlightFrames);
    EXPECT_EQ(sequence.ViewPicture().width, 512);
    EXPECT_EQ(sequence.ViewPicture().height, 320);
    FlightListSpy spy;
    std::size_t sphereLists = 0;
    for (float t = 0; t < qrvtools::kSampleFlightFrames + 70; t += 1.0f) {
      spy.lists.clear();
      sequence.DrawBeforeMap(Seq2At(t), kSeq2Clock);
      sequence.DrawLast(Seq2At(t), kSeq2Clock);
      ASSERT_TRUE(Seq2AllFinite(spy.lists)) << "t = " << t;
      for (const auto& list : spy.lists) {
        // Untextured lists and star lines are left out, so the count is of textured lists, and at
        // least one must appear during the flight.
        if (list.head.texture != (enable3D ? -1 : 0) && list.entry != "DrawLines") ++sphereLists;
      }
    }
    EXPECT_GT(sphereLists, 0u);
  }
}

}  // namespace
