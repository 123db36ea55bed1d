/*
 * Runs short script texts through the script engine and checks the control-flow, value, flag,
 * timer and stack commands. A test assembles its text with Load, executes it with Run, then reads
 * the thread, the engine's result or the game state. A run stops at a Yield or at a wait that is
 * not over, and the next Run goes on from there. An offset one past a label therefore means that
 * the one-byte Yield there was executed, while a waiting command leaves the offset on itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/world/party_resources.h"
#include "host/clock.h"
#include "host/random.h"
#include "tests/game/field/commands/command_fixture.h"

namespace scripttest {
namespace {

using FlowTest = CommandTest;

TEST_F(FlowTest, ReturnEndsOnAnEmptyStackAndJumpsOtherwise) {
  Load("Return\n");
  Run();
  EXPECT_EQ(thread_.Offset, 0);

  Load("Push T - 0\nReturn\nNop\nT: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("T") + 1);
  EXPECT_EQ(thread_.StackPointer, -1);
}

TEST_F(FlowTest, IfJumpsOnZeroAndFallsThroughOtherwise) {
  const struct {
    const char* value;
    const char* lands;
  } cases[] = {{"0", "L"}, {"-1", "F"}, {"7", "F"}};
  for (const auto& c : cases) {
    Load(std::string("If [") + c.value + " =], L\nF: Yield\nL: Yield\n");
    Run();
    EXPECT_EQ(thread_.Offset, Sym(c.lands) + 1) << c.value;
  }
}

// 65537 is 0x10001, so its low half is 1 and it lands at A; 65535 is 0xFFFF, which reads as -1 and
// lands at C. 3 matches no case and takes D.
TEST_F(FlowTest, SwitchComparesTheLowSixteenBitsSigned) {
  const struct {
    const char* value;
    const char* lands;
  } cases[] = {{"65537", "A"}, {"2", "B"}, {"3", "D"}, {"-1", "C"}, {"65535", "C"}};
  for (const auto& c : cases) {
    Load(std::string("Switch [") + c.value + " =], 1 => A, 2 => B, -1 => C, D\n" +
         "A: Yield\nB: Yield\nC: Yield\nD: Yield\n");
    Run();
    EXPECT_EQ(thread_.Offset, Sym(c.lands) + 1) << c.value;
  }
}

TEST_F(FlowTest, CallAndReturnKeepPositionsRelativeToTheBase) {
  // A companion unit at 0x2000: its targets count from there.
  Load("Call S - 0x2000\nAfter: Yield\nS: Return\n", 0x2010);
  // The operand holds S less 0x2000 while Offset keeps the full position, so without this base the
  // call would land 0x2000 too low.
  thread_.Base = 0x2000;
  Run();
  EXPECT_EQ(thread_.Offset, Sym("After") + 1);
  EXPECT_EQ(thread_.StackPointer, -1);
}

// The .u8 lines spell commands out as raw bytes, some with one operand byte. An operand left
// unread would be run as the next command.
TEST_F(FlowTest, SkipStepsOverItsByteAndNopDoesNothing) {
  for (const char* op : {"Skip 9", ".u8 6, 0xFF", ".u8 7, 0", ".u8 8, 1", "Nop", ".u8 117"}) {
    Load(std::string(op) + "\nPush 5\nYield\n");
    Run();
    EXPECT_EQ(engine_.GetStackValue(thread_, 0), 5) << op;
  }
}

TEST_F(FlowTest, SineReadsTheTableAtTheStackValue) {
  Load("Push 64\nSine 0\nYield\n");
  Run();
  EXPECT_EQ(engine_.result, 65536);
  // 0x140 is 256 + 0x40, so the value wraps at 256 and reads the same entry as 64.
  Load("Push 0x140\nSine 0\nYield\n");
  Run();
  EXPECT_EQ(engine_.result, SineTable[0x40]);
}

// A frame is 256 time units, so 4 frames need a difference of 1024. The clock may have wrapped:
// 0x100 - 0xFFFFFF00 is 512 in unsigned arithmetic. A start 100 units ahead of the clock gives a
// huge difference, far above the 2560 units of 10 frames.
TEST_F(FlowTest, WaitClockUsesTheUnsignedDifference) {
  const struct {
    std::int32_t frames;
    std::uint32_t start;
    std::uint32_t clock;
    bool waits;
  } cases[] = {
      {0, 500, 500, false},
      {4, 0xFFFFFF00u, 0x100, true},   // difference 512
      {4, 0xFFFFFF00u, 0x300, false},  // difference 1024
      {10, 1100, 1000, false},         // a start later than the clock ends at once
  };
  for (const auto& c : cases) {
    Load("Push " + std::to_string(c.frames) + "\nPush " +
         std::to_string(static_cast<std::int32_t>(c.start)) + "\nW: WaitClock\nYield\n");
    State().Time = c.clock;
    Run();
    EXPECT_EQ(thread_.Offset, c.waits ? Sym("W") : Sym("W") + 2) << c.frames << " " << c.clock;
  }
}

// 3 frames are 768 time units. Time 896 still lies in frame 3 but is 128 units past the multiple,
// so the command waits. A count of 0 does not wait.
TEST_F(FlowTest, WaitFramesWaitsForAMultipleOfTheFrames) {
  const struct {
    int n;
    std::uint32_t time;
    bool waits;
  } cases[] = {{0, 5, false}, {3, 768, false}, {3, 896, true}};
  for (const auto& c : cases) {
    Load("W: WaitFrames " + std::to_string(c.n) + "\nYield\n");
    State().Time = c.time;
    Run();
    EXPECT_EQ(thread_.Offset, c.waits ? Sym("W") : Sym("W") + 4) << c.n << " " << c.time;
  }
}

TEST_F(FlowTest, YieldStopsTheRunAfterItself) {
  Load("Yield\nP: Push 1\nYield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("P"));
}

TEST_F(FlowTest, SetValueWithoutExpressionReadsOnlyTheSelector) {
  State().Party.Who[0] = State().Party.Who[1] = State().Party.Who[2] = State().Party.Who[3] = 0x80;
  for (int selector : {0, 36, 37, 38}) {
    Load("SetValue " + std::to_string(selector) + "\nPush 7\nYield\n");
    Run();
    EXPECT_EQ(engine_.GetStackValue(thread_, 0), 7) << selector;
  }
}

TEST_F(FlowTest, GetValueReadsTheGameValues) {
  State().Party.Who[0] = 0x80;
  State().Party.Who[1] = 3;
  State().Dalm = 1234;
  State().ScrollTarget = 2;
  const struct {
    int selector;
    std::int32_t expected;
  } cases[] = {{7, 55}, {39, 0},    {200, 55}, {16, -128},
               {17, 3}, {13, 1234}, {8, 2},    {9, 55},  // no map: the result stays
               {36, 0}, {23, 0}};
  for (const auto& c : cases) {
    Load("GetValue " + std::to_string(c.selector) + "\nYield\n");
    // A marker that tells a selector which leaves the result alone, such as 200, from one which
    // answers 0. The -128 for selector 16 is the byte 0x80 read as signed.
    engine_.result = 55;
    Run();
    EXPECT_EQ(engine_.result, c.expected) << c.selector;
  }
}

TEST_F(FlowTest, SetValueWritesTheGameValuesFromTheirCurrentValue) {
  State().Dalm = 100;
  Load(
      "SetValue 13, [5 +=]\nSetValue 8, [300 =]\nSetValue 35, [9 =]\nSetValue 6, [50 =]\n"
      "SetValue 2, [4 =]\nSetValue 16, [9 =]\nSetValue 32, [1 =]\nSetValue 200, [1 =]\n"
      "SetValue 23, [6 =]\nYield\n");
  // Taken before the run and later given just the expected changes, so the final comparison also
  // catches stray writes by selectors 16, 32 and 200. Register 1 shows up in the state as
  // HiddenWork[1].
  auto before = Snapshot();
  Run();
  EXPECT_EQ(State().Dalm, 105);
  EXPECT_EQ(State().ScrollTarget, 300);
  EXPECT_EQ(State().PartNo, 9);
  EXPECT_EQ(State().EntryNo, 50);
  EXPECT_EQ(registers_[1], 4);
  EXPECT_EQ(thread_.Actor, 6);
  // Nothing else changed: the dropped writes wrote nothing.
  before->Dalm = 105;
  before->ScrollTarget = 300;
  before->PartNo = 9;
  before->EntryNo = 50;
  before->HiddenWork[1] = 4;
  EXPECT_TRUE(SameState(*before));
}

TEST_F(FlowTest, GetValueRandomFollowsTheGenerator) {
  host::SeedRandom(1);
  std::vector<std::int32_t> got;
  for (int i = 0; i < 1000; ++i) {
    Load("GetValue 22\nYield\n");
    Run();
    got.push_back(engine_.result);
  }
  // Reseeding replays the sequence. The values agree only if each GetValue 22 draws once and
  // returns the draw unscaled.
  host::SeedRandom(1);
  for (int i = 0; i < 1000; ++i) {
    const int expected = host::NextRandom();
    ASSERT_EQ(got[static_cast<std::size_t>(i)], expected) << i;
    ASSERT_LE(expected, 32767);
  }
}

TEST_F(FlowTest, TheTimerCountsFromItsStart) {
  host::FakeClock clock(10000);
  host::ScopedClock scoped(&clock);
  Load("StartTimer\nSetValue 31, [500 =]\nYield\nGetValue 31\nYield\n");
  Run();
  clock.Advance(200);
  Run();
  EXPECT_EQ(engine_.result, 700);
}

TEST_F(FlowTest, FlagsAndWorkValues) {
  Load(
      "SetFlag 100, [1 =]\nSetFlag 101, [5 =]\nSetFlag 100, [0 ^=]\nSetWork 3, [7 =]\n"
      "SetWork 3, [2 *=]\nGetWork 3\nYield\nGetFlag 101\nYield\n");
  Run();
  EXPECT_EQ(engine_.result, 14);
  EXPECT_EQ(GetFlag(State(), 100), 1);
  Run();
  EXPECT_EQ(engine_.result, 1);
}

TEST_F(FlowTest, NumbersOutsideTheirFieldChangeNothing) {
  for (const char* source : {"SetWork 256, [5 =]\nL: Yield\n", "SetWork 65535, [5 =]\nL: Yield\n",
                             "GetWork 300\nL: Yield\n", "SetFlag 4096, [1 =]\nL: Yield\n",
                             "RandomizeFlags 4095, 200, 3\nL: Yield\n"}) {
    Load(source);
    engine_.result = 9;
    // Flag 4095 is the last valid one and the one place where a random result may land, so it gets
    // the same value before the snapshot as after the run.
    SetFlag(State(), 4095, false);
    auto before = Snapshot();
    Run();
    EXPECT_EQ(thread_.Offset, Sym("L") + 1) << source;
    // RandomizeFlags may only touch flag 4095.
    SetFlag(State(), 4095, false);
    EXPECT_TRUE(SameState(*before)) << source;
  }
  Load("GetWork 300\nYield\n");
  engine_.result = 9;
  Run();
  EXPECT_EQ(engine_.result, 0);
}

// The operands are first flag, count and number to clear: 5 - 2 leaves 3 set. Flag 99 starts set
// and flag 105 clear, so a neighbour that is flipped by mistake shows.
TEST_F(FlowTest, RandomizeFlagsLeavesCountMinusClearSet) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    host::SeedRandom(seed);
    SetFlag(State(), 99, true);
    SetFlag(State(), 105, false);
    Load("RandomizeFlags 100, 5, 2\nYield\n");
    Run();
    int set = 0;
    for (int n = 100; n < 105; ++n) set += GetFlag(State(), n);
    EXPECT_EQ(set, 3) << seed;
    EXPECT_EQ(GetFlag(State(), 99), 1);
    EXPECT_EQ(GetFlag(State(), 105), 0);
  }
  // More to clear than bits: all cleared.
  Load("RandomizeFlags 100, 5, 7\nYield\n");
  Run();
  for (int n = 100; n < 105; ++n) EXPECT_EQ(GetFlag(State(), n), 0);
  Load("RandomizeFlags 100, 5, 5\nYield\n");
  Run();
  for (int n = 100; n < 105; ++n) EXPECT_EQ(GetFlag(State(), n), 0);
}

// A count of 0 still writes the first flag, from bit 8 of one draw: 0x0100 would give 1 and 0x00FF
// would give 0.
TEST_F(FlowTest, RandomizeFlagsWithCountZeroTakesBitEight) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    host::SeedRandom(seed);
    const int expected = (host::NextRandom() >> 8) & 1;
    host::SeedRandom(seed);
    Load("RandomizeFlags 100, 0, 0\nYield\n");
    Run();
    EXPECT_EQ(GetFlag(State(), 100), expected) << seed;
  }
}

// Operands count from the top of the stack: depth 1 is the 2, which becomes 12. Pop 2 removes the
// 3 and then the 12, and the last one removed is the result.
TEST_F(FlowTest, StackCommands) {
  Load(
      "Push 1\nPush 2\nPush 3\nSetLocal 1, [10 +=]\nGetLocal 1\nYield\nPop 2\nYield\n"
      "Pop 0\nYield\n");
  Run();
  EXPECT_EQ(engine_.result, 12);
  Run();
  EXPECT_EQ(engine_.result, 12);  // the last popped: depth 1
  EXPECT_EQ(engine_.GetStackValue(thread_, 0), 1);
  engine_.result = 4;
  Run();
  EXPECT_EQ(engine_.result, 4);
}

// The middle point only pulls the curve: 0, 100, 0 at n/d = 1/2 gives 2 * 0.25 * 100 = 50. A zero
// d gives the first point. At n/d = 3 the weights are 4, -12 and 9, so three equal points return
// their value although single terms exceed 32 bits.
TEST_F(FlowTest, QuadraticBlendsThreePoints) {
  const struct {
    std::int32_t p0, p1, p2, n, d, expected;
  } cases[] = {
      {5, 9, 7, 0, 4, 5},
      {5, 9, 7, 4, 4, 7},
      {0, 100, 0, 1, 2, 50},
      {5, 9, 7, 1, 0, 5},
      {0, 0, INT_MAX, 1, 1, INT_MAX},
      {0, 0, INT_MIN, 1, 1, INT_MIN},
      {INT_MAX, INT_MAX, INT_MAX, 3, 1, INT_MAX},
  };
  for (const auto& c : cases) {
    // Depths: d0 4, d1 3, d2 2, dn 1, dd 0.
    Load("Push " + std::to_string(c.p0) + "\nPush " + std::to_string(c.p1) + "\nPush " +
         std::to_string(c.p2) + "\nPush " + std::to_string(c.n) + "\nPush " + std::to_string(c.d) +
         "\nQuadratic 4, 3, 2, 1, 0\nYield\n");
    Run();
    EXPECT_EQ(engine_.result, c.expected) << c.p0 << " " << c.n << "/" << c.d;
  }
}

TEST_F(FlowTest, SetAbortScriptStoresTheOffset) {
  Load("SetAbortScript 0x1234\nYield\n");
  Run();
  EXPECT_EQ(State().AbortScript, 0x1234);
}

}  // namespace
}  // namespace scripttest
