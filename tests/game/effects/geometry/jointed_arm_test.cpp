// The jointed arms' joints: the factory's row, inverse kinematics in and out of reach, and the
// battle's messages 9 and 10 against what a script can send.
#include "game/effects/geometry/jointed_arm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/graphics/primitive_batch.h"
#include "game/core/world/game.h"
#include "tests/game/effects/geometry/jointed_arm_fixture.h"
#include "tests/support/effect_bench.h"

namespace {

using armtest::Joints;

constexpr double kL1A = 87.00574693;  // |(132, 159) - (195, 99)|
constexpr double kL2A = 97.98469268;  // |(156, 254) - (132, 159)|
constexpr double kL1B = 41.03656905;  // |(360, 133) - (332, 103)|
constexpr double kL2B = 91.00549434;  // |(341, 222) - (360, 133)|

// Root, elbow and tip of arm 0, then of arm 1, in the rest pose.
constexpr float kRest[12] = {195, 99, 132, 159, 156, 254, 332, 103, 360, 133, 341, 222};

double Distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

TEST(JointedArmFactory, TypeEighteenMakesTheArms) {
  auto bench = armtest::MakeBench();
  EXPECT_NE(armtest::AddArms(*bench), nullptr);
}

TEST(JointedArmMessages, JointsBeforeAnyTargetsAreTheRestPose) {
  auto bench = armtest::MakeBench();
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  // Before Start as well as after: the joints need no resource.
  for (const bool started : {false, true}) {
    if (started) bench->StartAndPrepare();
    bool passed = true;
    const Joints joints = armtest::ReadJoints(bench->game(), &passed);
    EXPECT_FALSE(passed);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(joints[i], kRest[i], 1e-3) << i;
    for (int i = 12; i < 24; ++i) EXPECT_EQ(joints[i], 0.0f) << i;
  }
}

// Targets within reach are met exactly; the links keep their lengths and the elbows bend
// to their own sides.
TEST(JointedArmSolve, TheTipMeetsATargetWithinReach) {
  struct Case {
    double ax, ay, bx, by;
  };
  const Case cases[] = {{156, 254, 341, 222},
                        {120, 200, 380, 200},
                        {250, 150, 300, 180},
                        {195, 270, 332, 220},
                        {60, 120, 420, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " " << c.bx << "," << c.by);
    auto bench = armtest::MakeBench();
    ASSERT_NE(armtest::AddArms(*bench), nullptr);
    EXPECT_FALSE(armtest::SendTargets(
        bench->game(),
        armtest::Targets(static_cast<std::int32_t>(c.ax) + 512, static_cast<std::int32_t>(c.ay),
                         static_cast<std::int32_t>(c.bx) + 512, static_cast<std::int32_t>(c.by))));
    const Joints j = armtest::ReadJoints(bench->game());
    EXPECT_NEAR(j[4], c.ax, 1e-3);
    EXPECT_NEAR(j[5], c.ay, 1e-3);
    EXPECT_NEAR(j[10], c.bx, 1e-3);
    EXPECT_NEAR(j[11], c.by, 1e-3);
    EXPECT_NEAR(Distance(j[0], j[1], j[2], j[3]), kL1A, 1e-2);
    EXPECT_NEAR(Distance(j[2], j[3], j[4], j[5]), kL2A, 1e-2);
    EXPECT_NEAR(Distance(j[6], j[7], j[8], j[9]), kL1B, 1e-2);
    EXPECT_NEAR(Distance(j[8], j[9], j[10], j[11]), kL2B, 1e-2);
    // Arm 0's elbow lies to the left of root -> tip, arm 1's to the right (y down).
    const auto side = [&j](int r) {
      return (j[r + 4] - j[r]) * (j[r + 3] - j[r + 1]) - (j[r + 5] - j[r + 1]) * (j[r + 2] - j[r]);
    };
    EXPECT_GT(side(0), 0.0);
    EXPECT_LT(side(6), 0.0);
  }
}

// Out of reach the tip stops on the line from the root to the target at the reach; at the root
// the arm keeps its rest pose.
TEST(JointedArmSolve, ATargetOutOfReachHoldsTheTipOnItsLine) {
  struct Case {
    const char* name;
    double tx, ty;  // arm 1's target
    double reach;   // expected distance of the tip from the root; 0: the rest pose
  };
  const double inner = std::fabs(kL1B - kL2B) + 0.001;
  const double outer = kL1B + kL2B - 0.001;
  const Case cases[] = {{"far beyond", 332 + 3000, 103 + 4000, outer},
                        {"just beyond", 332, 103 + 140, outer},
                        {"inside the inner limit", 332 + 10, 103 - 20, inner},
                        {"at the root", 332, 103, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmPoint elbow{};
    ArmPoint tip{};
    JointedArmEffect::SolveArm({332, 103}, {360, 133}, {341, 222}, {c.tx, c.ty}, -1.0, &elbow,
                               &tip);
    ASSERT_TRUE(std::isfinite(elbow.x) && std::isfinite(elbow.y));
    ASSERT_TRUE(std::isfinite(tip.x) && std::isfinite(tip.y));
    if (c.reach == 0) {
      EXPECT_NEAR(elbow.x, 360, 1e-9);
      EXPECT_NEAR(elbow.y, 133, 1e-9);
      EXPECT_NEAR(tip.x, 341, 1e-9);
      EXPECT_NEAR(tip.y, 222, 1e-9);
      continue;
    }
    EXPECT_NEAR(Distance(tip.x, tip.y, 332, 103), c.reach, 1e-6);
    // On the ray toward the target.
    const double cross = (tip.x - 332) * (c.ty - 103) - (tip.y - 103) * (c.tx - 332);
    const double dot = (tip.x - 332) * (c.tx - 332) + (tip.y - 103) * (c.ty - 103);
    EXPECT_NEAR(cross / Distance(c.tx, c.ty, 332, 103), 0.0, 1e-6);
    EXPECT_GT(dot, 0.0);
    EXPECT_NEAR(Distance(elbow.x, elbow.y, 332, 103), kL1B, 1e-3);
    EXPECT_NEAR(Distance(elbow.x, elbow.y, tip.x, tip.y), kL2B, 1e-3);
  }
}

TEST(JointedArmMessages, TargetsAreStoredInThePlaneAndStopTheBroadcast) {
  auto bench = armtest::MakeBench();
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  qrvtest::MessageSpy& after = bench->AddMessageSpy();
  ArmTargets targets = armtest::Targets(512 + 120, 200, 512 + 380, 200);
  targets.aOpen = 128;
  EXPECT_FALSE(armtest::SendTargets(bench->game(), targets));
  EXPECT_TRUE(after.log.empty());
  const Joints j = armtest::ReadJoints(bench->game());
  EXPECT_NEAR(j[4], 120, 1e-3);
  EXPECT_NEAR(j[10], 380, 1e-3);
}

// A script can send 9 and 10 with any words: they carry no block, so the arms neither read nor
// write through them, and the broadcast goes on with word 0 as the script gave it.
TEST(JointedArmMessages, ScriptMessagesNineAndTenDoNothing) {
  auto bench = armtest::MakeBench();
  ASSERT_NE(armtest::AddArms(*bench), nullptr);
  qrvtest::MessageSpy& after = bench->AddMessageSpy();
  const std::int32_t addressLike = 0x00601000;
  for (const std::int32_t id : {9, 10}) {
    std::int32_t word0 = 0;
    EXPECT_TRUE(bench->SendMessage(id, addressLike, addressLike + 8, 96, -1, &word0));
    EXPECT_EQ(word0, addressLike);
  }
  EXPECT_EQ(after.log,
            (std::vector<std::string>{"9 6295552 6295560 96 -1", "10 6295552 6295560 96 -1"}));
  const Joints j = armtest::ReadJoints(bench->game());
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(j[i], kRest[i], 1e-3) << i;
  // Other ids pass.
  EXPECT_TRUE(bench->SendMessage(8));
}

// ---- The quads ----

struct Point {
  double x;
  double y;
};

// p turned by angle a about q (the effect's sense: x toward y).
Point Turned(Point p, Point q, double a) {
  const double c = std::cos(a);
  const double s = std::sin(a);
  return {c * (p.x - q.x) - s * (p.y - q.y) + q.x, s * (p.x - q.x) + c * (p.y - q.y) + q.y};
}

// The quads of the arms as the effect builds them, in drawing order.
struct Quads {
  BatchVertex vertices[40];
  BatchTriangle triangles[20];
  PrimitiveBatch batch;
  explicit Quads(const JointedArmEffect& arms) {
    batch.Reset();
    batch.SetVertexBuffer(vertices, 40, 0);
    batch.SetTriangleBuffer(triangles, 20, 0);
    arms.AddArms(batch);
  }
};

// Pieces in drawing order: arm 0's links and claw, then arm 1's links (lower first) and claw.
constexpr int kOrder[10] = {0, 1, 6, 7, 4, 3, 8, 9, 10, 11};

// The corners of piece `segment` in its rest pose, clockwise from the top left.
std::vector<Point> RestCorners(int segment) {
  const ArmSegment& s = JointedArmEffect::kSegmentTable[segment];
  const double w = s.uRight - s.uLeft;
  const double h = s.vBottom - s.vTop;
  return {{s.cornerX, s.cornerY},
          {s.cornerX + w, s.cornerY},
          {s.cornerX + w, s.cornerY + h},
          {s.cornerX, s.cornerY + h}};
}

TEST(JointedArmQuads, TheRestPoseDrawsEachPieceAtItsCornerWithItsTexels) {
  auto bench = armtest::MakeBench();
  JointedArmEffect* arms = armtest::AddArms(*bench);
  ASSERT_NE(arms, nullptr);
  Quads quads(*arms);
  ASSERT_EQ(quads.batch.usedVertices, 40);
  ASSERT_EQ(quads.batch.usedTriangles, 20);
  for (int q = 0; q < 10; ++q) {
    SCOPED_TRACE(kOrder[q]);
    const ArmSegment& s = JointedArmEffect::kSegmentTable[kOrder[q]];
    const std::vector<Point> corners = RestCorners(kOrder[q]);
    const float u[4] = {s.uLeft, s.uRight, s.uRight, s.uLeft};
    const float v[4] = {s.vTop, s.vTop, s.vBottom, s.vBottom};
    for (int k = 0; k < 4; ++k) {
      const BatchVertex& vertex = quads.vertices[4 * q + k];
      EXPECT_NEAR(vertex.x, corners[k].x, 1e-3);
      EXPECT_NEAR(vertex.y, corners[k].y, 1e-3);
      EXPECT_EQ(vertex.u, u[k] / 256);
      EXPECT_EQ(vertex.v, v[k] / 256);
      EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
    }
    EXPECT_EQ(quads.triangles[2 * q].i0, 4 * q);
    EXPECT_EQ(quads.triangles[2 * q + 1].i2, 4 * q + 3);
  }
}

// A claw piece turns about its joint point by open x its first factor; the next piece turns
// about the previous piece's (carried) second point by open x that piece's second factor more.
TEST(JointedArmQuads, OpenClawsTurnAlongTheirChain) {
  auto bench = armtest::MakeBench();
  JointedArmEffect* arms = armtest::AddArms(*bench);
  ASSERT_NE(arms, nullptr);
  ArmTargets targets = armtest::Targets(512 + 156, 254, 512 + 341, 222);
  targets.aOpen = 256;
  targets.bOpen = 128;
  armtest::SendTargets(bench->game(), targets);
  Quads quads(*arms);
  const auto joint = [](int k) {
    const ArmSegment& s = JointedArmEffect::kSegmentTable[k];
    return Point{s.jointX, s.jointY};
  };
  const auto second = [](int k) {
    const ArmSegment& s = JointedArmEffect::kSegmentTable[k];
    return Point{s.secondX, s.secondY};
  };
  const double a = 1.0;
  const double b = 0.5;
  const auto place = [&](int segment, Point p) -> Point {
    switch (segment) {
      case 6:
        return Turned(p, joint(6), -0.8 * a);
      case 7:
        return Turned(Turned(p, second(6), -0.5 * a), joint(6), -0.8 * a);
      case 8:
        return p;
      case 9:
        return Turned(p, second(8), -0.8 * b);
      default:  // 10 and 11: piece 10's second factor is 0
        return Turned(Turned(p, second(9), 0.7 * b), second(8), -0.8 * b);
    }
  };
  for (int q = 0; q < 10; ++q) {
    const int segment = kOrder[q];
    SCOPED_TRACE(segment);
    const std::vector<Point> corners = RestCorners(segment);
    for (int k = 0; k < 4; ++k) {
      const Point p = segment < 6 ? corners[k] : place(segment, corners[k]);
      EXPECT_NEAR(quads.vertices[4 * q + k].x, p.x, 1e-3);
      EXPECT_NEAR(quads.vertices[4 * q + k].y, p.y, 1e-3);
    }
  }
}

}  // namespace
