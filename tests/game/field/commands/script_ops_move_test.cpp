/*
 * Runs the commands that steer, step, animate and find paths for actors on a map. A test adds
 * actors, assembles a script with Load, executes it with Run and moves time on with Tick, where
 * 256 units are one frame. Directions run clockwise from 0 for left through 2 for up and 4 for
 * right to 6 for down; odd values are diagonals and -1 is none. The engine keeps state between
 * runs, such as the ring of trail places, the walk target and the picked cell, and several tests
 * set or read it directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/input/input_state.h"
#include "game/core/state/script_thread.h"
#include "game/field/maps/map.h"
#include "game/field/script/script_engine.h"
#include "host/random.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/script_asm/script_asm.h"

namespace maptest {
namespace {

// Status bit held while JumpArc, GlideDisplay or CurveDisplay places the actor. Interpolation
// leaves such an actor alone, so a bit that stayed on would freeze it where the script last put
// it.
constexpr std::int32_t kScriptDisplay = 0x20000;
constexpr KeyMask kPickKey = KeyMask{1} << 30;
constexpr KeyMask kCellKey = KeyMask{1} << 31;

// The game's own engine and command table on a field of flat ground (actors stand at level
// 2), running scripts the assembler writes.
class MoveOpsTest : public MapGameTest {
 protected:
  // Not 0, because an ended thread has offset 0. Load puts as many bytes in front of the code, so
  // labels index the code region directly.
  static constexpr std::int32_t kOrigin = 16;

  MoveOpsTest() : engine_(*game_.scriptEngine) {
    engine_.Reset();
    Input.held = 0;
    Input.pressed = 0;
    Input.mouseMode = false;
    Input.onScreen = true;
    Input.pointer = POINT{0, 0};
    // Distance 100 is neutral: it neither shortens nor lengthens a walk step.
    Input.pointerDistance = 100;
    game_.state->ScrollTarget = -1;
    game_.pointerCursor = 0;
  }

  // Assembles `source` and starts the test thread there, acting for actor `self`.
  void Load(std::string_view source, std::int32_t self = 0) {
    qrvtools::AssembleOptions options;
    options.origin = kOrigin;
    const qrvtools::AssembleResult out = qrvtools::Assemble(source, "t.qs", options);
    ASSERT_TRUE(out.ok) << out.ErrorText();
    symbols_ = out.symbols;
    code_.assign(kOrigin, 0);
    code_.insert(code_.end(), out.bytes.begin(), out.bytes.end());
    // The engine is handed a pointer into code_, so the region must be set again after each
    // refill, which may have moved the bytes.
    engine_.SetCodeRegion(code_.data(), code_.size());
    ScriptThread::Init(&thread_, kOrigin, 0, self);
    engine_.selfActor = self;
  }
  std::int32_t Sym(const std::string& name) const {
    return static_cast<std::int32_t>(symbols_.at(name));
  }
  void Run() { engine_.Execute(thread_, registers_); }
  // Time passes; steps whose time is up end, as in the frame update.
  void Tick(std::uint32_t units) {
    game_.state->Time += units;
    for (std::int32_t i = 0; i < game_.state->ActorCount; ++i) {
      game_.InterpolateActor(game_.state->Actor[i]);
    }
  }
  // The screen point over map point (x, y).
  static POINT Screen(const Map& map, std::int32_t x, std::int32_t y) {
    return MapToScreen(x, y, map.scrollX, map.scrollY);
  }
  // Puts the pointer over actor `a` (distance 0 in the nearest-actor rule).
  void PointAt(const Actor& a) {
    Input.mouseMode = true;
    Input.pointer = Screen(*map_, a.DispPosX + 16, a.DispPosY - 8);
  }

  ScriptEngine& engine_;
  std::vector<std::uint8_t> code_;
  ScriptThread thread_{};
  std::int32_t registers_[4] = {};
  std::map<std::string, std::int64_t> symbols_;
};

// ---- Steering -----------------------------------------------------------------------------------

TEST_F(MoveOpsTest, HeadToCellSteersByRowAndColumn) {
  // The walker stands at (10, 10, 2). Rows are compared as Y + Z, so the last cell's 9 + 3 equals
  // 10 + 2 and the walker heads straight right. In the right cell with VecZ still set it has not
  // arrived: the result stays 1, with direction 2.
  const struct {
    std::uint16_t x, y, z;
    std::int32_t vecZ;
    std::int32_t vec;
    std::int32_t result;
  } cases[] = {
      {5, 10, 2, 0, 0, 1},
      {15, 10, 2, 0, 4, 1},
      {5, 8, 2, 0, 1, 1},
      {10, 8, 2, 0, 2, 1},
      {15, 8, 2, 0, 3, 1},
      {15, 12, 2, 0, 5, 1},
      {10, 12, 2, 0, 6, 1},
      {5, 12, 2, 0, 7, 1},
      {10, 10, 2, 0, -1, 0},
      {10, 10, 2, 1, 2, 1},
      // A cell one level up one row higher is the same screen row: straight on.
      {14, 9, 3, 0, 4, 1},
  };
  Actor& a = Add(10, 10, 2);
  for (const auto& c : cases) {
    a.VecZ = c.vecZ;
    a.Vec = 9;
    Load("HeadToCell 0, " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
         std::to_string(c.z) + "\nYield\n");
    Run();
    EXPECT_EQ(a.Vec, c.vec) << c.x << "," << c.y << "," << c.z << " vz " << c.vecZ;
    EXPECT_EQ(engine_.result, c.result) << c.x << "," << c.y << "," << c.z << " vz " << c.vecZ;
  }
}

TEST_F(MoveOpsTest, HeadTowardInEightAndFourDirections) {
  // With four directions the longer axis wins: 3 right and 2 up gives 4, 1 left and 5 down gives
  // 6. The result is 0 when both stand in one cell.
  const struct {
    std::int32_t dx, dy;
    std::int32_t eight, four, result;
  } cases[] = {{3, -2, 3, 4, 1}, {-1, 5, 7, 6, 1}, {0, 0, 6, 6, 0}, {-4, 1, 7, 0, 1}};
  Actor& a = Add(20, 20, 2);
  Actor& b = Add(0, 0, 2);
  for (const auto& c : cases) {
    game_.SetActorPos(b, 20 + c.dx, 20 + c.dy, 2, -1, true);
    Load("HeadToward 0, 1\nYield\n");
    Run();
    EXPECT_EQ(a.Vec, c.eight) << c.dx << "," << c.dy;
    EXPECT_EQ(engine_.result, c.result) << c.dx << "," << c.dy;
    Load("HeadToward4 0, 1\nYield\n");
    Run();
    EXPECT_EQ(a.Vec, c.four) << c.dx << "," << c.dy;
    EXPECT_EQ(engine_.result, c.result) << c.dx << "," << c.dy;
  }
}

// ---- Steps --------------------------------------------------------------------------------------

TEST_F(MoveOpsTest, StepKeepsItsStateAndTheCameraActorsTrail) {
  Actor& a = Add(10, 10, 2);
  a.Vec = 4;
  Load("Step 0, 8\nYield\n");
  Run();
  EXPECT_EQ(registers_[0], 0);
  EXPECT_EQ(a.X, 11);
  EXPECT_EQ(a.Interval, 8 * 256);
  EXPECT_EQ(engine_.trailNewest, 0) << "only the camera actor leaves a trail";

  // Now actor 0 is the camera actor. The next script still finds the first step's 2048 units
  // running, so it reports 3 and starts nothing; the one after the Tick makes its step.
  game_.state->ScrollTarget = 0;
  Load("Step 0, 8\nYield\n");
  Run();
  EXPECT_EQ(registers_[0], 3) << "a step is under way";
  EXPECT_EQ(engine_.trailNewest, 0);
  Tick(8 * 256);
  Load("Step 0, 8\nYield\n");
  Run();
  EXPECT_EQ(registers_[0], 0);
  // The ring grows downward: from 0 the next slot is (0 + 15) & 15 = 15. The entry holds the cell
  // being stepped to, X 12, not the one being left.
  EXPECT_EQ(engine_.trailNewest, 15);
  EXPECT_EQ(engine_.trail[15][0], 12);
  EXPECT_EQ(engine_.trail[15][1], 10);
  EXPECT_EQ(engine_.trail[15][2], 2);
}

TEST_F(MoveOpsTest, StepCountWaitsForTheActorAndCountsInTheStack) {
  Actor& a = Add(10, 10, 2);
  a.BaseTime = 0;
  a.Interval = 512;
  // A count of 0 makes no step, but the command still waits for the movement under way and then
  // clears Vec.
  Load("Push 0\nS: StepCount 0, 4, 0, 8\nL: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("S")) << "waits while the actor moves";
  Tick(512);
  Run();
  EXPECT_EQ(thread_.Offset, Sym("L") + 1);
  EXPECT_EQ(a.X, 10);
  EXPECT_EQ(a.Vec, -1);

  Load("Push 0\nStepCount 0, 6, 3, 8\nL: Yield\n");
  int runs = 0;
  // Each turn is one frame. The bound of 100 ends the loop if the command does not finish; three
  // steps of 8 frames need far fewer.
  while (thread_.Offset != Sym("L") + 1 && runs < 100) {
    Run();
    Tick(256);
    ++runs;
  }
  EXPECT_EQ(a.Y, 13);
  EXPECT_EQ(a.X, 10);
  EXPECT_EQ(a.PtnNo & 6, 6);
  EXPECT_EQ(engine_.GetStackValue(thread_, 0), 3);
  EXPECT_EQ(a.Interval, 0) << "continues once the actor stands still";
  EXPECT_LT(runs, 100);
}

TEST_F(MoveOpsTest, WalkStepSpeedFromTheSlowKeyAndThePointer) {
  // The speed is in frames per step, so a larger number is slower. A pointer at 40 doubles the 10
  // frames, one at 200 takes three quarters of them, and one at 100 changes nothing. The cursor
  // moves by 16 or 8 to match. Bit 16 held gives 7 and overrides the pointer, and a walk to a
  // picked cell ignores the pointer too.
  const struct {
    KeyMask held;
    bool mouse;
    bool walking;
    std::int32_t distance;
    std::int32_t cursor;
    std::int32_t speed;
    std::int32_t cursorAfter;
  } cases[] = {
      {KeyMask{1} << 16, true, false, 40, 3, 7, 3},
      {0, true, false, 40, 3, 20, 19},
      {0, true, false, 200, 3, 8, 11},  // 7.5 rounds away from zero
      {0, true, false, 100, 3, 10, 3},
      {0, true, false, 40, 25, 20, 25},  // no direction cursor: nothing to shift
      {0, false, false, 40, 3, 10, 3},
      {0, true, true, 40, 3, 10, 3},
  };
  for (const auto& c : cases) {
    // Both counts go back to 0 so that Add hands out actor 0 again, which the script names.
    game_.state->ActorCount = 0;
    game_.actorCount = 0;
    Actor& a = Add(10, 10, 2);
    a.Vec = 4;
    Input.held = c.held;
    Input.mouseMode = c.mouse;
    Input.pointerDistance = c.distance;
    game_.pointerCursor = c.cursor;
    engine_.ResetPointerState();
    if (c.walking) engine_.cellWalk = 1;
    Load("WalkStep 0, 10\nYield\n");
    Run();
    EXPECT_EQ(a.Interval, c.speed * 256) << c.distance << " " << c.held;
    EXPECT_EQ(game_.pointerCursor, c.cursorAfter) << c.distance << " " << c.held;
  }
}

TEST_F(MoveOpsTest, WalkStepTurnsAQuarterInsteadOfRound) {
  // Bit 0 is the walking frame and flips with each step; bits 1 and 2 are the facing. A half turn
  // goes by way of a quarter: from left to right the new facing is 6, down, and from down to up it
  // is 4, right. The bits above, 0x20 here, stay.
  const struct {
    std::int32_t ptn, vec, after;
  } cases[] = {
      {0x20, 6, 0x27},  // facing left, walking down: faces down, next frame
      {0x26, 6, 0x27},  // on the way
      {0x20, 4, 0x27},  // facing left, walking right: (0x21 - 2) & 7
      {0x27, 2, 0x24},  // facing down, walking up: (0x26 - 2) & 7
      {0x24, 3, 0x23},  // a diagonal takes its facing bits
  };
  for (const auto& c : cases) {
    game_.state->ActorCount = 0;
    game_.actorCount = 0;
    Actor& a = Add(10, 10, 2);
    a.PtnNo = c.ptn;
    a.Vec = c.vec;
    // Read before each run because the ring carries on from case to case. Unlike Step, WalkStep
    // stores a place although no camera actor is set.
    const std::int32_t newest = engine_.trailNewest;
    Load("WalkStep 0, 10\nYield\n");
    Run();
    EXPECT_EQ(a.PtnNo, c.after) << c.ptn << " " << c.vec;
    EXPECT_EQ(engine_.trailNewest, (newest + 15) & 15) << "every step leaves a trail";
  }
}

// ---- Display animations -------------------------------------------------------------------------

TEST_F(MoveOpsTest, JumpArcFollowsTheArcThroughTheApex) {
  // Heights are pixels, 16 a level. The arc is start + t * (b + c * t), with b + c equal to the
  // rise and its top at the apex. From 16 to 48 with the top at 64 that leaves b = 151.43 or
  // 40.57; the second would top out at t = 2.37, after the step is over, so the first is used.
  const struct {
    std::int32_t oldZ, z, apex;
    std::uint32_t e;
    std::int32_t dispZ;
  } cases[] = {
      {2, 2, 4, 512, 64},  // equal heights: the symmetric arc tops out half way
      {2, 2, 4, 256, 56},  // 32 + 0.25 * (128 - 32)
      {1, 3, 4, 512, 62},  // the second root: 16 + 0.5 * (151.43 - 59.71)
      {1, 3, 4, 649, 64},  // near its vertex t = 0.634
      {0, 4, 2, 512, 32},  // an apex between the heights: a straight rise
      {1, 3, 4, 0, 16},
  };
  for (const auto& c : cases) {
    game_.state->ActorCount = 0;
    game_.actorCount = 0;
    Actor& a = Add(11, 9, static_cast<std::uint16_t>(c.z));
    a.OldX = 10;
    a.OldY = 10;
    a.OldZ = c.oldZ;
    a.BaseTime = 1000;
    a.Interval = 1024;
    a.Status |= kScriptDisplay;  // as the first run left it: no interpolation meanwhile
    game_.state->Time = 1000 + c.e;
    Load("JumpArc 0, " + std::to_string(c.apex) + "\nYield\n");
    Run();
    EXPECT_EQ(thread_.Offset, kOrigin) << "runs again next frame";
    EXPECT_EQ(a.DispPosZ, c.dispZ) << c.oldZ << "->" << c.z << " e " << c.e;
    const double t = c.e / 1024.0;
    EXPECT_EQ(a.DispPosX, static_cast<std::int32_t>(std::round(160 + t * 16)));
    // Y and height are checked as a sum: the height lifts the actor off its ground line, and the
    // sum moves evenly from 16 * (oldZ + 10) to 16 * (z + 9) whatever the arc does.
    const double row = (1 - t) * 16 * (c.oldZ + 10) + t * 16 * (c.z + 9);
    EXPECT_EQ(a.DispPosY + a.DispPosZ, static_cast<std::int32_t>(std::round(row)));
    EXPECT_NE(a.Status & kScriptDisplay, 0);
  }
}

TEST_F(MoveOpsTest, JumpArcEndsWithTheGridPosition) {
  Actor& a = Add(11, 9, 3);
  a.OldX = 10;
  a.OldY = 10;
  a.OldZ = 1;
  a.BaseTime = 0;
  a.Interval = 1024;
  game_.state->Time = 0;
  Load("JumpArc 0, 4\nL: Yield\n");
  // Four frames of 256 units make up the 1024. The command stays on itself through e = 768; at
  // 1024 it moves on but yields by itself, so the offset is L and not L + 1.
  for (std::uint32_t e = 0; e < 1024; e += 256) {
    Run();
    EXPECT_EQ(thread_.Offset, kOrigin);
    game_.state->Time += 256;
  }
  Run();
  EXPECT_EQ(thread_.Offset, Sym("L")) << "advances and still yields";
  EXPECT_EQ(a.Status & kScriptDisplay, 0);
  // Adds no time; it lets interpolation place the actor again now that the bit is clear: 3 * 16 =
  // 48 and 11 * 16 = 176.
  Tick(0);
  EXPECT_EQ(a.DispPosZ, 48);
  EXPECT_EQ(a.DispPosX, 176);
}

TEST_F(MoveOpsTest, GlideAndCurveHitTheirPointsAndEndWithoutYielding) {
  // GlideDisplay is a straight line: half way from 10 to 50 is 30. CurveDisplay passes through its
  // middle point at half time. At a quarter its weights are 0.375, 0.75 and -0.125, so x is 0.75 *
  // 40 - 0.125 * 100 = 17.5, cut to 17. The widest glide spans 65535, more than a signed 16-bit
  // value can hold.
  const struct {
    const char* source;
    std::uint32_t e;
    std::int32_t x, y, z;
  } cases[] = {
      {"GlideDisplay 0, 10, 20, 4, 50, 60, 12", 0, 10, 20, 4},
      {"GlideDisplay 0, 10, 20, 4, 50, 60, 12", 512, 30, 40, 8},
      {"GlideDisplay 0, 10, 20, 4, 50, 60, 12", 256, 20, 30, 6},
      {"GlideDisplay 0, -32768, 0, 0, 32767, 0, 0", 1023, 32703, 0, 0},
      {"CurveDisplay 0, 0, 0, 0, 40, 0, 16, 100, 0, 0", 0, 0, 0, 0},
      {"CurveDisplay 0, 0, 0, 0, 40, 0, 16, 100, 0, 0", 512, 40, 0, 16},
      {"CurveDisplay 0, 0, 0, 0, 40, 0, 16, 100, 0, 0", 256, 17, 0, 12},
  };
  Actor& a = Add(10, 10, 2);
  for (const auto& c : cases) {
    a.BaseTime = 100;
    a.Interval = 1024;
    game_.state->Time = 100 + c.e;
    Load(std::string(c.source) + "\nYield\n");
    Run();
    EXPECT_EQ(thread_.Offset, kOrigin) << c.source << " e " << c.e;
    EXPECT_EQ(a.DispPosX, c.x) << c.source << " e " << c.e;
    EXPECT_EQ(a.DispPosY, c.y) << c.source << " e " << c.e;
    EXPECT_EQ(a.DispPosZ, c.z) << c.source << " e " << c.e;
    EXPECT_NE(a.Status & kScriptDisplay, 0);

    // Time up (and a zero Interval at once): the bit goes, the script goes on this frame.
    for (const std::int32_t interval : {0, 1024}) {
      a.Interval = interval;
      game_.state->Time = 100 + 1024;
      // Reaching the Yield behind Push 7 in one run shows that these commands, unlike JumpArc, end
      // without giving up the frame.
      Load(std::string(c.source) + "\nPush 7\nL: Yield\n");
      Run();
      EXPECT_EQ(thread_.Offset, Sym("L") + 1) << c.source;
      EXPECT_EQ(a.Status & kScriptDisplay, 0) << c.source;
      // Set again so that the second interval also has a bit to clear.
      a.Status |= kScriptDisplay;
    }
  }
}

// ---- Wandering ----------------------------------------------------------------------------------

TEST_F(MoveOpsTest, WanderStaysInsideItsRectangleOnTheOnlyAxisItHas) {
  const struct {
    const char* name;
    std::int32_t left, top, right, bottom;
    bool vertical;
  } cases[] = {{"one column", 10, 5, 10, 15, true}, {"one row", 4, 10, 16, 10, false}};
  for (const auto& c : cases) {
    // Counts frames spent away from the start cell over the 50 seeds, so that an actor which just
    // stood still, and so never left its rectangle, would not pass.
    int walked = 0;
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
      host::SeedRandom(seed);
      game_.state->ActorCount = 0;
      game_.actorCount = 0;
      Actor& a = Add(10, 10, 2);
      Load("Push 0\nW: Wander 0, " + std::to_string(c.left) + ", " + std::to_string(c.top) + ", " +
           std::to_string(c.right) + ", " + std::to_string(c.bottom) + ", 2\n");
      for (int frame = 0; frame < 200; ++frame) {
        Run();
        ASSERT_EQ(thread_.Offset, Sym("W")) << "never ends";
        EXPECT_NE(a.Status & 0x10, 0);
        const bool vecOk = c.vertical ? (a.Vec == -1 || a.Vec == 2 || a.Vec == 6)
                                      : (a.Vec == -1 || a.Vec == 0 || a.Vec == 4);
        EXPECT_TRUE(vecOk) << c.name << " seed " << seed << " vec " << a.Vec;
        EXPECT_TRUE(a.X >= c.left && a.X <= c.right && a.Y >= c.top && a.Y <= c.bottom)
            << c.name << " seed " << seed << " at " << a.X << "," << a.Y;
        if (a.X != 10 || a.Y != 10) ++walked;
        Tick(256);
      }
    }
    EXPECT_GT(walked, 0) << c.name;
  }
}

// ---- Following ----------------------------------------------------------------------------------

TEST_F(MoveOpsTest, PushTrailKeepsTheNewestSixteenOnTheGround) {
  // The ground cell under a raised actor has the same row sum: Y 10 at level 4 over ground 2
  // becomes Y 12 at level 2. With Z 1, below the ground value, the actor's own cell is stored.
  Actor& a = Add(10, 10, 4);
  a.Ground = 2;
  engine_.PushTrail(0);
  EXPECT_EQ(engine_.trailNewest, 15);
  EXPECT_EQ(engine_.trailOldest, 0);
  EXPECT_EQ(engine_.trail[15][1], 12) << "the cell under a raised actor";
  EXPECT_EQ(engine_.trail[15][2], 2);
  a.Z = 1;
  engine_.PushTrail(0);
  EXPECT_EQ(engine_.trail[14][1], 10);
  EXPECT_EQ(engine_.trail[14][2], 1);
  // Two pushes went before, so these bring the total to 16 and the newest slot from 14 down to 0.
  // The oldest index then moves along with the next push.
  for (int i = 0; i < 14; ++i) engine_.PushTrail(0);
  EXPECT_EQ(engine_.trailNewest, 0);
  EXPECT_EQ(engine_.trailOldest, 15) << "a full ring drops its oldest entry";
  engine_.PushTrail(0);
  EXPECT_EQ(engine_.trailNewest, 15);
  EXPECT_EQ(engine_.trailOldest, 14);
}

class FollowTrailTest : public MoveOpsTest {
 protected:
  // The leader walked right from x 20 along row 10 for 12 steps: the k-th newest entry is at
  // x 20 + 2 (12 - k).
  FollowTrailTest() : leader_(Add(20, 10, 2)), follower_(Add(0, 20, 2)) {
    game_.state->ScrollTarget = 0;
    for (int k = 0; k < 12; ++k) {
      game_.SetActorPos(leader_, 20 + 2 * k, 10, 2, -1, true);
      engine_.PushTrail(0);
    }
    game_.SetActorPos(leader_, 50, 10, 2, -1, true);
  }
  std::int32_t FollowFrom(std::int32_t kth) {
    game_.SetActorPos(follower_, 20 + 2 * (12 - kth), 10, 2, -1, true);
    follower_.Vec = 9;
    Load("FollowTrail 1\nYield\n", 1);
    Run();
    return engine_.result;
  }

  // Members are initialised in declaration order, so the leader becomes actor 0 and the follower
  // actor 1, the numbers the scripts use.
  Actor& leader_;
  Actor& follower_;
};

TEST_F(FollowTrailTest, DistanceClassesAlongTheTrail) {
  // The next newer entry lies 2 columns to the right, hence direction 4. The result grows with the
  // place on the trail: 5 gives 1, 6 and 7 give 2, 8 and beyond give 3. At place 5 a leader
  // interval of 1025 turns the 1 into 0.
  const struct {
    std::int32_t kth;
    std::int32_t leaderInterval;
    std::int32_t result;
  } cases[] = {{5, 0, 1}, {5, 1025, 0}, {6, 0, 2}, {7, 0, 2}, {8, 0, 3}, {9, 0, 3}, {11, 0, 3}};
  for (const auto& c : cases) {
    leader_.Interval = c.leaderInterval;
    EXPECT_EQ(FollowFrom(c.kth), c.result) << c.kth;
    EXPECT_EQ(follower_.Vec, 4) << "toward the entry just newer, " << c.kth;
  }
  leader_.Interval = 0;
  EXPECT_EQ(FollowFrom(12), 4) << "the entry next to the oldest ends the search";
  EXPECT_EQ(FollowFrom(30), 4) << "not on the trail";
  EXPECT_EQ(FollowFrom(4), -1) << "on the step target itself";
  EXPECT_EQ(follower_.Vec, -1);
  follower_.VecZ = 1;
  Load("FollowTrail 1\nYield\n", 1);
  Run();
  EXPECT_EQ(engine_.result, 1) << "still rising: not arrived";
}

TEST_F(FollowTrailTest, AShortTrailOrAFilledRingStopsTheFollower) {
  // From slot 13 up to the oldest at 0 are just 3 entries, too few to follow.
  engine_.trailNewest = 13;
  engine_.trailOldest = 0;
  EXPECT_EQ(FollowFrom(5), -1);
  EXPECT_EQ(follower_.Vec, -1);

  // Filled with the camera's place, as JoinLeader leaves it, the follower standing there.
  engine_.trailNewest = 1;
  engine_.trailOldest = 0;
  for (int i = 1; i < 16; ++i) {
    engine_.trail[i][0] = 40;
    engine_.trail[i][1] = 12;
    engine_.trail[i][2] = 2;
  }
  game_.SetActorPos(follower_, 40, 12, 2, -1, true);
  follower_.Vec = 9;
  Load("FollowTrail 1\nYield\n", 1);
  Run();
  EXPECT_EQ(engine_.result, -1);
  EXPECT_EQ(follower_.Vec, -1);

  // A camera index without an actor counts as standing still.
  game_.state->ScrollTarget = 300;
  // Puts back the 12 places of the fixture, which the fill above overwrote; their level of 2 is
  // still there from the fill.
  engine_.trailNewest = 4;
  for (int k = 0; k < 12; ++k) {
    engine_.trail[15 - k][0] = 20 + 2 * k;
    engine_.trail[15 - k][1] = 10;
  }
  EXPECT_EQ(FollowFrom(5), 1);
}

// ---- Path searches and the pointer --------------------------------------------------------------

TEST_F(MoveOpsTest, PathSearchesMarkTheWalkerAndPutTheBitBack) {
  // The search changes a status bit of the walker while it runs. Starting once with 0 and once
  // with 0x80 shows that the old value comes back, not just a cleared bit.
  for (const std::int32_t status : {0, 0x80}) {
    game_.state->ActorCount = 0;
    game_.actorCount = 0;
    Actor& a = Add(20, 20, 2, static_cast<std::uint16_t>(status));
    Load("PathToCell 0, 21, 20, 2\nYield\n");
    Run();
    EXPECT_EQ(a.Vec, 4) << "the walker does not block its own way";
    EXPECT_EQ(engine_.result, 1);
    EXPECT_EQ(a.Status, status);
  }
  Actor& a = game_.state->Actor[0];
  Add(30, 20, 2);
  Load("PathToActor 0, 1\nYield\nPathToCell 0, 20, 20, 2\nYield\n");
  Run();
  EXPECT_EQ(a.Vec, 4);
  EXPECT_EQ(engine_.result, 1);
  Run();
  EXPECT_EQ(a.Vec, -1);
  EXPECT_EQ(engine_.result, 0) << "already there";
  EXPECT_EQ(a.Status, 0x80);
}

TEST_F(MoveOpsTest, PathToActorUsesTheTargetsSearchCell) {
  Actor& walker = Add(20, 20, 2);
  Actor& target = Add(20, 14, 2);
  // The search cell lies to the right while the target itself stands above, so direction 4 shows
  // which of the two is used.
  target.SearchX = 24;
  target.SearchY = 20;
  target.SearchZ = 2;
  EXPECT_EQ(engine_.PathToActor(0, 1, false), 4);
  game_.SetActorPos(walker, 24, 20, 2, -1, true);
  // A marker: a search would write its own count over it.
  map_->pathStats.pushed = 999;
  EXPECT_EQ(engine_.PathToActor(0, 1, false), -1) << "arrived";
  // From (24, 20) the target at (20, 14) is 4 left and 6 up, so the longer axis gives 2. At (14,
  // 19) it is 10 left and 1 up, which gives 0.
  EXPECT_EQ(engine_.PathToActor(0, 1, true), 2) << "arrived: face the target";
  game_.SetActorPos(target, 14, 19, 2, -1, true);
  EXPECT_EQ(engine_.PathToActor(0, 1, true), 0);
  EXPECT_EQ(map_->pathStats.pushed, 999u) << "no search on arrival";
}

TEST_F(MoveOpsTest, ALoopOfPathSearchesMeetsTheCommandBudgetByTheStepsItTried) {
  // The cell lies outside the search window: every search fills the window and fails. Counted
  // as three commands a turn, the loop would run a third of the budget's turns.
  constexpr std::uint32_t kBudget = 200000;
  engine_.SetCommandBudgetForTests(kBudget);
  Add(20, 20, 2);
  game_.state->Work[0] = 0;
  Load("L: PathToCell 0, 200, 20, 2\nSetWork 0, [1 +=]\nJump L\n");
  qrvtest::StderrCapture err;
  Run();
  // Four for each expanded cell plus the turn's three commands. With 1000 expanded cells a turn
  // would cost 4003 and the budget would last 49 turns. One turn either way is allowed because the
  // budget can run out inside a turn.
  const std::uint32_t perTurn = 4 * map_->pathStats.expanded + 3;
  ASSERT_GT(map_->pathStats.expanded, 100u);
  EXPECT_EQ(thread_.Offset, 0);
  EXPECT_NE(err.Text().find("commands without a yield"), std::string::npos);
  EXPECT_GE(game_.state->Work[0], static_cast<std::int32_t>(kBudget / perTurn) - 1);
  EXPECT_LE(game_.state->Work[0], static_cast<std::int32_t>(kBudget / perTurn) + 1);
}

TEST_F(MoveOpsTest, PickActorPathSearchesOnceWhileNobodyMoves) {
  Add(10, 10, 2);
  Actor& target = Add(16, 10, 2);
  // An actor whose event script offset is 0 cannot be picked, as the last refusal below shows.
  target.EventScript.Offset = 0x100;
  PointAt(target);
  EXPECT_EQ(engine_.PickActorPath(0), 1);
  EXPECT_GT(map_->pathStats.pushed, 0u);
  map_->pathStats.pushed = 999;
  EXPECT_EQ(engine_.PickActorPath(0), 1);
  EXPECT_EQ(map_->pathStats.pushed, 999u) << "the cached answer";
  game_.SetActorPos(target, 18, 10, 2, -1, true);
  PointAt(target);
  EXPECT_EQ(engine_.PickActorPath(0), 1);
  EXPECT_NE(map_->pathStats.pushed, 999u) << "the target moved: a new search";

  // Refusals: no mouse, too far, the walker itself, nothing to talk to.
  Input.mouseMode = false;
  EXPECT_EQ(engine_.PickActorPath(0), -1);
  PointAt(target);
  Input.pointer.x += 40;
  EXPECT_EQ(engine_.PickActorPath(0), -1);
  PointAt(game_.state->Actor[0]);
  EXPECT_EQ(engine_.PickActorPath(0), -1);
  target.EventScript.Offset = 0;
  PointAt(target);
  EXPECT_EQ(engine_.PickActorPath(0), -1);
}

TEST_F(MoveOpsTest, PickCellPathTakesTheRowBelowAWall) {
  Add(10, 10, 2);
  Input.mouseMode = true;
  // Cell (13, 12): map x 13 * 16 + 8, y 12 * 16.
  Input.pointer = Screen(*map_, 13 * 16 + 8 + 3, 12 * 16 + 5);
  EXPECT_GE(engine_.PickCellPath(0), 0);
  EXPECT_EQ(engine_.pickedCell[0], 13);
  EXPECT_EQ(engine_.pickedCell[1], 12);
  EXPECT_EQ(engine_.pickedCell[2], 2);
  EXPECT_EQ(engine_.pickedFacing, -1);

  // The wall fills the pointed cell, so the pick moves one row down and the walker is to face up,
  // 2, at the wall.
  Wall(13, 12, 1, 1);
  EXPECT_GE(engine_.PickCellPath(0), 0);
  EXPECT_EQ(engine_.pickedCell[1], 13);
  EXPECT_EQ(engine_.pickedFacing, 2);

  const POINT inside = Input.pointer;
  Input.onScreen = false;
  EXPECT_EQ(engine_.PickCellPath(0), -1);
  Input.onScreen = true;
  // The right edge of the view already counts as outside. The pointer goes back inside afterwards,
  // so that the last refusal comes from the mouse mode alone.
  Input.pointer = POINT{ViewRect.right, inside.y};
  EXPECT_EQ(engine_.PickCellPath(0), -1);
  Input.pointer = inside;
  Input.mouseMode = false;
  EXPECT_EQ(engine_.PickCellPath(0), -1);
}

TEST_F(MoveOpsTest, ControlActorModes) {
  Actor& walker = Add(10, 10, 2);
  Actor& target = Add(16, 10, 2);
  target.EventScript.Offset = 0x100;
  Load("ControlActor 0\nYield\n");

  // A direction key wins over a running pointer walk.
  engine_.walkTarget = 1;
  Input.pressed = 8;
  Input.held = 8;
  Run();
  EXPECT_EQ(walker.Vec, 4);
  EXPECT_EQ(engine_.walkTarget, -1);

  // Walking to the actor.
  Input.pressed = 0;
  Input.held = 0;
  engine_.walkTarget = 1;
  engine_.lastTouchedActor = 5;
  Load("ControlActor 0\nYield\n");
  Run();
  EXPECT_EQ(walker.Vec, 4);
  EXPECT_EQ(engine_.lastTouchedActor, -1);
  EXPECT_EQ(engine_.walkTarget, 1);

  // Walking to a cell; on arrival the end facing.
  engine_.ResetPointerState();
  engine_.cellWalk = 1;
  engine_.pickedCell[0] = 10;
  engine_.pickedCell[1] = 12;
  engine_.pickedCell[2] = 2;
  engine_.pickedFacing = 2;
  Load("ControlActor 0\nYield\n");
  Run();
  EXPECT_EQ(walker.Vec, 6);
  EXPECT_EQ(engine_.cellWalk, 1);
  // Placing the walker on the picked cell counts as arrival: the stored facing 2 goes into Vec and
  // cellWalk is cleared.
  game_.SetActorPos(walker, 10, 12, 2, -1, true);
  Load("ControlActor 0\nYield\n");
  Run();
  EXPECT_EQ(walker.Vec, 2);
  EXPECT_EQ(engine_.cellWalk, 0);

  // A pick with bit 30 makes the actor the hot actor and the walk target.
  game_.SetActorPos(walker, 10, 10, 2, -1, true);
  PointAt(target);
  Input.pressed = kPickKey;
  Load("ControlActor 0\nYield\n");
  Run();
  EXPECT_EQ(game_.hotActor, 1);
  EXPECT_EQ(engine_.walkTarget, 1);
  EXPECT_EQ(walker.Vec, -1) << "the walk starts next frame";

  // Bit 31 picks the cell under the pointer.
  engine_.ResetPointerState();
  // The pointer sits on the centre of cell (13, 14). As with an actor pick, Vec stays -1 in the
  // frame of the pick.
  Input.pointer = Screen(*map_, 13 * 16 + 8, 14 * 16);
  Input.pressed = kCellKey;
  Load("ControlActor 0\nYield\n");
  Run();
  EXPECT_EQ(engine_.cellWalk, 1);
  EXPECT_EQ(engine_.pickedCell[1], 14);
  EXPECT_EQ(walker.Vec, -1);
}

}  // namespace
}  // namespace maptest
