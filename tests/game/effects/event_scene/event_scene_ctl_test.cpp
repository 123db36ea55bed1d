/*
 * Drives the event scene effect through a bench game, by message 13 with a sequence number or by
 * calling its parts directly, and checks phases, arm poses, sparks, device lists and pixels. A rig
 * builds a started bench with a leader and the effect, and the message then sets the sequence off
 * at the bench's clock. Tests that look at device calls put a recording in place of the global
 * screen table, after the rig and the message, and the old table returns when the recording's
 * scope ends. Tests of the sparks alone fill a batch of their own and script the random numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/base/arena.h"
#include "game/core/base/file_id.h"
#include "game/core/base/sine_table.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/effects/event_scene/event_scene_3d.h"
#include "game/field/maps/map.h"
#include "host/random.h"
#include "tests/support/effect_bench.h"
#include "tests/support/recording_screen.h"
#include "tools/archive/archive_writer.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/sample_data/sample_effects.h"
#include "tools/sample_data/sample_event_scene0.h"

namespace eventscenectl {
namespace {

using qrvtest::EffectBench;
using qrvtest::EffectBenchOptions;
using Spark = EventSceneSequence0::Spark;

// A multiple of 1024, so a spark pass at exactly this clock would be due a birth; tests that want
// none add 0x100. Each bench frame moves the clock on by 256.
constexpr std::uint32_t kClock0 = 0x100000;

std::vector<std::uint8_t> TowerBytes() {
  return qrvtools::BuildMesh(qrvtools::SampleSparkTowerMesh());
}

EffectBenchOptions CtlOptions(bool enable3D = false, bool rgb565 = true,
                              std::vector<std::uint8_t> mesh = TowerBytes()) {
  // The layered chip map draws the actor pass straight onto the back surface, where the pixels
  // of the pass stay to be read.
  EffectBenchOptions options;
  options.sceneKind = 0;
  options.enable3D = enable3D;
  options.rgb565 = rgb565;
  // The sample's files of the other sequences, so that every sequence can start; the tower is
  // the test's own.
  std::map<FileId, qrvtools::ArchiveEntry> sample;
  qrvtools::AddSampleEffectEntries(sample);
  for (const auto& [id, entry] : sample) {
    // Entries of other archives are dropped, and the bench takes the rest by their index within
    // archive 6.
    if (ArchiveOf(id) == 6) options.effectEntries[IndexOf(id)] = entry.data;
  }
  // Set after the loop, so that the test's mesh replaces whatever the sample holds at this index.
  options.effectEntries[0x15] = std::move(mesh);
  return options;
}

// A bench with the leader standing a little left of the view centre and an event scene
// started on frame counter A = kClock0.
struct CtlRig {
  // The clock is set before the start because the effect's start clock is expected to equal
  // kClock0 before any message. The cast leaves `effect` null if effect 32 is of another type. The
  // leader goes 16 pixels left of the view centre (256, 160), added to the map's scroll as it
  // stands at that moment.
  explicit CtlRig(EffectBenchOptions options = CtlOptions()) : bench(std::move(options)) {
    BuildSineTable();
    bench.AddActor(10, 10, 0);
    effect = dynamic_cast<EventScene3D*>(bench.AddEffect(32));
    bench.SetClock(kClock0, kClock0, kClock0);
    bench.StartAndPrepare();
    PlaceLeader(240, 160);
  }
  Actor& leader() { return *bench.game().actors[0]; }
  // The leader's display point, in map pixels from the scroll.
  void PlaceLeader(std::int32_t x, std::int32_t y) {
    leader().DispPosX = bench.map().scrollX + x;
    leader().DispPosY = bench.map().scrollY + y;
  }
  bool Actors() { return effect->DrawActors(bench.game().drawList, 0, 0); }

  EffectBench bench;
  // Belongs to the bench, so it must not be used after the rig is gone.
  EventScene3D* effect = nullptr;
};

// The screen table recording every call while it lives; locks hand out a 640 x 480 buffer.
class CtlRecording {
 public:
  // The current table is copied into `saved_` before the body replaces it. Screen calls go to the
  // recorder from here on, so whatever should not be recorded has to be done before this object is
  // made.
  CtlRecording() : saved_(ScreenTable) {
    ScreenTable = screen.Table();
    screen.SetLockResult(LockInfo{nullptr, 640, 480, 640, pixels_.data()});
  }
  // Runs before the members are destroyed, so the global table does not point at a dead recorder.
  // Recordings that overlap must end in the reverse order of their making, or an older table comes
  // back last.
  ~CtlRecording() { ScreenTable = saved_; }
  // A copy would put the saved table back a second time, perhaps over a newer one.
  CtlRecording(const CtlRecording&) = delete;
  CtlRecording& operator=(const CtlRecording&) = delete;

  std::vector<qrvtest::RecordedList> Drawn() const {
    std::vector<qrvtest::RecordedList> lists;
    for (const qrvtest::RecordedList& list : screen.Lists()) {
      // A test of the prefix, so lists from both DrawPrimitives and DrawPrimitivesEmu are kept, in
      // the order recorded.
      if (list.entry.rfind("DrawPrimitives", 0) == 0) lists.push_back(list);
    }
    return lists;
  }
  // Sums over the lists because one pass may come out as several runs with actors drawn between
  // them. Three indices make a triangle.
  int Triangles() const {
    int n = 0;
    for (const qrvtest::RecordedList& list : Drawn()) {
      n += static_cast<int>(list.indices.size() / 3);
    }
    return n;
  }

 private:
  std::vector<std::uint16_t> pixels_ = std::vector<std::uint16_t>(640 * 480);

 public:
  qrvtest::RecordingScreen screen;

 private:
  ScreenDriver saved_;
};

// A batch over buffers of the pass's capacities.
struct CtlBatch {
  // The batch writes into the two vectors of this object, so a test can read back what was added.
  // A copied CtlBatch would still write into the buffers of the first.
  CtlBatch() {
    batch.Reset();
    batch.SetVertexBuffer(vertices.data(), EventSceneSequence0::kVertexCapacity, 0);
    batch.SetTriangleBuffer(triangles.data(), EventSceneSequence0::kTriangleCapacity, 0);
  }
  std::vector<BatchVertex> vertices =
      std::vector<BatchVertex>(EventSceneSequence0::kVertexCapacity);
  std::vector<BatchTriangle> triangles =
      std::vector<BatchTriangle>(EventSceneSequence0::kTriangleCapacity);
  PrimitiveBatch batch;
};

// The script holds while the returned object lives, so it must be bound to a named variable around
// the call under test. A number drawn beyond `values` fails the test; with an empty list that
// means drawing any number at all.
host::ScopedRandomScript CtlRandom(std::vector<int> values) {
  return host::ScopedRandomScript(std::move(values),
                                  [] { ADD_FAILURE() << "a random number too many"; });
}

// Triangles whose lowest corner lies at each of `heights`, one face each, in that order.
qrvtools::MeshSpec StepMesh(const std::vector<float>& heights) {
  qrvtools::MeshSpec spec;
  spec.materials.push_back({});
  for (const float z : heights) {
    // No corners are shared: face n owns vertices 3n to 3n + 2 and the indices at the same places,
    // which lets a test tell the faces apart after they have been reordered.
    const std::int32_t v = static_cast<std::int32_t>(spec.vertices.size());
    spec.vertices.push_back({0, 0, z});
    // The other two corners lie 5 and 7 higher, so z stays the lowest height of the face.
    spec.vertices.push_back({8, 0, z + 5});
    spec.vertices.push_back({0, 8, z + 7});
    const std::int32_t corners[3] = {v, v + 1, v + 2};
    spec.AddFace(corners);
  }
  return spec;
}

// ---- The controller ----

TEST(EventScene3DControl, OnlyMessage13StartsASequenceAndEveryMessagePassesOn) {
  CtlRig rig;
  ASSERT_NE(rig.effect, nullptr);
  qrvtest::MessageSpy& spy = rig.bench.AddMessageSpy();
  EXPECT_EQ(rig.effect->Sequence(), -1);
  EXPECT_EQ(rig.effect->StartClock(), kClock0);
  // The neighbours of 13 and its negative are among the ids that must change nothing. The second
  // argument 3 is a valid sequence, so only the id can be the reason for ignoring them.
  for (const std::int32_t id : {0, 1, 12, 14, 256, 999, -13}) {
    EXPECT_TRUE(rig.bench.SendMessage(id, 3)) << id;
    EXPECT_EQ(rig.effect->Sequence(), -1) << id;
    EXPECT_EQ(rig.effect->Phase(), 0) << id;
  }
  // Two frames add 2 * 256 = 512 to the clock, so a start clock taken at the message can be told
  // from the one taken at the start.
  rig.bench.RunFrames(2);
  EXPECT_TRUE(rig.bench.SendMessage(13, 3));
  EXPECT_EQ(rig.effect->Sequence(), 3);
  EXPECT_EQ(rig.effect->Phase(), 1);
  EXPECT_EQ(rig.effect->StartClock(), kClock0 + 512);
  // Seven ignored messages and the one that starts the sequence.
  ASSERT_EQ(spy.log.size(), 8u);
  EXPECT_EQ(spy.log.back(), "13 3 0 0 0");
}

TEST(EventScene3DControl, Message13BeforeStartLoadsAndPlaysNothing) {
  // No rig here, since its constructor starts the bench; this effect is added but not started.
  EffectBench bench(CtlOptions());
  auto* effect = dynamic_cast<EventScene3D*>(bench.AddEffect(32));
  ASSERT_NE(effect, nullptr);
  // Counted after the effect is added, so a difference below could come only from the message.
  const int reads = bench.packedReads();
  EXPECT_TRUE(bench.SendMessage(13, 0));
  EXPECT_EQ(effect->Sequence(), -1);
  EXPECT_EQ(bench.packedReads(), reads);
  EXPECT_FALSE(effect->DrawActors(bench.game().drawList, 0, 0));
}

TEST(EventScene3DControl, ASequenceOutsideTheFourDrawsNothingAndOnlyZeroAndOneDrawActors) {
  const RECT view = ViewRect;
  std::uint64_t quiet = 0;
  {
    CtlRig rig;
    // The picture with no message sent is the measure for the unknown sequences, which must leave
    // the same pixels after the same five frames.
    rig.bench.RunFrames(5);
    quiet = rig.bench.BackChecksum(view);
  }
  // The last value is the lowest 32-bit integer, written as a difference because 2147483648 does
  // not fit an int. It and -1 catch a range test that looks at the upper end alone.
  for (const std::int32_t sequence : {4, -1, 100, -2147483647 - 1}) {
    CtlRig rig;
    EXPECT_TRUE(rig.bench.SendMessage(13, sequence));
    EXPECT_FALSE(rig.Actors());
    rig.bench.RunFrames(5);
    EXPECT_EQ(rig.bench.BackChecksum(view), quiet) << sequence;
  }
  // These two are real sequences, but they leave the actors to the map.
  for (const std::int32_t sequence : {2, 3}) {
    CtlRig rig;
    rig.bench.SendMessage(13, sequence);
    EXPECT_FALSE(rig.Actors()) << sequence;
  }
}

// ---- Sequence 3: the arm ----

TEST(EventSceneArm, TheFirstFrameStartsAtTheViewCentreWithTheElbowAtItsLowerLimit) {
  CtlRig rig;
  // Puts the leader 60 right of and 30 above the view centre, the same offset the probe is stepped
  // with below.
  rig.PlaceLeader(256 + 60, 160 - 30);
  rig.bench.SendMessage(13, 3);
  EXPECT_EQ(rig.effect->ArmAngle1(), 0.0);
  EXPECT_EQ(rig.effect->ArmAngle2(), EventScene3D::kArmAngleMin);
  // A second effect, outside the bench, takes one step from the same starting angles, so its pose
  // is what the drawn lines must show.
  EventScene3D probe{SceneEffectParams{}};
  const EventScene3D::ArmPose pose = probe.StepArm(60, -30);
  const std::int32_t cx = ViewRect.left + 256;
  const std::int32_t cy = ViewRect.top + 160;
  CtlRecording recording;
  rig.effect->DrawLast();
  std::vector<std::string> order;
  for (const qrvtest::RecordedCall& call : recording.screen.Calls()) order.push_back(call.name);
  // Both lines are drawn under a single lock, which is released after them.
  EXPECT_EQ(order, (std::vector<std::string>{"Lock", "DrawLine", "DrawLine", "Unlock"}));
  const std::vector<qrvtest::RecordedCall> lines = recording.screen.CallsStartingWith("DrawLine");
  ASSERT_EQ(lines.size(), 2u);
  const auto expect = [&](const qrvtest::RecordedCall& call, std::int32_t x1, std::int32_t y1,
                          std::int32_t x2, std::int32_t y2) {
    ASSERT_EQ(call.args.size(), 8u);
    // The first argument is left out of the comparison; the other seven are the end points, the
    // colour, the next number and the clip rectangle.
    const std::vector<qrvtest::CallArg> args(call.args.begin() + 1, call.args.end());
    EXPECT_EQ(args,
              (std::vector<qrvtest::CallArg>{
                  qrvtest::Int(x1), qrvtest::Int(y1), qrvtest::Int(x2), qrvtest::Int(y2),
                  qrvtest::Int(0xFFFF), qrvtest::Int(32),
                  qrvtest::Rect(ViewRect.left, ViewRect.top, ViewRect.right, ViewRect.bottom)}));
  };
  expect(lines[0], cx, cy, cx + pose.elbowX, cy + pose.elbowY);
  // The pose is relative to the view centre, and the second line begins where the first ends.
  expect(lines[1], cx + pose.elbowX, cy + pose.elbowY, cx + pose.handX, cy + pose.handY);
  // Equal angles show that one DrawLast steps the arm exactly once.
  EXPECT_EQ(rig.effect->ArmAngle1(), probe.ArmAngle1());
  EXPECT_EQ(rig.effect->ArmAngle2(), probe.ArmAngle2());
}

TEST(EventSceneArm, AFailedLockDrawsNothingAndLeavesTheArm) {
  CtlRig rig;
  rig.PlaceLeader(256 + 60, 160 - 30);
  rig.bench.SendMessage(13, 3);
  CtlRecording recording;
  // The lock is refused before any drawing, and the angles below must still be those set by the
  // message: a frame that cannot be drawn must not step the arm.
  recording.screen.FailLock(true);
  rig.effect->DrawLast();
  EXPECT_TRUE(recording.screen.CallsStartingWith("DrawLine").empty());
  EXPECT_EQ(rig.effect->ArmAngle1(), 0.0);
  EXPECT_EQ(rig.effect->ArmAngle2(), EventScene3D::kArmAngleMin);
}

// A target at the centre, then one that wanders through and beyond the arm's reach.
TEST(EventSceneArm, TheElbowKeepsItsRangeAndTheHandStaysWithinReach) {
  EventScene3D arm{SceneEffectParams{}};
  for (int frame = 0; frame < 600; ++frame) {
    double dx = 0;
    double dy = 0;
    // For 60 frames the target sits on the shoulder, where it has no direction. After that it runs
    // on a path up to 150 wide and 120 high, past the reach of 100.
    if (frame >= 60) {
      dx = 150 * std::cos(frame / 20.0);
      dy = 120 * std::sin(frame / 13.0);
    }
    const EventScene3D::ArmPose pose = arm.StepArm(dx, dy);
    ASSERT_TRUE(std::isfinite(arm.ArmAngle1()) && std::isfinite(arm.ArmAngle2())) << frame;
    ASSERT_GE(arm.ArmAngle2(), EventScene3D::kArmAngleMin) << frame;
    ASSERT_LE(arm.ArmAngle2(), EventScene3D::kArmAngleMax) << frame;
    // Each coordinate is rounded, so the hand may lie half a pixel further on each axis.
    ASSERT_LE(std::hypot(pose.handX, pose.handY), 100.0 + 0.71) << frame;
  }
  // With the target beyond reach the arm reaches nearly out to it.
  EventScene3D reach{SceneEffectParams{}};
  EventScene3D::ArmPose pose{};
  // Only the last of the 200 poses is kept, after the arm has had time to stretch out towards a
  // target at four times its reach.
  for (int frame = 0; frame < 200; ++frame) pose = reach.StepArm(400, 0);
  EXPECT_NEAR(pose.handX, 99.9, 1.5);
  EXPECT_NEAR(pose.handY, 0, 1.5);
}

// ---- Sequence 0 ----

TEST(EventSceneSparks, FacesGoInOrderOfTheirLowestRoundedHeightAndStayInItOnReplay) {
  // Keys 10, 3, 10, 0, 3, 3: -0.4 rounds to 0 and 2.5 away from zero to 3.
  CtlRig rig(CtlOptions(false, true,
                        qrvtools::BuildMesh(StepMesh({10.4f, 2.6f, 9.6f, -0.4f, 2.5f, 3.4f}))));
  // The second message meets a mesh that is already sorted. Faces of equal key must keep their
  // order both times, or the replay would draw differently.
  for (int round = 0; round < 2; ++round) {
    rig.bench.SendMessage(13, 0);
    const Mesh3D& mesh = rig.effect->Sequence0().Mesh();
    ASSERT_EQ(mesh.FaceCount(), 6);
    std::vector<std::int32_t> order;
    // Sorting moves the faces but not their indices, so firstIndex / 3 is still the face's number
    // in the mesh as built. Key 0 is face 3, key 3 is faces 1, 4 and 5, and key 10 is faces 0 and
    // 2.
    for (int f = 0; f < 6; ++f) order.push_back(mesh.faces[f].firstIndex / 3);
    EXPECT_EQ(order, (std::vector<std::int32_t>{3, 1, 4, 5, 0, 2})) << round;
  }
}

TEST(EventSceneSparks, PhasesLastTheirTimesAndThenTheMapDrawsTheActors) {
  CtlRig rig;
  rig.bench.SendMessage(13, 0);
  EXPECT_TRUE(rig.effect->Sequence0().Started());
  // Each phase is checked on its last frame and again one frame later: phase 1 lasts 119 + 1 = 120
  // frames, phase 2 lasts 150 and phase 3 lasts 90, which is 90 * 256 = 23,040 clock units.
  const struct {
    int frames;
    std::int32_t phase;
  } steps[] = {{119, 1}, {1, 2}, {149, 2}, {1, 3}, {89, 3}, {1, 0}};
  std::uint32_t a = kClock0;
  for (const auto& step : steps) {
    rig.bench.RunFrames(step.frames);
    a += 256u * static_cast<std::uint32_t>(step.frames);
    EXPECT_EQ(rig.effect->Phase(), step.phase) << rig.bench.frame();
  }
  // The last phase began 90 frames before the end.
  EXPECT_EQ(rig.effect->StartClock(), a - 90 * 256);
  EXPECT_FALSE(rig.Actors());
  // No effect claims the actors, so the map draws them itself.
  EXPECT_FALSE(rig.bench.game().DrawEffectActors(0, 0));
}

TEST(EventSceneSparks, ASparkIsBornEvery1024UnitsWithVelocityNeverZero) {
  auto sequence = std::make_unique<EventSceneSequence0>();
  CtlBatch b;
  {
    // 16384 makes 0, which becomes 1; 16383 makes -1.
    auto script = CtlRandom({16384, 16383});
    sequence->UpdateSparks(b.batch, 1024);
  }
  ASSERT_EQ(sequence->Sparks().LiveCount(), 1);
  EXPECT_EQ(sequence->Sparks().At(0).vx, 1.0f);
  EXPECT_EQ(sequence->Sparks().At(0).vy, -1.0f);
  EXPECT_EQ(sequence->Sparks().At(0).birth, 1024u);
  // One live spark gives one sparkle of 12 vertices and 8 triangles.
  EXPECT_EQ(b.batch.usedVertices, 12);
  EXPECT_EQ(b.batch.usedTriangles, 8);
  {
    // 1280 is not a multiple of 1024, so no spark is due and the empty script must stay untouched.
    auto none = CtlRandom({});
    sequence->UpdateSparks(b.batch, 1024 + 256);
  }
  EXPECT_EQ(sequence->Sparks().LiveCount(), 1);
  {
    // The two ends of the velocity range: 0 gives -32 and 32767 gives 32. The first number goes to
    // vx and the second to vy.
    auto two = CtlRandom({0, 32767});
    sequence->UpdateSparks(b.batch, 2048);
  }
  ASSERT_EQ(sequence->Sparks().LiveCount(), 2);
  EXPECT_EQ(sequence->Sparks().At(1).vx, -32.0f);
  EXPECT_EQ(sequence->Sparks().At(1).vy, 32.0f);
  // A full pool draws no number and adds nothing.
  while (Spark* s = sequence->Sparks().Take()) s->birth = 3072;
  {
    // 3072 is a multiple of 1024, so a birth is due, but all 256 places are taken. The pool must
    // be asked before the random numbers are drawn.
    auto none = CtlRandom({});
    CtlBatch full;
    sequence->UpdateSparks(full.batch, 3072);
  }
  EXPECT_EQ(sequence->Sparks().LiveCount(), 256);
  // Sparks leave the pool at the end of their life, after the birth that found it full.
  CtlBatch late;
  {
    // The clock is 33,792 = 33 * 1024, so a birth is due here too. It finds the pool still full
    // and draws no number; then every spark, being at least 30,720 old, is removed and nothing is
    // drawn.
    auto none = CtlRandom({});
    sequence->UpdateSparks(late.batch, 3072 + 30720);
  }
  EXPECT_EQ(sequence->Sparks().LiveCount(), 0);
  EXPECT_EQ(late.batch.usedVertices, 0);
}

TEST(EventSceneSparks, TheSparkleIsAThinCrossAndAFullBatchTakesNoneOfIt) {
  CtlBatch b;
  EventSceneSequence0::AddSparkle(b.batch, 10, 20, 30, 0xABCDEF, 0x12);
  ASSERT_EQ(b.batch.usedVertices, 12);
  // Four strips of three vertices. The first two make a bar along x from 4 below the centre to 5
  // above it, one unit thick in z; the last two make a bar along z with the same reach, one unit
  // thick in x.
  const float expected[12][3] = {{6, 20, 30},  {10, 20, 30}, {15, 20, 30}, {6, 20, 29},
                                 {10, 20, 29}, {15, 20, 29}, {10, 20, 34}, {10, 20, 30},
                                 {10, 20, 25}, {11, 20, 34}, {11, 20, 30}, {11, 20, 25}};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(b.vertices[i].x, expected[i][0]) << i;
    EXPECT_EQ(b.vertices[i].y, expected[i][1]) << i;
    EXPECT_EQ(b.vertices[i].z, expected[i][2]) << i;
    // The middle vertex of each strip takes the centre colour and the ends take the edge colour,
    // so the sparkle shades off towards its tips.
    const bool middle = i == 1 || i == 4 || i == 7 || i == 10;
    EXPECT_EQ(b.vertices[i].colour, middle ? 0xABCDEFu : 0x12u) << i;
  }
  ASSERT_EQ(b.batch.usedTriangles, 8);
  // Triangle 5 lies in the upright bar and joins its two strips, vertices 6 to 8 and 9 to 11.
  EXPECT_EQ(b.triangles[5].i0, 6);
  EXPECT_EQ(b.triangles[5].i1, 10);
  EXPECT_EQ(b.triangles[5].i2, 7);
  // Room for 11 more vertices only: nothing is added.
  b.batch.usedVertices = EventSceneSequence0::kVertexCapacity - 11;
  EventSceneSequence0::AddSparkle(b.batch, 0, 0, 0, 1, 1);
  // A sparkle needs 12 vertices, so with 11 left neither vertices nor triangles may be added; a
  // part of one would leave triangles without their corners.
  EXPECT_EQ(b.batch.usedVertices, EventSceneSequence0::kVertexCapacity - 11);
  EXPECT_EQ(b.batch.usedTriangles, 8);
}

TEST(EventSceneSparks, BurstColoursFadeToZeroAtTheEndOfTheBreakAndBlinkInItsSecondHalf) {
  auto sequence = std::make_unique<EventSceneSequence0>();
  {
    CtlBatch birth;
    auto script = CtlRandom({0, 0});  // velocity (-32, -32): int(vx) = -32, bit 1 clear
    sequence->UpdateSparks(birth.batch, 1024);
  }
  // The expected colours follow e = elapsed * 255 / 23,040, rounded down, with 255 - e left:
  // 11,520 gives e = 127 and 128. The centre repeats that value in three bytes and the edge has it
  // in the lowest byte alone. Past 15,360 the colour shows only while bit 1 of int(vx) + elapsed /
  // 256 is set. At 23,040 the sum is -32 + 90 = 58 with the bit set, so that zero comes from the
  // fade and not from the blinking.
  const struct {
    std::uint32_t elapsed;
    std::uint32_t centre;
    std::uint32_t edge;
  } cases[] = {
      {0, 0xFFFFFF, 255},
      {11'520, 128 * 0x010101u, 128},  // e = 127
      {15'360, 85 * 0x010101u, 85},    // e = 170, not blinking yet
      {15'361, 0, 0},                  // -32 + 60 = 28: bit 1 clear
      {15'616, 0, 0},                  // -32 + 61 = 29: bit 1 clear
      {15'872, 80 * 0x010101u, 80},    // -32 + 62 = 30: bit 1 set, e = 175
      {23'040, 0, 0},
  };
  for (const auto& c : cases) {
    CtlBatch b;
    sequence->BurstSparks(b.batch, c.elapsed);
    // A spark whose colour is 0 still adds its 12 vertices.
    ASSERT_EQ(b.batch.usedVertices, 12) << c.elapsed;
    EXPECT_EQ(b.vertices[1].colour, c.centre) << c.elapsed;
    EXPECT_EQ(b.vertices[0].colour, c.edge) << c.elapsed;
  }
}

TEST(EventSceneSparks, TheFaceBudgetAddsOneFaceEvery512Units) {
  CtlRig rig(CtlOptions(false, true, qrvtools::BuildMesh(StepMesh({0, 1, 2, 3}))));
  rig.bench.SendMessage(13, 0);
  // The cases fit a budget of (elapsed + 480) / 512 rounded down: 32 gives 1, 512 still gives 1
  // and 544 gives 2. At 5000 the budget is 10, but the mesh has only four faces.
  const struct {
    std::uint32_t elapsed;
    int faces;
  } cases[] = {{0, 0}, {32, 1}, {512, 1}, {544, 2}, {1056, 3}, {5000, 4}};
  // Not a multiple of 1024: no spark is born.
  const std::uint32_t now = kClock0 + 0x100;
  for (const auto& c : cases) {
    // A new recording for each case, so the count covers a single pass.
    CtlRecording recording;
    // Start and phase are fresh variables for each case, so a change made to them by one call
    // cannot reach the next.
    std::uint32_t start = now - c.elapsed;
    std::int32_t phase = 2;
    EXPECT_TRUE(
        rig.effect->Sequence0().DrawActors(rig.bench.game().drawList, 0, 0, now, start, phase));
    EXPECT_EQ(recording.Triangles(), c.faces) << c.elapsed;
  }
}

// A corner that is not a number leaves its face out while the mesh builds and while it breaks
// up; the other faces still draw, and every coordinate the device gets is a number.
TEST(EventSceneSparks, FacesWithCornersThatAreNotNumbersAreLeftOut) {
  qrvtools::MeshSpec mesh = StepMesh({0, 1, 2, 3});
  // Vertex 4 is the second corner of face 1, which owns vertices 3 to 5, so exactly one of the
  // four faces is lost.
  mesh.vertices[4].y = std::nanf("");
  CtlRig rig(CtlOptions(false, true, qrvtools::BuildMesh(mesh)));
  rig.bench.SendMessage(13, 0);
  const std::uint32_t now = kClock0 + 0x100;
  // Phase 2 builds the mesh and phase 3 breaks it up. At 5000 units the budget of phase 2 already
  // covers all four faces.
  for (const std::int32_t phase : {2, 3}) {
    CtlRecording recording;
    std::uint32_t start = now - 5000;
    std::int32_t p = phase;
    ASSERT_TRUE(rig.effect->Sequence0().DrawActors(rig.bench.game().drawList, 0, 0, now, start, p));
    EXPECT_EQ(recording.Triangles(), 3) << phase;
    for (const qrvtest::RecordedList& list : recording.Drawn()) {
      for (const D3DTLVERTEX& v : list.vertices) {
        EXPECT_TRUE(std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) &&
                    std::isfinite(v.rhw))
            << phase;
      }
    }
  }
}

// Broken up, a face of ten corners needs 24 vertices, not 10: of 42 such faces (8 triangles
// each) 41 fit the pass's 1,000 vertices, and the last is left out rather than drawn with
// corners its triangles share.
TEST(EventSceneSparks, ABrokenFaceGoesInOnlyWhenEachTriangleHasCornersOfItsOwn) {
  qrvtools::MeshSpec mesh;
  mesh.materials.push_back({});
  // With 24 vertices for each face, 41 faces take 984 of the 1,000 and 42 would need 1,008. With
  // shared corners all 42 would fit in 420, so the count below tells the two ways apart.
  for (int f = 0; f < 42; ++f) {
    std::vector<std::int32_t> corners;
    for (int c = 0; c < 10; ++c) {
      corners.push_back(static_cast<std::int32_t>(mesh.vertices.size()));
      // Ten points on a circle of radius 4 around (4, 4), flat at height f, so each face has a
      // height of its own.
      const double a = c * 2 * std::numbers::pi / 10;
      mesh.vertices.push_back({static_cast<float>(4 + 4 * std::cos(a)),
                               static_cast<float>(4 + 4 * std::sin(a)), static_cast<float>(f)});
    }
    mesh.AddFace(corners);
  }
  CtlRig rig(CtlOptions(false, true, qrvtools::BuildMesh(mesh)));
  rig.bench.SendMessage(13, 0);
  const std::uint32_t now = kClock0 + 0x100;
  CtlRecording recording;
  std::uint32_t start = now - 5000;
  std::int32_t phase = 3;
  ASSERT_TRUE(
      rig.effect->Sequence0().DrawActors(rig.bench.game().drawList, 0, 0, now, start, phase));
  EXPECT_EQ(recording.Triangles(), 41 * 8);
  for (const qrvtest::RecordedList& list : recording.Drawn()) {
    std::vector<std::uint16_t> indices(list.indices.begin(), list.indices.end());
    // After sorting, a vertex used by two triangles would show up as two equal neighbours.
    std::sort(indices.begin(), indices.end());
    EXPECT_TRUE(std::adjacent_find(indices.begin(), indices.end()) == indices.end())
        << "a corner shared between triangles";
  }
}

TEST(EventSceneSparks, ListsCarryTheRenderStatesOfEachPathAndPhase) {
  for (const bool on : {false, true}) {
    CtlRig rig(CtlOptions(on));
    rig.bench.SendMessage(13, 0);
    const std::uint32_t now = kClock0 + 0x100;
    for (const std::int32_t phase : {2, 3}) {
      CtlRecording recording;
      // Late enough for many faces in phase 2, and still short of the 23,040 units that phase 3
      // lasts.
      std::uint32_t start = now - 20'000;
      std::int32_t p = phase;
      ASSERT_TRUE(
          rig.effect->Sequence0().DrawActors(rig.bench.game().drawList, 0, 0, now, start, p));
      const std::vector<qrvtest::RecordedList> lists = recording.Drawn();
      ASSERT_FALSE(lists.empty()) << on << phase;
      for (const qrvtest::RecordedList& list : lists) {
        EXPECT_EQ(list.entry, on ? "DrawPrimitives" : "DrawPrimitivesEmu");
        EXPECT_EQ(list.head.shadeMode, 2);
        // The conditional binds last: 3 is expected only on the software path while the tower is
        // building, and 1 in the other three cases.
        EXPECT_EQ(list.head.cullMode, on || phase == 3 ? 1 : 3) << on << phase;
        EXPECT_EQ(list.head.srcBlend, 2);
        EXPECT_EQ(list.head.destBlend, 2);
        // No texture on either path (the software path's is a null pointer).
        EXPECT_EQ(list.head.texture, on ? -1 : 0);
      }
    }
  }
}

TEST(EventSceneSparks, TheMapsActorsAreDrawnBetweenTheTrianglesAtTheirDepth) {
  CtlRig rig;
  // A second actor standing where the tower stands, half way up its depth range.
  const std::int32_t other = rig.bench.AddActor(11, 11, 0);
  Actor& actor = *rig.bench.game().actors[other];
  actor.DispPosX = rig.leader().DispPosX;
  actor.DispPosY = rig.leader().DispPosY - 40;
  // The second actor was added and moved after the rig had started, so the list is built again
  // before it is handed to DrawActors.
  rig.bench.game().BuildDrawList();
  rig.bench.SendMessage(13, 0);
  CtlRecording recording;
  // 30,000 units lie within phase 2, which lasts 150 * 256 = 38,400.
  std::uint32_t start = kClock0 + 0x100 - 30'000;
  std::int32_t phase = 2;
  ASSERT_TRUE(rig.effect->Sequence0().DrawActors(rig.bench.game().drawList, 0, 0, kClock0 + 0x100,
                                                 start, phase));
  std::vector<std::string> order;
  for (const qrvtest::RecordedCall& call : recording.screen.Calls()) {
    // An actor shows up as a Lock of the surface and the tower's triangles as a DrawPrimitives
    // call, so the order of the two kinds gives the drawing order.
    if (call.name == "Lock" || call.name.rfind("DrawPrimitives", 0) == 0) {
      order.push_back(call.name == "Lock" ? "actor" : "triangles");
    }
  }
  // Also guards front() and back() below against an empty list.
  ASSERT_GE(order.size(), 3u);
  // Triangles at both ends with an actor between them mean the pass split its list at the actor's
  // depth.
  EXPECT_EQ(order.front(), "triangles");
  EXPECT_EQ(order.back(), "triangles");
  EXPECT_NE(std::find(order.begin(), order.end(), "actor"), order.end());
}

// A triangle centred on the origin has no direction to fly in; it still comes out finite.
TEST(EventSceneSparks, AFaceAroundTheOriginBreaksIntoFiniteVertices) {
  qrvtools::MeshSpec spec;
  spec.materials.push_back({});
  // The first three corners add up to zero, so their centre is the origin itself. The last three
  // all lie on the origin and make a face without area.
  spec.vertices = {{-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  const std::int32_t around[3] = {0, 1, 2};
  spec.AddFace(around);
  // Three indices for the second face, which starts at index 3, just behind those of the first.
  spec.indices.insert(spec.indices.end(), {3, 4, 5});
  spec.faces.push_back({3, 3, 0, 0, 0, 1});  // a face of one point
  for (const bool on : {false, true}) {
    CtlRig rig(CtlOptions(on, true, qrvtools::BuildMesh(spec)));
    rig.bench.SendMessage(13, 0);
    // From the first moment of the break, when nothing has moved, to 40 units before its end at
    // 23,040.
    for (const std::uint32_t elapsed : {0u, 1536u, 9000u, 23'000u}) {
      CtlRecording recording;
      std::uint32_t start = kClock0 + 0x100 - elapsed;
      std::int32_t phase = 3;
      rig.effect->Sequence0().DrawActors(rig.bench.game().drawList, 0, 0, kClock0 + 0x100, start,
                                         phase);
      // Without a list the loops below would check nothing and still pass.
      ASSERT_FALSE(recording.Drawn().empty());
      for (const qrvtest::RecordedList& list : recording.Drawn()) {
        for (const D3DTLVERTEX& v : list.vertices) {
          ASSERT_TRUE(std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) &&
                      std::isfinite(v.rhw))
              << elapsed;
        }
      }
    }
  }
}

// The two triangles of a quad share two corners; each tumbles whole on its own, so every
// triangle keeps its sides and shares no vertex with the other.
TEST(EventSceneSparks, EachTriangleOfABrokenQuadTumblesWholeOnItsOwn) {
  qrvtools::MeshSpec spec;
  spec.materials.push_back({});
  // A square of side 20 in the plane y = 0; cut along a diagonal, each half has sides 20, 20 and
  // 20 * sqrt(2).
  spec.vertices = {{10, 0, 0}, {30, 0, 0}, {30, 0, 20}, {10, 0, 20}};
  const std::int32_t quad[4] = {0, 1, 2, 3};
  spec.AddFace(quad);
  CtlRig rig(CtlOptions(true, true, qrvtools::BuildMesh(spec)));
  rig.bench.SendMessage(13, 0);
  CtlRecording recording;
  std::uint32_t start = kClock0 + 0x100 - 9000;
  std::int32_t phase = 3;
  rig.effect->Sequence0().DrawActors(rig.bench.game().drawList, 0, 0, kClock0 + 0x100, start,
                                     phase);
  // The leader may be drawn between the triangles: the runs share one vertex array.
  const std::vector<qrvtest::RecordedList> lists = recording.Drawn();
  ASSERT_FALSE(lists.empty());
  // Takes the vertices from the first run and the indices from all of them, which rebuilds the
  // whole break as one list.
  qrvtest::RecordedList list = lists[0];
  list.indices.clear();
  for (const qrvtest::RecordedList& run : lists) {
    list.indices.insert(list.indices.end(), run.indices.begin(), run.indices.end());
  }
  ASSERT_EQ(list.indices.size(), 6u);
  std::vector<std::uint16_t> used(list.indices.begin(), list.indices.end());
  std::sort(used.begin(), used.end());
  // Six different indices mean that the two corners the halves had in common were doubled.
  EXPECT_EQ(std::unique(used.begin(), used.end()), used.end());
  for (int t = 0; t < 2; ++t) {
    std::vector<double> sides;
    for (int k = 0; k < 3; ++k) {
      const D3DTLVERTEX& a = list.vertices[list.indices[3 * t + k]];
      const D3DTLVERTEX& b = list.vertices[list.indices[3 * t + (k + 1) % 3]];
      // The flat projection: x = sx - ox, z = sz, y = sy - oy + z.
      const double dx = double{a.sx} - b.sx;
      const double dz = double{a.sz} - b.sz;
      // In a difference the origin drops out, which leaves the screen distance plus the depth
      // distance.
      const double dy = double{a.sy} - b.sy + dz;
      sides.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // Sorted because the test does not depend on which corner comes first. Turning and moving a
    // triangle keeps its sides, while moving its corners one by one would not.
    std::sort(sides.begin(), sides.end());
    EXPECT_NEAR(sides[0], 20, 1e-3) << t;
    EXPECT_NEAR(sides[1], 20, 1e-3) << t;
    EXPECT_NEAR(sides[2], 20 * std::sqrt(2.0), 1e-3) << t;
  }
}

// Frames 60 (sparks), 240 (the tower standing) and 300 (breaking) of a run from the message.
// Without `play` the same frames with no message: the map and its actors alone.
std::vector<std::uint64_t> SparkRun(CtlRig& rig, bool play = true,
                                    std::vector<std::vector<std::uint16_t>>* pictures = nullptr) {
  // The seed and the clock are set anew on each call, so a second run on the same rig draws the
  // same random numbers at the same times and can be compared with the first.
  EffectBench::SeedRandom(7);
  rig.bench.SetClock(kClock0, kClock0, kClock0);
  if (play) rig.bench.SendMessage(13, 0);
  std::vector<std::uint64_t> sums;
  // The counts add up to frames 60, 240 and 300. The phases change at 120, 270 and 360, so each
  // picture falls inside a different phase.
  for (const int frames : {60, 180, 60}) {
    rig.bench.RunFrames(frames);
    sums.push_back(rig.bench.BackChecksum(ViewRect));
    if (pictures != nullptr) pictures->push_back(rig.bench.BackPixels(ViewRect));
  }
  return sums;
}

TEST(EventSceneSparks, ReplayingTheSequenceTakesNoArenaAndDrawsAsTheFirstRun) {
  CtlRig rig;
  const std::vector<std::uint64_t> first = SparkRun(rig);
  // Taken after the first run, so anything the first play loaded is already counted.
  void* const bottom = ArenaBottom();
  void* const top = ArenaTop();
  // Restarts without a frame between them; even a small amount of arena taken by each would move
  // one of the ends.
  for (int i = 0; i < 200; ++i) rig.bench.SendMessage(13, 0);
  EXPECT_EQ(ArenaBottom(), bottom);
  EXPECT_EQ(ArenaTop(), top);
  EXPECT_EQ(SparkRun(rig), first);
  EXPECT_EQ(ArenaBottom(), bottom);
}

TEST(EventSceneSparks, PixelsOfBothPathsAtThreeMoments) {
  const struct {
    bool enable3D;
    bool rgb565;
    std::uint64_t sums[3];
  } cases[] = {
      {false, true, {0x19A9CA43F05956F4, 0x9BB0F08372BCCAA6, 0x38C8913B2D51EBD8}},
      {true, true, {0x92CB192F8E2E1965, 0x83938E5E1BD9DA71, 0x8D0427DC3AC584F0}},
      {false, false, {0xEA74002665F31210, 0x7A516B44BE9D12AF, 0x5C42AE2EE4C11F6B}},
      {true, false, {0x4AF56C3166C7B0E8, 0xBC3861CD1C700A2E, 0x05CF1EC9349837CE}},
  };
  const RECT view = ViewRect;
  // The pictures hold the view alone, so the rectangle starts at 0, 0 and its right edge is also
  // the row length.
  const RECT area{0, 0, view.right - view.left, view.bottom - view.top};
  for (const auto& c : cases) {
    std::vector<std::uint64_t> quiet;
    {
      CtlRig rig(CtlOptions(c.enable3D, c.rgb565));
      // The same frames without the message, in the same path and pixel format, as the picture of
      // the map and actors alone.
      quiet = SparkRun(rig, false);
    }
    CtlRig rig(CtlOptions(c.enable3D, c.rgb565));
    std::vector<std::vector<std::uint16_t>> pictures;
    SparkRun(rig, true, &pictures);
    for (int k = 0; k < 3; ++k) {
      const std::string name =
          std::string("event_scene_sparks_") + (c.enable3D ? "3d_" : "soft_") + std::to_string(k);
      EXPECT_TRUE(qrvtest::ChecksumMatches(name, c.sums[k], pictures[k].data(), area.right, area,
                                           c.rgb565));
      // A checksum of a picture without any sparks or tower would be stable too; this makes sure
      // that the sequence changed each picture.
      EXPECT_NE(qrvtest::Fnv1a64(pictures[k].data(), area.right, area), quiet[k]) << name;
    }
  }
}

}  // namespace
}  // namespace eventscenectl
